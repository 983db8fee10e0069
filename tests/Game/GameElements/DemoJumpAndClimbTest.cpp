// C's jump and climb as the demo disc holds them: level 1's collision file
// and its "JumpWall" and "ClimbWall" from the level archive, the player on
// the disc's own figure, clips and ice axe, driven through the controller
// stand-in. The jump reports started and ended only and sets the player down
// on its landing point 1.5 s after the press (at the demo's 30 frames a
// second); the climb up the block reports started, succeeded and ended and
// leaves him on its top, fast when both hands stroke in turn; the run
// account notes each event with the player's place. (The tests run in the
// build folder, where the disc is "demo_disc".)
#include "Console/DVD/DVD.h"
#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/Triggers/ClimbTrigger.h"
#include "Game/GameElements/Triggers/JumpTrigger.h"
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/HUD/Hud.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/AnimationSystem/AnimationSequence.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/DataFileSystem.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/DynamicObjectCreator.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/GameElements/DemoDiscPlayer.h"
#include "tests/Game/GameElements/WiiControllerFixture.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Support/AnimationDisc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace DemoJumpAndClimb
{

using Codes = std::vector<int>;

// The two triggers as the level makes them, recording their outcome events.
template <class Trigger>
class Recording : public Trigger
{
public:
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_MINIGAME_EVENT)
            codes.push_back(event.parameter.GetInt());
        Trigger::OnEvent(event);
    }
    Codes codes;
};

// Makes C's two triggers of the level's scripting file; every other element is left out.
class CTriggers : public DynamicObjectCreator
{
public:
    Object* CreateDynamicObject(Cast* cast, const char* className, const char* objectName) override
    {
        GameElement* element = nullptr;
        if (std::string(className) == "JumpTrigger")
            element = jump = new Recording<JumpTrigger>();
        else if (std::string(className) == "ClimbTrigger")
            element = climb = new Recording<ClimbTrigger>();
        if (element != nullptr)
            cast->AddMember(element, objectName, true, false);
        return element;
    }
    Recording<JumpTrigger>* jump = nullptr;
    Recording<ClimbTrigger>* climb = nullptr;
};

class DemoJumpAndClimbTest : protected DemoDiscPlayer, public PlayerTest
{
protected:
    void SetUp() override
    {
        if (!found)
            GTEST_SKIP() << "no demo disc in the working folder";
        player->OnParametersChanged();
        RegisterCamera(Player::CAMERA_CLIMB_UP);
        Hud::Instance().Init();
        ScreenFader::Instance().SetAlpha(1.0f);
        windBefore = CameraManager::Instance().cameraAffectedByWind;
        // The climb smooths the wall's normals of the collision file as it is read.
        ASSERT_TRUE(levelOne.Open(triggers));
        ASSERT_NE(triggers.jump, nullptr);
        ASSERT_NE(triggers.climb, nullptr);
        ASSERT_STREQ(triggers.jump->GetName(), "JumpWall");
        ASSERT_STREQ(triggers.climb->GetName(), "ClimbWall");
        for (GameElement* element : {static_cast<GameElement*>(triggers.jump), static_cast<GameElement*>(triggers.climb)})
            element->OnEvent(GameEvent(GameEvent::TYPE_INIT));
        Frame();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        if (triggers.climb != nullptr)
            triggers.climb->Reset();
        levelOne.Close();
        ScreenFader::Instance().SetAlpha(1.0f);
        CameraManager::Instance().cameraAffectedByWind = windBefore;
        // The ice axe's lit technique is made once and kept by name.
        Technique::DestroyAllTechniques();
    }

    // One frame at the demo's rate: the controllers, the HUD, the player and
    // his animations, the fader, C's triggers.
    void Frame()
    {
        ++TimeInfo::Instance().gameFrames;
        controllers.Read(DT);
        Hud::Instance().Update(DT);
        player->Update(DT);
        AnimationSystem::Instance().Update(DT);
        ScreenFader::Instance().Update(DT);
        triggers.jump->Update(DT);
        triggers.climb->Update(DT);
    }
    // The player there, facing along +Z.
    void Stand(const Vector3& at)
    {
        player->ForcePosition(at);
        player->ForceAngleY(0.0f);
        player->SetRotation(Quaternion::IDENTITY);
    }
    void PressA()
    {
        controllers.TapA();
        Frame();
    }
    // The account's mini-game lines of the trigger, in order.
    static std::vector<std::string> MinigameNotes(const char* trigger)
    {
        return DemoLevelScripting::Notes(std::string("mini-game ") + trigger + ": ");
    }
    static int Notes(const std::string& start) { return static_cast<int>(DemoLevelScripting::Notes(start).size()); }

    static constexpr float DT = 1.0f / 30.0f;
    MinigameInput::WiiControllers controllers;
    CTriggers triggers;
    DemoLevelScripting levelOne;
    bool windBefore = false;
};

TEST_F(DemoJumpAndClimbTest, TheJumpOverTheLowWallLandsOnItsTargetOneAndAHalfSecondsAfterThePress)
{
    JumpTrigger& jump = *triggers.jump;
    EXPECT_EQ(jump.startPosition, Vector3(5.0f, 0.0f, 36.0f));
    EXPECT_EQ(jump.targetPosition, Vector3(5.0f, 0.0f, 39.0f));
    Stand(Vector3(0.0f, 0.0f, 36.0f));
    Frame();
    EXPECT_FALSE(Hud::Instance().buttonATextCalled) << "the walk down the middle passes the box by";
    EXPECT_EQ(jump.GetState(), BaseActionTrigger::STATE_IDLE);

    Stand(Vector3(5.5f, 0.0f, 35.5f));
    Frame();
    EXPECT_TRUE(Hud::Instance().buttonATextCalled) << "before the wall the prompt shows";
    PressA();
    ASSERT_EQ(jump.GetState(), BaseActionTrigger::STATE_ACTION) << "jumping from the frame of the press";
    EXPECT_EQ(triggers.jump->codes, Codes{MinigameSupport::MINIGAME_STARTED});
    int frames = 0;
    while (jump.GetState() == BaseActionTrigger::STATE_ACTION && frames < 100)
    {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 45) << "1.5 s of frames of 1/30 s, not one more";
    EXPECT_EQ(player->GetPosition(), Vector3(5.0f, 0.0f, 39.0f)) << "exactly on the landing point";
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(jump.GetState(), BaseActionTrigger::STATE_IDLE);
    EXPECT_EQ(triggers.jump->codes, (Codes{MinigameSupport::MINIGAME_STARTED, MinigameSupport::MINIGAME_ENDED}));
    EXPECT_NEAR(player->GetPosition().z, 39.0f, 0.05f) << "beyond the wall, standing";
    EXPECT_NEAR(player->GetPosition().y, 0.0f, 0.05f);
    // Ended once he is back on his feet, settled on the floor.
    const std::vector<std::string> notes = MinigameNotes("JumpWall");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "event 8 value 0, player at (5.00, 0.00, 36.00)");
    EXPECT_EQ(notes[1].compare(0, 34, "event 8 value 1, player at (5.00, "), 0) << notes[1];
}

TEST_F(DemoJumpAndClimbTest, TheClimbUpTheBlockEndsOnItsTopAndStrokesInTurnMakeItFast)
{
    ClimbTrigger& climb = *triggers.climb;
    EXPECT_TRUE(climb.useStandartCamera);
    EXPECT_FALSE(climb.vertexNormals.empty()) << "the wall's normals, smoothed as the climb was read";
    Stand(Vector3(-6.0f, 0.0f, 46.0f));
    Frame();
    EXPECT_TRUE(Hud::Instance().buttonATextCalled) << "at the block's foot, facing it, the prompt shows";
    PressA();
    Frame();
    ASSERT_EQ(climb.GetState(), ClimbTrigger::STATE_PREPARE);
    EXPECT_EQ(triggers.climb->codes, Codes{ClimbTrigger::MINIGAME_STARTED});
    Frame();
    EXPECT_NEAR(player->GetPosition().z, 47.0f - climb.playerWallOffset, 0.05f)
        << "against the block's face (its normals smoothed with the sides' at the corners)";

    // Stick up; the hand whose turn it is strokes down, the other rests.
    controllers.Stick(0.0f, 1.0f);
    float fastest = 0.0f;
    int frames = 0;
    while (climb.GetState() != ClimbTrigger::STATE_IDLE && frames < 600)
    {
        const bool right = climb.currentAnimationSide == ClimbTrigger::RIGHT;
        controllers.Remote(0.0f, right ? -2.0f : 0.0f, 0.0f);
        controllers.Nunchuk(0.0f, right ? 0.0f : -2.0f, 0.0f);
        Frame();
        ++frames;
        if (const AnimationSequence* active = AnimationSystem::Instance().GetActiveSequence(player->GetModel()))
            if (player->animationController->IsAnimationPlaying(PlayerAnimationController::ANIM_CLIMB_UP_LEFT_FAST) ||
                player->animationController->IsAnimationPlaying(PlayerAnimationController::ANIM_CLIMB_UP_RIGHT_FAST))
                fastest = std::max(fastest, active->GetSpeed());
    }
    ASSERT_EQ(climb.GetState(), ClimbTrigger::STATE_IDLE) << "the climb ended within 20 s";
    EXPECT_EQ(triggers.climb->codes,
              (Codes{ClimbTrigger::MINIGAME_STARTED, ClimbTrigger::MINIGAME_SUCCEEDED, ClimbTrigger::MINIGAME_ENDED}));
    EXPECT_GT(fastest, 0.9f) << "the strokes sped the fast steps up";
    EXPECT_NEAR(player->GetPosition().x, climb.targetPosition.x, 0.05f);
    EXPECT_NEAR(player->GetPosition().y, 5.0f, 0.05f) << "on the block's top";
    EXPECT_NEAR(player->GetPosition().z, climb.targetPosition.z, 0.05f);
    const std::vector<std::string> notes = MinigameNotes("ClimbWall");
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].compare(0, 16, "event 8 value 3,"), 0) << notes[1];
    EXPECT_EQ(notes[2].compare(0, 35, "event 8 value 1, player at (-6.00, "), 0) << notes[2];
    EXPECT_GT(Notes("climb ClimbWall: fast step, speed factor "), 0);
}

} // namespace DemoJumpAndClimb
