// Destroying a ghost's symbols: each symbol, the last letter first, needs its
// own gesture within 3 s of unscaled time while the game runs at the square of
// the share of that time spent; the last one kills the ghost (an enemy after
// freezing the farmers near it, then healing the player unless it hangs on
// the grabber), a timeout gives the symbols back.
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/WeakSpot.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/Player/States/PlayerStateDestroySymbols.h"
#include "Game/Player/Weapon/Grabber.h"
#include "tests/Game/Player/PlayerFigureFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using State = PlayerStateMachine;
using Destroy = PlayerStateDestroySymbols;

// A ghost of the level (not an enemy) with its own symbols.
class RippableGhost : public GhostEntity
{
public:
    // The entity type passed here is what sets this ghost apart from a `SphereEnemy`. Its place is
    // fixed at the origin and no segment ever meets it, so a test with it depends only on its
    // symbols and its death.
    RippableGhost() : GhostEntity(ENTITY_RIPPABLEELEMENT) {}
    Vector3 GetEntityPosition() const override { return Vector3::ZERO; }
    Quaternion GetEntityRotation() const override { return Quaternion::IDENTITY; }
    Vector3 GetEntityBasePosition() const override { return Vector3::ZERO; }
    void SetEntityBasePosition(const Vector3&) override {}
    bool SegmentIntersectsEntity(const Vector3&, const Vector3&, Vector3*) const override { return false; }
    void OnRippable() override {}
};

// Tests go through three steps: Rip enters the state and waits until gestures count, Gesture or
// DestroyAll removes letters, and RunOut lets the ending play. Effects of the ending, such as
// healing, are checked only after RunOut.
class DestroySymbolsTest : public PlayerFigureTest
{
protected:
    DestroySymbolsTest()
    {
        // The speed factor is a singleton that outlives the test, and this state slows it down. It
        // is reset before and after, so that no slowdown passes from one test to the next.
        GameSpeedFactor::Instance().Reset();
        // The ghost already exists here, though it is declared further down: member initialisers
        // run before the constructor's body.
        ghost->type = EnemySettings::ENEMY_FARMER1;
        ghost->SetPosition(Vector3(0.0f, 0.0f, 2.0f));
        EnemyManager::Instance().activeEnemies = {ghost.get()};
        // The maximum stays at the start life 0.5 (no notes collected).
        player->currentLife = 0.2f;
        hud = dynamic_cast<HudCollectedSymbols*>(Hud::Instance().GetItem("collectedSymbols"));
    }
    ~DestroySymbolsTest() override { GameSpeedFactor::Instance().Reset(); }

    // An ASSERT needs a void function and leaves only this helper when it fails; the calling test
    // goes on.
    void Rip(GhostEntity* entity, const char* symbols)
    {
        // The letters are put on the entity before the state is entered, so that the state starts
        // with them and not with those of an earlier rip.
        entity->symbolString = symbols;
        player->EnterDestroySymbolsState(new PlayerStateDestroySwitchInfo(entity));
        Frame(1.0f / 60.0f);
        ASSERT_EQ(Current(), State::STATE_DESTROY_SYMBOLS);
        // The symbols fly to the HUD for half a second.
        int frames = 1;
        // The count starts at 1 because the frame that entered the state belongs to the flight.
        // Half a second is 30 frames; the cap of 40 ends the loop if the phase never changes, and
        // the tolerance of 0.02 s allows one frame either way.
        for (; destroy.subState == Destroy::SUBSTATE_SYMBOLS_TO_HUD && frames < 40; ++frames)
            Frame(1.0f / 60.0f);
        ASSERT_EQ(destroy.subState, Destroy::SUBSTATE_SYMBOLS_RIPPING);
        EXPECT_NEAR(frames / 60.0f, 0.5f, 0.02f);
    }
    // The gesture each letter asks for, from the last letter on.
    void DestroyAll(const char* symbols)
    {
        // The size is made an int before 1 is taken off, so an empty string gives -1 and the loop
        // does not run; an unsigned size would wrap round.
        for (int i = static_cast<int>(std::string(symbols).size()) - 1; i >= 0; --i)
        {
            const char letter = symbols[i];
            // The first argument picks the movement, 0 for a wipe and 2 for a push; the second is
            // true for the Nunchuk. "abcd" thus gives (2, true), (0, true), (2, false), (0,
            // false).
            Gesture(letter == 'a' || letter == 'c' ? 0 : 2, letter == 'c' || letter == 'd');
        }
    }
    // Frames until the state has handed over to movement, at most seconds.
    float RunOut(float seconds)
    {
        float t = 0.0f;
        // Reaching the cap also ends the loop, so callers check Current() as well to tell a
        // finished state from one still running. The time returned is the sum of the frame times,
        // not slowed game time.
        while (Current() == State::STATE_DESTROY_SYMBOLS && t < seconds)
        {
            Frame(1.0f / 60.0f);
            t += 1.0f / 60.0f;
        }
        return t;
    }

    // The base class has built the player by the time this reference is bound.
    Destroy& destroy = *player->stateMachine->destroySymbols;
    // Held by pointer so that a test can delete the ghost while the state is still running.
    std::unique_ptr<SphereEnemy> ghost = std::make_unique<SphereEnemy>();
    HudCollectedSymbols* hud = nullptr;
};

TEST_F(DestroySymbolsTest, FourLettersNeedFourGesturesAndAWrongOneDoesNothing)
{
    Rip(ghost.get(), "abcd");
    EXPECT_EQ(destroy.symbolCount, 4);
    EXPECT_TRUE(ghost->symbolsRipped);
    EXPECT_EQ(ghost->finishingMoves, 1) << "every active enemy is told";
    ASSERT_NE(hud, nullptr);
    EXPECT_STREQ(hud->symbols.c_str(), "abcd");

    // "d" asks for the Nunchuk push: a Wii Remote wipe is ignored.
    EXPECT_EQ(PlayerBaseState::activeClassifierId, PlayerBaseState::GESTURE_NONE);
    // Rip returns in the very frame the ripping phase begins, when no gesture is awaited yet; the
    // next frame selects the one for the last letter.
    Frame(1.0f / 60.0f);
    EXPECT_EQ(PlayerBaseState::activeClassifierId, PlayerBaseState::GESTURE_NC_PUSH);
    Gesture(0, false);
    EXPECT_STREQ(destroy.symbolString.c_str(), "abcd");
    Gesture(2, true);
    EXPECT_STREQ(destroy.symbolString.c_str(), "abc");
    EXPECT_EQ(hud->currentSymbolCount, 3) << "one of four destroyed";
    // The animation may still wait in the queue or may already be playing with its timer running.
    // Counting both gives one per destroyed symbol in either case.
    EXPECT_EQ(destroy.GetQueuedAnimationCount() + (destroy.currentAnimTimer > 0.0f ? 1 : 0), 1);

    Gesture(0, true);  // "c": Nunchuk wipe
    Gesture(2, false); // "b": Wii Remote push
    EXPECT_STREQ(destroy.symbolString.c_str(), "a");
    Gesture(0, false); // "a": Wii Remote wipe
    EXPECT_TRUE(destroy.symbolString.IsEmpty());
    EXPECT_TRUE(destroy.destructionSuccesful);
    EXPECT_FLOAT_EQ(hud->successDelayTimer, 0.3f) << "the success flash is on its way";
    EXPECT_EQ(hud->currentSymbolCount, 0);

    RunOut(5.0f);
    EXPECT_EQ(Current(), State::STATE_MOVEMENT);
    EXPECT_FALSE(ghost->CanBeHit()) << "killed";
    // The maximum is 0.5, a fifth of it is 0.1, and 0.2 + 0.1 = 0.3.
    EXPECT_NEAR(player->currentLife, 0.3f, 1e-5f) << "four symbols: a fifth of the maximum";
}

TEST_F(DestroySymbolsTest, TheGameRunsAtTheSquareOfTheTimeLeftShareAndATimeoutRestoresTheSymbols)
{
    Rip(ghost.get(), "ab");
    Frame(1.0f / 60.0f, 90); // 1.5 s of the 3
    GameSpeedFactor::Instance().Update(1.0f);
    // After 1.5 s of 3 the share is 0.5: the game speed takes its square, 0.25, while the HUD's
    // alpha follows the share itself.
    EXPECT_NEAR(GameSpeedFactor::Instance().GetFactor(), 0.25f, 0.01f);
    EXPECT_NEAR(hud->alpha, 0.5f, 0.01f);

    // 90 + 89 = 179 frames are 2.98 s, just inside the limit; two more make 3.02 s. The 180th
    // frame is not tested by itself, as the rounding of summed frame times could put it on either
    // side of 3 s.
    Frame(1.0f / 60.0f, 89);
    EXPECT_EQ(destroy.subState, Destroy::SUBSTATE_SYMBOLS_RIPPING);
    Frame(1.0f / 60.0f, 2);
    EXPECT_EQ(destroy.subState, Destroy::SUBSTATE_SYMBOLS_UNSUCCESFUL);
    EXPECT_TRUE(hud->hasFailed);
    Frame(1.0f / 60.0f);
    EXPECT_EQ(Current(), State::STATE_MOVEMENT);
    EXPECT_FALSE(ghost->symbolsRipped) << "the symbols are back";
    EXPECT_TRUE(ghost->CanBeHit());
    EXPECT_EQ(destroy.GetGhost(), nullptr);
    GameSpeedFactor::Instance().Update(1.0f);
    EXPECT_FLOAT_EQ(GameSpeedFactor::Instance().GetFactor(), 1.0f);
}

TEST_F(DestroySymbolsTest, TheLastSymbolJustBeforeThreeSecondsStillCounts)
{
    Rip(ghost.get(), "a");
    // 145 frames are 2.42 s, so the gesture begins inside the limit and has to be recognised
    // before the rest runs out.
    Frame(1.0f / 60.0f, 145); // the wipe is recognised 25 samples in: at about 2.9 s
    Gesture(0, false);
    EXPECT_TRUE(destroy.destructionSuccesful);
    EXPECT_NE(destroy.subState, Destroy::SUBSTATE_SYMBOLS_UNSUCCESFUL);
}

TEST_F(DestroySymbolsTest, AFailureOnTheGrabberSendsTheBladeBackToHurtThePlayer)
{
    auto* grabber = dynamic_cast<Grabber*>(player->GetRangedWeapon(Player::WEAPON_GRABBER));
    ASSERT_NE(grabber, nullptr);
    player->activeWeaponIndex = Player::WEAPON_GRABBER;
    // The ghost is grabbed before the rip, because the HUD is expected to know of the grabber as
    // soon as the symbols are ripped.
    ghost->Grab(true);
    Rip(ghost.get(), "ab");
    EXPECT_TRUE(hud->rippedWithGrabber);
    // More than 2.9 s shows that the state ended through its time limit and not earlier; the check
    // for movement rules out the 4 s cap.
    EXPECT_GT(RunOut(4.0f), 2.9f);
    EXPECT_EQ(Current(), State::STATE_MOVEMENT);
    EXPECT_TRUE(grabber->doDamageOnReturn);
    EXPECT_FALSE(ghost->grabbed) << "released";
    EXPECT_FALSE(ghost->symbolsRipped);
}

TEST_F(DestroySymbolsTest, AnEmptySymbolStringAsksForNoGestureAndTimesOut)
{
    Rip(ghost.get(), "");
    EXPECT_EQ(destroy.symbolCount, 0);
    Gesture(0, false);
    EXPECT_EQ(PlayerBaseState::activeClassifierId, PlayerBaseState::GESTURE_NONE);
    EXPECT_FALSE(destroy.destructionSuccesful);
    // The bound is 2 s and not nearly 3, since the gesture above has already used part of the
    // time.
    EXPECT_GT(RunOut(4.0f), 2.0f);
    EXPECT_EQ(Current(), State::STATE_MOVEMENT);
    EXPECT_FALSE(destroy.destructionSuccesful);
}

TEST_F(DestroySymbolsTest, AThirtyThirdQueuedAnimationDropsTheOldest)
{
    // One more than fits: the numbers run up from 100, so the oldest, 100, is dropped, 101 moves
    // to the front and the count stays at the queue's size.
    for (int i = 0; i < Destroy::QUEUE_SIZE + 1; ++i)
        destroy.AddPlayerAnimationToQueue(100 + i);
    EXPECT_EQ(destroy.GetQueuedAnimationCount(), Destroy::QUEUE_SIZE);
    EXPECT_EQ(destroy.PeekQueuedAnimation(), 101);
}

TEST_F(DestroySymbolsTest, HealingGrowsWithTheSymbolsUpToAFifthAndNothingOnTheGrabber)
{
    const struct
    {
        const char* symbols;
        bool grabbed;
        // Two symbols heal 0.05, a tenth of the maximum of 0.5. Six heal 0.1, no more than the
        // four of the first test, so the cap shows. On the grabber the same two heal nothing.
        float healed;
    } rows[] = {{"ab", false, 0.05f}, {"aaaaaa", false, 0.1f}, {"ab", true, 0.0f}};
    for (const auto& row : rows)
    {
        SphereEnemy enemy;
        enemy.type = EnemySettings::ENEMY_MONK1;
        // The list holds plain pointers and this enemy lives for one pass only, so each pass
        // replaces the entry before running a frame, and the list is emptied after the loop.
        EnemyManager::Instance().activeEnemies = {&enemy};
        enemy.grabbed = row.grabbed;
        player->currentLife = 0.2f;
        Rip(&enemy, row.symbols);
        EXPECT_EQ(hud->hideNextSymbols, true);
        EXPECT_EQ(hud->rippedWithGrabber, row.grabbed);
        DestroyAll(row.symbols);
        RunOut(5.0f);
        EXPECT_EQ(Current(), State::STATE_MOVEMENT) << row.symbols;
        EXPECT_NEAR(player->currentLife, 0.2f + row.healed, 1e-5f) << row.symbols << row.grabbed;
        EXPECT_FALSE(enemy.grabbed) << "released";
    }
    EnemyManager::Instance().activeEnemies.clear();
}

TEST_F(DestroySymbolsTest, AnEnemysDeathFreezesNearbyFarmersOnly)
{
    // The ghost dies at (0, 0, 2). The near farmer is 3 m from it and the far one 5.5 m; the
    // recharging farmer and the monk are both 1 m away, so distance cannot be what spares them.
    Enemy nearFarmer, farFarmer, rechargingFarmer, nearMonk;
    nearFarmer.type = EnemySettings::ENEMY_FARMER3;
    nearFarmer.SetPosition(Vector3(3.0f, 0.0f, 2.0f));
    farFarmer.type = EnemySettings::ENEMY_FARMER2;
    farFarmer.SetPosition(Vector3(0.0f, 0.0f, 7.5f));
    rechargingFarmer.type = EnemySettings::ENEMY_FARMER2;
    rechargingFarmer.SetPosition(Vector3(0.0f, 0.0f, 3.0f));
    // Current and next state are set together, so the machine is in recharge with no switch
    // pending and a freeze would show as a changed next state.
    rechargingFarmer.stateMachine->currentState = rechargingFarmer.stateMachine->nextState = EnemyStateMachine::STATE_RECHARGE;
    nearMonk.type = EnemySettings::ENEMY_MONK2;
    nearMonk.SetPosition(Vector3(0.0f, 0.0f, 1.0f));
    // Shown and active: each could be hit but for the rule under test.
    for (Enemy* enemy : {&nearFarmer, &farFarmer, &rechargingFarmer, &nearMonk})
    {
        enemy->SetStatus(GameElement::STATUS_ACTIVE, true);
        enemy->fader.SetFade(1.0f);
    }
    EnemyManager::Instance().activeEnemies = {ghost.get(), &nearFarmer, &farFarmer, &rechargingFarmer, &nearMonk};
    Rip(ghost.get(), "a");
    DestroyAll("a");
    RunOut(5.0f);
    EXPECT_EQ(nearFarmer.stateMachine->nextState, EnemyStateMachine::STATE_FROZEN);
    EXPECT_NE(farFarmer.stateMachine->nextState, EnemyStateMachine::STATE_FROZEN);
    EXPECT_EQ(rechargingFarmer.stateMachine->nextState, EnemyStateMachine::STATE_RECHARGE);
    EXPECT_NE(nearMonk.stateMachine->nextState, EnemyStateMachine::STATE_FROZEN);
    // The dying ghost is a farmer too and is in the list at distance zero, so its type and place
    // would not spare it.
    EXPECT_NE(ghost->stateMachine->nextState, EnemyStateMachine::STATE_FROZEN);
    // The four enemies are locals of this test; the list must not keep their addresses after it
    // returns.
    EnemyManager::Instance().activeEnemies.clear();
}

TEST_F(DestroySymbolsTest, ARippableElementDiesHalfASecondEarlierUnhealed)
{
    RippableGhost element;
    Rip(ghost.get(), "a");
    DestroyAll("a");
    const float enemyTime = RunOut(5.0f);
    // The enemy's death has just healed the player, so the life is set back for the check at the
    // end to show the element's effect alone.
    player->currentLife = 0.2f;
    Rip(&element, "a");
    DestroyAll("a");
    const float elementTime = RunOut(5.0f);
    // Both times are taken from the end of the same single gesture, so the difference comes from
    // the endings alone.
    EXPECT_NEAR(enemyTime - elementTime, 0.5f, 0.05f);
    EXPECT_FALSE(element.CanBeHit());
    EXPECT_FLOAT_EQ(player->currentLife, 0.2f);
}

// What a boss hears of its weak spot.
class SpotListener : public WeakSpotListener
{
public:
    // Both callbacks write to one list, so the order between symbols and death can be checked, not
    // just their number.
    void OnWeakSpotSymbolDestroyed(WeakSpot*) override { heard.push_back("symbol"); }
    void OnWeakSpotDeath(WeakSpot*) override { heard.push_back("death"); }
    std::vector<std::string> heard;
};

TEST_F(DestroySymbolsTest, AWeakSpotTellsItsBossOfEachSymbolTheGesturesDestroyThenOfItsDeath)
{
    SpotListener boss;
    WeakSpot spot(ghost.get(), &boss);
    Rip(&spot, "abc");
    EXPECT_TRUE(boss.heard.empty()) << "ripping destroys nothing yet";
    Gesture(0, true); // "c"
    ASSERT_FALSE(boss.heard.empty());
    // Only the first entry is checked here, as the destroy animation may already have added a
    // second.
    EXPECT_EQ(boss.heard.front(), "symbol");
    Gesture(2, false); // "b"
    Gesture(0, false); // "a"
    RunOut(5.0f);
    // Each symbol hits the spot twice: as its gesture is made and as its
    // destroy animation plays; the kill comes after them all.
    const std::vector<std::string> symbolsThenDeath = {"symbol", "symbol", "symbol", "symbol",
                                                       "symbol", "symbol", "death"};
    // Three symbols heard twice make six entries, and the death is the seventh. Comparing the
    // whole list also shows that the death is told once and last.
    EXPECT_EQ(boss.heard, symbolsThenDeath);
    EXPECT_FALSE(spot.CanBeHit());
}

TEST_F(DestroySymbolsTest, AGhostDeletedMidwayIsForgotten)
{
    Rip(ghost.get(), "ab");
    // The list holds a plain pointer to the ghost, so it is emptied before the ghost is deleted.
    EnemyManager::Instance().activeEnemies.clear();
    ghost.reset();
    EXPECT_EQ(destroy.GetGhost(), nullptr);
    // Without its ghost the state does not break off: it runs on for over 2 s and then hands over
    // to movement.
    EXPECT_GT(RunOut(4.0f), 2.0f);
    EXPECT_EQ(Current(), State::STATE_MOVEMENT);
}

} // namespace
