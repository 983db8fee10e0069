// The monk's orb shot, its rush through the player and its side-step when
// aimed at.
#include "Library/Graphics/2d/Align2d.h"
#include "Game/Enemy/EnemyStates/EnemyMonkAttackStates.h"

#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/Monk.h"
#include "Game/Enemy/MonkRangedWeapon.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/ArenaEffects.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Support/PickingView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace MonkAttackStateTests
{
using M = EnemyStateMachine;

// Keeps the game events its scripts would see.
class ListenedMonk : public Monk
{
public:
    void OnEvent(const GameEvent& event) override
    {
        events.push_back(event.type);
        Monk::OnEvent(event);
    }
    std::vector<GameEvent::Type> events;
};

// Drives one monk's state machine through the arena a frame at a time. The states' fields are read
// and written directly, so a test can put a timer at its limit instead of playing out the wait.
class MonkAttackTest : public EnemyArena
{
protected:
    // A monk at the distance in front of the player along +z, seen long enough to attack.
    ListenedMonk* MonkAt(float distance)
    {
        // The range comes from this spawn point: the player stands at the origin unless a test
        // moves it, so MonkAt(8) puts 8 m between them.
        ListenedMonk* monk = Spawn<ListenedMonk>(Vector3(0.0f, 0.0f, -distance));
        // Both attacks keep a sight timer of their own, so each is set. One second is past the
        // half second of sight they ask for, which leaves range and other enemies to decide.
        for (const M::State attack : {M::STATE_SHOOT, M::STATE_DRIVEBY})
            StateOf<EnemyRangedAttackBaseState>(monk, attack).visibleTimer = 1.0f;
        return monk;
    }
    // The cast is unchecked: S must be the class the machine holds for that state, or a base of
    // it. EnemyRangedAttackBaseState fits both the shot and the rush, which is why the sight
    // timers are reached through it.
    template <class S> static S& StateOf(Enemy* enemy, M::State which)
    {
        return *static_cast<S*>(enemy->stateMachine->GetStateImplementation(which));
    }
    // Other active monks standing apart, doing nothing.
    void WithOthers(Enemy* monk, int others)
    {
        // The monk goes first, so the others start at index 1, where a later test looks for its
        // second enemy. The list is replaced rather than extended, so monks of earlier cases no
        // longer count.
        std::vector<Enemy*> active{monk};
        for (int i = 0; i < others; ++i)
            active.push_back(Spawn<Monk>(Vector3(12.0f + 2.0f * static_cast<float>(i), 0.0f, 12.0f)));
        EnemyManager::Instance().activeEnemies = active;
    }
    // Seconds until the state's sub-state leaves the first one.
    template <class S> float PrepareTime(Enemy* enemy, M::State which)
    {
        enemy->stateMachine->SetState(which, nullptr);
        // A frame of no length lets the switch happen before counting starts, so the result holds
        // the preparation alone.
        Frame(enemy, 0.0f);
        S& state = StateOf<S>(enemy, which);
        int frames = 0;
        // The limit of 300 frames is 10 s at DT = 1/30 s, well past the longest expected 3 s. A
        // state stuck in its first sub-state then fails the comparison instead of hanging the
        // test.
        while (state.subState == 0 && frames < 300)
        {
            Frame(enemy);
            ++frames;
        }
        return static_cast<float>(frames) * DT;
    }
};

TEST_F(MonkAttackTest, TheOrbFormsInOneTwoOrThreeSecondsAndTheRushPreparesLongerWithMoreEnemies)
{
    struct Case
    {
        int others;
        float shoot;
        float driveby;
    };
    // Both times stop growing at two others, which the case of three shows. The margin of 1.5
    // frames, 0.05 s, absorbs the rounding to whole frames: 1.3 s is 39 frames and 1.7 s is 51.
    for (const Case c : {Case{0, 1.0f, 1.0f}, Case{1, 2.0f, 1.3f}, Case{2, 3.0f, 1.7f}, Case{3, 3.0f, 1.7f}})
    {
        ListenedMonk* monk = MonkAt(8.0f);
        WithOthers(monk, c.others);
        EXPECT_NEAR(PrepareTime<EnemyShootState>(monk, M::STATE_SHOOT), c.shoot, 1.5f * DT) << c.others;
        monk->stateMachine->Reset();
        EXPECT_NEAR(PrepareTime<EnemyDrivebyAttackState>(monk, M::STATE_DRIVEBY), c.driveby, 1.5f * DT) << c.others;
        monk->stateMachine->Reset();
    }
}

TEST_F(MonkAttackTest, ThePreparationFillsADiscOfOrbDustOnceAndDrawsItInWhileTheAimRidesAboveThePlayer)
{
    Arena::Effects effects;
    GeParticleSystem* dust =
        effects.Prepare(MultiParticleSystemEffects::EFFECT_MONK_PREPARE_SHOOT, 0, Color::WHITE, 0.1f);
    ASSERT_NE(dust, nullptr);
    FastParticleSystem& system = *dust->GetParticleSystem();
    ListenedMonk* monk = MonkAt(8.0f);
    WithOthers(monk, 0);
    PlacePlayer(Vector3(0.5f, 0.0f, 0.0f));
    monk->stateMachine->SetState(M::STATE_SHOOT, nullptr);
    Frame(monk, 0.0f);
    Frame(monk);
    ASSERT_EQ(system.GetActiveParticles(), system.GetNumParticles()) << "the whole pool at once";
    const auto& shoot = StateOf<EnemyShootState>(monk, M::STATE_SHOOT);
    EXPECT_TRUE(shoot.targetPosition.Equals(Vector3(0.5f, 1.3f, 0.0f), 1e-5f));
    // Spread over the disc of radius 10 round the monk, not only its rim.
    const Vector3 c = monk->GetEntityPosition();
    int inside = 0;
    for (unsigned i = 0; i < system.GetNumParticles(); ++i)
    {
        const FastParticle& p = system.particles[i];
        const float r = std::hypot(p.positionX - c.x, p.positionZ - c.z);
        EXPECT_LE(r, 10.0f + 1e-3f);
        inside += r < 9.0f ? 1 : 0;
    }
    EXPECT_GT(inside, 0);
    // A living particle is drawn in by 4 times its offset a second; a dead one is left alone.
    system.particles[1].timer = 0.0f;
    // The copy is taken after particle 1 is killed, so both the living particle 0 and the dead one
    // are compared with what the next frame starts from.
    std::vector<FastParticle> before(system.particles, system.particles + system.GetNumParticles());
    Frame(monk);
    EXPECT_EQ(system.GetActiveParticles(), system.GetNumParticles()) << "emitted only once";
    for (unsigned i = 0; i < 2; ++i)
    {
        const FastParticle& was = before[i];
        const FastParticle& now = system.particles[i];
        // The change in velocity is the offset times -4 times DT: a particle 3 m out along +x
        // gains -3 * 4 / 30 = -0.4 m/s on x. The dead one has a pull of 0.
        const float pull = i == 0 ? -4.0f * DT : 0.0f;
        EXPECT_NEAR(now.velocityX - was.velocityX, (was.positionX - c.x) * pull, 1e-4f) << i;
        EXPECT_NEAR(now.velocityZ - was.velocityZ, (was.positionZ - c.z) * pull, 1e-4f) << i;
        EXPECT_FLOAT_EQ(now.velocityY, was.velocityY);
    }
    monk->stateMachine->Reset();
}

TEST_F(MonkAttackTest, AttacksStartOnlyAfterHalfASecondOfSightAndWithinTheirRanges)
{
    struct Case
    {
        float distance;
        float seen;
        bool shoot;
        bool driveby;
    };
    // The distances bracket the limits. The shot becomes possible between 3.9 and 8 and ends
    // between 19.9 and 20.1; the rush begins between 0.9 and 3.9 and ends between 8 and 10.1. The
    // two cases at 8 m differ in sight alone, 0.4 s against 0.6 s.
    const Case cases[] = {
        {8.0f, 0.4f, false, false}, {8.0f, 0.6f, true, true},  {3.9f, 1.0f, false, true},
        {0.9f, 1.0f, false, false}, {10.1f, 1.0f, true, false}, {19.9f, 1.0f, true, false},
        {20.1f, 1.0f, false, false},
    };
    for (const Case& c : cases)
    {
        ListenedMonk* monk = MonkAt(c.distance);
        WithOthers(monk, 0);
        auto& shoot = StateOf<EnemyRangedAttackBaseState>(monk, M::STATE_SHOOT);
        auto& driveby = StateOf<EnemyRangedAttackBaseState>(monk, M::STATE_DRIVEBY);
        // MonkAt has already granted a second of sight; it is taken back so that c.seen is all the
        // attacks have.
        shoot.visibleTimer = 0.0f;
        driveby.visibleTimer = 0.0f;
        monk->stateMachine->UpdateCheckStartCondition(c.seen);
        EXPECT_EQ(shoot.CheckCanStart(), c.shoot) << c.distance << " " << c.seen;
        EXPECT_EQ(driveby.CheckCanStart(), c.driveby) << c.distance << " " << c.seen;
    }
    ListenedMonk* blind = MonkAt(8.0f);
    // This monk keeps the second granted by MonkAt and stands in range of the shot, so the refusal
    // comes from the one unseen update wiping the timer.
    blind->playerVisible = false;
    blind->stateMachine->UpdateCheckStartCondition(DT);
    EXPECT_FALSE(StateOf<EnemyRangedAttackBaseState>(blind, M::STATE_SHOOT).CheckCanStart()) << "sight was broken";
}

TEST_F(MonkAttackTest, WhileAnotherEnemyAttacksOnlyALowDrawLetsAnAttackThrough)
{
    ListenedMonk* monk = MonkAt(8.0f);
    WithOthers(monk, 1);
    EnemyManager::Instance().activeEnemies[1]->stateMachine->nextState = M::STATE_MELEE;
    auto& shoot = StateOf<EnemyRangedAttackBaseState>(monk, M::STATE_SHOOT);
    // The seed is chosen anew before each check. A draw near 0.05 passes and one near 0.5 does
    // not, which places the limit between them.
    SeedForDraw(0.04f, 0.06f);
    EXPECT_TRUE(shoot.CheckCanStart());
    SeedForDraw(0.45f, 0.55f);
    EXPECT_FALSE(shoot.CheckCanStart());
    EnemyManager::Instance().activeEnemies[1]->stateMachine->nextState = M::STATE_IDLE;
}

TEST_F(MonkAttackTest, APlayerWhoLeftTheAimPointIsWatchedOnlyUntilTheOrbIsGone)
{
    ListenedMonk* monk = MonkAt(10.0f);
    WithOthers(monk, 0);
    monk->stateMachine->SetState(M::STATE_SHOOT, nullptr);
    auto& shoot = StateOf<EnemyShootState>(monk, M::STATE_SHOOT);
    float seconds = 0.0f;
    // The player steps off the aim point on the last frame of the launch: the aim is not taken again.
    while (!(shoot.subState == EnemyShootState::SUBSTATE_LAUNCH && shoot.timer <= DT) && seconds < 5.0f)
    {
        Frame(monk);
        seconds += DT;
    }
    ASSERT_EQ(shoot.subState, EnemyShootState::SUBSTATE_LAUNCH);
    PlacePlayer(Vector3(6.0f, 0.0f, 0.0f));
    while (monk->stateMachine->currentState == M::STATE_SHOOT && seconds < 20.0f)
    {
        Frame(monk);
        seconds += DT;
    }
    EXPECT_EQ(monk->stateMachine->currentState, M::STATE_HOLD_DISTANCE);
    EXPECT_FALSE(shoot.hitSuccesful);
    // Prepare 1 s, launch 1 s, the orb's hold and about 3.1 s of flight, the hit sub-state 1 s.
    EXPECT_LT(seconds, 8.0f);
    EXPECT_EQ(PendingHit(), nullptr);
}

TEST_F(MonkAttackTest, LeavingTheShotWhilePreparingTakesTheOrbBack)
{
    ListenedMonk* monk = MonkAt(8.0f);
    WithOthers(monk, 0);
    monk->stateMachine->SetState(M::STATE_SHOOT, nullptr);
    // Ten frames are a third of a second, well inside the 1 s a lone monk prepares, so the orb is
    // still being formed when the state is left.
    Frames(monk, 10);
    EXPECT_EQ(monk->rangedWeapon->state, EnemyRangedWeapon::WEAPON_PREPARING);
    monk->stateMachine->SetState(M::STATE_HOLD_DISTANCE, nullptr);
    Frame(monk);
    EXPECT_EQ(monk->rangedWeapon->state, EnemyRangedWeapon::WEAPON_IDLE);
    EXPECT_FALSE(monk->rangedWeapon->shot.active);
}

TEST_F(MonkAttackTest, TheDriveSpeedRisesSmoothlyToDouble)
{
    struct Case
    {
        float t;
        float speed;
    };
    // Up to 2/3 s the speed follows 1 - cos(1.5 * pi * t), then it holds at 2: t = 1/3 gives 1 -
    // cos(pi / 2) = 1, and t = 0.6 gives 1 - cos(0.9 * pi), about 1.951.
    for (const Case c : {Case{0.0f, 0.0f}, Case{1.0f / 3.0f, 1.0f}, Case{0.6f, 2.0f * 0.5f * (1.0f - std::cos(0.9f * Math::PI))},
                         Case{2.0f / 3.0f, 2.0f}, Case{5.0f, 2.0f}})
        EXPECT_NEAR(EnemyDrivebyAttackState::DriveSpeed(c.t), c.speed, 1e-5f) << c.t;
}

TEST_F(MonkAttackTest, ARushTravelsTheDistanceToThePlayerPlusThreeAndHitsOnceWithinTheSquaredRange)
{
    struct Case
    {
        float offset; // the player's horizontal distance from the line of the rush
        bool hit;
    };
    // The offsets straddle the range: 0.48 squared is 0.2304 and hits, 0.5 squared is 0.25 and
    // misses.
    for (const Case c : {Case{0.48f, true}, Case{0.5f, false}, Case{0.0f, true}})
    {
        const TriggerTest::AccountScope account;
        PlacePlayer(Vector3(c.offset, 0.0f, 0.0f));
        const float lifeBefore = player->currentLife;
        ListenedMonk* monk = MonkAt(9.9f);
        monk->SetName("Rusher");
        WithOthers(monk, 0);
        monk->stateMachine->SetState(M::STATE_DRIVEBY, nullptr);
        auto& driveby = StateOf<EnemyDrivebyAttackState>(monk, M::STATE_DRIVEBY);
        Frame(monk, 0.0f);
        driveby.timer = 0.0f; // the preparation is the other test's
        const Vector3 start = monk->GetPosition();
        int hits = 0;
        // The drive clip's root motion stands in as a steady 0.1 m a frame along +z.
        while (driveby.subState != EnemyDrivebyAttackState::SUBSTATE_FINISH && monk->GetPosition().z < 10.0f)
        {
            // From z = -9.9 a drive of 12.9 ends near z = 3, so the loop's bound of 10 is reached
            // only by a drive that fails to finish.
            if (driveby.subState == EnemyDrivebyAttackState::SUBSTATE_DRIVE)
                monk->SetPosition(monk->GetPosition() + Vector3(0.0f, 0.0f, 0.1f));
            Frame(monk);
            if (PendingHit() != nullptr)
            {
                ++hits;
                EXPECT_EQ(PendingHit()->hitType, Player::HITTYPE_MONK_DRIVEBY);
                EXPECT_FLOAT_EQ(PendingHit()->damage, 0.3f);
                // The pending hit is taken back once counted. Left in place it would be seen again
                // on the next frame, and a rush that hit once could not be told from one that hit
                // twice.
                player->stateMachine->nextState = player->stateMachine->currentState;
            }
        }
        const float driven = (monk->GetPosition() - start).Length();
        // The distance is measured straight to the player, not along z: an offset of 0.48 gives
        // sqrt(98.01 + 0.2304) + 3, about 12.912.
        EXPECT_NEAR(driveby.necessaryDriveDistance, std::sqrt(9.9f * 9.9f + c.offset * c.offset) + 3.0f, 1e-3f);
        EXPECT_GT(driven, driveby.necessaryDriveDistance);
        EXPECT_LT(driven, driveby.necessaryDriveDistance + 0.25f) << "the frame that ends the drive still moves";
        EXPECT_EQ(hits, c.hit ? 1 : 0) << c.offset;
        EXPECT_EQ(driveby.playerHit, c.hit);
        // The account tells the one hit with the life it took.
        std::vector<std::string> dealt;
        if (c.hit)
        {
            char line[128];
            std::snprintf(line, sizeof line, "enemy Rusher dealt: driveby, damage 0.300, player life %.3f -> %.3f",
                          static_cast<double>(lifeBefore), static_cast<double>(player->currentLife));
            dealt.emplace_back(line);
            EXPECT_NEAR(player->currentLife, lifeBefore - 0.3f, 1e-5f);
        }
        EXPECT_EQ(account.Notes("enemy Rusher dealt"), dealt) << c.offset;
        // The player is shared by the cases, so the life taken is given back before the next one.
        player->currentLife = lifeBefore;
        Frame(monk);
        EXPECT_EQ(monk->stateMachine->currentState, M::STATE_HOLD_DISTANCE);
        const std::vector<GameEvent::Type> events = {GameEvent::TYPE_ENEMY_SWEEP_ATTACK_STARTED,
                                                     GameEvent::TYPE_ENEMY_SWEEP_ATTACK_ENDED};
        EXPECT_EQ(monk->events, events);
        monk->stateMachine->Reset();
    }
    EXPECT_EQ(GameEvent::TYPE_ENEMY_SWEEP_ATTACK_STARTED, 39);
    EXPECT_EQ(GameEvent::TYPE_ENEMY_SWEEP_ATTACK_ENDED, 40);
}

// Adds an aim to the attack fixture: the pointer rests over the view's centre, the view looks down
// -z to where the monk stands, and Aim switches the player in and out of the aiming state. For a
// monk straight ahead, being aimed at thus depends on that state alone.
class MonkDodgeTest : public MonkAttackTest
{
protected:
    void SetUp() override
    {
        // The pointer, read on the reference screen, over the view's centre.
        mapper.values[PlayerBaseState::ACTION_POINTER_X] =
            0.5f * view.size.x * Align2d::referenceSize.x / Align2d::framebufferSize.x;
        // The view size is in framebuffer units and the pointer in reference ones, hence the
        // factor. A view that fills the framebuffer puts the pointer at half the reference size.
        mapper.values[PlayerBaseState::ACTION_POINTER_Y] =
            0.5f * view.size.y * Align2d::referenceSize.y / Align2d::framebufferSize.y;
        savedPlayerState = player->stateMachine->currentState;
    }
    void TearDown() override { player->stateMachine->currentState = savedPlayerState; }
    void Aim(bool on)
    {
        player->stateMachine->currentState = on ? PlayerStateMachine::STATE_AIMING : PlayerStateMachine::STATE_MOVEMENT;
    }

    // Over the player's shoulder, looking down -z at the monk.
    PickingView view{Vector3(0.0f, 1.0f, 4.0f), Vector3::Z_AXIS * -1.0f};
    PlayerStateMachine::State savedPlayerState = PlayerStateMachine::STATE_MOVEMENT;
};

TEST_F(MonkDodgeTest, AimedAtForMoreThanAnInstantTheMonkStepsAsideAMetreAndWaitsBeforeDodgingAgain)
{
    struct Case
    {
        float low;
        float high;
        float side;
    };
    for (const Case c : {Case{0.55f, 1.0f, 1.0f}, Case{0.0f, 0.45f, -1.0f}})
    {
        ListenedMonk* monk = MonkAt(5.0f);
        WithOthers(monk, 0);
        auto& dodge = StateOf<EnemyDodgeAimState>(monk, M::STATE_DODGE_AIM);
        Aim(true);
        monk->stateMachine->UpdateCheckStartCondition(0.1f);
        EXPECT_FALSE(dodge.CheckCanStart()) << "0.1 s of aiming";
        monk->stateMachine->UpdateCheckStartCondition(0.1f);
        ASSERT_TRUE(dodge.CheckCanStart()) << "0.2 s of aiming";
        Aim(false);
        SeedForDraw(c.low, c.high);
        monk->stateMachine->SetState(M::STATE_DODGE_AIM, nullptr);
        const Vector3 start = monk->GetPosition();
        Frame(monk, 0.0f);
        EXPECT_GE(dodge.canDodgeAgainTimer, 1.5f);
        EXPECT_LE(dodge.canDodgeAgainTimer, 3.0f);
        Frames(monk, 15);
        const Vector3 moved = monk->GetPosition() - start;
        // 4 m/s at the peak of a 0.5 s triangle, taken a frame at a time: 0.9956 m.
        float triangle = 0.0f;
        for (int frame = 1; frame <= 15; ++frame)
        {
            const float t = static_cast<float>(frame) * DT;
            // The speed is sampled at the end of each frame: frame 7, t = 0.233, gives 0.933 of
            // the peak and adds 0.124 m; frame 8, just past the peak, adds the same.
            triangle += 4.0f * DT * (t < 0.25f ? t / 0.25f : std::max(0.0f, 1.0f - (t - 0.25f) / 0.25f));
        }
        EXPECT_NEAR(moved.x, c.side * triangle, 1e-3f);
        EXPECT_NEAR(moved.z, 0.0f, 1e-4f);
        Aim(true);
        // Aiming for 0.3 s would be enough by itself. Of the shortest wait, 1.5 s, the dodge has
        // used at most 0.5 s and this update 0.3 s, so at least 0.7 s is left to refuse it.
        monk->stateMachine->UpdateCheckStartCondition(0.3f);
        EXPECT_FALSE(dodge.CheckCanStart()) << "aimed at again within the wait";
        Aim(false);
        monk->stateMachine->Reset();
    }
}
TEST_F(MonkDodgeTest, ABreakInTheAimStartsTheCountAgainAndTheWaitsLastTenthStillRefuses)
{
    ListenedMonk* monk = MonkAt(5.0f);
    WithOthers(monk, 0);
    auto& dodge = StateOf<EnemyDodgeAimState>(monk, M::STATE_DODGE_AIM);
    Aim(true);
    monk->stateMachine->UpdateCheckStartCondition(0.1f);
    Aim(false);
    monk->stateMachine->UpdateCheckStartCondition(0.1f);
    // A single update without aim clears the count; otherwise the next 0.1 s would bring it to 0.2
    // s and allow a dodge.
    EXPECT_FLOAT_EQ(dodge.aimedAtTimer, 0.0f);
    Aim(true);
    monk->stateMachine->UpdateCheckStartCondition(0.1f);
    EXPECT_FALSE(dodge.CheckCanStart()) << "0.1 s since the break";
    dodge.canDodgeAgainTimer = 0.2f;
    monk->stateMachine->UpdateCheckStartCondition(0.1f);
    EXPECT_FLOAT_EQ(dodge.canDodgeAgainTimer, 0.1f);
    EXPECT_FALSE(dodge.CheckCanStart()) << "a tenth of the wait left";
    monk->stateMachine->UpdateCheckStartCondition(0.1f);
    // Aim goes on counting during the wait: this last update adds 0.1 s, which alone would be too
    // little.
    EXPECT_TRUE(dodge.CheckCanStart()) << "the wait over";
    // The check is not a pure query: when it allows a start it also clears the count, so asking
    // twice in a row gives a different answer the second time.
    EXPECT_FLOAT_EQ(dodge.aimedAtTimer, 0.0f) << "a start takes the count back to 0";
    Aim(false);
}
// With both on one spot the direction to the player has no length, so the side-step has to come
// from the monk's facing. Normalising a zero vector could put NaN into the position, which the
// last check would catch.
TEST_F(MonkAttackTest, OnThePlayersSpotTheMonkSideStepsAcrossItsFacing)
{
    ListenedMonk* monk = MonkAt(0.0f);
    WithOthers(monk, 0);
    SeedForDraw(0.55f, 1.0f);
    monk->stateMachine->SetState(M::STATE_DODGE_AIM, nullptr);
    Frame(monk, 0.0f);
    const auto& dodge = StateOf<EnemyDodgeAimState>(monk, M::STATE_DODGE_AIM);
    EXPECT_TRUE(dodge.dodgeDirection.Equals(Vector3::X_AXIS, 1e-5f)) << "facing +z, a step to +x";
    Frames(monk, 15);
    EXPECT_TRUE(std::isfinite(monk->GetPosition().x) && std::isfinite(monk->GetPosition().z));
}
} // namespace MonkAttackStateTests
