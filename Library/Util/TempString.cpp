#include "Library/Util/TempString.h"

#include "Library/Util/StringFormat.h"

#include "Library/Debug/Debug.h"
#include "Library/Memory/Heap.h"
#include "Library/Util/String.h"
#include "Library/Util/TextSearch.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

char* TempAllocBlock(unsigned n)
{
    char* block = static_cast<char*>(String::GetHeap()->AllocFromEnd(n, 0, 0));
    if (!block)
        FatalError("'StringPool' is out of memory (%u bytes)", n);
    return block;
}

void TempFreeBlock(char* block)
{
    if (block)
        String::GetHeap()->Free(block);
}

} // namespace

TempString::TempString(const TempString& other)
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

TempString::~TempString()
{
    Free();
}

TempString& TempString::operator=(const char* text)
{
    if (text != string)
        CopyFrom(text);
    return *this;
}

TempString& TempString::operator=(const TempString& other)
{
    if (std::strcmp(c_str(), other.c_str()) != 0)
        CopyFrom(other.c_str());
    return *this;
}

TempString& TempString::operator=(const String& other)
{
    CopyFrom(other.c_str());
    return *this;
}

TempString& TempString::operator+=(const char* text)
{
    Append(text);
    return *this;
}

TempString operator+(const TempString& a, const TempString& b)
{
    TempString result(a);
    result.Append(b.c_str());
    return result;
}

void TempString::Alloc(unsigned n)
{
    Free();
    string = TempAllocBlock(n);
}

void TempString::Free()
{
    TempFreeBlock(string);
    string = nullptr;
}

void TempString::CopyFrom(const char* text)
{
    CopyFrom(text, 134217727u);
}

void TempString::CopyFrom(const char* text, unsigned count)
{
    if (!text || !*text)
    {
        Clear();
        return;
    }
    const unsigned n = static_cast<unsigned>(strnlen(text, count));
    // Always a new block; the old one goes after the copy, as the text may lie in it.
    char* block = TempAllocBlock(n + 1);
    if (!block)
        return;
    std::memcpy(block, text, n);
    block[n] = '\0';
    TempFreeBlock(string);
    string = block;
}

void TempString::CopyFrom(const char* text, unsigned offset, unsigned count)
{
    if (!text)
    {
        Clear();
        return;
    }
    CopyFrom(text + offset, count);
}

void TempString::Assign(const char* begin, const char* end)
{
    CopyFrom(begin, static_cast<unsigned>(end - begin));
}

void TempString::Append(const char* text)
{
    if (!text)
        return;
    const unsigned length = static_cast<unsigned>(Length());
    const unsigned more = static_cast<unsigned>(std::strlen(text));
    if (length + more == 0)
        return;
    char* block = TempAllocBlock(length + more + 1);
    if (!block)
        return;
    if (length)
        std::memcpy(block, string, length);
    std::memcpy(block + length, text, more);
    block[length + more] = '\0';
    TempFreeBlock(string);
    string = block;
}

void TempString::Clear()
{
    if (string)
        string[0] = '\0';
}

void TempString::Format(const char* format, ...)
{
    char buffer[STRING_FORMAT_SIZE];
    va_list args;
    va_start(args, format);
    FormatBounded(buffer, format, args);
    va_end(args);
    CopyFrom(buffer);
}

TempString TempString::Create(const char* format, ...)
{
    char buffer[STRING_FORMAT_SIZE];
    va_list args;
    va_start(args, format);
    FormatBounded(buffer, format, args);
    va_end(args);
    return TempString(buffer);
}

int TempString::Length() const
{
    return string ? static_cast<int>(std::strlen(string)) : 0;
}

int TempString::Compare(const char* text) const
{
    const int r = std::strcmp(c_str(), text ? text : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void TempString::ToLower()
{
    if (string)
        for (char* p = string; *p; ++p)
            *p = TextSearch::ToLower(*p);
}

int TempString::Find(const char* text, int start) const
{
    return TextSearch::Find(c_str(), Length(), text, start);
}

int TempString::FindNoCase(const char* text, int start) const
{
    if (!string)
        return -1;
    return TextSearch::FindNoCase(string, Length(), text, start);
}

int TempString::FindReverse(char c, int start) const
{
    if (!string)
        return -1;
    return TextSearch::FindReverseChar(string, Length(), c, start);
}

TempString TempString::SubTempString(int start, int count) const
{
    TempString result;
    const int length = Length();
    if (count <= 0 || start < 0 || start > length)
        return result;
    result.CopyFrom(c_str() + start, static_cast<unsigned>(count));
    return result;
}

TempString TempString::Left(int count) const
{
    return SubTempString(0, count);
}

TempString TempString::Right(int count) const
{
    const int length = Length();
    if (count > length)
        count = length;
    return SubTempString(length - count, count);
}

int TempString::Replace(const char* find, const char* with, int start, bool all)
{
    if (!find || !*find)
        return -1;
    if (!with)
        with = "";
    const int findLength = static_cast<int>(std::strlen(find));
    const int withLength = static_cast<int>(std::strlen(with));
    int p = start;
    for (;;)
    {
        p = Find(find, p);
        if (p == -1)
            return -1;
        if (findLength == withLength)
        {
            std::memcpy(string + p, with, static_cast<size_t>(withLength));
        }
        else
        {
            TempString left = Left(p);
            TempString right = Right(Length() - p - findLength);
            left += with;
            if (!right.IsEmpty())
                left += right.c_str();
            CopyFrom(left.c_str());
        }
        p += withLength;
        if (!all)
            return p;
    }
}
