#pragma once
// Builds binary fixtures in the console's byte order (big-endian): append
// values, reserve fields and patch them later (counts, offsets), align. The
// archive, settings and other builders write through it.
//
// A misuse (a text too long for its field, a patch past the end, a bad
// alignment) is a fault of the fixture, not of the code under test: the
// writer keeps going, remembers the first fault (Ok, Fault) and prints it on
// stderr, so a test asserts Ok() on the writers it builds with.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class BigEndianWriter
{
public:
    BigEndianWriter& U8(uint8_t value);
    BigEndianWriter& U16(uint16_t value);
    BigEndianWriter& U32(uint32_t value);
    BigEndianWriter& U64(uint64_t value);
    BigEndianWriter& S8(int8_t value) { return U8(static_cast<uint8_t>(value)); }
    BigEndianWriter& S16(int16_t value) { return U16(static_cast<uint16_t>(value)); }
    BigEndianWriter& S32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    BigEndianWriter& F32(float value); // IEEE 754 single, bit pattern kept
    BigEndianWriter& Bytes(const void* data, size_t size);
    BigEndianWriter& Bytes(std::string_view text) { return Bytes(text.data(), text.size()); }
    BigEndianWriter& Zeros(size_t count);
    // The text followed by zeros up to `fieldSize` bytes. A text that does not
    // fit with at least one terminating zero is a fault; it is cut so that the
    // field keeps its size and its terminator.
    BigEndianWriter& PaddedString(std::string_view text, size_t fieldSize);
    BigEndianWriter& CString(std::string_view text); // the text and one zero
    // Zeros (or `fill`) up to the next multiple of `alignment` (a power of two).
    BigEndianWriter& Align(size_t alignment, uint8_t fill = 0);

    // Overwrite bytes already written; a patch that does not fit is a fault
    // and changes nothing.
    bool PatchU8(size_t offset, uint8_t value);
    bool PatchU16(size_t offset, uint16_t value);
    bool PatchU32(size_t offset, uint32_t value);
    bool PatchBytes(size_t offset, const void* data, size_t size);

    size_t Size() const { return bytes.size(); }
    const std::vector<uint8_t>& Data() const { return bytes; }
    std::vector<uint8_t> Take() { return std::move(bytes); }
    std::string ToString() const { return std::string(bytes.begin(), bytes.end()); }

    bool Ok() const { return fault.empty(); }
    const std::string& Fault() const { return fault; } // the first one

private:
    void Report(std::string message);

    std::vector<uint8_t> bytes;
    std::string fault;
};
