// The trigger registration commands and spawning: who a trigger watches and
// tells, and a prepared element brought into play at another's place.
#include "Game/GameElements/PickItem.h"
#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Game/Script/ScriptCommands/CommandRegisterAtTrigger.h"
#include "Game/Script/ScriptCommands/CommandSpawnGameElement.h"
#include "Game/Script/ScriptCommands/CommandUnRegisterAtTrigger.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Game/Script/ScriptTestClasses.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using ScriptTest::Journal;
using ScriptTest::TestCommand;
using Entries = std::vector<std::string>;

// Gives the tests a trigger whose scripts write to the shared Journal, a way to run a command as
// if from an element's script, and helpers to read the outcome. Events are checked by moving the
// player, updating the trigger and taking the entries; plain registrations are counted directly in
// the trigger's registry.
class TriggerRegistrationTest : public PlayerTest
{
protected:
    // The journal is static and shared between tests, so it is emptied on both sides of each one.
    TriggerRegistrationTest() { Journal::Clear(); }
    ~TriggerRegistrationTest() override { Journal::Clear(); }

    // A box of half size 2 at the origin whose scripts note enter (1),
    // leave (2) and inside (3).
    static std::unique_ptr<TriggerElement> MakeTrigger(const char* name)
    {
        auto trigger = std::make_unique<TriggerElement>();
        trigger->SetName(name);
        trigger->SetScale(Vector3(2, 2, 2));
        const GameEvent::Type types[] = {GameEvent::TYPE_TRIGGERENTER, GameEvent::TYPE_TRIGGERLEAVE,
                                         GameEvent::TYPE_TRIGGERINSIDE};
        // The position in the array gives the number that is noted: enter writes "exec 1", leave
        // "exec 2" and inside "exec 3". Reordering the types would change what every expected list
        // below means.
        for (int i = 0; i < 3; ++i)
        {
            auto* script = new Script();
            script->SetEventType(types[i]);
            script->AddCommand(new TestCommand(i + 1, ScriptCommand::COMMAND_FINISHED));
            trigger->script.AddScript(script);
        }
        return trigger;
    }
    static ScriptCommand::CommandResult RunAs(ScriptCommand& command, GameElement* owner)
    {
        // Makes the owner the active element while the command runs, which is what its "this
        // element" parameters refer to. The pop has to follow each push, or later commands would
        // run under the wrong owner. The owner may be null when the command names all its elements
        // itself.
        Script::PushActive(nullptr, owner);
        const ScriptCommand::CommandResult result = command.Execute();
        Script::PopActive();
        return result;
    }
    void MovePlayer(TriggerElement& trigger, const Vector3& to)
    {
        // The position has to be set before the update, because the trigger notices entering,
        // staying and leaving when it is updated.
        player->SetPosition(to);
        trigger.Update(0.1f);
    }
    static Entries Take()
    {
        // Hands out the entries and empties the journal, so each check sees only what happened
        // since the last one.
        Entries entries = Journal::entries;
        Journal::entries.clear();
        return entries;
    }
    static size_t Watched(const TriggerShape& trigger)
    {
        // Adds up the watched elements over all notify entries. An element registered for two
        // notified elements would count twice.
        size_t n = 0;
        for (const TriggerShape::NotifyEntry& entry : trigger.GetRegistry())
            n += entry.elements.size();
        return n;
    }
};

// With no parameter set, the command takes the trigger that runs it as the one to register at and
// the player as the one to watch.
TEST_F(TriggerRegistrationTest, TheDefaultsInATriggersOwnScriptReportThePlayersNextEntry)
{
    auto trigger = MakeTrigger("Gate");
    // At x = 9 the player is well outside the box, which reaches 2 from the origin, so the move to
    // the origin is a real entry.
    player->SetPosition(Vector3(9, 0, 0));
    CommandRegisterAtTrigger command;
    EXPECT_EQ(RunAs(command, trigger.get()), ScriptCommand::COMMAND_FINISHED);
    MovePlayer(*trigger, Vector3::ZERO);
    // A single update on entering gives both events, first enter and then inside.
    EXPECT_EQ(Take(), (Entries{"exec 1", "exec 3"}));
}

// Here "this element" is the trigger itself. The command still reports success, but the registry
// stays empty.
TEST_F(TriggerRegistrationTest, ThisElementAsTheWatchedOneRegistersNothing)
{
    auto trigger = MakeTrigger("Gate");
    CommandRegisterAtTrigger command;
    command.triggeringGameElement.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    EXPECT_EQ(RunAs(command, trigger.get()), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(Watched(*trigger), 0u);
}

// The same list, with a non-trigger between two triggers, is run twice: first without a notify
// element, then with one.
TEST_F(TriggerRegistrationTest, WithoutANotifyElementTheCommandFailsAtTheFirstNonTrigger)
{
    auto first = MakeTrigger("First");
    auto third = MakeTrigger("Third");
    TriggerTest::Walker walker("Walker");
    CommandRegisterAtTrigger command;
    command.observingTrigger.SetGameElements({first.get(), &walker, third.get()});
    EXPECT_EQ(RunAs(command, first.get()), ScriptCommand::COMMAND_FAILED);
    // The list is worked through in order and nothing is taken back on failure: the first trigger
    // keeps its registration, the third is never reached.
    EXPECT_EQ(Watched(*first), 1u);
    EXPECT_EQ(Watched(*third), 0u);
    int field = 0;
    EXPECT_STREQ(command.Validate(nullptr, field).c_str(), "CL2|'Walker' is not a trigger-element");

    // A named notify element skips the non-trigger and goes on.
    TriggerTest::Recorder told("Told");
    // Only the notify element changes. The walker is now passed over, so the third trigger gets
    // its registration and the command succeeds.
    command.gameElementToNotify.SetGameElement(&told);
    EXPECT_EQ(RunAs(command, first.get()), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(Watched(*third), 1u);
}

// Unregisters the player while it stands inside the trigger, so the events still to come have to
// stop as well as new entries.
TEST_F(TriggerRegistrationTest, UnregisteringThePlayerInsideEndsItsInsideAndLeaveEvents)
{
    auto trigger = MakeTrigger("Gate");
    player->SetPosition(Vector3(9, 0, 0));
    CommandRegisterAtTrigger registering;
    RunAs(registering, trigger.get());
    MovePlayer(*trigger, Vector3::ZERO);
    MovePlayer(*trigger, Vector3(0.5f, 0, 0));
    // The first move gives enter and inside, the second inside alone. This shows the player was
    // watched and inside before it is unregistered.
    ASSERT_EQ(Take(), (Entries{"exec 1", "exec 3", "exec 3"}));
    CommandUnRegisterAtTrigger unregistering;
    EXPECT_EQ(RunAs(unregistering, trigger.get()), ScriptCommand::COMMAND_FINISHED);
    // Had the player still been registered, staying would note "exec 3" and then leaving "exec 2".
    MovePlayer(*trigger, Vector3(0.5f, 0, 0));
    MovePlayer(*trigger, Vector3(9, 0, 0));
    EXPECT_EQ(Take(), Entries{});
}

// The place to spawn at is not set, so the command uses the element that runs it, here the enemy.
TEST_F(TriggerRegistrationTest, APickupSpawnedAtADeadEnemyLiesAboveItsLastGroundTurnedAsTheEnemy)
{
    SphereEnemy enemy;
    enemy.SetPosition(Vector3(3, -5, 3)); // fallen below its last ground
    enemy.lastLegalPosition = Vector3(3, 1, 3);
    const Quaternion facing(Vector3::Y_AXIS, 1.0f);
    enemy.SetRotation(facing);
    // Counts the init events on the way through and passes every event on, so the pickup still
    // reacts as it normally would.
    struct Initialised : PickItem
    {
        void OnEvent(const GameEvent& event) override
        {
            inits += event.type == GameEvent::TYPE_INIT ? 1 : 0;
            PickItem::OnEvent(event);
        }
        int inits = 0;
    } item;
    // The prepared state of an element waiting to be spawned. Starting it switched off and hidden
    // lets the checks below show that the command turns both on.
    item.SetEnabled(false);
    item.SetVisible(false);
    CommandSpawnGameElement command;
    command.spawnWhichGameElement.SetGameElement(&item);
    command.spawnOffsetY.SetFloat(0.5f);
    EXPECT_EQ(RunAs(command, &enemy), ScriptCommand::COMMAND_FINISHED);
    // The last ground at y = 1 plus the offset 0.5 gives 1.5; the enemy's own height of -5 plays
    // no part.
    EXPECT_EQ(item.GetPosition(), Vector3(3.0f, 1.5f, 3.0f));
    EXPECT_EQ(item.GetRotation(), facing);
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_TRUE(item.IsVisible());
    // Spawning sends the init event exactly once.
    EXPECT_EQ(item.inits, 1);
    EXPECT_TRUE(item.HasStatus(GameElement::STATUS_INITIALIZED));
    EXPECT_TRUE(item.HasStartStatus(GameElement::STATUS_INITIALIZED));
}

// Only a pickup at an enemy goes to the enemy's last ground; every other pair
// goes to the place itself, raised by the offset alone.
TEST_F(TriggerRegistrationTest, TheSpawnPositionIsTheEnemysLastGroundOnlyForAPickupAtAnEnemy)
{
    SphereEnemy enemy;
    enemy.SetPosition(Vector3(3, -5, -7));
    // Differs from the enemy's position in all three coordinates, so the checks show that the
    // whole point is used and not just its height.
    enemy.lastLegalPosition = Vector3(2, 1, -6);
    const Quaternion enemyFacing(Vector3::Y_AXIS, 1.0f);
    enemy.SetRotation(enemyFacing);
    TriggerTest::Walker post("Post", Vector3(-4, 2, 6));
    const Quaternion postFacing(Vector3::Y_AXIS, -0.5f);
    post.SetRotation(postFacing);
    // Each expected height is that of the place plus 0.25: 1 gives 1.25 at the last ground, 2
    // gives 2.25 at the post, and -5 gives -4.75 at the enemy itself.
    const struct
    {
        bool pickup, atEnemy;
        Vector3 expected;
    } cases[] = {{true, true, Vector3(2, 1.25f, -6)},
                 {true, false, Vector3(-4, 2.25f, 6)},
                 {false, true, Vector3(3, -4.75f, -7)},
                 {false, false, Vector3(-4, 2.25f, 6)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pickup " << c.pickup << ", at the enemy " << c.atEnemy);
        PickItem item;
        TriggerTest::Walker crate("Crate");
        GameElement* spawned = c.pickup ? static_cast<GameElement*>(&item) : &crate;
        CommandSpawnGameElement command;
        command.spawnWhichGameElement.SetGameElement(spawned);
        command.spawnAtGameElement.SetGameElement(c.atEnemy ? static_cast<GameElement*>(&enemy) : &post);
        command.spawnOffsetY.SetFloat(0.25f);
        // Both elements are named in the command, so it needs no owner.
        EXPECT_EQ(RunAs(command, nullptr), ScriptCommand::COMMAND_FINISHED);
        EXPECT_EQ(spawned->GetPosition(), c.expected);
        // The rotation comes from the place in all four cases, even where the position comes from
        // the enemy's last ground.
        EXPECT_EQ(spawned->GetRotation(), c.atEnemy ? enemyFacing : postFacing);
    }

    // Nothing to spawn, or no place: nothing moves or shows.
    TriggerTest::Walker hidden("Hidden", Vector3(5, 6, 7));
    hidden.SetEnabled(false);
    hidden.SetVisible(false);
    CommandSpawnGameElement noPlace;
    noPlace.spawnWhichGameElement.SetGameElement(&hidden);
    // A place set to null is not the same as one left unset: the post runs this command, yet the
    // hidden element is not moved to it.
    noPlace.spawnAtGameElement.SetGameElement(nullptr);
    EXPECT_EQ(RunAs(noPlace, &post), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(hidden.GetPosition(), Vector3(5, 6, 7));
    EXPECT_FALSE(hidden.IsEnabled());
    EXPECT_FALSE(hidden.IsVisible());
    EXPECT_FALSE(hidden.HasStatus(GameElement::STATUS_INITIALIZED));
}

// Both members belong to the group "Place" and differ only in x, 1 against 2, so the final
// position tells which one was used.
TEST_F(TriggerRegistrationTest, AGroupPlaceUsesItsFirstElement)
{
    Cast* cast = CastManager::Instance().CreateCast(String("SpawnPlaces"), String(""), Cast::GROUP_GAMESTATE);
    TriggerTest::Walker first("", Vector3(1, 0, 0));
    TriggerTest::Walker second("", Vector3(2, 0, 0));
    cast->AddMember(&first, "Place|A", false, false);
    cast->AddMember(&second, "Place|B", false, false);
    TriggerTest::Walker spawned("Spawned");
    CommandSpawnGameElement command;
    command.spawnWhichGameElement.SetGameElement(&spawned);
    command.spawnAtGameElement.SetString("SpawnPlaces|Place", ScriptParameter::TYPE_GROUP);
    EXPECT_EQ(RunAs(command, &spawned), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(spawned.GetPosition(), Vector3(1, 0, 0));
    // The members are locals of this test, so they are taken out of the cast before they go out of
    // scope. The cast itself belongs to the manager and is destroyed by name.
    cast->RemoveMember(&first);
    cast->RemoveMember(&second);
    CastManager::Instance().DestroyCast(String("SpawnPlaces"));
}

} // namespace
