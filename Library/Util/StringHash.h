#pragma once
// The engine's string hash: h = 5381, then h * 33 + c over the characters
// taken as signed bytes, the first one counted twice, with 32-bit wrap-around.
// It decides slot placement, and so iteration order, of every string-keyed
// table. "" gives 5381; "abc" gives 2,090,068,460.

#include <cstdint>

inline uint32_t CalcStringHash(const char* text)
{
    uint32_t h = 5381;
    if (!text || !*text)
        return h;
    h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
    for (const char* p = text; *p; ++p)
        h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return h;
}

// The same over at most the first count characters (the first still twice).
inline uint32_t CalcStringHash(const char* text, unsigned count)
{
    uint32_t h = 5381;
    if (!text || !*text || count == 0)
        return h;
    h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
    for (unsigned i = 0; i < count && text[i]; ++i)
        h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
    return h;
}
