// Doors: the side a door swings to, the script switches, closing behind the
// player, locked and item doors, a press while closing, save data, the level
// keys, the leaf's collision and a door without a model.
#include "Game/GameElements/Door.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/GameElements/PickupFixture.h"
#include "tests/Game/GameElements/PropModels.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Library/Sound/MusicFixture.h"
#include "tests/Library/Sound/SoundFixture.h"

#include <cmath>
#include <memory>
#include <string>

namespace
{

constexpr int DOOR_KEY_ITEM = 112170; // "Bell" in the fixture's table

// Builds one door at a time on a test disc and moves it and the player in small steps. A test
// makes the door, stands the player somewhere, presses for one door update, and then lets things
// settle before it checks the state.
class DoorTest : public PickupTest
{
protected:
    // Whether the physics already ran is noted before the body calls Init, as member initializers
    // run first. Only a fixture that started it shuts it down again.
    DoorTest() : ownsPhysics(!Physics::Instance().IsInitialized())
    {
        Physics::Instance().Init();
        // The leaf and its two swings have to be on the disc before a door is created. The last
        // argument gives the two swings opposite signs, -1 for left and 1 for right.
        disc.Put("Data/Common/Props/Meshes/door.gr2", PropModels::DoorLeaf());
        disc.Put("Data/Common/Props/Animations/door_90_left.gr2", PropModels::DoorSwing("door_90_left", -1.0f));
        disc.Put("Data/Common/Props/Animations/door_90_right.gr2", PropModels::DoorSwing("door_90_right", 1.0f));
        // Rows of number and text, each part closed by a semicolon. The item's name replaces the
        // placeholder in either spelling, so 10002 becomes "You need the Bell." and 10003 "The
        // Bell fits.".
        const std::string table = "1120;Open;\r\n10000;Locked.;\r\n10002;You need the %ITEMNAME%.;\r\n"
                                  "10003;The %itemname% fits.;\r\n";
        TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
    }
    ~DoorTest() override
    {
        // The door goes first because its collision boxes belong to the physics that may be shut
        // down next.
        door.reset();
        if (ownsPhysics)
            Physics::Instance().Exit();
    }
    // A door at the origin facing +Z whose trigger reaches 2 around it.
    Door& MakeDoor(bool withModel = true)
    {
        // Destroys the door made before, so a reference from an earlier call is dead after this
        // one. Tests that save one door and restore another keep only the save data across the
        // second call.
        door = std::make_unique<Door>();
        door->SetName("Door");
        door->SetScale(Vector3(2, 2, 2));
        // Has to happen before Create, which is where the name would be used.
        if (!withModel)
            door->modelName = String();
        door->Create();
        door->SetPosition(Vector3::ZERO);
        door->OnEvent(GameEvent(GameEvent::TYPE_INIT));
        return *door;
    }
    // The player at the point, facing the door.
    void StandAt(const Vector3& at)
    {
        // Remembered so that Step can put the player back after each frame.
        standing = at;
        player->ForcePosition(at);
        // Faces the world's origin, wherever the door is. The point must not lie on the vertical
        // axis through the origin, as the direction would then have no length.
        Vector3 facing = Vector3::ZERO - at;
        facing.y = 0.0f;
        facing.Normalize();
        player->direction = facing;
        // An angle of zero looks along +Z, hence x before z: from (0, 0, -1) the direction is (0,
        // 0, 1) and the angle 0, from (0, 0, 1) it is half a turn.
        player->ForceAngleY(std::atan2(facing.x, facing.z));
    }
    // A frame of the player, kept where it stands, and of the door.
    void Step(float dt, float doorDt)
    {
        // The player's frame may move it, so its place is forced back before the door measures
        // anything. The two times are separate so that a test can hold the door still while the
        // player's motion goes on.
        Frame(dt);
        player->ForcePosition(standing);
        door->Update(doorDt);
        player->CheckUnlock();
    }
    // Frames until the door rests (5 s).
    void Settle()
    {
        // The slowest swing waited for here runs at speed 0.5 and takes 2 s, so the 5 s leave room
        // for the hand's motion before it.
        for (int i = 0; i < 50; ++i)
            Step(0.1f, 0.1f);
    }

    // True only if this fixture started the physics.
    bool ownsPhysics;
    Vector3 standing = Vector3::ZERO;
    std::unique_ptr<Door> door;
};

TEST_F(DoorTest, ThePlayerBehindOrOnThePlaneOpensToTheFrontInFrontToTheBack)
{
    struct Case
    {
        Vector3 at;
        Door::DoorState opened;
    };
    // The middle case stands exactly on the door's plane, beside its centre, and counts as behind.
    // In front needs a z above zero.
    for (const Case c : {Case{Vector3(0, 0, -1), Door::DOOR_OPEN_FRONT}, Case{Vector3(0.5f, 0, 0), Door::DOOR_OPEN_FRONT},
                         Case{Vector3(0, 0, 1), Door::DOOR_OPEN_BACK}})
    {
        Door& d = MakeDoor();
        d.useOpeningAnimation = false;
        StandAt(c.at);
        // The press is held for exactly one door update and then let go, so that it is seen once
        // and not again while the door settles.
        Press(true);
        d.Update(0.1f);
        Press(false);
        Settle();
        EXPECT_EQ(d.GetState(), c.opened) << c.at.x << " " << c.at.z;
    }
}

// A door that starts open swings open during its first frames, at its
// opening speed, to the side of its start state.
TEST_F(DoorTest, ADoorStartingOpenSwingsOpenAtItsOpeningSpeed)
{
    struct Case
    {
        Door::DoorState start;
        Door::DoorState opening;
    };
    for (const Case c : {Case{Door::DOOR_OPEN_FRONT, Door::DOOR_OPENING_FRONT},
                         Case{Door::DOOR_OPEN_BACK, Door::DOOR_OPENING_BACK}})
    {
        // Built by hand and not with MakeDoor, because the start state has to be set before Create
        // reads it.
        door = std::make_unique<Door>();
        door->startState = c.start;
        door->Create();
        EXPECT_EQ(door->GetState(), c.opening) << c.start;
        StandAt(Vector3(0, 0, -3)); // near: an open door stays open
        // At speed 0.5 the swing of 1 s takes 2 s. After 18 steps the time is 1.8 s and the door
        // still moves; the three steps below bring it to 2.1 s, a step past the end so that
        // rounding cannot matter.
        for (int i = 0; i < 18; ++i) // 1.8 s of the 2 the swing takes at speed 0.5
            door->Update(0.1f);
        EXPECT_EQ(door->GetState(), c.opening) << c.start;
        door->Update(0.1f);
        door->Update(0.1f);
        door->Update(0.1f);
        EXPECT_EQ(door->GetState(), c.start);
    }
}

TEST_F(DoorTest, TheStateLockKeepsAnOpenDoorOpenAndAClosedOneShut)
{
    Door& d = MakeDoor();
    d.useOpeningAnimation = false;
    d.SetSwitch(Door::PARAM_STATE_LOCKED, true);
    StandAt(Vector3(0, 0, -1));
    // Held through the whole settling, so the door stays shut against a lasting press as well as a
    // short one.
    Press(true);
    Settle();
    EXPECT_EQ(d.GetState(), Door::DOOR_CLOSED);
    Press(false);
    // The lock stops the press and the closing behind the player, but not a direct call, which is
    // how the door gets open here.
    d.OpenDoorToFront(true);
    // Nine away is well past the distance at which an open door would otherwise close.
    StandAt(Vector3(0, 0, -9));
    Settle();
    EXPECT_EQ(d.GetState(), Door::DOOR_OPEN_FRONT);
}

TEST_F(DoorTest, ForceCloseShutsTheDoorOnThePlayerAndClearsOnceClosed)
{
    Door& d = MakeDoor();
    d.OpenDoorToBack(true);
    StandAt(Vector3(0, 0, 1));
    // The player stands one away, where an open door would stay open, so the closing can only come
    // from the switch.
    d.SetSwitch(Door::PARAM_FORCE_CLOSE, true);
    d.Update(0.1f);
    EXPECT_EQ(d.GetState(), Door::DOOR_CLOSING_BACK);
    // On an open door the switch is used up as soon as the closing starts. Set again during the
    // closing, as below, it stays on until the door is shut.
    EXPECT_FALSE(d.GetSwitch(Door::PARAM_FORCE_CLOSE));
    d.SetSwitch(Door::PARAM_FORCE_CLOSE, true);
    StandAt(Vector3(0, 0, 9));
    Step(0.1f, 0.1f);
    EXPECT_EQ(d.GetState(), Door::DOOR_CLOSING_BACK);
    EXPECT_TRUE(d.GetSwitch(Door::PARAM_FORCE_CLOSE)) << "kept until the door is closed";
    Settle();
    EXPECT_EQ(d.GetState(), Door::DOOR_CLOSED);
    EXPECT_FALSE(d.GetSwitch(Door::PARAM_FORCE_CLOSE));
}

TEST_F(DoorTest, AnOpenDoorClosesOnceThePlayerIsFartherThanFourAndOutside)
{
    struct Case
    {
        float distance;
        Door::DoorState state;
    };
    // The door stands off the origin: the distance is the player's from it.
    const Vector3 at(10.0f, 0.0f, 5.0f);
    // The limit itself still counts as near: 4.0 keeps the door open and 4.1 closes it. The
    // numbers of the first case are exact in floating point, as 5 - 4 leaves no rounding.
    for (const Case c : {Case{4.0f, Door::DOOR_OPEN_FRONT}, Case{4.1f, Door::DOOR_CLOSED}})
    {
        Door& d = MakeDoor();
        d.SetPosition(at);
        d.OpenDoorToFront(true);
        StandAt(at + Vector3(0, 0, -c.distance));
        Settle();
        EXPECT_EQ(d.GetState(), c.state) << c.distance;
    }
}

TEST_F(DoorTest, ALockedDoorRattlesAndShowsItsTextForASecond)
{
    struct Case
    {
        int textId;
        const char* shown;
    };
    // A text number of 0 means no text: the message stays empty and its time stays at 0.
    for (const Case c : {Case{10000, "Locked."}, Case{0, ""}})
    {
        // The HUD is shared by the rows, so the text and time of the one before have to go first.
        Hud::Instance().contextMessage->SetText("");
        ClearHudTexts();
        Door& d = MakeDoor();
        d.lockedTextId = c.textId;
        d.SetSwitch(Door::PARAM_LOCKED, true);
        StandAt(Vector3(0, 0, -1));
        Press(true);
        d.Update(0.1f);
        Press(false);
        EXPECT_EQ(player->controlledAction, Player::CONTROLLED_RATTLE_DOOR);
        EXPECT_STREQ(Hud::Instance().contextMessage->GetText(), c.shown);
        EXPECT_FLOAT_EQ(Hud::Instance().contextMessageTimeToShow, c.textId != 0 ? 1.0f : 0.0f);
        // The player gets 0.5 s and the door none. The hand reaches the knob and starts the timer,
        // which then still has its full 1.5 because no door time has run off it.
        for (int i = 0; i < 5; ++i)
            Step(0.1f, 0.0f);
        EXPECT_FLOAT_EQ(d.rattleSfxTimer, 1.5f) << "the hand at the knob";
        Settle();
        EXPECT_EQ(d.GetState(), Door::DOOR_CLOSED);
    }
}

TEST_F(DoorTest, AnItemDoorUnlocksWithTheItemSwingsOpenAndLaterOpensFreely)
{
    Door& d = MakeDoor();
    d.requiresItem = true;
    d.requiredItem = DOOR_KEY_ITEM;
    // The item has to be there before the press, since the press decides between unlocking and
    // rattling.
    PlayerInventory::Instance().AddItem(DOOR_KEY_ITEM, 1, false);
    StandAt(Vector3(0, 0, -1));
    Press(true);
    d.Update(0.1f);
    Press(false);
    EXPECT_EQ(player->controlledAction, Player::CONTROLLED_UNLOCK_DOOR);
    EXPECT_STREQ(Hud::Instance().contextMessage->GetText(), "The Bell fits.");
    // One press is enough: during this time the unlocking ends, the item is taken and the door
    // swings open.
    Settle();
    EXPECT_EQ(d.GetState(), Door::DOOR_OPEN_FRONT) << "opened in the same motion";
    EXPECT_TRUE(d.doorHasBeenUnlocked);
    EXPECT_FALSE(PlayerInventory::Instance().HasItem(DOOR_KEY_ITEM)) << "taken at the end";

    // Shuts the door at once. The item is gone by now, so only the door's memory of being unlocked
    // can let the next press open it.
    d.CloseDoor(true);
    Press(true);
    d.Update(0.1f);
    Press(false);
    EXPECT_EQ(player->controlledAction, Player::CONTROLLED_OPEN_DOOR) << "no item asked for again";
}

TEST_F(DoorTest, AnItemDoorWithoutTheItemRattlesAndNamesIt)
{
    Door& d = MakeDoor();
    d.requiresItem = true;
    d.requiredItem = DOOR_KEY_ITEM;
    StandAt(Vector3(0, 0, -1));
    Press(true);
    d.Update(0.1f);
    EXPECT_EQ(player->controlledAction, Player::CONTROLLED_RATTLE_DOOR);
    // The placeholder in text 10002 is filled with the name of the item the door asks for.
    EXPECT_STREQ(Hud::Instance().contextMessage->GetText(), "You need the Bell.");
}

TEST_F(DoorTest, APressWhileClosingCountsOnlyIfTheDoorHasClosedByTheSyncPoint)
{
    struct Case
    {
        float closingSpeed;
        Door::DoorState after;
    };
    // The leaf takes 1 s at speed 1, the hand reaches the knob after 0.5 s.
    for (const Case c : {Case{8.0f, Door::DOOR_OPEN_FRONT}, Case{0.5f, Door::DOOR_CLOSED}})
    {
        Door& d = MakeDoor();
        d.closingSpeed = c.closingSpeed;
        d.OpenDoorToFront(true);
        StandAt(Vector3(0, 0, -1));
        d.CloseDoor(false);
        ASSERT_EQ(d.GetState(), Door::DOOR_CLOSING_FRONT);
        Press(true);
        // No time passes, so the press is taken up while the leaf is still at the start of its
        // closing.
        d.Update(0.0f);
        Press(false);
        ASSERT_EQ(player->controlledAction, Player::CONTROLLED_OPEN_DOOR) << "accepted while closing";
        Settle();
        EXPECT_EQ(d.GetState(), c.after) << c.closingSpeed;
    }
}

TEST_F(DoorTest, SavedWhileOpeningToTheBackItComesBackOpenToTheBack)
{
    Door& d = MakeDoor();
    d.SetSwitch(Door::PARAM_LOCKED, true);
    // With false the door swings instead of jumping, so it is saved in the middle of the movement.
    d.OpenDoorToBack(false);
    ASSERT_EQ(d.GetState(), Door::DOOR_OPENING_BACK);
    const TriggerTest::BinarySave save =
        TriggerTest::BinarySave::Make([&](BinarySerializer& writer) { d.SerializeSaveData(&writer, "Door"); });
    Door& restored = MakeDoor();
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored.SerializeSaveData(&reader, "Door"); }));
    // The movement is not resumed: a door saved while opening comes back fully open, with no
    // Update in between.
    EXPECT_EQ(restored.GetState(), Door::DOOR_OPEN_BACK);
    EXPECT_TRUE(restored.GetSwitch(Door::PARAM_LOCKED));
}

// A restored door jumps to the side it was saved opening or open to, and
// any other saved state closes it at once.
TEST_F(DoorTest, ARestoredDoorJumpsToItsSavedSideOrShut)
{
    enum Setup
    {
        CLOSED,
        OPENING_FRONT,
        OPEN_FRONT,
        OPEN_BACK,
        CLOSING_BACK,
    };
    // The conditions are not exclusive. CLOSING_BACK passes two of them, first opening the door at
    // once and then starting to close it, while CLOSED passes none and leaves the new door as it
    // is.
    const auto setUp = [](Door& d, Setup setup)
    {
        if (setup == OPENING_FRONT)
            d.OpenDoorToFront(false);
        if (setup == OPEN_FRONT)
            d.OpenDoorToFront(true);
        if (setup == OPEN_BACK || setup == CLOSING_BACK)
            d.OpenDoorToBack(true);
        if (setup == CLOSING_BACK)
            d.CloseDoor(false);
    };
    struct Case
    {
        Setup saved;
        Setup before;
        Door::DoorState restored;
    };
    // Most rows start the restored door in another state than the saved one, so that the restore
    // has to change it. The second goes straight from one side to the other, and in the fourth a
    // door saved while closing shuts one that stands open.
    const Case cases[] = {{OPENING_FRONT, CLOSED, Door::DOOR_OPEN_FRONT},
                          {OPEN_FRONT, OPEN_BACK, Door::DOOR_OPEN_FRONT},
                          {OPEN_BACK, CLOSED, Door::DOOR_OPEN_BACK},
                          {CLOSING_BACK, OPEN_BACK, Door::DOOR_CLOSED},
                          {CLOSED, OPEN_FRONT, Door::DOOR_CLOSED}};
    for (const Case& c : cases)
    {
        Door& saved = MakeDoor();
        setUp(saved, c.saved);
        const TriggerTest::BinarySave save =
            TriggerTest::BinarySave::Make([&](BinarySerializer& writer) { saved.SerializeSaveData(&writer, "Door"); });
        // This replaces the door that was saved, so the name saved must not be used from here on.
        Door& restored = MakeDoor();
        setUp(restored, c.before);
        EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored.SerializeSaveData(&reader, "Door"); }));
        EXPECT_EQ(restored.GetState(), c.restored) << c.saved << " onto " << c.before;
    }
}

// A reset swings the door toward its start state with the usual movement; a
// door open to the other side than its start is left as it is.
TEST_F(DoorTest, AResetSwingsTowardTheStartStateUnlessOpenToTheOtherSide)
{
    struct Case
    {
        Door::DoorState start;
        bool openBack;
        Door::DoorState after;
    };
    // The first two doors are closed and swing toward their start side. The third is open to the
    // back with a start at the front and stays put. The fourth is open with a closed start and
    // begins to close.
    const Case cases[] = {{Door::DOOR_OPEN_FRONT, false, Door::DOOR_OPENING_FRONT},
                          {Door::DOOR_OPEN_BACK, false, Door::DOOR_OPENING_BACK},
                          {Door::DOOR_OPEN_FRONT, true, Door::DOOR_OPEN_BACK},
                          {Door::DOOR_CLOSED, true, Door::DOOR_CLOSING_BACK}};
    for (const Case& c : cases)
    {
        Door& d = MakeDoor();
        // Set after the door was created, so the door is still closed and only Reset acts on the
        // new start state.
        d.startState = c.start;
        if (c.openBack)
            d.OpenDoorToBack(true);
        // Turned on so that its being off after the reset means something.
        d.SetSwitch(Door::PARAM_FORCE_CLOSE, true);
        d.Reset();
        EXPECT_EQ(d.GetState(), c.after) << c.start << " " << c.openBack;
        EXPECT_FALSE(d.GetSwitch(Door::PARAM_FORCE_CLOSE)) << "the switches back at their start";
    }
}

TEST_F(DoorTest, ARestoredDoorComesBackOpenInSilenceWhileADoorPlayedOpenSounds)
{
    Door& d = MakeDoor();
    d.SetSwitch(Door::PARAM_LOCKED, true);
    d.OpenDoorToBack(false);
    const TriggerTest::BinarySave save =
        TriggerTest::BinarySave::Make([&](BinarySerializer& writer) { d.SerializeSaveData(&writer, "Door"); });
    Door& restored = MakeDoor();

    // Declared before the engine so that it is destroyed after it, as locals go in reverse order:
    // the folder outlives the engine that reads from it.
    TempFolder soundDisc;
    std::optional<ScopedSoundEngine> sound;
    ASSERT_TRUE(SoundTest::StartTestSoundEngine(soundDisc, sound));
    const int shot = SoundEngine::Instance().GetEventUniqueIdFromEventName("ZAV_01/Sfx/World/shot");
    ASSERT_GE(shot, 0);
    // Counts the instances by their path, so other sounds in the engine do not disturb the result.
    const auto played = [] {
        int count = 0;
        for (const SoundKitInstance& instance : SoundKitHost::Instances())
            count += instance.path == "ZAV_01/Sfx/World/shot" ? 1 : 0;
        return count;
    };
    // Both the opening and the opened sound get the same event, so a restore that played either
    // would be counted.
    restored.openingDoorSfx = shot;
    restored.openDoorSfx = shot;
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored.SerializeSaveData(&reader, "Door"); }));
    SoundTest::SoundFrame(0.1f);
    EXPECT_EQ(restored.GetState(), Door::DOOR_OPEN_BACK);
    EXPECT_EQ(played(), 0) << "restored at once, without a sound";
    // The same door closed and opened by a player sounds its opening.
    restored.CloseDoor(true);
    // No door update follows, so the swing does not reach its end and exactly one sound is
    // expected, that of the opening.
    restored.OpenDoorToBack(false);
    SoundTest::SoundFrame(0.1f);
    EXPECT_EQ(played(), 1);
    SoundTest::StopTestSoundEngine(sound);
}

TEST_F(DoorTest, LevelKeysReadAnUnknownStartStateAsClosedAndPlaceAZeroKnob)
{
    Door& written = MakeDoor(false);
    written.SetPosition(Vector3(2, 0, 3));
    written.startState = Door::DOOR_OPEN_BACK;
    SerializationTest::StringFile file;
    AsciiSerializer writer(&file, true);
    written.Serialize(&writer, "Door");
    std::string text = file.text;
    // The search for the digit starts at the key, so the 2 in the door's position cannot be taken
    // for the start state.
    const size_t at = text.find("StartState");
    ASSERT_NE(at, std::string::npos);
    const size_t value = text.find('2', at);
    ASSERT_NE(value, std::string::npos);
    // One digit for another keeps the length of the text. 5 is none of the three start states the
    // file knows.
    text[value] = '5';
    Door read;
    SerializationTest::StringFile input(text);
    AsciiSerializer reader(&input, false);
    read.Serialize(&reader, "Door");
    EXPECT_EQ(read.startState, Door::DOOR_CLOSED);
    // A knob left at zero is placed from the door's own position: (2, 0, 3) plus (-0.3, 1, 0)
    // gives (1.7, 1, 3).
    EXPECT_EQ(read.doorKnobPosition, Vector3(1.7f, 1.0f, 3.0f));
}

TEST_F(DoorTest, TheLeafsBoxStandsOnItsBoneBesideTheHinge)
{
    Door& d = MakeDoor();
    ASSERT_EQ(d.collisionBoxes.size(), 1u);
    // The hinge is 0.6 to the side and the leaf's centre another 0.5 from it, which makes 1.1.
    EXPECT_NEAR((d.collisionBoxes[0]->GetPosition() - Vector3(1.1f, 1.0f, 0.0f)).Length(), 0.0f, 1e-4f)
        << "the leaf's centre, the model 0.6 to the side";
    d.SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI));
    // Read without an Update in between: turning the door has to move the box by itself.
    const Vector3 turned = d.collisionBoxes[0]->GetPosition();
    EXPECT_NEAR(turned.y, 1.0f, 1e-4f);
    // A quarter turn about Y takes the 1.1 from x to z. The absolute value leaves the side open.
    EXPECT_NEAR(std::fabs(turned.z), 1.1f, 1e-3f) << "turned with the door";
}

TEST_F(DoorTest, TheLeafsBoxFollowsTheSwingToEitherSide)
{
    for (const bool back : {true, false})
    {
        Door& d = MakeDoor();
        ASSERT_EQ(d.collisionBoxes.size(), 1u);
        const Vector3 closed = d.collisionBoxes[0]->GetPosition();
        if (back)
            d.OpenDoorToBack(false);
        else
            d.OpenDoorToFront(false);
        // Stops at the first step that finds the door open and gives up after 40 steps, or 4 s.
        // The assertion below tells the two endings apart.
        for (int i = 0; i < 40 && d.GetState() != (back ? Door::DOOR_OPEN_BACK : Door::DOOR_OPEN_FRONT); ++i)
            d.Update(0.1f);
        ASSERT_EQ(d.GetState(), back ? Door::DOOR_OPEN_BACK : Door::DOOR_OPEN_FRONT);
        // A quarter turn about the hinge, 0.6 to the side: the leaf's centre
        // swings from beside the hinge to the side the door opened to.
        const Vector3 open = d.collisionBoxes[0]->GetPosition();
        // The centre keeps its height and comes to lie straight before or behind the hinge, so x
        // falls from 1.1 to 0.6 and the half leaf of 0.5 moves into z: negative to the back,
        // positive to the front.
        const Vector3 expected(0.6f, closed.y, back ? -0.5f : 0.5f);
        EXPECT_NEAR((open - expected).Length(), 0.0f, 1e-3f)
            << (back ? "back" : "front") << ": " << open.x << ", " << open.y << ", " << open.z;
    }
}

TEST_F(DoorTest, WithoutAModelEveryMovementFinishesAtOnce)
{
    Door& d = MakeDoor(false);
    EXPECT_EQ(d.GetModel(), nullptr);
    d.OpenDoorToBack(false);
    // A step of no time is enough, as there is no animation to wait for.
    d.Update(0.0f);
    EXPECT_EQ(d.GetState(), Door::DOOR_OPEN_BACK);
    d.SetSwitch(Door::PARAM_FORCE_CLOSE, true);
    // Two calls, since taking up the switch starts the closing and a later update ends it.
    d.Update(0.0f);
    d.Update(0.0f);
    EXPECT_EQ(d.GetState(), Door::DOOR_CLOSED);
}

// Every level key comes back in its own field; the start states go to the
// file as 0 closed, 1 open front, 2 open back.
TEST_F(DoorTest, EveryLevelKeyReadsBackIntoItsOwnField)
{
    struct Case
    {
        Door::DoorState start;
        const char* written;
        bool openingAnimation;
    };
    const Case cases[] = {{Door::DOOR_OPEN_FRONT, "\"StartState\" 1", false},
                          {Door::DOOR_OPEN_BACK, "\"StartState\" 2", true},
                          {Door::DOOR_CLOSED, "\"StartState\" 0", false}};
    for (const Case& c : cases)
    {
        SerializationTest::StringFile file;
        {
            Door source;
            source.SetName("Door");
            // The numbers and vectors all differ from one another, so two keys that were swapped
            // would show.
            source.doorKnobPosition = Vector3(1.0f, 1.5f, 0.25f);
            source.doorKnobRotation = Quaternion(Vector3::Y_AXIS, 0.6f);
            source.openingSpeed = 0.7f;
            source.closingSpeed = 0.35f;
            source.modelOffset = Vector3(0.55f, 0.1f, -0.05f);
            source.collisionScale = Vector3(0.9f, 1.1f, 0.4f);
            source.lockedTextId = 10010;
            source.textOpenId = 10011;
            source.textItemNeededId = 10012;
            source.textItemUsedId = 10013;
            source.useOpeningAnimation = c.openingAnimation;
            source.startState = c.start;
            source.requiresItem = true;
            source.requiredItem = DOOR_KEY_ITEM;
            source.SetSwitch(Door::PARAM_STATE_LOCKED, true);
            // The switch above changed only the current value. The checks below read the start
            // values, so it has to be copied there before writing.
            source.GetParameters()->CopyDynamicToStartValues();
            AsciiSerializer writer(&file, true);
            source.Serialize(&writer, "Door");
        }
        EXPECT_NE(file.text.find(c.written), std::string::npos) << c.written << "\n" << file.text;
        Door read;
        read.SetName("Door");
        SerializationTest::StringFile input(file.text);
        AsciiSerializer reader(&input, false);
        read.Serialize(&reader, "Door");
        EXPECT_EQ(read.startState, c.start);
        EXPECT_EQ(read.doorKnobPosition, Vector3(1.0f, 1.5f, 0.25f));
        // The same turn may come back with its sign reversed, so the absolute value is compared.
        EXPECT_NEAR(std::fabs(read.doorKnobRotation.DotProduct(Quaternion(Vector3::Y_AXIS, 0.6f))), 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(read.openingSpeed, 0.7f);
        EXPECT_FLOAT_EQ(read.closingSpeed, 0.35f);
        EXPECT_EQ(read.modelOffset, Vector3(0.55f, 0.1f, -0.05f));
        EXPECT_EQ(read.collisionScale, Vector3(0.9f, 1.1f, 0.4f));
        EXPECT_EQ(read.lockedTextId, 10010);
        EXPECT_EQ(read.textOpenId, 10011);
        EXPECT_EQ(read.textItemNeededId, 10012);
        EXPECT_EQ(read.textItemUsedId, 10013);
        EXPECT_EQ(read.useOpeningAnimation, c.openingAnimation);
        EXPECT_TRUE(read.requiresItem);
        EXPECT_EQ(read.requiredItem, DOOR_KEY_ITEM);
        // Each variable begins with the opposite of what is expected, so a value that was never
        // delivered fails the check.
        bool stateLocked = false;
        bool locked = true;
        read.GetParameters()->GetStartValue(Door::PARAM_STATE_LOCKED, &stateLocked, sizeof(stateLocked));
        read.GetParameters()->GetStartValue(Door::PARAM_LOCKED, &locked, sizeof(locked));
        EXPECT_TRUE(stateLocked);
        EXPECT_FALSE(locked);
        // Nothing here calls Create: reading the level data alone has to give the door its model.
        EXPECT_NE(read.GetModel(), nullptr);
    }
}

// A door written and read back keeps its sounds: each is written as its
// event's whole path, which reading takes back to the same id; no sound is
// written empty and reads back as none.
TEST_F(DoorTest, EachSoundIsWrittenAsItsWholePathAndReadsBackAsItsOwnEvent)
{
    TempFolder soundDisc;
    std::optional<ScopedSoundEngine> sound;
    ASSERT_TRUE(SoundTest::StartTestSoundEngine(soundDisc, sound));
    const struct
    {
        // A pointer to member lets one table drive both the setting and the checking of each
        // sound.
        int Door::*member;
        int id;
        // The key is "Sfx_door" in every section, so the section's heading is part of the expected
        // text. Without it, a path in the wrong section would go unnoticed.
        const char* line; // as written, in the sound's own section
    } sounds[] = {
        {&Door::openingDoorSfx, SoundTest::LINEAR_ID,
         "[Opening Door] \"Unknown\"\n{\n\"Sfx_door\" \"ZAV_01/Sfx/World/linear\""},
        {&Door::openDoorSfx, SoundTest::LOG_ID,
         "[Open Door] \"Unknown\"\n{\n\"Sfx_door\" \"ZAV_01/Sfx/World/log\""},
        {&Door::closingDoorSfx, SoundTest::SHOT_ID,
         "[Closing Door] \"Unknown\"\n{\n\"Sfx_door\" \"ZAV_01/Sfx/World/shot\""},
        {&Door::closedDoorSfx, SoundTest::REMOTE_ID,
         "[Closed Door] \"Unknown\"\n{\n\"Sfx_door\" \"ZAV_01/Sfx/World/remote\""},
        {&Door::rattleDoorSfx, SoundTest::VOICE_SHORT_ID,
         "[Rattling Door] \"Unknown\"\n{\n\"Sfx_door\" \"ZAV_01/Voices/line_a\""},
        {&Door::unlockDoorSfx, -1, "[Unlock Door] \"Unknown\"\n{\n\"Sfx_door\" \"\""},
    };
    Door source;
    source.SetName("Door");
    for (const auto& s : sounds)
        source.*s.member = s.id;
    const std::string text = SoundTest::WriteSettings(source, "Door");
    Door read;
    read.SetName("Door");
    SoundTest::ReadSettings(read, "Door", text);
    for (const auto& s : sounds)
    {
        EXPECT_NE(text.find(s.line), std::string::npos) << s.line << "\n" << text;
        EXPECT_EQ(read.*s.member, s.id) << s.line;
    }
    SoundTest::StopTestSoundEngine(sound);
}

// An unlocked item door stays unlocked through a save: after the restore the
// prompt offers to open it and a press opens it without asking for the item.
TEST_F(DoorTest, AnUnlockedItemDoorStaysUnlockedThroughASave)
{
    // Declared outside the block because the door that filled it is replaced below.
    TriggerTest::BinarySave save;
    {
        Door& d = MakeDoor();
        d.requiresItem = true;
        d.requiredItem = DOOR_KEY_ITEM;
        d.doorHasBeenUnlocked = true;
        save = TriggerTest::BinarySave::Make([&](BinarySerializer& writer) { d.SerializeSaveData(&writer, "Door"); });
    }
    Door& restored = MakeDoor();
    // Set by hand as the level would, so only the unlocked mark has to come from the save. The
    // item is not in the inventory, and without that mark the press would rattle the door.
    restored.requiresItem = true;
    restored.requiredItem = DOOR_KEY_ITEM;
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored.SerializeSaveData(&reader, "Door"); }));
    EXPECT_TRUE(restored.doorHasBeenUnlocked);
    StandAt(Vector3(0, 0, -1));
    // Emptied so that the prompt checked next comes from this update.
    ClearPrompt();
    restored.Update(0.1f);
    EXPECT_EQ(Prompt(), "Open");
    Press(true);
    restored.Update(0.1f);
    Press(false);
    EXPECT_EQ(player->controlledAction, Player::CONTROLLED_OPEN_DOOR) << "no item asked for";
}

} // namespace
