#pragma once
// Creates textures, loads them by name with sharing, maps common-data names
// to the platform's TIMG files, falls back to a 4 x 4 placeholder for
// missing files and creates render-target textures. The list holds no
// reference: a texture leaves it when it dies. Load and Destroy hold the
// manager's lock; image files other than TIMG load only on the main thread.

#include "Console/OS/HostAllocator.h"
#include "Library/Base/Singleton.h"
#include "Library/Graphics/Image.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/RequestTypes.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/String.h"

#include <vector>

class RenderTarget;
class Texture;
class PathId;

class TextureManager : public Singleton<TextureManager>
{
public:
    struct LoadRequest
    {
        HostString fileName;
        bool asynchron = false;
        bool tryDifferentLocations = false;
        bool loadMissing = false;
        HeapHint hint = HEAPHINT_MEM1;
    };

    TextureManager();
    ~TextureManager() override;

    void Init();
    void Exit();
    // (name, mip levels, asynchronous, platform path, placeholder when
    // missing, priority, heap hint, heap id, overflow action): the texture
    // with one reference for the caller, or null.
    Texture* Load(const char* fileName, int mipLevels, bool asynchron, bool tryDifferentLocations, bool loadMissing,
                  RequestPriority priority, HeapHint hint, int heapId, unsigned memOverflowAction);
    // The file Load reads for a name: the platform's TIMG of a common-data
    // name when it exists, else the decoded name.
    String GetDataPath(const char* name) const;
    // With a reference added, or null.
    Texture* Find(const char* name);
    int FindIndex(const char* name) const;
    int FindIndex(const Texture* texture) const;
    Texture* Get(int index);
    int Count() const { return static_cast<int>(textures.size()); }

    Texture* Create(int width, int height, ImageFormat format, int mipLevels);
    Texture* Create(const std::vector<Image*>& images);
    Texture* CreateRenderTarget(int width, int height, ImageFormat format);
    // A one-level texture over another render target's storage from the
    // byte offset on (null, reported, when it does not fit there).
    Texture* CreateRenderTarget(int width, int height, ImageFormat format, RenderTarget* parent, unsigned offset);
    Texture* CreateTexture(int width, int height, ImageFormat format, int mipLevels, bool renderTarget, bool useAlpha,
                           Texture* existing, bool allocate);
    static int CalcMipLevels(int width, int height, int request);

    bool LoadImages(const char* name, int mipLevels, std::vector<Image*>& images);
    bool LoadImages(unsigned char* data, unsigned size, const char* name, int mipLevels, std::vector<Image*>& images);
    bool InterpretMemoryAsImages(unsigned char* data, unsigned size, int mipLevels, std::vector<Image*>& images,
                                 int& groupCount, const char* name = nullptr);
    Texture* LoadMissingTexture();
    void Destroy(Texture* texture);
    bool SupportsFormat(ImageFormat format) const;
    // A8R8G8B8 for formats the device lacks but can take converted; -1 for none.
    static int IsFormatConvertable(ImageFormat format);
    // False when the data gives no device texture.
    bool OnTextureLoadedFromResource(Texture* texture, unsigned char* data, unsigned size, bool isTimg);
    // The TIMG file in data becomes the texture's memory; false (nothing
    // changed) when it is not a valid file.
    bool UseMemoryAsTexture(Texture* texture, unsigned char* data, unsigned size, unsigned& pixelOffset,
                            unsigned& additionalPixelOffset);

    Texture* missingTexture = nullptr;
    String commonPath;
    String platformPath;

    // Host addition for tests: the requests so far (the last MAX_RECORDED).
    // In host memory: the record is trimmed in play, and must not free the
    // names it took from the string heap during one-time initialisation.
    std::vector<LoadRequest, HostAllocator<LoadRequest>> requests;
    static constexpr size_t MAX_RECORDED = 1024;
    // Host: whether the singleton is alive (textures dying at exit check it).
    static bool alive;

private:
    void List(Texture* texture);

    std::vector<Texture*> textures;
    mutable CriticalSection lock;
};
