/*
 * Ties a resource's bytes to device textures and gives access to their texels. Loaded data reaches
 * OnDataLoaded either in a passing buffer, whose pixels are copied into device storage through
 * Fill, or already in the movable block, where the device reads it in place through UseMemory. In
 * the second case dataWasSet is set, and OnMemoryMoved and OnMemoryFreed then re-point or destroy
 * the device handles as the block changes. Fill works through Lock and Unlock, which allow one
 * locked level at a time. The parsing itself is left to the texture manager.
 */
#include "Library/Graphics/Texture.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Graphics/TextureUtil.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "Library/Util/IRect.h"

#include <algorithm>
#include <memory>
#include <new>
#include <cstring>
#include <strings.h>

Texture::Texture(unsigned blockLength) : MovableMemory(blockLength) { allowsCallbackinThread = true; }

Texture::Texture(const char* name_, int width_, int height_) : MovableMemory(0), width(width_), height(height_), name(name_)
{
    allowsCallbackinThread = true;
}

// The order matters: Unlock needs the handle that Destroy takes away, and memoryBuffer goes last
// because the device textures may point into it. The alive test keeps a texture that outlives the
// manager from calling it.
Texture::~Texture()
{
    if (loadedByResourceSystem)
        ResourceManager::Instance().FreeResource(this);
    if (lockedImage)
        Unlock();
    if (TextureManager::alive)
        TextureManager::Instance().Destroy(this);
    if (memoryBuffer)
        ::operator delete[](memoryBuffer, std::align_val_t(32));
}

Image* Texture::Lock(const IRect& rect, LockFlag flag, int level)
{
    // A mipLevels of 0 still counts as one level, so level 0 can be locked.
    if (lockedImage || !handle || level < 0 || level >= std::max(mipLevels, 1))
        return nullptr;
    // Each level halves the sides but keeps at least one texel: level 5 of a 64x16 texture is 2x1.
    const int levelWidth = std::max(1, width >> level), levelHeight = std::max(1, height >> level);
    IRect area = rect.width > 0 ? rect : IRect(0, 0, levelWidth, levelHeight);
    // The width is positive by now, from the caller or from the level, so just the height needs
    // the test.
    if (area.x < 0 || area.y < 0 || area.height <= 0 || area.x + area.width > levelWidth || area.y + area.height > levelHeight)
        return nullptr;
    RenderDevice* device = GraphicsManager::Instance().renderDevice;
    int pitch = 0;
    unsigned char* texels = device ? static_cast<unsigned char*>(device->LockTexture(handle, level, area, flag, pitch)) : nullptr;
    if (!texels)
        return nullptr;
    lockedImage = new MemoryImage;
    // The image wraps the device's memory without copying it. Its sides are those of the whole
    // level, although its pixels begin at the corner of the locked area.
    lockedImage->Set(levelWidth, levelHeight, pitch, format, texels, useAlpha, PALETTEFORMAT_NONE, nullptr);
    lockedImage->SetPacked(true);
    // What lies from the corner to the end of the level.
    const unsigned levelBytes = TextureUtil::CalcPackedSize(levelWidth, levelHeight, format);
    const unsigned corner = static_cast<unsigned>(area.y) * static_cast<unsigned>(std::max(pitch, 0)) +
                            static_cast<unsigned>(area.x * Image::GetDepth(format) / 8);
    // Unsigned subtraction would wrap for a corner past the end of the level, so the length falls
    // to 0 instead.
    lockedImage->pixelLength = levelBytes > corner ? levelBytes - corner : 0;
    lockedLevel = level;
    return lockedImage;
}

void Texture::Unlock()
{
    if (!lockedImage)
        return;
    // The device must be told the level that was locked, which is why Lock stores it in
    // lockedLevel.
    if (RenderDevice* device = GraphicsManager::Instance().renderDevice)
        device->UnlockTexture(handle, lockedLevel);
    lockedImage->Destroy();
    delete lockedImage;
    lockedImage = nullptr;
}

Image* Texture::ConvertNative(const Image& image) const
{
    if (image.IsPacked())
        return nullptr;
    Image* packed = new Image;
    packed->Create(image.width, image.height, image.format, image.useAlpha, image.paletteFormat);
    // Whole tiles: a level smaller than a tile still fills one.
    const unsigned size = TextureUtil::CalcPackedSize(image.width, image.height, image.format);
    // The replacement comes from new[] like the array it displaces, and the trailing parentheses
    // zero it, so the part of a tile outside a small level holds no stray bytes.
    if (size > packed->pixelLength)
    {
        delete[] packed->pixels;
        packed->pixels = new unsigned char[size]();
        packed->pixelLength = size;
    }
    switch (image.format)
    {
    case FORMAT_R5G6B5:
    case FORMAT_RGB5A3:
        TextureUtil::PackR5G6B5(image, *packed);
        break;
    case FORMAT_A8R8G8B8:
        TextureUtil::PackRGB8(image, *packed);
        break;
    case FORMAT_I8:
        TextureUtil::PackI8(image, *packed);
        break;
    default:
        break;
    }
    return packed;
}

void Texture::Fill(const Image& image, int level, const IRect& rect, int offsetX, int offsetY)
{
    // An image that is already packed gives null here and is used directly. The unique_ptr frees
    // the converted copy on every way out.
    std::unique_ptr<Image> converted(ConvertNative(image));
    const Image& source = converted ? *converted : image;
    const IRect whole = rect.width > 0 ? rect : IRect(0, 0, image.width, image.height);
    Image* target = Lock(IRect(offsetX, offsetY, whole.width, whole.height), LOCKFLAG_SAFE, level);
    if (!target)
        return;
    GraphicsManager& graphics = GraphicsManager::Instance();
    // The question is about the image's format, not the texture's: CreateTexture may have replaced
    // an unsupported format by A8R8G8B8, and the texels must then be converted instead of copied.
    const bool supported = graphics.renderDevice && graphics.renderDevice->SupportsFormat(image.format);
    // The lock starts at the offset: the copy goes to its corner.
    switch (image.format)
    {
    case FORMAT_R5G5B5:
    case FORMAT_R5G6B5:
    case FORMAT_RGB5A3:
    case FORMAT_A8R8G8B8:
    case FORMAT_L8:
    case FORMAT_LA8:
    case FORMAT_L4:
        if (supported)
            TextureUtil::CopyImage(source, *target, whole, 0, 0);
        else if (image.format == FORMAT_R5G5B5)
            TextureUtil::ConvertRGB5ToDirect(source, *target);
        else if (image.format == FORMAT_RGB5A3)
            TextureUtil::ConvertRGB5A3ToDirect(source, *target);
        break;
    case FORMAT_DXT1:
    case FORMAT_DXT3:
    case FORMAT_DXT5:
        if (supported)
            TextureUtil::CopyImage(source, *target, whole, 0, 0);
        break;
    case FORMAT_I8:
        if (supported)
        {
            TextureUtil::CopyImage(source, *target, whole, 0, 0);
            // The levels share one palette per device texture, so it is set once, with level 0. It
            // is taken from the original image, not from the packed copy.
            if (level == 0 && image.palette)
                graphics.renderDevice->SetPalette(handle, image.palette, image.paletteLength, -1);
        }
        else
            TextureUtil::ConvertI8ToDirect(source, *target);
        break;
    default:
        break;
    }
    Unlock();
}

void Texture::UseMemory(const Image& image, int level)
{
    // The device finds the lower levels behind the top level's pixels, so they need no pointer of
    // their own.
    if (level != 0)
        return;
    if (!image.IsPacked())
        Error("Image is not packed: %s\n", GetName());
    RenderDevice* device = GraphicsManager::Instance().renderDevice;
    if (!device || !handle)
        return;
    if (!image.palette || image.paletteFormat == PALETTEFORMAT_R5G6B5)
    {
        device->SetTextureDataPointer(handle, image.pixels, image.palette, image.palette ? image.paletteLength : 0, -1);
        return;
    }
    // Two tables: the first for this texture, the second for a companion over the same pixels.
    device->SetTextureDataPointer(handle, image.pixels, image.palette, image.paletteLength, 0);
    // A companion left from an earlier call is reused and just gets the new pointers.
    if (!additionalHandle)
        additionalHandle = device->CreateTexture(width, height, format, mipLevels, false, false);
    if (additionalHandle)
        device->SetTextureDataPointer(additionalHandle, image.pixels, image.palette, image.paletteLength, 1);
}

void Texture::OnDataLoaded(unsigned char* data, unsigned size)
{
    GlobalSyncPoint::AcquireSafeState();
    TextureManager& manager = TextureManager::Instance();
    bool used = false;
    if (data)
    {
        const String file = GetName();
        const size_t length = std::strlen(file.c_str());
        // The length test keeps the suffix pointer from starting before a name shorter than five
        // characters.
        const bool isTimg = length >= 5 && strcasecmp(file.c_str() + length - 5, ".timg") == 0;
        used = manager.OnTextureLoadedFromResource(this, data, size, isTimg);
    }
    else
    {
        // The base class must be named, because Texture's own Lock with its three parameters hides
        // this one.
        unsigned char* block = MovableMemory::Lock();
        used = manager.UseMemoryAsTexture(this, block, GetLength(), pixelOffset, additionalPixelOffset);
        if (used)
            dataWasSet = true;
        MovableMemory::Unlock();
    }
    if (!used)
    {
        // The parser named the file; those asking whether it failed see it so.
        SetState(RESOURCE_STATE_LOADING_ERROR);
        OnLoadFailed(LOADING_ERROR_UNKNOWN);
    }
    GlobalSyncPoint::ReleaseSafeState();
}

void Texture::OnMemoryMoved(unsigned char* newPtr)
{
    MovableMemory::OnMemoryMoved(newPtr);
    if (GetState() != RESOURCE_STATE_READY)
        return;
    // A ready texture whose block has not been interpreted yet gets its device textures built
    // here. Later moves take the cheaper path below.
    if (!dataWasSet)
    {
        if (TextureManager::Instance().UseMemoryAsTexture(this, newPtr, GetLength(), pixelOffset, additionalPixelOffset))
            dataWasSet = true;
        return;
    }
    RenderDevice* device = GraphicsManager::Instance().renderDevice;
    if (!device)
        return;
    // Offsets count from the start of the block and so survive a move: with pixelOffset 0x40 and a
    // new block at 0x3000, the device reads from 0x3040.
    if (handle)
        device->ResetTextureDataPointer(handle, newPtr + pixelOffset);
    if (additionalHandle)
        device->ResetTextureDataPointer(additionalHandle, newPtr + additionalPixelOffset);
}

void Texture::OnMemoryFreed()
{
    MovableMemory::OnMemoryFreed();
    // Without dataWasSet the handles do not depend on the block, so they are kept.
    if (!dataWasSet)
        return;
    dataWasSet = false;
    GraphicsManager& graphics = GraphicsManager::Instance();
    if (handle)
        graphics.DestroyTexture(handle);
    if (additionalHandle)
        graphics.DestroyTexture(additionalHandle);
    // Cleared so that the manager's Destroy does not release the same handles again when the
    // texture ends.
    handle = additionalHandle = nullptr;
}
