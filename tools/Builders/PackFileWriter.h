#pragma once
// Writes pack files: a 16-byte big-endian header (magic word, compression
// method, uncompressed length, compressed length) followed by one zlib stream.
// The engine's PackFile reads the two lengths and inflates the stream.

#include <cstdint>
#include <string>
#include <vector>

namespace PackFileFormat {
constexpr uint32_t MAGIC = 0x5041434Bu; // "PACK"
constexpr uint32_t METHOD_ZLIB = 1;
constexpr unsigned HEADER_SIZE = 16;
} // namespace PackFileFormat

// The pack file of `data`; empty on a zlib failure.
std::vector<unsigned char> BuildPackFile(const std::vector<unsigned char>& data, int level = 9);

// Host-side reading for the tools: checks the header against the file's size
// and inflates; false with a reason otherwise.
bool ReadPackFile(const std::vector<unsigned char>& pack, std::vector<unsigned char>& out,
                  std::string* error = nullptr);
