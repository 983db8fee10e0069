// The camp boss's strike in the arena's picture (`arena-camp-strike`): the
// boss with its figure and its two climbers, the frame darkened, the bolts
// coming down on the player inside the danger ring, whose bolts stand on the
// ground. The bolts change the frame only inside the rectangle their own
// points project to.
#include "Game/Enemy/CampBoss.h"

#include "Game/Enemy/Climber.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/Enemy/EnemyStates/EnemyCampBossStates.h"
#include "Game/VisualFx/Lightning.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/ArenaBolts.h"
#include "tests/Game/Enemy/EnemyArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace CampBossPictureTests
{
using M = EnemyStateMachine;

class CampBossPictureTest : public EnemyArena
{
protected:
    // Seconds into the effect at which the picture is taken: the bolts are
    // down and the danger ring stands at its tightest.
    static constexpr float PICTURE_TIME = 4.2f;
    // The preparation that brings the bolts down while the ring stands (the
    // effect's default timings let them fall only from 4 s on).
    static constexpr float PREPARE_TIME = 3.6f;

    void SetUp() override
    {
        Lightning::queue.clear();
        boss = SpawnFigure<CampBoss>(Vector3(0.0f, 0.0f, 5.0f));
        boss->SetRotation(Quaternion(Vector3::Y_AXIS, Math::PI));
        for (int i = 0; i < 2; ++i)
        {
            Climber* climber = SpawnFigure<Climber>(Vector3(i == 0 ? 2.5f : -2.5f, 0.0f, 6.5f));
            climber->SetRotation(Quaternion(Vector3::Y_AXIS, Math::PI));
            const std::string name = "CampClimber" + std::to_string(i);
            climber->SetName(name.c_str());
            (i == 0 ? boss->firstMinion : boss->secondMinion) = String(name.c_str());
        }
        // The boss is drawn as the enemy pass draws it: darkening, figure, bolts, rings.
        boss->SetStatus(Enemy::STATUS_ENEMY_PASS, true);
        pictureExtras.push_back([this] {
            if (drawn == Drawn::WHOLE)
                EnemyRendering::RenderQueuedEnemies();
            else
            {
                if (drawn == Drawn::DARKENED)
                    boss->lightningFx.PreRender();
                boss->DoRenderModel();
            }
            EnemyRendering::Reset();
            Lightning::FlushQueue();
        });
    }
    void TearDown() override
    {
        pictureExtras.clear();
        EnemyRendering::Reset();
        Lightning::queue.clear();
    }
    void BossFrame(float dt = DT)
    {
        MeasureDistances(boss);
        boss->Update(dt);
        AnimationSystem::Instance().Update(dt);
    }
    // A hit in the third stage with the player far: the strike with its
    // impact ring, run until the picture's moment.
    EnemyLightningState& StrikeUntilThePicture()
    {
        boss->currentStage = 2;
        auto& strike = *static_cast<EnemyLightningState*>(boss->stateMachine->enemyStates[M::STATE_LIGHTNING]);
        strike.prepareTime = PREPARE_TIME;
        SeedForDraw(0.1f, 0.2f);
        boss->CheckAfterHitAction();
        EXPECT_TRUE(Requested(boss, M::STATE_LIGHTNING));
        while (boss->lightningFx.totalLightningTime < PICTURE_TIME - 1e-4f)
            BossFrame();
        EXPECT_EQ(boss->GetCurrentState(), M::STATE_LIGHTNING);
        EXPECT_GT(boss->lightningFx.lightningStrikeTime, 0.0f) << "the bolts are coming down";
        EXPECT_LT(boss->lightningFx.lightningStrikeTime, LightningAttackFx::STRIKE_DURATION);
        return strike;
    }
    size_t BoltCount() const
    {
        return std::size(boss->lightningFx.lightnings) + std::size(boss->lightningFx.lightningsPlayer);
    }

    // What of the boss's drawing a picture shows: its figure, the darkening
    // under it, or everything (bolts and rings too).
    enum class Drawn
    {
        FIGURE,
        DARKENED,
        WHOLE,
    };
    CampBoss* boss = nullptr;
    Drawn drawn = Drawn::WHOLE;
};

TEST_F(CampBossPictureTest, TheStrikeComesDownInsideTheDangerRingOverTheDarkenedCamp)
{
    BossFrame(0.0f);
    drawn = Drawn::FIGURE;
    const Arena::Picture plain = Picture("arena-camp");

    const EnemyLightningState& strike = StrikeUntilThePicture();
    ASSERT_FALSE(HasFailure());

    drawn = Drawn::WHOLE;
    const Arena::Picture struck = Picture("arena-camp-strike");
    drawn = Drawn::DARKENED;
    const Arena::Picture dark = Picture("arena-camp-strike-no-bolts");

    Arena::ExpectCornersDarkened(plain, struck, boss->lightningFx.lightningScreenFader.GetValue());
    const Arena::Rect around = Arena::AroundBolts(struck, boss->lightningFx);
    ASSERT_FALSE(around.IsEmpty());
    EXPECT_GT(struck.Differing(dark, around, true), 0) << "the strike and the ring show";
    EXPECT_EQ(struck.Differing(dark, around, false), 0) << "and only round the bolts";

    // The strike ends on the player, inside the ring, whose bolts rise from the ground.
    const Vector3 aim = strike.aimPosition;
    EXPECT_LT((aim - player->GetPosition()).Length(), 1e-3f);
    Vector3 centre = Vector3::ZERO;
    for (const Lightning* ring : boss->lightningFx.lightningsPlayer)
    {
        ASSERT_TRUE(ring->IsActive());
        const Vector3 foot = ring->GetSubPosition(0);
        EXPECT_LE(foot.y, aim.y) << "on the ground";
        EXPECT_GT(ring->GetSubPosition(1).y, aim.y + 1.0f);
        centre = centre + foot * (1.0f / LightningAttackFx::NUM_DANGER_BOLTS);
    }
    float ringRadius = 0.0f;
    for (const Lightning* ring : boss->lightningFx.lightningsPlayer)
    {
        Vector3 out = ring->GetSubPosition(0) - centre;
        out.y = 0.0f;
        ringRadius = std::max(ringRadius, out.Length());
    }
    for (const Lightning* bolt : boss->lightningFx.lightnings)
    {
        ASSERT_TRUE(bolt->IsActive());
        Vector3 out = bolt->GetSubPosition(0) - centre;
        out.y = 0.0f;
        EXPECT_LT(out.Length(), ringRadius) << "inside the ring";
    }
    const Arena::Rect nearPlayer =
        struck.AroundSphere(aim + Vector3(0.0f, LightningAttackFx::STRIKE_BODY_HEIGHT, 0.0f), 0.5f);
    EXPECT_GT(struck.Differing(dark, nearPlayer, true), 0) << "the bolts reach the player";
}

// Outside the enemy pass the boss draws itself, bolts and rings with it;
// inside it, they wait for the pass and come once.
TEST_F(CampBossPictureTest, TheBoltsComeDownInTheNormalViewAsInTheEnemyPass)
{
    BossFrame(0.0f);
    StrikeUntilThePicture();
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(BoltCount(), 0u);

    boss->ClearStatus(Enemy::STATUS_ENEMY_PASS, true);
    ASSERT_FALSE(boss->IsInEnemyPass());
    Lightning::queue.clear();
    EnemyRendering::Reset();
    boss->Render();
    EXPECT_TRUE(EnemyRendering::queuedEnemies.empty()) << "drawn at once";
    EXPECT_EQ(Lightning::queue.size(), BoltCount()) << "with its bolts";

    // Drawn into its shadow, it casts no bolts.
    Lightning::queue.clear();
    boss->SetStatus(Enemy::STATUS_RENDERING_SHADOW, false);
    boss->Render();
    boss->ClearStatus(Enemy::STATUS_RENDERING_SHADOW, false);
    EXPECT_TRUE(Lightning::queue.empty());

    boss->SetStatus(Enemy::STATUS_ENEMY_PASS, true);
    boss->Render();
    EXPECT_TRUE(Lightning::queue.empty()) << "the bolts wait for the enemy pass";
    ASSERT_EQ(EnemyRendering::queuedEnemies.size(), 1u);
    EnemyRendering::RenderQueuedEnemies();
    EXPECT_EQ(Lightning::queue.size(), BoltCount()) << "and come with it once";
}

} // namespace CampBossPictureTests
