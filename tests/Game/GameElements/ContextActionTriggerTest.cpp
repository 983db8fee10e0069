// Looking at something and pressing A: the head turn, the two extra events
// and the prompt come only while the player stands in the look-at volume
// facing the target, and the events and prompt only on frames the trigger's
// own volume reports him inside.
#include "Game/GameElements/Triggers/ContextActionTrigger.h"
#include "Game/GameSettings.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Player/PlayerParameters.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Text/TextManager.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using Types = std::vector<int>;
constexpr int LOOKED_AT = GameEvent::TYPE_TRIGGERINSIDE_LOOKEDAT_TARGET;
constexpr int PRESSED = GameEvent::TYPE_TRIGGERINSIDE_LOOKAT_TARGET_BUTTONA_PRESSED;

// Records the two extra events it passes on.
class RecordingContext : public ContextActionTrigger
{
public:
    // Records first and then hands every event to the base class, so the trigger behaves as it
    // would without the recording. Other events, such as TYPE_INIT, pass through without being
    // kept.
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == LOOKED_AT || event.type == PRESSED)
            extra.push_back(event.type);
        ContextActionTrigger::OnEvent(event);
    }
    Types extra;
};

using SerializationTest::StringFile;

// Each test starts with the player at the origin, inside both volumes and facing +Z towards the
// look-at point at (0, 0, 10), with the trigger already initialised. A test then changes just the
// condition it is about.
class ContextActionTest : public PlayerTest
{
protected:
    ContextActionTest()
    {
        Hud& hud = Hud::Instance();
        hud.Init();
        hud.displayContextText = false;
        hud.persistentTextDisplayed = false;
        // Read from level text: the trigger a box of half size 1 at the
        // origin, the look-at volume a box of half size 4 around it.
        ContextActionTrigger written;
        // Has to be in the written text, because the trigger under test gets its settings from
        // reading that text and is sent TYPE_INIT right after the player is placed.
        written.registerPlayerOnInit = true;
        written.lookatShape.SetScale(Vector3(4, 4, 4));
        written.lookatPoint = Vector3(0, 0, 10);
        StringFile out;
        {
            // The inner scope ends the writer's life before its text is handed to the reader.
            AsciiSerializer writer(&out, true);
            written.Serialize(&writer, "C");
        }
        StringFile in(out.text);
        AsciiSerializer reader(&in, false);
        trigger.Serialize(&reader, "C");
        player->SetPosition(Vector3::ZERO);
        player->direction = Vector3::Z_AXIS;
        trigger.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    }
    // Hud and GameSettings are singletons that outlive the fixture, so an opened text or a paused
    // game would otherwise carry over into the next test.
    ~ContextActionTest() override
    {
        Hud& hud = Hud::Instance();
        hud.displayContextText = false;
        hud.persistentTextDisplayed = false;
        GameSettings::Instance().SetGamePaused(false, false);
    }

    // What the second of the two frames did. lookAt is copied from the player whether or not the
    // head turned, so it means something only when turned is true.
    struct Seen
    {
        Types extra;
        bool turned;
        Vector3 lookAt;
        bool prompt;
    };
    // Two frames standing still, A pressed in the second: the volume's events
    // of a frame come before that frame's look-at test.
    Seen Frame(bool aPressed = false)
    {
        // The first update runs with A released and brings the look-at result up to date with the
        // player's present position and direction. With a single update, a player who has just
        // turned his back would still get the event earned by the previous facing.
        mapper.values[ContextActionTrigger::ACTION_A_PRESSED] = 0.0f;
        trigger.Update(0.1f);
        Hud& hud = Hud::Instance();
        // Cleared between the two updates, so the result holds nothing left by the first one or by
        // an earlier call.
        hud.buttonATextCalled = false;
        player->playerLookatSetThisFrame = false;
        trigger.extra.clear();
        mapper.values[ContextActionTrigger::ACTION_A_PRESSED] = aPressed ? 1.0f : 0.0f;
        trigger.Update(0.1f);
        return {trigger.extra, player->playerLookatSetThisFrame, player->playerLookAt, hud.buttonATextCalled};
    }

    RecordingContext trigger;
};

TEST_F(ContextActionTest, MadeByTheFactoryWithTheKeysOfBothVolumes)
{
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("ContextActionTrigger", true));
    EXPECT_NE(dynamic_cast<ContextActionTrigger*>(made.get()), nullptr);
    EXPECT_EQ(trigger.lookatShape.GetScale(), Vector3(4, 4, 4));
    EXPECT_EQ(trigger.lookatPoint, Vector3(0, 0, 10));
    // The fixture never sets this id before writing, so 260002 is the trigger's own default after
    // a round trip through the text.
    EXPECT_EQ(trigger.descriptionTextId, 260002);
}

TEST_F(ContextActionTest, FacingTheTargetTurnsTheHeadUnlessAnEnemyIsActiveOrTheTurnIsOff)
{
    // The sideways rows pin the limit of facing at a right angle. The target lies along (0, 0, 1),
    // so the dot product with the facing is 0.01 in one row, just under 90 degrees and accepted,
    // and -0.01 in the other, just over and refused. The last two rows stop only the head turn;
    // the event and the prompt still come.
    const struct
    {
        const char* what;
        Vector3 facing;
        bool enemy;
        bool withoutLookAt;
        bool turned;
        Types extra;
        bool prompt;
    } cases[] = {
        {"facing", Vector3::Z_AXIS, false, false, true, {LOOKED_AT}, true},
        {"back to the target", Vector3(0, 0, -1), false, false, false, {}, false},
        {"sideways, the target ahead", Vector3(0.99995f, 0, 0.01f), false, false, true, {LOOKED_AT}, true},
        {"sideways, the target behind", Vector3(0.99995f, 0, -0.01f), false, false, false, {}, false},
        {"an active enemy", Vector3::Z_AXIS, true, false, false, {LOOKED_AT}, true},
        {"without lookat", Vector3::Z_AXIS, false, true, false, {LOOKED_AT}, true},
    };
    // Declared outside the loop because the manager's list holds a bare pointer to it.
    Enemy enemy;
    for (const auto& c : cases)
    {
        player->direction = c.facing;
        trigger.withoutLookAt = c.withoutLookAt;
        EnemyManager::Instance().activeEnemies.clear();
        if (c.enemy)
            EnemyManager::Instance().activeEnemies.push_back(&enemy);
        const Seen seen = Frame();
        EXPECT_EQ(seen.turned, c.turned) << c.what;
        if (c.turned)
        {
            EXPECT_EQ(seen.lookAt, Vector3(0, 0, 10)) << c.what;
        }
        EXPECT_EQ(seen.extra, c.extra) << c.what;
        EXPECT_EQ(seen.prompt, c.prompt) << c.what;
    }
    // Takes the pointer out of the shared list before the local enemy is destroyed. The checks
    // above are all EXPECT, so a failed one still reaches this line.
    EnemyManager::Instance().activeEnemies.clear();
}

TEST_F(ContextActionTest, ALookatObjectRaisedByItsOffsetWinsOverThePoint)
{
    // Must stay alive through Frame, since the trigger is given only its name. The point (0, 0,
    // 10) from the fixture is still set, so the expected (1, 0 + 2, 6) shows that the object takes
    // precedence.
    TriggerTest::Walker statue("ContextStatue", Vector3(1, 0, 6));
    trigger.lookatObject = String("ContextStatue");
    trigger.lookatObjectYOffset = 2.0f;
    const Seen seen = Frame();
    EXPECT_TRUE(seen.turned);
    EXPECT_EQ(seen.lookAt, Vector3(1, 2, 6));
}

TEST_F(ContextActionTest, PressingAAddsTheSecondEventAndOpensTheInformationText)
{
    Hud& hud = Hud::Instance();
    const Seen seen = Frame(true);
    EXPECT_EQ(seen.extra, (Types{LOOKED_AT, PRESSED}));
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(hud.buttonA, nullptr);
    EXPECT_STREQ(hud.buttonA->GetText(), TextManager::Instance().GetText(ContextActionTrigger::PROMPT_TEXT_ID, 0));
    EXPECT_TRUE(hud.displayContextText);
    EXPECT_STREQ(hud.contextText->GetText(), TextManager::Instance().GetText(260002, 0));
    EXPECT_TRUE(hud.persistentTextDisplayed);

    // The persistent text opened by the first press is still displayed here, which holds back the
    // prompt but neither event.
    const Seen next = Frame(true);
    EXPECT_EQ(next.extra, (Types{LOOKED_AT, PRESSED})) << "the events do not wait for the text";
    EXPECT_FALSE(next.prompt) << "no prompt over a persistent text";
}

// C held while the target is looked at marks the point of interest once; it
// stays marked while C is held and goes with the release; C held with the
// back to the target marks nothing.
TEST_F(ContextActionTest, HoldingCWhileLookingMarksThePointOfInterestUntilTheRelease)
{
    // The steps depend on their order, as each starts from the mark left by the one before. In the
    // sixth step C is already down when the player turns back, so the mark needs no fresh press.
    // The last step releases C while facing away, so removing the mark does not need the target in
    // view.
    const struct
    {
        const char* what;
        Vector3 facing;
        bool cHeld;
        bool marked;
    } steps[] = {
        {"held, looking", Vector3::Z_AXIS, true, true},
        {"still held", Vector3::Z_AXIS, true, true},
        {"released", Vector3::Z_AXIS, false, false},
        {"turned away", -Vector3::Z_AXIS, false, false},
        {"held, the back to the target", -Vector3::Z_AXIS, true, false},
        {"held, turned back to it", Vector3::Z_AXIS, true, true},
        {"released again", -Vector3::Z_AXIS, false, false},
    };
    for (const auto& step : steps)
    {
        player->direction = step.facing;
        // Frame writes only the A value, so C keeps this state through both of its updates.
        mapper.values[ContextActionTrigger::ACTION_C_HELD] = step.cHeld ? 1.0f : 0.0f;
        Frame();
        EXPECT_EQ(trigger.addedPointOfInterest, step.marked) << step.what;
    }
}

TEST_F(ContextActionTest, ThePromptWaitsForAFreePlayerInMovement)
{
    // Each condition is switched on and then off again. The second check shows that the prompt
    // returns, and that no earlier condition is what blocks it in the next case.
    const struct
    {
        const char* what;
        void (*set)(Player&, bool on);
    } cases[] = {
        {"locked by a trigger", [](Player& p, bool on) { p.lockedByTrigger = on; }},
        {"sensing", [](Player& p, bool on) { p.parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, on); }},
        {"not in movement",
         [](Player& p, bool on)
         {
             p.stateMachine->currentState =
                 on ? PlayerStateMachine::STATE_REMOTECONTROL : PlayerStateMachine::STATE_MOVEMENT;
         }},
        {"in the context action",
         [](Player& p, bool on)
         {
             p.stateMachine->currentState =
                 on ? PlayerStateMachine::STATE_CONTEXTACTION : PlayerStateMachine::STATE_MOVEMENT;
         }},
    };
    for (const auto& c : cases)
    {
        c.set(*player, true);
        EXPECT_FALSE(Frame().prompt) << c.what;
        c.set(*player, false);
        EXPECT_TRUE(Frame().prompt) << c.what;
    }
    // Unlike the two events, the prompt gives way to a persistent text: LOOKED_AT is still sent.
    Hud::Instance().persistentTextDisplayed = true;
    const Seen underText = Frame();
    EXPECT_FALSE(underText.prompt);
    EXPECT_EQ(underText.extra, Types{LOOKED_AT});
    Hud::Instance().persistentTextDisplayed = false;
}

TEST_F(ContextActionTest, OutsideTheTriggersOwnVolumeNothingIsSentOrOffered)
{
    // x = 2 is beyond the trigger's half size of 1 but within the look-at half size of 4.
    player->SetPosition(Vector3(2, 0, 0)); // in the look-at volume only
    const Seen seen = Frame(true);
    // Shows that the look-at test itself passed, so the missing events and prompt come from being
    // outside the trigger's own volume.
    EXPECT_TRUE(trigger.lookedAtLastFrame);
    EXPECT_TRUE(seen.turned) << "the head still turns";
    EXPECT_TRUE(seen.extra.empty());
    EXPECT_FALSE(seen.prompt);
    EXPECT_FALSE(Hud::Instance().displayContextText);

    // x = 6 is beyond the half size of 4 as well. The target at (0, 0, 10) is still ahead of a
    // player facing +Z, so leaving the look-at volume is what ends the turn.
    player->SetPosition(Vector3(6, 0, 0)); // in neither
    EXPECT_FALSE(Frame().turned);
    EXPECT_FALSE(trigger.lookedAtLastFrame);
}

} // namespace
