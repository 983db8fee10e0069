#pragma once
// The recording pipe, a font named "normal" and the menu manager for the
// menu fuzz targets; screens come from memory, textures they name are the
// texture manager's placeholder.

#include "Console/GX/GX.h"
#include "Console/OS/OS.h"
#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Text/Font.h"
#include "Library/Text/TextDisplay.h"

#include <cstdint>
#include <vector>

namespace MenuFuzz
{

inline Font* MakeFont()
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

inline bool Start()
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
    TextureManager::Instance().Init();
    TextDisplay& display = TextDisplay::Instance();
    Font* font = MakeFont();
    display.AddFont("default", font);
    display.AddFont("normal", font);
    display.Reset();
    MenuManager::Instance().Init();
    return true;
}

} // namespace MenuFuzz
