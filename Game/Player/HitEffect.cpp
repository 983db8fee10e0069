/*
 * Marks the spot where a strike lands, in one of two ways chosen in Start. With the shared effect,
 * a burst goes out through MultiParticleSystemEffects and a billboard flashes for displayTime;
 * without it, the object's own particle system emits for particleSpawnTime. Update counts both
 * times down, growing the billboard and ending the emission, so the effect depends on regular
 * calls to it. Render draws the own particles and RenderBillboard the flash, as separate calls.
 * The object owns its particle system and holds a reference on its texture.
 */
#include "Game/Player/HitEffect.h"

#include "Game/Player/Player.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

#include <cmath>

HitEffect::HitEffect() : particleSystem(new FastParticleSystem())
{
    billboard.color = Color::WHITE;
    billboard.zTest = true;
    billboard.size = 0.75f;
}

HitEffect::~HitEffect()
{
    delete particleSystem;
    if (texture)
        texture->RemoveReference();
}

// The strength picks the billboard size and, for the shared effect, a scale of 1, 2 or 3; a value
// other than weak or normal counts as strong.
void HitEffect::Start(const Vector3& at, bool side, bool useGlobalEffect, HitType type)
{
    position = at;
    float scale = 1.0f;
    switch (type)
    {
    case HIT_WEAK:
        currentSize = sizeWeakHit;
        break;
    case HIT_NORMAL:
        currentSize = sizeNormalHit;
        scale = 2.0f;
        break;
    default:
        currentSize = sizeStrongHit;
        scale = 3.0f;
        break;
    }
    billboard.size = currentSize;
    billboard.position = at;
    billboard.uvFlipX = side;
    if (useGlobalEffect)
    {
        billboardTimer = displayTime;
        const Player* player = Player::singletonPointer;
        // The burst goes sideways from the player's facing, a quarter turn to one side or the
        // other. At angle 0, side true gives a heading of pi/2 and the direction (1, 0, 0), side
        // false gives (-1, 0, 0). Without a player the facing counts as 0.
        const float heading = (player ? player->GetCurrentAngleY() : 0.0f) + (side ? 0.5f : -0.5f) * Math::PI;
        const Vector3 direction(std::sin(heading), 0.0f, std::cos(heading));
        MultiParticleSystemEffects::Instance().EmitEffect(MultiParticleSystemEffects::EFFECT_ENEMY_HIT, at, scale,
                                                          nullptr, direction);
        return;
    }
    particleTimer = particleSpawnTime;
    particleSystem->SetPosition(at);
    particleSystem->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, true);
}

void HitEffect::Update(float dt)
{
    particleSystem->Update(dt);
    if (billboardTimer > 0.0f)
    {
        billboardTimer -= dt;
        // The share of the display time left, falling from 1 to 0; the last step can overshoot,
        // hence the clamp. A strong hit of size 1.25 grows from 1.0 through 1.125 at half time to
        // 1.25.
        const float f = displayTime > 0.0f ? std::max(0.0f, billboardTimer / displayTime) : 0.0f;
        billboard.size = currentSize * (1.0f - BILLBOARD_START_SHRINK * f);
        billboard.Update(dt);
    }
    if (particleTimer > 0.0f)
    {
        particleTimer -= dt;
        if (particleTimer < 0.0f)
            particleSystem->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    }
}

void HitEffect::Render()
{
    particleSystem->Render(nullptr);
}

void HitEffect::RenderBillboard()
{
    if (billboardTimer <= 0.0f)
        return;
    RenderStatesBuffer states;
    states.Set(RenderStates::COMBINER_COLOROP, static_cast<int>(RenderStates::COMBINEROP_MODULATE), 0);
    states.Set(RenderStates::COMBINER_COLORARG1, static_cast<int>(RenderStates::COMBINERARG_TEXTURE), 0);
    states.Set(RenderStates::COMBINER_COLORARG2, static_cast<int>(RenderStates::COMBINERARG_COLOR), 0);
    states.Set(RenderStates::COMBINER_ALPHAOP, static_cast<int>(RenderStates::COMBINEROP_MODULATE), 0);
    states.Set(RenderStates::COMBINER_ALPHAARG1, static_cast<int>(RenderStates::COMBINERARG_TEXTURE), 0);
    states.Set(RenderStates::COMBINER_ALPHAARG2, static_cast<int>(RenderStates::COMBINERARG_COLOR), 0);
    states.Set(RenderStates::ALPHA_BLENDING, 1);
    states.Set(RenderStates::SOURCE_BLEND, RenderStates::BLEND_SOURCEALPHA);
    states.Set(RenderStates::DESTINATION_BLEND, RenderStates::BLEND_INVSOURCEALPHA);
    // The tint is taken over at draw time, so it replaces the white from the constructor.
    billboard.color = color;
    GraphicsManager::Instance().FlushRenderStates();
    billboard.Render();
    states.Reset();
}

void HitEffect::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("HitEffect", name);
    serializer->Hint("popup", "");
    serializer->Update("Particles", particleSystem);
    serializer->Update("Display Time", &displayTime);
    serializer->Update("Particle Spawn Time", &particleSpawnTime);
    serializer->Update("Texture", textureFileName);
    serializer->Update("Color", &color);
    serializer->Update("size weak hit", &sizeWeakHit);
    serializer->Update("size normal hit", &sizeNormalHit);
    serializer->Update("size strong hit", &sizeStrongHit);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // A repeated read has to drop the old reference before the pointer is overwritten. With an
    // empty file name both pointers end up null, so the billboard does not keep the released
    // texture.
    if (texture)
        texture->RemoveReference();
    texture = nullptr;
    if (!textureFileName.IsEmpty())
        texture = TextureManager::Instance().Load(textureFileName.c_str(), 1, false, true, false,
                                                  REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    billboard.texture = texture;
}
