// Incense sticks: the level's pool of droppable sticks in "SaveGame", the
// drop rule with its pity counter, which stick drops where, the texts of a
// pickup and the reset of dropped sticks.
#include "Game/GameElements/IncenseStick.h"
#include "Game/HUD/HudLegend.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "tests/Game/GameElements/PickupFixture.h"

#include <string>
#include <vector>

namespace
{

// The pool, its drop counter and the pity counter are static members of IncenseStick, so they
// outlive a test. The constructor and destructor bring them back to zero around each one.
class IncenseStickTest : public PickupTest
{
protected:
    IncenseStickTest()
    {
        // OnLevelInit puts its sticks into the "SaveGame" cast, so one has to exist first. A cast
        // that was already there is used and left standing.
        if (CastManager::Instance().GetCast(String("SaveGame")) == nullptr)
        {
            CastManager::Instance().CreateCast(String("SaveGame"), String(""), Cast::GROUP_GAMESTATE);
            ownCast = true;
        }
        IncenseStick::lastSpawnedStick = 0;
    }
    ~IncenseStickTest() override
    {
        // Also runs after tests that never started a level or already ended it, so it must cope
        // with an empty pool. It goes before DestroyCast because the sticks are members of that
        // cast.
        IncenseStick::OnLevelExit();
        IncenseStick::lastSpawnedStick = 0;
        if (ownCast)
            CastManager::Instance().DestroyCast(String("SaveGame"));
    }
    static void Hold(int sticks)
    {
        PlayerInventory::Instance().SetItemCount(PlayerInventory::ITEM_INCENSE_STICK, sticks, false);
    }
    // Drops in deaths with the seeded draw.
    static int Drops(int deaths)
    {
        int drops = 0;
        for (int i = 0; i < deaths; ++i)
            drops += IncenseStick::ShouldSpawnStick() ? 1 : 0;
        return drops;
    }

    // True only when the constructor made the cast, so the destructor destroys nothing it does not
    // own.
    bool ownCast = false;
};

TEST_F(IncenseStickTest, TheLevelStartPutsEightHiddenSticksIntoSaveGameAndTheEndTakesThemOut)
{
    IncenseStick::OnLevelInit();
    Cast* cast = CastManager::Instance().GetCast(String("SaveGame"));
    ASSERT_EQ(IncenseStick::spawnableSticks.size(), 8u);
    // Names count from 1 and the vector from 0: "Spawnable01" is the first stick.
    for (int i = 1; i <= 8; ++i)
    {
        const std::string name = "IncenseStick|Spawnable0" + std::to_string(i);
        CastMember* member = cast->FindMember(name.c_str(), 0);
        ASSERT_NE(member, nullptr) << name;
        auto* stick = dynamic_cast<IncenseStick*>(member->object);
        ASSERT_NE(stick, nullptr);
        // A waiting pool stick is marked as picked up and disabled; the picked-up mark is what
        // makes it free for the next drop.
        EXPECT_TRUE(stick->itemIsPickedUp);
        EXPECT_FALSE(stick->IsEnabled());
        EXPECT_EQ(stick->GetScale(), Vector3(1.5f, 1.5f, 1.5f));
        EXPECT_NE(stick->GetModel(), nullptr);
    }
    // One drop lifts maxCounter to 1, so the zero after the exit proves a reset.
    IncenseStick::Spawn(Vector3::ZERO);
    EXPECT_EQ(IncenseStick::maxCounter, 1u);
    IncenseStick::OnLevelExit();
    EXPECT_EQ(cast->FindMember("IncenseStick|Spawnable01", 0), nullptr);
    EXPECT_TRUE(IncenseStick::spawnableSticks.empty());
    EXPECT_EQ(IncenseStick::maxCounter, 0u);
}

TEST_F(IncenseStickTest, TenHeldSticksStopDropsAndThreeMissesForceTheFourth)
{
    Hold(10);
    // Three misses would force a drop, so the refusal shows that the limit of ten held sticks
    // outranks the pity counter.
    IncenseStick::lastSpawnedStick = 3;
    EXPECT_FALSE(IncenseStick::ShouldSpawnStick());
    Hold(9);
    // Nine sticks are below the limit, and the drop is expected whatever the draw: the refused
    // call must have left the misses standing.
    EXPECT_TRUE(IncenseStick::ShouldSpawnStick());
    EXPECT_EQ(IncenseStick::lastSpawnedStick, 0);
    // Whatever the draw, a death after three misses in a row drops.
    player->currentLife = player->currentMaximumLife;
    // Starts level with the counter the last drop has just cleared; from here the test counts the
    // misses itself.
    int missesInARow = 0;
    int forced = 0;
    for (int death = 0; death < 200; ++death)
    {
        const bool dropped = IncenseStick::ShouldSpawnStick();
        if (missesInARow == 3)
        {
            EXPECT_TRUE(dropped) << death;
            ++forced;
        }
        missesInARow = dropped ? 0 : missesInARow + 1;
    }
    // Keeps the loop from passing without a forced drop. At a chance of a quarter, three misses in
    // a row come with 0.75 cubed, about 0.42, so 200 deaths give plenty.
    EXPECT_GT(forced, 0);
}

// A share of exactly 0.25 is the edge: it still has the single chance, so the doubling needs a
// life strictly below a quarter.
TEST_F(IncenseStickTest, BelowAQuarterOfTheLifeTheChanceDoubles)
{
    // 400 deaths each, no drop forced: the seeded draws below the chance.
    for (const float lifeShare : {0.2f, 0.25f})
    {
        Random::Seed(1);
        player->currentMaximumLife = 1.0f;
        player->currentLife = lifeShare;
        int drops = 0;
        int expected = 0;
        const float chance = lifeShare == 0.2f ? 0.5f : 0.25f;
        for (int i = 0; i < 400; ++i)
        {
            IncenseStick::lastSpawnedStick = 0; // no forced drops
            drops += IncenseStick::ShouldSpawnStick() ? 1 : 0;
        }
        // The same seed again, so the second loop sees the draws the deaths used. The counts agree
        // only while ShouldSpawnStick takes one draw per call.
        Random::Seed(1);
        for (int i = 0; i < 400; ++i)
            expected += Random::Unit() < chance ? 1 : 0;
        EXPECT_EQ(drops, expected) << lifeShare;
        // 0.06 of 400 deaths is 24 drops: 176 to 224 at a half, 76 to 124 at a quarter.
        EXPECT_NEAR(drops / 400.0f, chance, 0.06f) << lifeShare;
    }
}

TEST_F(IncenseStickTest, WithAllEightOutTheFirstDroppedMovesAndADropFloatsAboveTheGround)
{
    IncenseStick::OnLevelInit();
    for (int i = 0; i < 8; ++i)
        IncenseStick::Spawn(Vector3(static_cast<float>(i), 0.0f, 0.0f));
    IncenseStick* first = IncenseStick::spawnableSticks[0];
    EXPECT_EQ(first->GetPosition(), Vector3(0.0f, 0.15f, 0.0f));
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_FALSE(first->itemIsPickedUp);
    EXPECT_TRUE(first->HasStatus(GameElement::STATUS_INITIALIZED));
    IncenseStick::Spawn(Vector3(5.0f, 2.0f, 5.0f));
    EXPECT_EQ(first->GetPosition(), Vector3(5.0f, 2.15f, 5.0f));
    // A dropped stick takes the running drop number. The first had 1; the ninth drop gives it 9
    // and makes it the youngest of the eight.
    EXPECT_EQ(first->stickCounter, 9u);
    EXPECT_EQ(IncenseStick::spawnableSticks[1]->GetPosition(), Vector3(1.0f, 0.15f, 0.0f));
}

TEST_F(IncenseStickTest, ThePickupTellsTheFirstStickAndThenTheTotal)
{
    struct Case
    {
        int held;
        const char* text;
    };
    // The text goes by the total after the pickup: 0 held becomes 1, the first stick; 2 held
    // becomes 3.
    for (const Case c : {Case{0, "Your first stick: 1"}, Case{2, "Sticks: 3"}})
    {
        Hold(c.held);
        IncenseStick stick;
        // Without the animation the pickup is complete within the single Update below.
        stick.usePickupAnimation = false;
        Place(stick);
        Press(true);
        stick.Update(0.1f);
        EXPECT_STREQ(Hud::Instance().godText->GetText(), c.text);
        EXPECT_EQ(PlayerInventory::Instance().GetItemCount(PlayerInventory::ITEM_INCENSE_STICK), c.held + 1);
        EXPECT_TRUE(player->shouldUnlock);
        EXPECT_FALSE(Hud::Instance().displayPickupText) << "no panel for a stick";
        // Cleared so that the next case has to set it again by its own pickup.
        player->shouldUnlock = false;
        ClearPrompt();
    }
}

TEST_F(IncenseStickTest, AResetHidesTheDroppedPoolSticksButNotAPlacedOne)
{
    IncenseStick::OnLevelInit();
    IncenseStick::Spawn(Vector3::ZERO);
    IncenseStick placed;
    IncenseStick* dropped = IncenseStick::spawnableSticks[0];
    dropped->Reset();
    placed.Reset();
    EXPECT_TRUE(dropped->itemIsPickedUp);
    EXPECT_FALSE(dropped->IsEnabled());
    EXPECT_FALSE(placed.itemIsPickedUp);
    EXPECT_TRUE(placed.IsEnabled());
}

TEST_F(IncenseStickTest, NoDropBeforeTheLevelStartOrWithoutAPlayer)
{
    IncenseStick::Spawn(Vector3::ZERO);
    EXPECT_EQ(IncenseStick::maxCounter, 0u);
    Player* kept = Player::singletonPointer;
    Player::singletonPointer = nullptr;
    // Three misses would force a drop, so the refusal can only come from the missing player.
    IncenseStick::lastSpawnedStick = 3;
    EXPECT_FALSE(IncenseStick::ShouldSpawnStick());
    // The player must be back before the fixture is torn down. The check above is an EXPECT, so
    // this line is reached even when it fails.
    Player::singletonPointer = kept;
}

// With all eight out, drops recycle the oldest first, not the first of the
// pool; a stick picked up in between is dropped anew before any recycling.
TEST_F(IncenseStickTest, DropsRecycleTheOldestAndAPickedUpStickDropsFirst)
{
    IncenseStick::OnLevelInit();
    std::vector<IncenseStick*>& pool = IncenseStick::spawnableSticks;
    for (int i = 0; i < 8; ++i)
        IncenseStick::Spawn(Vector3(static_cast<float>(i), 0.0f, 0.0f));
    // The drops so far carry 1 to 8. These two take 9 and 10 and go to the holders of 1 and 2,
    // which leaves pool[2] with 3 as the oldest.
    IncenseStick::Spawn(Vector3(20.0f, 0.0f, 0.0f));
    IncenseStick::Spawn(Vector3(21.0f, 0.0f, 0.0f));
    EXPECT_EQ(pool[0]->GetPosition(), Vector3(20.0f, 0.15f, 0.0f));
    EXPECT_EQ(pool[1]->GetPosition(), Vector3(21.0f, 0.15f, 0.0f)) << "the second oldest, not the first again";
    EXPECT_EQ(pool[1]->stickCounter, 10u);
    // This stick carries 6, so by age alone it would not be next.
    pool[5]->itemIsPickedUp = true; // the player took it
    IncenseStick::Spawn(Vector3(22.0f, 0.0f, 0.0f));
    EXPECT_EQ(pool[5]->GetPosition(), Vector3(22.0f, 0.15f, 0.0f));
    EXPECT_EQ(pool[5]->stickCounter, 11u);
    EXPECT_EQ(pool[2]->GetPosition(), Vector3(2.0f, 0.15f, 0.0f)) << "the oldest waits";
}

} // namespace
