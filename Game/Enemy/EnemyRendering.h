#pragma once
// The separate enemy pass of the sensing view: enemies and ghost particle
// systems queued while the elements are drawn, drawn when that pass runs.

#include "Library/GameElements/GeParticleSystem.h"

#include <vector>

class Enemy;

class EnemyRendering
{
public:
    struct ParticleBucket
    {
        GeParticleSystem* system;
        GeParticleSystem::RenderMode mode;
    };

    static void QueueEnemy(Enemy* enemy);
    static void QueueParticles(GeParticleSystem* system, GeParticleSystem::RenderMode mode);
    // Each queued enemy's three drawing steps, in queue order.
    static void RenderQueuedEnemies();
    // The queued systems of that mode draw themselves (they do not queue again meanwhile).
    static void RenderQueuedParticles(GeParticleSystem::RenderMode mode);
    // Empties both queues: a queued element may be gone by the next frame.
    static void Reset();
    static void OnLevelInit() {}
    static void OnLevelExit();

    static inline std::vector<Enemy*> queuedEnemies;
    static inline std::vector<ParticleBucket> queuedParticles;
    static inline bool isInParticleRendering = false;
};
