/*
 * Runs the sample save data for the player and the inventory through the same SerializeSaveData
 * calls the game has, then checks the state that results. The fixture gathers both lists of seeds
 * into one map by name, and Read picks a text or a binary reader from the ending of that name. A
 * test therefore names a seed, reads it into the live object and compares fields. The inventory is
 * a singleton that outlives a test, so it has to be reset between readings and at the end.
 */
#include "tools/Builders/PlayerSaveSeeds.h"

#include "Game/Player/PlayerInventory.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "tests/Game/Player/PlayerFixture.h"

#include <map>
#include <string>
#include <vector>

namespace
{

class PlayerSaveSeedsTest : public PlayerTest
{
protected:
    PlayerSaveSeedsTest()
    {
        for (const NamedBlob& blob : MakePlayerSaveSeeds())
            seeds[blob.first] = blob.second;
        for (const NamedBlob& blob : MakeInventorySaveSeeds())
            seeds[blob.first] = blob.second;
        RegisterCamera(Player::CAMERA_DEFAULT);
    }
    ~PlayerSaveSeedsTest() override { PlayerInventory::Instance().Reset(); }

    // The seed read the way the fuzz targets read it: text for .txt, binary otherwise.
    template <class Reading> void Read(const std::string& name, Reading read)
    {
        // The at() call throws on a name no builder made, so a renamed seed fails the test;
        // operator[] would quietly add an empty one and read that.
        std::vector<unsigned char>& bytes = seeds.at(name);
        // The length test comes first because size() - 4 is unsigned and would wrap on a shorter
        // name. For "low_life.txt", 12 characters, the comparison starts at 8.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
        {
            MemFile file;
            file.OpenMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr);
            AsciiSerializer reader(&file, false);
            read(reader);
        }
        else
        {
            BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
            read(reader);
        }
    }

    std::map<std::string, std::vector<unsigned char>> seeds;
};

// The seeds are what the readers read: the values arrive, the faulty ones
// are held within their limits (the life at most the maximum of 0.5 without
// notes, at least the minimum of 0.211).
TEST_F(PlayerSaveSeedsTest, ThePlayerSeedsReadIntoThePlayer)
{
    const struct
    {
        const char* seed;
        float life;
        bool enabled;
    } cases[] = {{"player.txt", 0.45f, true},    {"player.bin", 0.45f, true},    {"low_life.txt", 0.211f, false},
                 {"low_life.bin", 0.211f, false}, {"high_life.txt", 0.5f, true}, {"high_life.bin", 0.5f, true},
                 // Text that is no number leaves the life as it was.
                 {"nan_life.txt", 0.5f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seed);
        // Each pass starts from a known life and from the opposite of the expected enabled flag,
        // so a reader that skips the flag fails. The 0.5 is also what nan_life.txt must leave
        // untouched.
        player->currentLife = 0.5f;
        player->SetEnabled(!c.enabled);
        ScopedReportCapture reports;
        Read(c.seed, [&](Serializer& reader) { player->SerializeSaveData(&reader, "Player"); });
        EXPECT_NEAR(player->currentLife, c.life, 1e-4f);
        EXPECT_EQ(player->IsEnabled(), c.enabled);
        EXPECT_FLOAT_EQ(player->parameters.GetFloat(PlayerParameters::PARAM_RIP_SPEED), 2.5f);
        // The index must stay in 0 to WEAPON_COUNT - 1 whichever seed was read.
        EXPECT_GE(player->activeWeaponIndex, 0);
        EXPECT_LT(player->activeWeaponIndex, Player::WEAPON_COUNT);
    }
}

TEST_F(PlayerSaveSeedsTest, TheInventorySeedsReadIntoTheInventory)
{
    PlayerInventory& inventory = PlayerInventory::Instance();
    for (const char* seed : {"inventory.txt", "inventory.bin"})
    {
        SCOPED_TRACE(seed);
        // Emptied before each form, or the counts left by the text seed would let a binary reader
        // that does nothing pass.
        inventory.Reset();
        Read(seed, [&](Serializer& reader) { inventory.SerializeSaveData(&reader, "Inventory"); });
        EXPECT_EQ(inventory.GetItemCount(PlayerInventory::ITEM_OXYGENBOTTLE), 3);
        EXPECT_EQ(inventory.GetItemCount(PlayerInventory::ITEM_PICK_AXE), 1);
        EXPECT_TRUE(inventory.GetItemFlag(100030));
        ASSERT_EQ(inventory.GetMissionCount(), 2);
        EXPECT_TRUE(inventory.GetMission(0).isAchieved);
    }
    // The two missions of the last seed would otherwise still be there when the count of 0 is
    // checked below.
    inventory.Reset();
    ScopedReportCapture reports;
    Read("counts.txt", [&](Serializer& reader) { inventory.SerializeSaveData(&reader, "Inventory"); });
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "500 items in the save data"));
    EXPECT_FALSE(inventory.HasItem(1400)) << "a count of 0 holds nothing";
    EXPECT_FALSE(inventory.HasItem(1420)) << "the missing key stops the reading";
    EXPECT_EQ(inventory.GetMissionCount(), 0);
}

} // namespace
