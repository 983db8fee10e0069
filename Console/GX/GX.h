#pragma once
// Stand-in for the console's graphics pipe. It runs every call at once, on
// the calling thread, and keeps what the calls leave behind:
//
//  - the whole pipe state, as one snapshot (GXHostGetState) that tests read;
//  - a log of the primitives drawn (GXHostTakePrimitives): display lists and
//    immediate vertices are decoded into primitive type, vertex format slot,
//    vertex count and per vertex the array indices and decoded values;
//  - the copies out of the frame buffer (GXHostTakeCopies).
//
// Behind the same calls the primitives are drawn in software into the
// embedded frame buffer (640 x 480, RGB8 and 24-bit depth, no destination
// alpha): transform, lighting of channel 0 and 1, coordinate generation,
// clipping at the near and far planes, viewport and scissor, the texture
// environment, alpha compare, depth, fog and blending; copies write texture
// memory in the tiled layouts of GXTexture.h and display buffers as Y'CbCr
// 4:2:2 (VI.h). Draws run on the calling thread, which holds the engine's
// render lock; tokens and pixel counters may be read from any thread.
//
// The pipe reads textures and writes copies only inside memory it was handed:
// the console's arenas, or what the host registered (GXHostRegisterMemory).
// A texture outside is refused (sampled as transparent black) and reported.
//
// Memory handed to the pipe (vertex arrays, display lists, texels, palettes)
// is big-endian, as on the console. Nothing is read past what the caller
// handed over: an index outside its array (GXSetArray takes the array's
// length), a list that ends inside a primitive, an unknown command or a
// wrong vertex count is reported on stderr, counted (GXHostGetErrorCount)
// and skipped.
//
// Draw-sync tokens: GXSetDrawSync writes the 16-bit token register as soon as
// it is called (the pipe has passed everything before). The register is
// safe to read from any thread; GXHostWaitDrawSyncChange blocks until it
// changes. Tests can hold tokens back (GXHostHoldDrawSync) and set the
// register themselves.

#include "Console/GX/GXStruct.h"
#include "Console/OS/HostAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- Enumerations (the console's numbers) -----------------------------------------------

enum GXPrimitive : uint8_t
{
    GX_QUADS = 0x80,
    GX_TRIANGLES = 0x90,
    GX_TRIANGLESTRIP = 0x98,
    GX_TRIANGLEFAN = 0xA0,
    GX_LINES = 0xA8,
    GX_LINESTRIP = 0xB0,
    GX_POINTS = 0xB8,
};

enum GXVtxFmt : uint8_t
{
    GX_VTXFMT0 = 0,
    GX_VTXFMT1 = 1,
    GX_MAX_VTXFMT = 8,
};

enum GXAttr : uint32_t
{
    GX_VA_PNMTXIDX = 0,
    GX_VA_TEX0MTXIDX = 1, // ... GX_VA_TEX7MTXIDX = 8
    GX_VA_POS = 9,
    GX_VA_NRM = 10,
    GX_VA_CLR0 = 11,
    GX_VA_CLR1 = 12,
    GX_VA_TEX0 = 13, // ... GX_VA_TEX7 = 20
    GX_VA_MAX_ATTR = 21,
    GX_VA_NULL = 0xFF,
};

enum GXAttrType : uint8_t
{
    GX_NONE = 0,
    GX_DIRECT = 1,
    GX_INDEX8 = 2,
    GX_INDEX16 = 3,
};

// Component counts (per attribute kind).
enum GXCompCnt : uint8_t
{
    GX_POS_XY = 0,
    GX_POS_XYZ = 1,
    GX_NRM_XYZ = 0,
    GX_NRM_NBT = 1,
    GX_CLR_RGB = 0,
    GX_CLR_RGBA = 1,
    GX_TEX_S = 0,
    GX_TEX_ST = 1,
};

// Component types: numbers for positions, normals and coordinates ...
enum GXCompType : uint8_t
{
    GX_U8 = 0,
    GX_S8 = 1,
    GX_U16 = 2,
    GX_S16 = 3,
    GX_F32 = 4,
    // ... and for colours.
    GX_RGB565 = 0,
    GX_RGB8 = 1,
    GX_RGBX8 = 2,
    GX_RGBA4 = 3,
    GX_RGBA6 = 4,
    GX_RGBA8 = 5,
};

enum GXCullMode : uint8_t
{
    GX_CULL_NONE = 0,
    GX_CULL_FRONT = 1,
    GX_CULL_BACK = 2,
    GX_CULL_ALL = 3,
};

enum GXCompare : uint8_t
{
    GX_NEVER = 0,
    GX_LESS = 1,
    GX_EQUAL = 2,
    GX_LEQUAL = 3,
    GX_GREATER = 4,
    GX_NEQUAL = 5,
    GX_GEQUAL = 6,
    GX_ALWAYS = 7,
};

enum GXAlphaOp : uint8_t
{
    GX_AOP_AND = 0,
    GX_AOP_OR = 1,
    GX_AOP_XOR = 2,
    GX_AOP_XNOR = 3,
};

enum GXBlendMode : uint8_t
{
    GX_BM_NONE = 0,
    GX_BM_BLEND = 1,
    GX_BM_LOGIC = 2,
    GX_BM_SUBTRACT = 3,
};

enum GXLogicOp : uint8_t
{
    GX_LO_CLEAR = 0,
};

enum GXFogType : uint8_t
{
    GX_FOG_NONE = 0,
    GX_FOG_PERSP_LIN = 2,
    GX_FOG_PERSP_EXP = 4,
    GX_FOG_PERSP_EXP2 = 5,
    GX_FOG_PERSP_REVEXP = 6,
    GX_FOG_PERSP_REVEXP2 = 7,
};

enum GXTexCoordID : uint8_t
{
    GX_TEXCOORD0 = 0,
    GX_MAX_TEXCOORD = 8,
    GX_TEXCOORD_NULL = 0xFF,
};

enum GXTexOffset : uint8_t
{
    GX_TO_ZERO = 0,
    GX_TO_SIXTEENTH = 1,
    GX_TO_EIGHTH = 2,
    GX_TO_FOURTH = 3,
    GX_TO_HALF = 4,
    GX_TO_ONE = 5,
};

enum GXTexMapID : uint32_t
{
    GX_TEXMAP0 = 0,
    GX_TEXMAP1 = 1,
    GX_TEXMAP2 = 2,
    GX_TEXMAP3 = 3,
    GX_TEXMAP4 = 4,
    GX_TEXMAP5 = 5,
    GX_TEXMAP6 = 6,
    GX_TEXMAP7 = 7,
    GX_MAX_TEXMAP = 8,
    GX_TEXMAP_NULL = 0xFF,
};

enum GXChannelID : uint8_t
{
    GX_COLOR0 = 0,
    GX_COLOR1 = 1,
    GX_ALPHA0 = 2,
    GX_ALPHA1 = 3,
    GX_COLOR0A0 = 4,
    GX_COLOR1A1 = 5,
    GX_COLOR_ZERO = 6,
    // The stage's bump alpha (GXSetTevIndirect) in all four channels; the
    // normalised one spreads the bits kept over 0..255.
    GX_ALPHA_BUMP = 7,
    GX_ALPHA_BUMPN = 8,
    GX_COLOR_NULL = 0xFF,
};

enum GXTevColorArg : uint8_t
{
    GX_CC_CPREV = 0,
    GX_CC_APREV = 1,
    GX_CC_C0 = 2,
    GX_CC_A0 = 3,
    GX_CC_C1 = 4,
    GX_CC_A1 = 5,
    GX_CC_C2 = 6,
    GX_CC_A2 = 7,
    GX_CC_TEXC = 8,
    GX_CC_TEXA = 9,
    GX_CC_RASC = 10,
    GX_CC_RASA = 11,
    GX_CC_ONE = 12,
    GX_CC_HALF = 13,
    GX_CC_KONST = 14,
    GX_CC_ZERO = 15,
};

enum GXTevAlphaArg : uint8_t
{
    GX_CA_APREV = 0,
    GX_CA_A0 = 1,
    GX_CA_A1 = 2,
    GX_CA_A2 = 3,
    GX_CA_TEXA = 4,
    GX_CA_RASA = 5,
    GX_CA_KONST = 6,
    GX_CA_ZERO = 7,
};

// Comparison ops: out = d + (a op b ? c : 0), with bias and scale ignored.
// RGB8 compares each channel on its own; R8, GR16 and BGR24 compare the
// value red, green * 256 + red or blue * 65536 + green * 256 + red of a and
// b, and the verdict applies to every channel. The alpha op's A8 compares
// the alphas; its R8, GR16 and BGR24 compare the colours of the slots its
// a and b read.
enum GXTevOp : uint8_t
{
    GX_TEV_ADD = 0,
    GX_TEV_SUB = 1,
    GX_TEV_COMP_R8_GT = 8,
    GX_TEV_COMP_R8_EQ = 9,
    GX_TEV_COMP_GR16_GT = 10,
    GX_TEV_COMP_GR16_EQ = 11,
    GX_TEV_COMP_BGR24_GT = 12,
    GX_TEV_COMP_BGR24_EQ = 13,
    GX_TEV_COMP_RGB8_GT = 14,
    GX_TEV_COMP_RGB8_EQ = 15,
    GX_TEV_COMP_A8_GT = 14,
    GX_TEV_COMP_A8_EQ = 15,
};

enum GXTevBias : uint8_t
{
    GX_TB_ZERO = 0,
    GX_TB_ADDHALF = 1,
    GX_TB_SUBHALF = 2,
};

enum GXTevScale : uint8_t
{
    GX_CS_SCALE_1 = 0,
    GX_CS_SCALE_2 = 1,
    GX_CS_SCALE_4 = 2,
    GX_CS_DIVIDE_2 = 3,
};

enum GXTevRegID : uint8_t
{
    GX_TEVPREV = 0,
    GX_TEVREG0 = 1,
    GX_TEVREG1 = 2,
    GX_TEVREG2 = 3,
};

enum GXTevKColorSel : uint8_t
{
    GX_TEV_KCSEL_1 = 0x00,
    GX_TEV_KCSEL_K0 = 0x0C, // ... K3 = 0x0F
};

enum GXTevKAlphaSel : uint8_t
{
    GX_TEV_KASEL_1 = 0x00,
    GX_TEV_KASEL_K0_A = 0x1C, // ... K3_A = 0x1F
};

enum GXTevColorChan : uint8_t
{
    GX_CH_RED = 0,
    GX_CH_GREEN = 1,
    GX_CH_BLUE = 2,
    GX_CH_ALPHA = 3,
};

enum GXColorSrc : uint8_t
{
    GX_SRC_REG = 0,
    GX_SRC_VTX = 1,
};

enum GXDiffuseFn : uint8_t
{
    GX_DF_NONE = 0,
    GX_DF_SIGN = 1,
    GX_DF_CLAMP = 2,
};

enum GXAttnFn : uint8_t
{
    GX_AF_SPEC = 0,
    GX_AF_SPOT = 1,
    GX_AF_NONE = 2,
};

// Light ids are bits of a light mask.
constexpr uint32_t GX_LIGHT0 = 0x001;
constexpr uint32_t GX_LIGHT_NULL = 0;
constexpr int GX_MAX_LIGHT = 8;

enum GXTexGenType : uint8_t
{
    GX_TG_MTX3x4 = 0,
    GX_TG_MTX2x4 = 1,
};

enum GXTexGenSrc : uint8_t
{
    GX_TG_POS = 0,
    GX_TG_NRM = 1,
    GX_TG_TEX0 = 4, // ... GX_TG_TEX7 = 11
};

// Matrix slots: position/normal matrices 0, 3, ..., 27; texture matrices
// 30, 33, ..., 57; 60 the identity.
constexpr uint32_t GX_PNMTX0 = 0;
constexpr uint32_t GX_TEXMTX0 = 30;
constexpr uint32_t GX_IDENTITY = 60;
constexpr uint32_t GX_PTIDENTITY = 125;
constexpr int GX_POS_MATRIX_SLOTS = 10;
constexpr int GX_TEX_MATRIX_SLOTS = 10;

enum GXProjectionType : uint8_t
{
    GX_PERSPECTIVE = 0,
    GX_ORTHOGRAPHIC = 1,
};

// Texel layout in memory. Every format is stored in tiles of 32 bytes (64
// for RGBA8); tiles run left to right, then top to bottom, and a level whose
// size is not a multiple of the tile is padded to whole tiles. Inside a
// tile texels go in rows, and 16-bit values are big-endian.
//   I4, C4     8 x 8 tile, 4 bits a texel, the high nibble first
//   I8, C8     8 x 4 tile, one byte a texel (I8: intensity, C8: index)
//   IA4        8 x 4 tile, one byte a texel: alpha in the high nibble, intensity in the low
//   IA8        4 x 4 tile, two bytes a texel: alpha, then intensity
//   RGB565     4 x 4 tile, r5 g6 b5
//   RGB5A3     4 x 4 tile: top bit 1 -> r5 g5 b5 (opaque); top bit 0 -> a3 r4 g4 b4
//   C14X2      4 x 4 tile, a 14-bit index in 16 bits
//   RGBA8      4 x 4 tile of 64 bytes: the 16 (A, R) byte pairs in row
//              order, then the 16 (G, B) pairs
//   CMPR       8 x 8 tile of four 4 x 4 blocks (top left, top right, bottom
//              left, bottom right), each 8 bytes: two RGB565 colours c0, c1,
//              then a 2-bit index a texel, four rows of one byte, the left
//              texel in the top bits. c0 > c1: indices 2 and 3 are (2 c0 +
//              c1) / 3 and (c0 + 2 c1) / 3; otherwise 2 is (c0 + c1) / 2 and
//              3 is transparent black.
// Palettes (TLUT) are 16-bit entries in the GXTlutFmt: IA8 (alpha, then
// intensity), RGB565 or RGB5A3.
enum GXTexFmt : uint32_t
{
    GX_TF_I4 = 0x0,
    GX_TF_I8 = 0x1,
    GX_TF_IA4 = 0x2,
    GX_TF_IA8 = 0x3,
    GX_TF_RGB565 = 0x4,
    GX_TF_RGB5A3 = 0x5,
    GX_TF_RGBA8 = 0x6,
    GX_TF_CMPR = 0xE,
    // Copy-only formats: one channel of the frame buffer.
    GX_CTF_R4 = 0x20,
    GX_CTF_R8 = 0x28,
};

enum GXCITexFmt : uint32_t
{
    GX_TF_C4 = 0x8,
    GX_TF_C8 = 0x9,
    GX_TF_C14X2 = 0xA,
};

enum GXTlutFmt : uint32_t
{
    GX_TL_IA8 = 0,
    GX_TL_RGB565 = 1,
    GX_TL_RGB5A3 = 2,
};

enum GXTexWrapMode : uint8_t
{
    GX_CLAMP = 0,
    GX_REPEAT = 1,
    GX_MIRROR = 2,
};

enum GXTexFilter : uint8_t
{
    GX_NEAR = 0,
    GX_LINEAR = 1,
    GX_NEAR_MIP_NEAR = 2,
    GX_LIN_MIP_NEAR = 3,
    GX_NEAR_MIP_LIN = 4,
    GX_LIN_MIP_LIN = 5,
};

enum GXAnisotropy : uint8_t
{
    GX_ANISO_1 = 0,
    GX_ANISO_2 = 1,
    GX_ANISO_4 = 2,
};

enum GXPixelFmt : uint8_t
{
    GX_PF_RGB8_Z24 = 0,
    GX_PF_RGBA6_Z24 = 1,
    GX_PF_RGB565_Z16 = 2,
};

enum GXZFmt16 : uint8_t
{
    GX_ZC_LINEAR = 0,
};

constexpr int GX_MAX_TEVSTAGE = 16;
constexpr int GX_MAX_INDTEXSTAGE = 4;

// Indirect texturing. An indirect stage reads a map at a coordinate divided
// by its coordinate scale (GX_ITS_n divides by n). Of the texel read, red
// gives the offset s, green t and blue u (alpha is not used); a format below
// 8 bits keeps the low bits as the offset and the high bits as the bump
// alpha (for 8 bits, the byte with its low 3 bits cleared is the bump
// alpha). The bias adds -128 to the chosen components for 8 bits, +1 for the
// smaller formats. A matrix turns (s, t, u) into an offset in texels of the
// map the stage samples: (m[0] . stu, m[1] . stu) x 2^exponent; the dynamic
// matrices (S and T) give no offset here. The stage's own coordinate, in the
// same texels, is wrapped first (modulo 256 ... 16 texels, or 0: replaced by
// the offset alone); add-previous adds the previous stage's coordinate as it
// was used. An indirect stage past GXSetNumIndStages gives offsets 0.
enum GXIndTexStageID : uint8_t
{
    GX_INDTEXSTAGE0 = 0,
    GX_INDTEXSTAGE1 = 1,
    GX_INDTEXSTAGE2 = 2,
    GX_INDTEXSTAGE3 = 3,
};

enum GXIndTexFormat : uint8_t
{
    GX_ITF_8 = 0,
    GX_ITF_5 = 1,
    GX_ITF_4 = 2,
    GX_ITF_3 = 3,
};

enum GXIndTexBiasSel : uint8_t
{
    GX_ITB_NONE = 0,
    GX_ITB_S = 1,
    GX_ITB_T = 2,
    GX_ITB_ST = 3,
    GX_ITB_U = 4,
    GX_ITB_SU = 5,
    GX_ITB_TU = 6,
    GX_ITB_STU = 7,
};

enum GXIndTexMtxID : uint8_t
{
    GX_ITM_OFF = 0,
    GX_ITM_0 = 1,
    GX_ITM_1 = 2,
    GX_ITM_2 = 3,
    GX_ITM_S0 = 5,
    GX_ITM_S1 = 6,
    GX_ITM_S2 = 7,
    GX_ITM_T0 = 9,
    GX_ITM_T1 = 10,
    GX_ITM_T2 = 11,
};

enum GXIndTexWrap : uint8_t
{
    GX_ITW_OFF = 0,
    GX_ITW_256 = 1,
    GX_ITW_128 = 2,
    GX_ITW_64 = 3,
    GX_ITW_32 = 4,
    GX_ITW_16 = 5,
    GX_ITW_0 = 6,
};

// Which offset's bump alpha the stage's GX_ALPHA_BUMP channel reads.
enum GXIndTexAlphaSel : uint8_t
{
    GX_ITBA_OFF = 0,
    GX_ITBA_S = 1,
    GX_ITBA_T = 2,
    GX_ITBA_U = 3,
};

enum GXIndTexScale : uint8_t
{
    GX_ITS_1 = 0,
    GX_ITS_2 = 1,
    GX_ITS_4 = 2,
    GX_ITS_8 = 3,
    GX_ITS_16 = 4,
    GX_ITS_32 = 5,
    GX_ITS_64 = 6,
    GX_ITS_128 = 7,
    GX_ITS_256 = 8,
};
constexpr uint32_t GX_TMEM_SIZE = 1u << 20;

// ---- Set-up, FIFO and synchronisation ---------------------------------------------------

// The default state; the token register keeps what the pipe last passed.
void GXInit(void* fifoBase, uint32_t fifoSize);
void GXFlush();
void GXDrawDone();
void GXPixModeSync();
void GXInvalidateVtxCache();
void GXInvalidateTexAll();
// Where the next command goes: the FIFO advances with every call that
// sends commands (positions wrap inside the FIFO).
void* GXGetFifoWritePtr();

void GXSetDrawSync(uint16_t token);
uint16_t GXReadDrawSync();

using GXBreakPtCallback = void (*)();
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback);
// The callback runs once when the FIFO write position passes the point.
void GXEnableBreakPt(void* fifoPosition);
void GXDisableBreakPt();

// The write-gather pipe: while redirected, every vertex and GXWrite* call
// writes its big-endian bytes, in order, to the given memory instead of the
// command stream. The restore returns how far the writes went.
void GXRedirectWriteGatherPipe(void* destination);
void GXRestoreWriteGatherPipe();
void GXWriteU8(uint8_t value);
void GXWriteU16(uint16_t value);
void GXWriteU32(uint32_t value);
void GXWriteF32(float value);

// ---- Vertices ---------------------------------------------------------------------------

void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attr, GXAttrType type);
void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t frac);
// The array an indexed attribute reads; length is the array's size in bytes
// (an index whose element would end past it is reported and skipped).
void GXSetArray(GXAttr attr, const void* base, uint8_t stride, uint32_t length);

void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertexCount);
void GXEnd();
void GXPosition3f32(float x, float y, float z);
void GXPosition2f32(float x, float y);
void GXPosition1x16(uint16_t index);
void GXNormal3f32(float x, float y, float z);
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void GXColor1u32(uint32_t rgba);
void GXTexCoord2f32(float s, float t);
void GXTexCoord2u8(uint8_t s, uint8_t t);
void GXCallDisplayList(const void* list, uint32_t byteCount);

// ---- Transform --------------------------------------------------------------------------

void GXLoadPosMtxImm(const float matrix[3][4], uint32_t id);
void GXLoadNrmMtxImm(const float matrix[3][4], uint32_t id);
void GXSetCurrentMtx(uint32_t id);
void GXLoadTexMtxImm(const float matrix[][4], uint32_t id, GXTexGenType type);
// Depth: the projection gives z / w from -1 at the near plane to 0 at the
// far one (what lies outside is clipped); the window depth 1 + z / w is taken
// into the viewport's nearZ..farZ, times the scale plus the offset of
// GXSetZScaleOffset, and stored in 24 bits rounded to nearest (0 up to
// 0xFFFFFF for 1 and beyond).
void GXSetProjection(const float matrix[4][4], GXProjectionType type);
void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ);
void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ,
                         uint32_t field);
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void GXSetZScaleOffset(float scale, float offset);
void GXSetCullMode(GXCullMode mode);

// ---- Textures and palettes --------------------------------------------------------------

// Bytes of a texture of that size and format (mipmapped: levels down to
// maxLod, each at least one tile).
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, uint8_t mipmap, uint8_t maxLod);
void GXInitTexObj(GXTexObj* obj, const void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap);
void GXInitTexObjCI(GXTexObj* obj, const void* image, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap, uint32_t tlutName);
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, uint8_t biasClamp, uint8_t edgeLod, GXAnisotropy maxAniso);
void GXInitTexObjData(GXTexObj* obj, const void* image);
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter);
void GXInitTexObjMaxAniso(GXTexObj* obj, GXAnisotropy maxAniso);
void GXInitTexObjTlut(GXTexObj* obj, uint32_t tlutName);
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map);

void GXInitTlutObj(GXTlutObj* obj, const void* lut, GXTlutFmt format, uint16_t entries);
void GXInitTlutRegion(GXTlutRegion* region, uint32_t tmemAddr, uint32_t tlutSize);
using GXTlutRegionCallback = GXTlutRegion* (*)(uint32_t tlutName);
GXTlutRegionCallback GXSetTlutRegionCallback(GXTlutRegionCallback callback);
// Copies the palette's big-endian entries into texture memory at the region
// the callback gives for the name.
void GXLoadTlut(const GXTlutObj* obj, uint32_t tlutName);

// ---- Texture environment ----------------------------------------------------------------

void GXSetNumTevStages(uint8_t count);
void GXSetTevOrder(uint32_t stage, GXTexCoordID coord, GXTexMapID map, GXChannelID channel);
void GXSetTevColorIn(uint32_t stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(uint32_t stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(uint32_t stage, GXTevOp op, GXTevBias bias, GXTevScale scale, uint8_t clamp,
                     GXTevRegID out);
void GXSetTevAlphaOp(uint32_t stage, GXTevOp op, GXTevBias bias, GXTevScale scale, uint8_t clamp,
                     GXTevRegID out);
void GXSetTevColor(GXTevRegID reg, GXColor color);
void GXSetTevKColor(uint32_t id, GXColor color);
void GXSetTevKColorSel(uint32_t stage, GXTevKColorSel selector);
void GXSetTevKAlphaSel(uint32_t stage, GXTevKAlphaSel selector);
void GXSetTevSwapMode(uint32_t stage, uint32_t rasSwap, uint32_t texSwap);
void GXSetTevSwapModeTable(uint32_t table, GXTevColorChan r, GXTevColorChan g, GXTevColorChan b,
                           GXTevColorChan a);
// Takes the stage's indirect settings away (it samples at its own coordinate).
void GXSetTevDirect(uint32_t stage);
void GXSetNumIndStages(uint8_t count);
// Scales are GXIndTexScale values (kept as given; above GX_ITS_256 reads as 256).
void GXSetIndTexCoordScale(uint32_t indStage, uint32_t scaleS, uint32_t scaleT);
void GXSetIndTexOrder(GXIndTexStageID indStage, GXTexCoordID coord, GXTexMapID map);
void GXSetIndTexMtx(GXIndTexMtxID matrix, const float offset[2][3], int8_t scaleExponent);
void GXSetTevIndirect(uint32_t stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT, uint8_t addPrevious,
                      uint8_t unmodifiedLod, GXIndTexAlphaSel bumpAlpha);
// The usual warp: 8-bit offsets, signed (bias on s, t and u) or not, added to
// the stage's coordinate or replacing it.
void GXSetTevIndWarp(uint32_t stage, GXIndTexStageID indStage, uint8_t signedOffsets, uint8_t replaceCoordinate,
                     GXIndTexMtxID matrix);

// ---- Lighting and coordinate generation -------------------------------------------------

void GXSetNumChans(uint8_t count);
void GXSetChanCtrl(GXChannelID channel, uint8_t enable, GXColorSrc ambientSource, GXColorSrc materialSource,
                   uint32_t lightMask, GXDiffuseFn diffuse, GXAttnFn attenuation);
void GXSetChanAmbColor(GXChannelID channel, GXColor color);
void GXSetChanMatColor(GXChannelID channel, GXColor color);
void GXInitLightColor(GXLightObj* light, GXColor color);
void GXInitLightPos(GXLightObj* light, float x, float y, float z);
void GXInitLightDir(GXLightObj* light, float x, float y, float z);
void GXLoadLightObjImm(const GXLightObj* light, uint32_t lightId);
void GXSetNumTexGens(uint8_t count);
void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType function, GXTexGenSrc source, uint32_t matrix,
                       uint8_t normalize, uint32_t postMatrix);

// ---- Pixels -----------------------------------------------------------------------------

void GXSetZMode(uint8_t compareEnable, GXCompare function, uint8_t updateEnable);
void GXSetZCompLoc(uint8_t beforeTexture);
void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1);
void GXSetBlendMode(GXBlendMode mode, uint8_t sourceFactor, uint8_t destinationFactor, GXLogicOp logicOp);
void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor color);
void GXSetFogRangeAdj(uint8_t enable, uint16_t center, const void* table);
void GXSetDither(uint8_t enable);
void GXSetColorUpdate(uint8_t enable);
void GXSetAlphaUpdate(uint8_t enable);
// texOffset is a GXTexOffset: how far a point's coordinates span across it.
void GXSetPointSize(uint8_t sixthsOfPixel, uint8_t texOffset);
// Per texture coordinate: whether lines and points span it by their offset
// (all off at start; only points draw with offsets here).
void GXEnableTexOffsets(GXTexCoordID coord, uint8_t lineEnable, uint8_t pointEnable);
void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 zFormat);
void GXClearPixMetric();
void GXReadPixMetric(uint32_t* topIn, uint32_t* topOut, uint32_t* bottomIn, uint32_t* bottomOut,
                     uint32_t* colorIn, uint32_t* copyClocks);

// ---- Copies -----------------------------------------------------------------------------

void GXSetCopyClear(GXColor color, uint32_t z);
void GXSetCopyFilter(uint8_t antialias, const uint8_t samplePattern[12][2], uint8_t verticalFilter,
                     const uint8_t filter[7]);
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetDispCopyDst(uint16_t width, uint16_t height);
// The display lines a copy of efbHeight lines gives at this scale.
uint32_t GXSetDispCopyYScale(float verticalScale);
float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight);
void GXSetDispCopyGamma(uint8_t gamma);
void GXCopyDisp(void* destination, uint8_t clear);
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
// mipmap: the source is filtered down by two (the destination is half its size).
void GXSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format, uint8_t mipmap);
void GXCopyTex(void* destination, uint8_t clear);

// ---- Host: snapshot, log and tokens ------------------------------------------------------

struct GXVtxAttrFmtState
{
    uint8_t count = 0;
    uint8_t type = 0;
    uint8_t frac = 0;
};

struct GXArrayState
{
    const void* base = nullptr;
    uint8_t stride = 0;
    uint32_t length = 0;
};

struct GXTevStageState
{
    uint8_t coord = GX_TEXCOORD_NULL;
    uint32_t map = GX_TEXMAP_NULL;
    uint8_t channel = GX_COLOR_NULL;
    uint8_t colorIn[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO};
    uint8_t alphaIn[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO};
    uint8_t colorOp = 0, colorBias = 0, colorScale = 0, colorClamp = 1, colorOut = 0;
    uint8_t alphaOp = 0, alphaBias = 0, alphaScale = 0, alphaClamp = 1, alphaOut = 0;
    uint8_t kColorSel = GX_TEV_KCSEL_1;
    uint8_t kAlphaSel = GX_TEV_KASEL_1;
    uint8_t rasSwap = 0;
    uint8_t texSwap = 0;
    bool direct = true;
    // Indirect settings (GXSetTevIndirect), when not direct.
    uint8_t indStage = 0, indFormat = GX_ITF_8, indBias = GX_ITB_NONE, indMatrix = GX_ITM_OFF;
    uint8_t indWrapS = GX_ITW_OFF, indWrapT = GX_ITW_OFF, indAlpha = GX_ITBA_OFF;
    bool indAddPrevious = false, indUnmodifiedLod = false;
};

struct GXIndStageState
{
    uint8_t coord = GX_TEXCOORD_NULL;
    uint32_t map = GX_TEXMAP_NULL;
};

struct GXIndMatrixState
{
    float m[2][3] = {};
    int8_t exponent = 0;
};

struct GXChannelState
{
    bool enable = false;
    uint8_t ambientSource = GX_SRC_REG;
    uint8_t materialSource = GX_SRC_VTX;
    uint32_t lightMask = 0;
    uint8_t diffuse = GX_DF_NONE;
    uint8_t attenuation = GX_AF_NONE;
    GXColor ambient{0, 0, 0, 0};
    GXColor material{255, 255, 255, 255};
};

struct GXTexGenState
{
    uint8_t function = GX_TG_MTX2x4;
    uint8_t source = GX_TG_TEX0;
    uint32_t matrix = GX_IDENTITY;
    bool normalize = false;
    uint32_t postMatrix = GX_PTIDENTITY;
};

struct GXTexMatrixState
{
    float m[3][4] = {};
    uint8_t type = GX_TG_MTX2x4;
};

struct GXState
{
    bool initialized = false;
    // Vertices: description and format slots 0-7 (0 display lists, 1 immediate).
    uint8_t vtxDesc[GX_VA_MAX_ATTR] = {};
    GXVtxAttrFmtState vtxFmt[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    GXArrayState arrays[GX_VA_MAX_ATTR];
    // Transform.
    float posMatrices[GX_POS_MATRIX_SLOTS][3][4] = {};
    float nrmMatrices[GX_POS_MATRIX_SLOTS][3][4] = {};
    GXTexMatrixState texMatrices[GX_TEX_MATRIX_SLOTS];
    uint32_t currentMatrix = GX_PNMTX0;
    float projection[4][4] = {};
    uint8_t projectionType = GX_PERSPECTIVE;
    float viewport[6] = {}; // left, top, width, height, near, far
    uint32_t viewportField = 0;
    uint32_t scissor[4] = {};
    float zScale = 1.0f;
    float zOffset = 0.0f;
    uint8_t cullMode = GX_CULL_BACK;
    // Textures.
    GXTexObj texMaps[GX_MAX_TEXMAP] = {};
    bool texMapLoaded[GX_MAX_TEXMAP] = {};
    uint32_t texMapLoads = 0; // GXLoadTexObj calls so far
    // Texture environment.
    uint8_t numTevStages = 1;
    GXTevStageState tev[GX_MAX_TEVSTAGE];
    GXColor tevRegisters[4] = {};
    GXColor kColors[4] = {
        {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    uint8_t swapTables[4][4] = {{0, 1, 2, 3}, {0, 0, 0, 3}, {1, 1, 1, 3}, {2, 2, 2, 3}};
    uint8_t numIndStages = 0;
    uint32_t indTexScale[GX_MAX_INDTEXSTAGE][2] = {};
    GXIndStageState indStages[GX_MAX_INDTEXSTAGE];
    GXIndMatrixState indMatrices[3];
    // Lighting and coordinate generation.
    uint8_t numChans = 0;
    GXChannelState channels[4]; // COLOR0, COLOR1, ALPHA0, ALPHA1
    GXLightObj lights[GX_MAX_LIGHT] = {};
    uint32_t lightsLoaded = 0; // mask of the light slots loaded at least once
    uint8_t numTexGens = 1;
    GXTexGenState texGens[GX_MAX_TEXCOORD];
    // Pixels.
    bool zCompare = true;
    uint8_t zFunction = GX_LEQUAL;
    bool zUpdate = true;
    bool zCompareBeforeTexture = true;
    uint8_t alphaComp0 = GX_ALWAYS, alphaRef0 = 0, alphaOp = GX_AOP_AND, alphaComp1 = GX_ALWAYS,
            alphaRef1 = 0;
    uint8_t blendMode = GX_BM_NONE, blendSource = 1, blendDestination = 0, blendLogicOp = GX_LO_CLEAR;
    uint8_t fogType = GX_FOG_NONE;
    float fogStartZ = 0, fogEndZ = 0, fogNearZ = 0, fogFarZ = 0;
    GXColor fogColor{0, 0, 0, 0};
    bool fogRangeAdjust = false;
    bool dither = true;
    bool colorUpdate = true;
    bool alphaUpdate = true;
    uint8_t pointSize = 6;
    uint8_t pointTexOffset = 0;
    bool lineTexOffsetEnabled[GX_MAX_TEXCOORD] = {};
    bool pointTexOffsetEnabled[GX_MAX_TEXCOORD] = {};
    uint8_t pixelFormat = GX_PF_RGB8_Z24;
    uint8_t zFormat = GX_ZC_LINEAR;
    // Copies.
    GXColor copyClearColor{0, 0, 0, 0};
    uint32_t copyClearZ = 0xFFFFFF;
    uint16_t dispCopySrc[4] = {};
    uint16_t dispCopyDst[2] = {};
    float dispCopyYScale = 1.0f;
    uint8_t dispCopyGamma = 0;
    uint8_t copyAntialias = 0;
    uint8_t copyVerticalFilter[7] = {};
    uint16_t texCopySrc[4] = {};
    uint16_t texCopyDst[2] = {};
    uint32_t texCopyFormat = GX_TF_RGBA8;
    bool texCopyMipmap = false;
    // Synchronisation counters.
    uint32_t flushes = 0;
    uint32_t vtxCacheInvalidations = 0;
    uint32_t texCacheInvalidations = 0;
};

// One decoded vertex: per attribute the array index it was read from
// (GX_NO_INDEX for direct data or an absent attribute) and the values.
constexpr uint32_t GX_NO_INDEX = 0xFFFFFFFF;
struct GXVertexRecord
{
    uint32_t index[GX_VA_MAX_ATTR];
    uint8_t matrixIndex = 0;
    float position[3] = {};
    float normal[3] = {};
    uint32_t color[2] = {}; // RGBA8
    float texCoord[8][2] = {};
};

// The records live in host memory: the pipe's log is not the game's to hold.
using GXVertexRecords = std::vector<GXVertexRecord, HostAllocator<GXVertexRecord>>;

struct GXPrimitiveRecord
{
    GXPrimitive type;
    uint8_t vtxFmt;
    uint16_t count;
    bool immediate; // sent with GXBegin/GXEnd, not from a display list
    GXVertexRecords vertices;
};
using GXPrimitiveRecords = std::vector<GXPrimitiveRecord, HostAllocator<GXPrimitiveRecord>>;

struct GXCopyRecord
{
    bool display; // to a display buffer (else into a texture)
    void* destination;
    uint16_t source[4]; // left, top, width, height
    uint16_t destinationSize[2];
    uint32_t format; // texture copies
    bool mipmap;     // filtered down by two
    bool clear;
    GXColor clearColor;
    uint32_t clearZ;
    bool colorUpdate;
    bool alphaUpdate;
    uint32_t bytesWritten; // texture copies: bytes of texel memory written
};
using GXCopyRecords = std::vector<GXCopyRecord, HostAllocator<GXCopyRecord>>;

const GXState& GXHostGetState();
// Reads texture memory (false when the range leaves the 1 MiB).
bool GXHostReadTmem(uint32_t address, void* out, uint32_t bytes);
// The primitives decoded since the last call (clears them). At most
// GX_HOST_MAX_RECORDED, with GX_HOST_MAX_RECORDED_VERTICES vertices in all,
// are kept; GXHostGetPrimitiveCount counts all.
constexpr size_t GX_HOST_MAX_RECORDED = 4096;
constexpr size_t GX_HOST_MAX_RECORDED_VERTICES = 16384;
GXPrimitiveRecords GXHostTakePrimitives();
uint64_t GXHostGetPrimitiveCount();
GXCopyRecords GXHostTakeCopies();
// Faults found in what the engine sent (bad index, overrun, unknown command,
// wrong vertex count), so far.
uint32_t GXHostGetErrorCount();
// Faults are still counted but not printed (fuzzing).
void GXHostSetFaultsQuiet(bool quiet);
// Decodes a display list against the current vertex description without
// drawing it (fuzzing); the primitives are returned, not logged.
GXPrimitiveRecords GXHostDecodeDisplayList(const void* list, uint32_t byteCount);

// Tokens: while held, GXSetDrawSync leaves the register unchanged (the pipe
// has not reached the token yet); release writes the last held token.
void GXHostHoldDrawSync(bool hold);
void GXHostSetDrawSyncRegister(uint16_t value);
// Blocks until the token register differs from seen; returns the new value.
uint16_t GXHostWaitDrawSyncChange(uint16_t seen);
// Everything back to the state before GXInit (tests); the palette region
// callback and the token register stay. The frame buffer becomes black with
// the largest depth, the fault count 0, and registered memory is forgotten.
void GXHostReset();

// ---- Host: pixels ------------------------------------------------------------------------

// Off, the pipe is the recording pipe alone: it decodes, logs and records
// everything but draws no pixel and copies nothing (the frame buffer, the
// display buffers and copied textures keep what they held). On by default;
// GXHostReset leaves it as it is.
void GXHostSetPixels(bool on);
// How many host threads the software pipe draws with: bands of rows side by
// side, every pixel still drawn by one thread in the order sent, so the
// picture is the same for any count. 0 (the default): one thread.
void GXHostSetThreads(int count);
// The host threads the software pipe draws with as set (or chosen).
int GXHostGetThreads();
// On, draws on more than one thread wait with the frame's other draws until
// the frame buffer is read, filled or copied, and the threads then fill them
// in one hand-off, each its bands through every draw; off (the default),
// each draw is filled at once, its rows shared by the threads it pays to
// wake. Both draw the same pixels, and tests check each.
void GXHostSetDrawQueue(bool on);
// Off, steps that could use the processor's 64-byte vector units use the
// 32-byte ones (on by default, where it has them): both give the same bytes,
// and tests check each.
void GXHostSetWidestLanes(bool on);
// The widest vector lanes the software pipe's steps use, in bytes: 64 where
// the processor has the 64-byte units the steps need and they are on, 32
// with AVX2, else 16.
uint32_t GXHostLaneBytes();
// Off, the copies' row loops run their baseline build even where the
// processor has wider vector units (on by default): both write the same
// bytes, and tests check each.
void GXHostSetWideCopyLoops(bool on);
// Off, draws whose stages read nothing but texels and constants shade pixel
// by pixel the general way instead of sampling the decoded maps span by span
// (on by default): both draw the same pixels, and tests check each.
void GXHostSetMapSpans(bool on);
// Off, draws of one stage multiplying a map's texel by a channel colour
// shade pixel by pixel the general way instead of sampling the map span by
// span (on by default): both draw the same pixels, and tests check each.
void GXHostSetModulateSpans(bool on);
// Off, spans that work several pixels a step (a flat colour blended, texels
// times a fixed colour blended or replacing, a single stage's table spans
// blended, replacing spans' depth tests) run pixel by pixel (on by default):
// both draw the same pixels, and tests check each.
void GXHostSetWideSpans(bool on);
// Off, each row's span is found from the triangle's edges by division, as
// before the edges were walked row to row (on by default): both cover the
// same pixels, and tests check each.
void GXHostSetEdgeWalk(bool on);
// Off, the spans' depths, channel colours, map coordinates and bilinear taps
// are worked out a pixel at a time instead of several a step in the
// processor's vector lanes, the stages channel by channel instead of colour
// and alpha side by side, and the steps of several pixels use only the
// baseline's vector instructions (on by default): both give the same values,
// and tests check each.
void GXHostSetWideSpanLoops(bool on);
// Off, display lists and immediate primitives are decoded attribute by
// attribute from the vertex description for every vertex instead of by the
// steps each format's description gives once a list (on by default): both
// give the same records, and tests check each.
void GXHostSetVertexPrograms(bool on);
// Off, each vertex is transformed, lit and projected the general way, once
// for every triangle that uses it, instead of once with what the draw's
// vertices share worked out once (on by default): both give the same
// pixels, and tests check each.
void GXHostSetVertexStage(bool on);
// Off, blended texel spans whose samples all read one pair of rows of the
// map, and columns one after another with one weight (a map drawn at its
// size, shifted: a blur pass), sample each pixel from its coordinates as
// other spans do (on by default): both draw the same pixels, and tests
// check each.
void GXHostSetFootprintRuns(bool on);

constexpr uint32_t GX_HOST_EFB_WIDTH = 640;
constexpr uint32_t GX_HOST_EFB_HEIGHT = 480;
// Host memory the pipe may read textures from and copy into (the arenas
// always count).
void GXHostRegisterMemory(const void* base, uint32_t bytes);
void GXHostUnregisterMemory(const void* base);
// A frame-buffer pixel (alpha reads 255) and its depth; false outside.
bool GXHostReadEfb(uint32_t x, uint32_t y, GXColor* color, uint32_t* depth);
void GXHostFillEfb(GXColor color, uint32_t depth);
// Decodes a texture level of the given format (palette entries big-endian,
// for C4, C8, C14X2) into RGBA rows; false when bytes are too few, the
// format is unknown or a palette is missing. Unknown palette entries read 0.
bool GXHostDecodeTexture(const void* data, uint32_t bytes, uint32_t format, uint16_t width, uint16_t height,
                         const void* palette, uint32_t paletteFormat, uint16_t paletteEntries, uint8_t* rgba);
// Encodes RGBA rows into a format the copies write (not CMPR or palettes);
// intensity formats take red.
bool GXHostEncodeTexture(const uint8_t* rgba, uint16_t width, uint16_t height, uint32_t format, void* out,
                         uint32_t outBytes);
