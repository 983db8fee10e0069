/*
 * Appends values to a growing byte vector, most significant byte first, and overwrites earlier
 * bytes on request. Wider integers are split into halves down to U8, so U16 settles the byte order
 * of every append, while the patch methods lay out their own arrays and share the bounds check in
 * PatchBytes. Appends return the writer for chaining; patches return whether they fitted. Misuse
 * goes through Report and leaves the writer usable.
 */
#include "tools/Builders/BigEndianWriter.h"

#include <cstdio>
#include <cstring>

// Prints before storing, because the move may empty `message`. Later faults are printed too but do
// not replace the stored one.
void BigEndianWriter::Report(std::string message)
{
    std::fprintf(stderr, "BigEndianWriter: %s\n", message.c_str());
    if (fault.empty())
        fault = std::move(message);
}

BigEndianWriter& BigEndianWriter::U8(uint8_t value)
{
    bytes.push_back(value);
    return *this;
}

BigEndianWriter& BigEndianWriter::U16(uint16_t value)
{
    return U8(static_cast<uint8_t>(value >> 8)).U8(static_cast<uint8_t>(value));
}

BigEndianWriter& BigEndianWriter::U32(uint32_t value)
{
    return U16(static_cast<uint16_t>(value >> 16)).U16(static_cast<uint16_t>(value));
}

BigEndianWriter& BigEndianWriter::U64(uint64_t value)
{
    return U32(static_cast<uint32_t>(value >> 32)).U32(static_cast<uint32_t>(value));
}

BigEndianWriter& BigEndianWriter::F32(float value)
{
    uint32_t bits = 0;
    // Copying the bytes keeps the exact bit pattern without a pointer cast that would break
    // aliasing rules: 1.0f becomes 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

BigEndianWriter& BigEndianWriter::Bytes(const void* data, size_t size)
{
    const auto* in = static_cast<const uint8_t*>(data);
    // An empty range may come with a null pointer, so it is not touched. `data` must not point
    // into this writer's own bytes, which the insertion may move.
    if (size != 0)
        bytes.insert(bytes.end(), in, in + size);
    return *this;
}

BigEndianWriter& BigEndianWriter::Zeros(size_t count)
{
    bytes.resize(bytes.size() + count, 0);
    return *this;
}

BigEndianWriter& BigEndianWriter::PaddedString(std::string_view text, size_t fieldSize)
{
    // No byte fits here, not even the terminator. Returning early also keeps fieldSize - 1 below
    // from wrapping.
    if (fieldSize == 0)
        return *this;
    // Equal length is already too long, as one byte is kept for the zero: "abcd" in a field of 4
    // is reported and written as "abc" and a zero.
    if (text.size() >= fieldSize)
    {
        std::string message(1, '\'');
        message.append(text)
            .append("' does not fit a field of ")
            .append(std::to_string(fieldSize))
            .append(" bytes");
        Report(std::move(message));
        text = text.substr(0, fieldSize - 1);
    }
    Bytes(text);
    return Zeros(fieldSize - text.size());
}

BigEndianWriter& BigEndianWriter::CString(std::string_view text)
{
    return Bytes(text).U8(0);
}

BigEndianWriter& BigEndianWriter::Align(size_t alignment, uint8_t fill)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
    {
        Report("alignment " + std::to_string(alignment) + " is not a power of two");
        return *this;
    }
    // Rounds the size up by clearing the low bits: 5 aligned to 4 gives (5 + 3) & ~3 = 8, and 8
    // stays 8.
    bytes.resize((bytes.size() + alignment - 1) & ~(alignment - 1), fill);
    return *this;
}

bool BigEndianWriter::PatchBytes(size_t offset, const void* data, size_t size)
{
    // Comparing against the remaining space avoids offset + size, which could wrap. The
    // subtraction cannot, since the first test has already bounded the offset.
    if (offset > bytes.size() || size > bytes.size() - offset)
    {
        Report("patch of " + std::to_string(size) + " bytes at " + std::to_string(offset) +
               " passes the end (" + std::to_string(bytes.size()) + ")");
        return false;
    }
    if (size != 0)
        std::memcpy(bytes.data() + offset, data, size);
    return true;
}

bool BigEndianWriter::PatchU8(size_t offset, uint8_t value)
{
    return PatchBytes(offset, &value, 1);
}

bool BigEndianWriter::PatchU16(size_t offset, uint16_t value)
{
    const uint8_t be[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return PatchBytes(offset, be, sizeof be);
}

bool BigEndianWriter::PatchU32(size_t offset, uint32_t value)
{
    const uint8_t be[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                           static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return PatchBytes(offset, be, sizeof be);
}
