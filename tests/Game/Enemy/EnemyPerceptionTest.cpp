// What an enemy perceives of the player: being hit or sensed at a fade, the
// sensing ray's wall test, the player's approach, the damage of walking into
// a ghost, and the base decisions to attack and to move.
#include "Game/Camera/ChaseCameraController.h"
#include "Game/Enemy/EnemyPath.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "Library/Math/Ray.h"
#include "tests/Game/Enemy/EnemyWorldFixture.h"

#include <algorithm>
#include <cmath>

namespace
{

using EnemyWorld::EnemyWorldTest;

class EnemyPerceptionTest : public EnemyWorldTest
{
protected:
    // Full fade puts the enemy above both the hit and the sense thresholds, so a test that wants
    // it hidden has to lower the fade itself.
    Enemy* Ghost(const Vector3& at)
    {
        Enemy* enemy = AddEnemy(at);
        enemy->fader.SetFade(1.0f);
        return enemy;
    }
    // Seeds the generator so that its next fraction is below or from 0.5 on.
    static void SeedForFraction(bool below)
    {
        // Tries seeds in turn until the first fraction lands on the wanted side of 0.5. There is
        // no upper bound, so it relies on the generator giving both sides early.
        for (int seed = 1;; ++seed)
        {
            Random::Seed(seed);
            if ((Random::Unit() < 0.5f) == below)
            {
                // The trial draw used up the fraction, so the same seed is set again for the code
                // under test to draw it.
                Random::Seed(seed);
                return;
            }
        }
    }
};

TEST_F(EnemyPerceptionTest, HittingAndSensingNeedMoreThanTheirFade)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 5));
    // Runs at height 1 straight through the enemy's axis, 5 ahead and well inside the length of
    // 20, so the fade alone decides the cases below.
    const Ray ray(Vector3(0, 1, 0), Vector3(0, 0, 1), 20.0f, false);
    struct Case
    {
        float fade;
        bool hit;
        bool sensed;
    };
    // Both limits are strict: exactly 0.3 is not enough to be hit and exactly 0.5 is not enough to
    // be sensed, though it can still be hit.
    for (const Case& c : {Case{0.3f, false, false}, Case{0.31f, true, false}, Case{0.5f, true, false},
                          Case{0.51f, true, true}})
    {
        enemy->fader.SetFade(c.fade);
        EXPECT_EQ(enemy->CanBeHit(), c.hit) << c.fade;
        EXPECT_EQ(enemy->CanBeSensed(ray), c.sensed) << c.fade;
    }
    // The last case was sensed, and CanBeSensed leaves that noted on the enemy.
    EXPECT_TRUE(enemy->couldBeSensedLastFrame);
    // A running timer hides the enemy even though its fade of 0.51 would pass.
    enemy->cannotBeSensedTimer = 0.1f;
    EXPECT_FALSE(enemy->CanBeSensed(ray));
    enemy->cannotBeSensedTimer = 0.0f;
    EXPECT_TRUE(enemy->CanBeSensed(ray)) << "a timer run out to 0 no longer hides it";
    // A ray starting a tenth in front of the cylinder still meets it ahead.
    const float radius = ClassOf().GetFloat(PARAM_SENSE_CYLINDER_RADIUS);
    EXPECT_TRUE(enemy->CanBeSensed(Ray(Vector3(0, 1, 5.0f - radius - 0.1f), Vector3(0, 0, 1), 20.0f, false)));
    // Behind the ray's origin: both crossings must lie ahead.
    EXPECT_FALSE(enemy->CanBeSensed(Ray(Vector3(0, 1, 8), Vector3(0, 0, 1), 20.0f, false)));
}

TEST_F(EnemyPerceptionTest, AWallBetweenBlocksSensingThoughTheRayMeetsTheCylinder)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 5));
    const Ray ray(Vector3(0, 1, 0), Vector3(0, 0, 1), 20.0f, false);
    // Proves the ray and the fade are good before the wall exists, so the later refusal can come
    // from the wall alone.
    ASSERT_TRUE(enemy->CanBeSensed(ray));
    // Stands at z 2.5, halfway to the enemy, and spans heights -1 to 5, so the ray at height 1 has
    // to cross it.
    AddMesh(EnemyWorld::Quad(Vector3(-5, -1, 2.5f), Vector3(5, -1, 2.5f), Vector3(5, 5, 2.5f),
                             Vector3(-5, 5, 2.5f)));
    Vector3 crossing;
    // The segment test still finds the enemy behind the wall; it is CanBeSensed that takes the
    // wall into account.
    EXPECT_TRUE(EnemyUtil::SegmentIntersectsRippable(ray.origin, ray.origin + ray.direction * 20.0f, enemy,
                                                     &crossing));
    EXPECT_FALSE(enemy->CanBeSensed(ray));
}

TEST_F(EnemyPerceptionTest, TheFirstFrameWithinTheTestDistanceOnlyArmsTheAnalysis)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 2));
    // An unturned enemy faces +z, so half a turn makes it look towards the player at negative z.
    enemy->SetRotation(Quaternion(Vector3::Y_AXIS, Math::PI)); // facing the player
    player->stateMachine->currentState = PlayerStateMachine::STATE_MOVEMENT;
    struct Step
    {
        float playerZ;
        int moveState;
        bool armed;
    };
    // Walking towards the enemy, then away.
    const Step steps[] = {{-0.5f, 0, true}, {-0.2f, 1, true}, {-0.6f, 2, true}, {-40.0f, 2, false}};
    // Gives the first step a motion towards the enemy, from -0.8 to -0.5. That step still yields
    // move state 0, because it merely arms the analysis; the next approach gives 1 and the retreat
    // 2.
    player->SetPosition(Vector3(0, 0, -0.8f));
    for (const Step& step : steps)
    {
        // Must be taken before the move, since the player's motion is the difference between the
        // two positions.
        player->positionLastFrame = player->GetPosition();
        player->SetPosition(Vector3(0, 0, step.playerZ));
        // Distances are measured again after every move, before the analysis runs.
        MeasureDistances(enemy);
        enemy->AnalyzePlayerMovement(0.1f);
        // The jump to -40 leaves the range and disarms the analysis, but the last move state of 2
        // stays as it was.
        EXPECT_EQ(enemy->playerMoveState, step.moveState) << step.playerZ;
        EXPECT_EQ(enemy->playerInsideTestDistance, step.armed) << step.playerZ;
    }
    // 0 with the enemy turned to the player; the test with the player behind it gets 1.
    EXPECT_EQ(enemy->playerPositionRelative, 0);
}

TEST_F(EnemyPerceptionTest, WalkingIntoAGhostHurtsEachFrameStandingOrAFadingGhostDoesNot)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 0.2f));
    player->SetPosition(Vector3(0, 0, 0));
    MeasureDistances(enemy);
    EnemyClassParameters& tuning = ClassOf();
    // These values belong to the enemy's class and not to this one enemy, so the old ones are kept
    // here and put back at the end.
    const float reach = tuning.GetFloat(PARAM_PENETRATE_HIT_DISTANCE);
    const float damage = tuning.GetFloat(PARAM_PENETRATE_DAMAGE_PER_SECOND);
    tuning.SetValue(PARAM_PENETRATE_HIT_DISTANCE, 0.4f);
    // Damage scales with the frame time: 0.3 per second over 0.1 seconds takes 0.03 off the life.
    tuning.SetValue(PARAM_PENETRATE_DAMAGE_PER_SECOND, 0.3f);
    struct Case
    {
        int moveState;
        EnemyStateMachine::State state;
        bool hurts;
    };
    // The ghost is 0.2 away, inside the reach of 0.4, in all four cases. Hurting takes both a
    // player walking towards it (1) and a state other than fading or teleporting.
    const Case cases[] = {{0, EnemyStateMachine::STATE_IDLE, false},
                          {1, EnemyStateMachine::STATE_IDLE, true},
                          {1, EnemyStateMachine::STATE_FADE, false},
                          {1, EnemyStateMachine::STATE_TELEPORT, false}};
    for (const Case& c : cases)
    {
        enemy->playerMoveState = c.moveState;
        enemy->stateMachine->currentState = c.state;
        // The second frame shows that damage is dealt again while contact lasts, not once per
        // contact. Life is refilled each time so that both frames expect the same value.
        for (int frame = 0; frame < 2; ++frame)
        {
            player->currentLife = 1.0f;
            ScopedReportCapture reports; // no rumble is configured: each asked for is reported
            EXPECT_EQ(enemy->UpdatePlayerPenetration(0.1f), c.hurts) << c.moveState << " " << c.state;
            EXPECT_NEAR(player->currentLife, c.hurts ? 1.0f - 0.03f : 1.0f, 1e-5f);
            int lowRumbles = 0;
            for (const std::string& text : reports.Texts(ReportLevel::Warning))
                lowRumbles += text.find("'damage_low'") != std::string::npos ? 1 : 0;
            // The damage's own rumble and the walk-in's.
            EXPECT_EQ(lowRumbles, c.hurts ? 2 : 0);
        }
    }
    // Restores the one combination that hurt above, so the distance is the sole reason left for no
    // damage.
    enemy->stateMachine->currentState = EnemyStateMachine::STATE_IDLE;
    enemy->playerMoveState = 1;
    player->SetPosition(Vector3(0, 0, -0.25f)); // 0.45 away
    MeasureDistances(enemy);
    EXPECT_FALSE(enemy->UpdatePlayerPenetration(0.1f));
    tuning.SetValue(PARAM_PENETRATE_HIT_DISTANCE, reach);
    tuning.SetValue(PARAM_PENETRATE_DAMAGE_PER_SECOND, damage);
}

TEST_F(EnemyPerceptionTest, AnAttackIsHoldBelowHalfAndMeleeFromHalfOn)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 3));
    // Within reach of both attacks, in front.
    player->SetPosition(Vector3(0, 0, 4));
    MeasureDistances(enemy);
    // Set by hand because AnalyzePlayerMovement, which works it out, is not run here.
    enemy->playerPositionRelative = Enemy::PLAYER_POSITION_IN_FRONT;
    struct Case
    {
        bool below;
        EnemyStateMachine::State wanted;
    };
    for (const Case& c :
         {Case{true, EnemyStateMachine::STATE_HOLD}, Case{false, EnemyStateMachine::STATE_MELEE}})
    {
        // Seeding comes right before the call, so the prepared fraction is the first one
        // CheckStartAttack can draw.
        SeedForFraction(c.below);
        EXPECT_TRUE(enemy->CheckStartAttack());
        EXPECT_EQ(enemy->stateMachine->nextState, c.wanted);
    }
    // The debug switch refuses the attack although distance and position still allow it.
    enemy->debugTurnOffAttack = true;
    EXPECT_FALSE(enemy->CheckStartAttack());
}

TEST_F(EnemyPerceptionTest, AnEnemyOnItsPathWandersAndOthersApproachByTheirRole)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 3));
    EnemyPath path;
    enemy->enemyPath = &path;
    enemy->parameters->SetValue(ENEMY_PARAM_ATTACHED_TO_PATH, true);
    // The return value is false even though a state was requested: wandering along the path does
    // not count as starting a move, so callers cannot take false to mean that nothing changed.
    EXPECT_FALSE(enemy->CheckStartMove());
    EXPECT_EQ(enemy->stateMachine->nextState, EnemyStateMachine::STATE_WANDERAROUND);

    enemy->parameters->SetValue(ENEMY_PARAM_ATTACHED_TO_PATH, false);
    // With the forced role off, the manager's choice decides: passive while another enemy or none
    // is active, direct once this one is.
    enemy->forcedActiveEnemy = false;
    EXPECT_TRUE(enemy->CheckStartMove());
    EXPECT_EQ(enemy->stateMachine->nextState, EnemyStateMachine::STATE_MOVE_PASSIVE);
    EnemyManager::Instance().activeEnemy = enemy;
    EXPECT_TRUE(enemy->CheckStartMove());
    EXPECT_EQ(enemy->stateMachine->nextState, EnemyStateMachine::STATE_MOVE_DIRECT);
    // The path is a local of this test, so the enemy must let go of it before it is destroyed.
    enemy->enemyPath = nullptr;
}

TEST_F(EnemyPerceptionTest, LeavingTheAreaFadesTheEnemyOutToItsOrigin)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 3));
    // Set to show two things: it does not hold back the fade-out once the player has left the
    // area, and CheckFadeOut clears it when it asks for the fade.
    enemy->parameters->SetValue(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT, true);
    player->SetPosition(Vector3(0, 0, 2));
    MeasureDistances(enemy);
    // The player is 1 away and the enemy is aware of it, so there is no reason to leave.
    EXPECT_FALSE(enemy->CheckFadeOut());
    EXPECT_TRUE(enemy->IsAwareOfPlayer());
    player->SetPosition(Vector3(0, 0, 30));
    MeasureDistances(enemy);
    EXPECT_FALSE(enemy->IsAwareOfPlayer());
    EXPECT_TRUE(enemy->CheckFadeOut());
    EXPECT_EQ(enemy->stateMachine->nextState, EnemyStateMachine::STATE_FADE);
    EXPECT_FALSE(enemy->parameters->GetBool(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT));
}

TEST_F(EnemyPerceptionTest, APlayerBehindIsSeenAsBehindAndTheEnemysOwnMotionIsMeasured)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 2)); // facing +z, away from the player
    // Makes the enemy appear to have moved 0.5 before the first analysis. That call stores the
    // current position, so the second one finds no motion and measures 0.
    enemy->lastEnemyPosition = Vector3(0, 0, 1.5f);
    player->SetPosition(Vector3(0, 0, 0));
    // Equal positions mean that the player stands still, which gives move state 0 below.
    player->positionLastFrame = player->GetPosition();
    MeasureDistances(enemy);
    enemy->AnalyzePlayerMovement(0.25f); // arms
    enemy->AnalyzePlayerMovement(0.25f);
    EXPECT_EQ(enemy->playerPositionRelative, 1);
    EXPECT_EQ(enemy->playerMoveState, 0); // standing
    // Moved 0.5 in the first quarter second, nothing in the second.
    EXPECT_NEAR(enemy->movementPerSecond.Length(), 0.0f, 1e-5f);
    enemy->SetPosition(Vector3(0.5f, 0, 2));
    // A shift of 0.5 along x in 0.25 seconds makes 2 per second.
    enemy->AnalyzePlayerMovement(0.25f);
    EXPECT_NEAR((enemy->movementPerSecond - Vector3(2, 0, 0)).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(enemy->lastEnemyPosition, Vector3(0.5f, 0, 2));
    enemy->SetPosition(Vector3(1, 0, 2));
    // The stored position stays at 0.5 although the enemy is now at 1, so a frame without time
    // does not swallow that motion; the next timed frame still starts from 0.5.
    enemy->AnalyzePlayerMovement(0.0f); // no time: nothing measured
    EXPECT_EQ(enemy->lastEnemyPosition, Vector3(0.5f, 0, 2));
}

TEST_F(EnemyPerceptionTest, SolidnessMovesAtOnePerSecondTowardsOneWhileSolidAndFallsToZeroOtherwise)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 4));
    EnemyClassParameters& tuning = ClassOf();
    const float solidDistance = tuning.GetFloat(PARAM_SOLID_DISTANCE);
    tuning.SetValue(PARAM_SOLID_DISTANCE, 3.0f);
    // Three separate reasons to be solid, plus none; each step below switches on one at most.
    enum Cause
    {
        NONE,
        PHYSICAL,
        NEAR,
        FORCED
    };
    struct Step
    {
        Cause cause;
        float before, dt, after;
    };
    // Solidness changes by dt and stops at its target. From 0.75 a step of 0.5 would give 1.25 and
    // is held at 1; from above, 1.6 falls to 1.35, and 1.1 stops at 1 instead of 0.85. With no
    // cause, 0.25 less 0.5 stops at 0.
    const Step steps[] = {
        {PHYSICAL, 0.25f, 0.5f, 0.75f}, {PHYSICAL, 0.75f, 0.5f, 1.0f}, {NEAR, 0.0f, 0.25f, 0.25f},
        {FORCED, 1.6f, 0.25f, 1.35f},   {FORCED, 1.1f, 0.25f, 1.0f},   {NONE, 0.75f, 0.5f, 0.25f},
        {NONE, 0.25f, 0.5f, 0.0f},      {NONE, 1.0f, 0.25f, 0.75f},
    };
    for (const Step& step : steps)
    {
        // Time left here counts as being physical; it is zeroed for the other causes so that they
        // are tested alone.
        enemy->physicalTime = step.cause == PHYSICAL ? 1.0f : 0.0f;
        // 2.9 or 3.1 away from the player against a solid distance of 3.
        player->SetPosition(Vector3(0, 0, step.cause == NEAR ? 1.1f : 0.9f));
        MeasureDistances(enemy);
        enemy->parameters->SetValue(ENEMY_PARAM_FORCED_SOLID, step.cause == FORCED);
        enemy->solidness = step.before;
        enemy->UpdateSolidness(step.dt);
        EXPECT_NEAR(enemy->solidness, step.after, 1e-5f) << step.cause << " " << step.before;
    }
    tuning.SetValue(PARAM_SOLID_DISTANCE, solidDistance);
}

TEST_F(EnemyPerceptionTest, TheMovementSoundComesWhenItsTimerRunsOutAndRestartsAtAScaledDraw)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 3));
    player->SetPosition(Vector3(0, 0, 0));
    MeasureDistances(enemy);
    const float period = ClassOf().GetFloat(PARAM_MOVE_AMBIENCE_TIME);
    // With a period of 0 the restarted timer would be 0 for every draw, and the check on its scale
    // would prove nothing.
    ASSERT_GT(period, 0.0f);
    using M = EnemyStateMachine;
    // In these states the timer runs; the second list further down holds states in which it stands
    // still.
    for (M::State state : {M::STATE_MOVE_DIRECT, M::STATE_HOLD_DISTANCE, M::STATE_IDLE, M::STATE_PHASE})
    {
        enemy->stateMachine->currentState = state;
        enemy->makeAmbienceSoundTimer = 0.5f;
        EXPECT_FALSE(enemy->UpdateMakeAmbienceNoise(0.25f)) << state;
        EXPECT_FLOAT_EQ(enemy->makeAmbienceSoundTimer, 0.25f);
        // Seeded twice: once to learn the draw, and again so that the call under test receives the
        // same one.
        Random::Seed(7);
        const float draw = Random::Unit();
        Random::Seed(7);
        EXPECT_TRUE(enemy->UpdateMakeAmbienceNoise(0.25f)) << state; // reaches 0 exactly
        // The new time is the period scaled by 0.8 to about 1.3; a draw of 0.5 would give 1.05
        // periods.
        EXPECT_NEAR(enemy->makeAmbienceSoundTimer, period * (0.8f + draw * 0.49999994f), 1e-5f);
    }
    for (M::State state : {M::STATE_MELEE, M::STATE_MOVE_PASSIVE})
    {
        enemy->stateMachine->currentState = state;
        enemy->makeAmbienceSoundTimer = 0.1f;
        // The step of 0.2 would more than use up the 0.1 left, so an unchanged timer shows that it
        // is frozen rather than waiting.
        EXPECT_FALSE(enemy->UpdateMakeAmbienceNoise(0.2f)) << state;
        EXPECT_FLOAT_EQ(enemy->makeAmbienceSoundTimer, 0.1f);
    }
    // Idle let the timer run in the first loop, so here the distance is what stops it, still at
    // the 0.1 left by the loop above.
    enemy->stateMachine->currentState = M::STATE_IDLE;
    player->SetPosition(Vector3(0, 0, 30)); // out of the area
    MeasureDistances(enemy);
    EXPECT_FALSE(enemy->UpdateMakeAmbienceNoise(0.2f));
    EXPECT_FLOAT_EQ(enemy->makeAmbienceSoundTimer, 0.1f);
}

TEST_F(EnemyPerceptionTest, SomethingInterestingIsAnAttackingStateInFrontOfThePlayerAndNotTooClose)
{
    using M = EnemyStateMachine;
    // Visible, 3 away from the player and straight along its view: all other conditions hold, so
    // the two state lists below test the state alone.
    Enemy* enemy = Ghost(Vector3(0, 0, -2));
    enemy->SetStatus(GameElement::STATUS_VISIBLE, true);
    player->SetPosition(Vector3(0, 0, -5));
    player->direction = Vector3(0, 0, 1);
    MeasureDistances(enemy);
    for (M::State state : {M::STATE_MELEE, M::STATE_QUICK_MELEE, M::STATE_FADE, M::STATE_GRABBED, M::STATE_SHOOT,
                           M::STATE_DRIVEBY, M::STATE_PHASE, M::STATE_HOLD, M::STATE_GRABBER})
    {
        enemy->stateMachine->currentState = state;
        EXPECT_TRUE(enemy->IsDoingSomethingInteresting()) << state;
    }
    for (M::State state : {M::STATE_IDLE, M::STATE_TELEPORT, M::STATE_DEATH, M::STATE_MOVE_DIRECT, M::STATE_HIT})
    {
        enemy->stateMachine->currentState = state;
        EXPECT_FALSE(enemy->IsDoingSomethingInteresting()) << state;
    }
    enemy->stateMachine->currentState = M::STATE_MELEE;
    player->direction = Vector3(1, 0, 0); // exactly beside: still the front half
    EXPECT_TRUE(enemy->IsDoingSomethingInteresting());
    // Turned right round, the player has the enemy behind it, and even a melee attack no longer
    // counts.
    player->direction = Vector3(0, 0, -1);
    EXPECT_FALSE(enemy->IsDoingSomethingInteresting());
    player->direction = Vector3(0, 0, 1);
    player->SetPosition(Vector3(0, 0, -2.9f)); // 0.9 away
    MeasureDistances(enemy);
    EXPECT_FALSE(enemy->IsDoingSomethingInteresting());
    // The minimum distance is inclusive: 0.9 is too close and exactly 1 is accepted.
    player->SetPosition(Vector3(0, 0, -3.0f)); // 1 away
    MeasureDistances(enemy);
    EXPECT_TRUE(enemy->IsDoingSomethingInteresting());
    // Comes last, with state, direction and distance all just accepted, so the lost visibility is
    // what makes the answer false.
    enemy->ClearStatus(GameElement::STATUS_VISIBLE, true);
    EXPECT_FALSE(enemy->IsDoingSomethingInteresting());
}

TEST_F(EnemyPerceptionTest, TheWalkSpeedFadesToThePassiveSpeedWhenSlowElseTheGrabbedOneWhenHeld)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 3));
    EnemyClassParameters& tuning = ClassOf();
    // Runs in parallel with mine and kept: the same index means the same parameter in all three,
    // and the last one is the change time of 0.4.
    const EnemyClassParameter keys[] = {PARAM_ANIMATION_SPEED, PARAM_ANIMATION_SPEED_PASSIVE,
                                        PARAM_ANIM_SPEED_WHILE_GRABBED, PARAM_ANIMATION_SPEEDCHANGE_TIME};
    const float mine[] = {1.5f, 0.5f, 0.75f, 0.4f};
    float kept[4];
    for (int i = 0; i < 4; ++i)
    {
        kept[i] = tuning.GetFloat(keys[i]);
        tuning.SetValue(keys[i], mine[i]);
    }
    struct Case
    {
        bool slow, grabbed;
        float speed;
    };
    // The last case has both flags set and expects 0.5, so slow movement wins over being grabbed.
    const Case cases[] = {{false, false, 1.5f}, {true, false, 0.5f}, {false, true, 0.75f}, {true, true, 0.5f}};
    for (const Case& c : cases)
    {
        // Each case starts again at 1, because the halfway value below is worked out from there.
        enemy->animationSpeedFader.SetFade(1.0f);
        enemy->slowMovement = c.slow;
        enemy->grabbed = c.grabbed;
        enemy->SetMovementSpeed();
        EXPECT_FLOAT_EQ(enemy->animationSpeedFader.GetRequestedValue(), c.speed) << c.slow << c.grabbed;
        // Over the change time: halfway after half of it.
        enemy->animationSpeedFader.Update(0.2f);
        // 0.2 is half the change time, so a target of 1.5 has reached 1.25 and a target of 0.5 has
        // reached 0.75.
        EXPECT_NEAR(enemy->animationSpeedFader.GetValue(), 1.0f + (c.speed - 1.0f) * 0.5f, 1e-5f);
    }
    enemy->grabbed = false;
    // The manager's slow-down: -1 stands for the class's passive speed; a release keeps the last one.
    enemy->SetSlowMovement(true, -1.0f);
    EXPECT_FLOAT_EQ(enemy->currentSlowdownSpeed, 0.5f);
    enemy->SetSlowMovement(true, 0.3f);
    EXPECT_FLOAT_EQ(enemy->currentSlowdownSpeed, 0.3f);
    // The 0.9 passed with the release is ignored.
    enemy->SetSlowMovement(false, 0.9f);
    EXPECT_FLOAT_EQ(enemy->currentSlowdownSpeed, 0.3f);
    for (int i = 0; i < 4; ++i)
        tuning.SetValue(keys[i], kept[i]);
}

TEST_F(EnemyPerceptionTest, OnlyAPhysicalClassIsStoppedByAWallAcrossEitherOfItsTwoTestHeights)
{
    Enemy* enemy = Ghost(Vector3(0, 0, 0));
    // Across +z only the lower test (0.5 up) meets a wall, across +x only the upper one (1.3 up).
    AddMesh(EnemyWorld::Quad(Vector3(-5, -1, 2), Vector3(5, -1, 2), Vector3(5, 0.9f, 2), Vector3(-5, 0.9f, 2)));
    // This wall starts at height 1, above the lower test at 0.5; the one across +z ends at 0.9,
    // below the upper test at 1.3. Each direction therefore depends on a single test.
    AddMesh(EnemyWorld::Quad(Vector3(2, 1, 5), Vector3(2, 1, -5), Vector3(2, 3, -5), Vector3(2, 3, 5)));
    EnemyClassParameters& tuning = ClassOf();
    const bool physical = tuning.GetBool(PARAM_IS_PHYSICAL);
    struct Case
    {
        bool physical;
        Vector3 direction;
        float distance;
        bool free;
    };
    // The direction's length of 3 does not stretch the distance: 1.5 stays short of the walls at
    // 2, where 3 times 1.5 would have crossed them. A class that is not physical passes through
    // both.
    const Case cases[] = {{true, Vector3(0, 0, 3), 1.5f, true},  {true, Vector3(0, 0, 3), 2.5f, false},
                          {true, Vector3(3, 0, 0), 1.5f, true},  {true, Vector3(3, 0, 0), 2.5f, false},
                          {false, Vector3(0, 0, 3), 2.5f, true}, {false, Vector3(3, 0, 0), 2.5f, true}};
    for (const Case& c : cases)
    {
        tuning.SetValue(PARAM_IS_PHYSICAL, c.physical);
        EXPECT_EQ(enemy->CanMoveInDirection(c.direction, c.distance), c.free)
            << c.physical << " " << c.direction.x << " " << c.distance;
    }
    tuning.SetValue(PARAM_IS_PHYSICAL, physical);
}

// The player's default camera on a chase controller of the test's, active.
class EnemyTiltTest : public EnemyPerceptionTest
{
protected:
    // The controller is attached and the camera registered before it is pushed. The outcome is
    // stored in pushed because a fatal gtest assertion cannot be used in a constructor; each test
    // asserts it first.
    EnemyTiltTest()
    {
        camera.SetViewController(&chase);
        camera.projectionMatrix.BuildPerspective(Math::PI / 4.0f, 4.0f / 3.0f, 0.5f, 200.0f, true);
        // Kept so that the destructor can hand the player its own default camera back.
        previous = player->GetCameraForMode(Player::CAMERA_DEFAULT);
        player->SetCameraForMode(&camera, Player::CAMERA_DEFAULT);
        CameraManager::Instance().AddCamera(&camera, String("EnemyTiltCamera"));
        pushed = CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 100, 360.0f);
        player->SetPosition(Vector3::ZERO);
    }
    ~EnemyTiltTest() override
    {
        // The manager and the player hold pointers to this camera, so both must let go of it
        // before the members are destroyed.
        CameraManager::Instance().RemoveCamera(&camera);
        player->SetCameraForMode(previous, Player::CAMERA_DEFAULT);
    }

    // Declared before the camera, and so destroyed after it, because the camera points to this
    // controller.
    ChaseCameraController chase{nullptr};
    Camera camera;
    Camera* previous = nullptr;
    bool pushed = false;
};

TEST_F(EnemyTiltTest, ABigEnemyTiltsTheChaseCameraTowardsItsTopAndTheTiltRelaxesOtherwise)
{
    ASSERT_TRUE(pushed);
    CameraManager& cameras = CameraManager::Instance();

    // About 0.262 radians. The clamped case would go from 0.25 to 0.35 and has to stop here.
    const float maxTilt = Math::ToRadians(15.0f);
    // dt 0.5 moves the tilt by 0.1; the wall boss tilts up to 15 degrees.
    struct Case
    {
        const char* what;
        EnemySettings::EnemyType type;
        Vector3 enemyAt;
        float lookAtHeight;
        bool active;
        float before;
        float after;
    };
    // The tilt falls when the enemy's top is above the view's centre and rises when it is below.
    // Relaxing moves it 0.1 towards 0 from either side, so -0.05 stops at 0 instead of going on to
    // 0.05. The farmer expects 0.2 unchanged: its kind does not even relax the tilt.
    const Case cases[] = {
        {"top above the centre", EnemySettings::ENEMY_WALLBOSS, {0, 0, 8}, 0.0f, true, 0.0f, -0.1f},
        {"top below the centre", EnemySettings::ENEMY_WALLBOSS, {0, 0, 8}, 12.0f, true, 0.0f, 0.1f},
        {"top centred keeps the tilt unrelaxed", EnemySettings::ENEMY_WALLBOSS, {0, 0, 8}, 3.5f, true, 0.2f, 0.2f},
        {"clamped to the class's angle", EnemySettings::ENEMY_WALLBOSS, {0, 0, 8}, 12.0f, true, 0.25f, maxTilt},
        {"off to the side relaxes", EnemySettings::ENEMY_WALLBOSS, {30, 0, 8}, 0.0f, true, 0.2f, 0.1f},
        {"relaxing stops at level", EnemySettings::ENEMY_WALLBOSS, {30, 0, 8}, 0.0f, true, -0.05f, 0.0f},
        {"out of reach only relaxes", EnemySettings::ENEMY_WALLBOSS, {0, 0, 40}, 0.0f, true, 0.2f, 0.1f},
        {"another camera active only relaxes", EnemySettings::ENEMY_WALLBOSS, {0, 0, 8}, 0.0f, false, 0.2f, 0.1f},
        {"a farmer leaves the camera alone", EnemySettings::ENEMY_FARMER1, {0, 0, 8}, 0.0f, true, 0.2f, 0.2f},
    };
    Camera other;
    cameras.AddCamera(&other, String("EnemyTiltOther"));
    for (const Case& c : cases)
    {
        // Each case adds its own enemy and updates just that one, so those from earlier cases do
        // not move the tilt.
        Enemy* enemy = AddEnemy(c.enemyAt, c.type);
        MeasureDistances(enemy);
        // The view is set directly, without running the controller. It looks from height 2 towards
        // z 8, where the wall boss stands, so the look-at height decides whether its top lies
        // above or below the centre.
        camera.viewMatrix.BuildLookAt(Vector3(0, 2, -4), Vector3(0, c.lookAtHeight, 8),
                                      Vector3::Y_AXIS);
        // Puts the other camera in front for this case; it is popped after the check so that the
        // next case finds the chase camera active again.
        if (!c.active)
            cameras.PushCameraAndSetActive(&other, false, 0.0f, 200, 360.0f);
        chase.enemyTilt = c.before;
        enemy->UpdatePlayerCamera(0.5f);
        EXPECT_NEAR(chase.enemyTilt, c.after, 1e-5f) << c.what;
        if (!c.active)
            cameras.PopCamera(&other, false, 0.0f, 360.0f);
    }
    // The other camera is a local, so the manager must drop it before the test returns.
    cameras.RemoveCamera(&other);
}

TEST_F(EnemyTiltTest, TheEnemysTiltHoldsThroughTheChaseCamerasOwnTiltAnimation)
{
    ASSERT_TRUE(pushed);
    // Looking up to height 12 puts the boss's top below the centre, so the tilt rises by 0.1 a
    // frame: 0.1, 0.2, then held at about 0.262 for the last two.
    camera.viewMatrix.BuildLookAt(Vector3(0, 2, -4), Vector3(0, 12, 8), Vector3::Y_AXIS);
    Enemy* enemy = AddEnemy(Vector3(0, 0, 8), EnemySettings::ENEMY_WALLBOSS);
    MeasureDistances(enemy);

    // The camera runs before the world: its own tilt animates toward level
    // ground, while the wall boss keeps pitching up to its 15 degrees.
    for (int frame = 0; frame < 4; ++frame)
    {
        // Same order as in the game loop: the controller first, then the enemy. Its update must
        // leave the enemy's share alone, which is why the two tilts are checked separately below.
        chase.Update(0.5f, nullptr);
        enemy->UpdatePlayerCamera(0.5f);
    }
    EXPECT_NEAR(chase.enemyTilt, Math::ToRadians(15.0f), 1e-5f);
    EXPECT_NEAR(chase.currentTilt, 0.0f, 1e-5f);

    // The view takes both: its pitch differs from the untilted one by the
    // enemy's share (and a little more: the look-at point shifts with the tilt).
    chase.SetTarget(Vector3::ZERO, Vector3::Z_AXIS);
    // Activated again before each of the two measured updates, so that both start alike and differ
    // in the enemy's tilt alone.
    chase.OnActivated(nullptr);
    chase.Update(1.0f / 30.0f, nullptr);
    // Copied now, because the second update writes a new direction into the controller.
    const Vector3 tilted = chase.realDirection;
    const float held = chase.enemyTilt;
    chase.enemyTilt = 0.0f;
    chase.OnActivated(nullptr);
    chase.Update(1.0f / 30.0f, nullptr);
    // Rounding can push the dot product of two nearly equal unit vectors just past 1, where acos
    // gives NaN; the clamp prevents that.
    const float between = std::acos(std::clamp(tilted.DotProduct(chase.realDirection), -1.0f, 1.0f));
    EXPECT_NEAR(between, held, 0.02f);
}

} // namespace
