// Paged and typewriter draws of any marked-up text on the recording pipe:
// byte 0 the page, byte 1 the character limit, the rest the text.
#include "Console/GX/GX.h"
#include "Console/OS/OS.h"
#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Text/Font.h"
#include "Library/Text/TextDisplay.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

Font* MakeFont()
{
    Font* font = new Font;
    std::vector<Font::CharDefinition> glyphs;
    for (int code = 33; code < 256; ++code)
    {
        Font::CharDefinition glyph;
        glyph.characterCode = static_cast<uint16_t>(code);
        glyph.rect = FRect(static_cast<float>(code % 16) * 9.0f, static_cast<float>(code / 16) * 13.0f, 8.0f, 12.0f);
        glyphs.push_back(glyph);
    }
    font->FillCharacterTable(glyphs, static_cast<int>(glyphs.size()));
    font->SetTextureSize(256, 256);
    font->fontHeight = 12.0f;
    return font;
}

bool Start()
{
    static std::vector<uint8_t> fifo(4096);
    static RenderDevice device;
    GXHostSetFaultsQuiet(true);
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    VIHostReset();
    SCHostReset();
    OSSetVirtualClock(true);
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.renderDevice = &device;
    graphics.Init(nullptr);
    VertexUnit::OneTimeInit();
    Render2d::Instance().Init();
    TextDisplay& display = TextDisplay::Instance();
    display.AddFont("default", MakeFont());
    display.AddFont("other", MakeFont());
    display.Reset();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    if (size < 2)
        return 0;
    TextDisplay& display = TextDisplay::Instance();
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const FRect rect(20.0f, 20.0f, 120.0f, 40.0f);
    display.Draw(text.c_str(), rect, data[0] % 4);
    bool done = false;
    display.Draw(text.c_str(), rect, data[0] % 4, data[1], done);
    display.Draw(text.c_str(), rect);
    GXHostTakePrimitives();
    return 0;
}
