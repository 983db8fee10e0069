#pragma once
// Interned strings: one copy of each distinct text in the string heap, handed
// out by pointer (equal texts give the same pointer, so callers compare
// interned names by pointer), optionally counting its holders.

#include "Library/Base/Uncopyable.h"
#include "Library/Util/HashSet.h"

class StringDatabase : public Uncopyable
{
public:
    // The set's key: the interned copy and its holder count. Hashed over at
    // most the first three characters (the first twice); equal by full text.
    struct StringWrapper
    {
        char* str = nullptr;
        int refCount = 0;

        int CalcHash() const { return static_cast<int>(CalcStringHash(str, 3)); }
        bool operator==(const StringWrapper& other) const
        {
            return std::strcmp(str ? str : "", other.str ? other.str : "") == 0;
        }
    };

    static const char* const EMPTY_STRING;

    StringDatabase(unsigned tabSize, bool refCountMode);
    ~StringDatabase() override;

    // The stored copy equal to text (one more holder in reference-counting
    // mode), stored first if needed; EMPTY_STRING for null or "".
    const char* operator[](const char* text);
    // One holder less (reference-counting mode) or the entry at once.
    void Remove(const char* text);
    // Empties the set, except in reference-counting mode, where holders may
    // still use the copies.
    void Clear();

    unsigned GetSize() const { return db.GetSize(); }
    const HashSet<StringWrapper, ObjectCalcHash<StringWrapper>>& GetSet() const { return db; }

private:
    void ReleaseAll();

    HashSet<StringWrapper, ObjectCalcHash<StringWrapper>> db;
    bool refCountMode;
};
