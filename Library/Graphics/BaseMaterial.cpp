/*
 * Keeps a drawable's textures by stage and copies them into render states. The material releases
 * the non-null textures it stores, whoever took the reference, and a Material rewrites its own
 * collection after a change made through AddTexture or SetTexture.
 */
#include "Library/Graphics/BaseMaterial.h"

#include "Library/Graphics/Texture.h"

#include <algorithm>

// The Material part is already gone here, so an observer that calls GetRenderStates gets null. The
// loop walks the list itself, so OnDestroy must not add or remove observers.
BaseMaterial::~BaseMaterial()
{
    // Observers first: they may still look at the textures.
    for (MaterialObserver* observer : observers)
        observer->OnDestroy(this);
    for (Texture* texture : textures)
        if (texture)
            texture->RemoveReference();
    textures.clear();
}

void BaseMaterial::AddTexture(Texture* texture, bool addReference)
{
    // Without addReference the caller's own reference passes to the material, which releases it
    // later. A null texture still takes up a stage.
    if (addReference && texture)
        texture->AddReference();
    textures.push_back(texture);
}

void BaseMaterial::SetTexture(unsigned index, Texture* texture, bool addReference)
{
    if (index >= textures.size())
        return;
    // Taking the reference before the release below keeps a texture alive when it replaces itself.
    if (addReference && texture)
        texture->AddReference();
    Texture* previous = textures[index];
    textures[index] = texture;
    if (previous)
        previous->RemoveReference();
}

void BaseMaterial::ReserveTextures(unsigned count)
{
    numReservedTextures = count;
    textures.reserve(count);
}

void BaseMaterial::RemoveObserver(const MaterialObserver* observer)
{
    const auto found = std::find(observers.begin(), observers.end(), observer);
    if (found != observers.end())
        observers.erase(found);
}

void BaseMaterial::ApplyTextures(RenderStatesBuffer* buffer) const
{
    // Writing all eight stages clears leftovers in the buffer: three textures fill stages 0 to 2,
    // and stages 3 to 7 get null.
    for (unsigned stage = 0; stage < STAGE_COUNT; ++stage)
        buffer->Set(RenderStates::TEXTURE, stage < textures.size() ? textures[stage] : static_cast<Texture*>(nullptr),
                    static_cast<unsigned char>(stage));
}

bool BaseMaterial::GetUseAlpha() const
{
    return std::any_of(textures.begin(), textures.end(), [](const Texture* t) { return t && t->useAlpha; });
}

void Material::AddTexture(Texture* texture, bool addReference)
{
    BaseMaterial::AddTexture(texture, addReference);
    UpdateRenderStates();
}

void Material::SetTexture(unsigned index, Texture* texture, bool addReference)
{
    BaseMaterial::SetTexture(index, texture, addReference);
    UpdateRenderStates();
}

void Material::UpdateRenderStates()
{
    for (unsigned stage = 0; stage < STAGE_COUNT; ++stage)
        renderStates.Set(RenderStates::TEXTURE, stage < textures.size() ? textures[stage] : static_cast<Texture*>(nullptr),
                         static_cast<unsigned char>(stage));
    // The entry is read as it stands now, so a later change to ALPHA_BLENDING in the collection
    // reaches alphaSorting with the next call.
    const RsValue* blending = renderStates.Find(RenderStates::ALPHA_BLENDING, 0);
    alphaSorting = blending && *blending != 0;
}
