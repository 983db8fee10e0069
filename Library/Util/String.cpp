#include "Library/Util/String.h"

#include "Library/Util/StringFormat.h"

#include "Library/Base/NeverDestroyed.h"
#include "Library/Debug/Debug.h"
#include "Library/Memory/SmartHeap.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/Color.h"
#include "Library/Util/StringHash.h"
#include "Library/Util/TempString.h"
#include "Library/Util/TextSearch.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

std::atomic<bool> String::isInOTI{true};

namespace
{

constexpr unsigned SHORT_HEADER = 2;
constexpr unsigned LONG_HEADER = 6;
constexpr unsigned MAX_SHORT_SIZE = 0x3FFF;

alignas(32) unsigned char g_stringHeapBuffer[String::HEAP_SIZE];

SmartHeap& StringHeap()
{
    static NeverDestroyed<SmartHeap> heap(2u, g_stringHeapBuffer, String::HEAP_SIZE, 4u, "StringPool",
                                          Heap::DUMP_NO_CONTENT, true, false);
    return heap.Get();
}

uint16_t Header(const char* string)
{
    uint16_t header;
    std::memcpy(&header, string - SHORT_HEADER, 2);
    return header;
}

unsigned BlockSize(const char* string)
{
    const uint16_t header = Header(string);
    const unsigned size = header >> 2;
    if (size != 0)
        return size;
    uint32_t longSize;
    std::memcpy(&longSize, string - LONG_HEADER, 4);
    return longSize;
}

unsigned HeaderSize(const char* string)
{
    return (Header(string) >> 2) != 0 ? SHORT_HEADER : LONG_HEADER;
}

int BlockKind(const char* string)
{
    return Header(string) & 3;
}

unsigned SizeClass(unsigned size)
{
    static const unsigned classes[] = {8, 16, 32, 64, 96, 128};
    for (unsigned c : classes)
        if (size <= c)
            return c;
    return (size + 3) & ~3u;
}

// Takes a block for n characters (terminator included) as String::Alloc
// describes and returns its character pointer, or null.
char* AllocBlock(unsigned n)
{
    int kind;
    const HeapHint hint = GetCurrentHint();
    if (GetCurrentHeapAllocDirection() == HEAPALLOC_DIRECTION_RIGHT)
        kind = String::KIND_HIGH_END;
    else if (hint == HEAPHINT_MEM1_TEMP || hint == HEAPHINT_MEM1)
        kind = String::KIND_GENERAL;
    else if (String::isInOTI.load(std::memory_order_relaxed))
        kind = String::KIND_OTI;
    else
        kind = String::KIND_POOL;

    uint64_t size = uint64_t(n) + SHORT_HEADER;
    if (kind == String::KIND_POOL)
        size = SizeClass(static_cast<unsigned>(size));
    unsigned header = SHORT_HEADER;
    if (size > MAX_SHORT_SIZE)
    {
        header = LONG_HEADER;
        size = uint64_t(n) + LONG_HEADER;
        if (kind == String::KIND_POOL)
            size = (size + 3) & ~uint64_t(3);
    }
    if (size > 0x7FFFFFFFu)
    {
        FatalError("String: a text of %u characters is too long", n);
        return nullptr;
    }
    const unsigned blockSize = static_cast<unsigned>(size);

    SmartHeap& heap = StringHeap();
    unsigned char* block = nullptr;
    switch (kind)
    {
    case String::KIND_OTI:
    {
        ScopedLock<CriticalSection> guard(heap.GetLock());
        const bool best = heap.IsFindBest();
        heap.SetFindBest(false);
        block = static_cast<unsigned char*>(heap.AllocDirect(blockSize));
        heap.SetFindBest(best);
        break;
    }
    case String::KIND_GENERAL:
        block = new unsigned char[blockSize];
        break;
    case String::KIND_HIGH_END:
        block = static_cast<unsigned char*>(static_cast<Heap&>(heap).AllocFromEnd(blockSize, 0, 0));
        break;
    default:
        block = static_cast<unsigned char*>(heap.AllocWithKnownSize(blockSize));
        break;
    }
    if (!block)
    {
        FatalError("'StringPool' is out of memory (%u bytes)", blockSize);
        return nullptr;
    }
    const uint16_t word =
        static_cast<uint16_t>(((header == SHORT_HEADER ? blockSize : 0u) << 2) | static_cast<unsigned>(kind));
    if (header == LONG_HEADER)
    {
        const uint32_t longSize = blockSize;
        std::memcpy(block, &longSize, 4);
    }
    std::memcpy(block + header - SHORT_HEADER, &word, 2);
    return reinterpret_cast<char*>(block + header);
}

void FreeBlock(char* string)
{
    if (!string)
        return;
    const unsigned size = BlockSize(string);
    unsigned char* block = reinterpret_cast<unsigned char*>(string) - HeaderSize(string);
    SmartHeap& heap = StringHeap();
    switch (BlockKind(string))
    {
    case String::KIND_OTI:
        heap.FreeDirect(block);
        break;
    case String::KIND_GENERAL:
        delete[] block;
        break;
    case String::KIND_HIGH_END:
        static_cast<Heap&>(heap).Free(block);
        break;
    default:
        heap.FreeWithKnownSize(block, size);
        break;
    }
}

unsigned Capacity(const char* string)
{
    return string ? BlockSize(string) - HeaderSize(string) : 0;
}

} // namespace

Heap* String::GetHeap()
{
    return &StringHeap();
}

// ---- Construction -------------------------------------------------------------------------------

String::String(const char* text)
{
    CopyFrom(text);
}

String::String(const String& other)
{
    CopyFrom(other.string);
}

String::String(String&& other) noexcept : string(other.string)
{
    other.string = nullptr;
}

String::String(const TempString& other)
{
    CopyFrom(other.c_str());
}

String::String(int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    CopyFrom(text);
}

String::~String()
{
    Free();
}

String& String::operator=(const char* text)
{
    if (text != string)
        CopyFrom(text);
    return *this;
}

String& String::operator=(const String& other)
{
    if (other.string != string)
        CopyFrom(other.string);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other)
    {
        Free();
        string = other.string;
        other.string = nullptr;
    }
    return *this;
}

String& String::operator=(const TempString& other)
{
    CopyFrom(other.c_str());
    return *this;
}

String& String::operator+=(const char* text)
{
    Append(text);
    return *this;
}

String& String::operator+=(const String& other)
{
    Append(other.string);
    return *this;
}

String& String::operator+=(char c)
{
    const int length = Length();
    Reserve(static_cast<unsigned>(length) + 2);
    if (string)
    {
        string[length] = c;
        string[length + 1] = '\0';
    }
    return *this;
}

String operator+(const String& a, const String& b)
{
    String result(a);
    result.Append(b.string);
    return result;
}

// ---- Storage ------------------------------------------------------------------------------------

void String::Alloc(unsigned n)
{
    Free();
    string = AllocBlock(n);
}

void String::Free()
{
    FreeBlock(string);
    string = nullptr;
}

void String::Reserve(unsigned n)
{
    if (Capacity(string) >= n)
        return;
    char* block = AllocBlock(n);
    if (!block)
        return;
    if (string)
        std::memcpy(block, string, std::strlen(string) + 1);
    else
        block[0] = '\0';
    FreeBlock(string);
    string = block;
}

void String::CopyFrom(const char* text)
{
    CopyFrom(text, 134217727u);
}

void String::CopyFrom(const char* text, unsigned count)
{
    if (!text || !*text)
    {
        Clear();
        return;
    }
    const unsigned n = static_cast<unsigned>(strnlen(text, count));
    if (Capacity(string) <= n)
    {
        // A text inside the old block always fits it, so the old block can go.
        char* block = AllocBlock(n + 1);
        if (!block)
            return;
        std::memcpy(block, text, n);
        block[n] = '\0';
        FreeBlock(string);
        string = block;
        return;
    }
    // The text may lie inside this very block.
    std::memmove(string, text, n);
    string[n] = '\0';
}

void String::CopyFrom(const char* text, unsigned offset, unsigned count)
{
    if (!text)
    {
        Clear();
        return;
    }
    CopyFrom(text + offset, count);
}

void String::Assign(const char* begin, const char* end)
{
    CopyFrom(begin, static_cast<unsigned>(end - begin));
}

void String::Clear()
{
    if (string)
        string[0] = '\0';
}

void String::Append(const char* text)
{
    if (!text)
        return;
    const unsigned length = static_cast<unsigned>(Length());
    const unsigned more = static_cast<unsigned>(std::strlen(text));
    if (length + more == 0)
        return;
    if (Capacity(string) <= length + more)
    {
        char* block = AllocBlock(length + more + 1);
        if (!block)
            return;
        if (length)
            std::memcpy(block, string, length);
        // The appended text may lie in the old block: copy before freeing it.
        std::memcpy(block + length, text, more);
        block[length + more] = '\0';
        FreeBlock(string);
        string = block;
        return;
    }
    std::memmove(string + length, text, more);
    string[length + more] = '\0';
}

void String::Format(const char* format, ...)
{
    char buffer[STRING_FORMAT_SIZE];
    va_list args;
    va_start(args, format);
    FormatBounded(buffer, format, args);
    va_end(args);
    CopyFrom(buffer);
}

String String::Create(const char* format, ...)
{
    char buffer[STRING_FORMAT_SIZE];
    va_list args;
    va_start(args, format);
    FormatBounded(buffer, format, args);
    va_end(args);
    return String(buffer);
}

// ---- Queries ------------------------------------------------------------------------------------

int String::Length() const
{
    return string ? static_cast<int>(std::strlen(string)) : 0;
}

unsigned String::GetCapacity() const
{
    return Capacity(string);
}

unsigned String::GetBlockSize() const
{
    return string ? BlockSize(string) : 0;
}

int String::GetBlockKind() const
{
    return string ? BlockKind(string) : -1;
}

int String::Compare(const char* text) const
{
    const int r = std::strcmp(c_str(), text ? text : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int String::CompareNoCase(const char* text) const
{
    const int r = strcasecmp(c_str(), text ? text : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool String::StartsWith(const char* prefix) const
{
    if (!prefix)
        return false;
    const size_t n = std::strlen(prefix);
    if (n > static_cast<size_t>(Length()))
        return false;
    return std::strncmp(c_str(), prefix, n) == 0;
}

int String::Find(const char* text, int start) const
{
    return TextSearch::Find(c_str(), Length(), text, start);
}

int String::Find(char c, int start) const
{
    if (!string)
        return -1;
    return TextSearch::FindChar(string, Length(), c, start);
}

int String::FindNoCase(const char* text, int start) const
{
    if (!string)
        return -1;
    return TextSearch::FindNoCase(string, Length(), text, start);
}

int String::FindReverse(const char* text, int) const
{
    if (!string)
        return -1;
    return TextSearch::FindReverse(string, Length(), text);
}

int String::FindReverse(char c, int start) const
{
    if (!string)
        return -1;
    return TextSearch::FindReverseChar(string, Length(), c, start);
}

int String::FindLastOf(const char* chars, int) const
{
    if (!string)
        return -1;
    return TextSearch::FindLastOf(string, Length(), chars);
}

String String::SubString(int start, int count) const
{
    String result;
    const int length = Length();
    if (count <= 0 || start < 0 || start > length)
        return result;
    result.CopyFrom(c_str() + start, static_cast<unsigned>(count));
    return result;
}

String String::Left(int count) const
{
    return SubString(0, count);
}

String String::Right(int count) const
{
    const int length = Length();
    if (count > length)
        count = length;
    return SubString(length - count, count);
}

int String::ParseInt(const char* text, bool* ok)
{
    int value = 0;
    const bool read = std::sscanf(text, "%d", &value) == 1;
    if (ok)
        *ok = read;
    return read ? value : 0;
}

float String::ParseFloat(const char* text)
{
    float value = 0.0f;
    if (std::sscanf(text, "%f", &value) != 1)
        return 0.0f;
    return value;
}

Color String::ParseColor() const
{
    unsigned value = 0;
    if (std::sscanf(c_str(), "%x", &value) != 1)
        value = 0;
    return Color(static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 255),
                 static_cast<int>((value >> 8) & 255), static_cast<int>(value & 255));
}

bool String::ParseBool(const char* text)
{
    return strcasecmp(text, "true") == 0;
}

int String::CalcHash() const
{
    return static_cast<int>(CalcStringHash(c_str()));
}

void String::Tokenize(const String& separator, std::vector<String>& out) const
{
    const int separatorLength = separator.Length();
    if (separatorLength == 0)
    {
        // Nothing to split at: the whole text is the one piece.
        out.push_back(*this);
        return;
    }
    String work(*this);
    int p = work.Find(separator.c_str(), 0);
    while (p != -1)
    {
        out.push_back(work.Left(p));
        work.EraseLeft(p);
        work.EraseLeft(separatorLength);
        p = work.Find(separator.c_str(), 0);
    }
    out.push_back(work);
}

// ---- In-place changes ---------------------------------------------------------------------------

void String::ToUpper()
{
    if (string)
        for (char* p = string; *p; ++p)
            *p = TextSearch::ToUpper(*p);
}

void String::ToLower()
{
    if (string)
        for (char* p = string; *p; ++p)
            *p = TextSearch::ToLower(*p);
}

void String::Trim(const char* chars)
{
    if (!string || !chars)
        return;
    int length = Length();
    int begin = 0;
    while (begin < length && std::strchr(chars, string[begin]))
        ++begin;
    while (length > begin && std::strchr(chars, string[length - 1]))
        --length;
    std::memmove(string, string + begin, static_cast<size_t>(length - begin));
    string[length - begin] = '\0';
}

void String::TrimRight(const char* chars)
{
    if (!string || !chars)
        return;
    int length = Length();
    while (length > 0 && std::strchr(chars, string[length - 1]))
        --length;
    string[length] = '\0';
}

void String::EraseLeft(int n)
{
    if (!string || n <= 0)
        return;
    const int length = Length();
    if (n > length)
    {
        Clear();
        return;
    }
    std::memmove(string, string + n, static_cast<size_t>(length - n + 1));
}

void String::EraseRight(int n)
{
    if (!string || n <= 0)
        return;
    const int length = Length();
    if (n > length)
    {
        Clear();
        return;
    }
    string[length - n] = '\0';
}

void String::Erase(int pos, int count)
{
    const int length = Length();
    if (!string || pos < 0 || pos >= length || count <= 0)
        return;
    if (count > length - pos)
        count = length - pos;
    if (pos == 0)
    {
        EraseLeft(count);
        return;
    }
    if (pos + count == length)
    {
        EraseRight(count);
        return;
    }
    std::memmove(string + pos, string + pos + count, static_cast<size_t>(length - pos - count + 1));
}

int String::Replace(const char* find, const char* with, int start, bool all)
{
    return ReplaceImpl(find, with, start, all, false);
}

int String::ReplaceNoCase(const char* find, const char* with, int start, bool all)
{
    return ReplaceImpl(find, with, start, all, true);
}

int String::ReplaceImpl(const char* find, const char* with, int start, bool all, bool noCase)
{
    // An empty pattern would match at the same place for ever.
    if (!find || !*find)
        return -1;
    if (!with)
        with = "";
    const int findLength = static_cast<int>(std::strlen(find));
    const int withLength = static_cast<int>(std::strlen(with));
    int p = start;
    for (;;)
    {
        p = noCase ? FindNoCase(find, p) : Find(find, p);
        if (p == -1)
            return -1;
        if (findLength == withLength)
        {
            if (findLength == 1)
                string[p] = with[0];
            else
                std::memcpy(string + p, with, static_cast<size_t>(withLength));
        }
        else
        {
            // The pieces are short-lived: build them in the temporary heap.
            PushHint(HEAPHINT_MEM1_TEMP, false);
            String left = Left(p);
            String right = Right(Length() - p - findLength);
            left += with;
            if (!right.IsEmpty())
                left += right;
            PopHint();
            *this = left;
        }
        p += withLength;
        if (!all)
            return p;
    }
}
