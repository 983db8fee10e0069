/*
 * Checks the two queues of EnemyRendering, one of particle systems tagged with a pass and one of
 * enemies, using small subclasses that count or log their own drawing. The queues are shared
 * static state that outlives a test, so each test begins with Reset. They hold plain pointers to
 * objects on the test's stack, so each test also leaves the queues empty of them before it ends.
 */
#include "Game/Enemy/EnemyRendering.h"

#include "Game/Enemy/Enemy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class Probe : public GeParticleSystem
{
public:
    void Render() override
    {
        ++renders;
        // Read in the middle of drawing, because the flag is down again once RenderQueuedParticles
        // has returned.
        sawFlag = EnemyRendering::isInParticleRendering;
    }
    int renders = 0;
    bool sawFlag = false;
};

// Writes its name into a log shared with others when drawn.
class NamedProbe : public GeParticleSystem
{
public:
    NamedProbe(const char* name_, std::vector<std::string>& log_) : name(name_), log(log_) {}
    void Render() override { log.push_back(name); }
    std::string name;
    // Held by reference, so the log must be declared before the probes that write to it.
    std::vector<std::string>& log;
};

// Keeps the order of its drawing steps in a log shared by all of them.
class DrawnEnemy : public Enemy
{
public:
    DrawnEnemy(const char* name_, std::vector<std::string>& log_) : name(name_), log(log_) {}
    void DoPreRender() override { log.push_back(name + " pre"); }
    void DoRender() override { log.push_back(name + " draw"); }
    void DoPostRender() override { log.push_back(name + " post"); }
    std::string name;
    std::vector<std::string>& log;
};

TEST(EnemyRendering, AQueuedSystemIsDrawnOnlyInItsOwnPassWithTheFlagSet)
{
    EnemyRendering::Reset();
    Probe desaturated;
    Probe afterEnemies;
    EnemyRendering::QueueParticles(&desaturated, GeParticleSystem::RENDER_AFTER_DESATURATION);
    EnemyRendering::QueueParticles(&afterEnemies, GeParticleSystem::RENDER_AFTER_ENEMIES);
    EnemyRendering::RenderQueuedParticles(GeParticleSystem::RENDER_NORMAL);
    EXPECT_EQ(afterEnemies.renders, 0) << "an after-enemies system is not drawn by the normal pass";
    EnemyRendering::RenderQueuedParticles(GeParticleSystem::RENDER_AFTER_DESATURATION);
    EXPECT_EQ(desaturated.renders, 1);
    EXPECT_TRUE(desaturated.sawFlag);
    EXPECT_FALSE(EnemyRendering::isInParticleRendering);
    EXPECT_EQ(afterEnemies.renders, 0);
    EnemyRendering::RenderQueuedParticles(GeParticleSystem::RENDER_AFTER_ENEMIES);
    EXPECT_EQ(afterEnemies.renders, 1);
    // The frame's reset empties the queue.
    EnemyRendering::Reset();
    // The count stays at 1 from the earlier pass. A system still queued would raise it to 2.
    EnemyRendering::RenderQueuedParticles(GeParticleSystem::RENDER_AFTER_ENEMIES);
    EXPECT_EQ(afterEnemies.renders, 1);
}

TEST(EnemyRendering, QueuedEnemiesRunTheirThreeStepsInQueueOrder)
{
    EnemyRendering::Reset();
    std::vector<std::string> log;
    {
        // The inner block ends the enemies' lives before the queue is checked, while the log they
        // refer to lives on.
        DrawnEnemy first("first", log);
        DrawnEnemy second("second", log);
        // Queued against the order of construction, so the log can tell queue order from creation
        // order.
        EnemyRendering::QueueEnemy(&second);
        EnemyRendering::QueueEnemy(&first);
        EnemyRendering::RenderQueuedEnemies();
        // One enemy finishes all three steps before the next begins. The pre steps are not
        // gathered up front.
        EXPECT_EQ(log, (std::vector<std::string>{"second pre", "second draw", "second post", "first pre",
                                                 "first draw", "first post"}));
    }
    EXPECT_TRUE(EnemyRendering::queuedEnemies.empty()) << "a deleted enemy empties the queue";
}

TEST(EnemyRendering, SystemsOfAPassDrawInQueueOrderNothingQueuesNullAndTheLevelsExitEmptiesBoth)
{
    EnemyRendering::Reset();
    std::vector<std::string> log;
    NamedProbe first("first", log);
    NamedProbe second("second", log);
    NamedProbe other("other", log);
    EnemyRendering::QueueParticles(&second, GeParticleSystem::RENDER_NORMAL);
    EnemyRendering::QueueParticles(nullptr, GeParticleSystem::RENDER_NORMAL);
    EnemyRendering::QueueParticles(&other, GeParticleSystem::RENDER_AFTER_DESATURATION);
    EnemyRendering::QueueParticles(&first, GeParticleSystem::RENDER_NORMAL);
    EnemyRendering::QueueEnemy(nullptr);
    // Four calls leave three entries: second, other and first. The null is dropped when queued,
    // not skipped when drawn.
    EXPECT_EQ(EnemyRendering::queuedParticles.size(), 3u);
    EXPECT_TRUE(EnemyRendering::queuedEnemies.empty());
    EnemyRendering::RenderQueuedParticles(GeParticleSystem::RENDER_NORMAL);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
    EnemyRendering::RenderQueuedEnemies(); // nothing queued: nothing drawn

    std::vector<std::string> steps;
    DrawnEnemy enemy("enemy", steps);
    EnemyRendering::QueueEnemy(&enemy);
    EnemyRendering::OnLevelExit();
    EXPECT_TRUE(EnemyRendering::queuedEnemies.empty());
    EXPECT_TRUE(EnemyRendering::queuedParticles.empty());
    EnemyRendering::RenderQueuedEnemies();
    EnemyRendering::RenderQueuedParticles(GeParticleSystem::RENDER_NORMAL);
    EXPECT_TRUE(steps.empty());
    // Still the two entries of the earlier normal pass. Drawing them again would make it 4.
    EXPECT_EQ(log.size(), 2u);
}

} // namespace
