#pragma once
// The device-side texture object behind every texture: the pipe's texture
// object over texel memory (all mip levels, largest first), the palette
// slot of a palettised texture, the draw-sync token of its last draw, and
// the sampler values last given to the object.

#include "Console/GX/GX.h"
#include "Library/Graphics/3d/AttributeDescription.h"
#include "Library/Graphics/Image.h"

#include <atomic>
#include <cstdint>

struct IRect;

class TextureHandle
{
public:
    TextureHandle(int width, int height, ImageFormat format, int mipLevels, bool allocate);
    ~TextureHandle();
    TextureHandle(const TextureHandle&) = delete;
    TextureHandle& operator=(const TextureHandle&) = delete;

    void AllocMemory();
    // Uses foreign texel memory (not owned).
    void SetBuffer(unsigned char* data);
    // Initialises the texture object over the buffer and loads it into map 0.
    void OnBufferSet();
    void SetLut(int slot);
    int CalcMipLevels(int levels) const;
    // The pipe's bytes of one level of that size.
    static uint32_t CalcMipSize(int width, int height, ImageFormat format);
    uint32_t CalcTotalBytes() const;
    // Bytes of the levels before `level`; the level's size out.
    uint32_t LevelOffset(int level, int& w, int& h) const;
    void Bind(int map);
    void Unbind() { isBoundTo = -1; }
    void SetFilter(GXTexFilter minFilter, GXTexFilter magFilter);
    void SetAnIso(GXAnisotropy anisotropy);
    void SetWrapMode(GXTexWrapMode u, GXTexWrapMode v);
    // The texel address of the rectangle's corner in a level (linear
    // arithmetic over the tiled data); null for a level it does not have.
    unsigned char* Lock(IRect& rect, int level, LockFlag flag, int& pitch);
    void Unlock(int level);

    GXTexObj texObj{};
    unsigned char* buffer = nullptr;
    unsigned char* bufferToFree = nullptr;
    int mipLevels;
    int lut = -1;
    ImageFormat format;
    // Written by the drawing thread, read by the loader thread.
    std::atomic<uint32_t> renderToken{0};
    int isBoundTo = -1;
    int minFilter = -1;
    int magFilter = -1;
    int anisotropy = -1;
    int wrapModeU = -1;
    int wrapModeV = -1;
    bool widthIsPow2;
    bool heightIsPow2;
    int width;
    int height;
};
