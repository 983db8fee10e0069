#pragma once
// Loads or shares textures by path. Least form until the rendering core is
// built: nothing is decoded; a texture object is shared per name, a missing
// file gives null unless a placeholder was asked for, and the requests are
// recorded for tests.

#include "Library/Base/Singleton.h"
#include "Library/Graphics/Image.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/RequestTypes.h"
#include "Library/Util/String.h"

#include <vector>

class RenderTarget;
class Texture;

class TextureManager : public Singleton<TextureManager>
{
public:
    static constexpr int PLACEHOLDER_SIZE = 64;

    struct LoadRequest
    {
        String fileName;
        bool asynchron = false;
        bool tryDifferentLocations = false;
        bool loadMissing = false;
        HeapHint hint = HEAPHINT_MEM1;
    };

    ~TextureManager() override;

    void Init();
    // The texture of that name with one reference for the caller (released
    // with RemoveReference); null when the file is missing and no placeholder
    // was asked for.
    Texture* Load(const char* fileName, int mipLevels, bool asynchron, bool tryDifferentLocations,
                  bool loadMissing, RequestPriority priority, HeapHint hint, int heapId,
                  unsigned memOverflowAction);

    // A texture the frame buffer can be copied into, with device storage of
    // its own (one level), or viewing a render target's storage from the byte
    // offset on (null, reported, when it does not fit there). Listed; one
    // reference for the caller.
    Texture* CreateRenderTarget(int width, int height, ImageFormat format);
    Texture* CreateRenderTarget(int width, int height, ImageFormat format, RenderTarget* parent, unsigned offset);

    // Host additions for tests: the requests so far, and the size given to
    // textures made from now on.
    std::vector<LoadRequest> requests;
    static constexpr size_t MAX_RECORDED = 1024;
    int defaultWidth = PLACEHOLDER_SIZE;
    int defaultHeight = PLACEHOLDER_SIZE;

private:
    // The manager keeps one reference of every texture it made.
    std::vector<Texture*> textures;
};
