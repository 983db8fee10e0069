#pragma once
// Loads or shares textures by path. Least form until the rendering core is
// built: every name gives a shared placeholder of PLACEHOLDER_SIZE pixels
// square, as a missing file does; nothing is read.

#include "Library/Base/Singleton.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/RequestTypes.h"

#include <vector>

class Texture;

class TextureManager : public Singleton<TextureManager>
{
public:
    static constexpr int PLACEHOLDER_SIZE = 64;

    ~TextureManager() override;

    void Init();
    // The texture of that name with one reference for the caller.
    Texture* Load(const char* fileName, int mipLevels, bool asynchron, bool tryDifferentLocations,
                  bool loadMissing, RequestPriority priority, HeapHint hint, int heapId,
                  unsigned memOverflowAction);

    // Host additions: the names asked for, in order.
    std::vector<String> loadedNames;

private:
    // The manager keeps one reference of every texture it made.
    std::vector<Texture*> textures;
};
