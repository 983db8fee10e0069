/*
 * Gives TempString its heap blocks and its copying constructors and assignments, which leave the
 * copying itself to the base class's CopyFrom. Blocks are taken from the end of String's heap and
 * must go back to that same heap.
 */
#include "Library/Util/TempString.h"

#include "Library/Debug/Debug.h"
#include "Library/Memory/Heap.h"
#include "Library/Util/String.h"

#include <cstring>

char* TempString::AllocBlock(unsigned n)
{
    char* block = static_cast<char*>(String::GetHeap()->AllocFromEnd(n, 0, 0));
    if (!block)
        FatalError("'StringPool' is out of memory (%u bytes)", n);
    return block;
}

void TempString::FreeBlock(char* string)
{
    if (string)
        String::GetHeap()->Free(string);
}

// The base is default-built rather than copied, so the other object's block pointer is not taken
// over.
TempString::TempString(const TempString& other) : StringBase()
{
    CopyFrom(other.c_str());
}

TempString::TempString(const String& other)
{
    CopyFrom(other.c_str());
}

TempString::TempString(const char* text)
{
    CopyFrom(text);
}

TempString& TempString::operator=(const char* text)
{
    if (text != string)
        CopyFrom(text);
    return *this;
}

TempString& TempString::operator=(const TempString& other)
{
    // Compares texts rather than addresses, so self-assignment ends here too.
    if (std::strcmp(c_str(), other.c_str()) != 0)
        CopyFrom(other.c_str());
    return *this;
}

TempString& TempString::operator=(const String& other)
{
    CopyFrom(other.c_str());
    return *this;
}
