#pragma once
// The separate enemy pass of the sensing view: enemies and ghost particle
// systems queued to be drawn when that pass runs. Least form until the
// enemies are built: nothing is queued, so nothing is drawn.

#include "Library/Debug/CallTrace.h"
#include "Library/GameElements/GeParticleSystem.h"

class EnemyRendering
{
public:
    static void OnLevelInit() { CallTrace::Record("EnemyRendering::OnLevelInit"); }
    static void OnLevelExit() { CallTrace::Record("EnemyRendering::OnLevelExit"); }
    static void RenderQueuedParticles(GeParticleSystem::RenderMode)
    {
        CallTrace::Record("EnemyRendering::RenderQueuedParticles");
    }
};
