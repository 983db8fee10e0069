// The image-space passes that program the pipe directly.

#include "Console/GX/GX.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/IRect.h"

#include <algorithm>
#include <cstdio>

namespace
{

using R = RenderStates;

// A value for an 8-bit register: clamped, NaN as 0 (a file may hold
// anything, and the register would wrap).
uint8_t ImageSpaceRegister(float value)
{
    // The fraction is cut off, so 127.5 gives 127.
    return static_cast<uint8_t>(value > 0.0f ? (value < 255.0f ? value : 255.0f) : 0.0f);
}

// The cached device state matches the pipe again after a pass that
// programmed the pipe behind it.
void ResyncImageSpaceDevice()
{
    // Five is the highest stage count programmed in these passes, that of the blur. A pass with
    // more stages needs a higher number here.
    if (RenderDevice* device = GraphicsManager::Instance().renderDevice)
        device->SyncTextureStates(5, false, false);
}

// Immediate vertices in frame-buffer pixels, in the given format.
void PrepareImageSpaceFormat(ImmediateRenderFormat format)
{
    GraphicsManager::Instance().ApplyMatrices();
    RenderImmediate::SetVertexFormat(format);
}

// With four zero inputs the stage puts out alpha 0. The passes work on colour alone, and under the
// additive blend of RenderBloom a zero adds nothing to the stored alpha.
void ImageSpaceZeroAlpha(uint32_t stage)
{
    GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
}

// The coordinate and its source are separate because the blur feeds four coordinates from four
// sets, while RenderBloom feeds three from the one set its quad carries.
void ImageSpaceCoord(uint32_t coord, uint32_t source)
{
    GXSetTexCoordGen2(static_cast<GXTexCoordID>(GX_TEXCOORD0 + coord), GX_TG_MTX2x4,
                      static_cast<GXTexGenSrc>(GX_TG_TEX0 + source), GX_IDENTITY, 0, GX_PTIDENTITY);
}

const char* ImageSpaceFormatName(ImageFormat format)
{
    switch (format)
    {
    case FORMAT_L8:
        return "L8";
    case FORMAT_R5G6B5:
        return "R5G6B5";
    default:
        return "A8R8G8B8";
    }
}

// Rounds up to the next multiple: 33 on 32 gives (33 + 31) / 32 * 32 = 64, and 64 stays 64. The
// alignment must not be 0.
uint32_t ImageSpaceAlign(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

// The seven targets of the table lie inside the full-screen target at byte offsets, so filling one
// of them overwrites part of the full-screen picture, and the two uses must not overlap in time.
void VisualFxImageSpace::CreateRenderTargets()
{
    DestroyRenderTargets();
    const RenderTarget* frame = GraphicsManager::Instance().GetFramebufferRenderTarget();
    const int w = frame->GetWidth(), h = frame->GetHeight();
    BeginAllocGroup(ALLOCGROUP_FULLSCREEN_RENDERTARGET);
    fullScreenTarget = new RenderTarget();
    // Must exist before the loop, which hands it to the inner targets as their parent.
    fullScreenTarget->Create(w, h, FORMAT_A8R8G8B8);
    struct Inside
    {
        // Address of the member pointer to fill, so that one loop can create all the targets of
        // the table.
        RenderTarget** target;
        int width, height;
        ImageFormat format;
        const char* name;
    };
    const Inside inside[] = {
        {&luminanceTarget, w / 2, h / 2, FORMAT_L8, "luminanceTarget"},
        {&bloomTarget, w / 2, h / 2, FORMAT_L8, "bloomTarget"},
        {&bloomTarget2, w / 4, h / 4, FORMAT_L8, "bloomTarget2"},
        {&bloomTarget3, w / 8, h / 8, FORMAT_L8, "bloomTarget3"},
        {&waterRefractionTarget, w / 2, h / 2, FORMAT_R5G6B5, "waterRefractionTarget"},
        {&skydomeTarget, w / 2, h / 2, FORMAT_R5G6B5, "skydomeTarget"},
        {&halfScreenTarget, w / 2, h / 2, FORMAT_A8R8G8B8, "halfScreenTarget"},
    };
    // Each at the end of the one before at its tiled size (a height short of
    // whole tiles takes the tile's rows all the same), on 32 bytes.
    uint32_t offset = 0;
    for (const Inside& target : inside)
    {
        *target.target = new RenderTarget();
        (*target.target)->Create(target.width, target.height, fullScreenTarget, offset, target.format);
        if (RunAccount::Instance().IsEnabled())
        {
            char line[160];
            std::snprintf(line, sizeof line, "image-space target %s: %d x %d %s at byte %u of the full-screen target",
                          target.name, target.width, target.height, ImageSpaceFormatName(target.format),
                          static_cast<unsigned>(offset));
            RunAccount::Instance().Note(line);
        }
        // In a 640 x 480 frame luminanceTarget is 320 x 240 at one byte a pixel, so bloomTarget
        // starts at byte 76800 and bloomTarget2 at 153600. All seven end at 792000, within the
        // 1228800 bytes of the parent. A target added to the table must still fit below that end.
        offset = ImageSpaceAlign(offset + TextureHandle::CalcMipSize(target.width, target.height, target.format), 32);
    }
    motionBlurTarget = new RenderTarget();
    // Created without a parent, so its picture survives while the full-screen target and those
    // inside it are being refilled.
    motionBlurTarget->Create(w / 2, h / 2, FORMAT_R5G6B5);
    EndAllocGroup();
    areRenderTargetsCreated = true;
}

// Draws the corners held in vertices and uvs, which is why the passes call
// CreateVerticesForRenderTarget first. Exactly four vertices must follow Begin, each with its
// position before its coordinate.
void VisualFxImageSpace::RenderFastTexturedQuad()
{
    PrepareImageSpaceFormat(Vertex3f_TexCoord2f);
    RenderImmediate::Begin(PRIMITIVETYPE_QUADS, 0, 4);
    for (int i = 0; i < 4; ++i)
    {
        GXPosition3f32(vertices[i].x, vertices[i].y, 0.0f);
        GXTexCoord2f32(uvs[i].x, uvs[i].y);
    }
    RenderImmediate::End();
}

// Gives each corner four coordinates, shifted by du and dv towards the four diagonals, so that the
// blur stages sample four points around every pixel. With u = 0.5 and du = 0.01 the taps lie at
// 0.49 and 0.51. The number of coordinates must match the format set here.
void VisualFxImageSpace::RenderFastBloomedQuad(float du, float dv)
{
    PrepareImageSpaceFormat(Vertex3f_Multi4TexCoord2f);
    RenderImmediate::Begin(PRIMITIVETYPE_QUADS, 0, 4);
    for (int i = 0; i < 4; ++i)
    {
        const float u = uvs[i].x, v = uvs[i].y;
        GXPosition3f32(vertices[i].x, vertices[i].y, 0.0f);
        GXTexCoord2f32(u - du, v - dv);
        GXTexCoord2f32(u + du, v - dv);
        GXTexCoord2f32(u + du, v + dv);
        GXTexCoord2f32(u - du, v + dv);
    }
    RenderImmediate::End();
}

// Draws the bright parts of luminanceTarget into the frame buffer. HdrBloom starts by copying an
// area of the same size from the corner, so it has to run before anything else is drawn there.
void VisualFxImageSpace::HdrBrightPass()
{
    RenderStatesBuffer states;
    states.Set(R::TEXTURE, luminanceTarget->GetTexture(), 0);
    // Flushed before the direct GX calls: it sends the texture to the pipe, and a later flush
    // could put cached stage settings over the ones below.
    GraphicsManager::Instance().FlushRenderStates();
    GXSetNumChans(0);
    GXSetNumTevStages(4);
    GXSetNumTexGens(1);
    ImageSpaceCoord(0, 0);
    GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    // The squaring stages work on the previous result and sample no texture.
    for (uint32_t stage = 1; stage < 4; ++stage)
        GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    // A threshold of 0.5 gives 127. From 1.0 on it is 255, which no texel exceeds, so the pass
    // comes out black.
    const uint8_t t = ImageSpaceRegister(255.0f * params->local->bloomThreshold);
    GXSetTevColor(GX_TEVREG0, GXColor{t, t, t, 255});
    // Each channel keeps the texel above the threshold, then is squared
    // three times: (x > t ? x : 0)^8.
    GXSetTevColorIn(0, GX_CC_TEXC, GX_CC_C0, GX_CC_TEXC, GX_CC_ZERO);
    GXSetTevColorOp(0, GX_TEV_COMP_RGB8_GT, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    for (uint32_t stage = 1; stage < 4; ++stage)
    {
        // Previous times previous, as fractions of 255. A texel of 230 goes to about 207, 168 and
        // 111, while one of 128 goes to 64, 16 and 1, so values just above the threshold all but
        // vanish.
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_CPREV, GX_CC_CPREV, GX_CC_ZERO);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    }
    for (uint32_t stage = 0; stage < 4; ++stage)
        ImageSpaceZeroAlpha(stage);
    CreateVerticesForRenderTarget(luminanceTarget);
    RenderFastTexturedQuad();
    RenderImmediate::SetVertexFormat(Vertex3f_TexCoord2f);
    states.Reset();
    ResyncImageSpaceDevice();
}

namespace
{

// The four taps of one texture averaged, as the blur passes draw.
void SetUpImageSpaceBlur()
{
    GXSetNumChans(0);
    GXSetNumTevStages(5);
    GXSetNumTexGens(4);
    // Each stage adds one tap to the sum so far; stage 0 starts from zero.
    for (uint32_t i = 0; i < 4; ++i)
    {
        ImageSpaceCoord(i, i);
        GXSetTevOrder(i, static_cast<GXTexCoordID>(GX_TEXCOORD0 + i), GX_TEXMAP0, GX_COLOR_NULL);
        const GXTevColorArg previous = i == 0 ? GX_CC_ZERO : GX_CC_CPREV;
        GXSetTevColorIn(i, GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, previous);
        // Clamping is off here because the sum may pass 255: four white taps make 1020, which
        // still fits a stage register's limit of 1023. One stage can halve at most, so the
        // division by four is split between stage 3 and stage 4. Taps of 100, 200, 100 and 200 sum
        // to 600, then give 300 and 150.
        GXSetTevColorOp(i, GX_TEV_ADD, GX_TB_ZERO, i == 3 ? GX_CS_DIVIDE_2 : GX_CS_SCALE_1, 0, GX_TEVPREV);
        ImageSpaceZeroAlpha(i);
    }
    GXSetTevOrder(4, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(4, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    // The second halving, with clamping back on so that the result is an ordinary colour again.
    GXSetTevColorOp(4, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, 1, GX_TEVPREV);
    ImageSpaceZeroAlpha(4);
}

} // namespace

// Builds the three blurred levels from the picture that lies in the frame-buffer corner. The
// corner serves as both work area and hand-over between levels, so no other drawing may come
// between them.
void VisualFxImageSpace::HdrBloom()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    const Vector2 origin(0.0f, 0.0f);
    const Color white = Color::WHITE;
    // Level by level: the target filled from the corner, blurred back over
    // the corner at its own size, and copied again.
    struct Level
    {
        RenderTarget* target;
        bool halve;        // filled from the corner twice its size
        float tapTexels;   // the taps' distance, in the level's texels
    };
    const Level levels[] = {{bloomTarget, false, 0.5f}, {bloomTarget2, true, 1.5f}, {bloomTarget3, true, 2.0f}};
    // The first level does not halve, so this start value is not read; from the second on it names
    // the level whose blurred picture is in the corner.
    const RenderTarget* previous = bloomTarget;
    for (const Level& level : levels)
    {
        const IRect own(0, 0, level.target->GetWidth(), level.target->GetHeight());
        // In a 640 x 480 frame the levels are 320 x 240, 160 x 120 and 80 x 60, each halved from
        // the one before.
        if (level.halve)
            graphics.CopyHalfToRenderTarget(level.target, IRect(0, 0, previous->GetWidth(), previous->GetHeight()),
                                            origin, false, false, white);
        else
            graphics.CopyToRenderTarget(level.target, own, origin, false, false, white);
        RenderStatesBuffer states;
        states.Set(R::TEXTURE, level.target->GetTexture(), 0);
        graphics.FlushRenderStates();
        SetUpImageSpaceBlur();
        CreateVerticesForRenderTarget(level.target);
        // An eighth of a very small frame can be 0 wide; the minimum of 1 keeps the division below
        // defined.
        const float w = static_cast<float>(std::max(level.target->GetWidth(), 1));
        const float h = static_cast<float>(std::max(level.target->GetHeight(), 1));
        // Turns texels into texture coordinates: 1.5 texels on a level 160 wide is about 0.0094.
        RenderFastBloomedQuad(level.tapTexels / w, level.tapTexels / h);
        states.Reset();
        ResyncImageSpaceDevice();
        // The blur was drawn into the frame buffer, so the target still holds the unblurred copy
        // until this second one.
        graphics.CopyToRenderTarget(level.target, own, origin, false, false, white);
        previous = level.target;
    }
    // The blurred quads left the format with four coordinates set; drawing goes on with the plain
    // one.
    RenderImmediate::SetVertexFormat(Vertex3f_TexCoord2f);
}

// Adds all three bloom levels to the frame with a single quad: the stages sum them, and the
// one-to-one blend adds the sum to what is already there.
void VisualFxImageSpace::RenderBloom()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    RenderStatesBuffer states;
    states.Set(R::ALPHA_BLENDING, 1);
    states.Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_ONE));
    states.Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_ONE));
    RenderTarget* targets[3] = {bloomTarget, bloomTarget2, bloomTarget3};
    // Level i goes into texture slot i, where stage i looks for it below.
    for (unsigned char i = 0; i < 3; ++i)
        states.Set(R::TEXTURE, targets[i]->GetTexture(), i);
    graphics.FlushRenderStates();
    const ImageSpaceParameters::LocalParameters& local = *params->local;
    const Color* bloomColors[3] = {&local.bloomColor1, &local.bloomColor2, &local.bloomColor3};
    const float alphas[3] = {bloomAlpha1.GetValue(), bloomAlpha2.GetValue(), bloomAlpha3.GetValue()};
    GXSetNumChans(0);
    GXSetNumTevStages(3);
    GXSetNumTexGens(3);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const Color& c = *bloomColors[i];
        auto channel = [&](float v) {
            const float product = v * alphas[i];
            // The product is limited to 0..1, with NaN as 0. A channel of 1.0 at alpha 0.5 gives
            // 127.
            const float unit = product > 0.0f ? (product < 1.0f ? product : 1.0f) : 0.0f;
            return ImageSpaceRegister(255.0f * unit);
        };
        GXSetTevKColor(i, GXColor{channel(c.red), channel(c.green), channel(c.blue), 255});
        // Stage i takes its colour from constant register i, so the three tints do not overwrite
        // one another.
        GXSetTevKColorSel(i, static_cast<GXTevKColorSel>(GX_TEV_KCSEL_K0 + i));
        ImageSpaceCoord(i, 0);
        GXSetTevOrder(i, static_cast<GXTexCoordID>(GX_TEXCOORD0 + i), static_cast<GXTexMapID>(GX_TEXMAP0 + i),
                      GX_COLOR_NULL);
        // Texel times tint, added to the sum so far. Clamping in each stage makes bright overlaps
        // end at 255 instead of wrapping.
        GXSetTevColorIn(i, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, i == 0 ? GX_CC_ZERO : GX_CC_CPREV);
        GXSetTevColorOp(i, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        ImageSpaceZeroAlpha(i);
    }
    // The quad has the full-screen size, which stretches the smaller levels over the whole frame.
    CreateVerticesForRenderTarget(fullScreenTarget);
    RenderFastTexturedQuad();
    states.Reset();
    ResyncImageSpaceDevice();
}
