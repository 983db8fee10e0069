#pragma once
// A hash table keyed by String copies, hashed with the engine's string hash;
// lookups take a String or a plain text.

#include "Library/Util/HashTable.h"

template <class V> using StringHashNode = HashNode<String, V>;
template <class V> using StringHashTableIter = HashTableIter<String, V, StringCalcHash>;

template <class V> class StringHashTable : public HashTable<String, V, StringCalcHash>
{
public:
    explicit StringHashTable(unsigned tabSize) : HashTable<String, V, StringCalcHash>(tabSize) {}
};
