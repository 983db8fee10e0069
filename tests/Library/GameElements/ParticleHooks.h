#pragma once
// The particle element's hooks into the game, answered from values the test
// sets: what was queued for a later pass, whether the enemy pass is drawing,
// and the sensing fade.

#include "Library/GameElements/GeParticleSystem.h"

#include <vector>

struct ParticleHooks
{
    struct Queued
    {
        GeParticleSystem* element;
        GeParticleSystem::RenderMode mode;
    };
    static inline std::vector<Queued> queued;
    static inline bool inEnemyPass = false;
    static inline float fadeAmount = 0.0f;

    static void Install()
    {
        queued.clear();
        inEnemyPass = false;
        fadeAmount = 0.0f;
        GeParticleSystem::queueParticles = [](GeParticleSystem* e, GeParticleSystem::RenderMode m) {
            queued.push_back({e, m});
        };
        GeParticleSystem::isInParticleRendering = [] { return inEnemyPass; };
        GeParticleSystem::senseFadeAmount = [] { return fadeAmount; };
    }
    static void Remove()
    {
        GeParticleSystem::queueParticles = nullptr;
        GeParticleSystem::isInParticleRendering = nullptr;
        GeParticleSystem::senseFadeAmount = nullptr;
    }
};
