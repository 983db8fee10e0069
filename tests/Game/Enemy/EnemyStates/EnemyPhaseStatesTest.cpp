// The climber's glide to a point near or far from the player, and its
// grabbing beam.
#include "Game/Enemy/EnemyStates/EnemyPhaseStates.h"

#include "Game/Enemy/Climber.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Player/EnergyTransfer.h"
#include "tests/Game/Player/EnergyTransferPool.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace PhaseStateTests
{
using M = EnemyStateMachine;

class PhaseStateTest : public EnemyArena
{
protected:
    // The climber becomes the only active enemy. The grab tests rely on this, because both the
    // pull's damage and the permission to start a grab depend on who else is active; they add
    // others themselves.
    Climber* ClimberAt(const Vector3& at)
    {
        Climber* climber = Spawn<Climber>(at);
        EnemyManager::Instance().activeEnemies = {climber};
        return climber;
    }
    // Restarting the state lets a test enter it again and again with the same climber, each time
    // with new draws. The zero-second frame carries out the switch without moving the climber, so
    // each entry in such a loop starts from the same place.
    EnemyPhaseState& EnterPhase(Climber* climber, int type, float distance)
    {
        auto* info = new EnemyPhaseSwitchInfo;
        info->type = type;
        info->targetDistance = distance;
        climber->stateMachine->SetStateAndRestartIfCurrentState(M::STATE_PHASE, info);
        Frame(climber, 0.0f);
        return *static_cast<EnemyPhaseState*>(climber->stateMachine->GetStateImplementation(M::STATE_PHASE));
    }
    // The vector is taken by value, so clearing its height doesn't touch the caller's copy.
    static float HorizontalLength(Vector3 v)
    {
        v.y = 0.0f;
        return v.Length();
    }
};

TEST_F(PhaseStateTest, TheDestinationLiesAtTheDistanceWithinFortyFiveDegreesOfTheLineFromThePlayer)
{
    Climber* climber = ClimberAt(Vector3(0.0f, 0.0f, -8.0f));
    for (int seed = 1; seed <= 20; ++seed)
    {
        Random::Seed(seed);
        for (const int type : {EnemyPhaseState::MOVE_AWAY_FROM_PLAYER, EnemyPhaseState::MOVE_TO_PLAYER})
        {
            const EnemyPhaseState& phase = EnterPhase(climber, type, 5.0f);
            // Of the four points the first is the start, the next two are the swings to the side
            // and the last is the destination.
            const Vector3 t = phase.zagPositions[3];
            EXPECT_NEAR(HorizontalLength(t), 5.0f, 1e-3f) << seed;
            // The climber lies along -z from the player, so the cosine of the angle to that line
            // is just -z divided by the length. At 45 degrees it is about 0.707, which puts a
            // destination 5 m away at least 3.54 m deep.
            const float cosine = -t.z / HorizontalLength(t);
            EXPECT_GE(cosine, std::cos(45.0f * Math::DEG_TO_RAD) - 1e-4f) << seed;
            EXPECT_TRUE(phase.zagPositions[0].Equals(climber->GetPosition(), 1e-5f));
        }
    }
}

TEST_F(PhaseStateTest, BeforeAWallWithNoFreeCandidateThePhaseEndsAtTheWall)
{
    // The wall's place is chosen to leave no way out: even at the full 45 degrees a point 5 m from
    // the player lies 5 * 0.707 = 3.54 m deep, just beyond the wall at 3.5 m. So no candidate is
    // free, and the destination has to be cut short.
    AddWallAtZ(-3.5f);
    Climber* climber = ClimberAt(Vector3(0.0f, 0.0f, -2.0f));
    const EnemyPhaseState& phase = EnterPhase(climber, EnemyPhaseState::MOVE_AWAY_FROM_PLAYER, 5.0f);
    EXPECT_NEAR(phase.zagPositions[3].z, -3.5f, 1e-3f);
    EXPECT_LT(HorizontalLength(phase.zagPositions[3]), 5.0f);
}

TEST_F(PhaseStateTest, ThePhaseSwingsTwoToFourMetresToOneSideOrExactlyOneToTheOther)
{
    Climber* climber = ClimberAt(Vector3(0.0f, 0.0f, -8.0f));
    int wide = 0;
    int narrow = 0;
    for (int seed = 1; seed <= 40; ++seed)
    {
        Random::Seed(seed);
        const EnemyPhaseState& phase = EnterPhase(climber, EnemyPhaseState::MOVE_TO_PLAYER, 2.5f);
        // The player at the origin, the climber along -z: d = -z, the side (d.z, d.y, -d.x) = -x.
        const float first = -phase.zagPositions[1].x;
        const float second = -phase.zagPositions[2].x;
        // The swings sit a quarter and half of the way along the straight approach from 8 m to 2.5
        // m: 6 + 0.625 = 6.625 m and 4 + 1.25 = 5.25 m from the player.
        EXPECT_NEAR(phase.zagPositions[1].z, -(0.75f * 8.0f + 0.25f * 2.5f), 1e-4f);
        EXPECT_NEAR(phase.zagPositions[2].z, -(0.5f * 8.0f + 0.5f * 2.5f), 1e-4f);
        // The sign of the first swing tells which side was drawn, and the second must be on the
        // same side. On the narrow side both are fixed at one metre; on the wide side each lies
        // between two and four.
        if (first < 0.0f)
        {
            ++narrow;
            EXPECT_NEAR(first, -1.0f, 1e-5f) << seed;
            EXPECT_NEAR(second, -1.0f, 1e-5f) << seed;
        }
        else
        {
            ++wide;
            EXPECT_GE(first, 2.0f) << seed;
            EXPECT_LE(first, 4.0f) << seed;
            EXPECT_GE(second, 2.0f) << seed;
            EXPECT_LE(second, 4.0f) << seed;
        }
    }
    // Both sides must have come up among the 40 seeds, otherwise the checks for one of them would
    // never have run and the test would prove nothing about it.
    EXPECT_GT(wide, 0);
    EXPECT_GT(narrow, 0);
}

TEST_F(PhaseStateTest, TheGlideEasesInOverAThirdOfASecondToFourOrFiveMetresASecond)
{
    struct Case
    {
        EnemySettings::EnemyType type;
        float speed;
    };
    for (const Case c : {Case{EnemySettings::ENEMY_CLIMBER1, 4.0f}, Case{EnemySettings::ENEMY_CLIMBER2, 5.0f}})
    {
        // From 18 m the climber is still on its way during all the frames measured below.
        Climber* climber = ClimberAt(Vector3(0.0f, 0.0f, -18.0f));
        // Set before the phase is entered, since the speed of the glide goes by the climber's
        // type.
        climber->type = c.type;
        Random::Seed(3);
        EnterPhase(climber, EnemyPhaseState::MOVE_TO_PLAYER, 2.5f);
        Vector3 before = climber->GetPosition();
        Frame(climber);
        // The speed grows with the time passed, out of 0.3 s. After one frame of 1/30 s it is at a
        // ninth, so the slower climber moves 4 / 9 / 30, about 0.015 m.
        EXPECT_NEAR(HorizontalLength(climber->GetPosition() - before), c.speed * (DT / 0.3f) * DT, 1e-4f)
            << "the first frame of the ease-in";
        // With the first frame this makes 13, or 0.43 s, so the ease-in is over and the next frame
        // is a full step: about 0.133 m at 4 m/s.
        Frames(climber, 12);
        before = climber->GetPosition();
        Frame(climber);
        EXPECT_NEAR(HorizontalLength(climber->GetPosition() - before), c.speed * DT, 1e-3f) << c.type;
        climber->stateMachine->Reset();
    }
}

TEST_F(PhaseStateTest, TheGlideBlursTheViewInAFifthOfASecondAndClearsItOverHalfASecond)
{
    VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
    const bool created = imageSpace.GetParameters() == nullptr;
    if (created)
        imageSpace.Init();
    Fader& blur = imageSpace.GetParameters()->local->motionBlurIntensity;
    // The fader is shared and may still hold a value from before, so it starts from zero here.
    blur.SetFade(0.0f);
    Climber* climber = ClimberAt(Vector3(0.0f, 0.0f, -10.0f));
    EnterPhase(climber, EnemyPhaseState::MOVE_TO_PLAYER, 2.5f);
    blur.Update(0.1f);
    EXPECT_NEAR(blur.GetValue(), 0.3f, 1e-4f);
    blur.Update(0.1f);
    EXPECT_NEAR(blur.GetValue(), 0.6f, 1e-4f);
    climber->stateMachine->Reset(); // leaves the phase
    // From 0.6 the blur falls evenly to nothing in 0.5 s, so half that time leaves 0.3.
    blur.Update(0.25f);
    EXPECT_NEAR(blur.GetValue(), 0.3f, 1e-4f);
    blur.Update(0.25f);
    EXPECT_NEAR(blur.GetValue(), 0.0f, 1e-4f);
    if (created)
        imageSpace.Exit();
}

TEST_F(PhaseStateTest, OnThePlayersSpotTheClimberPhasesAlongItsFacing)
{
    // With both on the same spot there is no line from the player to the climber, and normalising
    // a zero vector would put values that aren't finite into the points. The facing has to stand
    // in for the missing direction.
    Climber* climber = ClimberAt(Vector3::ZERO);
    climber->SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI)); // facing +x
    const EnemyPhaseState& phase = EnterPhase(climber, EnemyPhaseState::MOVE_AWAY_FROM_PLAYER, 5.0f);
    for (const Vector3& point : phase.zagPositions)
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z));
    // Within 45 degrees of the facing, a point 5 m away lies at least 3.54 m along +x.
    EXPECT_GT(phase.zagPositions[3].x, 5.0f * std::cos(45.0f * Math::DEG_TO_RAD) - 1e-3f);
    Frames(climber, 5);
    EXPECT_TRUE(std::isfinite(climber->GetPosition().x) && std::isfinite(climber->GetPosition().z));
}

// Keeps the class's decisions instead of taking them.
class AskedClimber : public Climber
{
public:
    // The answer false means that no attack was started, which is what makes the state go on to
    // ask for a move. Counting both shows when they were asked and how often.
    bool CheckStartAttack() override
    {
        ++attacksAsked;
        return false;
    }
    bool CheckStartMove() override
    {
        ++movesAsked;
        return false;
    }
    int attacksAsked = 0;
    int movesAsked = 0;
};

TEST_F(PhaseStateTest, TheGlidePassesBothSwingsInTurnKeepsToTheGroundAndAsksTheClimberOnlyAtTheEnd)
{
    // The climber hovers above the player's level: the destination and the
    // glide are brought down to the ground.
    AskedClimber* climber = Spawn<AskedClimber>(Vector3(0.0f, 1.5f, -9.0f));
    EnemyManager::Instance().activeEnemies = {climber};
    Random::Seed(5);
    const EnemyPhaseState& phase = EnterPhase(climber, EnemyPhaseState::MOVE_TO_PLAYER, 2.5f);
    EXPECT_NEAR(phase.zagPositions[3].y, 0.0f, 1e-4f);
    // The phase is a reference to the live state, so its index can be followed from frame to
    // frame. It names the point the climber is heading for and is already 1 after entry, as point
    // 0 is where it starts.
    std::vector<int> visited{phase.currentZagPosition};
    int frames = 0;
    // The 300 frames, ten seconds, only keep a glide that never arrives from hanging the test.
    while (climber->attacksAsked == 0 && frames++ < 300)
    {
        Frame(climber);
        if (phase.currentZagPosition != visited.back())
            visited.push_back(phase.currentZagPosition);
        EXPECT_NEAR(climber->GetPosition().y, 0.0f, 1e-4f) << frames;
        if (climber->attacksAsked == 0)
        {
            // No move may be asked for before the attack, so the decisions can't interrupt the
            // glide on its way.
            EXPECT_EQ(climber->movesAsked, 0) << frames;
        }
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(climber->attacksAsked, 1);
    EXPECT_EQ(climber->movesAsked, 1) << "no attack started: a move is asked for";
    EXPECT_LT(HorizontalLength(climber->GetPosition() - phase.zagPositions[3]), 0.5f);
}

// The grab needs the energy beam held by the sensing view. If there is none, the fixture makes one
// for the length of the test and removes only what it made itself.
class GrabberStateTest : public PhaseStateTest
{
protected:
    void SetUp() override
    {
        ownBeam = VisualFxSensing::Instance().enemyEnergyTransfer == nullptr;
        if (ownBeam)
            VisualFxSensing::Instance().enemyEnergyTransfer = new EnergyTransfer();
    }
    void TearDown() override
    {
        if (!ownBeam)
            return;
        delete VisualFxSensing::Instance().enemyEnergyTransfer;
        // Without this the next SetUp would find a pointer to the deleted beam, take it for an
        // existing one and not make its own.
        VisualFxSensing::Instance().enemyEnergyTransfer = nullptr;
    }
    // The attack pattern is set before the switch, as it would be if the climber had chosen the
    // grab itself. The step it takes after the grab follows on from it.
    EnemyGrabberState& Grab(Climber* climber)
    {
        climber->attackPattern = Climber::ATTACK_GRABBER;
        climber->stateMachine->SetState(M::STATE_GRABBER, nullptr);
        Frame(climber, 0.0f);
        return *static_cast<EnemyGrabberState*>(climber->stateMachine->GetStateImplementation(M::STATE_GRABBER));
    }
    // Frames until the sub-state changes; seconds.
    float Until(Climber* climber, const EnemyGrabberState& grab, int subState)
    {
        int frames = 0;
        // Returns zero if the sub-state is already reached, and ten seconds if it never is.
        // Callers that compare the time fail then; those that ignore it rely on their next check.
        while (grab.subState != subState && frames < 300)
        {
            Frame(climber);
            ++frames;
        }
        return static_cast<float>(frames) * DT;
    }
    bool ownBeam = false;
};

TEST_F(GrabberStateTest, AGrabStartsOnlyBetweenThreeAndAHalfAndTenMetresWithThePlayerSeenAndNobodyElseAttacking)
{
    struct Case
    {
        float distance;
        bool seen;
        bool otherAttacks;
        bool starts;
    };
    // The distances lie just inside and just outside both limits. The last two cases stand at an
    // allowed 6 m, so that only the missing sight or the other attacker can be the reason for the
    // refusal.
    const Case cases[] = {{3.4f, true, false, false}, {3.6f, true, false, true},  {9.9f, true, false, true},
                          {10.1f, true, false, false}, {6.0f, false, false, false}, {6.0f, true, true, false}};
    for (const Case& c : cases)
    {
        Climber* climber = ClimberAt(Vector3(0.0f, 0.0f, -c.distance));
        Climber* other = Spawn<Climber>(Vector3(10.0f, 0.0f, 10.0f));
        // Only the next state is set and no frame is run, so an attack that is merely about to
        // begin must already count.
        other->stateMachine->nextState = c.otherAttacks ? M::STATE_MELEE : M::STATE_IDLE;
        EnemyManager::Instance().activeEnemies = {climber, other};
        // Set by hand, since no frame runs here that could work out whether the player is seen.
        climber->playerVisible = c.seen;
        EXPECT_EQ(climber->stateMachine->CheckCanStart(M::STATE_GRABBER), c.starts) << c.distance;
        other->stateMachine->nextState = M::STATE_IDLE;
    }
}

TEST_F(GrabberStateTest, TheTipFliesAfterHalfASecondAndItsPullHurtsLessWithMoreEnemies)
{
    struct Case
    {
        int active;
        float damage;
    };
    // The count includes the grabbing climber. Alone it does 0.3, with one more 0.165 and with two
    // more 0.12.
    for (const Case c : {Case{1, 0.3f}, Case{2, 0.3f * 0.55f}, Case{3, 0.3f * 0.4f}})
    {
        Climber* climber = ClimberAt(Vector3(0.0f, 0.0f, -6.0f));
        // The others stand well to the side, out of the tip's path, and matter only by being in
        // the active list.
        for (int i = 1; i < c.active; ++i)
            EnemyManager::Instance().activeEnemies.push_back(Spawn<Climber>(Vector3(12.0f, 0.0f, 4.0f * i)));
        const EnemyGrabberState& grab = Grab(climber);
        EXPECT_NEAR(Until(climber, grab, EnemyGrabberState::SUBSTATE_LAUNCH), 0.5f, 1.5f * DT);
        int frames = 0;
        while (!grab.hitSuccesful && frames++ < 100)
            Frame(climber);
        // The tip that touches the player sits a metre above his feet at once.
        EXPECT_TRUE(grab.shotPosition.Equals(player->GetPosition() + Vector3(0.0f, 1.0f, 0.0f), 1e-5f));
        // The flight is measured in two parts: the frames up to the touch, counted above, and
        // those from there until the pull begins. Over about 6 m at 10 m/s they come to some 0.6
        // s.
        const float flight = static_cast<float>(frames) * DT + Until(climber, grab, EnemyGrabberState::SUBSTATE_PULL);
        EXPECT_NEAR(flight, grab.shotDistance / 10.0f, 1.5f * DT) << "10 m/s";
        EXPECT_LT(grab.shotDistance, 6.5f);
        const PlayerHitSwitchInfo* hit = PendingHit();
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->hitType, Player::HITTYPE_GRABBER_PULLED);
        EXPECT_NEAR(hit->damage, c.damage, 1e-5f) << c.active;
        // The hit points against the shot, so the player is drawn towards the climber.
        EXPECT_TRUE(hit->hitDirection.Equals(grab.shotDirection * -1.0f, 1e-5f));
        // Withdraws the pending hit, so that the next round doesn't find this one and take it for
        // its own.
        player->stateMachine->nextState = player->stateMachine->currentState;
        EXPECT_NEAR(Until(climber, grab, EnemyGrabberState::SUBSTATE_RETURN), 1.5f, 1.5f * DT);
        climber->stateMachine->Reset();
    }
}

TEST_F(GrabberStateTest, APlayerMeleeingTowardsTheClimberParriesAndATurnedBackDoesNot)
{
    struct Case
    {
        float facing; // the player's yaw: pi looks down -z at the climber
        bool parried;
    };
    for (const Case c : {Case{Math::PI, true}, Case{0.0f, false}})
    {
        // Gathers the notes written during this round only. The name given to the climber below is
        // what they are searched by.
        const TriggerTest::AccountScope account;
        const float lifeBefore = player->currentLife;
        Climber* climber = ClimberAt(Vector3(0.0f, 0.0f, -6.0f));
        climber->SetName("Grabber");
        player->ForceAngleY(c.facing);
        const PlayerStateMachine::State was = player->stateMachine->currentState;
        // The state is written directly, without a switch, so the player counts as meleeing for
        // the whole flight of the tip. It is put back as soon as the outcome is known.
        player->stateMachine->currentState = PlayerStateMachine::STATE_MELEE;
        const EnemyGrabberState& grab = Grab(climber);
        Until(climber, grab, EnemyGrabberState::SUBSTATE_LAUNCH);
        int frames = 0;
        while (grab.subState == EnemyGrabberState::SUBSTATE_LAUNCH && frames++ < 100)
            Frame(climber);
        player->stateMachine->currentState = was;
        EXPECT_EQ(grab.subState, c.parried ? EnemyGrabberState::SUBSTATE_RETURN : EnemyGrabberState::SUBSTATE_PULL);
        EXPECT_EQ(PendingHit() != nullptr, !c.parried);
        // The account tells the parry, or the pull's hit with the life it took.
        const std::vector<std::string> parried{"enemy Grabber parried: grab"};
        EXPECT_EQ(account.Notes("enemy Grabber parried"), c.parried ? parried : std::vector<std::string>{});
        const std::vector<std::string> dealt = account.Notes("enemy Grabber dealt");
        if (c.parried)
            EXPECT_TRUE(dealt.empty());
        else
        {
            ASSERT_EQ(dealt.size(), 1u);
            // Searching backwards from position 0 can only match at the start, so this tests the
            // beginning of the note and leaves the life at its end open.
            EXPECT_EQ(dealt[0].rfind("enemy Grabber dealt: grabber pull, damage 0.300, player life ", 0), 0u) << dealt[0];
            EXPECT_NEAR(player->currentLife, lifeBefore - 0.3f, 1e-5f);
        }
        // Life, pending hit and climber are put back, so that the second case starts under the
        // same conditions as the first.
        player->currentLife = lifeBefore;
        player->stateMachine->nextState = player->stateMachine->currentState;
        climber->stateMachine->Reset();
    }
}

TEST_F(GrabberStateTest, AWallStopsTheTipWhichReturnsFastAndHandsTheClimberItsNextStep)
{
    // A wall between the climber and the player, 3 m before the climber.
    AddWallAtZ(-3.0f);
    Climber* climber = ClimberAt(Vector3(0.0f, 0.0f, -6.0f));
    EnemyGrabberState& grab = Grab(climber);
    Until(climber, grab, EnemyGrabberState::SUBSTATE_LAUNCH);
    // The wall is already known when the launch begins, before the tip has flown anywhere: the
    // path is tested once as a line, and the tip then flies up to the point found.
    ASSERT_TRUE(grab.shotHitLevel) << "the line test meets the wall";
    EXPECT_NEAR(grab.levelIntersection.z, -3.0f, 1e-3f);
    Until(climber, grab, EnemyGrabberState::SUBSTATE_RETURN);
    EXPECT_EQ(PendingHit(), nullptr);
    // Both sides are squared, so 0.45 means within about 0.67 m of the wall point.
    EXPECT_LT((grab.shotPosition - grab.levelIntersection).SquaredLength(), 0.1f + 0.35f);
    const Vector3 stopped = grab.shotPosition;
    Frame(climber);
    // The tip comes back at 20 m/s, twice the speed of its flight out, which is about 0.67 m in a
    // frame.
    EXPECT_NEAR((grab.shotPosition - stopped).Length(), 20.0f * DT, 1e-3f);
    int frames = 0;
    // Waits for the climber to be given its next state, which happens once the tip is within a
    // metre of the hand.
    while (climber->stateMachine->nextState == M::STATE_GRABBER && frames++ < 60)
        Frame(climber);
    EXPECT_LT((grab.handPosition - grab.shotPosition).SquaredLength(), 1.0f);
    EXPECT_EQ(climber->stateMachine->nextState, M::STATE_PHASE) << "after a grab the climber phases near";
    EXPECT_EQ(climber->attackPattern, Climber::ATTACK_PHASE_NEAR);
}

TEST_F(GrabberStateTest, ThePhaseAndTheGrabTurnTheRootMotionOffUntilTheyAreLeft)
{
    for (const M::State state : {M::STATE_PHASE, M::STATE_GRABBER})
    {
        // A climber with a figure is needed here because the test reads and sets the root motion
        // on its model.
        Climber* climber = SpawnFigure<Climber>(Vector3(0.0f, 0.0f, -6.0f));
        EnemyManager::Instance().activeEnemies = {climber};
        // Turned on first, so that finding it off afterwards can only be the work of the state.
        climber->GetModel()->EnableVda(true);
        climber->stateMachine->SetState(state, nullptr);
        Frame(climber, 0.0f);
        ASSERT_EQ(climber->stateMachine->currentState, state);
        EXPECT_FALSE(climber->GetModel()->IsVdaEnabled()) << state;
        Frames(climber, 3);
        EXPECT_FALSE(climber->GetModel()->IsVdaEnabled()) << state;
        // Left (the idle state that usually follows turns it off again itself).
        climber->stateMachine->GetStateImplementation(state)->Exit({state, nullptr});
        EXPECT_TRUE(climber->GetModel()->IsVdaEnabled()) << state << " left";
        climber->stateMachine->Reset();
        climber->SetStatus(GameElement::STATUS_ACTIVE, false);
    }
}

TEST_F(GrabberStateTest, OnlyTheSecondClimberTypesBeamDoesDamage)
{
    for (const auto type : {EnemySettings::ENEMY_CLIMBER1, EnemySettings::ENEMY_CLIMBER2})
    {
        Climber* climber = ClimberAt(Vector3(0.0f, 0.0f, -6.0f));
        // The type has to be set before the grab starts, as that is when the beam is told whether
        // it does damage. The beam is shared, so each grab must write its own answer over the one
        // before.
        climber->type = type;
        Grab(climber);
        EXPECT_EQ(EnemyGrabberState::Beam()->doDamage, type == EnemySettings::ENEMY_CLIMBER2);
        climber->stateMachine->Reset();
    }
}

TEST_F(GrabberStateTest, TheBeamAdvancesOnceAFrameByItsOwnerTheSensingView)
{
    Climber* climber = ClimberAt(Vector3(0.0f, 0.0f, -6.0f));
    Grab(climber);
    EnergyTransfer& beam = *EnemyGrabberState::Beam();
    // The beam needs a pool to take its particles from before any can be counted.
    GiveBandPool(beam);
    const int before = beam.CountParticlesInSlots();
    // A game frame: the enemy's state moves the ends, then the sensing view
    // steps its beams. One step of 1/30 s lays three particles 0.01 s apart.
    Frame(climber);
    beam.Update(DT);
    // A thirtieth of a second holds three whole steps of 0.01 s. If the climber's state advanced
    // the beam as well, the same frame would lay about twice as many.
    EXPECT_EQ(beam.CountParticlesInSlots() - before, 3);
    climber->stateMachine->Reset();
}
} // namespace PhaseStateTests
