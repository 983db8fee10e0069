#pragma once
// Appending little-endian words to a byte list, for the few formats that are
// not in the console's byte order (fonts, irradiance files).

#include <cstdint>
#include <cstring>
#include <vector>

inline void PutLeU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutLeFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutLeU32(out, bits);
}
