#pragma once
// Fixed power-of-two hash tables sized by their owner: open addressing with
// linear probing, and in every node the count of keys homed there, so that a
// lookup visits only the keys of its home slot and removal needs neither
// tombstones nor moves. No growth, no duplicate check, iteration in slot
// order. A table has at most 32,768 slots (slot links are 16 bits).
//
// A full table refuses a further Add with an error report (the console would
// have probed for ever).

#include "Library/Debug/Debug.h"
#include "Library/Util/String.h"
#include "Library/Util/StringHash.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// ---- Hash functors ------------------------------------------------------------------------------

// The key itself: a pointer's address or an integer, unchanged.
template <class T> struct PointerCalcHash
{
    uint32_t operator()(const T& key) const
    {
        if constexpr (std::is_pointer_v<T>)
            return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
        else
            return static_cast<uint32_t>(key);
    }
};

// The engine's string hash of a text key.
struct StringCalcHash
{
    uint32_t operator()(const char* key) const { return CalcStringHash(key); }
    uint32_t operator()(const String& key) const { return CalcStringHash(key.c_str()); }
};

// The key's own CalcHash().
template <class T> struct ObjectCalcHash
{
    uint32_t operator()(const T& key) const { return static_cast<uint32_t>(key.CalcHash()); }
};

namespace HashDetail
{

constexpr uint16_t FREE_SLOT = 0xFFFF;
constexpr unsigned MAX_SLOTS = 32768;

template <class A, class B> bool KeyEquals(const A& a, const B& b)
{
    return a == b;
}
inline bool KeyEquals(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}
inline bool KeyEquals(const String& a, const char* b)
{
    return a.Compare(b) == 0;
}
inline bool KeyEquals(const String& a, const String& b)
{
    return a.Compare(b.c_str()) == 0;
}

// A power of two within the slot limit.
inline unsigned CheckedTableSize(unsigned tabSize)
{
    if (tabSize != 0 && tabSize <= MAX_SLOTS && (tabSize & (tabSize - 1)) == 0)
        return tabSize;
    unsigned size = 1;
    while (size < tabSize && size < MAX_SLOTS)
        size *= 2;
    Error("Hash table: %u slots is not a power of two up to %u; using %u\n", tabSize, MAX_SLOTS, size);
    return size;
}

// The slot machinery shared by tables and sets. Node has key, sourceIndex and
// elementCount members.
template <class Node, class K, class H> class HashCore
{
public:
    explicit HashCore(unsigned slots) : tabSize(CheckedTableSize(slots)) { Init(); }
    ~HashCore() { Exit(); }
    HashCore(const HashCore&) = delete;
    HashCore& operator=(const HashCore&) = delete;

    void Init()
    {
        Exit();
        size = 0;
        table = new Node[tabSize];
    }

    void Exit()
    {
        delete[] table;
        table = nullptr;
    }

    void Clear()
    {
        if (!table)
            return;
        for (unsigned i = 0; i < tabSize; ++i)
        {
            table[i].sourceIndex = FREE_SLOT;
            table[i].elementCount = 0;
        }
        size = 0;
    }

    template <class Q> bool Contains(const Q& key) const { return IndexOf(key) != FREE_SLOT; }

    template <class Q> void Remove(const Q& key)
    {
        if (!table)
            return;
        const unsigned home = Home(key);
        const unsigned s = FindIndex(static_cast<int>(home), key);
        if (s == FREE_SLOT)
            return;
        table[s].sourceIndex = FREE_SLOT;
        --table[home].elementCount;
        table[s].key = K(); // releases what the key held
        --size;
    }

    // The slot of the key whose home slot is home, or 0xFFFF.
    template <class Q> unsigned FindIndex(int home, const Q& key) const
    {
        if (!table)
            return FREE_SLOT;
        const unsigned mask = tabSize - 1;
        unsigned s = static_cast<unsigned>(home) & mask;
        unsigned candidates = table[s].elementCount;
        unsigned steps = 0;
        while (candidates > 0 && steps < tabSize)
        {
            if (table[s].sourceIndex == static_cast<uint16_t>(home))
            {
                if (KeyEquals(table[s].key, key))
                    return s;
                --candidates;
            }
            s = (s + 1) & mask;
            ++steps;
        }
        return FREE_SLOT;
    }

    unsigned GetSize() const { return size; }
    unsigned GetTabSize() const { return tabSize; }
    bool IsUsed(unsigned index) const
    {
        return table && index < tabSize && table[index].sourceIndex != FREE_SLOT;
    }
    // The first used slot at or after index, or tabSize.
    unsigned NextUsed(unsigned index) const
    {
        while (table && index < tabSize && table[index].sourceIndex == FREE_SLOT)
            ++index;
        return table ? index : tabSize;
    }
    Node* GetNodes() const { return table; }

protected:
    template <class Q> unsigned Home(const Q& key) const { return H()(key) & (tabSize - 1); }

    template <class Q> unsigned IndexOf(const Q& key) const
    {
        return table ? FindIndex(static_cast<int>(Home(key)), key) : FREE_SLOT;
    }

    // A free slot for a key homed at home, or FREE_SLOT when the table is full.
    unsigned Claim(unsigned home)
    {
        if (!table)
            return FREE_SLOT;
        const unsigned mask = tabSize - 1;
        unsigned s = home;
        for (unsigned steps = 0; steps < tabSize; ++steps, s = (s + 1) & mask)
        {
            if (table[s].sourceIndex == FREE_SLOT)
            {
                ++size;
                ++table[home].elementCount;
                table[s].sourceIndex = static_cast<uint16_t>(home);
                return s;
            }
        }
        Error("Hash table of %u slots is full; the entry is not added\n", tabSize);
        return FREE_SLOT;
    }

    uint32_t size = 0;
    uint32_t tabSize;
    Node* table = nullptr;
};

} // namespace HashDetail

// ---- HashTable ----------------------------------------------------------------------------------

template <class K, class V> struct HashNode
{
    V element{};
    K key{};
    uint16_t sourceIndex = HashDetail::FREE_SLOT;
    uint16_t elementCount = 0;
};

template <class K, class V, class H> class HashTable;

template <class K, class V, class H> class HashTableIter
{
public:
    HashTableIter(const HashTable<K, V, H>* owner, unsigned slot) : table(owner), index(slot) {}

    K& GetKey() const { return table->GetNodes()[index].key; }
    V& GetValue() const { return table->GetNodes()[index].element; }
    unsigned GetIndex() const { return index; }

    HashTableIter operator++(int)
    {
        HashTableIter before = *this;
        index = table->NextUsed(index + 1);
        return before;
    }
    HashTableIter& operator++()
    {
        index = table->NextUsed(index + 1);
        return *this;
    }
    bool operator==(const HashTableIter& other) const { return table == other.table && index == other.index; }
    bool operator!=(const HashTableIter& other) const { return !(*this == other); }

private:
    const HashTable<K, V, H>* table;
    unsigned index;
};

template <class K, class V, class H> class HashTable : public HashDetail::HashCore<HashNode<K, V>, K, H>
{
    using Core = HashDetail::HashCore<HashNode<K, V>, K, H>;

public:
    using Iter = HashTableIter<K, V, H>;

    explicit HashTable(unsigned tabSize) : Core(tabSize) {}

    // Stores the pair (a second entry for a key already present); returns the
    // stored value, or null when the table is full.
    V* Add(const K& key, const V& value)
    {
        const unsigned s = this->Claim(this->Home(key));
        if (s == HashDetail::FREE_SLOT)
            return nullptr;
        this->table[s].key = key;
        this->table[s].element = value;
        return &this->table[s].element;
    }

    template <class Q> V* Get(const Q& key) const
    {
        const unsigned s = this->IndexOf(key);
        return s == HashDetail::FREE_SLOT ? nullptr : &this->table[s].element;
    }

    // The key must be present.
    template <class Q> V& operator[](const Q& key) const { return *Get(key); }

    template <class Q> Iter Find(const Q& key) const
    {
        const unsigned s = this->IndexOf(key);
        return Iter(this, s == HashDetail::FREE_SLOT ? this->tabSize : s);
    }

    Iter Begin() const { return Iter(this, this->size == 0 ? this->tabSize : this->NextUsed(0)); }
    Iter End() const { return Iter(this, this->tabSize); }

    std::vector<V> GetValueArray() const
    {
        std::vector<V> values;
        values.reserve(this->size);
        for (unsigned i = this->NextUsed(0); i < this->tabSize; i = this->NextUsed(i + 1))
            values.push_back(this->table[i].element);
        return values;
    }
};
