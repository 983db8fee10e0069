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

// While it lives the pipe is the recording pipe: it decodes, logs and
// records what it is sent but draws no pixel. A frame's cost on it is the
// game's own work, not the drawing that the console's graphics chip does.
class RecordingOnly
{
public:
    RecordingOnly() { GXHostSetPixels(false); }
    ~RecordingOnly() { GXHostSetPixels(true); }
    RecordingOnly(const RecordingOnly&) = delete;
    RecordingOnly& operator=(const RecordingOnly&) = delete;
};

// The graphics manager on a clean pipe and a device of its own, as the game
// starts it.
class BenchGraphics
{
public:
    BenchGraphics()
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
    ~BenchGraphics()
    {
        GraphicsManager::Instance().renderDevice = saved;
        GXHostReset();
    }
    BenchGraphics(const BenchGraphics&) = delete;
    BenchGraphics& operator=(const BenchGraphics&) = delete;

private:
    std::vector<uint8_t> fifo = std::vector<uint8_t>(1 << 16);
    RenderDevice device;
    RenderDevice* saved = nullptr;
};

// The graphics manager on the recording pipe.
class RecordingPipe : private RecordingOnly, public BenchGraphics
{
};

// The graphics manager on the software pipe, every pixel drawn with that
// many host threads (0: the pipe's own choice, which it has again on exit).
class SoftwarePipe : public BenchGraphics
{
public:
    explicit SoftwarePipe(int threads)
    {
        GXHostSetPixels(true);
        GXHostSetThreads(threads);
    }
    ~SoftwarePipe() { GXHostSetThreads(0); }
    SoftwarePipe(const SoftwarePipe&) = delete;
    SoftwarePipe& operator=(const SoftwarePipe&) = delete;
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
