#pragma once
// An object built on first use in static storage and never destroyed: for
// locks and heaps that other objects' destructors may still use at exit.

#include <new>
#include <utility>

template <class T> class NeverDestroyed
{
public:
    template <class... Args> explicit NeverDestroyed(Args&&... args)
    {
        new (storage) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& Get() { return *std::launder(reinterpret_cast<T*>(storage)); }

private:
    alignas(T) unsigned char storage[sizeof(T)];
};
