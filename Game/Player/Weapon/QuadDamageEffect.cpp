/*
 * Lays a moving texture over whatever is drawn between Begin and End. Serialize loads the texture,
 * Update turns the elapsed time into a texture offset, and Begin puts both on stage 1. Each Begin
 * needs its End, or the stage stays locked and later draws keep the moving matrix.
 */
#include "Game/Player/Weapon/QuadDamageEffect.h"

#include "Game/Assets/AssetManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/Serializer.h"

QuadDamageEffect::~QuadDamageEffect()
{
    if (texture != nullptr)
        texture->RemoveReference();
}

void QuadDamageEffect::Serialize(Serializer* serializer, const char*)
{
    serializer->Section("QuadDamageEffect", "Unknown");
    serializer->Hint("Texture", AssetManager::TEXTURE_FILE_HINT);
    serializer->Update("Texture", textureName);
    serializer->Update("Direction", &dir0);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // The old reference goes before the new load, and the pointer is cleared so that an empty name
    // leaves no texture rather than a released one.
    if (texture != nullptr)
        texture->RemoveReference();
    texture = nullptr;
    if (!textureName.IsEmpty())
        texture = TextureManager::Instance().Load(textureName.c_str(), 1, false, true, false,
                                                  REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
}

void QuadDamageEffect::Update(float dt)
{
    totalTime += dt;
    // The offset is worked out from the total time, not added up per frame. With a direction of
    // (1, 1), 2.5 seconds give an offset of 2.5, which looks like 0.5 under wrapping.
    matrix.entry[4 * 2 + 0] = dir0.x * totalTime;
    matrix.entry[4 * 2 + 1] = dir0.y * totalTime;
}

void QuadDamageEffect::Begin(RenderStatesBuffer* buffer)
{
    buffer->Set(RenderStates::TEXTURE, texture, 1);
    RenderStatesCache::Lock(RenderStates::TEXTURE, 1);
    buffer->Set(RenderStates::COMBINER_COLOROP, static_cast<int>(RenderStates::COMBINEROP_ADD), 1);
    buffer->Set(RenderStates::COMBINER_COLORARG1, static_cast<int>(RenderStates::COMBINERARG_CURRENT), 1);
    buffer->Set(RenderStates::COMBINER_COLORARG2, static_cast<int>(RenderStates::COMBINERARG_TEXTURE), 1);
    buffer->Set(RenderStates::SAMPLER_ADDRESSU, static_cast<int>(RenderStates::ADDRESS_WRAP), 1);
    buffer->Set(RenderStates::SAMPLER_ADDRESSV, static_cast<int>(RenderStates::ADDRESS_WRAP), 1);
    buffer->Set(RenderStates::COMBINER_TRANSFORM, 1, 1);
    // Stage 1 reuses the first set of texture coordinates, so the model needs no second set.
    buffer->Set(RenderStates::COMBINER_TEXCOORDSOURCE, 0, 1);
    // Closes the chain, so a stage 2 left on by an earlier draw adds nothing.
    buffer->Set(RenderStates::COMBINER_COLOROP, static_cast<int>(RenderStates::COMBINEROP_DISABLE), 2);
    GraphicsManager::Instance().SetTextureMatrix(matrix, 1);
}

void QuadDamageEffect::End(RenderStatesBuffer*)
{
    RenderStatesCache::Unlock(RenderStates::TEXTURE, 1);
    GraphicsManager::Instance().SetTextureMatrix(Matrix4::IDENTITY, 1);
}
