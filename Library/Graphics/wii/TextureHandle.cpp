/*
 * Keeps a texture's pixel memory together with the GX texture object that describes it. The pixels
 * are either allocated here or supplied through SetBuffer, and both ways lead to OnBufferSet,
 * which builds the object and loads it. Filter, anisotropy and wrap setters change the object only
 * when a value differs, then clear isBoundTo so that the next Bind loads it again. Mip levels lie
 * one after another in the buffer, and the size and offset calculations share one walk over them.
 */
#include "Library/Graphics/wii/TextureHandle.h"

#include "Console/OS/OS.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/wii/Convert.h"
#include "Library/Graphics/wii/GraphicsMemory.h"
#include "Library/Math/Math.h"
#include "Library/Util/IRect.h"

TextureHandle::TextureHandle(int width_, int height_, ImageFormat format_, int mipLevels_, bool allocate)
    : mipLevels(mipLevels_), format(format_), widthIsPow2(Math::IsPowerOf2(width_)),
      heightIsPow2(Math::IsPowerOf2(height_)), width(width_), height(height_)
{
    if (allocate)
        AllocMemory();
}

TextureHandle::~TextureHandle()
{
    // Only memory allocated here is freed; a buffer passed to SetBuffer stays with its supplier.
    if (bufferToFree)
        MemoryFree(bufferToFree);
}

void TextureHandle::AllocMemory()
{
    // A level count of 0 must be resolved first, since the byte size is summed over mipLevels.
    mipLevels = CalcMipLevels(mipLevels);
    buffer = bufferToFree = static_cast<unsigned char*>(
        AllocGraphicsMemory(CalcTotalBytes(), HEAPHINT_MEM2, ALLOCGROUP_DEFAULT, ALLOCTYPE_TEXTURES));
    OnBufferSet();
}

void TextureHandle::SetBuffer(unsigned char* data)
{
    if (bufferToFree)
    {
        // The device is told while the old pixels still exist, and only then are they freed.
        if (RenderDevice* device = GraphicsManager::Instance().renderDevice)
            device->DestroyTexture(this, false);
        MemoryFree(bufferToFree);
        bufferToFree = nullptr;
    }
    buffer = data;
    OnBufferSet();
    // The graphics chip reads main memory, so pixels still in the processor's cache must be
    // written out.
    DCFlushRange(buffer, CalcTotalBytes());
}

void TextureHandle::OnBufferSet()
{
    const uint8_t mipmapped = mipLevels != 1;
    if (Image::IsPalettized(format))
        GXInitTexObjCI(&texObj, buffer, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                       Convert::ConvertCIFormat(format), GX_CLAMP, GX_CLAMP, mipmapped, 0);
    else
        GXInitTexObj(&texObj, buffer, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                     Convert::ConvertFormat(format), GX_CLAMP, GX_CLAMP, mipmapped);
    // Initialising the object drops its palette, so a slot chosen earlier is set again. A negative
    // slot means none.
    if (lut >= 0)
        GXInitTexObjTlut(&texObj, static_cast<uint32_t>(lut));
    if (mipmapped)
        GXInitTexObjLOD(&texObj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, static_cast<float>(mipLevels - 1), -1.0f, 1,
                        1, GX_ANISO_1);
    // The object was set up anew: what it holds is no longer what was cached.
    minFilter = magFilter = anisotropy = wrapModeU = wrapModeV = -1;
    isBoundTo = -1;
    Bind(0);
}

void TextureHandle::SetLut(int slot)
{
    lut = slot;
    GXInitTexObjTlut(&texObj, static_cast<uint32_t>(slot));
}

// Zero asks for the full chain down to 1x1: 64x16 gives 7 levels, with the height staying at 1
// after the fifth.
int TextureHandle::CalcMipLevels(int levels) const
{
    if (levels != 0)
        return levels;
    int count = 1;
    for (int w = width, h = height; w > 1 || h > 1; ++count)
    {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return count;
}

uint32_t TextureHandle::CalcMipSize(int w, int h, ImageFormat format)
{
    const uint32_t pipeFormat = Image::IsPalettized(format)
                                    ? static_cast<uint32_t>(Convert::ConvertCIFormat(format))
                                    : static_cast<uint32_t>(Convert::ConvertFormat(format));
    return GXGetTexBufferSize(static_cast<uint16_t>(w), static_cast<uint16_t>(h), pipeFormat, 0, 0);
}

// Also returns the level's size in w and h. For a 64x64 texture with 16 bits per pixel, level 2
// starts at 8192 + 2048 = 10240. Passing the level count itself yields the total size.
uint32_t TextureHandle::LevelOffset(int level, int& w, int& h) const
{
    uint32_t offset = 0;
    w = width;
    h = height;
    for (int l = 0; l < level; ++l)
    {
        offset += CalcMipSize(w, h, format);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return offset;
}

uint32_t TextureHandle::CalcTotalBytes() const
{
    int w, h;
    return LevelOffset(mipLevels, w, h);
}

void TextureHandle::Bind(int map)
{
    if (isBoundTo == map)
        return;
    isBoundTo = map;
    // A negative map is just recorded and loads nothing.
    if (map >= 0)
        GXLoadTexObj(&texObj, static_cast<GXTexMapID>(map));
}

void TextureHandle::SetFilter(GXTexFilter min, GXTexFilter mag)
{
    if (min == minFilter && mag == magFilter)
        return;
    minFilter = min;
    magFilter = mag;
    GXInitTexObjFilter(&texObj, min, mag);
    // The pipe holds a copy of the object, so the change shows only after another load.
    isBoundTo = -1;
}

void TextureHandle::SetAnIso(GXAnisotropy value)
{
    if (value == anisotropy)
        return;
    anisotropy = value;
    GXInitTexObjMaxAniso(&texObj, value);
    isBoundTo = -1;
}

void TextureHandle::SetWrapMode(GXTexWrapMode u, GXTexWrapMode v)
{
    // GX can repeat or mirror only power-of-two sizes. Clamping before the comparison keeps
    // repeated requests from rebuilding the object.
    if (!widthIsPow2)
        u = GX_CLAMP;
    if (!heightIsPow2)
        v = GX_CLAMP;
    if (u == wrapModeU && v == wrapModeV)
        return;
    wrapModeU = u;
    wrapModeV = v;
    GXInitTexObjWrapMode(&texObj, u, v);
    isBoundTo = -1;
}

unsigned char* TextureHandle::Lock(IRect& rect, int level, LockFlag, int& pitch)
{
    // On failure rect and pitch are left untouched.
    if (!buffer || level < 0 || level >= mipLevels)
        return nullptr;
    int w, h;
    const uint32_t offset = LevelOffset(level, w, h);
    const int bits = Image::GetDepth(format);
    pitch = w * bits / 8;
    const int bytesPerPixel = (bits + 7) / 8;
    return buffer + offset + rect.x * bytesPerPixel + rect.y * pitch;
}

void TextureHandle::Unlock(int)
{
    // All levels are flushed, whichever one was locked.
    if (buffer)
        DCFlushRange(buffer, CalcTotalBytes());
}
