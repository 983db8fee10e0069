#pragma once
// Graphics set-ups the benchmarks share, each undone on exit.

#include "Console/GX/GX.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Text/Font.h"

#include <cstdint>
#include <memory>
#include <vector>

// The graphics manager on the recording pipe, as the game starts it.
class RecordingPipe
{
public:
    RecordingPipe()
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        RenderStatesCache::ResetForTests();
        RenderStatesStack::ResetForTests();
        GraphicsManager& graphics = GraphicsManager::Instance();
        saved = graphics.renderDevice;
        graphics.renderDevice = &device;
        graphics.Init(nullptr);
    }
    ~RecordingPipe()
    {
        GraphicsManager::Instance().renderDevice = saved;
        GXHostReset();
    }
    RecordingPipe(const RecordingPipe&) = delete;
    RecordingPipe& operator=(const RecordingPipe&) = delete;

private:
    std::vector<uint8_t> fifo = std::vector<uint8_t>(1 << 16);
    RenderDevice device;
    RenderDevice* saved = nullptr;
};

// A clean pipe, the graphics manager on a device of its own, 2D drawing.
class Pipe2d
{
public:
    Pipe2d()
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        RenderStatesCache::InitDefaults();
        GraphicsManager& graphics = GraphicsManager::Instance();
        saved = graphics.renderDevice;
        graphics.renderDevice = &device;
        graphics.Init(nullptr);
        VertexUnit::OneTimeInit();
        Render2d::Instance().Init();
    }
    ~Pipe2d()
    {
        Render2d::Instance().Exit();
        GraphicsManager::Instance().renderDevice = saved;
        GXHostReset();
    }
    Pipe2d(const Pipe2d&) = delete;
    Pipe2d& operator=(const Pipe2d&) = delete;

private:
    std::vector<uint8_t> fifo = std::vector<uint8_t>(1 << 16);
    RenderDevice device;
    RenderDevice* saved = nullptr;
};

// A font of 8 x 12 glyphs for "!" to "~" on a 256 x 256 page, for the
// benchmarks that draw text.
inline std::unique_ptr<Font> MakeBenchFont()
{
    auto font = std::make_unique<Font>();
    std::vector<Font::CharDefinition> glyphs;
    for (int code = 33; code < 127; ++code)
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
