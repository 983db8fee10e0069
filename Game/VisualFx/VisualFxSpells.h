#pragma once
// Placeholder spell particle systems of the player and the enemies, switched
// off again by a timer.

#include "Library/Base/Singleton.h"

#include <vector>

class GeParticleSystem;
class ParticleBoneJointer;

class VisualFxSpells : public Singleton<VisualFxSpells>
{
public:
    struct SpellEffect
    {
        GeParticleSystem* particleSystem = nullptr; // owned
        float disableTimer = 0.0f;
        bool shouldDisable = false;
        int ticket = -1;
    };

    static const char* const playerEffectNames;
    static const char* const enemyEffectNames;
    static const char* const boneJointerNames;

    void Init();
    void Exit();
    void OnStartup();
    void Update(float dt);

    SpellEffect playerEffects;
    SpellEffect enemyEffects;
    std::vector<SpellEffect*> clonedEnemyEffects;
    ParticleBoneJointer* boneJointers = nullptr; // owned
};
