/*
 * Keeps strings in one text buffer and finds them through a table of 16-bit offsets indexed by id.
 * Read points both at the stream's bytes, which must then outlive the pool or its first Add. Add
 * first copies such borrowed data into buffers of its own, then appends, so ids already given out
 * stay valid. Lookup by text is a linear search.
 */
#include "Library/Memory/StringPool.h"

#include "Library/Debug/Debug.h"
#include "Library/Util/ByteStream.h"

#include <algorithm>
#include <cstring>

StringPool::~StringPool()
{
    FreeOwned();
}

// Borrowed buffers are only forgotten, never deleted. Either way the pool ends up empty and usable
// again.
void StringPool::FreeOwned()
{
    if (ownsData)
    {
        delete[] stringBuffer;
        delete[] idToOffset;
    }
    ownsData = false;
    stringBuffer = nullptr;
    idToOffset = nullptr;
    stringBufferCapacity = stringBufferSize = 0;
    idToOffsetCapacity = idToOffsetSize = 0;
}

// Reads byte by byte, so neither the host's byte order nor the table's alignment matters: 0x01,
// 0x2C gives 300.
uint16_t StringPool::OffsetOf(int id) const
{
    const unsigned char* p = idToOffset + 2 * id;
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

bool StringPool::Read(ByteStream* stream)
{
    FreeOwned();
    if (stream->GetBytesLeft() < 8)
    {
        stream->Skip(static_cast<unsigned>(stream->GetBytesLeft()) + 1);
        return false;
    }
    const uint32_t count = stream->ReadU32();
    const uint32_t textSize = stream->ReadU32();
    // Summed in 64 bits: a count of 0x80000000 doubled in 32 bits would be 0 and pass the test
    // below.
    const uint64_t needed = 2ull * count + textSize;
    if (needed > static_cast<uint64_t>(stream->GetBytesLeft()))
    {
        stream->Skip(static_cast<unsigned>(stream->GetBytesLeft()) + 1);
        return false;
    }
    unsigned char* offsets = stream->GetCurrentData();
    stream->Skip(2 * count);
    char* text = reinterpret_cast<char*>(stream->GetCurrentData());
    stream->Skip(textSize);
    // Every string must end inside the text, so a NUL must close it.
    if (textSize > 0 && text[textSize - 1] != 0)
        return false;
    idToOffset = offsets;
    idToOffsetSize = idToOffsetCapacity = static_cast<int>(count);
    stringBuffer = text;
    stringBufferSize = stringBufferCapacity = textSize;
    return true;
}

// The pointer leads into the text buffer, so an Add that replaces the buffer, or another Read,
// makes it invalid.
const char* StringPool::Find(short id) const
{
    if (id < 0 || id >= idToOffsetSize)
        return nullptr;
    const uint16_t offset = OffsetOf(id);
    if (offset >= stringBufferSize)
        return nullptr;
    return stringBuffer + offset;
}

short StringPool::Find(const char* text) const
{
    if (text == nullptr)
        return -1;
    for (int id = 0; id < idToOffsetSize; ++id)
    {
        const char* entry = Find(static_cast<short>(id));
        if (entry != nullptr && std::strcmp(entry, text) == 0)
            return static_cast<short>(id);
    }
    return -1;
}

short StringPool::Add(const char* text)
{
    if (text == nullptr)
        text = "";
    if (!ownsData)
    {
        // A pool read in place becomes the program's own before it changes.
        const unsigned oldSize = stringBufferSize;
        const int oldCount = idToOffsetSize;
        // At least one byte and one id are allocated, so an empty pool gets real buffers too and
        // the capacities never start at 0.
        char* newText = new char[std::max(oldSize, 1u)];
        unsigned char* newOffsets = new unsigned char[std::max(2 * oldCount, 2)];
        if (oldSize > 0)
            std::memcpy(newText, stringBuffer, oldSize);
        if (oldCount > 0)
            std::memcpy(newOffsets, idToOffset, static_cast<size_t>(2 * oldCount));
        stringBuffer = newText;
        idToOffset = newOffsets;
        stringBufferCapacity = std::max(oldSize, 1u);
        idToOffsetCapacity = std::max(oldCount, 1);
        ownsData = true;
    }

    // Searched before the limits are tested, so a full pool still answers for text it holds.
    const short existing = Find(text);
    if (existing >= 0)
        return existing;

    const unsigned needed = static_cast<unsigned>(std::strlen(text)) + 1;
    // Only a string's start must fit in 16 bits. At 65530 bytes a 20-byte string is still accepted
    // and ends at 65550; the next new one is refused.
    if (idToOffsetSize >= MAX_IDS || stringBufferSize >= MAX_TEXT_BYTES)
    {
        Error("StringPool: no room for '%s' (%d strings, %u bytes)\n", text, idToOffsetSize,
              stringBufferSize);
        return -1;
    }
    // Grows even when the text would just fit. From capacity 1, "abc" needs 4 and gives max(5, 2)
    // = 5; then "de" needs 3 and gives max(8, 10) = 10.
    if (stringBufferSize + needed >= stringBufferCapacity)
    {
        const unsigned capacity = std::max(stringBufferCapacity + needed, 2 * stringBufferCapacity);
        char* grown = new char[capacity];
        std::memcpy(grown, stringBuffer, stringBufferSize);
        delete[] stringBuffer;
        stringBuffer = grown;
        stringBufferCapacity = capacity;
    }
    // The table grows from 1 to 21 ids, then to 42 when the 21st is added.
    if (idToOffsetSize + 1 >= idToOffsetCapacity)
    {
        const int capacity = std::max(idToOffsetCapacity + 20, 2 * idToOffsetCapacity);
        unsigned char* grown = new unsigned char[2 * capacity];
        std::memcpy(grown, idToOffset, static_cast<size_t>(2 * idToOffsetSize));
        delete[] idToOffset;
        idToOffset = grown;
        idToOffsetCapacity = capacity;
    }
    const unsigned offset = stringBufferSize;
    std::memcpy(stringBuffer + offset, text, needed);
    stringBufferSize += needed;
    idToOffset[2 * idToOffsetSize] = static_cast<unsigned char>(offset >> 8);
    idToOffset[2 * idToOffsetSize + 1] = static_cast<unsigned char>(offset);
    return static_cast<short>(idToOffsetSize++);
}
