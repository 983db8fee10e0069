/*
 * Gives String its four kinds of storage, along with conversions, searches and in-place edits.
 * AllocBlock picks the storage from the current heap direction, the hint and isInOTI, then writes
 * that choice and the block size in front of the text. FreeBlock and BlockCapacity read them back,
 * so a block can be released after the hint has changed. Copies and assignments pass through
 * StringBase's CopyFrom, while moves take over the pointer. Edits that shorten the text stay
 * within the block and leave its size alone.
 */
#include "Library/Util/String.h"

#include "Library/Base/NeverDestroyed.h"
#include "Library/Debug/Debug.h"
#include "Library/Memory/SmartHeap.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/Color.h"
#include "Library/Util/StringHash.h"
#include "Library/Util/TempString.h"
#include "Library/Util/TextSearch.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Constant-initialised, so strings built by static constructors in other files already find it
// true.
std::atomic<bool> String::isInOTI{true};

namespace
{

constexpr unsigned SHORT_HEADER = 2;
constexpr unsigned LONG_HEADER = 6;
constexpr unsigned MAX_SHORT_SIZE = 0x3FFF;

alignas(32) unsigned char g_stringHeapBuffer[String::HEAP_SIZE];

// The heap is built on the first call, so a String constructed during static initialisation finds
// it ready. NeverDestroyed keeps it usable for strings that are destroyed at program exit.
SmartHeap& StringHeap()
{
    static NeverDestroyed<SmartHeap> heap(2u, g_stringHeapBuffer, String::HEAP_SIZE, 4u, "StringPool",
                                          Heap::DUMP_NO_CONTENT, true, false);
    return heap.Get();
}

// string must not be null: the word is read from the two bytes before it.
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

// Rounds a pool request up: 9 gives 16, 97 gives 128 and 129 gives 132.
unsigned SizeClass(unsigned size)
{
    static const unsigned classes[] = {8, 16, 32, 64, 96, 128};
    for (unsigned c : classes)
        if (size <= c)
            return c;
    return (size + 3) & ~3u;
}

} // namespace

// n includes the terminator, and the result points at the first character, past the header. Null
// comes back after FatalError, so callers test it before copying. The text bytes are left unset.
char* String::AllocBlock(unsigned n)
{
    // The tests run in order of priority: the right-hand direction wins over a MEM1 hint, and both
    // win over isInOTI. BeginPieces therefore does not change the storage while the direction is
    // right.
    int kind;
    const HeapHint hint = GetCurrentHint();
    if (GetCurrentHeapAllocDirection() == HEAPALLOC_DIRECTION_RIGHT)
        kind = KIND_HIGH_END;
    else if (hint == HEAPHINT_MEM1_TEMP || hint == HEAPHINT_MEM1)
        kind = KIND_GENERAL;
    else if (String::isInOTI.load(std::memory_order_relaxed))
        kind = KIND_OTI;
    else
        kind = KIND_POOL;

    uint64_t size = uint64_t(n) + SHORT_HEADER;
    // Rounding comes before the short-size test because it can push a block over the limit. In the
    // pool, n = 16381 gives 16383, rounded to 16384, so the long header is used: 16381 + 6 =
    // 16387, rounded to 16388. In the other storages the same n stays a short block of 16383
    // bytes.
    if (kind == KIND_POOL)
        size = SizeClass(static_cast<unsigned>(size));
    unsigned header = SHORT_HEADER;
    if (size > MAX_SHORT_SIZE)
    {
        header = LONG_HEADER;
        size = uint64_t(n) + LONG_HEADER;
        if (kind == KIND_POOL)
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
    case KIND_OTI:
    {
        // The lock spans the change of setting, the allocation and the restore, so another thread
        // taking the same lock does not allocate under the temporary setting.
        ScopedLock<HeapLock> guard(heap.GetLock());
        const bool best = heap.IsFindBest();
        heap.SetFindBest(false);
        block = static_cast<unsigned char*>(heap.AllocDirect(blockSize));
        heap.SetFindBest(best);
        break;
    }
    case KIND_GENERAL:
        block = new unsigned char[blockSize];
        break;
    case KIND_HIGH_END:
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
    // A 16-byte pool block gets (16 << 2) | 3 = 67. A long block stores just its kind, and the
    // zero size bits are the mark BlockSize looks for.
    const uint16_t word =
        static_cast<uint16_t>(((header == SHORT_HEADER ? blockSize : 0u) << 2) | static_cast<unsigned>(kind));
    if (header == LONG_HEADER)
    {
        const uint32_t longSize = blockSize;
        std::memcpy(block, &longSize, 4);
    }
    // The word ends right before the text in both layouts: at offset 0 with the text at 2, or at
    // offset 4 with the text at 6.
    std::memcpy(block + header - SHORT_HEADER, &word, 2);
    return reinterpret_cast<char*>(block + header);
}

void String::FreeBlock(char* string)
{
    if (!string)
        return;
    // Size and start are worked out before the release, since the header lies inside the block.
    // The stored size is the rounded one, so the pool gets back the same number AllocWithKnownSize
    // was given.
    const unsigned size = BlockSize(string);
    unsigned char* block = reinterpret_cast<unsigned char*>(string) - HeaderSize(string);
    SmartHeap& heap = StringHeap();
    switch (BlockKind(string))
    {
    case KIND_OTI:
        heap.FreeDirect(block);
        break;
    case KIND_GENERAL:
        delete[] block;
        break;
    case KIND_HIGH_END:
        static_cast<Heap&>(heap).Free(block);
        break;
    default:
        heap.FreeWithKnownSize(block, size);
        break;
    }
}

// Rounding shows up as spare room: a pool request for n = 7 takes 9 bytes, rounded to 16, and
// reports 14.
unsigned String::BlockCapacity(const char* string)
{
    return string ? BlockSize(string) - HeaderSize(string) : 0;
}

// Must be paired with EndPieces, or later strings would keep going to the general allocator.
void String::BeginPieces()
{
    PushHint(HEAPHINT_MEM1_TEMP, false);
}

void String::EndPieces()
{
    PopHint();
}

Heap* String::GetHeap()
{
    return &StringHeap();
}

// ---- Construction -------------------------------------------------------------------------------

String::String(const char* text)
{
    CopyFrom(text);
}

// The base is default-constructed because its copy constructor is deleted. An empty source leaves
// this string null, without a block.
String::String(const String& other) : StringBase()
{
    CopyFrom(other.string);
}

// Taking the pointer is enough because the header travels with the block. The source is nulled so
// that its destructor frees nothing.
String::String(String&& other) noexcept : StringBase()
{
    string = other.string;
    other.string = nullptr;
}

String::String(const TempString& other)
{
    CopyFrom(other.c_str());
}

String::String(int value)
{
    // The longest value, -2147483648, needs 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    CopyFrom(text);
}

String& String::operator=(const char* text)
{
    // Equal pointers mean self-assignment or two nulls. A text starting further inside this block
    // goes to CopyFrom, which allows for the overlap.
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
    // Without this test a self-move would free the text before taking it.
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

String& String::operator+=(const String& other)
{
    Append(other.string);
    return *this;
}

// Reserve is asked for the exact room, so the pool's rounding is what spares repeated allocations.
// A pool string of 13 characters fills its 14 bytes; the next character asks for 15, which is 17
// with the header and yields a 32-byte block.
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

// ---- Storage ------------------------------------------------------------------------------------

void String::Reserve(unsigned n)
{
    if (BlockCapacity(string) >= n)
        return;
    // The new block follows the current hint and direction, so the string may change storage here.
    // On failure the old block and text remain.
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

// ---- Queries ------------------------------------------------------------------------------------

unsigned String::GetCapacity() const
{
    return BlockCapacity(string);
}

unsigned String::GetBlockSize() const
{
    return string ? BlockSize(string) : 0;
}

int String::GetBlockKind() const
{
    return string ? BlockKind(string) : -1;
}

int String::CompareNoCase(const char* text) const
{
    const int r = strcasecmp(c_str(), text ? text : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// An empty prefix matches every string, a null one included.
bool String::StartsWith(const char* prefix) const
{
    if (!prefix)
        return false;
    const size_t n = std::strlen(prefix);
    if (n > static_cast<size_t>(Length()))
        return false;
    return std::strncmp(c_str(), prefix, n) == 0;
}

int String::Find(char c, int start) const
{
    if (!string)
        return -1;
    return TextSearch::FindChar(string, Length(), c, start);
}

int String::FindReverse(const char* text, int) const
{
    if (!string)
        return -1;
    return TextSearch::FindReverse(string, Length(), text);
}

int String::FindLastOf(const char* chars, int) const
{
    if (!string)
        return -1;
    return TextSearch::FindLastOf(string, Length(), chars);
}

// text must not be null; the member form passes c_str(), which turns null into "". Leading blanks
// are skipped and trailing text is ignored, so "12abc" gives 12 with ok true. ok tells a real 0
// from a failed reading.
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

// The hexadecimal number is split from its top byte down: "FF8000C0" gives 255, 128, 0, 192. Fewer
// digits fill the low end, so "80FF" gives 0, 0, 128, 255. Unreadable text gives four zeros.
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

// Pieces are added to out without clearing it. Empty pieces are kept and the rest after the last
// separator is pushed too: "a//b" split at "/" gives "a", "" and "b", and "a/" gives "a" and "".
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

void String::Trim(const char* chars)
{
    if (!string || !chars)
        return;
    int length = Length();
    int begin = 0;
    // The bounds keep the terminator out of the test, since strchr would find it in any set. If
    // all characters match, begin reaches length and the text becomes empty.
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
    // The extra byte carries the terminator along; with n equal to the length it is the one byte
    // moved.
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
    // Comparing with length - pos avoids the overflow that pos + count could have for a huge
    // count.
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
    // Closes the gap, terminator included: erasing 2 at position 2 of "abcdef" moves the 3 bytes
    // of "ef" and its terminator.
    std::memmove(string + pos, string + pos + count, static_cast<size_t>(length - pos - count + 1));
}
