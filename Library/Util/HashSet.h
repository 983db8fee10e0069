/*
 * Stores keys in a fixed table, leaving probing, slot claiming and removal to HashCore. Add claims
 * a slot and then writes the key into it. Get and Find share one lookup and differ in how they
 * report a missing key: null or End(). Iterators hold the table and a slot number and step over
 * free slots.
 */
#pragma once
// A set over the same fixed slot machinery as HashTable.

#include "Library/Util/HashTable.h"

template <class K> struct HashSetNode
{
    K key{};
    // The home slot of the key stored here, while elementCount counts the keys homed at this slot,
    // wherever they were placed.
    uint16_t sourceIndex = HashDetail::FREE_SLOT;
    uint16_t elementCount = 0;
};

template <class K, class H> class HashSet;

template <class K, class H> class HashSetIter
{
public:
    HashSetIter(const HashSet<K, H>* owner, unsigned slot) : table(owner), index(slot) {}

    // The key must keep its hash and equality while stored, or lookups will no longer find it.
    K& GetKey() const { return table->GetNodes()[index].key; }
    unsigned GetIndex() const { return index; }
    HashSetIter operator++(int)
    {
        HashSetIter before = *this;
        // Past the last used slot this gives tabSize, which equals End().
        index = table->NextUsed(index + 1);
        return before;
    }
    HashSetIter& operator++()
    {
        index = table->NextUsed(index + 1);
        return *this;
    }
    bool operator==(const HashSetIter& other) const { return table == other.table && index == other.index; }
    bool operator!=(const HashSetIter& other) const { return !(*this == other); }

private:
    const HashSet<K, H>* table;
    unsigned index;
};

template <class K, class H> class HashSet : public HashDetail::HashCore<HashSetNode<K>, K, H>
{
    using Core = HashDetail::HashCore<HashSetNode<K>, K, H>;

public:
    using Iter = HashSetIter<K, H>;

    explicit HashSet(unsigned tabSize) : Core(tabSize) {}

    // Stores the key (a second entry for a key already present); returns the
    // stored key, or null when the set is full.
    K* Add(const K& key)
    {
        const unsigned s = this->Claim(this->Home(key));
        if (s == HashDetail::FREE_SLOT)
            return nullptr;
        this->table[s].key = key;
        return &this->table[s].key;
    }

    template <class Q> K* Get(const Q& key) const
    {
        const unsigned s = this->IndexOf(key);
        return s == HashDetail::FREE_SLOT ? nullptr : &this->table[s].key;
    }

    template <class Q> Iter Find(const Q& key) const
    {
        const unsigned s = this->IndexOf(key);
        return Iter(this, s == HashDetail::FREE_SLOT ? this->tabSize : s);
    }

    Iter Begin() const { return Iter(this, this->size == 0 ? this->tabSize : this->NextUsed(0)); }
    Iter End() const { return Iter(this, this->tabSize); }
};
