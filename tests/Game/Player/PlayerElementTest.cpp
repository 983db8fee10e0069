// The player element: what a level start sets (life, outfit, weapons), the
// unscaled step of the destroy-symbols state, the search for ground below the
// start, and the save section through the binary serializer.
#include "Game/Player/PlayerInventory.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Support/RecordingSerializer.h"

#include <string>
#include <vector>

namespace
{

using State = PlayerStateMachine;

class PlayerElementTest : public PlayerTest
{
protected:
    ~PlayerElementTest() override { PlayerInventory::Instance().Reset(); }
};

TEST_F(PlayerElementTest, LevelZeroResetsTheLifeOthersKeepIt)
{
    player->currentLife = 0.3f;
    player->OnLevelInit(4);
    EXPECT_FLOAT_EQ(player->currentLife, 0.3f);
    player->OnLevelInit(0);
    EXPECT_FLOAT_EQ(player->currentLife, Player::START_LIFE);
}

TEST_F(PlayerElementTest, TheOutfitFollowsTheLevel)
{
    const struct
    {
        unsigned level;
        int outfit;
    } cases[] = {{0, 23}, {1, 25}, {7, 25}, {8, 26}, {10, 26}, {11, 27}, {12, 27}, {13, 25}};
    for (const auto& c : cases)
    {
        player->OnLevelInit(c.level);
        EXPECT_EQ(player->characterType, c.outfit) << c.level;
    }
}

TEST_F(PlayerElementTest, LevelOneStartsWithThePickAxeLevelTwoWithTheRocketLauncherAfterIt)
{
    PlayerInventory& inventory = PlayerInventory::Instance();
    inventory.SetItemCount(1400, 1, false);
    player->activeWeaponIndex = Player::WEAPON_GUN;
    player->OnLevelInit(1);
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_PICK_AXE) << "whatever is held";

    player->OnLevelInit(2);
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_ROCKET_LAUNCHER);
    EXPECT_TRUE(inventory.HasItem(111070));
    EXPECT_TRUE(inventory.HasItem(111850));

    player->SetCurrentWeaponType(Player::WEAPON_GUN);
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_GUN);
    player->OnLevelInit(5);
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_GUN) << "a kept weapon that is held stays";
    player->SetCurrentWeaponType(Player::WEAPON_SHOTGUN);
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_GUN) << "the shotgun is not held yet";
    player->SetCurrentWeaponType(static_cast<Player::WeaponType>(7));
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_GUN);
}

TEST_F(PlayerElementTest, TheDestroySymbolsStateRunsOnTheUnscaledFrameTime)
{
    TimeInfo::Instance().deltaTime = 0.1f;
    player->stateMachine->currentState = State::STATE_DESTROY_SYMBOLS;
    player->stateMachine->nextState = State::STATE_DESTROY_SYMBOLS;
    player->timeSinceLastDamage = 0.0f;
    player->Update(0.01f); // the slowed game step
    EXPECT_FLOAT_EQ(player->timeSinceLastDamage, 0.1f);
    player->stateMachine->Reset();
    player->timeSinceLastDamage = 0.0f;
    player->Update(0.01f);
    EXPECT_FLOAT_EQ(player->timeSinceLastDamage, 0.01f);
    TimeInfo::Instance().deltaTime = 0.0f;
}

TEST_F(PlayerElementTest, SaveDataRoundTripsAndALowLifeComesBackAtTheMinimum)
{
    RegisterCamera(Player::CAMERA_DEFAULT);
    RegisterCamera(Player::CAMERA_SENSING);
    RecordingSerializer keys;
    player->SerializeSaveData(&keys, "Player");
    EXPECT_EQ(keys.calls.front(), "section Player Player");
    EXPECT_EQ(keys.Keys(),
              (std::vector<std::string>{"isVisible", "isEnable", "currentLife", "ripSpeed", "canShakeOff",
                                        "canCounterattack", "fullSensingEnabled", "sensingEnabled", "runningEnabled",
                                        "activeWeaponIndex", "walkSlowSpeed", "walkFastSpeed", "hasPickAxe",
                                        "PlayerCam 0", "PlayerCam 2"}));

    const struct
    {
        float saved;
        float loaded;
    } cases[] = {{0.1f, 0.211f}, {0.4f, 0.4f}};
    for (const auto& c : cases)
    {
        player->currentLife = c.saved;
        player->parameters.SetValue(PlayerParameters::PARAM_RIP_SPEED, 2.5f);
        player->parameters.SetValue(PlayerParameters::PARAM_RUNNING_ENABLED, false);
        BinarySerializer writer(nullptr, true);
        player->SerializeSaveData(&writer, "Player");
        const std::vector<unsigned char> bytes(writer.GetWrittenData(),
                                               writer.GetWrittenData() + writer.GetWrittenLength());
        player->currentLife = 0.9f;
        player->isAlive = false;
        player->parameters.SetValue(PlayerParameters::PARAM_RIP_SPEED, 1.0f);
        player->parameters.SetValue(PlayerParameters::PARAM_RUNNING_ENABLED, true);
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        player->SerializeSaveData(&reader, "Player");
        EXPECT_FALSE(reader.HasFailed());
        EXPECT_FLOAT_EQ(player->currentLife, c.loaded) << c.saved;
        EXPECT_TRUE(player->isAlive);
        EXPECT_FLOAT_EQ(player->parameters.GetFloat(PlayerParameters::PARAM_RIP_SPEED), 2.5f);
        EXPECT_FALSE(player->parameters.GetBool(PlayerParameters::PARAM_RUNNING_ENABLED, true));
    }
}

class PlayerStartTest : public PhysicsTest::WorldFixture
{
};

TEST_F(PlayerStartTest, NoGroundBelowTheStartIsReported)
{
    Player* player = Player::CreatePlayer();
    player->parameters.InitCharacterController(*player->characterController, Vector3::ZERO);
    ScopedReportCapture reports;
    player->SetToLevelStart();
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Player can't reach ground from startposition"));

    ColbinMesh floor;
    floor.AddTriangle(floor.AddVertex(-10, -1, -10), floor.AddVertex(-10, -1, 10), floor.AddVertex(10, -1, 10));
    floor.AddTriangle(0, 2, floor.AddVertex(10, -1, -10));
    floor.attributes.assign(floor.VertexCount(), 224);
    floor.models.push_back({"Floor", 0, 1});
    AddMesh(floor);
    reports.Clear();
    player->SetPosition(Vector3::ZERO); // without a level the start is where the player is
    player->SetToLevelStart();
    EXPECT_FALSE(reports.Contains(ReportLevel::Error, "Player can't reach ground"));
    EXPECT_TRUE(player->characterController->IsOnGround());
    delete player;
}

} // namespace
