#pragma once
// Delegate<R, A1, A2, A3>: an owned callable bound to an object and one of its
// member functions, with result R and up to three arguments. Unused argument
// positions are NullType (A1 may also be void): Delegate<void, void, NullType,
// NullType> takes no argument. Copying a delegate clones the binding, so a
// receiver (a thread, a scheduler) keeps its own and the caller's may die.

#include "Library/Base/NullType.h"

#include <new>

namespace DelegateDetail
{

template <class... Args> struct TypeList
{
};

// Appends A to the list unless it marks an unused position.
template <class List, class A> struct Append;
template <class... Args, class A> struct Append<TypeList<Args...>, A>
{
    using type = TypeList<Args..., A>;
};
template <class... Args> struct Append<TypeList<Args...>, NullType>
{
    using type = TypeList<Args...>;
};
template <class... Args> struct Append<TypeList<Args...>, void>
{
    using type = TypeList<Args...>;
};

template <class R, class List> struct MakeSignature;
template <class R, class... Args> struct MakeSignature<R, TypeList<Args...>>
{
    using type = R(Args...);
};

template <class R, class A1, class A2, class A3> struct Signature
{
    using args = typename Append<typename Append<typename Append<TypeList<>, A1>::type, A2>::type, A3>::type;
    using type = typename MakeSignature<R, args>::type;
};

// The abstract call interface. It has no virtual destructor: the owning
// Delegate releases it with plain operator delete, and every binding is a pair
// of plain values.
template <class Sig> class BaseDelegate;
template <class R, class... Args> class BaseDelegate<R(Args...)>
{
public:
    virtual R Call(Args... args) = 0;
    virtual BaseDelegate* Clone() const = 0;

protected:
    ~BaseDelegate() = default;
};

template <class T, class Sig> class MemberDelegate;
template <class T, class R, class... Args>
class MemberDelegate<T, R(Args...)> final : public BaseDelegate<R(Args...)>
{
public:
    using Function = R (T::*)(Args...);

    MemberDelegate(T* that, Function func) : _that(that), _func(func) {}

    R Call(Args... args) override { return (_that->*_func)(static_cast<Args>(args)...); }
    BaseDelegate<R(Args...)>* Clone() const override { return new MemberDelegate(_that, _func); }

private:
    T* _that;
    Function _func;
};

template <class Sig> class DelegateBase;
template <class R, class... Args> class DelegateBase<R(Args...)>
{
public:
    using Base = BaseDelegate<R(Args...)>;

    DelegateBase() = default;
    template <class T>
    DelegateBase(T* that, R (T::*func)(Args...)) : delegate(new MemberDelegate<T, R(Args...)>(that, func))
    {
    }
    DelegateBase(const DelegateBase& other) : delegate(other.delegate ? other.delegate->Clone() : nullptr) {}
    DelegateBase& operator=(const DelegateBase& other)
    {
        if (this != &other)
        {
            Release();
            delegate = other.delegate ? other.delegate->Clone() : nullptr;
        }
        return *this;
    }
    virtual ~DelegateBase() { Release(); }

    bool IsBound() const { return delegate != nullptr; }
    // The delegate must be bound.
    R Call(Args... args) const { return delegate->Call(static_cast<Args>(args)...); }
    R operator()(Args... args) const { return delegate->Call(static_cast<Args>(args)...); }

private:
    void Release()
    {
        if (delegate)
        {
            ::operator delete(static_cast<void*>(delegate));
            delegate = nullptr;
        }
    }

    Base* delegate = nullptr;
};

} // namespace DelegateDetail

template <class R, class A1 = NullType, class A2 = NullType, class A3 = NullType>
class Delegate : public DelegateDetail::DelegateBase<typename DelegateDetail::Signature<R, A1, A2, A3>::type>
{
    using Impl = DelegateDetail::DelegateBase<typename DelegateDetail::Signature<R, A1, A2, A3>::type>;

public:
    using Impl::Impl;
    Delegate() = default;
};
