// The player element: what a level start sets (life, outfit, weapons, its
// cameras), what a reset clears, the unscaled step of the destroy-symbols
// state, the search for ground below the start, its shadow, and its settings
// and save sections.
#include "Game/Camera/ChaseCameraController.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/GameElements/BoneEffects.h"
#include "Game/Player/CameraRunEffect.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Game/Player/Weapon/RangedWeapon.h"
#include "Game/SaveGame/SaveGameSerializer.h"
#include "Library/Graphics/Camera/CameraEffect.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Math/Box.h"
#include "Library/Math/Math.h"
#include "Library/Math/Plane.h"
#include "Library/Math/Sphere.h"
#include "Library/Util/Color.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

#include <algorithm>
#include <cstdint>

#include <string>
#include <vector>

namespace
{

using State = PlayerStateMachine;

// An element that only stands somewhere.
class StandingElement : public GameElement
{
public:
    // Both overrides are empty, so the element does nothing when drawn or updated, and a test sees
    // only the position and bounding sphere it sets.
    void Render() override {}
    void Update(float) override {}
};

class PlayerElementTest : public PlayerTest
{
protected:
    // The inventory is a singleton that outlives each test. Without this reset, items given in one
    // test would decide which weapons the next test may choose.
    ~PlayerElementTest() override { PlayerInventory::Instance().Reset(); }
};

TEST_F(PlayerElementTest, LevelZeroResetsTheLifeOthersKeepIt)
{
    // Level 4 starts first, so 0.3 has to survive a level start before level 0 replaces it. In the
    // other order the value would be gone before it could be kept.
    player->currentLife = 0.3f;
    player->OnLevelInit(4);
    EXPECT_FLOAT_EQ(player->currentLife, 0.3f);
    player->OnLevelInit(0);
    EXPECT_FLOAT_EQ(player->currentLife, Player::START_LIFE);
}

TEST_F(PlayerElementTest, TheOutfitFollowsTheLevel)
{
    // The rows stand on both sides of each change: 7 and 8, 10 and 11, 12 and 13. Outfit 25
    // appears in two separate ranges, levels 1 to 7 and again at 13, so a single rising threshold
    // can't describe it.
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
    // Item 1400 is the one the gun needs. With it held, the gun is a legitimate choice, and the
    // switch at level 1 can't be explained by a missing item.
    inventory.SetItemCount(1400, 1, false);
    // The index is written directly, so the weapon check in SetCurrentWeaponType takes no part in
    // the setup.
    player->activeWeaponIndex = Player::WEAPON_GUN;
    player->OnLevelInit(1);
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_PICK_AXE) << "whatever is held";

    // Level 2 both hands out 111070 and 111850 and selects the rocket launcher, which can only be
    // chosen while 111850 is held.
    player->OnLevelInit(2);
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_ROCKET_LAUNCHER);
    EXPECT_TRUE(inventory.HasItem(111070));
    EXPECT_TRUE(inventory.HasItem(111850));

    // This succeeds because item 1400 has stayed in the inventory through both level starts.
    player->SetCurrentWeaponType(Player::WEAPON_GUN);
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_GUN);
    // Level 5 has no weapon of its own to force, unlike levels 1 and 2, so the current choice
    // carries over.
    player->OnLevelInit(5);
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_GUN) << "a kept weapon that is held stays";
    // A refused request changes nothing: the active index stays where it was and does not fall
    // back to the pick axe.
    player->SetCurrentWeaponType(Player::WEAPON_SHOTGUN);
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_GUN) << "the shotgun is not held yet";
    // A number cast to the enum takes the same refusal path, and the gun stays active.
    player->SetCurrentWeaponType(static_cast<Player::WeaponType>(7));
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_GUN);
}

// For each weapon the test walks through four inventories: empowering item alone, weapon item too,
// weapon item alone, and all the empowering items at once. The pick axe is the resting choice, so
// a refused switch is visible as an unchanged index.
TEST_F(PlayerElementTest, EachWeaponNeedsItsItemAndTheThreeGunsTheirEmpoweringOnes)
{
    PlayerInventory& inventory = PlayerInventory::Instance();
    // Each row pairs a weapon with the item that permits it and the item that empowers it. The
    // shotgun, for example, needs 1440 to be chosen and 1540 as well to be empowered.
    const struct
    {
        Player::WeaponType type;
        int item;
        int empowering; // 0: never empowered
    } rows[] = {{Player::WEAPON_ROCKET_LAUNCHER, 111850, 1460},
                {Player::WEAPON_SHOTGUN, 1440, 1540},
                {Player::WEAPON_GUN, 1400, 1500},
                {Player::WEAPON_GRABBER, 1420, 0}};
    for (const auto& row : rows)
    {
        // Items from the previous row would otherwise permit or empower this row's weapon.
        inventory.Reset();
        // The pick axe needs no item, so it can be selected straight after the inventory was
        // emptied.
        player->SetCurrentWeaponType(Player::WEAPON_PICK_AXE);
        ASSERT_EQ(player->activeWeaponIndex, Player::WEAPON_PICK_AXE) << "always allowed";
        // The empowering item alone is not the weapon.
        if (row.empowering != 0)
            inventory.SetItemCount(row.empowering, 1, false);
        player->SetCurrentWeaponType(row.type);
        EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_PICK_AXE) << row.item;

        // The empowering item given above is still held, so the weapon is expected to be empowered
        // as soon as it can be chosen.
        inventory.SetItemCount(row.item, 1, false);
        player->SetCurrentWeaponType(row.type);
        EXPECT_EQ(player->activeWeaponIndex, row.type) << row.item;
        EXPECT_EQ(player->GetCurrentRangedWeapon()->isEmpowered, row.empowering != 0) << row.item;
        // Exactly one slot may be active after a switch: the chosen weapon is turned on and the
        // one before it turned off.
        for (int slot = 0; slot < Player::WEAPON_COUNT; ++slot)
            EXPECT_EQ(player->rangedWeapons[slot]->isActive, slot == row.type) << row.item << " slot " << slot;

        if (row.empowering != 0)
        {
            // Empowering is worked out during the switch, not when the inventory changes. Choosing
            // the weapon that is already active must therefore evaluate the items again; an early
            // return for an unchanged weapon would leave the flag set.
            inventory.SetItemCount(row.empowering, 0, false);
            player->SetCurrentWeaponType(row.type);
            EXPECT_FALSE(player->GetCurrentRangedWeapon()->isEmpowered) << row.item;
        }
        // The grabber is never empowered, whatever is held.
        for (const int other : {1460, 1540, 1500})
            inventory.SetItemCount(other, 1, false);
        player->SetCurrentWeaponType(Player::WEAPON_GRABBER);
        // Item 1420 is held only in the grabber's own row. In the other rows the switch above is
        // refused and the current weapon is a different one, so the check would say nothing about
        // the grabber.
        if (row.type == Player::WEAPON_GRABBER)
        {
            EXPECT_FALSE(player->GetCurrentRangedWeapon()->isEmpowered);
        }
    }
    // The objects in the slots: the gun serves the rocket launcher and the zapper the gun.
    EXPECT_STREQ(player->rangedWeapons[Player::WEAPON_PICK_AXE]->GetClassName(), "PickAxe");
    EXPECT_STREQ(player->rangedWeapons[Player::WEAPON_ROCKET_LAUNCHER]->GetClassName(), "Gun");
    EXPECT_STREQ(player->rangedWeapons[Player::WEAPON_SHOTGUN]->GetClassName(), "Shotgun");
    EXPECT_STREQ(player->rangedWeapons[Player::WEAPON_GUN]->GetClassName(), "Zapper");
    EXPECT_STREQ(player->rangedWeapons[Player::WEAPON_GRABBER]->GetClassName(), "Grabber");
}

// Both questions are answered from the three attribute bytes at a triangle's corners. A 0 at any
// one corner makes the triangle not walkable, and a 26 at any one corner makes it climbable while
// it stays walkable.
TEST_F(PlayerElementTest, TheGroundBytesSayWhereThePlayerWalksAndWhereItClimbs)
{
    // One triangle per row, each on vertices of its own.
    const unsigned char bytes[][3] = {{3, 4, 5}, {0, 4, 5}, {3, 0, 5}, {3, 4, 0}, {26, 4, 5}, {3, 26, 5}, {3, 4, 26}};
    // Rows match the byte table by index. Row 0 is the plain case, rows 1 to 3 move the 0 through
    // the three corners, and rows 4 to 6 do the same with 26, so a check of only one corner would
    // fail.
    const struct
    {
        bool walkable;
        bool climb;
    } expected[] = {{true, false}, {false, false}, {false, false}, {false, false},
                    {true, true},  {true, true},   {true, true}};
    constexpr unsigned long TRIANGLES = sizeof(bytes) / sizeof(bytes[0]);
    // Nine floats per triangle are three corners of x, y and z; the index and byte arrays need
    // three entries per triangle.
    auto* vertices = new float[TRIANGLES * 9];
    auto* indices = new uint32_t[TRIANGLES * 3];
    auto* attributes = new unsigned char[TRIANGLES * 3];
    for (unsigned long t = 0; t < TRIANGLES; ++t)
    {
        // The triangles start 2 apart and are 1 wide, so they never touch. Triangle 3, for
        // example, spans x from 6 to 7.
        const float x = 2.0f * static_cast<float>(t);
        const float corners[9] = {x, 0, 0, x + 1, 0, 0, x, 0, 1};
        for (int i = 0; i < 9; ++i)
            vertices[t * 9 + i] = corners[i];
        for (unsigned long i = 0; i < 3; ++i)
        {
            // Indices simply count up, so no vertex is shared: triangle 2 uses vertices 6, 7 and
            // 8. With shared vertices, one row's bytes would also count for its neighbour.
            indices[t * 3 + i] = static_cast<uint32_t>(t * 3 + i);
            attributes[t * 3 + i] = bytes[t][i];
        }
    }
    StaticTriangleMesh mesh(vertices, indices, attributes, TRIANGLES * 3, TRIANGLES * 3);
    for (unsigned long t = 0; t < TRIANGLES; ++t)
    {
        EXPECT_EQ(Player::IsTriangleWalkable(&mesh, t), expected[t].walkable) << t;
        EXPECT_EQ(Player::IsClimbCollision(&mesh, t), expected[t].climb) << t;
    }
    // Without attribute bytes every triangle is walkable and none climbable.
    auto* plainVertices = new float[9]{0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The mesh gets a null attribute array, which must be treated as the absence of restrictions
    // and not be read.
    auto* plainIndices = new uint32_t[3]{0, 1, 2};
    StaticTriangleMesh plain(plainVertices, plainIndices, nullptr, 3, 3);
    EXPECT_TRUE(Player::IsTriangleWalkable(&plain, 0));
    EXPECT_FALSE(Player::IsClimbCollision(&plain, 0));
}

TEST_F(PlayerElementTest, AMinigameStartsOnlyFromMovementOrRemoteControlWhenAllowedAndNotLocked)
{
    // The first two rows are the only ones that start. Each later row changes one condition from
    // one of them, so a failure points at the flag or the state that was ignored.
    const struct
    {
        bool allowed;
        bool locked;
        State::State state;
        bool starts;
    } rows[] = {{true, false, State::STATE_MOVEMENT, true},
                {true, false, State::STATE_REMOTECONTROL, true},
                {true, false, State::STATE_CONTEXTACTION, false},
                {true, false, State::STATE_AIMING, false},
                {false, false, State::STATE_MOVEMENT, false},
                {true, true, State::STATE_MOVEMENT, false},
                {true, true, State::STATE_REMOTECONTROL, false}};
    for (const auto& row : rows)
    {
        player->isAllowedToStartMinigame = row.allowed;
        player->lockedByTrigger = row.locked;
        // The state is set directly rather than through a transition, so only the check itself is
        // under test.
        player->stateMachine->currentState = row.state;
        EXPECT_EQ(player->IsAllowedToStartMinigame(), row.starts)
            << row.allowed << " " << row.locked << " " << row.state;
    }
    // The last row left the machine in remote control; the remaining steps and the teardown should
    // find it in movement again.
    player->stateMachine->currentState = State::STATE_MOVEMENT;

    // A trigger's lock holds until its release is asked for and checked.
    player->lockedByTrigger = true;
    // CheckUnlock acts only on a request. Without one the lock stays, and with one both the lock
    // and the request are cleared, so an old request can't release a later lock.
    player->shouldUnlock = false;
    player->CheckUnlock();
    EXPECT_TRUE(player->lockedByTrigger);
    player->shouldUnlock = true;
    player->CheckUnlock();
    EXPECT_FALSE(player->lockedByTrigger);
    EXPECT_FALSE(player->shouldUnlock);
}

TEST_F(PlayerElementTest, SheltersNestSnapsLastAFrameAndTheRangeReachesTheElementsSphere)
{
    EXPECT_FALSE(player->IsProtectedFromWind());
    // Shelters are counted. If this leave took the count to -1, the following enter would only
    // bring it back to 0 and the player would stand unprotected inside a shelter.
    player->LeaveWindProtection();
    player->EnterWindProtection();
    EXPECT_TRUE(player->IsProtectedFromWind()) << "a leave with none open did not go below 0";
    // Two shelters overlap here: the count goes to 2, the first leave takes it to 1, and only the
    // second leave ends the protection.
    player->EnterWindProtection();
    player->LeaveWindProtection();
    EXPECT_TRUE(player->IsProtectedFromWind()) << "one of two shelters left";
    player->LeaveWindProtection();
    EXPECT_FALSE(player->IsProtectedFromWind());

    TimeInfo& time = TimeInfo::Instance();
    // The frame counter belongs to a singleton, so its old value is kept and put back after the
    // snap checks.
    const int frames = time.gameFrames;
    time.gameFrames = 40;
    EXPECT_FALSE(player->HasSnapped());
    // The snap is noted at frame 40. It still holds at 41, where one frame has passed, and has
    // lapsed at 42. Nothing needs to clear it.
    player->SetSnapped();
    EXPECT_TRUE(player->HasSnapped());
    time.gameFrames = 41;
    EXPECT_TRUE(player->HasSnapped()) << "still the next frame";
    time.gameFrames = 42;
    EXPECT_FALSE(player->HasSnapped());
    time.gameFrames = frames;

    // The element's sphere counts at the element's position, not at its own centre.
    player->SetPosition(Vector3(1, 2, 3));
    StandingElement element;
    element.SetPosition(Vector3(4, 2, 7)); // 5 away
    // The centre 20 units off is there to catch a wrong calculation: with it added, the element
    // would be more than 20 away and both ranges would miss.
    element.SetBoundingSphere(Sphere(Vector3(20, 0, 0), 1.5f));
    // The radius is taken off the distance: 5 - 1.5 = 3.5. A range of exactly 3.5 still reaches,
    // and 3.45 falls short.
    EXPECT_TRUE(player->IsInRange(&element, 3.5f));
    EXPECT_FALSE(player->IsInRange(&element, 3.45f));
    // A null element is out of range, however large the range is.
    EXPECT_FALSE(player->IsInRange(nullptr, 100.0f));
}

TEST_F(PlayerElementTest, ThePowerUpWaitsForItsStartAndTheMuzzleFlashFadesByOneASecond)
{
    // The duration comes from the parameters, so the value is set there before the power-up is
    // added.
    player->parameters.SetValue(PlayerParameters::PARAM_DAMAGE_POWERUP_TIME, 12.5f);
    player->AddDamagePowerUp();
    EXPECT_FLOAT_EQ(player->damagePowerUpTime, 12.5f);
    player->Update(1.0f);
    EXPECT_FLOAT_EQ(player->damagePowerUpTime, 12.5f) << "paused until the first shot";
    // From here the time runs with the update step: 12.5 - 1 = 11.5.
    player->ActiveDamagePowerUp();
    player->Update(1.0f);
    EXPECT_FLOAT_EQ(player->damagePowerUpTime, 11.5f);
    // A step longer than the rest must stop at 0 and not leave 11.5 - 20 = -8.5 behind.
    player->Update(20.0f);
    EXPECT_FLOAT_EQ(player->damagePowerUpTime, 0.0f);

    const Vector3 direction(0.0f, -0.6f, 0.8f);
    // Showing the flash stores direction and colour as given and starts the strength at 0.8.
    player->ShowMuzzleFlash(direction, Color(0.9f, 0.6f, 0.3f, 1.0f));
    EXPECT_FLOAT_EQ(player->muzzleFlash, 0.8f);
    EXPECT_EQ(player->muzzleFlashDirection, direction);
    EXPECT_EQ(player->muzzleFlashColor, Color(0.9f, 0.6f, 0.3f, 1.0f));
    // The strength drops by the step itself: 0.8 - 0.25 = 0.55. The next full second would pass 0
    // and is held there.
    player->Update(0.25f);
    EXPECT_FLOAT_EQ(player->muzzleFlash, 0.55f);
    player->Update(1.0f);
    EXPECT_FLOAT_EQ(player->muzzleFlash, 0.0f);
}

TEST_F(PlayerElementTest, TheStandingTimerCountsOnlyInTheMovementState)
{
    // Both timers start from known values. The power-up time also shows that an update without a
    // power-up does not push it below 0.
    player->playerStandingTimer = 0.0f;
    player->damagePowerUpTime = 0.0f;
    player->Update(0.25f);
    player->Update(0.5f);
    EXPECT_FLOAT_EQ(player->playerStandingTimer, 0.75f);
    EXPECT_FLOAT_EQ(player->damagePowerUpTime, 0.0f);
    // The new state is requested here but entered during an update, which is why the next frame
    // still counts as movement.
    player->stateMachine->SetState(State::STATE_CONTEXTACTION, new PlayerContextActionSwitchInfo(false));
    player->Update(0.25f);
    EXPECT_FLOAT_EQ(player->playerStandingTimer, 1.0f) << "still movement at the frame's start";
    // This frame begins in the context action state, and the timer goes to 0 at once instead of
    // pausing at 1.0.
    player->Update(0.25f);
    EXPECT_FLOAT_EQ(player->playerStandingTimer, 0.0f);
}

TEST_F(PlayerElementTest, ALevelStartHandsOutTheWeaponsItsNumberHasReached)
{
    PlayerInventory& inventory = PlayerInventory::Instance();
    // The rows lie on both sides of the three thresholds: the pick axe and rocket launcher from
    // level 2, the gun from 5 and the shotgun from 8. Each row begins with an empty inventory, so
    // later levels must hand out the earlier weapons too.
    const struct
    {
        unsigned level;
        int axeAndRocket;
        int gun;
        int shotgun;
    } rows[] = {{1, 0, 0, 0}, {2, 1, 0, 0}, {4, 1, 0, 0}, {5, 1, 1, 0}, {7, 1, 1, 0}, {8, 1, 1, 1}, {12, 1, 1, 1}};
    for (const auto& row : rows)
    {
        inventory.Reset();
        // Held from before, the pick axe and the rocket launcher are taken away below level 2.
        inventory.SetItemCount(111070, 1, false);
        inventory.SetItemCount(111850, 1, false);
        player->OnLevelInit(row.level);
        EXPECT_EQ(inventory.GetItemCount(111070), row.axeAndRocket) << row.level;
        EXPECT_EQ(inventory.GetItemCount(111850), row.axeAndRocket) << row.level;
        EXPECT_EQ(inventory.GetItemCount(1400), row.gun) << row.level;
        EXPECT_EQ(inventory.GetItemCount(1440), row.shotgun) << row.level;
        // The reset emptied the grabber's item and no level start in the table gives it back, so
        // it has to be obtained in another way.
        EXPECT_EQ(inventory.GetItemCount(1420), 0) << "the grabber is never handed out";
    }
}

// timeSinceLastDamage grows by whatever step the update used, so it reveals which of the two times
// was taken.
TEST_F(PlayerElementTest, TheDestroySymbolsStateRunsOnTheUnscaledFrameTime)
{
    // The frame time is ten times the step passed to Update, which keeps the two results, 0.1 and
    // 0.01, clearly apart.
    TimeInfo::Instance().deltaTime = 0.1f;
    // Current and next state are set together. With only the current one set, the update would
    // find a pending change and could leave the state under test.
    player->stateMachine->currentState = State::STATE_DESTROY_SYMBOLS;
    player->stateMachine->nextState = State::STATE_DESTROY_SYMBOLS;
    player->timeSinceLastDamage = 0.0f;
    player->Update(0.01f); // the slowed game step
    EXPECT_FLOAT_EQ(player->timeSinceLastDamage, 0.1f);
    // The reset leaves the destroy-symbols state, and the same call must now count the step it was
    // given.
    player->stateMachine->Reset();
    player->timeSinceLastDamage = 0.0f;
    player->Update(0.01f);
    EXPECT_FLOAT_EQ(player->timeSinceLastDamage, 0.01f);
    // The frame time sits in a singleton and would otherwise carry over into later tests.
    TimeInfo::Instance().deltaTime = 0.0f;
}

TEST_F(PlayerElementTest, SaveDataRoundTripsAndALowLifeComesBackAtTheMinimum)
{
    // Two cameras are registered, and the saved keys below end with exactly two camera entries.
    // Cameras that are not registered add no key.
    RegisterCamera(Player::CAMERA_DEFAULT);
    RegisterCamera(Player::CAMERA_SENSING);
    RecordingSerializer keys;
    player->SerializeSaveData(&keys, "Player");
    EXPECT_EQ(keys.calls.front(), "section Player Player");
    // The comparison fixes the order as well as the names, so moving or adding a saved value shows
    // up here as a change of the save layout.
    EXPECT_EQ(keys.Keys(),
              (std::vector<std::string>{"isVisible", "isEnable", "currentLife", "ripSpeed", "canShakeOff",
                                        "canCounterattack", "fullSensingEnabled", "sensingEnabled", "runningEnabled",
                                        "activeWeaponIndex", "walkSlowSpeed", "walkFastSpeed", "hasPickAxe",
                                        "PlayerCam 0", "PlayerCam 2"}));

    // A life of 0.1 is raised to 0.211 on loading, while 0.4 lies above that minimum and comes
    // back unchanged. The adjustment belongs to the load: the value in the save is the low one.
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
        // The written bytes are copied into a vector, so the reader below works on a buffer of its
        // own.
        const std::vector<unsigned char> bytes(writer.GetWrittenData(),
                                               writer.GetWrittenData() + writer.GetWrittenLength());
        // Everything checked after the read is first moved away from its saved value, so a field
        // the read skipped can't pass by chance.
        player->currentLife = 0.9f;
        // Being alive has no key in the save. Loading must set it, because the save may be read
        // over a player that has just died.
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

// The save's two groups are plain groups, [heading] "Unknown"; a save from an
// earlier build named them after their headings and still loads whole, and a
// save holding both is read in today's layout.
TEST_F(PlayerElementTest, SaveDataInTheCurrentAndTheEarlierLayoutLoadsWhole)
{
    RegisterCamera(Player::CAMERA_DEFAULT);
    SerializationTest::StringFile written;
    {
        SaveGameSerializer writer(&written, true);
        player->SerializeSaveData(&writer, "Player");
    }
    // The text form of a group is its heading in brackets, then its name in quotes, then the body
    // in braces. Both groups must be written with the name "Unknown".
    EXPECT_NE(written.text.find("[Player parameters] \"Unknown\"\n{\n"), std::string::npos) << written.text;
    EXPECT_NE(written.text.find("[Player Cameras] \"Unknown\"\n{\n"), std::string::npos) << written.text;

    // Every key of the parameters' group, each unlike the state before the
    // read and unlike every other key.
    const std::string parameters = "\"currentLife\" 0.45\n\"ripSpeed\" 3.5\n\"canShakeOff\" 1\n"
                                   "\"canCounterattack\" 0\n\"fullSensingEnabled\" 1\n\"sensingEnabled\" 0\n"
                                   "\"runningEnabled\" 0\n\"activeWeaponIndex\" 0\n\"walkSlowSpeed\" 0.7\n"
                                   "\"walkFastSpeed\" 1.9\n\"hasPickAxe\" 0\n";
    // Another build's values for the same keys: read, they would show.
    const std::string otherParameters = "\"currentLife\" 0.6\n\"ripSpeed\" 6.5\n\"canShakeOff\" 0\n"
                                        "\"canCounterattack\" 1\n\"fullSensingEnabled\" 0\n\"sensingEnabled\" 1\n"
                                        "\"runningEnabled\" 1\n\"walkSlowSpeed\" 0.2\n\"walkFastSpeed\" 2.8\n";
    // Builds one group as it stands in the file. Heading and name are separate arguments because
    // the two layouts differ only in the name.
    auto group = [](const char* heading, const char* name, const std::string& body)
    { return std::string("[") + heading + "] \"" + name + "\"\n{\n" + body + "}\n"; };
    // The camera names an effect no level holds: reading it says so, which
    // shows the cameras' group was read. The other group names none.
    const std::string cameras = "class type: \"Camera\"\n[Camera] \"PlayerCam 0\"\n{\n\"NumEffects\" 1\n"
                                "[GameElementPointer] \"Effect 0\"\n{\n\"GameElementsCount\" 1\n\"Element0\" "
                                "\"Nowhere\"\n}\n}\n";
    const std::string noCameras = "class type: \"Camera\"\n[Camera] \"PlayerCam 0\"\n{\n\"NumEffects\" 0\n}\n";
    const std::string current =
        group("Player parameters", "Unknown", parameters) + group("Player Cameras", "Unknown", cameras);
    const std::string earlier = group("Player parameters", "Player parameters", parameters) +
                                group("Player Cameras", "Player Cameras", cameras);
    const std::string earlierOther = group("Player parameters", "Player parameters", otherParameters) +
                                     group("Player Cameras", "Player Cameras", noCameras);
    // In the third case the earlier groups come first with other values. A reader that took the
    // first matching heading would load a life of 0.6 instead of 0.45.
    const struct
    {
        const char* what;
        std::string groups;
    } cases[] = {{"current", current}, {"earlier", earlier}, {"both, the earlier first", earlierOther + current}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The state is set up again for every case; otherwise the values loaded by the case before
        // would satisfy the checks even if this read did nothing.
        player->currentLife = 0.9f;
        // Only the first element spells out std::pair, and the others take its type. Float and
        // bool parameters therefore need a loop each.
        for (auto [param, value] : {std::pair{PlayerParameters::PARAM_RIP_SPEED, 1.0f},
                                    {PlayerParameters::PARAM_WALK_SPEED_FACTOR, 0.3f},
                                    {PlayerParameters::PARAM_WALK_FAST_SPEED_FACTOR, 1.1f}})
            player->parameters.SetValue(param, value);
        // Each flag is the opposite of the one in the parameters group.
        for (auto [param, value] : {std::pair{PlayerParameters::PARAM_CAN_SHAKE_OFF, false},
                                    {PlayerParameters::PARAM_CAN_COUNTERATTACK, true},
                                    {PlayerParameters::PARAM_FULL_SENSING_ENABLED, false},
                                    {PlayerParameters::PARAM_SENSING_ENABLED, true},
                                    {PlayerParameters::PARAM_RUNNING_ENABLED, true}})
            player->parameters.SetValue(param, value);
        // The save holds index 0, the pick axe, so the player starts with a different weapon.
        player->activeWeaponIndex = Player::WEAPON_ROCKET_LAUNCHER;
        ASSERT_NE(player->icePick, nullptr);
        // The save says hasPickAxe 0. The pick must be visible beforehand for the load to be seen
        // hiding it.
        player->icePick->SetVisible(true);
        player->SetVisible(true);
        // The groups are nested inside the player's own section, after its two visibility and
        // enable flags. isVisible is 0 here although the player was just made visible.
        SerializationTest::StringFile save("[Player] \"Player\"\n{\n\"isVisible\" 0\n\"isEnable\" 1\n" + c.groups +
                                           "}\n");
        // A new capture for every case keeps the camera error of an earlier case from counting for
        // this one.
        ScopedReportCapture reports;
        {
            SaveGameSerializer reader(&save, false);
            player->SerializeSaveData(&reader, "Player");
        }
        EXPECT_FALSE(player->IsVisible());
        EXPECT_FLOAT_EQ(player->currentLife, 0.45f);
        EXPECT_FLOAT_EQ(player->parameters.GetFloat(PlayerParameters::PARAM_RIP_SPEED), 3.5f);
        // The second argument is the opposite of the expected result here and in the bool checks
        // below, so an answer that merely echoed it would fail.
        EXPECT_TRUE(player->parameters.GetBool(PlayerParameters::PARAM_CAN_SHAKE_OFF, false));
        EXPECT_FALSE(player->parameters.GetBool(PlayerParameters::PARAM_CAN_COUNTERATTACK, true));
        EXPECT_TRUE(player->parameters.GetBool(PlayerParameters::PARAM_FULL_SENSING_ENABLED, false));
        EXPECT_FALSE(player->parameters.GetBool(PlayerParameters::PARAM_SENSING_ENABLED, true));
        EXPECT_FALSE(player->parameters.GetBool(PlayerParameters::PARAM_RUNNING_ENABLED, true));
        EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_PICK_AXE);
        // The keys and the parameters carry different names: walkSlowSpeed is loaded into the walk
        // speed factor and walkFastSpeed into the fast one.
        EXPECT_FLOAT_EQ(player->parameters.GetFloat(PlayerParameters::PARAM_WALK_SPEED_FACTOR), 0.7f);
        EXPECT_FLOAT_EQ(player->parameters.GetFloat(PlayerParameters::PARAM_WALK_FAST_SPEED_FACTOR), 1.9f);
        EXPECT_FALSE(player->icePick->IsVisible());
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Loaded Camera Effect was NULL"));
    }
}

// The player's settings as the "Player" section lays them out: the wind
// effects among its owned objects.
const char* const PLAYER_SETTINGS = "[Player] \"Player\"\n{\n"
                                    "[BoneEffects] \"Wind Effects\"\n{\n\"EffectCount\" 1\n"
                                    "\"Bone Name 0\" \"jHead\"\n\"Effect Params 0\" 0.02 0 0.01\n}\n"
                                    "}\n";

// Reads the settings text above into a player through the same Serialize call that lays the
// section out. The name passed must match the quoted name in the text.
void ReadSettings(Player& player)
{
    SerializationTest::StringFile file(PLAYER_SETTINGS);
    AsciiSerializer reader(&file, false);
    player.Serialize(&reader, "Player");
}

TEST_F(PlayerElementTest, TheSettingsOwnEightObjectsTheWindEffectsFirst)
{
    // The recording serializer notes each call as a string. An owned object shows up as a popup
    // hint directly followed by its key, so the loop collects the entry after every hint.
    RecordingSerializer keys;
    player->Serialize(&keys, "Player");
    std::vector<std::string> owned;
    // Adding to i instead of subtracting from the size keeps the bound valid for an empty list,
    // and the entry at i + 1 always exists.
    for (size_t i = 0; i + 1 < keys.calls.size(); ++i)
        if (keys.calls[i] == "hint popup")
            owned.push_back(keys.calls[i + 1]);
    EXPECT_EQ(owned, (std::vector<std::string>{"key Wind Effects", "key Hit Effect", "key Weapon Pick Axe",
                                               "key Weapon Gun", "key Weapon Rocket", "key Weapon Shotgun",
                                               "key Weapon Grabber", "key QuadDamageEffect"}));

    ReadSettings(*player);
    // The lines below index the first effect, so the test must stop here if none was read.
    ASSERT_EQ(player->windEffects->effects.size(), 1u) << "the wind shiver is read with the player";
    EXPECT_STREQ(player->windEffects->effects[0].boneName.c_str(), "jHead");
    EXPECT_FLOAT_EQ(player->windEffects->effects[0].effect.x, 0.02f);
}

TEST_F(PlayerElementTest, ASlantedLightClipsTheShadow04BehindThePlayer)
{
    player->SetPosition(Vector3(2.0f, 1.0f, 3.0f));
    // The expected normal is the light's horizontal part brought to length 1. For (0.3, -0.4, 0.4)
    // that part is (0.3, 0.4) with length 0.5, which gives (0.6, 0, 0.8). A horizontal part of
    // 0.19 is too steep a light to clip, and 0.5 is slanted enough.
    const struct
    {
        Vector3 light;
        bool clips;
        Vector3 normal;
    } rows[] = {{{0.6f, -0.8f, 0.0f}, true, {1.0f, 0.0f, 0.0f}},
                {{0.0f, -0.6f, -0.8f}, true, {0.0f, 0.0f, -1.0f}},
                {{0.3f, -0.4f, 0.4f}, true, {0.6f, 0.0f, 0.8f}},
                {{0.19f, -0.981f, 0.0f}, false, {}},
                {{0.0f, -1.0f, 0.0f}, false, {}}};
    for (const auto& row : rows)
    {
        // The plane starts with an upward normal and a distance of 7, values that match no row, so
        // a plane that was not filled in fails the checks.
        Plane plane(Vector3::Y_AXIS, 7.0f);
        ASSERT_EQ(player->GetShadowClipPlane(plane, row.light), row.clips) << row.light.y;
        if (!row.clips)
            continue;
        EXPECT_TRUE(plane.normal.Equals(row.normal, 1e-5f)) << row.light.x;
        // For the first row the point is (2 - 0.4, 1, 3) = (1.6, 1, 3). It lies on the plane when
        // normal times point plus distance is 0, which makes the distance -1.6.
        const Vector3 behind = player->GetPosition() - row.normal * 0.4f;
        EXPECT_NEAR(plane.normal.DotProduct(behind) + plane.distance, 0.0f, 1e-5f) << "0.4 behind, towards the light";
        // The player must be on the side that is kept: in the first row it lies 2 - 1.6 = 0.4 in
        // front of the plane.
        EXPECT_EQ(plane.WhichSide(player->GetPosition()), Plane::POSITIVE_SIDE);
    }
}

TEST_F(PlayerElementTest, TheShadowBoxFollowsTheTurnedSphereHalfAUnitFurther)
{
    ReadSettings(*player);
    ASSERT_NE(player->GetShadowData(), nullptr) << "reading the settings gives the player its shadow";
    EXPECT_TRUE(player->HasStatus(GameElement::STATUS_CAST_SHADOW));
    // The centre is moved off the player's axis, because a centred sphere would look the same
    // whether or not the rotation was applied.
    player->SetBoundingSphere(Sphere(Vector3(0.0f, 0.9f, 0.5f), 1.0f));
    player->SetPosition(Vector3(1.0f, 0.0f, 0.0f));
    // The quarter turn carries the local offset of 0.5 in z to -0.5 in x. Added to the player's x
    // of 1, this gives the expected centre (0.5, 0.9, 0).
    player->SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI));
    // A step of no time is enough to bring the shadow sphere up to the new position and rotation.
    Step(0.0f);
    const Sphere& sphere = player->GetShadowData()->shadowSphere;
    EXPECT_FLOAT_EQ(sphere.radius, 1.1f);
    EXPECT_TRUE(sphere.position.Equals(Vector3(0.5f, 0.9f, 0.0f), 1e-5f)) << "turned with the player";

    const Vector3 light(0.6f, -0.8f, 0.0f);
    // The qualified call runs the base class's calculation on the same sphere, so the player's box
    // can be compared with it instead of with fixed numbers.
    const Box plain = player->GameElement::CalcShadowBox(light, sphere);
    const Box box = player->CalcShadowBox(light);
    EXPECT_TRUE(box.extent.Equals(plain.extent, 1e-6f));
    EXPECT_TRUE(box.matrix.GetDir().Equals(plain.matrix.GetDir(), 1e-6f));
    // Size and direction stay the same and only the place differs: the box is moved along the
    // light by (0.3, -0.4, 0).
    EXPECT_TRUE(box.matrix.GetTranslation().Equals(plain.matrix.GetTranslation() + light * 0.5f, 1e-5f));
}

TEST_F(PlayerElementTest, AResetStraightensTheHeadDropsTheWindLeanAndWhatScriptsLeftOnTheCameras)
{
    RegisterCamera(Player::CAMERA_DEFAULT);
    RegisterCamera(Player::CAMERA_CLIMB_UP);
    // The level start puts the player's run effect on the default camera. The reset has to tell it
    // from the scripted one.
    player->OnLevelInit(3);
    // The cameras keep the address of this local object, so one effect can sit on both and be
    // looked for on each.
    CameraEffect scripted;
    CameraOf(Player::CAMERA_CLIMB_UP)->AddCameraEffect(&scripted);
    CameraOf(Player::CAMERA_DEFAULT)->AddCameraEffect(&scripted);
    player->LeanHeadSideways(20.0f);
    // The lean is a fade; four steps of 0.1 let it reach its target, so the reset starts from a
    // head that is fully leaned.
    Step(0.1f, 4);
    ASSERT_FLOAT_EQ(player->headLeanInterpolation.GetValue(), 20.0f);
    player->animationController->targetWindLean = Vector2(0.0f, 1.0f);

    player->Reset();
    EXPECT_FLOAT_EQ(player->headLeanInterpolation.GetValue(), 0.0f);
    // The value alone is not enough: a fade still running would pull the head sideways again after
    // the reset.
    EXPECT_FALSE(player->headLeanInterpolation.IsFading());
    EXPECT_FLOAT_EQ(player->animationController->targetWindLean.GetLength(), 0.0f);
    // The climb camera carried only the scripted effect and ends up empty, while the default
    // camera keeps one entry.
    EXPECT_TRUE(CameraOf(Player::CAMERA_CLIMB_UP)->GetCameraEffects().empty());
    EXPECT_EQ(CameraOf(Player::CAMERA_DEFAULT)->GetCameraEffects(),
              (std::vector<CameraEffect*>{player->runEffect})) << "the player's own run effect stays";
}

TEST_F(PlayerElementTest, ALevelStartResetsTheCamerasAndTheChaseCamerasScriptedHeight)
{
    ChaseCameraController chase(nullptr);
    // This is the height the chase camera normally uses, and the one its fader must return to on a
    // level start.
    chase.lapToEyeYOffset = 1.4f;
    CameraOf(Player::CAMERA_DEFAULT)->SetViewController(&chase);
    RegisterCamera(Player::CAMERA_DEFAULT);
    RegisterCamera(Player::CAMERA_COMBAT);
    player->OnLevelInit(2);
    // A script raised the eye and left an effect on the combat camera.
    chase.lapToEyeYOffsetFader.FadeTo(3.0f, 0.0f);
    CameraEffect scripted;
    CameraOf(Player::CAMERA_COMBAT)->AddCameraEffect(&scripted);

    // The capture covers the exit and the second start together, where the run effect is taken off
    // the cameras and put on again.
    ScopedReportCapture reports;
    player->OnLevelExit();
    player->OnLevelInit(3);
    EXPECT_FLOAT_EQ(chase.lapToEyeYOffsetFader.GetValue(), 1.4f);
    EXPECT_FALSE(chase.lapToEyeYOffsetFader.IsFading());
    // Each list must hold the run effect exactly once: the scripted effect is gone, and the second
    // start has not added a duplicate.
    for (Player::CameraMode mode : {Player::CAMERA_DEFAULT, Player::CAMERA_COMBAT})
        EXPECT_EQ(CameraOf(mode)->GetCameraEffects(), (std::vector<CameraEffect*>{player->runEffect})) << mode;
    // Neither message may appear: the exit removes the effect only where it is attached, and the
    // start adds it only where it is absent.
    EXPECT_FALSE(reports.Contains("Tried to add CameraEffect which was already added!"));
    EXPECT_FALSE(reports.Contains("Tried to remove CameraEffect which wasn't added!"));
    // The controller is a local and is destroyed when this body ends, before the fixture and its
    // cameras. Detaching it keeps the camera from holding a dangling pointer.
    CameraOf(Player::CAMERA_DEFAULT)->SetViewController(nullptr);
}

TEST_F(PlayerElementTest, ALevelExitLetsGoOfWhatTheLevelLeftOnThePlayer)
{
    RegisterCamera(Player::CAMERA_DEFAULT);
    RegisterCamera(Player::CAMERA_COMBAT);
    player->OnLevelInit(2);
    // These calls leave a context action open, so the exit must empty the action list and bring
    // both the current and the next state back to movement.
    player->EnterContextActionState(true);
    player->EnterContextActionState(false);
    // From here each field gets a value different from the one expected after the exit, so every
    // check below needs the exit to have changed it.
    player->lockedByTrigger = true;
    player->shouldUnlock = true;
    player->collectedSymbols = String("abc");
    player->SetBigBossNear(true);
    player->isInMinigame = 1;
    player->muzzleFlash = 0.5f;
    player->isAlive = false;
    player->controlledAction = Player::CONTROLLED_OPEN_DOOR;
    player->controlledActionTimer = 0.7f;
    player->SetVisible(false);
    // The object in the rocket launcher's slot is the Gun class, whose reset differs from the
    // shotgun's in what it does with the magazine.
    RangedWeapon& gun = *player->GetRangedWeapon(Player::WEAPON_ROCKET_LAUNCHER);
    RangedWeapon& shotgun = *player->GetRangedWeapon(Player::WEAPON_SHOTGUN);
    gun.currentMagazin = 1;
    shotgun.currentMagazin = 1;

    player->OnLevelExit();
    EXPECT_TRUE(player->contextActions.empty());
    EXPECT_EQ(player->stateMachine->currentState, State::STATE_MOVEMENT);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_MOVEMENT);
    EXPECT_FALSE(player->lockedByTrigger);
    EXPECT_FALSE(player->shouldUnlock);
    EXPECT_TRUE(player->collectedSymbols.IsEmpty());
    EXPECT_FALSE(player->bigBossNear);
    EXPECT_EQ(player->isInMinigame, 0);
    EXPECT_FLOAT_EQ(player->muzzleFlash, 0.0f);
    EXPECT_TRUE(player->isAlive);
    EXPECT_EQ(player->controlledAction, Player::CONTROLLED_NOT_ACTIVE);
    // The idle value of the timer is -1, not 0.
    EXPECT_FLOAT_EQ(player->controlledActionTimer, -1.0f);
    EXPECT_TRUE(player->IsVisible());
    EXPECT_EQ(shotgun.currentMagazin, shotgun.magazinSize) << "the weapons end their level";
    EXPECT_EQ(gun.currentMagazin, 1) << "the gun's reset keeps its magazine";
    // The exit also takes off the player's own run effect, which a plain reset leaves in place.
    // The next level start adds it again.
    for (Player::CameraMode mode : {Player::CAMERA_DEFAULT, Player::CAMERA_COMBAT})
        EXPECT_TRUE(CameraOf(mode)->GetCameraEffects().empty()) << mode;
}

// This fixture supplies a physics world but no player, so the test decides what ground exists when
// the player looks for it.
class PlayerStartTest : public PhysicsTest::WorldFixture
{
};

TEST_F(PlayerStartTest, NoGroundBelowTheStartIsReported)
{
    Player* player = Player::CreatePlayer();
    // The character controller is set up at the origin before the level start is asked for, since
    // the ground search and the check at the end work through it.
    player->parameters.InitCharacterController(*player->characterController, Vector3::ZERO);
    ScopedReportCapture reports;
    // The world has no mesh yet, so the search below the start finds nothing and must report it.
    player->SetToLevelStart();
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Player can't reach ground from startposition"));

    // The floor is a square of 20 by 20 centred under the origin at y = -1, so the ground lies one
    // unit below the start.
    ColbinMesh floor;
    floor.AddTriangle(floor.AddVertex(-10, -1, -10), floor.AddVertex(-10, -1, 10), floor.AddVertex(10, -1, 10));
    floor.AddTriangle(0, 2, floor.AddVertex(10, -1, -10));
    // The bytes are assigned per vertex from the vertex count, so this has to follow the last
    // AddVertex.
    floor.attributes.assign(floor.VertexCount(), 224);
    floor.models.push_back({"Floor", 0, 1});
    AddMesh(floor);
    // The report of the first attempt would otherwise still be there and fail the check after the
    // second one.
    reports.Clear();
    player->SetPosition(Vector3::ZERO); // without a level the start is where the player is
    player->SetToLevelStart();
    EXPECT_FALSE(reports.Contains(ReportLevel::Error, "Player can't reach ground"));
    // A missing report alone would not show success; the player must also have ended up on the
    // floor.
    EXPECT_TRUE(player->characterController->IsOnGround());
    // The test created this player itself and deletes it here, while the fixture's world still
    // exists.
    delete player;
}

} // namespace
