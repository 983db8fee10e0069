/*
 * Reads and writes binary data through a cursor that stays between 0 and size. Fixed-size reads
 * and Write ask Take for room first and move the cursor themselves afterwards; ReadBuffer does its
 * own check because it accepts a partial result. The overrun flag stays set until it is cleared,
 * so a caller can test it once after a series of calls.
 */
#include "Library/Util/ByteStream.h"

#include <cstring>

// A null buffer or negative size gives an empty stream, so the first read fails instead of
// touching memory.
ByteStream::ByteStream(unsigned char* data_, int size_, bool fixEndianess_)
    : data(data_), size(size_ < 0 || data_ == nullptr ? 0 : size_), fixEndianess(fixEndianess_)
{
}

bool ByteStream::Take(int n)
{
    // Comparing with the bytes left avoids the overflow that position + n could cause for a huge
    // n.
    if (n >= 0 && n <= size - position)
        return true;
    overrun = true;
    position = size;
    return false;
}

uint32_t ByteStream::ReadU32()
{
    if (!Take(4))
        return 0;
    const unsigned char* p = data + position;
    position += 4;
    // Bytes 12 34 56 78 (hex) give 0x78563412 here and 0x12345678 below; shifting single bytes
    // works at any alignment and host byte order.
    if (fixEndianess)
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

int ByteStream::ReadInt()
{
    return static_cast<int>(ReadU32());
}

uint16_t ByteStream::ReadU16()
{
    if (!Take(2))
        return 0;
    const unsigned char* p = data + position;
    position += 2;
    if (fixEndianess)
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint8_t ByteStream::ReadU8()
{
    if (!Take(1))
        return 0;
    return data[position++];
}

bool ByteStream::ReadBool()
{
    return ReadU8() != 0;
}

float ByteStream::ReadFloat()
{
    const uint32_t bits = ReadU32();
    float value;
    // Copying the bits reinterprets them as a float without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

int ByteStream::ReadBuffer(unsigned char* dst, int n)
{
    if (n <= 0)
        return 0;
    const int available = size - position;
    const int count = n <= available ? n : available;
    if (count > 0)
        std::memcpy(dst, data + position, static_cast<size_t>(count));
    if (count < n)
    {
        std::memset(dst + count, 0, static_cast<size_t>(n - count));
        overrun = true;
    }
    position += count;
    return count;
}

int ByteStream::Write(const unsigned char* src, int n)
{
    if (n <= 0)
        return 0;
    // Unlike ReadBuffer, this is all or nothing: 4 bytes with 3 left stores none and moves the
    // cursor to the end.
    if (!Take(n))
        return 0;
    std::memcpy(data + position, src, static_cast<size_t>(n));
    position += n;
    return n;
}

int ByteStream::Write(const char* src, int n)
{
    return Write(reinterpret_cast<const unsigned char*>(src), n);
}

int ByteStream::Write(unsigned char value)
{
    return Write(&value, 1);
}

void ByteStream::Advance(int n)
{
    if (n < 0)
    {
        // Moving back is allowed down to the start.
        position = -n > position ? 0 : position + n;
        return;
    }
    if (Take(n))
        position += n;
}

void ByteStream::Skip(unsigned n)
{
    // The difference is never negative, so the cast is exact, and counts above the int range are
    // rejected before the conversion below.
    if (n > static_cast<unsigned>(size - position))
    {
        overrun = true;
        position = size;
        return;
    }
    position += static_cast<int>(n);
}

void ByteStream::Rebind(unsigned char* newData, int newSize)
{
    data = newData;
    size = newSize < 0 || newData == nullptr ? 0 : newSize;
    // Shrinking below the cursor clamps it without marking an overrun.
    if (position > size)
        position = size;
}

void ByteStream::SetPosition(int newPosition)
{
    if (newPosition < 0)
        newPosition = 0;
    if (newPosition > size)
    {
        overrun = true;
        newPosition = size;
    }
    position = newPosition;
}
