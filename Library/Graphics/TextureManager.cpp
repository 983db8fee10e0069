/*
 * Finds, loads, creates and lists the shared textures. Load looks a lowercased path up in the
 * list, then either decodes a picture file into images copied to device storage, or brings a TIMG
 * file into memory that the device reads in place, through the resource manager or at once.
 * CreateTexture is the common step that settles format, size and device handle, and its callers
 * mark the texture ready once its pixels are there. The list holds plain pointers without
 * references: a texture's destructor calls Destroy, which unlists it and releases its handles. One
 * lock guards the list and is taken again by nested calls.
 */
#include "Library/Graphics/TextureManager.h"

#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/File/Filename.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/ImageReader.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureUtil.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Util/IRect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

// Static, so that a texture's destructor can ask it without touching a manager that has already
// ended.
bool TextureManager::alive = false;

namespace
{

String Lower(const String& text)
{
    String lower = text;
    lower.ToLower();
    return lower;
}

int NextPowerOf2(int n)
{
    int p = 1;
    // The bound stops the shift before it overflows an int. 100 gives 128, 128 stays 128, and
    // anything below 2 gives 1.
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

void DeleteImages(std::vector<Image*>& images)
{
    for (Image* image : images)
        delete image;
    images.clear();
}

// An 8-bit picture with a 32-bit palette of bytes R, G, B, A (a TGA): the
// device's index textures take one 16-bit table, so it becomes A8R8G8B8.
Image* ExpandTruecolorPalette(const Image& image)
{
    Image* direct = new Image;
    direct->Create(image.width, image.height, FORMAT_A8R8G8B8, true, PALETTEFORMAT_NONE);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const unsigned index = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.stride) + static_cast<size_t>(x)];
            const unsigned char* entry = image.palette + index * 4;
            unsigned char* out = direct->pixels + static_cast<size_t>(y) * static_cast<size_t>(direct->stride) + static_cast<size_t>(x) * 4;
            // paletteLength counts bytes: with 768 of them index 191 is the last one inside (191 *
            // 4 + 4 = 768), and index 192 becomes transparent black without its entry being read.
            const bool inside = index * 4 + 4 <= image.paletteLength;
            out[0] = inside ? entry[3] : 0;
            out[1] = inside ? entry[0] : 0;
            out[2] = inside ? entry[1] : 0;
            out[3] = inside ? entry[2] : 0;
        }
    return direct;
}

} // namespace

TextureManager::TextureManager()
{
    textures.reserve(1024);
    alive = true;
}

TextureManager::~TextureManager() { alive = false; }

void TextureManager::Init()
{
    // Kept in lower case because GetDataPath compares them with a lowercased name.
    commonPath = Lower(FileSystem::Instance().DecodePath("<CP>/"));
    platformPath = Lower(FileSystem::Instance().DecodePath("<PP>/"));
    if (Texture* placeholder = LoadMissingTexture())
        placeholder->RemoveReference(); // the manager keeps the creation reference
}

void TextureManager::Exit()
{
    // The member is cleared before the reference goes, so nobody can be handed the placeholder
    // while it is being destroyed.
    Texture* placeholder = missingTexture;
    missingTexture = nullptr;
    if (placeholder)
        placeholder->RemoveReference();
    ScopedLock<CriticalSection> guard(lock);
    // This releases no texture, as the list owns none. Textures still held elsewhere find
    // themselves unlisted when they end, which Destroy accepts.
    textures.clear();
    commonPath.Free();
    platformPath.Free();
}

void TextureManager::List(Texture* texture)
{
    ScopedLock<CriticalSection> guard(lock);
    // No reference is added: the entry is valid until the texture's destructor removes it through
    // Destroy.
    textures.push_back(texture);
}

String TextureManager::GetDataPath(const char* name) const
{
    const String decoded = FileSystem::Instance().DecodePath(name ? name : "");
    const String lower = Lower(decoded);
    String candidate = decoded;
    // An empty common path, as before Init, must not count as a prefix of every name. The match is
    // made in lower case, but the rest of the name is cut from the decoded text, which has the
    // same length.
    if (commonPath.c_str()[0] && lower.StartsWith(commonPath.c_str()))
        candidate = platformPath + String(decoded.c_str() + std::strlen(commonPath.c_str()));
    const String timg = Filename::ChangeFilenameExt(candidate.c_str(), "timg");
    // The platform directory is used just for the TIMG variant. When that does not exist, the
    // result is the decoded name, not the candidate.
    if (FileSystem::Instance().FileExists(timg.c_str(), false))
        return timg;
    return decoded;
}

int TextureManager::FindIndex(const char* name) const
{
    if (!name)
        return -1;
    ScopedLock<CriticalSection> guard(lock);
    // Unnamed textures are passed over, so an empty name finds nothing. The index holds only while
    // the lock does, because Destroy moves the last entry into the gap it makes.
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i]->GetName()[0] && strcasecmp(textures[i]->GetName(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

int TextureManager::FindIndex(const Texture* texture) const
{
    ScopedLock<CriticalSection> guard(lock);
    const auto found = std::find(textures.begin(), textures.end(), texture);
    return found == textures.end() ? -1 : static_cast<int>(found - textures.begin());
}

Texture* TextureManager::Get(int index)
{
    ScopedLock<CriticalSection> guard(lock);
    if (index < 0 || index >= static_cast<int>(textures.size()))
        return nullptr;
    // The reference is for the caller, who must release it. It is added under the lock, together
    // with the range check that also turns FindIndex's -1 into null.
    textures[static_cast<size_t>(index)]->AddReference();
    return textures[static_cast<size_t>(index)];
}

Texture* TextureManager::Find(const char* name)
{
    // Held across both calls so that the index cannot go stale between them. FindIndex and Get
    // take the lock again on the same thread, so it has to be a recursive one.
    ScopedLock<CriticalSection> guard(lock);
    return Get(FindIndex(name));
}

Texture* TextureManager::Load(const char* fileName, int mipLevels, bool asynchron, bool tryDifferentLocations,
                              bool loadMissing, RequestPriority priority, HeapHint hint, int heapId,
                              unsigned memOverflowAction)
{
    // Held for the whole load, so two threads asking for the same path cannot both miss in Find
    // and create it twice.
    ScopedLock<CriticalSection> guard(lock);
    LoadRequest request;
    request.fileName = fileName ? fileName : "";
    request.asynchron = asynchron;
    request.tryDifferentLocations = tryDifferentLocations;
    request.loadMissing = loadMissing;
    request.hint = hint;
    // At the limit the older half is dropped in one go, which spares shifting the whole record on
    // each further request. Null names are recorded too, as empty ones.
    if (requests.size() >= MAX_RECORDED)
        requests.erase(requests.begin(), requests.begin() + MAX_RECORDED / 2);
    requests.push_back(request);
    if (!fileName)
        return nullptr;

    const String path = Lower(tryDifferentLocations ? GetDataPath(fileName) : String(fileName));
    // Textures are listed before their data arrives, so the one found here may still be loading.
    // It comes with a reference for the caller.
    if (Texture* found = Find(path.c_str()))
        return found;
    const auto missing = [&]() { return loadMissing ? LoadMissingTexture() : nullptr; };

    if (ImageReader::GetImageFormat(path.c_str()) != ImageReader::TYPE_TIMG)
    {
        // Pictures that need decoding are loaded on the main thread alone. Other threads get the
        // placeholder or null.
        if (!IsMainThread())
            return missing();
        std::vector<Image*> images;
        if (!LoadImages(path.c_str(), mipLevels, images))
            return missing();
        Texture* texture = Create(images);
        // Create has copied the texels into device storage, so the images are no longer needed,
        // whether it succeeded or not.
        DeleteImages(images);
        if (!texture)
            return missing();
        texture->SetFilename(path.c_str());
        // This name is what Find compares, so it must be the same lowercased path that was looked
        // up above.
        texture->SetName(path.c_str());
        return texture;
    }

    unsigned length = FileSystem::Instance().FileLength(path.c_str(), true);
    if (length == 0)
    {
        Warning("Failed to detect filesize of image '%s', using default texture instead!\n", path.c_str());
        return missing();
    }
    // Rounded up to a multiple of 32: 100 becomes 128, and 128 stays.
    length = (length + 31u) & ~31u;
    Texture* texture = new Texture(length);
    texture->width = texture->height = 1;
    texture->format = FORMAT_A8R8G8B8;
    texture->mipLevels = mipLevels;
    texture->useAlpha = true;
    texture->SetFilename(path.c_str());
    texture->SetName(path.c_str());
    texture->memOverflowAction = static_cast<int>(memOverflowAction);
    List(texture);

    // Without the resource manager nothing would ever deliver the file.
    if (asynchron && !ResourceManager::Instance().IsInit())
        asynchron = false;
    if (asynchron)
    {
        Resource* resource = texture;
        ResourceManager::Instance().LoadResourceData(resource, path.c_str(), priority, hint, heapId);
        // The base pointer is tested again after the call, and the texture is returned only while
        // it is still set. Its pixels may arrive later, through OnDataLoaded.
        return resource ? texture : nullptr;
    }

    File* file = FileSystem::Instance().OpenRead(path.c_str(), FileSystem::OPEN_DIRECT);
    if (!file)
    {
        Error("Failed to open texture file '%s'\n", path.c_str());
        texture->RemoveReference(); // unlisted with it
        // Callers must expect null here even with loadMissing set, since this path does not use
        // the placeholder.
        return nullptr;
    }
    // Off the main thread the file goes into a resource heap's block when there is room.
    if (!IsMainThread() && ResourceManager::Instance().AllocHeapMemory(texture, HEAPHINT_MEM2, 0))
    {
        unsigned char* block = texture->MovableMemory::Lock();
        // The block was sized when the file length was first asked for. The smaller of the two
        // lengths keeps the read inside it.
        const unsigned fileLength = std::min(file->Length(), length);
        const bool complete = file->Read(block, fileLength) == fileLength;
        texture->MovableMemory::Unlock();
        FileSystem::Instance().Close(file);
        // Null data tells OnDataLoaded to interpret the block in place. It sets dataWasSet on
        // success, so the test below catches a short read and a failed parse alike.
        if (complete)
            texture->OnDataLoaded(nullptr, 0);
        if (!texture->dataWasSet)
        {
            texture->RemoveReference();
            return missing();
        }
        texture->SetState(RESOURCE_STATE_READY);
        return texture;
    }
    // The alignment must match the aligned delete in the texture's destructor.
    unsigned char* buffer = static_cast<unsigned char*>(::operator new[](length, std::align_val_t(32)));
    std::memset(buffer, 0, length);
    const unsigned read = file->Read(buffer, length);
    FileSystem::Instance().Close(file);
    // The texture takes the buffer over before the parse, so releasing the texture on failure
    // frees the buffer as well.
    texture->memoryBuffer = buffer;
    texture->memoryLength = read;
    if (!UseMemoryAsTexture(texture, buffer, read, texture->pixelOffset, texture->additionalPixelOffset))
    {
        texture->RemoveReference();
        return missing();
    }
    texture->SetState(RESOURCE_STATE_READY);
    return texture;
}

int TextureManager::CalcMipLevels(int width, int height, int request)
{
    // Any request but 0 is taken as it stands. For 0 the levels are counted until one side reaches
    // 1: 64x16 goes through 32x8, 16x4 and 8x2 to 4x1, which makes 5.
    if (request != 0)
        return request;
    int levels = 1;
    while (width > 1 && height > 1)
    {
        width /= 2;
        height /= 2;
        ++levels;
    }
    return levels;
}

bool TextureManager::SupportsFormat(ImageFormat format) const
{
    const RenderDevice* device = GraphicsManager::Instance().renderDevice;
    return device && device->SupportsFormat(format);
}

// Gives the format an unsupported one is replaced by, or -1 when there is no replacement, which is
// why the result is an int.
int TextureManager::IsFormatConvertable(ImageFormat format)
{
    switch (format)
    {
    case FORMAT_I8:
    case FORMAT_R5G5B5:
    case FORMAT_RGB5A3:
    case FORMAT_FLOAT_A16R16G16B16:
    case FORMAT_FLOAT_A32R32G32B32:
        return FORMAT_A8R8G8B8;
    default:
        return -1;
    }
}

// Gives an existing texture, or a new listed one, a device handle. The format and sides stored are
// those the device got, which may differ from the request. The texture is not marked ready here,
// since its pixels may still have to be filled in.
Texture* TextureManager::CreateTexture(int width, int height, ImageFormat format, int mipLevels, bool renderTarget,
                                       bool useAlpha, Texture* existing, bool allocate)
{
    const int levels = CalcMipLevels(width, height, mipLevels);
    if (existing)
        existing->mipLevels = levels;
    if (!SupportsFormat(format))
    {
        const int converted = IsFormatConvertable(format);
        if (converted < 0)
        {
            Error("TextureManager: format %d is neither supported nor convertible\n", static_cast<int>(format));
            return nullptr;
        }
        format = static_cast<ImageFormat>(converted);
    }
    // The device takes textures of any size only with one level.
    if (levels > 1)
    {
        // 100x60 with several levels becomes 128x64, while a single level keeps its exact size.
        width = NextPowerOf2(width);
        height = NextPowerOf2(height);
    }
    PushHint(HEAPHINT_MEM1, false);
    void* handle = GraphicsManager::Instance().CreateTexture(width, height, format, levels, renderTarget, allocate);
    // Popped before the handle is tested, so the hint stack is balanced on failure too.
    PopHint();
    if (!handle)
        return nullptr;
    Texture* texture = existing;
    // The object is made only after the device has agreed, so a failure leaves no empty texture in
    // the list.
    if (!texture)
    {
        texture = new Texture;
        texture->mipLevels = levels;
        List(texture);
    }
    // A handle already in an existing texture is overwritten, not destroyed. UseMemoryAsTexture
    // therefore destroys the old ones before it calls.
    texture->handle = handle;
    texture->width = width;
    texture->height = height;
    texture->format = format;
    texture->useAlpha = useAlpha;
    return texture;
}

Texture* TextureManager::Create(int width, int height, ImageFormat format, int mipLevels)
{
    Texture* texture = CreateTexture(width, height, format, mipLevels, false, true, nullptr, true);
    if (texture)
        texture->SetState(RESOURCE_STATE_READY);
    return texture;
}

Texture* TextureManager::Create(const std::vector<Image*>& images)
{
    if (images.empty() || !images[0])
        return nullptr;
    const Image& first = *images[0];
    // The first image decides size, format and alpha, and the number of images is the number of
    // levels.
    Texture* texture = CreateTexture(first.width, first.height, first.format, static_cast<int>(images.size()), false,
                                     first.GetUseAlpha(), nullptr, true);
    if (!texture)
        return nullptr;
    for (size_t level = 0; level < images.size(); ++level)
        texture->Fill(*images[level], static_cast<int>(level), IRect(), 0, 0);
    // Set after the last Fill, so that ready means that the copying is over.
    texture->SetState(RESOURCE_STATE_READY);
    return texture;
}

Texture* TextureManager::CreateRenderTarget(int width, int height, ImageFormat format)
{
    Texture* texture = CreateTexture(width, height, format, 1, true, true, nullptr, true);
    if (texture)
        texture->SetState(RESOURCE_STATE_READY);
    return texture;
}

Texture* TextureManager::CreateRenderTarget(int width, int height, ImageFormat format, RenderTarget* parent,
                                            unsigned offset)
{
    Texture* parentTexture = parent ? parent->GetTexture() : nullptr;
    RenderDevice* device = GraphicsManager::Instance().renderDevice;
    if (!parentTexture || !parentTexture->handle || !device)
        return nullptr;
    // The view reads the parent's device texture at the offset. No reference to the parent is
    // taken here.
    void* handle = device->CreateTextureView(parentTexture->handle, offset, width, height, format);
    if (!handle)
        return nullptr;
    Texture* texture = new Texture;
    texture->handle = handle;
    texture->width = width;
    texture->height = height;
    texture->format = format;
    texture->useAlpha = true;
    texture->SetState(RESOURCE_STATE_READY);
    List(texture);
    return texture;
}

bool TextureManager::LoadImages(const char* name, int mipLevels, std::vector<Image*>& images)
{
    Image* first = ImageReader::Instance().ReadImage(name);
    if (!first)
        return false;
    images.push_back(first);
    const int levels = CalcMipLevels(first->width, first->height, mipLevels);
    for (int level = 1; level < levels; ++level)
    {
        char levelName[512];
        // Level files carry the number after the full name: level 1 of a.tga is a.tga1.
        std::snprintf(levelName, sizeof levelName, "%s%d", name, level);
        // The first gap ends the chain, so that an image's index in the vector is also its level.
        // A shorter chain is no failure.
        if (!FileSystem::Instance().FileExists(levelName, true))
            break;
        Image* image = ImageReader::Instance().ReadImage(levelName);
        if (!image)
            break;
        images.push_back(image);
    }
    // The loop variable is a reference to the pointer, so the expanded image takes the old one's
    // place in the vector.
    for (Image*& image : images)
        if (image->format == FORMAT_I8 && image->paletteFormat == PALETTEFORMAT_A8R8G8B8 && image->palette)
        {
            Image* direct = ExpandTruecolorPalette(*image);
            delete image;
            image = direct;
        }
    return true;
}

bool TextureManager::LoadImages(unsigned char* data, unsigned size, const char* name, int, std::vector<Image*>& images)
{
    Image* image = ImageReader::Instance().ReadImage(data, size, name);
    if (!image)
        return false;
    if (image->format == FORMAT_I8 && image->paletteFormat == PALETTEFORMAT_A8R8G8B8 && image->palette)
    {
        Image* direct = ExpandTruecolorPalette(*image);
        delete image;
        image = direct;
    }
    images.push_back(image);
    return true;
}

bool TextureManager::InterpretMemoryAsImages(unsigned char* data, unsigned size, int, std::vector<Image*>& images,
                                             int& groupCount, const char* name)
{
    return ImageReader::Instance().InterpretImages(data, size, images, groupCount, name);
}

Texture* TextureManager::LoadMissingTexture()
{
    if (missingTexture)
    {
        // Each call hands out a reference of its own. The manager keeps the one from creation, so
        // the count is 2 after the first call.
        missingTexture->AddReference();
        return missingTexture;
    }
    // It lives as long as the manager: from the low end, away from the
    // short-lived blocks a screen takes from the top.
    PushHeapAllocDirection(HEAPALLOC_DIRECTION_LEFT);
    Texture* texture = CreateTexture(4, 4, FORMAT_A8R8G8B8, 1, false, false, nullptr, true);
    PopHeapAllocDirection();
    if (!texture)
        return nullptr;
    // CreateTexture fails without a device, so the pointer cannot be null here.
    RenderDevice* device = GraphicsManager::Instance().renderDevice;
    IRect all(0, 0, 4, 4);
    int pitch = 0;
    if (unsigned char* texels = static_cast<unsigned char*>(device->LockTexture(texture->handle, 0, all, LOCKFLAG_SAFE, pitch)))
    {
        // Packed A, R pairs then G, B pairs: opaque red.
        std::memset(texels, 0xFF, 32);
        std::memset(texels + 32, 0x00, 32);
        device->UnlockTexture(texture->handle, 0);
    }
    texture->SetState(RESOURCE_STATE_READY);
    texture->SetName("missing texture");
    missingTexture = texture;
    texture->AddReference();
    return texture;
}

// Called from the texture's destructor. It also serves textures that were never listed or that
// Exit has unlisted: their handles are released all the same.
void TextureManager::Destroy(Texture* texture)
{
    ScopedLock<CriticalSection> guard(lock);
    const auto found = std::find(textures.begin(), textures.end(), texture);
    if (found != textures.end())
    {
        *found = textures.back();
        // The last entry has filled the gap, which avoids shifting the list but changes its order
        // and the indices handed out before.
        textures.pop_back();
    }
    if (texture == missingTexture)
        missingTexture = nullptr;
    GraphicsManager& graphics = GraphicsManager::Instance();
    if (texture->handle)
        graphics.DestroyTexture(texture->handle);
    if (texture->additionalHandle)
        graphics.DestroyTexture(texture->additionalHandle);
    texture->handle = texture->additionalHandle = nullptr;
}

// For data in a passing buffer: the texels are copied into device storage by Fill, so nothing
// refers to the buffer afterwards. The given texture is completed in place, and its holders keep
// their pointer.
bool TextureManager::OnTextureLoadedFromResource(Texture* texture, unsigned char* data, unsigned size, bool isTimg)
{
    std::vector<Image*> images;
    int groups = 1;
    const bool parsed = isTimg ? InterpretMemoryAsImages(data, size, texture->mipLevels, images, groups, texture->GetName())
                               : LoadImages(data, size, texture->GetName(), 0, images);
    bool created = false;
    if (parsed && !images.empty())
    {
        const Image& first = *images[0];
        created = CreateTexture(first.width, first.height, first.format, static_cast<int>(images.size()), false,
                                first.GetUseAlpha(), texture, true) != nullptr;
        if (created)
            for (size_t level = 0; level < images.size(); ++level)
                texture->Fill(*images[level], static_cast<int>(level), IRect(), 0, 0);
    }
    DeleteImages(images);
    return created;
}

// Lets the device read the texels where they lie in data, which must therefore outlive the
// handles. The offsets are reported from the start of data, so that OnMemoryMoved can find the
// pixels again after a move.
bool TextureManager::UseMemoryAsTexture(Texture* texture, unsigned char* data, unsigned size, unsigned& pixelOffset,
                                        unsigned& additionalPixelOffset)
{
    std::vector<Image*> images;
    int groups = 0;
    if (!InterpretMemoryAsImages(data, size, texture->mipLevels, images, groups, texture->GetName()) || images.empty())
    {
        DeleteImages(images);
        return false;
    }
    additionalPixelOffset = 0;
    GraphicsManager& graphics = GraphicsManager::Instance();
    // The old handles go only after a successful parse, so a failed one leaves the texture as it
    // was.
    if (texture->handle)
        graphics.DestroyTexture(texture->handle);
    if (texture->additionalHandle)
        graphics.DestroyTexture(texture->additionalHandle);
    texture->handle = texture->additionalHandle = nullptr;

    // Groups hold equally many images, one after the other: 6 images in 2 groups give 3 levels
    // each, and the second group starts at image 3.
    const int perGroup = static_cast<int>(images.size()) / groups;
    for (int group = 0; group < groups; ++group)
    {
        const Image& top = *images[static_cast<size_t>(group * perGroup)];
        // CreateTexture writes the reduced count back into mipLevels, so the second group gets no
        // more levels than the first.
        int levels = std::min(perGroup, std::max(texture->mipLevels, 1));
        // The device reads every level from the top level's pixels on: no
        // more levels than the file holds behind them.
        const unsigned available = static_cast<unsigned>(data + size - top.pixels);
        while (levels > 1 && TextureUtil::CalcPackedSize(top.width, top.height, top.format, levels) > available)
            --levels;
        if (group == 0)
        {
            // The last argument asks for no storage, as the texels stay in data. On failure the
            // handle is still null from above, and so the method returns false.
            if (!CreateTexture(top.width, top.height, top.format, levels, false, top.GetUseAlpha(), texture, false))
                break;
            for (int level = 0; level < levels; ++level)
                texture->UseMemory(*images[static_cast<size_t>(level)], level);
            pixelOffset = static_cast<unsigned>(top.pixels - data);
        }
        else if (RenderDevice* device = graphics.renderDevice)
        {
            // The second group has pixels of its own and becomes a separate device texture with
            // its own offset.
            texture->additionalHandle = device->CreateTexture(top.width, top.height, top.format, levels, false, false);
            if (texture->additionalHandle)
                device->SetTextureDataPointer(texture->additionalHandle, top.pixels, top.palette,
                                              top.palette ? top.paletteLength : 0, -1);
            additionalPixelOffset = static_cast<unsigned>(top.pixels - data);
        }
    }
    // With one group a companion made by UseMemory for a second palette reads the same pixels, so
    // it must follow the same offset.
    if (groups == 1)
        additionalPixelOffset = pixelOffset;
    // Just the images that describe the data go. The texels lie in data and stay in use by the
    // device.
    DeleteImages(images);
    return texture->handle != nullptr;
}
