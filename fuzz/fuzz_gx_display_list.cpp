// Display lists and vertex arrays reach the graphics pipe from model files:
// any bytes, under any vertex description and with short arrays, must decode
// or be refused without reading past a buffer, and what decodes is drawn
// (any floats: NaN, huge, behind the eye) into a small viewport.
#include "Console/GX/GX.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GXHostSetFaultsQuiet(true);
    if (size < 8)
        return 0;
    // Header: per attribute kind a description, format and array length.
    GXClearVtxDesc();
    const GXAttr attrs[] = {GX_VA_PNMTXIDX, GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0};
    std::vector<std::vector<uint8_t>> arrays;
    arrays.reserve(5);
    for (size_t i = 0; i < 5; ++i)
    {
        const uint8_t b = data[i];
        GXSetVtxDesc(attrs[i], static_cast<GXAttrType>(b & 3));
        GXSetVtxAttrFmt(static_cast<GXVtxFmt>(data[5] & 7), attrs[i], static_cast<GXCompCnt>((b >> 2) & 1),
                        static_cast<GXCompType>((b >> 3) % 6), static_cast<uint8_t>(b >> 5));
        // Exact-size arrays, so that a read past one is caught.
        arrays.emplace_back(static_cast<size_t>(data[6] % 64), static_cast<uint8_t>(i));
        GXSetArray(attrs[i], arrays.back().data(), static_cast<uint8_t>(data[7] % 16 + 1),
                   static_cast<uint32_t>(arrays.back().size()));
    }
    std::vector<uint8_t> list(data + 8, data + size);
    GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size()));

    static bool once = [] {
        const float projection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.01f, -1.0f}, {0, 0, -1, 0}};
        const float identity[3][4] = {{32, 0, 0, 0}, {0, 32, 0, 0}, {0, 0, 32, 0}};
        GXSetProjection(projection, GX_PERSPECTIVE);
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXSetViewport(0, 0, 64, 64, 0, 1);
        GXSetScissor(0, 0, 64, 64);
        GXSetCullMode(GX_CULL_NONE);
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, 1, GX_SRC_VTX, GX_SRC_VTX, 1, GX_DF_CLAMP, GX_AF_NONE);
        GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_RASC, GX_CC_ONE, GX_CC_ZERO);
        GXSetFog(GX_FOG_PERSP_EXP, 1, 10, 0.1f, 100, GXColor{1, 2, 3, 4});
        return true;
    }();
    (void)once;
    GXSetPointSize(data[6], data[7] & 7);
    GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    GXHostTakePrimitives();
    return 0;
}
