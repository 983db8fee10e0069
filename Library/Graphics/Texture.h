#pragma once
// A texture: a reference-counted, loadable resource whose file image may
// live in a movable block of a resource heap, so that a TIMG file serves as
// the texture's memory without a copy; moves are followed by re-pointing
// the device textures, not by reloading. The texture manager creates,
// shares and lists them.

#include "Library/Graphics/Image.h"
#include "Library/Graphics/3d/AttributeDescription.h"
#include "Library/Memory/MovableMemory.h"
#include "Library/Streaming/Resource.h"
#include "Library/Util/String.h"

struct IRect;

class Texture : public Resource, public MovableMemory
{
public:
    // A texture with a movable block of that many bytes (0: none).
    explicit Texture(unsigned blockLength = 0);
    // Host convenience: a texture known by a name, of that size, without
    // device storage (tests).
    Texture(const char* name_, int width_, int height_);
    ~Texture() override;

    const char* GetName() const { return name.c_str(); }
    void SetName(const char* name_) { name = name_; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    void SetSize(int width_, int height_)
    {
        width = width_;
        height = height_;
    }

    // Copies the image (or the rectangle of it; width 0 or less: all of it)
    // into a level at the offset.
    void Fill(const Image& image, int level, const IRect& rect, int offsetX, int offsetY);
    // The level locked through the device (null when locked already, when
    // the level or rectangle is outside the texture, or the device refuses);
    // the image stays owned by the texture.
    Image* Lock(const IRect& rect, LockFlag flag, int level);
    void Unlock();
    // A packed copy of an unpacked image (the caller owns it); null for a packed one.
    Image* ConvertNative(const Image& image) const;
    // Points the device texture at an image inside the texture's memory (level 0 only).
    void UseMemory(const Image& image, int level);
    bool HasName(const PathId& id) const { return HasFilename(id); }
    void SetUseAlpha(bool use) { useAlpha = use; }

    void OnDataLoaded(unsigned char* data, unsigned size) override;
    void OnMemoryMoved(unsigned char* newPtr) override;
    // The block was taken away while the texture lives (the resource heaps
    // end first): the device textures pointing into it go.
    void OnMemoryFreed() override;

    void* handle = nullptr;
    void* additionalHandle = nullptr;
    unsigned additionalPixelOffset = 0;
    int width = 0;
    int height = 0;
    ImageFormat format = FORMAT_A8R8G8B8;
    int mipLevels = 1;
    Image* lockedImage = nullptr;
    int lockedLevel = 0;
    bool useAlpha = false;
    bool dataWasSet = false;
    unsigned pixelOffset = 0;
    // Host: a file read into a plain buffer (32-byte aligned) that the
    // device textures point into; freed after them.
    unsigned char* memoryBuffer = nullptr;
    unsigned memoryLength = 0;

private:
    String name;
};
