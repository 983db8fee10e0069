// Playing element animations from scripts, switching a dolly to its
// character, and meshes shown and hidden on a real model.

#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/DollyProp.h"
#include "Game/Gameplay/Animatable.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Script/ScriptCommands/CommandHideMesh.h"
#include "Game/Script/ScriptCommands/CommandPlayAnimation.h"
#include "Game/Script/ScriptCommands/CommandPlayOverlayAnimation.h"
#include "Game/Script/ScriptCommands/CommandSwitchDollyPropToCharacter.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/Player/PlayerFigureFixture.h"
#include "tests/Game/Script/ScriptCommandFixtures.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace ScriptTest;
using SerializationTest::StringFile;
using Strings = std::vector<std::string>;

namespace
{

// An element with the hero model (meshes "Body" and "Hat") and the trackers
// walk (2 s) and run (1 s).
class AnimatedElement : public StateElement, public Animatable
{
public:
    // Keeps the pointer without taking ownership: the class has no destructor, and the fixture
    // deletes the model once the element is gone.
    AnimatedElement(const char* name, GrannyModel* model_) : StateElement(name), model(model_)
    {
        // The order of these two calls sets the tracker numbers that the tests use: walk becomes 0
        // and run becomes 1. Swapping them would make Play(0, ...) play the run.
        AddAnimationTracker(model, String("<CP>/Anims/walk.gr2"));
        AddAnimationTracker(model, String("<CP>/Anims/run.gr2"));
    }
    GrannyModel* GetModel() override { return model; }
    GrannyModel* model;
};

// Gives each test an element whose two trackers have different lengths, on a model built from
// generated files. The tests advance the model's time by hand, so clocks and finishing times can
// be checked exactly.
class AnimationCommandTest : public ScriptCommandTest
{
protected:
    void SetUp() override
    {
        ScriptCommandTest::SetUp();
        AssetManager::Instance().Init();
        // The files must be on the disc before the model and the element are made, because both
        // are built from them. "<CP>" in the paths used below stands for the Data/Common folder
        // written here.
        disc.Put("Data/Common/Models/hero.gr2", AnimationFixtures::RigModel());
        disc.Put("Data/Common/Anims/walk.gr2", AnimationFixtures::RigWalk());
        // The run is a copy of the walk with another name and half the length, so a mix-up of the
        // two shows in the tracker's end time.
        AnimationFile::Content run = AnimationFixtures::RigWalk();
        run.animations[0].name = "run";
        run.animations[0].duration = 1.0f;
        disc.Put("Data/Common/Anims/run.gr2", run);
        model = AssetManager::Instance().CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0);
        // A fatal failure here skips the test body, but TearDown still runs. It then meets a null
        // element and a null model, and both reset and delete accept null.
        ASSERT_NE(model, nullptr);
        element = std::make_unique<AnimatedElement>("Animated", model);
    }
    void TearDown() override
    {
        // The element goes first because it and its trackers were built on this model. The rest
        // follows in the reverse order of SetUp.
        element.reset();
        delete model;
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
        ScriptCommandTest::TearDown();
    }

    // One frame of the game as scripts see it. The update event starts scripts, and the second
    // event polls those that are still waiting, so a waiting command moves on only in the second
    // half.
    static void Frame(GameElement& owner)
    {
        owner.OnEvent(GameEvent(GameEvent::TYPE_UPDATE));
        owner.OnEvent(GameEvent(GameEvent::TYPE_UPDATE_STILL_EXECUTING_SCRIPTS));
    }

    // Declared before the element, so it is destroyed after it, even if TearDown did not get that
    // far.
    AnimationDisc disc;
    GrannyModel* model = nullptr;
    std::unique_ptr<AnimatedElement> element;
};

// Returns a new command that the caller must hand to a script or a smart pointer. Type and speed
// keep their defaults, which means playing from the start at speed 1, while the loop count is set
// to 1.
CommandPlayAnimation* Play(int index, bool wait)
{
    auto* play = new CommandPlayAnimation();
    // The number is an index into the target's trackers, in the order they were added.
    play->animationName.SetInt(index, ScriptParameter::TYPE_ENUMERATION);
    play->waitUntilFinished.SetInt(wait ? 1 : 0, ScriptParameter::TYPE_ENUMERATION);
    play->loopCount.SetInt(1);
    return play;
}

// A StateElement is not Animatable, so there is no tracker to wait for. A single update event must
// be enough to reach the second command, and so no polling event is sent here.
TEST_F(AnimationCommandTest, AWaitingPlayOnATargetWithoutAnimationsLetsTheNextCommandRunAtOnce)
{
    StateElement still("Still");
    still.AddScript(GameEvent::TYPE_UPDATE,
                    {Play(0, true), new TestCommand(1, ScriptCommand::COMMAND_FINISHED)});
    still.OnEvent(GameEvent(GameEvent::TYPE_UPDATE));
    EXPECT_EQ(Journal::entries, (Strings{"exec 1"}));
}

// Separates the two things that could release the script: time passing on the model and the
// polling event. Time alone must not run the next command, and neither must a further update
// event.
TEST_F(AnimationCommandTest, AWaitingPlayHoldsTheScriptUntilTheTrackerHasFinished)
{
    element->AddScript(GameEvent::TYPE_UPDATE,
                       {Play(0, true), new TestCommand(1, ScriptCommand::COMMAND_FINISHED)});
    // Starts tracker 0 and polls it once in the same frame, with the clock still at 0 of 2
    // seconds.
    Frame(*element);
    EXPECT_EQ(element->GetPrimaryTracker(), 0);
    // Leaves half a second to play, so this frame's poll must still hold the script back.
    model->Update(1.5f);
    Frame(*element);
    EXPECT_TRUE(Journal::entries.empty());
    model->Update(0.5f); // the walk's 2 s have played
    EXPECT_TRUE(Journal::entries.empty());
    element->OnEvent(GameEvent(GameEvent::TYPE_UPDATE));
    EXPECT_TRUE(Journal::entries.empty()); // still waiting: the update does not start it again
    // The clock now stands at 1.5 + 0.5 = 2.0 seconds, so this poll finds the tracker finished and
    // the script goes on to the test command.
    element->OnEvent(GameEvent(GameEvent::TYPE_UPDATE_STILL_EXECUTING_SCRIPTS));
    EXPECT_EQ(Journal::entries, (Strings{"exec 1"}));
}

// Type 1 is resume. What it does to the clock depends on the tracker: a running one keeps its
// position, and one that is not running is started, from its end when the speed is negative.
TEST_F(AnimationCommandTest, ResumeContinuesARunningTrackerAndStartsAStoppedOneFromItsEndBackwards)
{
    std::unique_ptr<CommandPlayAnimation> play(Play(0, false));
    // The command's target is left unset, so it falls back to the element that RunAs makes the
    // owner.
    ASSERT_EQ(RunAs(*play, element.get()), ScriptCommand::COMMAND_FINISHED);
    model->Update(0.5f);
    AnimationTracker* walk = element->GetTracker(0);
    ASSERT_NE(walk, nullptr);
    const float before = walk->GetLocalClock();
    EXPECT_GT(before, 0.0f);

    play->type.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    play->speed.SetFloat(0.5f);
    RunAs(*play, element.get());
    // Exact equality holds because the model is not updated between the two readings. Playing from
    // the start would have put the clock at 0.
    EXPECT_EQ(walk->GetLocalClock(), before);
    EXPECT_EQ(walk->GetSpeed(), 0.5f);

    std::unique_ptr<CommandPlayAnimation> backwards(Play(1, false));
    backwards->type.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    backwards->speed.SetFloat(-1.0f);
    // The target is named here because the command runs without an owner to fall back on.
    backwards->targetName.SetGameElement(element.get());
    RunAs(*backwards, nullptr);
    // The run has not played yet, so resuming at speed -1 starts it at its full length of 1
    // second, from where it can play down to 0.
    EXPECT_EQ(element->GetTracker(1)->GetLocalClock(), 1.0f);
    EXPECT_EQ(element->GetPrimaryTracker(), 1);

    std::unique_ptr<CommandPlayAnimation> beyond(Play(7, true)); // plays nothing, finished at the first poll
    // The wait flag yields this result even though index 7 lies past the two trackers. The primary
    // tracker stays the one from the previous command.
    EXPECT_EQ(RunAs(*beyond, element.get()), ScriptCommand::COMMAND_NOTYETFINISHED);
    EXPECT_EQ(element->GetPrimaryTracker(), 1);
}

// Playing from the start restarts a running tracker at 0 with the command's
// speed and loop count; resuming hands its own on as well.
TEST_F(AnimationCommandTest, PlayRestartsARunningTrackerWithItsSpeedAndLoops)
{
    std::unique_ptr<CommandPlayAnimation> play(Play(0, false));
    RunAs(*play, element.get());
    model->Update(0.5f);
    AnimationTracker* walk = element->GetTracker(0);
    ASSERT_NE(walk, nullptr);
    ASSERT_GT(walk->GetLocalClock(), 0.0f);
    // Speed and loop count both differ from the first run's 1 and 1, so the checks below cannot
    // pass on values left over from it.
    play->speed.SetFloat(0.75f);
    play->loopCount.SetInt(3);
    EXPECT_EQ(RunAs(*play, element.get()), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(walk->GetLocalClock(), 0.0f);
    EXPECT_FLOAT_EQ(walk->GetSpeed(), 0.75f);
    EXPECT_EQ(walk->GetLoopCount(), 3);

    model->Update(0.5f);
    // Taken after the restarted walk has moved on, so the later comparison tells resuming from a
    // second restart at 0.
    const float reached = walk->GetLocalClock();
    play->type.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    play->speed.SetFloat(1.25f);
    play->loopCount.SetInt(4);
    RunAs(*play, element.get());
    EXPECT_EQ(walk->GetLocalClock(), reached);
    EXPECT_FLOAT_EQ(walk->GetSpeed(), 1.25f);
    EXPECT_EQ(walk->GetLoopCount(), 4);
}

// Runs the same command on a DollyProp, which builds its model and trackers itself, instead of the
// small test element.
TEST_F(AnimationCommandTest, PlayStartsTheAnimationOfARealDollyOnItsModel)
{
    DollyProp dolly;
    dolly.modelName = "<CP>/Models/hero.gr2";
    dolly.meshName = "<CP>/Models/hero.gr2";
    // The list and its count are separate fields set by hand here, and they must agree. The order
    // of the list gives the tracker numbers: walk 0, run 1.
    dolly.animation.resize(2);
    dolly.animationsCount = 2;
    // The entries hold what AnimationSystem::GetName returns for a path, not the path string
    // itself.
    dolly.animation[0].name = AnimationSystem::GetName("<CP>/Anims/walk.gr2");
    dolly.animation[1].name = AnimationSystem::GetName("<CP>/Anims/run.gr2");
    // Names and count have to be filled in before this call, which makes the model and starts the
    // first animation.
    dolly.Create();
    ASSERT_NE(dolly.GetModel(), nullptr);
    ASSERT_EQ(dolly.GetPrimaryTracker(), 0) << "the first animation plays from the start";

    std::unique_ptr<CommandPlayAnimation> play(Play(1, false));
    EXPECT_EQ(RunAs(*play, &dolly), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(dolly.GetPrimaryTracker(), 1);
    AnimationTracker* run = dolly.GetTracker(1);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->IsActive());
    // Time reaches the tracker through the dolly's own update here, where the other tests update
    // the model directly.
    dolly.Update(0.5f);
    EXPECT_GT(run->GetLocalClock(), 0.0f) << "the dolly's update plays it";
}

// Checks the written form and the editor text of the command. The text depends on which script is
// active, because an unset target is resolved through the active script's owner.
TEST_F(AnimationCommandTest, PlayStoresItsKeysInOrderAndNamesTheTrackersInItsItemText)
{
    CommandPlayAnimation play;
    StringFile file;
    {
        // The inner scope ends the writer before the text is searched.
        AsciiSerializer writer(&file, true);
        play.Serialize(&writer, "Command");
    }
    size_t last = 0;
    for (const char* key : {"TargetName", "AnimationName", "Speed", "Type", "LoopCount", "WaitUntilFinished"})
    {
        // The closing quote is part of the search, so a key matches only as a whole name and not
        // as the start of a longer one.
        const size_t at = file.text.find(std::string("[ScriptParameter] \"") + key + "\"");
        ASSERT_NE(at, std::string::npos) << key;
        // Each key must lie strictly after the one before it, which turns a search for six names
        // into a check of their order.
        EXPECT_GT(at, last) << key;
        last = at;
    }
    // Makes the element the owner that the unset target refers to. It stays active through
    // StartInPlaceEditing, which needs it to list the animations, and is popped before the last
    // check.
    Script::PushActive(nullptr, element.get());
    const std::string text = play.GetItemString().c_str();
    // Editing counts this number down by one for each clickable part. The text has seven, the tick
    // box and six parameters, so 1 - 7 gives the -6 expected below.
    int field = 1;
    play.StartInPlaceEditing(field, false);
    Script::PopActive();
    const std::string f = "\x0D<2080e0>\x07\x08<DefaultFontUnderlined>\x07<|clickable>\x08<DefaultFont>\x0D<default>";
    EXPECT_EQ(text, "\x07\x0C<TickBoxTicked>\x07<This command is active|clickable> Play the Animation of Element " + f +
                        " the animation " + f + ", type: " + f + ", loopCount: " + f + ", speed: " + f + ", " + f);
    EXPECT_EQ(field, -6);
    ASSERT_EQ(play.currentAnimations.size(), 2u);
    EXPECT_STREQ(play.currentAnimations[1].c_str(), "run");
    // With no script active any more the target resolves to nothing, and the text says so instead
    // of naming an animation.
    EXPECT_NE(std::string(play.GetItemString().c_str()).find(" -has no animations"), std::string::npos);
}

TEST_F(AnimationCommandTest, HideMeshTogglesANamedMeshAndIgnoresAMissingOne)
{
    const int hat = model->FindGrannyMesh("Hat");
    ASSERT_GE(hat, 0);
    CommandHideMesh hide;
    // Action 2 toggles, so the expected state is the opposite of whatever the hat showed before.
    hide.action.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    hide.meshName.SetString("Hat", ScriptParameter::TYPE_DYNAMICENUMERATION);
    const bool shown = model->IsMeshVisible(hat);
    EXPECT_EQ(RunAs(hide, element.get()), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(model->IsMeshVisible(hat), !shown);

    // The model has no such mesh. The command still finishes, and both real meshes must keep their
    // state.
    hide.meshName.SetString("Cape", ScriptParameter::TYPE_DYNAMICENUMERATION);
    const int body = model->FindGrannyMesh("Body");
    EXPECT_EQ(RunAs(hide, element.get()), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(model->IsMeshVisible(hat), !shown);
    EXPECT_TRUE(model->IsMeshVisible(body));

    // The list is built outside any running script, so the element has to be named. The mesh names
    // come in the model's order.
    hide.gameElement.SetGameElement(element.get());
    EXPECT_TRUE(hide.BuildAvailableMeshStrings());
    ASSERT_EQ(hide.availableMeshes.size(), 2u);
    EXPECT_STREQ(hide.availableMeshes[0].c_str(), "Body");
    EXPECT_STREQ(hide.availableMeshes[1].c_str(), "Hat");
}

// Each action on the hat from either state, named through the owner and
// through the element itself; the body keeps its state, which stands the
// other way.
TEST_F(AnimationCommandTest, EachMeshActionFromEitherStateTouchesOnlyTheNamedMesh)
{
    const int hat = model->FindGrannyMesh("Hat");
    const int body = model->FindGrannyMesh("Body");
    ASSERT_GE(hat, 0);
    ASSERT_GE(body, 0);
    struct Case
    {
        int action;
        bool before, after;
    };
    // Each row gives the action, the hat's state before and the state after. Action 0 shows, 1
    // hides, 2 toggles and 3 changes nothing: {2, true, false} starts with a visible hat and must
    // end with a hidden one.
    const Case cases[] = {{0, false, true}, {0, true, true},  {1, true, false}, {1, false, false},
                          {2, true, false}, {2, false, true}, {3, true, true},  {3, false, false}};
    for (const bool byName : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE("action " + std::to_string(c.action) + " from " + std::to_string(c.before) +
                         (byName ? " by name" : " as owner"));
            model->SetMeshVisible(hat, c.before);
            // With the body in the opposite state, an action that hit both meshes would show up.
            // Action 0 with a visible hat, for example, has a hidden body that must stay hidden.
            model->SetMeshVisible(body, !c.before);
            CommandHideMesh command;
            command.action.SetInt(c.action, ScriptParameter::TYPE_ENUMERATION);
            command.meshName.SetString("Hat", ScriptParameter::TYPE_DYNAMICENUMERATION);
            if (byName)
                command.gameElement.SetGameElement(element.get());
            // When the element is named the owner is null, so only the name can lead to the model;
            // otherwise only the owner can.
            EXPECT_EQ(RunAs(command, byName ? nullptr : element.get()), ScriptCommand::COMMAND_FINISHED);
            EXPECT_EQ(model->IsMeshVisible(hat), c.after);
            EXPECT_EQ(model->IsMeshVisible(body), !c.before);
        }
}

// A copy, and a command read back from its written text, keep the action,
// the mesh and the element: each hides the hat as the original does.
TEST_F(AnimationCommandTest, ACopyAndAReadBackMeshCommandToggleTheSameMesh)
{
    const int hat = model->FindGrannyMesh("Hat");
    ASSERT_GE(hat, 0);
    CommandHideMesh original;
    original.action.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    original.meshName.SetString("Hat", ScriptParameter::TYPE_DYNAMICENUMERATION);
    std::unique_ptr<ScriptCommand> copy(original.Copy());
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        original.Serialize(&writer, "Command");
    }
    CommandHideMesh read;
    {
        // Reading uses a second file made from the written text, so it starts at the beginning and
        // leaves the writer's file alone.
        StringFile in(file.text);
        AsciiSerializer reader(&in, false);
        read.Serialize(&reader, "Command");
    }
    EXPECT_EQ(read.action.GetType(), ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(read.action.GetInt(), 1);
    // The original never named an element, and that must survive as "this element" so that the
    // command read back still acts on its owner.
    EXPECT_EQ(read.gameElement.GetType(), ScriptParameter::TYPE_THISGAMEELEMENT);
    EXPECT_STREQ(read.meshName.GetString(), "Hat");
    // The casts give the three pointers one common type, which the braced list needs.
    for (ScriptCommand* command : {static_cast<ScriptCommand*>(&original), copy.get(), static_cast<ScriptCommand*>(&read)})
    {
        // The hat is shown again before every command. Without this the second and third would
        // find it already hidden and pass without doing anything.
        model->SetMeshVisible(hat, true);
        EXPECT_EQ(RunAs(*command, element.get()), ScriptCommand::COMMAND_FINISHED);
        EXPECT_FALSE(model->IsMeshVisible(hat));
    }
}

// A fresh play command restarts the first animation once at normal speed
// and does not wait.
TEST_F(AnimationCommandTest, AFreshPlayCommandStartsOnceAtNormalSpeedWithoutWaiting)
{
    CommandPlayAnimation play;
    EXPECT_EQ(play.type.GetInt(), 0);
    EXPECT_EQ(play.loopCount.GetType(), ScriptParameter::TYPE_INT);
    EXPECT_EQ(play.loopCount.GetInt(), 0);
    EXPECT_EQ(play.waitUntilFinished.GetType(), ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(play.waitUntilFinished.GetInt(), 0);
    EXPECT_FLOAT_EQ(play.speed.GetFloat(), 1.0f);
    EXPECT_EQ(RunAs(play, element.get()), ScriptCommand::COMMAND_FINISHED);
    AnimationTracker* walk = element->GetTracker(0);
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->GetSpeed(), 1.0f);
    // The command's default of 0 reaches the tracker unchanged; commands made by Play carry a 1
    // instead.
    EXPECT_EQ(walk->GetLoopCount(), 0);
}

// Registers its own player as the global one, since the switch command falls back to the player
// when no character is named.
class SwitchDollyTest : public ScriptCommandTest
{
protected:
    SwitchDollyTest() { Player::singletonPointer = &player; }
    // Runs before the player member is destroyed, so the global pointer does not outlive the
    // object it points to.
    ~SwitchDollyTest() override { Player::singletonPointer = nullptr; }
    Player player;
};

TEST_F(SwitchDollyTest, ThePlayerTakesTheDollysPlaceAndFacingAndTheDollyIsDisabled)
{
    StateElement dolly("Dolly");
    const float yaw = 1.25f;
    dolly.SetPosition(Vector3(4.0f, 0.5f, -2.0f));
    dolly.SetRotation(Quaternion(Vector3::Y_AXIS, yaw));
    // Both start switched off, so the checks below prove that the command turned them on.
    player.SetEnabled(false);
    player.SetVisible(false);

    CommandSwitchDollyPropToCharacter toPlayer;
    // Neither side is named: the dolly is the owner and the character is the player.
    EXPECT_EQ(RunAs(toPlayer, &dolly), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(player.GetPosition(), Vector3(4.0f, 0.5f, -2.0f));
    EXPECT_NEAR(player.GetCurrentAngleY(), Math::GetAngleY(dolly.GetRotation()), 1e-4f);
    EXPECT_NEAR(player.GetCurrentAngleY(), yaw, 1e-4f);
    EXPECT_TRUE(player.IsEnabled());
    EXPECT_TRUE(player.IsVisible());
    EXPECT_FALSE(dolly.IsEnabled());
    // Exactly one event: the dolly is disabled once and was not switched on or off along the way.
    EXPECT_EQ(dolly.Count(GameEvent::TYPE_ENABLED_CHANGED), 1);
}

TEST_F(SwitchDollyTest, ARealDollyHandsItsPlaceAndFacingToThePlayerAndIsDisabled)
{
    DollyProp dolly;
    dolly.SetPosition(Vector3(-3.0f, 1.0f, 6.0f));
    dolly.SetRotation(Quaternion(Vector3::Y_AXIS, -0.5f));
    player.SetEnabled(false);
    CommandSwitchDollyPropToCharacter toPlayer;
    EXPECT_EQ(RunAs(toPlayer, &dolly), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(player.GetPosition(), Vector3(-3.0f, 1.0f, 6.0f));
    // Compares angles by their difference, since the same facing can be written as -0.5 or, one
    // full turn further, as about 5.78.
    EXPECT_NEAR(Math::GetAngleDifference(player.GetCurrentAngleY(), -0.5f), 0.0f, 1e-4f);
    EXPECT_TRUE(player.IsEnabled());
    EXPECT_FALSE(dolly.IsEnabled());
    EXPECT_EQ(dolly.leftIcePick, nullptr);
}

// Another character takes the dolly's place and turn on every axis, is
// enabled and shown, and only then is the dolly disabled; the player stays.
TEST_F(SwitchDollyTest, AnotherCharacterTakesThePlaceAndTurnBeforeTheDollyIsDisabled)
{
    // Declared before the two elements because they keep a reference to it and must not outlive
    // it.
    std::vector<std::string> order;
    class Logged : public StateElement
    {
    public:
        Logged(const char* name, std::vector<std::string>& log_) : StateElement(name), log(log_) {}
        void OnEvent(const GameEvent& event) override
        {
            // Events of other kinds give null and are left out of the log, but are still passed on
            // to the base class below.
            const char* what = event.type == GameEvent::TYPE_ENABLED_CHANGED      ? " enabled changed"
                               : event.type == GameEvent::TYPE_VISIBILITY_CHANGED ? " visibility changed"
                                                                                  : nullptr;
            if (what != nullptr)
                log.push_back(std::string(GetName()) + what);
            StateElement::OnEvent(event);
        }
        std::vector<std::string>& log;
    };
    Logged dolly("Dolly", order);
    Logged character("Character", order);
    // The axis has length 1 (0.1296 + 0.2304 + 0.64) and leans off the vertical, so carrying over
    // only the turn about Y would fail the comparison.
    const Quaternion turn(Vector3(0.36f, 0.48f, 0.8f), 0.7f);
    dolly.SetPosition(Vector3(7.0f, -1.5f, 2.25f));
    dolly.SetRotation(turn);
    character.SetPosition(Vector3(-4.0f, 3.0f, 9.0f));
    character.SetEnabled(false);
    character.SetVisible(false);
    player.SetPosition(Vector3(11.0f, 12.0f, 13.0f));
    // The set-up calls above raise events of their own, which must not count towards the expected
    // order.
    order.clear();

    CommandSwitchDollyPropToCharacter original;
    original.dollyProp.SetGameElement(&dolly);
    original.character.SetGameElement(&character);
    std::unique_ptr<ScriptCommand> toCharacter(original.Copy()); // a copy names both as well
    EXPECT_EQ(RunAs(*toCharacter, nullptr), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(character.GetPosition(), Vector3(7.0f, -1.5f, 2.25f));
    const Quaternion taken = character.GetRotation();
    EXPECT_FLOAT_EQ(taken.x, turn.x);
    EXPECT_FLOAT_EQ(taken.y, turn.y);
    EXPECT_FLOAT_EQ(taken.z, turn.z);
    EXPECT_FLOAT_EQ(taken.w, turn.w);
    EXPECT_EQ(order, (std::vector<std::string>{"Character enabled changed", "Character visibility changed",
                                               "Dolly enabled changed"}));
    EXPECT_TRUE(character.IsEnabled());
    EXPECT_TRUE(character.IsVisible());
    EXPECT_FALSE(dolly.IsEnabled());
    EXPECT_TRUE(dolly.IsVisible()) << "the dolly is only disabled";
    EXPECT_EQ(player.GetPosition(), Vector3(11.0f, 12.0f, 13.0f));
}

// The command must find both sides before it changes either. A missing dolly leaves the character
// as it was, and a missing character leaves the dolly enabled.
TEST_F(SwitchDollyTest, ADollyThatNamesNoElementFailsAndNothingMoves)
{
    StateElement character("Character");
    character.SetPosition(Vector3(1.0f, 2.0f, 3.0f));
    character.SetEnabled(false);
    CommandSwitchDollyPropToCharacter nowhere;
    nowhere.dollyProp.SetGameElement(nullptr);
    nowhere.character.SetGameElement(&character);
    EXPECT_EQ(RunAs(nowhere, nullptr), ScriptCommand::COMMAND_FAILED);
    nowhere.dollyProp.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT); // not a dolly kind
    EXPECT_EQ(RunAs(nowhere, nullptr), ScriptCommand::COMMAND_FAILED);
    EXPECT_EQ(character.GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(character.IsEnabled());
    EXPECT_TRUE(player.IsEnabled());

    CommandSwitchDollyPropToCharacter noCharacter; // the dolly is there, the character is not
    // Set to null on purpose: left alone, this parameter would fall back to the player and the
    // switch would succeed.
    noCharacter.character.SetGameElement(nullptr);
    StateElement dolly("Dolly");
    EXPECT_EQ(RunAs(noCharacter, &dolly), ScriptCommand::COMMAND_FAILED);
    EXPECT_TRUE(dolly.IsEnabled());
    // No event at all shows that the dolly was not disabled and then enabled again.
    EXPECT_TRUE(dolly.events.empty());

    CommandPlayOverlayAnimation overlay; // a value past the list names no animation
    overlay.animName.SetInt(40, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(RunAs(overlay, nullptr), ScriptCommand::COMMAND_FINISHED);
}

// The player's figure with three of the overlays, the first of the list among them.
const std::vector<PlayerFigure::Clip>& OverlayClips()
{
    // A static local, so the reference returned stays valid after the call.
    static const std::vector<PlayerFigure::Clip> clips = {{"overlay_anim", 1.0f}, {"lean_left_overlay", 1.0f}, {"look_down_overlay", 1.0f}};
    return clips;
}

class OverlayCommandTest : public PlayerFigureTest
{
protected:
    OverlayCommandTest() : PlayerFigureTest(OverlayClips()) {}
    // Finds the overlay by name on the player's model, and gives null when it is not active. The
    // tests look it up anew for each check.
    AnimationSystem::OverlaySequence* Overlay(const char* name) const
    {
        return AnimationSystem::Instance().GetActiveOverlay(player->GetModel(), name);
    }
    static CommandPlayOverlayAnimation Command(int action, int animation, float blendTime)
    {
        CommandPlayOverlayAnimation command;
        command.action.SetInt(action, ScriptParameter::TYPE_ENUMERATION);
        command.animName.SetInt(animation, ScriptParameter::TYPE_ENUMERATION);
        command.blendTime.SetFloat(blendTime);
        return command;
    }
};

// Action 0 blends the chosen overlay in over the blend time; any other action
// blends it out over its own, the other overlay untouched.
TEST_F(OverlayCommandTest, StartAndStopBlendTheChosenOverlayOverTheirTimes)
{
    // Action, overlay and blend time are all given by the helper. The enumeration value has to
    // lead to the clip of the matching name, which the lookup below confirms.
    CommandPlayOverlayAnimation lean = Command(0, PlayerAnimationController::OVERLAYANIM_LEAN_LEFT, 0.5f);
    EXPECT_EQ(lean.Execute(), ScriptCommand::COMMAND_FINISHED);
    ASSERT_NE(Overlay("lean_left_overlay"), nullptr);
    EXPECT_FLOAT_EQ(Overlay("lean_left_overlay")->easeInTotalTime, 0.5f);
    EXPECT_EQ(Overlay("look_down_overlay"), nullptr);
    CommandPlayOverlayAnimation look = Command(0, PlayerAnimationController::OVERLAYANIM_LOOK_DOWN, 0.25f);
    look.Execute();
    ASSERT_NE(Overlay("look_down_overlay"), nullptr);
    EXPECT_FLOAT_EQ(Overlay("look_down_overlay")->easeInTotalTime, 0.25f);

    // The blend time differs from the 0.5 used for the start, so the ease-out time can only have
    // come from this command.
    CommandPlayOverlayAnimation stopLean = Command(1, PlayerAnimationController::OVERLAYANIM_LEAN_LEFT, 0.75f);
    EXPECT_EQ(stopLean.Execute(), ScriptCommand::COMMAND_FINISHED);
    // A stopped overlay is still found here, because no time has passed since the stop and it is
    // only blending out.
    EXPECT_TRUE(Overlay("lean_left_overlay")->stopping);
    EXPECT_FLOAT_EQ(Overlay("lean_left_overlay")->easeOutTotalTime, 0.75f);
    EXPECT_FALSE(Overlay("look_down_overlay")->stopping);
    CommandPlayOverlayAnimation stopLook = Command(2, PlayerAnimationController::OVERLAYANIM_LOOK_DOWN, 0.125f);
    stopLook.Execute();
    EXPECT_TRUE(Overlay("look_down_overlay")->stopping) << "any action but 0 stops";
    EXPECT_FLOAT_EQ(Overlay("look_down_overlay")->easeOutTotalTime, 0.125f);

    CommandPlayOverlayAnimation first = Command(0, PlayerAnimationController::OVERLAYANIM_OVERLAY_ANIM, 1.0f);
    first.Execute();
    ASSERT_NE(Overlay("overlay_anim"), nullptr) << "the first of the list is an overlay too";
    EXPECT_FLOAT_EQ(Overlay("overlay_anim")->easeInTotalTime, 1.0f);
}

} // namespace
