#pragma once
// A hash table keyed by texts that the caller keeps alive (not copied),
// compared with strcmp.

#include "Library/Util/HashTable.h"

template <class V> using ConstCharHashNode = HashNode<const char*, V>;
template <class V> using ConstCharHashTableIter = HashTableIter<const char*, V, StringCalcHash>;

template <class V> class ConstCharHashTable : public HashTable<const char*, V, StringCalcHash>
{
public:
    explicit ConstCharHashTable(unsigned tabSize) : HashTable<const char*, V, StringCalcHash>(tabSize) {}
};
