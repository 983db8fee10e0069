#include "Library/Graphics/TextureManager.h"

#include "Library/Debug/CallTrace.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"

#include <cstring>

TextureManager::~TextureManager()
{
    for (Texture* texture : textures)
        texture->RemoveReference();
}

void TextureManager::Init()
{
    CallTrace::Record("TextureManager::Init");
}

Texture* TextureManager::Load(const char* fileName, int, bool asynchron, bool tryDifferentLocations,
                              bool loadMissing, RequestPriority, HeapHint hint, int, unsigned)
{
    LoadRequest request;
    request.fileName = fileName ? fileName : "";
    request.asynchron = asynchron;
    request.tryDifferentLocations = tryDifferentLocations;
    request.loadMissing = loadMissing;
    request.hint = hint;
    // Only the last requests are kept (nothing reads them in a run of the game).
    if (requests.size() >= MAX_RECORDED)
        requests.erase(requests.begin(), requests.begin() + MAX_RECORDED / 2);
    requests.push_back(request);

    if (!fileName || (!loadMissing && !FileSystem::Instance().FileExists(fileName, true)))
        return nullptr;
    for (Texture* texture : textures)
    {
        if (std::strcmp(texture->GetName(), fileName) == 0)
        {
            texture->AddReference();
            return texture;
        }
    }
    Texture* texture = new Texture(fileName, defaultWidth, defaultHeight);
    textures.push_back(texture);
    texture->AddReference();
    return texture;
}

Texture* TextureManager::CreateRenderTarget(int width, int height, ImageFormat format)
{
    Texture* texture = new Texture("", width, height);
    texture->handle = GraphicsManager::Instance().CreateTexture(width, height, format, 1, true, true);
    texture->useAlpha = true;
    textures.push_back(texture);
    texture->AddReference();
    return texture;
}

Texture* TextureManager::CreateRenderTarget(int width, int height, ImageFormat format, RenderTarget* parent,
                                            unsigned offset)
{
    Texture* parentTexture = parent ? parent->GetTexture() : nullptr;
    RenderDevice* device = GraphicsManager::Instance().renderDevice;
    if (!parentTexture || !parentTexture->handle || !device)
        return nullptr;
    void* handle = device->CreateTextureView(parentTexture->handle, offset, width, height, format);
    if (!handle)
        return nullptr;
    Texture* texture = new Texture("", width, height);
    texture->handle = handle;
    texture->useAlpha = true;
    textures.push_back(texture);
    texture->AddReference();
    return texture;
}
