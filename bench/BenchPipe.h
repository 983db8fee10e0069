#pragma once
// Graphics set-ups the benchmarks share, each undone on exit.

#include "Console/GX/GX.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderStates.h"

#include <cstdint>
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
