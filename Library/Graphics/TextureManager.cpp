#include "Library/Graphics/TextureManager.h"

#include "Library/File/FileSystem.h"
#include "Library/Graphics/Texture.h"

Texture* TextureManager::Load(const char* fileName, int, bool asynchron, bool tryDifferentLocations,
                              bool loadMissing, RequestPriority, HeapHint hint, int, unsigned)
{
    LoadRequest request;
    request.fileName = fileName;
    request.asynchron = asynchron;
    request.tryDifferentLocations = tryDifferentLocations;
    request.loadMissing = loadMissing;
    request.hint = hint;
    requests.push_back(request);

    if (!fileName || (!loadMissing && !FileSystem::Instance().FileExists(fileName, true)))
        return nullptr;
    return new Texture(fileName, defaultWidth, defaultHeight);
}
