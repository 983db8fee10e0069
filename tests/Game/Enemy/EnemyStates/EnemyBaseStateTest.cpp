/*
 * Checks the helpers that the enemy states share through their base class: moving and turning,
 * timed animations, visibility near the player and standing on the ground. The fixture sets up a
 * physics world, the settings, a player and an enemy whose animation requests are recorded. The
 * tests call the helpers on the machine's running state object and prepare the enemy's fields
 * directly, without running whole frames.
 */
#include "Game/Enemy/EnemyStates/EnemyBaseState.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/GameElements/EnemyInfluencePoint.h"
#include "Game/Player/Player.h"
#include "Library/Math/Math.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using M = EnemyStateMachine;
using A = EnemyAnimationController;

// Plays through its own controller and keeps what it was asked to play.
class AnimatedEnemy : public Enemy
{
public:
    AnimatedEnemy()
    {
        animationController = new EnemyAnimationController(this, "NoLibrary");
        SetStatus(STATUS_ACTIVE, true);
    }
    // The id is recorded before playing, so requests the controller turns down are listed too.
    bool RequestAnimation(AnimationId id, bool force) override
    {
        requested.push_back(id);
        return animationController->PlayAnimation(id, force);
    }
    std::vector<AnimationId> requested;
};

class EnemyBaseStateTest : public PhysicsTest::WorldFixture
{
protected:
    void SetUp() override
    {
        PhysicsTest::WorldFixture::SetUp();
        EnemySettings::Instance().OneTimeInit();
        player = std::make_unique<Player>();
        player->SetPosition(Vector3(0.0f, 0.0f, 20.0f));
        enemy = std::make_unique<AnimatedEnemy>();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, so the enemy and the player go while the settings and the
        // physics world still exist.
        enemy.reset();
        player.reset();
        EnemySettings::Instance().OneTimeExit();
        PhysicsTest::WorldFixture::TearDown();
    }
    EnemyBaseState& Base() { return *enemy->stateMachine->state; }
    // Changes only the state values; no Init or Exit runs and Base() keeps returning the same
    // state object.
    void Enter(M::State state) { enemy->stateMachine->currentState = enemy->stateMachine->nextState = state; }

    std::unique_ptr<Player> player;
    std::unique_ptr<AnimatedEnemy> enemy;
};

TEST_F(EnemyBaseStateTest, TurnRequestsBeyondTheLimitsPlayTheTurnAnimationsTheEnemyHas)
{
    enemy->animationController->AddAnimationMapping(A::ANIM_WALK, "walk", 1.0f);
    enemy->animationController->AddAnimationMapping(A::ANIM_TURN_180, "turn_180", 1.0f);
    enemy->animationController->AddAnimationMapping(A::ANIM_TURN_LEFT_90, "turn_left", 1.0f);
    enemy->animationController->AddAnimationMapping(A::ANIM_TURN_RIGHT_90, "turn_right", 1.0f);
    for (float degrees = -175.0f; degrees <= 175.0f; degrees += 5.0f)
    {
        const float radians = degrees * Math::DEG_TO_RAD;
        const Vector3 target(std::sin(radians) * 5.0f, 0.0f, std::cos(radians) * 5.0f);
        // The expectation is built from the angle the enemy itself measures, so its sign and any
        // rounding at the limits cannot disagree with the test. For instance 135 degrees asks for
        // the half turn, 100 for the left turn, -100 for the right one and 65 for walking.
        const float angle = enemy->CalculateEnemyTargetAngleInDegree(target);
        A::AnimationId expected = A::ANIM_WALK;
        if (angle < -130.0f || angle > 130.0f)
            expected = A::ANIM_TURN_180;
        else if (angle >= 70.0f)
            expected = A::ANIM_TURN_LEFT_90;
        else if (angle <= -70.0f)
            expected = A::ANIM_TURN_RIGHT_90;
        enemy->requested.clear();
        enemy->SetRotation(Quaternion::IDENTITY);
        EXPECT_TRUE(Base().RequestMove(0.0f, target));
        ASSERT_FALSE(enemy->requested.empty()) << degrees;
        EXPECT_EQ(enemy->requested.back(), expected) << degrees << " (" << angle << ")";
    }
    // Without the turn animation the enemy walks round.
    enemy->animationController->RemoveAnimationMapping(A::ANIM_TURN_180, "turn_180");
    enemy->requested.clear();
    // Straight behind lies beyond the 130 degree limit on either side, so this would be a half
    // turn if the animation were still mapped.
    EXPECT_TRUE(Base().RequestMove(0.0f, Vector3(0.0f, 0.0f, -5.0f)));
    EXPECT_EQ(enemy->requested, std::vector<A::AnimationId>{A::ANIM_WALK});
}

TEST_F(EnemyBaseStateTest, WalkingDisabledOnlyIdles)
{
    // Walking is mapped, so only the movement parameter can be what keeps the enemy idle; both
    // calls still return true.
    enemy->animationController->AddAnimationMapping(A::ANIM_WALK, "clip", 1.0f);
    enemy->parameters->SetValue(ENEMY_PARAM_ENABLE_MOVEMENT, false);
    EXPECT_TRUE(Base().RequestMove(0.1f, Vector3(0.0f, 0.0f, 5.0f)));
    EXPECT_TRUE(Base().RequestMoveBackwards(0.1f, Vector3(0.0f, 0.0f, 5.0f)));
    EXPECT_EQ(enemy->requested, (std::vector<A::AnimationId>{A::ANIM_IDLE, A::ANIM_IDLE}));
}

TEST_F(EnemyBaseStateTest, AClipWithoutDurationIsReported)
{
    enemy->animationController->AddAnimationMapping(A::ANIM_IDLE, "missing", 1.0f);
    ScopedReportCapture reports;
    Base().StartAnimationWithTimeScale(A::ANIM_IDLE, 2.0f);
    EXPECT_TRUE(reports.Contains("zero anim time for anim 0?\n"));
}

TEST_F(EnemyBaseStateTest, AnInvisibleEnemyNextToThePlayerIsFullyVisible)
{
    enemy->parameters->SetValue(ENEMY_PARAM_INVISIBLE, true);
    struct Case
    {
        float distance;
        float visibility;
    };
    // The class parameter "hold start distance" of a type without its own table: 1.9.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{0.95f, 0.75f}, Case{1.9f, 0.0f}, Case{5.0f, 0.0f}})
    {
        // The nearness term is one minus the squared distance over the squared start distance, and
        // not below 0: at 0.95 m this is 1 - 0.9025 / 3.61 = 0.75.
        enemy->parameters->SetValue(ENEMY_PARAM_PLAYER_DISTANCE_SQR, c.distance * c.distance);
        EXPECT_NEAR(Base().GetInfluencePointAdditionalVisibility(0.1f), c.visibility, 1e-5f) << c.distance;
    }
    // Two points at the enemy weigh 1 each, clamped to 1 before the nearness term.
    EnemyInfluencePoint near1;
    EnemyInfluencePoint near2;
    for (EnemyInfluencePoint* point : {&near1, &near2})
        point->parameters.SetValue(EnemyInfluencePoint::INFLUENCE_MAKE_ENEMIESVISIBLE, true);
    enemy->parameters->SetValue(ENEMY_PARAM_PLAYER_DISTANCE_SQR, 0.95f * 0.95f);
    // The points add 1 after clamping and the nearness adds 0.75, and this sum is not clamped
    // again; UpdateVisibility below does that for the fader.
    EXPECT_NEAR(Base().GetInfluencePointAdditionalVisibility(0.1f), 1.75f, 1e-5f);

    enemy->fader.SetFade(0.0f);
    EXPECT_TRUE(Base().UpdateVisibility(0.1f));
    EXPECT_FLOAT_EQ(enemy->fader.GetRequestedValue(), 1.0f) << "the visibility is clamped to 1";
}

TEST_F(EnemyBaseStateTest, GroundFarAboveOrBelowAFadedInEnemyFadesItOut)
{
    struct Case
    {
        float floor;
        bool fadedIn;
        bool goesOn;
    };
    float x = 0.0f;
    // The drop of 2 m is accepted and the one of 4 m is too far, but only an enemy that is already
    // faded in reacts to it. The timer starts at 0.3 so that its reset shows.
    for (const Case& c : {Case{-2.0f, true, true}, Case{-4.0f, true, false}, Case{-4.0f, false, true}})
    {
        // Each case on a floor of its own.
        x += 30.0f;
        ColbinMesh mesh;
        mesh.AddFloor(x - 10.0f, -10.0f, x + 10.0f, 10.0f, c.floor);
        AddMesh(mesh);
        enemy->SetPosition(Vector3(x, 0.0f, 1.0f));
        enemy->fader.SetFade(1.0f);
        enemy->fadedIn = c.fadedIn;
        enemy->moveInAirTimer = 0.3f;
        Enter(M::STATE_MOVE_DIRECT);
        EXPECT_EQ(Base().SetEnemyToGround(), c.goesOn) << c.floor;
        EXPECT_FLOAT_EQ(enemy->GetPosition().y, c.floor) << "set onto the ground either way";
        EXPECT_FLOAT_EQ(enemy->moveInAirTimer, 0.0f);
        EXPECT_FLOAT_EQ(enemy->lastLegalPosition.y, c.floor) << "the player is in clear sight";
    }
}

TEST_F(EnemyBaseStateTest, MovingWithoutGroundForTooLongFadesOut)
{
    struct Case
    {
        M::State state;
        bool fadedIn;
        float airTime;
        bool goesOn;
    };
    // No floor exists here, so the enemy counts as in the air. Giving up needs a faded-in enemy, a
    // state such as idle or direct movement, and an air time over a limit between 0.4 and 0.6 s;
    // failing one of these, the timer keeps its value.
    const Case cases[] = {
        {M::STATE_MOVE_DIRECT, true, 0.6f, false}, {M::STATE_IDLE, true, 0.6f, false},
        {M::STATE_MOVE_DIRECT, true, 0.4f, true},  {M::STATE_MOVE_DIRECT, false, 0.6f, true},
        {M::STATE_MELEE, true, 0.6f, true},        {M::STATE_FADE, true, 0.6f, true},
    };
    for (const Case& c : cases)
    {
        enemy->SetPosition(Vector3(1.0f, 0.0f, 1.0f));
        enemy->fadedIn = c.fadedIn;
        enemy->moveInAirTimer = c.airTime;
        Enter(c.state);
        EXPECT_EQ(Base().SetEnemyToGround(), c.goesOn) << c.state << " " << c.airTime;
        EXPECT_FLOAT_EQ(enemy->moveInAirTimer, c.goesOn ? c.airTime : 0.0f);
    }
    Enter(M::STATE_IDLE);
}

} // namespace
