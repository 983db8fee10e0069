// The scripted trigger: scripts run on its own trigger events, the player is
// registered at start-up unless the trigger was restored from a save, the
// player can be dropped on leaving, and a linked camera is cut in on entry
// and out on leaving.
#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Game/Player/PlayerControls.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/GenericFactory.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Game/Script/ScriptTestClasses.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using ScriptTest::Journal;
using ScriptTest::TestCommand;
using Entries = std::vector<std::string>;

// Builds triggers whose scripts write "exec" and their number to a shared journal, then moves the
// player and compares the journal with what should have run. Number 1 stands for the init event, 2
// for finished loading, 3 for entering and 4 for leaving.
class TriggerElementTest : public PlayerTest
{
protected:
    // The journal is static, so it is emptied on both sides of a test to keep entries from passing
    // between tests.
    TriggerElementTest() { Journal::Clear(); }
    ~TriggerElementTest() override { Journal::Clear(); }

    // A box of half size 2 at the origin with a script per event type, each
    // running the command of that number.
    std::unique_ptr<TriggerElement> MakeTrigger(const char* name)
    {
        auto trigger = std::make_unique<TriggerElement>();
        trigger->SetName(name);
        // The scale is the box's half size: the tests' position of x 9 is well outside, the origin
        // inside.
        trigger->SetScale(Vector3(2, 2, 2));
        AddScript(*trigger, GameEvent::TYPE_INIT, 1);
        AddScript(*trigger, GameEvent::TYPE_FINISHED_LOADING, 2);
        AddScript(*trigger, GameEvent::TYPE_TRIGGERENTER, 3);
        AddScript(*trigger, GameEvent::TYPE_TRIGGERLEAVE, 4);
        return trigger;
    }
    static void AddScript(TriggerElement& trigger, GameEvent::Type type, int id)
    {
        auto* script = new Script();
        script->SetEventType(type);
        // The command reports itself finished at once, so a script runs through within the event
        // that starts it.
        script->AddCommand(new TestCommand(id, ScriptCommand::COMMAND_FINISHED));
        trigger.script.AddScript(script);
    }
    void MovePlayer(TriggerElement& trigger, const Vector3& to)
    {
        // Setting the position alone raises no event; the trigger compares the player's place with
        // its shape in Update.
        player->SetPosition(to);
        trigger.Update(0.1f);
    }
    static Entries Take()
    {
        // Copied before the clearing, so each call returns just what ran since the call before.
        Entries entries = Journal::entries;
        Journal::entries.clear();
        return entries;
    }
};

TEST_F(TriggerElementTest, MadeByTheFactoryWithItsComponentsAndPriority)
{
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("TriggerElement", true));
    ASSERT_NE(made, nullptr);
    // The factory hands out the base class; the cast proves that the name gave the right concrete
    // type.
    auto* trigger = dynamic_cast<TriggerElement*>(made.get());
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->GetPriority(), 10);
    // The general getters must lead to the trigger's own members, since other code reaches
    // scripts, flags and counter through them.
    EXPECT_EQ(trigger->GetScripts(), &trigger->script);
    EXPECT_EQ(trigger->GetFlags(), &trigger->flags);
    EXPECT_EQ(trigger->GetCounter(), &trigger->counter);
    EXPECT_EQ(trigger->GetType(), TriggerShape::TYPE_BOX);
    EXPECT_EQ(trigger->GetAllowedTypes(), 63);
}

// A trigger watches only what is registered with it. The player walks in unnoticed first, and is
// then registered by hand, as a script command would do it.
TEST_F(TriggerElementTest, WithoutRegistrationOrLinkNothingHappensUntilAScriptRegisters)
{
    auto trigger = MakeTrigger("Plain");
    player->SetPosition(Vector3(9, 0, 0));
    trigger->OnEvent(GameEvent(GameEvent::TYPE_INIT));
    EXPECT_EQ(Take(), Entries{"exec 1"});
    MovePlayer(*trigger, Vector3::ZERO);
    EXPECT_EQ(Take(), Entries{});
    ScriptParameter who;
    who.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    // The trigger is given as its own notify element, so the enter and leave events reach its own
    // scripts.
    trigger->RegisterNotify(trigger.get(), who);
    MovePlayer(*trigger, Vector3(9, 0, 0));
    MovePlayer(*trigger, Vector3::ZERO);
    // The player stood inside when registered, which counts as the starting state and raises no
    // enter event. The first thing seen is therefore the leaving, then the entry.
    EXPECT_EQ(Take(), (Entries{"exec 4", "exec 3"})) << "registered where it stood, inside";
}

// The registry is saved by name. A notify element without a name cannot be found again, but its
// entries still take up room in the stream and have to be read past, or all that follows would be
// read from the wrong place.
TEST_F(TriggerElementTest, AnUnnamedTriggersSaveDataIsReadInStepAfterItsEmptyName)
{
    // Both walkers outlive the original trigger, so that the reader can find them by name.
    TriggerTest::Walker walker("Walker", Vector3(9, 0, 0));
    TriggerTest::Walker other("Other", Vector3(8, 0, 0));
    TriggerTest::BinarySave save;
    {
        auto original = MakeTrigger(nullptr);
        // The trigger itself, unnamed, is written as an empty name with its entries.
        original->RegisterNotify(original.get(), &walker);
        // Two entries under the unnamed element, so skipping just one would already put the reader
        // out of step.
        original->RegisterNotify(original.get(), &other);
        original->RegisterNotify(&walker, &other);
        original->flags.SetFlag(3, true);
        original->counter.Set(5);
        save = TriggerTest::BinarySave::Make([&](BinarySerializer& writer)
                                             { original->SerializeSaveData(&writer, nullptr); });
    }
    auto restored = MakeTrigger(nullptr);
    // The flag and the counter check the reading as well: they come out right only if the stream
    // was followed correctly.
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored->SerializeSaveData(&reader, nullptr); }));
    EXPECT_TRUE(restored->flags.GetFlag(3));
    EXPECT_EQ(restored->counter.Get(), 5u);
    // The group of the unnamed trigger is dropped, and the one of "Walker" arrives whole with its
    // single entry "Other".
    ASSERT_EQ(restored->GetRegistry().size(), 1u) << "the named notify element after the unnamed one";
    EXPECT_EQ(restored->GetRegistry()[0].notify, &walker);
    ASSERT_EQ(restored->GetRegistry()[0].elements.size(), 1u);
    EXPECT_EQ(restored->GetRegistry()[0].elements[0].triggeringGameElement, &other);
}

// A restored trigger has had its start-up before the save. The init and finished-loading events
// that follow a load must neither run the scripts again nor register the player a second time, but
// only this once.
TEST_F(TriggerElementTest, ARestoredTriggerSkipsItsStartUpScriptsAndKeepsTheSavedRegistry)
{
    TriggerTest::Walker walker("Walker", Vector3(9, 0, 0));
    TriggerTest::BinarySave save;
    {
        auto original = MakeTrigger("Saved");
        original->registerPlayerOnInit = true;
        // The init event registers the player, so the player's entry comes before the walker's in
        // the saved registry.
        original->OnEvent(GameEvent(GameEvent::TYPE_INIT));
        original->RegisterNotify(original.get(), &walker);
        original->flags.SetFlag(3, true);
        original->counter.Set(5);
        player->SetPosition(Vector3(9, 0, 0));
        Take();
        save = TriggerTest::BinarySave::Make([&](BinarySerializer& writer)
                                             { original->SerializeSaveData(&writer, "Saved"); });
    }
    // It has the same name as the original, which is gone by now, so the saved notify name "Saved"
    // leads to this trigger.
    auto restored = MakeTrigger("Saved");
    // Set here too: without it the player would not be registered on init anyway, and the check
    // for a double entry would be empty.
    restored->registerPlayerOnInit = true;
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored->SerializeSaveData(&reader, "Saved"); }));
    EXPECT_TRUE(restored->flags.GetFlag(3));
    EXPECT_EQ(restored->counter.Get(), 5u);
    Take(); // what the flag and counter said when they were set
    restored->OnEvent(GameEvent(GameEvent::TYPE_INIT));
    // This second start-up event ends the restored state; the two marks checked further down are
    // cleared by then.
    restored->OnEvent(GameEvent(GameEvent::TYPE_FINISHED_LOADING));
    EXPECT_EQ(Take(), Entries{});
    ASSERT_EQ(restored->GetRegistry().size(), 1u);
    const auto& entries = restored->GetRegistry()[0].elements;
    ASSERT_EQ(entries.size(), 2u) << "the player is not registered again";
    // The order of the entries is kept as it was saved.
    EXPECT_EQ(entries[0].triggeringGameElement, player);
    EXPECT_EQ(entries[1].triggeringGameElement, &walker);
    EXPECT_FALSE(restored->lockRegistration);
    EXPECT_FALSE(restored->isSerializingFromSaveGame);

    MovePlayer(*restored, Vector3::ZERO);
    // The saved entry has the player outside, so stepping in is a real entry and runs script 3.
    EXPECT_EQ(Take(), Entries{"exec 3"});
    restored->OnEvent(GameEvent(GameEvent::TYPE_INIT));
    EXPECT_EQ(Take(), Entries{"exec 1"}) << "later events reach the scripts";
}

TEST_F(TriggerElementTest, UnregisterOnLeaveRunsTheEnterScriptsOnce)
{
    auto trigger = MakeTrigger("Once");
    trigger->registerPlayerOnInit = true;
    trigger->unregisterPlayerOnTriggerLeave = true;
    // The player starts outside, so the first step in counts as an entry.
    player->SetPosition(Vector3(9, 0, 0));
    trigger->OnEvent(GameEvent(GameEvent::TYPE_INIT));
    Take();
    // Three passes in and out, of which only the first is seen: leaving removes the player from
    // the registry, and nothing registers it again.
    for (int pass = 0; pass < 3; ++pass)
    {
        MovePlayer(*trigger, Vector3::ZERO);
        MovePlayer(*trigger, Vector3(9, 0, 0));
    }
    EXPECT_EQ(Take(), (Entries{"exec 3", "exec 4"}));
    // With its last entry gone the notify element is removed as well; no empty group stays behind.
    EXPECT_TRUE(trigger->GetRegistry().empty());
}

TEST_F(TriggerElementTest, ALinkedCameraIsCutInOnEntryAndOutOnLeaving)
{
    // The trigger finds the camera element by this name when the player enters, so it has to exist
    // by then.
    auto cameraElement = std::make_unique<CameraElement>();
    cameraElement->SetName("TriggerCam");
    cameraElement->Create();
    CameraManager& cameras = CameraManager::Instance();
    RegisterCamera(Player::CAMERA_DEFAULT);
    player->PushCamera(Player::CAMERA_DEFAULT, false, 0.0f, 0);
    // The default camera must be the active one beforehand, or its return on leaving would mean
    // nothing.
    ASSERT_EQ(cameras.GetActiveCamera(true), CameraOf(Player::CAMERA_DEFAULT));

    auto trigger = MakeTrigger("Linked");
    // registerPlayerOnInit is left alone: the link by itself is enough to have the player watched.
    trigger->isLinkedToCameraElement = true;
    trigger->linkedToCameraElement = String("TriggerCam");
    player->SetPosition(Vector3(9, 0, 0));
    trigger->OnEvent(GameEvent(GameEvent::TYPE_INIT));
    ASSERT_EQ(trigger->GetRegistry().size(), 1u) << "the link registers the player";

    PlayerControls& controls = PlayerBaseState::playerControls;
    // The stick is held to one side and the stored steering direction set to zero. When the player
    // hears of a camera switch it stores the stick's direction, so an x of 1 afterwards shows that
    // it was told.
    mapper.values[PlayerControls::ACTION_STICK_X] = 1.0f;
    controls.cameraSwitchSteeringDir = Vector2(0.0f, 0.0f);
    MovePlayer(*trigger, Vector3::ZERO);
    EXPECT_EQ(cameras.GetActiveCamera(false), cameraElement->GetCamera()) << "a cut: no blend";
    EXPECT_EQ(cameras.GetActiveCameraImportance(), 0);
    EXPECT_TRUE(cameraElement->active);
    EXPECT_EQ(controls.cameraSwitchSteeringDir.x, 1.0f) << "the player was told";

    // Set back to zero, so that the same sign can be looked for again on leaving.
    controls.cameraSwitchSteeringDir = Vector2(0.0f, 0.0f);
    MovePlayer(*trigger, Vector3(9, 0, 0));
    EXPECT_EQ(cameras.GetActiveCamera(false), CameraOf(Player::CAMERA_DEFAULT));
    // The linked camera must leave the stack altogether and not just lie below the default one,
    // where it could come up again later.
    EXPECT_FALSE(cameras.IsCameraOnStack(cameraElement->GetCamera()));
    EXPECT_FALSE(cameraElement->active);
    EXPECT_EQ(controls.cameraSwitchSteeringDir.x, 1.0f);

    // A link that names no camera element leaves the camera alone.
    TriggerTest::Walker notACamera("NotACamera");
    // An element of this name exists but is not a camera, so finding the name is not enough; its
    // type counts too.
    trigger->linkedToCameraElement = String("NotACamera");
    MovePlayer(*trigger, Vector3::ZERO);
    EXPECT_EQ(cameras.GetActiveCamera(false), CameraOf(Player::CAMERA_DEFAULT));
    // Changed while the player is inside, so the leaving has to cope with a name that nothing
    // bears.
    trigger->linkedToCameraElement = String("Nobody");
    MovePlayer(*trigger, Vector3(9, 0, 0));
    EXPECT_EQ(cameras.GetActiveCamera(false), CameraOf(Player::CAMERA_DEFAULT));
    // Script 1 comes from the init event, followed by a pair of enter and leave for the good link
    // and another for the bad ones.
    EXPECT_EQ(Take(), (Entries{"exec 1", "exec 3", "exec 4", "exec 3", "exec 4"})) << "scripts run all the same";
    // The controls are static and outlive the test, so the direction is put back.
    controls.cameraSwitchSteeringDir = Vector2(0.0f, 0.0f);
}

TEST_F(TriggerElementTest, ResetEmptiesTheRegistryAndTheComponents)
{
    auto trigger = MakeTrigger("Reset");
    trigger->registerPlayerOnInit = true;
    trigger->OnEvent(GameEvent(GameEvent::TYPE_INIT));
    // The registry, a flag and the counter are all filled first, so each of the checks after the
    // reset has something to lose.
    trigger->flags.SetFlag(1, true);
    trigger->counter.Set(2);
    trigger->Reset();
    EXPECT_TRUE(trigger->GetRegistry().empty());
    EXPECT_EQ(trigger->flags.GetFlags(), 0u);
    EXPECT_EQ(trigger->counter.Get(), 0u);
}

// The level keys in the trigger's own section around the shape's; the camera
// element is a key only while the link is set, and a change of the link tells
// the editor. The save data, too, is in the trigger's section.
TEST_F(TriggerElementTest, TheLevelKeysReachTheirMembersAndTheCameraKeyComesWithTheLink)
{
    using SerializationTest::StringFile;
    // An ascii reader that records the hints given during reading, which is how an editor hears
    // that a key's change matters.
    struct HintedReader : AsciiSerializer
    {
        explicit HintedReader(File* file) : AsciiSerializer(file, false) {}
        void Hint(const char* key, const char* hint) override { hints.push_back(std::string(key) + ": " + hint); }
        Entries hints;
    };
    const struct
    {
        // Each switch is on in one case and off in the other, so a value left at its default would
        // fail one of them.
        bool linked, registerOnInit, unregisterOnLeave;
    } cases[] = {{true, false, true}, {false, true, false}};
    CameraElement camera;
    camera.SetName("Cam A");
    for (const auto& c : cases)
    {
        TriggerElement written;
        written.SetScale(Vector3(1.5f, 2.5f, 3.5f));
        written.isLinkedToCameraElement = c.linked;
        // The name is set in both cases; if its key is not in the text, that is due to the link
        // being off and not to an empty name.
        written.linkedToCameraElement = String("Cam A");
        written.registerPlayerOnInit = c.registerOnInit;
        written.unregisterPlayerOnTriggerLeave = c.unregisterOnLeave;
        StringFile file;
        {
            AsciiSerializer writer(&file, true);
            written.Serialize(&writer, "Trig");
        }
        // rfind with position 0 can match only at the very start, so this checks the text's
        // opening, with the shape's section inside the trigger's.
        EXPECT_EQ(file.text.rfind("[TriggerElement] \"Trig\"\n{\n", 0), 0u) << "the trigger's section around the rest";
        EXPECT_EQ(file.text.find("\"Camera-Element\"") != std::string::npos, c.linked) << c.linked;
        TriggerElement read;
        StringFile input(file.text);
        HintedReader reader(&input);
        read.Serialize(&reader, "Trig");
        EXPECT_EQ(read.GetScale(), Vector3(1.5f, 2.5f, 3.5f)) << "the shape's keys";
        EXPECT_EQ(read.isLinkedToCameraElement, c.linked);
        EXPECT_EQ(read.registerPlayerOnInit, c.registerOnInit);
        EXPECT_EQ(read.unregisterPlayerOnTriggerLeave, c.unregisterOnLeave);
        // A new trigger has no link. Reading true is therefore a change and gives one hint,
        // reading false is none.
        EXPECT_EQ(reader.hints, c.linked ? Entries{"Link To Camera-Element: changed"} : Entries{});
        if (c.linked)
        {
            // The name read from the text leads to the living camera element.
            EXPECT_EQ(read.GetLinkedCameraElement(), &camera);
        }

        StringFile save;
        {
            AsciiSerializer writer(&save, true);
            written.SerializeSaveData(&writer, "Trig");
        }
        EXPECT_EQ(save.text.rfind("[TriggerElement] \"Trig\"\n{\n", 0), 0u);
    }
}

// A reset starts a script that was left waiting from its first command again.
TEST_F(TriggerElementTest, AResetStartsAWaitingScriptFromItsFirstCommand)
{
    auto trigger = std::make_unique<TriggerElement>();
    auto* script = new Script();
    script->SetEventType(GameEvent::TYPE_TRIGGERENTER);
    script->AddCommand(new TestCommand(5, ScriptCommand::COMMAND_FINISHED));
    // This command never finishes, so the script stops here and stays waiting, with command 5
    // already behind it.
    script->AddCommand(new TestCommand(6, ScriptCommand::COMMAND_NOTYETFINISHED));
    trigger->script.AddScript(script);
    trigger->OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER));
    EXPECT_EQ(Take(), (Entries{"exec 5", "exec 6"}));
    trigger->Reset();
    trigger->OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER));
    // A script that went on from where it waited would not run command 5 again, so its second
    // "exec 5" proves the restart.
    EXPECT_EQ(Take(), (Entries{"exec 5", "exec 6"}));
}

} // namespace
