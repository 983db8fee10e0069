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
#include "Library/Text/TextDisplay.h"
#include "fuzz/FuzzFont.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace MenuFuzz
{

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
    static const std::unique_ptr<Font> font = MakeFuzzFont(8.0f, 12.0f);
    display.AddFont("default", font.get());
    display.AddFont("normal", font.get());
    display.Reset();
    MenuManager::Instance().Init();
    return true;
}

} // namespace MenuFuzz
