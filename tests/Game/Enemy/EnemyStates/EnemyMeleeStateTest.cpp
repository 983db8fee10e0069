/*
 * Runs the enemy's melee swing and its hold against a player placed by hand, mostly in frames of a
 * quarter second, and checks their phases, reach, damage and end. A test builds a fresh enemy,
 * places the player, enters the state and steps it; the outcome is read from the enemy's list of
 * finished attacks and from the switch info waiting in the player's state machine. Whether an
 * attack may start is asked separately through CheckCanStart, since entering a state directly does
 * not depend on it. The enemy manager, rumble, sound and class settings are singletons shared
 * between enemies, so what one case leaves there can reach the next.
 */
#include "Game/Enemy/EnemyStates/EnemyMeleeState.h"

#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Library/Math/Math.h"
#include "Library/Sound/SoundEngine.h"
#include "tests/Game/Enemy/EnemyStates/EnemyStateFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{
using AfterAttack = std::pair<EnemyStateMachine::State, bool>;

// Keeps the skill events it hears with their parameter.
class GrabbingEnemy : public DecidingEnemy
{
public:
    using DecidingEnemy::DecidingEnemy;
    // Records only the parameter of skill starts and passes every event on, so the base class
    // still reacts as it would without the recording.
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_ENEMY_SKILL_STARTED)
            skillStarts.push_back(event.parameter.GetInt());
        DecidingEnemy::OnEvent(event);
    }
    void OnAttackAction(State state) override { attackActions.push_back(state); }
    std::vector<int> skillStarts;
    std::vector<State> attackActions;
};

// Holds the enemy under test and the other active enemies. Remake replaces the enemy, so
// references to its states taken earlier must not be used afterwards.
class EnemyAttackStateTest : public EnemyStateFixture
{
protected:
    void SetUp() override
    {
        EnemyStateFixture::SetUp();
        Remake();
    }
    void TearDown() override
    {
        // The active list holds plain pointers into others, so it is emptied before the enemies
        // are destroyed. Rumbles are likewise stopped before their configs go, because an active
        // rumble points to its config.
        EnemyManager::Instance().activeEnemies.clear();
        others.clear();
        ForceFeedback::Instance().ResetRumbles();
        ForceFeedback::Instance().rumbleConfigs.clear();
        EnemyStateFixture::TearDown();
    }
    // Makes a new farmer and points listener at the same object in one go. Class parameters belong
    // to the settings and not to the enemy, so values tuned before this call still apply after it.
    void Remake()
    {
        auto* grabbing = new GrabbingEnemy(EnemySettings::ENEMY_FARMER1);
        enemy.reset(grabbing);
        listener = grabbing;
        Show();
        enemy->playerMoveState = 1; // walking in: the enemy keeps its place
    }
    // The player at the offset from the enemy, which faces +Z.
    void PlayerAt(const Vector3& offset)
    {
        Place(offset, Vector3::ZERO);
        enemy->SetRotation(Quaternion::IDENTITY);
        // Set by hand from the sign of z alone: a player straight to the side, at z 0, counts as
        // in front, and one at z -0.05 already as behind.
        enemy->playerPositionRelative =
            offset.z >= 0.0f ? Enemy::PLAYER_POSITION_IN_FRONT : Enemy::PLAYER_POSITION_BEHIND;
    }
    // Writes the state directly without entering it, so the added enemy merely appears to be in
    // that state and performs none of its actions. The pointer in the active list stays valid when
    // others grows, because the vector moves only the unique_ptrs.
    DecidingEnemy& AddActive(EnemyStateMachine::State state)
    {
        others.push_back(std::make_unique<DecidingEnemy>());
        others.back()->stateMachine->currentState = state;
        EnemyManager::Instance().activeEnemies.push_back(others.back().get());
        return *others.back();
    }
    // Enters the swing without asking whether it may start. The switch info is handed to Enter and
    // not deleted here.
    EnemyMeleeState& Melee(bool fromBack = false)
    {
        auto* info = new EnemyMeleeSwitchInfo;
        info->hitFromBack = fromBack;
        return Enter<EnemyMeleeState>(M::STATE_MELEE, info);
    }
    // Reads the hit still waiting in the player's state machine, so it must be called before that
    // machine takes up the switch. EXPECT_NE does not stop the function, hence the separate null
    // check; -1 cannot be mistaken for a real damage.
    float PlayerHitDamage() const
    {
        const auto* hit = dynamic_cast<const PlayerHitSwitchInfo*>(player->stateMachine->nextSwitchInfo);
        EXPECT_NE(hit, nullptr);
        if (hit == nullptr)
            return -1.0f;
        EXPECT_EQ(hit->hitType, Player::HITTYPE_MONK_RANGED);
        return hit->damage;
    }

    // Does not own anything: it is the object held by enemy, seen as its own type, and is valid
    // until that enemy is replaced.
    GrabbingEnemy* listener = nullptr;
    std::vector<std::unique_ptr<DecidingEnemy>> others;
};

// Steps a swing from start to end with the farmer's own times, once on a player in reach and once
// on one too far away.
TEST_F(EnemyAttackStateTest, TheSwingLandsAfterASecondThenHitsAndRecoversOrMissesLonger)
{
    struct Case
    {
        Vector3 player;
        bool hits;
        float ends;
    };
    // Both end after 2 s by different ways. The hit passes through a hit phase and a recovery
    // after the first second, while the miss spends its whole remaining second in one phase.
    for (const Case c : {Case{Vector3(0, 0, 1.2f), true, 2.0f}, Case{Vector3(0, 0, 3.0f), false, 2.0f}})
    {
        Remake();
        PlayerAt(c.player);
        auto& melee = Melee();
        float elapsed = 0.0f;
        // The limit of 5 s keeps a swing that never finishes from hanging the test.
        while (enemy->afterAttacks.empty() && elapsed < 5.0f)
        {
            // Taken before the frame, so the check below runs only in the one frame in which the
            // preparation ends.
            const bool landed = melee.subState != EnemyMeleeState::SUBSTATE_PREPARE;
            Frame(0.25f);
            elapsed += 0.25f;
            if (!landed && melee.subState != EnemyMeleeState::SUBSTATE_PREPARE)
            {
                EXPECT_FLOAT_EQ(elapsed, 1.0f) << "the swing lands";
            }
            if (melee.subState == EnemyMeleeState::SUBSTATE_POST && c.hits)
            {
                EXPECT_GE(elapsed, 1.5f);
            }
        }
        EXPECT_FLOAT_EQ(elapsed, c.ends);
        EXPECT_EQ(enemy->afterAttacks, (std::vector<AfterAttack>{{M::STATE_MELEE, c.hits}}));
    }
}

// Each phase its own time, so a phase that took another's length shows.
TEST_F(EnemyAttackStateTest, EachPhaseOfTheSwingLastsItsOwnClassTime)
{
    // The values are shared by the enemy's class, so they also hold for the new farmer that each
    // case makes.
    EnemyClassParameters& tuning = *EnemySettings::Instance().GetClassParameters(enemy.get());
    tuning.SetValue(PARAM_MELEE_PREHITTIME, 0.75f);
    tuning.SetValue(PARAM_MELEE_HITTIME, 0.25f);
    tuning.SetValue(PARAM_MELEE_POSTTIME, 1.0f);
    tuning.SetValue(PARAM_MELEE_MISSEDTIME, 0.5f);
    struct Case
    {
        Vector3 player;
        std::vector<EnemyMeleeState::SubState> phases; // after each quarter second
    };
    using S = EnemyMeleeState;
    // With 0.75 s of preparation the third frame lands the swing. The hit then lasts one frame and
    // the recovery four, ending at 0.75 + 0.25 + 1.0 = 2.0 s; the miss ends at 0.75 + 0.5 = 1.25
    // s. Each list stops one frame before its end.
    const Case cases[] = {
        {Vector3(0, 0, 1.2f),
         {S::SUBSTATE_PREPARE, S::SUBSTATE_PREPARE, S::SUBSTATE_HIT, S::SUBSTATE_POST, S::SUBSTATE_POST,
          S::SUBSTATE_POST, S::SUBSTATE_POST}},
        {Vector3(0, 0, 3.0f), {S::SUBSTATE_PREPARE, S::SUBSTATE_PREPARE, S::SUBSTATE_MISSED, S::SUBSTATE_MISSED}},
    };
    for (const Case& c : cases)
    {
        Remake();
        PlayerAt(c.player);
        auto& melee = Melee();
        for (size_t i = 0; i < c.phases.size(); ++i)
        {
            Frame(0.25f);
            EXPECT_EQ(melee.subState, c.phases[i]) << c.player.z << " after " << (i + 1) * 0.25f << " s";
            // The enemy class hears of the swing as it lands, hit or miss.
            EXPECT_EQ(listener->attackActions.size(), i >= 2 ? 1u : 0u) << c.player.z << " after " << (i + 1) * 0.25f << " s";
            EXPECT_TRUE(enemy->afterAttacks.empty()) << c.player.z << " after " << (i + 1) * 0.25f << " s";
        }
        // The one frame beyond the list finishes the attack, so an end that comes early or late
        // fails either here or in the loop.
        Frame(0.25f);
        // The player at 1.2 is hit and the one at 3.0 is not, which the comparison with 2 turns
        // into the expected result.
        EXPECT_EQ(enemy->afterAttacks, (std::vector<AfterAttack>{{M::STATE_MELEE, c.player.z < 2.0f}}));
        EXPECT_EQ(listener->attackActions, std::vector<M::State>{M::STATE_MELEE});
    }
}

// Only the swing asks for a player in front; the hold may start on one close behind. Starting is
// no promise of success: the swing starts within 2 but reaches only 1.5, and a hold that starts on
// a player behind fails when it comes to seize.
TEST_F(EnemyAttackStateTest, TheSwingStartsWithinItsRangeInFrontTheHoldWithinItsStartDistanceAnyway)
{
    struct Case
    {
        const char* name;
        Vector3 player;
        bool melee;
        bool hold;
    };
    // The farmer's melee range is 2, its hold start distance 1.9.
    const Case cases[] = {
        {"ahead inside both", Vector3(0, 0, 1.85f), true, true},
        {"ahead just beyond the hold", Vector3(0, 0, 1.95f), true, false},
        {"ahead just beyond the swing", Vector3(0, 0, 2.05f), false, false},
        {"close behind", Vector3(0, 0, -1.0f), false, true},
    };
    for (const Case& c : cases)
    {
        PlayerAt(c.player);
        EXPECT_EQ(Machine().CheckCanStart(M::STATE_MELEE), c.melee) << c.name;
        EXPECT_EQ(Machine().CheckCanStart(M::STATE_HOLD), c.hold) << c.name;
    }
    // The player is then put where both attacks could start, so only the switched-off states can
    // be the reason for a refusal.
    StateOf<EnemyMeleeState>(M::STATE_MELEE).enabled = false;
    StateOf<EnemyHoldState>(M::STATE_HOLD).enabled = false;
    PlayerAt(Vector3(0, 0, 1.0f));
    EXPECT_FALSE(Machine().CheckCanStart(M::STATE_MELEE)) << "disabled";
    EXPECT_FALSE(Machine().CheckCanStart(M::STATE_HOLD)) << "disabled";
}

// The attack keeps the ghost physical: a start bonus, then the time it lasts.
TEST_F(EnemyAttackStateTest, AnAttackMakesTheGhostPhysicalAndKeepsItSo)
{
    PlayerAt(Vector3(0, 0, 1.2f));
    enemy->physicalTime = 0.1f;
    Melee();
    // The bonus comes on entry, before any frame: 0.1 + 0.5 = 0.6. The frame then adds its own
    // 0.25 s and gives 0.85.
    EXPECT_NEAR(enemy->physicalTime, 0.6f, 1e-5f) << "half a second more for the swing";
    Frame(0.25f);
    EXPECT_NEAR(enemy->physicalTime, 0.85f, 1e-5f);

    Remake();
    PlayerAt(Vector3(0, 0, 1.2f));
    enemy->physicalTime = 0.1f;
    Enter<EnemyHoldState>(M::STATE_HOLD);
    // The same sum with the smaller bonus: 0.1 + 0.2 = 0.3, and 0.55 after the frame.
    EXPECT_NEAR(enemy->physicalTime, 0.3f, 1e-5f) << "a fifth of a second more for the hold";
    Frame(0.25f);
    EXPECT_NEAR(enemy->physicalTime, 0.55f, 1e-5f);
}

TEST_F(EnemyAttackStateTest, OnlyTheBossesSwingsQuietTheAmbienceTheSummitBossesLonger)
{
    struct Case
    {
        EnemySettings::EnemyType type;
        float ducked; // the fade of 0.2 plus the hold; -1: untouched
    };
    const Case cases[] = {
        {EnemySettings::ENEMY_FARMER1, -1.0f},   {EnemySettings::ENEMY_MONK1, -1.0f},
        {EnemySettings::ENEMY_SHADOWBOSS, 2.2f}, {EnemySettings::ENEMY_WALLBOSS, 2.2f},
        {EnemySettings::ENEMY_WALLBOSS2, 2.2f},  {EnemySettings::ENEMY_PASSBOSS, 2.2f},
        {EnemySettings::ENEMY_CAMPBOSS, 2.2f},   {EnemySettings::ENEMY_SUMMITBOSS, 4.2f},
    };
    SoundEngine& sound = SoundEngine::Instance();
    // The sound engine outlives the test, so its timer is put back at the end.
    const float kept = sound.stayAmbienceMusicDuckedTimer;
    for (const Case& c : cases)
    {
        // Remake would always give a farmer, so the enemy of each type is made here instead.
        MakeEnemy(c.type);
        Show();
        PlayerAt(Vector3(0, 0, 1.2f));
        // Reset before each swing, so a timer still at -1 shows that this enemy did not touch it.
        sound.stayAmbienceMusicDuckedTimer = -1.0f;
        Melee();
        EXPECT_NEAR(sound.stayAmbienceMusicDuckedTimer, c.ducked, 1e-5f) << c.type;
    }
    sound.stayAmbienceMusicDuckedTimer = kept;
}

// The player walking off: the swing's and the hold's own distance, kept only
// while they prepare.
TEST_F(EnemyAttackStateTest, WhilePreparingTheEnemyBacksToItsAttacksDistanceFromAStillPlayer)
{
    // The two distances differ, so an attack that used the other's would end in the wrong place.
    EnemyClassParameters& tuning = *EnemySettings::Instance().GetClassParameters(enemy.get());
    tuning.SetValue(PARAM_MELEE_NECESSARY_PLAYER_DISTANCE, 0.6f);
    tuning.SetValue(PARAM_HOLD_NECESSARY_PLAYER_DISTANCE, 0.9f);
    for (const bool hold : {false, true})
    {
        Remake();
        // Remake sets the move state to 1, at which the enemy keeps its place, so it has to be set
        // back to 0 after it.
        enemy->playerMoveState = 0;
        PlayerAt(Vector3(0, 0, 0.3f));
        if (hold)
            Enter<EnemyHoldState>(M::STATE_HOLD);
        else
            Melee();
        Frame(0.25f);
        const float kept = hold ? 0.9f : 0.6f;
        // The enemy starts at 0 with the player at 0.3 and must move back along -Z: to -0.3 for
        // the swing and to -0.6 for the hold.
        EXPECT_NEAR(enemy->GetPosition().z, 0.3f - kept, 1e-4f) << hold;
        EXPECT_NEAR(enemy->GetPosition().x, 0.0f, 1e-4f) << hold;
        enemy->playerMoveState = 1;
        // Puts the player 0.2 from where the enemy now stands, well inside either distance, so
        // only the move state can keep the enemy still.
        player->position = Vector3(0, 0, 0.3f - kept + 0.2f);
        Frame(0.25f);
        EXPECT_NEAR(enemy->GetPosition().z, 0.3f - kept, 1e-4f) << hold << ": not while the player walks in";
    }
    // A tutorial hold has no preparation: it keeps the distance as it seizes.
    Remake();
    enemy->playerMoveState = 0;
    PlayerAt(Vector3(0, 0, 0.3f));
    auto* tutorial = new EnemyHoldStateSwitchInfo;
    tutorial->tutorialMode = true;
    Enter<EnemyHoldState>(M::STATE_HOLD, tutorial);
    // Checked straight after entry, with no frame in between.
    EXPECT_NEAR(enemy->GetPosition().z, 0.3f - 0.9f, 1e-4f) << "the tutorial hold";

    Remake();
    enemy->playerMoveState = 0;
    PlayerAt(Vector3(0, 0, 1.2f));
    auto& melee = Melee();
    // Four quarter seconds complete the preparation. At 1.2 the player is beyond the 0.6 to be
    // kept, so the enemy is still at the origin when the swing lands.
    Frames(0.25f, 4);
    ASSERT_EQ(melee.subState, EnemyMeleeState::SUBSTATE_HIT);
    player->position = Vector3(0, 0, 0.2f);
    Frame(0.25f);
    EXPECT_TRUE(enemy->GetPosition().Equals(Vector3::ZERO, 1e-5f)) << "after the swing landed it stays";
}

// The player is 1 away in both cases, so only the side decides. The tutorial hold settles it on
// entry, and its flag has to reach the switch info that the player gets.
TEST_F(EnemyAttackStateTest, AHoldFailsOnAPlayerCloseButBehindAndHandsOnTheTutorialFlag)
{
    for (const bool behind : {false, true})
    {
        Remake();
        // Replaces whatever the round before left waiting for the player, so a grab found below
        // belongs to this round.
        player->stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
        PlayerAt(Vector3(0, 0, behind ? -1.0f : 1.0f));
        auto* info = new EnemyHoldStateSwitchInfo;
        info->tutorialMode = true;
        auto& hold = Enter<EnemyHoldState>(M::STATE_HOLD, info);
        EXPECT_EQ(hold.hasStartedHoldState, !behind) << behind;
        const std::vector<AfterAttack> failed = {{M::STATE_HOLD, false}};
        EXPECT_EQ(enemy->afterAttacks, behind ? failed : std::vector<AfterAttack>()) << behind;
        const auto* grabbed =
            dynamic_cast<const PlayerGrabbedByEnemySwitchInfo*>(player->stateMachine->nextSwitchInfo);
        ASSERT_EQ(grabbed != nullptr, !behind) << behind;
        if (grabbed != nullptr)
        {
            EXPECT_EQ(grabbed->enemy, enemy.get());
            EXPECT_TRUE(grabbed->tutorialMode);
        }
    }
    Remake();
    player->stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
    PlayerAt(Vector3(0, 0, 1.0f));
    Enter<EnemyHoldState>(M::STATE_HOLD);
    // Without the tutorial flag the hold first prepares for 1.5 s, which takes six frames, and
    // seizes in the seventh.
    Frames(0.25f, 7);
    const auto* grabbed = dynamic_cast<const PlayerGrabbedByEnemySwitchInfo*>(player->stateMachine->nextSwitchInfo);
    ASSERT_NE(grabbed, nullptr);
    EXPECT_FALSE(grabbed->tutorialMode);
}

// Asks the reach check alone, with no frame run, so one swing serves for all positions.
TEST_F(EnemyAttackStateTest, TheSwingReachesAheadOrCloseBesideButNeverBehind)
{
    struct Case
    {
        const char* name;
        Vector3 player;
        bool reached;
    };
    const float side = 0.45f;
    // Up close the reach widens to the sides and leaves out a wedge of 22.5 degrees to each side
    // of straight behind. The last case lies atan(0.1 / 0.4), about 14 degrees, off and is
    // refused; the one beside lies about 84 degrees off and is reached, though its z is slightly
    // negative.
    const Case cases[] = {
        {"ahead within 1.5", Vector3(0, 0, 1.45f), true},
        {"ahead beyond 1.5", Vector3(0, 0, 1.55f), false},
        {"behind", Vector3(0, 0, -1.0f), false},
        {"close behind", Vector3(0, 0, -0.4f), false},
        {"close beside", Vector3(side, 0, -0.05f), true},
        {"close, within 22.5 degrees of behind", Vector3(0.1f, 0, -0.4f), false},
    };
    auto& melee = Melee();
    for (const Case& c : cases)
    {
        PlayerAt(c.player);
        EXPECT_EQ(melee.PlayerInReach(), c.reached) << c.name;
    }
}

// A hit from the back deals half, 0.15 instead of 0.3, and the number of active enemies scales
// what the player loses. With two active, 0.3 * 0.55 = 0.165 leaves a life of 0.835, while the
// enemy's own parameter still records 0.3.
TEST_F(EnemyAttackStateTest, DamageScalesWithTheCrowdWhileTheDealtSlotTakesItWhole)
{
    struct Case
    {
        bool fromBack;
        int active;
        float dealt;
        float factor;
    };
    const Case cases[] = {{false, 1, 0.3f, 1.0f}, {true, 1, 0.15f, 1.0f}, {false, 2, 0.3f, 0.55f},
                          {false, 3, 0.3f, 0.4f}};
    for (const Case& c : cases)
    {
        Remake();
        EnemyManager::Instance().activeEnemies.clear();
        others.clear();
        // The attacking enemy is not in the list itself, so the count is exactly the number added
        // here.
        for (int i = 0; i < c.active; ++i)
            AddActive(M::STATE_IDLE);
        player->currentLife = 1.0f;
        PlayerAt(Vector3(0, 0, 1.0f));
        Melee(c.fromBack);
        // One second of frames, just enough for the swing to land and the hit to be waiting for
        // the player.
        Frames(0.25f, 4);
        EXPECT_NEAR(enemy->parameters->GetFloat(ENEMY_PARAM_MELEE_DAMAGE_DEALT), c.dealt, 1e-5f);
        EXPECT_NEAR(PlayerHitDamage(), c.dealt * c.factor, 1e-5f);
        EXPECT_NEAR(player->currentLife, 1.0f - c.dealt * c.factor, 1e-5f);
    }
}

// The two rules differ: another enemy's hold blocks both attacks, another's grab only the swing.
TEST_F(EnemyAttackStateTest, OnlyOneEnemyHoldsAndNoneSwingsWhileAnyHoldsOrGrabs)
{
    struct Case
    {
        const char* name;
        M::State other;
        bool melee;
        bool hold;
    };
    const Case cases[] = {
        {"others idle", M::STATE_IDLE, true, true},
        {"another holds", M::STATE_HOLD, false, false},
        {"another grabs", M::STATE_GRABBER, false, true},
    };
    PlayerAt(Vector3(0, 0, 1.0f));
    for (const Case& c : cases)
    {
        EnemyManager::Instance().activeEnemies.clear();
        others.clear();
        AddActive(c.other);
        // The enemy itself is listed as well, so its own entry must not count against it.
        EnemyManager::Instance().activeEnemies.push_back(enemy.get());
        EXPECT_EQ(Machine().CheckCanStart(M::STATE_MELEE), c.melee) << c.name;
        EXPECT_EQ(Machine().CheckCanStart(M::STATE_HOLD), c.hold) << c.name;
    }
    // Emptied first, so the refusals below can come only from the debug switch.
    EnemyManager::Instance().activeEnemies.clear();
    enemy->debugTurnOffAttack = true;
    EXPECT_FALSE(Machine().CheckCanStart(M::STATE_MELEE));
    EXPECT_FALSE(Machine().CheckCanStart(M::STATE_HOLD));
}

// In tutorial mode there is no preparation, so the skill event and the player's switch are there
// as soon as the state is entered. No finished attack is reported, because the hold is still going
// on.
TEST_F(EnemyAttackStateTest, ATutorialHoldSeizesACloseFrontPlayerOnItsFirstUpdate)
{
    PlayerAt(Vector3(0, 0, 1.0f));
    auto* info = new EnemyHoldStateSwitchInfo;
    info->tutorialMode = true;
    auto& hold = Enter<EnemyHoldState>(M::STATE_HOLD, info);
    EXPECT_TRUE(hold.hasStartedHoldState);
    EXPECT_EQ(listener->skillStarts, std::vector<int>{0});
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_GRABBED_BY_ENEMY);
    EXPECT_TRUE(enemy->afterAttacks.empty());
}

TEST_F(EnemyAttackStateTest, AHoldPreparesThenGrabsOrFailsAtOnce)
{
    for (const bool close : {true, false})
    {
        Remake();
        // 2.5 is beyond the distance at which a hold may start, but the state is entered directly,
        // so the preparation runs in full and only the seizing fails.
        PlayerAt(Vector3(0, 0, close ? 1.0f : 2.5f));
        auto& hold = Enter<EnemyHoldState>(M::STATE_HOLD);
        EXPECT_TRUE(enemy->Requested(EnemyAnimationController::ANIM_SUCK_START));
        Frames(0.25f, 6); // the preparation of 1.5 s
        // At exactly 1.5 s nothing is decided yet; the next frame either seizes or fails.
        EXPECT_FALSE(hold.hasStartedHoldState);
        EXPECT_TRUE(listener->skillStarts.empty());
        Frame(0.25f);
        EXPECT_EQ(hold.hasStartedHoldState, close);
        const std::vector<AfterAttack> failed = {{M::STATE_HOLD, false}};
        EXPECT_EQ(enemy->afterAttacks, close ? std::vector<AfterAttack>() : failed);
    }
}

// Success is judged by comparing the player's life at the end with that at the start of the hold,
// so the life is lowered between entry and the ending event. Event code 0 ends the hold.
TEST_F(EnemyAttackStateTest, TheHoldEndsInSuccessOnlyWhenThePlayerLostLifeAndReleasesWithARumble)
{
    RumbleConfig release;
    release.name = "suck_release";
    release.pulseSet = {{0.1f, 0.1f, 1.0f}};
    release.time = 1.0f;
    // The rumble is found by its name, so a config with that name must be registered before the
    // hold is left.
    ForceFeedback::Instance().rumbleConfigs.push_back(release);
    for (const bool hurt : {true, false})
    {
        Remake();
        player->currentLife = 0.8f;
        PlayerAt(Vector3(0, 0, 1.0f));
        auto* info = new EnemyHoldStateSwitchInfo;
        info->tutorialMode = true;
        Enter<EnemyHoldState>(M::STATE_HOLD, info);
        if (hurt)
            player->currentLife = 0.7f;
        enemy->SendEventToCurrentState(EnemyStateEvent{1});
        EXPECT_TRUE(enemy->afterAttacks.empty()) << "other codes are not the end";
        enemy->SendEventToCurrentState(EnemyStateEvent{0});
        EXPECT_EQ(enemy->afterAttacks, (std::vector<AfterAttack>{{M::STATE_HOLD, hurt}}));
    }
    // Clears rumbles from the holds above, so one found below was started by leaving the state.
    ForceFeedback::Instance().ResetRumbles();
    Machine().SetState(M::STATE_IDLE, nullptr);
    // A frame of no length carries out the switch to idle without using up any of the rumble's
    // time.
    Frame(0.0f);
    bool released = false;
    // The slot a rumble takes is not fixed, so all are searched, and empty ones have no config.
    for (int slot = 0; slot < ForceFeedback::MAX_ACTIVE_RUMBLES; ++slot)
    {
        const ActiveRumble rumble = ForceFeedback::Instance().GetActiveRumble(slot);
        released = released || (rumble.config != nullptr && rumble.config->name == String("suck_release"));
    }
    EXPECT_TRUE(released);
}
} // namespace
