/*
 * Collects enemies and particle systems in two queues and draws them in queued order. The queues
 * do not own their entries, and drawing does not empty them, so Reset has to run before the next
 * round of queuing.
 */
#include "Game/Enemy/EnemyRendering.h"

#include "Game/Enemy/Enemy.h"

void EnemyRendering::QueueEnemy(Enemy* enemy)
{
    if (enemy != nullptr)
        queuedEnemies.push_back(enemy);
}

void EnemyRendering::QueueParticles(GeParticleSystem* system, GeParticleSystem::RenderMode mode)
{
    if (system != nullptr)
        queuedParticles.push_back({system, mode});
}

void EnemyRendering::RenderQueuedEnemies()
{
    // Indexed: drawing never queues, but an index stays valid if it did.
    for (size_t i = 0; i < queuedEnemies.size(); ++i)
    {
        Enemy* enemy = queuedEnemies[i];
        enemy->DoPreRender();
        enemy->DoRender();
        enemy->DoPostRender();
    }
}

void EnemyRendering::RenderQueuedParticles(GeParticleSystem::RenderMode mode)
{
    // Raised only while the systems draw, so code they call can tell.
    isInParticleRendering = true;
    for (size_t i = 0; i < queuedParticles.size(); ++i)
        if (queuedParticles[i].mode == mode)
            queuedParticles[i].system->Render();
    isInParticleRendering = false;
}

void EnemyRendering::Reset()
{
    queuedEnemies.clear();
    queuedParticles.clear();
}

void EnemyRendering::OnLevelExit()
{
    // Swapping with an empty vector gives the memory back; clear, as in Reset, keeps the capacity
    // for reuse.
    std::vector<Enemy*>().swap(queuedEnemies);
    std::vector<ParticleBucket>().swap(queuedParticles);
}
