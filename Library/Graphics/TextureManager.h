#pragma once
// Loads textures by path. Least form until the rendering core is built: a
// texture object per request (size 0 x 0 unless a test sets it), a
// placeholder for a missing file when asked for one, and a record of the
// requests.

#include "Library/Base/Singleton.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/RequestTypes.h"
#include "Library/Util/String.h"

#include <vector>

class Texture;

class TextureManager : public Singleton<TextureManager>
{
public:
    struct LoadRequest
    {
        String fileName;
        bool asynchron = false;
        bool tryDifferentLocations = false;
        bool loadMissing = false;
        HeapHint hint = HEAPHINT_MEM1;
    };

    void Init() {}
    // A texture with one reference for the caller (released with
    // RemoveReference); null when the file is missing and no placeholder
    // was asked for.
    Texture* Load(const char* fileName, int mipLevels, bool asynchron, bool tryDifferentLocations,
                  bool loadMissing, RequestPriority priority, HeapHint hint, int heapId,
                  unsigned memOverflowAction);

    // Host additions for tests: the requests so far, and the size given to
    // textures from now on.
    std::vector<LoadRequest> requests;
    int defaultWidth = 0;
    int defaultHeight = 0;
};
