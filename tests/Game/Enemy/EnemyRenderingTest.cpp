#include "Game/Enemy/EnemyRendering.h"

#include <gtest/gtest.h>

namespace
{

class Probe : public GeParticleSystem
{
public:
    void Render() override
    {
        ++renders;
        sawFlag = EnemyRendering::isInParticleRendering;
    }
    int renders = 0;
    bool sawFlag = false;
};

TEST(EnemyRendering, AQueuedElementIsDrawnOnceInItsPassWithTheFlagSet)
{
    EnemyRendering::Reset();
    Probe desaturated;
    Probe enemies;
    EnemyRendering::QueueParticles(&desaturated, GeParticleSystem::RENDER_AFTER_DESATURATION);
    EnemyRendering::QueueParticles(&desaturated, GeParticleSystem::RENDER_AFTER_DESATURATION);
    EnemyRendering::QueueParticles(&enemies, GeParticleSystem::RENDER_AFTER_ENEMIES);
    EnemyRendering::RenderQueuedParticles(GeParticleSystem::RENDER_AFTER_DESATURATION);
    EXPECT_EQ(desaturated.renders, 1);
    EXPECT_TRUE(desaturated.sawFlag);
    EXPECT_FALSE(EnemyRendering::isInParticleRendering);
    EXPECT_EQ(enemies.renders, 0);
    // The other pass's queue goes with the frame's reset.
    EnemyRendering::Reset();
    EnemyRendering::RenderQueuedParticles(GeParticleSystem::RENDER_AFTER_ENEMIES);
    EXPECT_EQ(enemies.renders, 0);
}

} // namespace
