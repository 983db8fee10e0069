// The shed in A as the demo disc holds it: level 1's "ShedDoor" and
// "PrayerBell" from the level archive on the disc's door, clips, bell,
// texts and sound project, with the player on the disc's figure and clips,
// driven through the controller stand-in (the test places him where the
// play-through walks). The door offers its prompt, swings away from the
// player into the shed through his open-door action, stands open while he
// is inside or near, and closes once he is beyond 4 and outside its
// trigger; the bell offers its prompt, is taken through the pickup action,
// shows its panel with the game paused, sends TYPE_ITEM_PICKED_UP only once
// the panel has closed and is no longer drawn. (The tests run in the build
// folder, where the disc is "demo_disc".)
#include "Console/WPAD/WPADHost.h"
#include "Game/GameElements/Door.h"
#include "Game/GameElements/PickItem.h"
#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Player/PlayerInventory.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/Cast.h"
#include "Library/Main/DynamicObjectCreator.h"
#include "Library/Math/Math.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Text/TextManager.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/GameElements/DemoDiscPlayer.h"
#include "tests/Game/GameElements/WiiControllerFixture.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Support/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace DemoShed
{

// The bell as the level makes it, noting the item ids its picked-up events
// carry and whether the game was paused at the last.
class RecordingBell : public PickItem
{
public:
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_ITEM_PICKED_UP)
        {
            pickedUp.push_back(event.parameter.GetInt());
            pausedAtEvent = GameSettings::Instance().IsGameTimePaused();
        }
        PickItem::OnEvent(event);
    }
    std::vector<int> pickedUp;
    bool pausedAtEvent = true;
};

// Makes the shed's door and bell of the level's scripting file; every other
// element is left out.
class ShedElements : public DynamicObjectCreator
{
public:
    Object* CreateDynamicObject(Cast* cast, const char* className, const char* objectName) override
    {
        GameElement* element = nullptr;
        if (std::string(className) == "Door")
            element = door = new Door();
        else if (std::string(className) == "PickItem")
            element = bell = new RecordingBell();
        if (element != nullptr)
            cast->AddMember(element, objectName, true, false);
        return element;
    }
    Door* door = nullptr;
    RecordingBell* bell = nullptr;
};

constexpr int BELL_ITEM = 112170;
const char* const SHED_DOOR_SOUNDS[] = {"ZAV_01/level01/SFX_DOOR_OPENING01", "ZAV_01/level01/SFX_DOOR_OPEN01",
                                        "ZAV_01/level01/SFX_DOOR_CLOSING01", "ZAV_01/level01/SFX_DOOR_CLOSED01",
                                        "ZAV_01/level01/SFX_DOOR_RATTLE01", "ZAV_01/level01/SFX_DOOR_UNLOCK01"};

class DemoShedTest : protected DemoDiscPlayer, public PlayerTest
{
protected:
    void SetUp() override
    {
        if (!found || !disc.PutFolder("demo_disc/common/Text", "Data/Common/Text") ||
            !disc.PutFolder("demo_disc/wii/Sfx/projects", "wii/Sfx/projects"))
            GTEST_SKIP() << "no demo disc in the working folder";
        ASSERT_TRUE(TextManager::Instance().AddTextFile("<CP>\\Text\\text_ENUK.csv"));
        sound.emplace(true);
        ASSERT_TRUE(SoundEngine::Instance().AddSoundProject("ZAV_01.fev", false));
        player->OnParametersChanged();
        Hud::Instance().Init();
        PlayerInventory::Instance().Reset();
        GameSettings::Instance().gamePaused = false;
        // The door's sounds are named by the project's events as it is read.
        ASSERT_TRUE(levelOne.Open(shed));
        ASSERT_NE(shed.door, nullptr);
        ASSERT_NE(shed.bell, nullptr);
        ASSERT_STREQ(shed.door->GetName(), "ShedDoor");
        ASSERT_STREQ(shed.bell->GetName(), "PrayerBell");
        shed.door->OnEvent(GameEvent(GameEvent::TYPE_INIT));
        shed.bell->OnEvent(GameEvent(GameEvent::TYPE_INIT));
        Frame();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        levelOne.Close();
        GameSettings::Instance().gamePaused = false;
        PlayerInventory::Instance().Reset();
        Hud& hud = Hud::Instance();
        hud.displayPickupText = false;
        hud.persistentTextDisplayed = false;
        hud.unlockPlayerWhenFinished = false;
        hud.unpauseGame = false;
        TextManager::Instance().Exit();
        sound.reset();
        Technique::DestroyAllTechniques();
    }

    // One frame at the demo's rate: the controllers and the HUD always; the
    // player, his animations and the shed's elements while the game runs;
    // the HUD's locks end with the frame as its drawing ends them.
    void Frame()
    {
        ++TimeInfo::Instance().gameFrames;
        controllers.Read(DT);
        Hud& hud = Hud::Instance();
        hud.Update(DT);
        if (!GameSettings::Instance().IsGameTimePaused())
        {
            player->Update(DT);
            AnimationSystem::Instance().Update(DT);
            shed.door->Update(DT);
            shed.bell->Update(DT);
        }
        hud.lockButtonAThisFrame = false;
        hud.lockContextMessageThisFrame = false;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // The player there, facing west (-x), the way into the shed.
    void StandFacingWest(const Vector3& at)
    {
        player->ForcePosition(at);
        player->ForceAngleY(-Math::HALF_PI);
        player->direction = Vector3(-1.0f, 0.0f, 0.0f);
    }
    void Tap(uint32_t button)
    {
        controllers.Read(0.0f);
        WPADHostTap(0, button);
        Frame();
    }
    // The A-button prompt's text while it shows, else "".
    static std::string Prompt()
    {
        const Hud& hud = Hud::Instance();
        return hud.buttonATextCalled && hud.buttonA != nullptr ? hud.buttonA->GetText() : "";
    }
    static std::vector<std::string> Notes(const std::string& start) { return DemoLevelScripting::Notes(start); }
    // The centre of the door leaf's collision box.
    Vector3 Leaf() const
    {
        return shed.door->collisionBoxes.empty() ? Vector3::ZERO : shed.door->collisionBoxes[0]->GetPosition();
    }
    // Frames until the door is in the state, at most `limit`; the frames it took.
    int FramesUntil(Door::DoorState wanted, int limit)
    {
        int frames = 0;
        while (shed.door->GetState() != wanted && frames < limit)
        {
            Frame();
            ++frames;
        }
        return frames;
    }

    static constexpr float DT = 1.0f / 30.0f;
    MinigameInput::WiiControllers controllers;
    std::optional<ScopedSoundEngine> sound;
    ShedElements shed;
    DemoLevelScripting levelOne;
};

TEST_F(DemoShedTest, TheDoorSwingsIntoTheShedAwayFromThePlayerAndClosesOnceHeIsBeyondFourAndOutside)
{
    Door& door = *shed.door;
    // The disc's default door: the leaf's box fills the opening (z -7.6 to
    // -6.4 of the east wall at x -6), its sounds are the project's events.
    ASSERT_NE(door.GetModel(), nullptr) << "<CP>/Props/Meshes/door.gr2";
    ASSERT_EQ(door.collisionBoxes.size(), 1u);
    EXPECT_EQ(door.GetState(), Door::DOOR_CLOSED);
    EXPECT_NEAR((Leaf() - Vector3(-6.0f, 1.05f, -7.0f)).Length(), 0.0f, 0.01f);
    const int ids[] = {door.openingDoorSfx, door.openDoorSfx,   door.closingDoorSfx,
                       door.closedDoorSfx,  door.rattleDoorSfx, door.unlockDoorSfx};
    for (size_t i = 0; i < std::size(ids); ++i)
    {
        EXPECT_GE(ids[i], 0) << SHED_DOOR_SOUNDS[i];
        EXPECT_EQ(ids[i], SoundEngine::Instance().GetEventUniqueIdFromEventName(SHED_DOOR_SOUNDS[i]));
    }

    // Outside the shed, facing the door: its prompt "Open".
    StandFacingWest(Vector3(-5.4f, 0.0f, -7.0f));
    Frame();
    EXPECT_FALSE(door.IsInFront(player->GetPosition())) << "coming from A he stands behind it";
    EXPECT_EQ(Prompt(), "Open");
    Tap(WPAD_BUTTON_A);
    EXPECT_EQ(player->controlledAction, Player::CONTROLLED_OPEN_DOOR);
    EXPECT_EQ(Notes("door ShedDoor: "), std::vector<std::string>{"the player's open-door action begun"});

    // The hand on the knob opens it to its front, into the shed: the leaf
    // swings west, away from him, about the hinge at z -6.4.
    ASSERT_LT(FramesUntil(Door::DOOR_OPENING_FRONT, 90), 90);
    Frames(15);
    door.UpdateCollision(); // the box follows the leaf at the ends of a swing only
    EXPECT_LT(Leaf().x, -6.1f) << "swinging away from the player";
    ASSERT_LT(FramesUntil(Door::DOOR_OPEN_FRONT, 120), 120);
    EXPECT_NEAR((Leaf() - Vector3(-6.6f, 1.05f, -6.4f)).Length(), 0.0f, 0.02f) << "along the shed's wall by the hinge";

    // In the shed by the bell and back by the door it stays open; 3.5 from
    // it outside its trigger too.
    for (const Vector3& at : {Vector3(-7.6f, 0.0f, -7.0f), Vector3(-5.4f, 0.0f, -7.0f), Vector3(-2.5f, 0.0f, -7.0f)})
    {
        StandFacingWest(at);
        Frames(15);
        EXPECT_EQ(door.GetState(), Door::DOOR_OPEN_FRONT) << at.x;
    }
    // Beyond 4 and outside it closes, and shuts the opening again.
    StandFacingWest(Vector3(-1.5f, 0.0f, -7.0f));
    Frame();
    EXPECT_EQ(door.GetState(), Door::DOOR_CLOSING_FRONT);
    ASSERT_LT(FramesUntil(Door::DOOR_CLOSED, 120), 120);
    EXPECT_NEAR((Leaf() - Vector3(-6.0f, 1.05f, -7.0f)).Length(), 0.0f, 0.02f);

    // The account follows it, with where the player stood at each change.
    const std::vector<std::string> states = Notes("door ShedDoor state ");
    ASSERT_EQ(states.size(), 4u);
    const auto starts = [](const std::string& line, const std::string& start) { return line.rfind(start, 0) == 0; };
    EXPECT_TRUE(starts(states[0], "DOOR_OPENING_FRONT (was DOOR_CLOSED), player at (-5.40, ")) << states[0];
    EXPECT_NE(states[0].find(", inside its trigger"), std::string::npos) << states[0];
    EXPECT_TRUE(starts(states[1], "DOOR_OPEN_FRONT (was DOOR_OPENING_FRONT), ")) << states[1];
    EXPECT_TRUE(starts(states[2], "DOOR_CLOSING_FRONT (was DOOR_OPEN_FRONT), player at (-1.50, ")) << states[2];
    EXPECT_NE(states[2].find(", 4.50 from it, outside its trigger"), std::string::npos) << states[2];
    EXPECT_TRUE(starts(states[3], "DOOR_CLOSED (was DOOR_CLOSING_FRONT), ")) << states[3];
}

TEST_F(DemoShedTest, TheBellIsTakenItsPanelPausesTheGameAndItsEventFollowsThePanel)
{
    RecordingBell& bell = *shed.bell;
    EXPECT_EQ(bell.itemId, BELL_ITEM);
    ASSERT_NE(bell.GetModel(), nullptr) << "<CP>\\Props\\Meshes\\PRP_Bell_L0.gr2";
    StandFacingWest(Vector3(-7.6f, 0.0f, -7.0f));
    Frame();
    EXPECT_EQ(Prompt(), "Take");
    Tap(WPAD_BUTTON_A);
    EXPECT_EQ(player->controlledAction, Player::CONTROLLED_PICKUP_ITEM);

    // Taken at the hand's contact, the panel at the clip's end.
    Hud& hud = Hud::Instance();
    int frames = 0;
    while (!hud.displayPickupText && frames < 150)
    {
        Frame();
        ++frames;
    }
    ASSERT_TRUE(hud.displayPickupText) << "the panel shows within 5 s";
    EXPECT_TRUE(bell.itemIsPickedUp) << "no longer drawn";
    EXPECT_TRUE(GameSettings::Instance().IsGameTimePaused());
    EXPECT_EQ(PlayerInventory::Instance().GetItemCount(BELL_ITEM), 1);
    EXPECT_STREQ(hud.pickupText->titleText.c_str(), "Prayer bell");
    EXPECT_STREQ(hud.pickupText->GetText(), TextManager::Instance().GetText(112180, 0));
    EXPECT_NE(hud.pickupText->model, nullptr) << "the bell turns in the panel";
    Frames(30);
    EXPECT_TRUE(bell.pickedUp.empty()) << "no event while the panel shows";
    EXPECT_TRUE(GameSettings::Instance().IsGameTimePaused());

    // MINUS closes it; the game runs again and then the event goes out, once.
    Tap(WPAD_BUTTON_MINUS);
    EXPECT_FALSE(hud.displayPickupText);
    Frames(3);
    EXPECT_FALSE(GameSettings::Instance().IsGameTimePaused());
    EXPECT_EQ(bell.pickedUp, std::vector<int>{BELL_ITEM});
    EXPECT_FALSE(bell.pausedAtEvent);
    Frames(30);
    EXPECT_EQ(bell.pickedUp.size(), 1u);
    EXPECT_EQ(PlayerInventory::Instance().GetItemCount(BELL_ITEM), 1);
    const std::vector<std::string> notes = Notes("pickup PrayerBell: ");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "item 112170 taken, the inventory holds 1, its event waits for the panel");
    EXPECT_EQ(notes[1], "TYPE_ITEM_PICKED_UP with 112170 sent, game running");
    ASSERT_EQ(Notes("HUD pickup panel shown: ").size(), 1u);
    EXPECT_EQ(Notes("HUD pickup panel shown: ")[0], "title \"Prayer bell\", model shown, game paused");
    EXPECT_EQ(Notes("HUD pickup panel closed").size(), 1u);
}

} // namespace DemoShed
