// Marked-up text (from the text tables) through parsing, styles and both
// layouts: any bytes, without reading past the text or leaving the style
// stack changed.
#include "Library/Text/TextDisplay.h"
#include "fuzz/FuzzFont.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TextDisplay& display = []() -> TextDisplay&
    {
        TextDisplay& d = TextDisplay::Instance();
        static const std::unique_ptr<Font> font = MakeFuzzFont(8.0f, 12.0f);
        static const std::unique_ptr<Font> symbols = MakeFuzzFont(20.0f, 20.0f);
        d.AddFont("default", font.get());
        d.AddFont("symbols", symbols.get());
        d.Reset();
        return d;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int depth = display.GetStyleDepth();
    std::vector<TextToken> tokens;
    display.ParseText(tokens, text.c_str());
    std::vector<TextToken> paged = tokens;
    display.DoLayout(tokens, FRect(10.0f, 10.0f, 200.0f, 100.0f));
    display.DoLayout(paged, FRect(0.0f, 0.0f, 50.0f, 30.0f), size % 4);
    if (display.GetStyleDepth() != depth)
        __builtin_trap();
    return 0;
}
