// Prebuilt font descriptions are outside input: with the version word right
// (a wrong one stops the program on purpose), any bytes are read or refused
// without reading past them, and what is read answers lookups.
#include "Library/Text/Font.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    if (bytes.size() >= 4)
    {
        const uint32_t version = Font::FILE_VERSION;
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(version >> (8 * i));
    }
    Font font;
    std::vector<Font::CharDefinition> records;
    int count = 0;
    if (font.ReadFontData(records, count, bytes.data(), static_cast<unsigned>(bytes.size()), "fuzz.fnt"))
    {
        font.CreateCharacterCodes(records, count);
        font.FillCharacterTable(records, count);
    }
    float advance = 0, width = 0;
    FRect uv, screen;
    for (int code = 0; code < 256; ++code)
    {
        font.GetCharData(code, advance, width, uv, screen);
        font.GetCharWidth(code, code & 1);
    }
    return 0;
}
