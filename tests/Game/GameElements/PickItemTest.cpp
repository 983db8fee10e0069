// Pickups: the prompt for a player who faces the item, the pickup through the
// player's action or at once, the event after the panel, the power-ups, the
// sparkle, the level keys and the save data.
#include "Game/GameElements/PickItem.h"
#include "Game/HUD/HudItems.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/GameElements/PickupFixture.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Script/ScriptTestClasses.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{

using ScriptTest::Journal;
using ScriptTest::TestCommand;
using Entries = std::vector<std::string>;

// The bell's inside script runs a command with this number, which the journal shows as "exec 259".
constexpr int BELL_INSIDE_SCRIPT = 259;

// A bell that notes the item ids its picked-up events carry.
class Bell : public PickItem
{
public:
    // The id and the inside script are set while the bell is built, so both are in place when
    // Place calls Create and sends the init event.
    Bell()
    {
        itemId = PickupTest::BELL;
        // The local name hides the inherited member script, so the member has to be reached
        // through this->script further down.
        auto* script = new Script();
        script->SetEventType(GameEvent::TYPE_TRIGGERINSIDE);
        script->AddCommand(new TestCommand(BELL_INSIDE_SCRIPT, ScriptCommand::COMMAND_FINISHED));
        this->script.AddScript(script);
    }
    void OnEvent(const GameEvent& event) override
    {
        // The event's integer parameter holds the item id. It is noted before the base class
        // handles the event, so the note does not depend on what the base does with it.
        if (event.type == GameEvent::TYPE_ITEM_PICKED_UP)
            pickedUpEvents.push_back(event.parameter.GetInt());
        PickItem::OnEvent(event);
    }
    // One entry per event. Tests compare the whole vector, so an event sent twice would fail as
    // well as a missing one.
    std::vector<int> pickedUpEvents;
};

// The journal is static and outlives a test. Clearing it both before and after keeps the entries
// of one test out of the next.
class PickItemTest : public PickupTest
{
protected:
    PickItemTest() { Journal::Clear(); }
    ~PickItemTest() override { Journal::Clear(); }
    // Copies the entries before clearing them, so a call returns just what was noted since the
    // previous call or clear.
    static Entries Take()
    {
        Entries entries = Journal::entries;
        Journal::entries.clear();
        return entries;
    }
    // One frame of the player and the item; the prompt of the frame before goes.
    void Tick(PickItem& item, float dt = 0.1f)
    {
        // The order matters: the old prompt and its lock go first, then the player gets its frame,
        // then the item is updated with the same time. A prompt seen afterwards therefore comes
        // from this frame.
        ClearPrompt();
        Frame(dt);
        item.Update(dt);
    }
};

// The player stands at the origin and the item at (1, 0, 0), so the direction to it is +X. A
// facing of (0.1, 0, 0.995) gives a dot product of 0.1 and prompts, while 0.0999 does not: the
// limit itself counts as facing. The inside script follows the same limit, so a frame without the
// prompt also runs no script.
TEST_F(PickItemTest, FacingFromADotOfATenthShowsThePromptElseTheScriptsMissTheFrame)
{
    Bell bell;
    Place(bell);
    // Throws away whatever creating and starting the bell may have noted, so the loop sees the
    // entries of its own updates.
    Take();
    struct Case
    {
        float sideways;
        bool prompted;
    };
    // The item lies along +X; the facing's X share is the dot product.
    bell.SetPosition(Vector3(1, 0, 0));
    for (const Case c : {Case{0.1f, true}, Case{0.0999f, false}})
    {
        // Without this the prompt of the first case would still be up and the second could not
        // show that none appears.
        ClearPrompt();
        // The Z share is derived from the X share to keep the facing at length one. Only then is
        // the X share equal to the dot product being tested.
        player->direction = Vector3(c.sideways, 0.0f, std::sqrt(1.0f - c.sideways * c.sideways));
        bell.Update(0.1f);
        EXPECT_EQ(Prompt(), c.prompted ? "Pick up" : "") << c.sideways;
        EXPECT_EQ(Take(), c.prompted ? Entries{"exec 259"} : Entries{}) << c.sideways;
    }
}

// The player's feet are at height 0, so the bell's height is also the difference. At 0.5 the high
// animation is chosen, at 0.49 the low one; the boundary belongs to the high pickup.
TEST_F(PickItemTest, ATargetHalfAUnitAboveThePlayerTakesTheHighPickup)
{
    struct Case
    {
        float height;
        PlayerAnimationController::AnimationId animation;
    };
    for (const Case c : {Case{0.5f, PlayerAnimationController::ANIM_PICKUP_ITEM_HIGH},
                         Case{0.49f, PlayerAnimationController::ANIM_PICKUP_ITEM_LOW}})
    {
        Bell bell;
        Place(bell, c.height);
        Press(true);
        bell.Update(0.1f);
        EXPECT_TRUE(bell.startedPickup);
        EXPECT_TRUE(player->lockedByTrigger);
        // A frame of zero length lets the player begin the action without moving the animation on,
        // so the start animation can still be read.
        Frame(0.0f);
        EXPECT_EQ(player->animationController->GetCurrentStartAnimation(), c.animation) << c.height;
        Press(false);
        // The action has to play out before the next case, which places a new bell for the same
        // player. The lock and the text panel are then removed by hand, since either could get in
        // the way of the next press.
        Frame(1.0f, 2);
        player->lockedByTrigger = false;
        Hud::Instance().EndPickupTextDisplay();
        Hud::Instance().Update(0.0f);
    }
}

// With the animation switched off, a single update handles the press: the item is in the inventory
// and its panel is up without a player frame in between. The picked-up event still waits, which
// delayedEvent shows.
TEST_F(PickItemTest, WithoutTheAnimationThePressTakesTheItemAtOnce)
{
    Bell bell;
    bell.usePickupAnimation = false;
    Place(bell);
    Press(true);
    bell.Update(0.1f);
    EXPECT_TRUE(bell.itemIsPickedUp);
    EXPECT_EQ(PlayerInventory::Instance().GetItemCount(BELL), 1);
    EXPECT_TRUE(Hud::Instance().displayPickupText) << "the panel in the press frame";
    EXPECT_TRUE(bell.delayedEvent);
    // Either there is no registration left or the first one holds no elements; both mean that the
    // trigger no longer has the player inside.
    EXPECT_TRUE(bell.GetRegistry().empty() || bell.GetRegistry()[0].elements.empty()) << "the player is let go";
}

TEST_F(PickItemTest, ThePickedUpEventFollowsThePanelTheInventoryHoldingTheItemMeanwhile)
{
    Bell bell;
    Place(bell);
    Press(true);
    bell.Update(0.1f);
    Press(false);
    // Later steps mean nothing if the action did not start, so this stops the test instead of
    // letting it fail further on.
    ASSERT_TRUE(bell.startedPickup);
    Tick(bell, 0.3f);
    EXPECT_FALSE(bell.itemIsPickedUp) << "before the hand reaches it";
    Tick(bell, 0.2f);
    EXPECT_TRUE(bell.itemIsPickedUp) << "at the sync point";
    EXPECT_FALSE(bell.startedPickup);
    EXPECT_EQ(PlayerInventory::Instance().GetItemCount(BELL), 0);
    Tick(bell, 0.6f);
    EXPECT_EQ(PlayerInventory::Instance().GetItemCount(BELL), 1) << "at the end";
    EXPECT_TRUE(Hud::Instance().persistentTextDisplayed);
    Tick(bell);
    EXPECT_TRUE(bell.pickedUpEvents.empty()) << "the panel is still up";
    // Closing takes three steps: the end is requested, a HUD update of zero length carries it out,
    // and the item's next update finds the panel gone and sends the event.
    Hud::Instance().EndPickupTextDisplay();
    Hud::Instance().Update(0.0f);
    bell.Update(0.1f);
    EXPECT_EQ(bell.pickedUpEvents, std::vector<int>{BELL});
    EXPECT_FALSE(bell.delayedEvent);
}

// The heal happens with the delayed event, not with the press. Until the panel closes the power-up
// sits in the inventory like an ordinary item; afterwards it has been used up and its count is
// gone.
TEST_F(PickItemTest, TheHealthPowerUpHealsAndLeavesNeitherItemNorEvent)
{
    Hud::Instance().CreateItem(Hud::HUD_HEALTH_AND_CHARGE, "PlayerHealthBar");
    ASSERT_NE(Hud::Instance().GetHealthBar(), nullptr);
    // Starting from zero proves that the 2.0 read at the end was set by the heal.
    Hud::Instance().GetHealthBar()->visibleTimer = 0.0f;
    // Life goes from 0.5 to 1.5, which stays below the maximum of 2.0. The expected value is thus
    // the full gain of 1.0 and not the result of a cap.
    player->currentMaximumLife = 2.0f;
    player->currentLife = 0.5f;
    HealthPowerUp powerUp;
    powerUp.usePickupAnimation = false;
    Place(powerUp);
    Press(true);
    powerUp.Update(0.1f);
    EXPECT_EQ(PlayerInventory::Instance().GetItemCount(PlayerInventory::ITEM_HEALTH_POWERUP), 1) << "while the panel shows";
    Hud::Instance().EndPickupTextDisplay();
    Hud::Instance().Update(0.0f);
    powerUp.Update(0.1f);
    EXPECT_FLOAT_EQ(player->currentLife, 1.5f);
    EXPECT_FLOAT_EQ(Hud::Instance().GetHealthBar()->visibleTimer, 2.0f);
    EXPECT_FALSE(PlayerInventory::Instance().HasItem(PlayerInventory::ITEM_HEALTH_POWERUP));
}

// Each item is written with scale 3. The two power-ups come back with 1.5 whatever the text says,
// while the bottle comes back with the 3 that was written.
TEST_F(PickItemTest, TheFixedItemsButTheBottleForceTheirTriggerScaleOnReading)
{
    struct Case
    {
        // Called twice per case, once for the item that is written and once for a fresh one that
        // reads, so nothing can carry over except through the text.
        std::function<PickItem*()> make;
        float scale;
    };
    const std::vector<Case> cases = {{[] { return new HealthPowerUp(); }, 1.5f},
                                     {[] { return new DamagePowerUp(); }, 1.5f},
                                     {[] { return new OxygenBottle(); }, 3.0f}};
    for (const Case& c : cases)
    {
        std::unique_ptr<PickItem> written(c.make());
        written->SetScale(Vector3(3, 3, 3));
        SerializationTest::StringFile file;
        // The second argument chooses the direction: true writes to the file, false reads from it.
        // Serialize is the same call for both.
        AsciiSerializer writer(&file, true);
        written->Serialize(&writer, "Item");
        std::unique_ptr<PickItem> read(c.make());
        SerializationTest::StringFile text(file.text);
        AsciiSerializer reader(&text, false);
        read->Serialize(&reader, "Item");
        EXPECT_EQ(read->GetScale(), Vector3(c.scale, c.scale, c.scale)) << read->GetClassName();
        EXPECT_NE(file.text.find(read->GetClassName()), std::string::npos);
    }
}

// Two things keep the sparkle quiet. A disabled item does not even make its emitter; an enabled
// one makes it but emits only when the camera is nearer than 10, so 10.0 gives no particles and
// 9.9 does.
TEST_F(PickItemTest, TheSparkleRestsWhileDisabledAndFarFromTheCamera)
{
    Camera camera;
    CameraManager::Instance().AddCamera(&camera, String("Sparkle"));
    CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f, 0.0f, 0.0f);
    FastParticleSystem* system = ParticleFxPresets::Instance().GetEffect("PickItem")->GetParticleSystem();
    system->numParticles = 64;
    system->emitterSpeed = 10.0f;
    // A constant life of 10 seconds outlasts the updates here, so a count that does not rise
    // cannot be due to particles dying meanwhile.
    system->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
    Color colors[4];
    system->Create(String(), colors, 0.1f, 0.1f);
    Bell bell;
    Place(bell);
    bell.SetEnabled(false);
    bell.Update(0.5f);
    EXPECT_EQ(bell.emitter, nullptr);
    struct Case
    {
        float distance;
        bool emits;
    };
    bell.SetEnabled(true);
    for (const Case c : {Case{10.0f, false}, Case{9.9f, true}})
    {
        // The bell lies at Z = 1, so adding 1 makes the case's value the real distance: 10.0 puts
        // the camera at Z = 11.
        camera.position = Vector3(0.0f, 0.0f, 1.0f + c.distance);
        const unsigned before = system->GetActiveParticles();
        bell.Update(0.5f);
        EXPECT_NE(bell.emitter, nullptr);
        EXPECT_EQ(system->GetActiveParticles() > before, c.emits) << c.distance;
    }
    // The camera is a local object and the manager was given its address, so it must be taken out
    // before the test returns.
    CameraManager::Instance().RemoveCamera(&camera);
}

// An item without a model can still be taken. Loading fails with a warning while Place creates the
// item, the model stays null, and the press works as usual.
TEST_F(PickItemTest, AMissingModelIsReportedAndTheItemStillGetsPickedUp)
{
    ScopedReportCapture reports;
    PickItem item;
    item.itemId = PlayerInventory::ITEM_OXYGENBOTTLE; // no model on this disc
    item.usePickupAnimation = false;
    Place(item);
    // The text names the element as Place called it and the item id, so a level builder can find
    // the item concerned.
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "'Item': Loading model for item id '211190' failed!"));
    EXPECT_EQ(item.GetModel(), nullptr);
    Press(true);
    item.Update(0.1f);
    EXPECT_TRUE(item.itemIsPickedUp);
}

// A load marks the item as coming from a save, and the init event that follows clears that mark
// and the registration lock. The player must then be registered once: a second registration would
// run the inside script twice in one update.
TEST_F(PickItemTest, SaveDataRoundTripsAndTheRestoredStartKeepsOneRegistration)
{
    TriggerTest::BinarySave save;
    {
        Bell original;
        Place(original);
        original.SetPosition(Vector3(0.0f, 0.0f, 1.5f));
        original.counter.Set(4);
        save = TriggerTest::BinarySave::Make([&](BinarySerializer& writer)
                                             { original.SerializeSaveData(&writer, "Item"); });
    }
    // This bell does not go through Place. It gets just a name and a scale, so the position and
    // the counter checked below can come from nowhere but the save data.
    Bell restored;
    restored.SetName("Item");
    restored.SetScale(Vector3(2, 2, 2));
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored.SerializeSaveData(&reader, "Item"); }));
    EXPECT_EQ(restored.GetPosition(), Vector3(0.0f, 0.0f, 1.5f));
    EXPECT_EQ(restored.counter.Get(), 4u);
    EXPECT_TRUE(restored.isSerializingFromSaveGame);
    restored.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    EXPECT_FALSE(restored.isSerializingFromSaveGame);
    EXPECT_FALSE(restored.lockRegistration);
    // Drops what the start may have noted, leaving the single update below to be counted.
    Take();
    restored.Update(0.1f);
    EXPECT_EQ(Take(), Entries{"exec 259"}) << "one inside event a frame";
}

TEST_F(PickItemTest, AnItemDeletedDuringThePickupIsNotCalledBack)
{
    // Held by pointer so that the bell can be destroyed in the middle of the player's action.
    auto bell = std::make_unique<Bell>();
    Place(*bell);
    Press(true);
    bell->Update(0.1f);
    Press(false);
    ASSERT_EQ(player->contextControlItem, bell.get());
    bell.reset();
    // The item's destruction has to clear the player's pointer to it; otherwise the rest of the
    // action would reach into freed memory.
    EXPECT_EQ(player->contextControlItem, nullptr);
    Frame(0.5f, 3); // the action plays out without its item
    EXPECT_FALSE(player->IsInControlledAction());
}

// The counterpart of deleting the item: here the bell lives on, and it is the end of the action
// that makes the player let go of it.
TEST_F(PickItemTest, AFinishedPickupLeavesThePlayerActingOnNoItem)
{
    Bell bell;
    Place(bell);
    Press(true);
    bell.Update(0.1f);
    Press(false);
    ASSERT_EQ(player->contextControlItem, &bell);
    Frame(0.5f, 3);
    ASSERT_FALSE(player->IsInControlledAction());
    EXPECT_TRUE(bell.itemIsPickedUp);
    EXPECT_EQ(player->contextControlItem, nullptr);
}

// The level keys come back in their own fields; the model sits at the
// offset (not turned with the element) and takes its own turn before the
// element's.
TEST_F(PickItemTest, TheLevelKeysFillTheirFieldsAndPlaceTheModelByOffsetAndTurn)
{
    SerializationTest::StringFile file;
    {
        PickItem source;
        source.SetName("Item");
        source.itemId = BELL;
        source.itemOffset = Vector3(0.25f, 0.5f, -0.75f);
        source.itemRotation = Quaternion(Vector3::X_AXIS, 0.4f);
        source.textPickItem = 10234;
        source.usePickupAnimation = false;
        source.SetPosition(Vector3(2, 1, 3));
        source.SetRotation(Quaternion(Vector3::Y_AXIS, 0.9f));
        AsciiSerializer writer(&file, true);
        source.Serialize(&writer, "Item");
    }
    for (const char* key : {"\"Item Offset\"", "\"Item Rotation\"", "\"Item Id\"", "\"Pick up text\"",
                            "\"use Pickup Animation\"", "[Irradiance]"})
        EXPECT_NE(file.text.find(key), std::string::npos) << key;
    // Create is not called on this item, so reading alone must load the model and place it.
    PickItem read;
    read.SetName("Item");
    SerializationTest::StringFile text(file.text);
    AsciiSerializer reader(&text, false);
    read.Serialize(&reader, "Item");
    EXPECT_EQ(read.itemId, BELL);
    EXPECT_EQ(read.itemOffset, Vector3(0.25f, 0.5f, -0.75f));
    // A quaternion and its negative stand for the same turn, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(std::fabs(read.itemRotation.DotProduct(Quaternion(Vector3::X_AXIS, 0.4f))), 1.0f, 1e-6f);
    EXPECT_EQ(read.textPickItem, 10234);
    EXPECT_FALSE(read.usePickupAnimation);
    ASSERT_NE(read.GetModel(), nullptr);
    // Position plus offset: (2, 1, 3) + (0.25, 0.5, -0.75) = (2.25, 1.5, 2.25). An offset turned
    // by the element's 0.9 about Y would land elsewhere.
    EXPECT_LT((read.GetModel()->GetPosition() - Vector3(2.25f, 1.5f, 2.25f)).Length(), 1e-5f);
    const Quaternion expected = Quaternion(Vector3::X_AXIS, 0.4f) * Quaternion(Vector3::Y_AXIS, 0.9f);
    EXPECT_NEAR(std::fabs(read.GetModel()->GetRotation().DotProduct(expected)), 1.0f, 1e-5f);
    // A later move must carry the model along with the same offset: (-1, 4, 0.5) becomes (-0.75,
    // 4.5, -0.25).
    read.SetPosition(Vector3(-1, 4, 0.5f));
    EXPECT_LT((read.GetModel()->GetPosition() - Vector3(-0.75f, 4.5f, -0.25f)).Length(), 1e-5f);
}

// The sparkle emits its rate (speed x factor) times the frame time, the
// fraction carried to the next frame.
TEST_F(PickItemTest, TheSparkleEmitsItsRateTimesTheFrameAndCarriesTheFraction)
{
    Camera camera;
    CameraManager::Instance().AddCamera(&camera, String("Sparkle"));
    CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f, 0.0f, 0.0f);
    // The bell is at Z = 1, so the camera is 2 away and well within the distance at which the
    // sparkle emits.
    camera.position = Vector3(0.0f, 0.0f, 3.0f);
    FastParticleSystem* system = ParticleFxPresets::Instance().GetEffect("PickItem")->GetParticleSystem();
    system->numParticles = 64;
    system->emitterSpeed = 3.0f;
    system->emitterSpeedFactor = half::FromFloat(0.5f); // 1.5 a second
    system->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
    Color colors[4];
    system->Create(String(), colors, 0.1f, 0.1f);
    Bell bell;
    Place(bell);
    const unsigned before = system->GetActiveParticles();
    const unsigned expected[] = {0, 1, 2, 3}; // 0.75, 1.5, 2.25, 3.0 in all
    // The totals are whole parts of the running sum: 0.75 gives 0, 1.5 gives 1, 2.25 gives 2 and
    // 3.0 gives 3. If the fraction were dropped at the end of a frame, the count would stay at 0.
    // These sums are exact in binary, so the last step reaches 3 without rounding.
    for (const unsigned total : expected)
    {
        bell.Update(0.5f);
        EXPECT_EQ(system->GetActiveParticles() - before, total);
    }
    CameraManager::Instance().RemoveCamera(&camera);
}

// The fixed items read their short keys (offset and turn among them, no item
// id) and keep their save data under their class heading, the pickup's own
// inside it.
TEST_F(PickItemTest, TheFixedItemsKeepTheirOffsetAndTurnAndSaveUnderTheirClassName)
{
    const std::vector<std::function<PickItem*()>> makers = {[] { return new HealthPowerUp(); },
                                                            [] { return new DamagePowerUp(); },
                                                            [] { return new OxygenBottle(); }};
    for (const auto& make : makers)
    {
        std::unique_ptr<PickItem> written(make());
        written->SetName("Item");
        written->itemOffset = Vector3(0.1f, 0.2f, -0.3f);
        written->itemRotation = Quaternion(Vector3::Z_AXIS, 0.5f);
        SerializationTest::StringFile file;
        {
            AsciiSerializer writer(&file, true);
            written->Serialize(&writer, "Item");
        }
        const std::string name = written->GetClassName();
        // The class decides the item id, so it must not turn up as a key in the level text.
        EXPECT_EQ(file.text.find("\"Item Id\""), std::string::npos) << name;
        std::unique_ptr<PickItem> read(make());
        read->SetName("Item");
        SerializationTest::StringFile text(file.text);
        AsciiSerializer reader(&text, false);
        read->Serialize(&reader, "Item");
        EXPECT_EQ(read->itemOffset, Vector3(0.1f, 0.2f, -0.3f)) << name;
        EXPECT_NEAR(std::fabs(read->itemRotation.DotProduct(Quaternion(Vector3::Z_AXIS, 0.5f))), 1.0f, 1e-6f)
            << name;

        SerializationTest::StringFile save;
        {
            AsciiSerializer writer(&save, true);
            written->SerializeSaveData(&writer, "Item");
        }
        const size_t outer = save.text.find("[" + name + "]");
        const size_t inner = save.text.find("[PickItem]");
        EXPECT_NE(outer, std::string::npos) << save.text;
        // This check is needed besides the comparison below: a missing inner heading yields npos,
        // the largest value, and the comparison would then pass.
        EXPECT_NE(inner, std::string::npos) << save.text;
        EXPECT_LT(outer, inner) << name;
    }
}

// A damage power-up taken from the level arms the player's power-up time at
// once: the inventory handles its item on the way in.
TEST_F(PickItemTest, ADamagePowerUpTakenArmsThePlayersPowerUpTime)
{
    ScopedReportCapture quiet; // no model for it on this disc
    DamagePowerUp item;
    item.usePickupAnimation = false;
    Place(item);
    // Zero beforehand, so the time found afterwards must come from this pickup.
    player->damagePowerUpTime = 0.0f;
    Press(true);
    item.Update(0.1f);
    ASSERT_TRUE(item.itemIsPickedUp);
    EXPECT_GT(player->damagePowerUpTime, 0.0f);
    // No player frame runs after the pickup, so nothing has been counted down and the full
    // configured time is expected. The panel is still open, which shows that this effect does not
    // wait for the event.
    EXPECT_FLOAT_EQ(player->damagePowerUpTime,
                    player->parameters.GetFloat(PlayerParameters::PARAM_DAMAGE_POWERUP_TIME));
}

} // namespace
