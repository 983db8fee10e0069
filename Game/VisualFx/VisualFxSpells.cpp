/*
 * Creates two particle systems and a bone jointer, enters them in the cast named Effects and
 * switches effects off when their countdown ends. Init builds the objects, OnStartup puts both
 * systems into their idle state, inactive but visible, Update runs the countdowns and Exit deletes
 * the objects. Init starts with Exit, so calling it again replaces the objects instead of leaking
 * them.
 */
#include "Game/VisualFx/VisualFxSpells.h"

#include "Game/GameElements/ParticleBoneJointer.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"

const char* const VisualFxSpells::playerEffectNames = "PlayerDummy";
const char* const VisualFxSpells::enemyEffectNames = "EnemyDummy";
const char* const VisualFxSpells::boneJointerNames = "PlayerBoneJointerDummy";

namespace
{
// The element gets the same full name with or without a cast: PlayerDummy becomes
// SpellFx|PlayerDummy either way.
void AddToEffects(Cast* cast, GameElement* element, const char* name)
{
    const String full = String::Create("SpellFx|%s", name);
    if (cast != nullptr)
        cast->AddMember(element, full.c_str(), false, false);
    else
        element->SetName(full.c_str());
}

void TickDisable(VisualFxSpells::SpellEffect& effect, float dt)
{
    if (!effect.shouldDisable)
        return;
    effect.disableTimer -= dt;
    if (effect.disableTimer > 0.0f)
        return;
    // The request is cleared as it is carried out, so the system is switched off once and may be
    // started again later. With 0.05 left and a dt of 0.1 the timer falls to -0.05 and is set back
    // to 0.
    effect.shouldDisable = false;
    effect.disableTimer = 0.0f;
    if (effect.particleSystem != nullptr)
        effect.particleSystem->SetActive(false);
}
} // namespace

void VisualFxSpells::Init()
{
    Exit();
    Cast* cast = CastManager::Instance().GetCast(String("Effects"));
    playerEffects.particleSystem = new GeParticleSystem();
    enemyEffects.particleSystem = new GeParticleSystem();
    boneJointers = new ParticleBoneJointer();
    AddToEffects(cast, playerEffects.particleSystem, playerEffectNames);
    AddToEffects(cast, enemyEffects.particleSystem, enemyEffectNames);
    AddToEffects(cast, boneJointers, boneJointerNames);
}

void VisualFxSpells::OnStartup()
{
    for (SpellEffect* effect : {&playerEffects, &enemyEffects})
    {
        if (effect->particleSystem == nullptr)
            continue;
        effect->particleSystem->SetActive(false);
        effect->particleSystem->SetVisible(true);
    }
}

void VisualFxSpells::Update(float dt)
{
    TickDisable(playerEffects, dt);
    for (SpellEffect* effect : clonedEnemyEffects)
        if (effect != nullptr)
            TickDisable(*effect, dt);
}

void VisualFxSpells::Exit()
{
    Cast* cast = CastManager::Instance().GetCast(String("Effects"));
    GameElement* owned[3] = {playerEffects.particleSystem, enemyEffects.particleSystem, boneJointers};
    for (GameElement* element : owned)
    {
        // Taken out of the cast before the delete, so the cast is not left with a pointer to freed
        // memory.
        if (element != nullptr && cast != nullptr)
            cast->RemoveMember(element);
        delete element;
    }
    // With the pointers cleared, a second Exit finds nothing to delete.
    playerEffects.particleSystem = nullptr;
    enemyEffects.particleSystem = nullptr;
    boneJointers = nullptr;
}
