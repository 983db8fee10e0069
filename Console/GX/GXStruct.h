#pragma once
// Plain records shared by the graphics pipe, the video interface and the
// fatal screen: colours, render-mode records, texture, palette and light
// objects. Kept apart from GX.h so that OS and VI need not see the pipe.

#include <cstdint>

struct GXColor
{
    uint8_t r, g, b, a;
};

struct GXColorS10
{
    int16_t r, g, b, a;
};

// A video mode: how the embedded frame buffer is drawn and how the display
// copy and the video interface show it. viTVmode is format x 4 + scan mode.
struct GXRenderModeObj
{
    uint32_t viTVmode;
    uint16_t fbWidth;   // embedded frame-buffer width
    uint16_t efbHeight; // embedded frame-buffer height
    uint16_t xfbHeight; // display (external) buffer height
    uint16_t viXOrigin;
    uint16_t viYOrigin;
    uint16_t viWidth;
    uint16_t viHeight;
    uint32_t xFBmode; // 0 single field, 1 double field
    uint8_t field_rendering;
    uint8_t aa;
    uint8_t sample_pattern[12][2];
    uint8_t vfilter[7];
};

// Texture object: what GXLoadTexObj puts into a texture map.
struct GXTexObj
{
    const void* image;
    uint16_t width;
    uint16_t height;
    uint32_t format; // GXTexFmt, or GXCITexFmt when ci
    uint8_t ci;      // colour-index texture (palettised)
    uint32_t tlut;   // GXTlut name of a colour-index texture
    uint8_t wrapS;
    uint8_t wrapT;
    uint8_t mipmap;
    uint8_t minFilter;
    uint8_t magFilter;
    float minLod;
    float maxLod;
    float lodBias;
    uint8_t biasClamp;
    uint8_t edgeLod;
    uint8_t maxAniso;
};

// Palette (TLUT) object: entries in the engine's memory, loaded into texture
// memory by GXLoadTlut.
struct GXTlutObj
{
    const void* data;
    uint32_t format; // GXTlutFmt
    uint16_t entries;
};

// A stretch of texture memory holding one palette.
struct GXTlutRegion
{
    uint32_t tmemAddr;
    uint32_t tlutSize; // in 16-entry units
};

struct GXLightObj
{
    GXColor color;
    float position[3];
    float direction[3];
    float angleAttn[3];
    float distAttn[3];
};
