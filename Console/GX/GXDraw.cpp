// Drawing in software: decoded primitives through transform, lighting,
// coordinate generation, clipping and rasterisation, then per pixel the
// texture environment, alpha compare, depth, fog and blending into the
// embedded frame buffer.
//
// One translation unit in rooms (GXDraw*.inc), included below in order,
// each seeing the rooms before it: the pixel paths call each other's
// file-local helpers inlined, as they did when the drawing was one file.
// Each room's opening comment says what it owns and which tests cover it.
// This file keeps the entry points: a draw handed to the rooms, the pixel
// counters, and the frame buffer's pixels read, set and filled (the clears),
// each after the draws queued for the drawing threads are filled.
// Tests: tests/Console/GX/ (GXCopyTest.cpp for the fills and clears) and
// the demo's runs, whose pictures are compared byte for byte.

#include "Console/GX/GXInternal.h"
#include "Console/GX/GXTexture.h"
#include "Console/OS/HostAllocator.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace gx {
namespace {

#include "Console/GX/GXDrawState.inc"
#include "Console/GX/GXDrawSampling.inc"
#include "Console/GX/GXDrawVertices.inc"
#include "Console/GX/GXDrawPixel.inc"
#include "Console/GX/GXDrawStages.inc"
#include "Console/GX/GXDrawTableSpans.inc"
#include "Console/GX/GXDrawRamps.inc"
#include "Console/GX/GXDrawLaneSpans.inc"
#include "Console/GX/GXDrawStageSpans.inc"
#include "Console/GX/GXDrawMapColumns.inc"
#include "Console/GX/GXDrawMapSpans.inc"
#include "Console/GX/GXDrawModulate.inc"
#include "Console/GX/GXDrawStageLanes.inc"
#include "Console/GX/GXDrawSpans.inc"
#include "Console/GX/GXDrawRaster.inc"
#include "Console/GX/GXDrawPrimitives.inc"
#include "Console/GX/GXDrawKept.inc"

} // namespace

void DrawPrimitives(const GXPrimitiveRecords& primitives)
{
    if (primitives.empty())
        return;
    // On more than one thread the draw waits in the queue.
    const bool queued = DrawThreads() > 1 && g_drawQueue.load(std::memory_order_relaxed);
    if (!queued)
        FlushQueue(); // queued before the threads were cut to one
#if defined(__SSE2__)
    // An overlay's quads are drawn the same frame after frame: a draw whose
    // every triangle blended an alpha ramp's kept runs, on this thread
    // alone, blends them again where nothing it reads has changed.
    thread_local KeptDraws kept;
    thread_local DrawKeyBytes key;
    KeptDrawEntry* keeping = nullptr;
    if (!queued && EightColumnSteps() && DrawKey(primitives, key))
    {
        bool found = false;
        KeptDrawEntry& entry = kept.Find(key, found);
        if (found && BlendKeptDraw(entry.draw))
            return;
        entry.valid = false;
        entry.draw.whole = true;
        entry.draw.memosSeen = 0;
        entry.draw.triangles.clear();
        keeping = &entry;
    }
#endif
    // On one thread the threads wake while the vertices are worked out.
    if (!queued)
        PrepareDrawThreads();
    Setup setup;
    BuildSetup(setup);
    if (setup.clip[0] >= setup.clip[2] || setup.clip[1] >= setup.clip[3])
        return;
    // The draw's triangles first: the rows are then filled side by side.
    // Both buffers are the pipe's, kept from draw to draw.
    thread_local ScreenTriangles drawn;
    thread_local std::vector<Vtx, HostAllocator<Vtx>> vertices;
    ScreenTriangles& triangles = queued ? NextQueued().triangles : drawn;
    triangles.clear();
    if (g_vertexStage.load(std::memory_order_relaxed))
        DrawStaged(setup, primitives, triangles);
    else
        for (const GXPrimitiveRecord& primitive : primitives)
        {
            vertices.resize(primitive.vertices.size());
            for (size_t i = 0; i < vertices.size(); ++i)
                Transform(setup, primitive.vertices[i], vertices[i]);
            const Vtx* v = vertices.data();
            ForEachShape(
                primitive.type, vertices.size(),
                [&](size_t i, size_t j, size_t k) { DrawTriangle(setup, v[i], v[j], v[k], triangles); },
                [&](size_t i, size_t j) { DrawLine(setup, v[i], v[j], triangles); },
                [&](size_t i) { DrawPoint(setup, v[i], triangles); });
        }
    if (queued)
    {
        Queue(setup);
        return;
    }
#if defined(__SSE2__)
    g_keptDraw = keeping ? &keeping->draw : nullptr;
    const bool alone = Rasterise(setup, triangles);
    g_keptDraw = nullptr;
    if (keeping && alone && keeping->draw.whole)
        keeping->valid = true;
#else
    Rasterise(setup, triangles);
#endif
}

void ClearPixelCounters()
{
    FlushQueue();
    g_rasterised.store(0);
    g_passedTop.store(0);
    g_reachedColor.store(0);
}

void ReadPixelCounters(uint32_t& rasterised, uint32_t& passedTop, uint32_t& reached)
{
    FlushQueue();
    rasterised = g_rasterised.load();
    passedTop = g_passedTop.load();
    reached = g_reachedColor.load();
}

bool EfbPixel(uint32_t x, uint32_t y, GXColor& color, uint32_t& depth)
{
    FlushQueue();
    if (x >= static_cast<uint32_t>(W) || y >= static_cast<uint32_t>(H))
        return false;
    color = GXColor{g_color[y][x][0], g_color[y][x][1], g_color[y][x][2], 255};
    depth = g_depth[y][x];
    return true;
}

void EfbSet(uint32_t x, uint32_t y, const GXColor* color, const uint32_t* depth)
{
    FlushQueue();
    if (x >= static_cast<uint32_t>(W) || y >= static_cast<uint32_t>(H))
        return;
    if (color)
        g_color[y][x][0] = color->r, g_color[y][x][1] = color->g, g_color[y][x][2] = color->b;
    if (depth)
    {
        g_uniformDepth.valid = false;
        g_depth[y][x] = *depth & kMaxDepth;
    }
}

// Pixels of a fill a share of it takes at least.
constexpr size_t kFillSharePixels = 327680 / kWorkScale;

void EfbFill(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, const GXColor* color, const uint32_t* depth)
{
    FlushQueue();
    x1 = std::min<uint32_t>(x1, W), y1 = std::min<uint32_t>(y1, H);
    if (x0 >= x1 || y0 >= y1)
        return;
    if (depth)
    {
        const uint32_t value = *depth & kMaxDepth;
        if (g_uniformDepth.Holds(x0, y0, x1, y1, value))
        {
            if (!color)
                return;
            depth = nullptr;
        }
        else
            g_uniformDepth = UniformDepth{true, value, x0, y0, x1, y1};
    }
    // Rows as wide as the buffer lie one after another: a share of them is
    // one run of pixels, filled from the value (stores alone). Narrower rows
    // are copied from the first one, filled before the shares. Side by side
    // on the drawing threads for a large fill.
    struct Fill
    {
        uint32_t x0, x1, y0, y1;
        const GXColor* color;
        uint32_t depth;
        bool depths, whole;

        // Pixels x0..end of row y, and past it into the rows after it.
        void Run(uint32_t y, uint32_t end) const
        {
            const size_t first = static_cast<size_t>(y) * W;
            if (color)
                FillFlat(color->r, color->g, color->b, ColorBytes() + 3 * first, static_cast<int>(x0),
                         static_cast<int>(end));
            if (depths)
                FillDepths(DepthWords() + first + x0, DepthWords() + first + end, depth);
        }

        void Rows(int part, int parts) const
        {
            const uint32_t top = whole ? y0 : y0 + 1, rows = y1 - top;
            const uint32_t from = top + static_cast<uint32_t>(static_cast<uint64_t>(rows) * part / parts);
            const uint32_t to = top + static_cast<uint32_t>(static_cast<uint64_t>(rows) * (part + 1) / parts);
            if (whole)
            {
                if (from < to)
                    Run(from, (to - from) * x1);
                return;
            }
            const size_t n = x1 - x0;
            for (uint32_t y = from; y < to; ++y)
            {
                if (color)
                    std::memcpy(g_color[y][x0], g_color[y0][x0], 3 * n);
                if (depths)
                    std::memcpy(&g_depth[y][x0], &g_depth[y0][x0], sizeof(uint32_t) * n);
            }
        }
    };
    Fill fill{x0, x1, y0, y1, color, depth ? *depth & kMaxDepth : 0, depth != nullptr,
              x0 == 0 && x1 == static_cast<uint32_t>(W)};
    if (!fill.whole)
        fill.Run(y0, x1);
    const size_t n = x1 - x0;
    // Filling rows is a small part of a draw's work a pixel: a share wakes
    // its thread only for a large piece of the frame.
    const size_t shares =
        Min<size_t>(static_cast<size_t>(DrawThreads()), n * (y1 - y0) / kFillSharePixels);
    if (shares <= 1)
        fill.Rows(0, 1);
    else
        RunOnDrawThreads([](void* context, int part, int parts) { static_cast<const Fill*>(context)->Rows(part, parts); },
                         &fill, static_cast<int>(shares));
}

void FinishDraws() { FlushQueue(); }

void FinishDrawsReadingPalettes()
{
    if (t_queue.palettes)
        FlushQueue();
}

const uint8_t* EfbColorRow(uint32_t y) { return y < static_cast<uint32_t>(H) ? ColorRow(y) : nullptr; }

} // namespace gx

void GXHostSetMapSpans(bool on) { gx::g_mapSpans.store(on, std::memory_order_relaxed); }
void GXHostSetEdgeWalk(bool on) { gx::g_edgeWalk.store(on, std::memory_order_relaxed); }
void GXHostSetWideSpanLoops(bool on) { gx::g_wideSpanLoops.store(on, std::memory_order_relaxed); }
void GXHostSetVertexStage(bool on) { gx::g_vertexStage.store(on, std::memory_order_relaxed); }
void GXHostSetDrawQueue(bool on) { gx::g_drawQueue.store(on, std::memory_order_relaxed); }

void GXHostSetFootprintRuns(bool on) { gx::g_footprintRuns.store(on, std::memory_order_relaxed); }

void GXHostSetModulateSpans(bool on) { gx::g_modulateSpans.store(on, std::memory_order_relaxed); }

void GXHostSetWideSpans(bool on) { gx::g_wideSpans.store(on, std::memory_order_relaxed); }
