// The image-space chain with bloom on the software pipe (the bright pass at
// half size in an 8-bit target, three blurred levels at half, quarter and
// eighth size, one composite) against a full-resolution RGBA8 bloom: the
// same bright pass over the whole frame, then Render2d::Blur across and
// down at W x H. Reported as the ratio, and as the share of a 1/30 s frame
// ("frame_share") the chain takes.

#include "Console/GX/GX.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"
#include "Library/Util/FRect.h"
#include "Library/Util/IRect.h"

#include "bench/BenchPipe.h"
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace
{

// A frame with dark ground and a few bright patches, as a level's would be.
void DrawFrame()
{
    GXHostFillEfb(GXColor{40, 50, 60, 255}, 0xFFFFFF);
    Render2d& render2d = Render2d::Instance();
    render2d.RenderQuad(FRect(60.0f, 40.0f, 120.0f, 80.0f), Color(0.95f, 0.9f, 0.8f, 1.0f));
    render2d.RenderQuad(FRect(400.0f, 260.0f, 90.0f, 140.0f), Color::WHITE);
    render2d.RenderQuad(FRect(250.0f, 330.0f, 300.0f, 40.0f), Color(0.7f, 0.75f, 0.8f, 1.0f));
}

void BM_ImageSpaceBloomAgainstFullResolutionBloom(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    Pipe2d pipe;
    VisualFxImageSpace& fx = VisualFxImageSpace::Instance();
    fx.Init();
    fx.CreateRenderTargets();
    ImageSpaceParameters::LocalParameters& local = *fx.GetParameters()->local;
    local.bloomColor1 = Color(1.0f, 1.0f, 1.0f, 0.4f);
    local.bloomColor2 = Color(1.0f, 1.0f, 1.0f, 0.3f);
    local.bloomColor3 = Color(1.0f, 1.0f, 1.0f, 0.2f);
    fx.ResetFaders();
    GraphicsManager& graphics = GraphicsManager::Instance();
    const RenderTarget* frame = graphics.GetFramebufferRenderTarget();
    const int w = frame->GetWidth(), h = frame->GetHeight();
    RenderTarget full;
    full.Create(w, h, FORMAT_A8R8G8B8);
    Render2d& render2d = Render2d::Instance();
    double oursSeconds = 0.0;
    int oursRuns = 0;
    RunPair(
        state,
        [&] {
            DrawFrame();
            const auto start = std::chrono::steady_clock::now();
            render2d.Begin(true);
            fx.Render2d();
            render2d.End();
            oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++oursRuns;
        },
        [&] {
            DrawFrame();
            render2d.Begin(true);
            // The same bright pass, over the whole frame from a full-size copy.
            RenderTarget* luminance = fx.luminanceTarget;
            graphics.CopyToRenderTarget(&full, IRect(0, 0, w, h), Vector2(0.0f, 0.0f), false, false, Color::WHITE);
            fx.luminanceTarget = &full;
            fx.HdrBrightPass();
            fx.luminanceTarget = luminance;
            // Blurred across and down at full size, added back.
            graphics.CopyToRenderTarget(&full, IRect(0, 0, w, h), Vector2(0.0f, 0.0f), false, false, Color::WHITE);
            render2d.Blur(full.GetTexture(), static_cast<unsigned>(w), static_cast<unsigned>(h), true, 7, 1.5f, 0.6f,
                          0.05f);
            graphics.CopyToRenderTarget(&full, IRect(0, 0, w, h), Vector2(0.0f, 0.0f), false, false, Color::WHITE);
            render2d.Blur(full.GetTexture(), static_cast<unsigned>(w), static_cast<unsigned>(h), false, 7, 1.5f, 0.6f,
                          0.05f);
            render2d.End();
        });
    state.counters["frame_share"] = oursRuns > 0 ? oursSeconds / oursRuns / (1.0 / 30.0) : 0.0;
    GXHostTakeCopies();
    GXHostTakePrimitives();
    full.Destroy();
    fx.DestroyRenderTargets();
    fx.Exit();
}
BENCHMARK_PAIR(BM_ImageSpaceBloomAgainstFullResolutionBloom);

} // namespace
