#pragma once
// The separate enemy pass of the sensing view: enemies and ghost particle
// systems queued to be drawn when that pass runs. Least form until the
// enemies are built: only particle elements are queued.

#include "Library/GameElements/GeParticleSystem.h"

#include <algorithm>
#include <vector>

class EnemyRendering
{
public:
    static void OnLevelInit() {}
    static void OnLevelExit()
    {
        Reset();
    }
    // Least form: an element is queued once per frame and drawn in its pass.
    static void QueueParticles(GeParticleSystem* element, GeParticleSystem::RenderMode mode)
    {
        if (element == nullptr || mode < 0 || mode >= GeParticleSystem::RENDER_COUNT)
            return;
        std::vector<GeParticleSystem*>& queue = queuedParticles[mode];
        if (std::find(queue.begin(), queue.end(), element) == queue.end())
            queue.push_back(element);
    }
    // Empties the queues: once a frame after the 2D work (a queued element
    // may be gone by the next).
    static void Reset()
    {
        for (std::vector<GeParticleSystem*>& queue : queuedParticles)
            queue.clear();
    }
    // Least form: no enemy is queued for the sensing view, so none is drawn.
    static void RenderQueuedEnemies() {}
    static void RenderQueuedParticles(GeParticleSystem::RenderMode mode)
    {
        if (mode < 0 || mode >= GeParticleSystem::RENDER_COUNT)
            return;
        isInParticleRendering = true;
        std::vector<GeParticleSystem*> queue;
        queue.swap(queuedParticles[mode]);
        for (GeParticleSystem* element : queue)
            element->Render();
        isInParticleRendering = false;
    }

    static inline bool isInParticleRendering = false;
    static inline std::vector<GeParticleSystem*> queuedParticles[GeParticleSystem::RENDER_COUNT];
};
