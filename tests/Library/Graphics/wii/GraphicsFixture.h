#pragma once
// A clean pipe, video interface, console settings, render-state cache and
// render device for each test; the graphics manager draws through the
// test's device and gets its own back afterwards.

#include "Console/GX/GX.h"
#include "Console/OS/OS.h"
#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/wii/RenderStatesSetter.h"

#include <gtest/gtest.h>

#include <vector>

// The pipe made clean and the test's device put in, then everything given
// back: around each test for the fixture below, or around any stretch of a
// test that starts drawing later.
class CleanPipe
{
public:
    void StartPipe()
    {
        GXHostReset();
        // A new device counts its tokens from the start.
        GXHostSetDrawSyncRegister(0);
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        VIHostReset();
        SCHostReset();
        OSSetVirtualClock(true);
        RenderStatesCache::ResetForTests();
        RenderStatesStack::ResetForTests();
        RenderStatesSetter::zCompLoc = true;
        GraphicsManager& graphics = GraphicsManager::Instance();
        savedDevice = graphics.renderDevice;
        graphics.renderDevice = &device;
        savedVsync = CommonSettings::Instance().vsync;
    }

    void StopPipe()
    {
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.renderDevice = savedDevice;
        graphics.renderMask = RENDERMASK_ALL;
        CommonSettings::Instance().vsync = savedVsync;
        RenderStatesCache::ResetForTests();
        RenderStatesStack::ResetForTests();
        OSSetVirtualClock(false);
        VIHostReset();
        SCHostReset();
        GXHostReset();
    }

    std::vector<uint8_t> fifo = std::vector<uint8_t>(4096);
    RenderDevice device;
    RenderDevice* savedDevice = nullptr;
    bool savedVsync = true;
};

class GraphicsFixture : public ::testing::Test, protected CleanPipe
{
protected:
    void SetUp() override { StartPipe(); }
    void TearDown() override { StopPipe(); }
};
