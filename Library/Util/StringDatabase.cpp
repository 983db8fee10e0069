/*
 * Interns texts: a lookup copies an unknown text into the string heap and keeps its pointer in a
 * hash set, so a later lookup of an equal text returns the same pointer. In counting mode a lookup
 * also adds a holder and Remove takes one off, so the two must be paired; otherwise the first
 * Remove frees the copy.
 */
#include "Library/Util/StringDatabase.h"

#include "Library/Memory/Heap.h"

const char* const StringDatabase::EMPTY_STRING = "";

StringDatabase::StringDatabase(unsigned tabSize, bool countHolders) : db(tabSize), refCountMode(countHolders)
{
}

StringDatabase::~StringDatabase()
{
    ReleaseAll();
}

void StringDatabase::ReleaseAll()
{
    for (auto it = db.Begin(); it != db.End(); ++it)
    {
        StringWrapper& entry = it.GetKey();
        if (entry.str)
            String::GetHeap()->Free(entry.str);
        entry.str = nullptr;
    }
    db.Clear();
}

const char* StringDatabase::operator[](const char* text)
{
    if (!text || !*text)
        return EMPTY_STRING;
    // The probe borrows the caller's text, so a hit allocates nothing.
    StringWrapper probe;
    probe.str = const_cast<char*>(text);
    if (StringWrapper* stored = db.Get(probe))
    {
        if (refCountMode)
            ++stored->refCount;
        return stored->str;
    }
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(String::GetHeap()->Alloc(static_cast<unsigned>(length + 1), 0, 0));
    if (!copy)
        return EMPTY_STRING;
    std::memcpy(copy, text, length + 1);
    StringWrapper entry;
    entry.str = copy;
    entry.refCount = 1;
    if (!db.Add(entry))
    {
        // The set is full (reported): hand out nothing that would dangle.
        String::GetHeap()->Free(copy);
        return EMPTY_STRING;
    }
    return copy;
}

void StringDatabase::Remove(const char* text)
{
    if (!text || !*text)
        return;
    StringWrapper probe;
    probe.str = const_cast<char*>(text);
    StringWrapper* stored = db.Get(probe);
    if (!stored)
        return;
    // With two holders the first Remove goes from 2 to 1 and stops; the second reaches 0 and
    // frees.
    if (refCountMode && --stored->refCount > 0)
        return;
    // Freed only after db.Remove, because the probe's text may be this very copy.
    char* copy = stored->str;
    db.Remove(probe);
    String::GetHeap()->Free(copy);
}

void StringDatabase::Clear()
{
    if (refCountMode)
        return;
    // The copies go now rather than when their slots are reused.
    ReleaseAll();
}
