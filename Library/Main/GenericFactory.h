#pragma once
// A registry per base class T of class names to a create function and a
// run-time type test. Classes register themselves before main through a
// static FactoryRegister object in their own source file, so adding a class
// needs no central list. Names compare case-sensitively; the name text is
// kept, not copied (it is a constant string).

#include "Library/Debug/Debug.h"
#include "Library/Util/HashTable.h"

#include <utility>

template <class T> class GenericFactory
{
public:
    using CreateFunction = T* (*)();
    using TestFunction = bool (*)(T*);
    using Entry = std::pair<CreateFunction, TestFunction>;
    using Registry = HashTable<const char*, Entry, StringCalcHash>;

    static constexpr unsigned SLOTS = 128;

    // The one factory of this base, built on the first call, so the order
    // of the static registrations does not matter.
    static GenericFactory* Instance()
    {
        static GenericFactory factory;
        return &factory;
    }

    // A second registration of a name is entered as well; lookups find the
    // first. A full table refuses with a report (it does not grow).
    bool Register(const char* name, CreateFunction create, TestFunction test)
    {
        if (name == nullptr)
            return false;
        if (count >= SLOTS)
        {
            Error("Factory: cannot register [%s], all %u slots are in use\n", name, SLOTS);
            return false;
        }
        registry.Add(name, Entry(create, test));
        ++count;
        return true;
    }

    // Puts another class behind a registered name and returns the entry it
    // had (null functions when the name was not registered); giving that
    // entry back restores it. For tests that stand in for a real class.
    Entry Replace(const char* name, Entry entry)
    {
        Entry previous(nullptr, nullptr);
        if (name == nullptr)
            return previous;
        if (Entry* current = registry.Get(name))
        {
            previous = *current;
            *current = entry;
        }
        else if (entry.first != nullptr)
        {
            Register(name, entry.first, entry.second);
        }
        return previous;
    }

    T* Create(const char* name, bool report) const
    {
        const Entry* entry = name != nullptr ? registry.Get(name) : nullptr;
        if (entry == nullptr)
        {
            if (report)
                Message("Factory: could not create: [%s]\n", name != nullptr ? name : "");
            return nullptr;
        }
        return entry->first();
    }

    bool TypeEquals(const char* name, T* object) const
    {
        const Entry* entry = name != nullptr ? registry.Get(name) : nullptr;
        return entry != nullptr && entry->second(object);
    }

    bool IsRegistered(const char* name) const { return name != nullptr && registry.Get(name) != nullptr; }
    unsigned GetCount() const { return count; }
    // For walking the registry entry by entry.
    const Registry& GetRegistry() const { return registry; }

private:
    GenericFactory() : registry(SLOTS) {}

    Registry registry;
    unsigned count = 0;
};
