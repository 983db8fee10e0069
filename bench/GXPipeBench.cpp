// The software graphics pipe: fill rate of full-screen textured, blended
// quads, a synthetic frame (lit meshes from display lists, then a 2D pass of
// textured quads) driven through the pipe's calls, and the copies out of the
// frame buffer on their own.

#include "Console/GX/GX.h"
#include "Console/GX/GXTexture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Pipe
{
    std::vector<uint8_t> fifo = std::vector<uint8_t>(4096);
    std::vector<uint8_t> texels;

    Pipe()
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXLoadNrmMtxImm(identity, GX_PNMTX0);
        GXSetViewport(0, 0, 640, 456, 0, 1);
        GXSetScissor(0, 0, 640, 456);
        GXSetCullMode(GX_CULL_NONE);
        // A 64 x 64 RGBA8 texture of noise.
        std::vector<uint8_t> rgba(64 * 64 * 4);
        uint32_t seed = 1;
        for (uint8_t& b : rgba)
            b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
        texels.resize(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, 0, 0));
        GXHostEncodeTexture(rgba.data(), 64, 64, GX_TF_RGBA8, texels.data(), static_cast<uint32_t>(texels.size()));
        GXHostRegisterMemory(texels.data(), static_cast<uint32_t>(texels.size()));
        GXTexObj obj;
        GXInitTexObj(&obj, texels.data(), 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, 0);
        GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
        GXLoadTexObj(&obj, GX_TEXMAP0);
        GXSetNumChans(1);
        GXSetNumTexGens(1);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY);
        GXSetNumTevStages(1);
        GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
        GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    }
    ~Pipe() { GXHostReset(); }

    static void Ortho()
    {
        const float m[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 456, 0, 1}, {0, 0, -0.5f, -1}, {0, 0, 0, 1}};
        GXSetProjection(m, GX_ORTHOGRAPHIC);
        GXSetCurrentMtx(GX_PNMTX0);
    }

    static void Immediate2D()
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    }

    static void Quad(float x0, float y0, float x1, float y1, float repeat)
    {
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (const auto& c : corners)
        {
            GXPosition3f32(c[0], c[1], -1);
            GXColor4u8(255, 200, 160, 128);
            GXTexCoord2f32(c[0] / 640 * repeat, c[1] / 456 * repeat);
        }
        GXEnd();
    }
};

void BM_GXPipeFillRateTexturedBlended(benchmark::State& state)
{
    Pipe pipe;
    Pipe::Ortho();
    Pipe::Immediate2D();
    GXSetChanCtrl(GX_COLOR0A0, 0, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR);
    GXSetZMode(1, GX_LEQUAL, 0);
    for (auto _ : state)
    {
        Pipe::Quad(0, 0, 640, 456, 4);
        GXHostTakePrimitives(); // the record of the calls stays small
    }
    state.SetItemsProcessed(state.iterations() * 640 * 456);
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 640 * 456,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GXPipeFillRateTexturedBlended)->Unit(benchmark::kMillisecond);

// One frame: 40 lit spheres of 288 triangles each from one display list,
// then a 2D pass of 30 textured quads and the display copy.
void BM_GXPipeSyntheticFrame(benchmark::State& state)
{
    Pipe pipe;
    // A sphere as indexed big-endian positions and normals.
    const int rings = 12, segments = 12;
    std::vector<uint8_t> positions;
    auto putFloat = [&](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 3; i >= 0; --i)
            positions.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    };
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            const float theta = 3.14159265f * r / rings, phi = 6.2831853f * s / segments;
            putFloat(std::sin(theta) * std::cos(phi));
            putFloat(std::cos(theta));
            putFloat(std::sin(theta) * std::sin(phi));
        }
    std::vector<uint8_t> list;
    const int count = rings * segments * 6;
    list.push_back(GX_TRIANGLES);
    list.push_back(static_cast<uint8_t>(count >> 8));
    list.push_back(static_cast<uint8_t>(count));
    auto putIndex = [&](int i) {
        for (int k = 0; k < 2; ++k) // position and normal share the index
        {
            list.push_back(static_cast<uint8_t>(i >> 8));
            list.push_back(static_cast<uint8_t>(i));
        }
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const int a = r * (segments + 1) + s, b = a + segments + 1;
            for (const int i : {a, a + 1, b, a + 1, b + 1, b})
                putIndex(i);
        }
    list.resize((list.size() + 31) / 32 * 32, 0);
    std::vector<uint8_t> display(640 * 456 * 2);
    GXHostRegisterMemory(display.data(), static_cast<uint32_t>(display.size()));
    const float cot = 1.0f / std::tan(0.5f);
    const float perspective[4][4] = {{cot * 456 / 640, 0, 0, 0},
                                     {0, cot, 0, 0},
                                     {0, 0, -1.0f / 99, -100.0f / 99},
                                     {0, 0, -1, 0}};
    GXLightObj light;
    GXInitLightColor(&light, GXColor{255, 240, 220, 255});
    GXInitLightPos(&light, 100, 100, 100);
    GXLoadLightObjImm(&light, GX_LIGHT0);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    for (auto _ : state)
    {
        GXSetProjection(perspective, GX_PERSPECTIVE);
        GXSetZMode(1, GX_LEQUAL, 1);
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
        GXSetCullMode(GX_CULL_BACK);
        GXSetChanCtrl(GX_COLOR0A0, 1, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
        GXSetChanAmbColor(GX_COLOR0A0, GXColor{40, 40, 40, 255});
        GXSetTevOrder(0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
        GXSetArray(GX_VA_POS, positions.data(), 12, static_cast<uint32_t>(positions.size()));
        GXSetArray(GX_VA_NRM, positions.data(), 12, static_cast<uint32_t>(positions.size()));
        for (int i = 0; i < 40; ++i)
        {
            const float m[3][4] = {{1, 0, 0, static_cast<float>(i % 8) * 2.5f - 8.75f},
                                   {0, 1, 0, static_cast<float>(i / 8) * 2.5f - 5.0f},
                                   {0, 0, 1, -14.0f}};
            GXLoadPosMtxImm(m, GX_PNMTX0);
            GXLoadNrmMtxImm(m, GX_PNMTX0);
            GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
        }
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        Pipe::Ortho();
        GXSetZMode(0, GX_ALWAYS, 0);
        GXSetCullMode(GX_CULL_NONE);
        GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR);
        GXSetChanCtrl(GX_COLOR0A0, 0, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
        Pipe::Immediate2D();
        for (int i = 0; i < 30; ++i)
            Pipe::Quad(static_cast<float>(20 * i), 380, static_cast<float>(20 * i + 64), 440, 1);
        GXCopyDisp(display.data(), 1);
        GXHostTakePrimitives();
        GXHostTakeCopies();
    }
}
BENCHMARK(BM_GXPipeSyntheticFrame)->Unit(benchmark::kMillisecond);

// A full frame of noise: every row differs, so no line of a copy is a repeat.
void DrawNoiseFrame()
{
    Pipe::Ortho();
    Pipe::Immediate2D();
    GXSetChanCtrl(GX_COLOR0A0, 0, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
    GXSetZMode(0, GX_ALWAYS, 0);
    Pipe::Quad(0, 0, 640, 456, 7);
    GXHostTakePrimitives();
}

// The display copy of a level frame: 456 rows scaled to 542 lines through
// the usual three-line filter, with 64-byte lanes where the processor has
// them (widest 1) or without.
void BM_GXPipeDisplayCopy(benchmark::State& state)
{
    Pipe pipe;
    DrawNoiseFrame();
    GXHostSetWidestLanes(state.range(0) != 0);
    const uint8_t filter[7] = {8, 8, 10, 12, 10, 8, 8};
    GXSetCopyFilter(0, nullptr, 1, filter);
    GXSetDispCopySrc(0, 0, 640, 456);
    const uint32_t lines = GXSetDispCopyYScale(GXGetYScaleFactor(456, 542));
    GXSetDispCopyDst(640, static_cast<uint16_t>(lines));
    std::vector<uint8_t> display(640 * lines * 2);
    GXHostRegisterMemory(display.data(), static_cast<uint32_t>(display.size()));
    for (auto _ : state)
    {
        GXCopyDisp(display.data(), 0);
        GXHostTakeCopies();
        benchmark::DoNotOptimize(display.data());
    }
    state.SetItemsProcessed(state.iterations() * 640 * lines);
    GXHostSetWidestLanes(true);
}
BENCHMARK(BM_GXPipeDisplayCopy)->Arg(1)->Arg(0)->ArgName("widest")->Unit(benchmark::kMicrosecond);

// A texture copy as a shadow map makes it (128 x 128 red into 8-bit texels,
// the source cleared), and a 256 x 256 region filtered down into RGB565;
// with 64-byte lanes where the processor has them (widest 1) or without.
void BM_GXPipeTextureCopy(benchmark::State& state)
{
    Pipe pipe;
    DrawNoiseFrame();
    GXHostSetWidestLanes(state.range(1) != 0);
    const bool filtered = state.range(0) != 0;
    const uint16_t size = filtered ? 256 : 128;
    const uint32_t format = filtered ? GX_TF_RGB565 : GX_CTF_R8;
    std::vector<uint8_t> texture(GXGetTexBufferSize(128, 128, format, 0, 0));
    GXHostRegisterMemory(texture.data(), static_cast<uint32_t>(texture.size()));
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    GXSetTexCopySrc(0, 0, size, size);
    GXSetTexCopyDst(128, 128, format, filtered);
    for (auto _ : state)
    {
        GXCopyTex(texture.data(), !filtered);
        GXHostTakeCopies();
        benchmark::DoNotOptimize(texture.data());
    }
    state.SetItemsProcessed(state.iterations() * 128 * 128);
    GXHostSetWidestLanes(true);
}
// The level frame's halved copy into RGB565 (red 0) or R8 (red 1), its
// rectangle moved by a pixel each time (so that no copy finds the pixels as
// the last one left them): the tile rows' steps, with 64-byte lanes where
// the processor has them (widest 1) or without.
void BM_GXPipeHalvedFrameCopy(benchmark::State& state)
{
    Pipe pipe;
    DrawNoiseFrame();
    const uint32_t format = state.range(0) != 0 ? GX_CTF_R8 : GX_TF_RGB565;
    GXHostSetWidestLanes(state.range(1) != 0);
    std::vector<uint8_t> texture(GXGetTexBufferSize(320, 228, format, 0, 0));
    GXHostRegisterMemory(texture.data(), static_cast<uint32_t>(texture.size()));
    uint16_t x = 0;
    for (auto _ : state)
    {
        GXSetTexCopySrc(x, 0, 638, 456);
        GXSetTexCopyDst(319, 228, format, 1);
        GXCopyTex(texture.data(), 0);
        GXHostTakeCopies();
        benchmark::DoNotOptimize(texture.data());
        x ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * 319 * 228);
    GXHostSetWidestLanes(true);
}
BENCHMARK(BM_GXPipeHalvedFrameCopy)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"red", "widest"})
    ->Unit(benchmark::kMicrosecond);

// The texture cache's checksum, which a lookup takes of a picture's bytes
// and a copy of what it writes: 145,920 bytes (a halved frame copy in
// RGB565) and 875,520 (the frame buffer's pixels a copy checks against the
// last copy's), in the processor's caches; with 64-byte lanes where the
// processor has them (widest 1) or without.
void BM_GXPipeChecksum(benchmark::State& state)
{
    GXHostSetWidestLanes(state.range(1) != 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)));
    uint32_t seed = 3;
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    for (auto _ : state)
        benchmark::DoNotOptimize(gx::BytesChecksum(bytes.data(), bytes.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    GXHostSetWidestLanes(true);
}
BENCHMARK(BM_GXPipeChecksum)
    ->ArgsProduct({{145920, 875520}, {1, 0}})
    ->ArgNames({"bytes", "widest"})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_GXPipeTextureCopy)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"filtered", "widest"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
