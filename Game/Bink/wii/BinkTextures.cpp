/*
 * Places a video's frame buffers inside the memory of the image-space effects' full-screen target
 * and draws them as textures. Each buffer gets an aligned slot, and the same address goes to both
 * a texture and the kit, so what the kit decodes is what gets drawn. Drawing picks the texture by
 * the kit's current frame number. Nothing here allocates pixel memory, so freeing only drops
 * texture references.
 */
#include "Game/Bink/wii/BinkTextures.h"

#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Graphics/wii/TextureHandle.h"

#include <cstdint>

namespace
{

constexpr unsigned BINK_PLANE_ALIGN = 128;
constexpr unsigned BINK_MAX_LAYOUT_WIDTH = 1024;

unsigned RoundToPlane(unsigned bytes)
{
    // Rounds up to a multiple of 128: 1 and 128 both give 128, and 129 gives 256.
    return (bytes + BINK_PLANE_ALIGN - 1) / BINK_PLANE_ALIGN * BINK_PLANE_ALIGN;
}

} // namespace

unsigned char BinkAlphaByte(float alpha)
{
    if (alpha >= 0.99f)
        return 255;
    if (alpha <= 0.01f)
        return 0;
    // Adding 0.5 rounds to the nearest byte, so an alpha of 0.5 gives 128.
    return static_cast<unsigned char>(255.0f * alpha + 0.5f);
}

bool Create_Bink_textures(BINKTEXTURESET* set)
{
    BINKFRAMEBUFFERS& buffers = set->bink_buffers;
    // The upper limit on the frame count also keeps the loop below inside the textures array.
    if (buffers.Width > BINK_MAX_LAYOUT_WIDTH || buffers.TotalFrames < 1 || buffers.TotalFrames > BINKMAXFRAMEBUFFERS)
        return false;
    const unsigned planeBytes =
        RoundToPlane(TextureHandle::CalcMipSize(int(buffers.Width), int(buffers.Height), FORMAT_R5G6B5));
    set->framesize = planeBytes;
    RenderTarget* target = VisualFxImageSpace::Instance().fullScreenTarget;
    const Texture* parent = target ? target->GetTexture() : nullptr;
    const TextureHandle* parentHandle = parent ? static_cast<const TextureHandle*>(parent->handle) : nullptr;
    if (!parentHandle || !parentHandle->buffer)
        return false;
    // Bytes to skip to reach the next 128-byte boundary: an address with remainder 32 needs 96.
    // The outer remainder turns 128 into 0 for an address that is already aligned.
    const unsigned start =
        unsigned((BINK_PLANE_ALIGN - reinterpret_cast<uintptr_t>(parentHandle->buffer) % BINK_PLANE_ALIGN) %
                 BINK_PLANE_ALIGN);
    // Computed in 64 bits, so the product cannot wrap and pass the size test by mistake.
    if (uint64_t(start) + uint64_t(planeBytes) * unsigned(buffers.TotalFrames) > parentHandle->CalcTotalBytes())
        return false;
    set->base_ptr = parentHandle->buffer + start;
    for (int i = 0; i < buffers.TotalFrames; ++i)
    {
        // The texture offset counts from the parent's buffer and so includes start, while the
        // kit's address below counts from base_ptr, which already does; both name the same bytes.
        Texture* texture = TextureManager::Instance().CreateRenderTarget(
            int(buffers.Width), int(buffers.Height), FORMAT_R5G6B5, target, start + planeBytes * unsigned(i));
        if (!texture)
        {
            // Slots not reached yet are null and are skipped, so a partly built set can be freed.
            Free_Bink_textures(set);
            return false;
        }
        set->textures[i] = texture;
        buffers.Frames[i].Buffer = set->base_ptr + planeBytes * unsigned(i);
        buffers.Frames[i].BufferBytes = planeBytes;
    }
    return true;
}

void Draw_Bink_textures(BINKTEXTURESET* set, unsigned width, unsigned height, int premultiply, float x, float y,
                        float xScale, float yScale, float alpha)
{
    const int index = set->bink_buffers.FrameNum;
    // A frame number outside the array, or a slot without a texture, draws nothing.
    Texture* texture = index >= 0 && index < BINKMAXFRAMEBUFFERS ? set->textures[index] : nullptr;
    if (!texture)
        return;
    // Goes through the byte form, so an alpha of 0.995 is drawn as exactly 1.
    const float a = BinkAlphaByte(alpha) / 255.0f;
    Color color = Color::WHITE;
    if (premultiply)
        color.red = color.green = color.blue = a;
    color.alpha = a;
    set->drawing = true;
    ::Render2d::Instance().RenderQuad(FRect(x, y, float(width) * xScale, float(height) * yScale), texture, color,
                                      FRect(0.0f, 0.0f, 1.0f, 1.0f), true);
    set->drawing = false;
}

void Free_Bink_textures(BINKTEXTURESET* set)
{
    for (Texture*& texture : set->textures)
    {
        if (texture)
            texture->RemoveReference();
        texture = nullptr;
    }
}
