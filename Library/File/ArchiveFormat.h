#pragma once
// Layout of a game data archive (".dat"): a 64-byte header, a table of
// directory names, a hash-sorted table of fixed-stride entry records and the
// data area. All numbers are big-endian 32-bit. Shared by the reader
// (DataFileSystem) and the builder in tools/.

#include <cstdint>

namespace ArchiveFormat {

constexpr uint32_t MAGIC = 0xD2F17E00u;
constexpr unsigned HEADER_SIZE = 0x40;

// Header field offsets.
constexpr unsigned HEADER_MAGIC = 0x00;
constexpr unsigned HEADER_ENTRY_COUNT = 0x24;
constexpr unsigned HEADER_ENTRY_TABLE_SIZE = 0x2C;
constexpr unsigned HEADER_ENTRY_STRIDE = 0x30;
constexpr unsigned HEADER_PATH_TABLE_SIZE = 0x34;

// Entry record field offsets.
constexpr unsigned ENTRY_HASH = 0;
constexpr unsigned ENTRY_PATH_OFFSET = 4;
constexpr unsigned ENTRY_DATA_OFFSET = 8;
constexpr unsigned ENTRY_DATA_LENGTH = 12;
constexpr unsigned ENTRY_UNCOMPRESSED_LENGTH = 16;
constexpr unsigned ENTRY_FLAGS = 20;
constexpr unsigned ENTRY_NAME = 24;
// Smallest useful record: the fixed fields and a one-character name with its terminator.
constexpr unsigned ENTRY_MIN_STRIDE = ENTRY_NAME + 2;

constexpr uint32_t FLAG_COMPRESSED = 1u;

inline uint32_t ReadU32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void WriteU32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

} // namespace ArchiveFormat
