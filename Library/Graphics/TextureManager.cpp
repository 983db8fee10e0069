#include "Library/Graphics/TextureManager.h"

#include "Library/Debug/CallTrace.h"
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

Texture* TextureManager::Load(const char* fileName, int, bool, bool, bool, RequestPriority, HeapHint, int,
                              unsigned)
{
    const char* name = fileName ? fileName : "";
    loadedNames.emplace_back(name);
    for (Texture* texture : textures)
    {
        if (std::strcmp(texture->GetName(), name) == 0)
        {
            texture->AddReference();
            return texture;
        }
    }
    Texture* texture = new Texture(name, PLACEHOLDER_SIZE, PLACEHOLDER_SIZE);
    textures.push_back(texture);
    texture->AddReference();
    return texture;
}
