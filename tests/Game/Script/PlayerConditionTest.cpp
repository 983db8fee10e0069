// The player-state conditions: health and ghost-entity health with their
// crossing modes, the oxygen supply, the player's distance and standing time,
// inventory items and the controller buttons.
#include "Game/GameElements/RippableElement.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/PlayerParameters.h"
#include "Game/Script/Script.h"
#include "Game/Script/ScriptConditions/PlayerConditions.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Game/Script/ScriptTestClasses.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Each condition is driven through one call, IsFulfilled with an update event and an owner
// element, and both its answer and the state it keeps between calls are checked. The tests set the
// inputs directly on the player, the oxygen and inventory singletons, the button mapper and the
// script's frame time, then ask. Event modes compare the present reading with the one kept from
// the call before, so the order and number of calls matter as much as the values. The last test
// stands outside the fixture because it needs a world with no player in it.
constexpr int A_ACTION = 146;
constexpr int SENSING_ACTION = 87;

// The inventory, the oxygen and the script time are shared by the whole program, so what a test
// changes there is put back when the fixture goes; otherwise a later test would start with this
// one's bottles or frame time.
class PlayerConditionTest : public PlayerTest
{
protected:
    // Owner and player start on the same spot, so a test that sets only the player's position also
    // sets its distance to the owner.
    PlayerConditionTest()
    {
        PlayerInventory::Instance().Reset();
        owner.SetPosition(Vector3::ZERO);
        player->SetPosition(Vector3::ZERO);
        savedElapsed = Script::mElapsedTime;
    }
    ~PlayerConditionTest() override
    {
        PlayerInventory::Instance().Reset();
        // The tests lower the fill to values such as 0.1 on the singleton, which outlives the
        // fixture.
        Oxygen::Instance().currentBottleFillPercentage = 1.0f;
        Script::mElapsedTime = savedElapsed;
        // The statue's render attributes made the lit-props technique.
        Technique::DestroyAllTechniques();
    }

    // Asking is not a pure question: a condition may store the reading it has just seen, so even a
    // call whose answer is dropped changes what the next one returns.
    bool Ask(ScriptCondition& condition) { return condition.IsFulfilled(update, &owner); }
    // This forces the sensing state through a player parameter and leaves the button values alone,
    // so a button can stay down while sensing starts or ends. Tests that turn it on turn it off
    // again.
    void SetSensing(bool on)
    {
        player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, on);
    }

    // Carries only the save data from one condition to another by way of text. The writer is
    // destroyed at the end of its block before the text is read, and both sides use the same
    // section name.
    template <class T> static void SaveInto(T& from, T& to)
    {
        SerializationTest::StringFile file;
        {
            AsciiSerializer writer(&file, true);
            from.SerializeSaveData(&writer, "Condition");
        }
        SerializationTest::StringFile in(file.text);
        AsciiSerializer reader(&in, false);
        to.SerializeSaveData(&reader, "Condition");
    }

    ScriptTest::ScriptedElement owner{"Owner"};
    GameEvent update{GameEvent::TYPE_UPDATE};
    float savedElapsed = 0.0f;
};

// The threshold is never set here, so the conditions work with their default, which the
// expectations place at 0.5.
TEST_F(PlayerConditionTest, HealthComparesAndItsEventModesFireOnTheCrossing)
{
    ConditionHealth lower;
    lower.healthCondition.SetInt(ConditionHealth::LOWER_THAN_EVENT, ScriptParameter::TYPE_ENUMERATION);
    // Traced against 0.5: 0.8 and 0.6 are above, 0.4 crosses and fires, 0.3 is below already, 0.6
    // goes back above and arms it again, and 0.45 crosses a second time.
    const float lives[] = {0.8f, 0.6f, 0.4f, 0.3f, 0.6f, 0.45f};
    const bool answers[] = {false, false, true, false, false, true};
    for (size_t i = 0; i < std::size(lives); ++i)
    {
        player->currentLife = lives[i];
        EXPECT_EQ(Ask(lower), answers[i]) << "life " << lives[i];
    }

    // From exactly the value: a crossing either way.
    const struct
    {
        int mode;
        float from, to;
        bool fires;
    } crossings[] = {{ConditionHealth::LOWER_THAN_EVENT, 0.5f, 0.4f, true},
                     {ConditionHealth::LOWER_THAN_EVENT, 0.5f, 0.5f, false},
                     {ConditionHealth::HIGHER_THAN_EVENT, 0.5f, 0.6f, true},
                     {ConditionHealth::HIGHER_THAN_EVENT, 0.5f, 0.5f, false},
                     {ConditionHealth::HIGHER_THAN_EVENT, 0.6f, 0.7f, false},
                     {ConditionHealth::HIGHER_THAN_EVENT, 0.2f, 0.4f, false}, // rising, still below
                     {ConditionHealth::LOWER_THAN_EVENT, 0.8f, 0.6f, false},  // falling, still above
                     {ConditionHealth::LOWER_THAN_EVENT, 0.3f, 0.2f, false},  // below already
                     {ConditionHealth::LOWER_THAN, 0.4f, 0.5f, false},
                     {ConditionHealth::LOWER_THAN, 0.6f, 0.4f, true},
                     {ConditionHealth::HIGHER_THAN, 0.6f, 0.5f, false},
                     {ConditionHealth::HIGHER_THAN, 0.4f, 0.6f, true},
                     {ConditionHealth::EQUALS_TO, 0.5f, 0.49f, false}};
    // Each row takes a fresh condition, so no last value leaks from one row into the next. The
    // first call only plants the starting life as the last value; the second is the one judged, so
    // 0.6 to 0.7 stays false for the higher event because both lie above 0.5.
    for (const auto& c : crossings)
    {
        ConditionHealth crossing;
        crossing.healthCondition.SetInt(c.mode, ScriptParameter::TYPE_ENUMERATION);
        player->currentLife = c.from;
        Ask(crossing);
        player->currentLife = c.to;
        EXPECT_EQ(Ask(crossing), c.fires) << c.mode << ": " << c.from << " to " << c.to;
    }

    // The starting -1 counts as below the threshold, so a healthy player fires the higher event on
    // the very first call. The second call compares 0.9 with 0.9 and finds no crossing.
    ConditionHealth higher;
    higher.healthCondition.SetInt(ConditionHealth::HIGHER_THAN_EVENT, ScriptParameter::TYPE_ENUMERATION);
    player->currentLife = 0.9f;
    EXPECT_TRUE(Ask(higher)) << "the last value starts at -1";
    EXPECT_FALSE(Ask(higher));

    // The same -1 works the other way here: it is already below 0.5, so a first reading of 0.1 is
    // not a fall through the value.
    ConditionHealth first;
    first.healthCondition.SetInt(ConditionHealth::LOWER_THAN_EVENT, ScriptParameter::TYPE_ENUMERATION);
    player->currentLife = 0.1f;
    EXPECT_FALSE(Ask(first)) << "never on the first call";

    // The last value comes back with a save: no crossing while below.
    ConditionHealth saved;
    // The restored 0.3 and the next reading of 0.4 are both under 0.5, so nothing is crossed. The
    // check on lastValue itself is what shows that the save carried it.
    saved.lastValue = 0.3f;
    ConditionHealth loaded;
    loaded.healthCondition.SetInt(ConditionHealth::LOWER_THAN_EVENT, ScriptParameter::TYPE_ENUMERATION);
    SaveInto(saved, loaded);
    EXPECT_FLOAT_EQ(loaded.lastValue, 0.3f);
    player->currentLife = 0.4f;
    EXPECT_FALSE(Ask(loaded));

    ConditionHealth equals;
    equals.healthCondition.SetInt(ConditionHealth::EQUALS_TO, ScriptParameter::TYPE_ENUMERATION);
    player->currentLife = 0.5f;
    EXPECT_TRUE(Ask(equals));
    // No mode has the number 9. The life is still exactly 0.5, where EQUALS_TO has just answered
    // true, so the false comes from the mode alone.
    equals.healthCondition.SetInt(9, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_FALSE(Ask(equals));
}

// The ratio is the current life divided by the maximum, here 0.5 / 2.0 = 0.25. Whenever no ratio
// can be formed (a maximum of 0, an element of another kind, no element) the answer is 1, which
// reads as full life and keeps a lower-than check from being met.
TEST_F(PlayerConditionTest, GhostLifeReadsTheRatioOfAGhostEntityElseOne)
{
    RippableElement statue;
    statue.maxLife = 2.0f;
    statue.currentLife = 0.5f;
    ConditionGhostLife lower;
    lower.ghostEntity.SetGameElement(&statue);
    EXPECT_FLOAT_EQ(lower.GetLifeRatio(), 0.25f);
    EXPECT_TRUE(Ask(lower));
    int field = 0;
    EXPECT_EQ(lower.Validate(nullptr, field), String());

    statue.maxLife = 0.0f;
    EXPECT_FLOAT_EQ(lower.GetLifeRatio(), 1.0f) << "no division by a maximum of 0";
    EXPECT_FALSE(Ask(lower));

    ScriptTest::ScriptedElement crate("Crate");
    lower.ghostEntity.SetGameElement(&crate);
    EXPECT_FLOAT_EQ(lower.GetLifeRatio(), 1.0f);
    EXPECT_EQ(lower.Validate(nullptr, field), String("CL3|Only GhostEntities allowed"));
    // This also drops the pointer to the crate, which was declared after the condition and is
    // therefore destroyed before it.
    lower.ghostEntity.SetGameElement(nullptr);
    EXPECT_FLOAT_EQ(lower.GetLifeRatio(), 1.0f);
}

// A condition's first call only records the fill and answers false whatever its mode, so each
// condition below is asked once before a true answer can be expected.
TEST_F(PlayerConditionTest, OxygenIsFalseFirstAndComparesTheBottleInUse)
{
    Oxygen& oxygen = Oxygen::Instance();
    PlayerInventory::Instance().AddItem(PlayerInventory::ITEM_OXYGENBOTTLE, 1, false);
    oxygen.currentBottleFillPercentage = 0.1f;
    // With a fill of 0.1 against 0.5 the lower modes would be true at once if the first call
    // compared anything. The recorded 0.1 shows that the reading was still taken.
    for (int mode = 0; mode < 4; ++mode)
    {
        ConditionOxygenbottle condition;
        condition.action.SetInt(mode, ScriptParameter::TYPE_ENUMERATION);
        condition.value.SetFloat(0.5f);
        EXPECT_FALSE(Ask(condition)) << "mode " << mode << " on its first call";
        EXPECT_FLOAT_EQ(condition.lastValue, 0.1f);
    }

    ConditionOxygenbottle event;
    event.action.SetInt(ConditionOxygenbottle::LOWER_OR_EQUAL_EVENT, ScriptParameter::TYPE_ENUMERATION);
    event.value.SetFloat(0.25f);
    // This one keeps its default mode. The two are asked side by side because they differ at the
    // boundary: the event counts reaching 0.25 as arriving, while the plain mode wants a fill
    // below it.
    ConditionOxygenbottle plain;
    plain.value.SetFloat(0.25f);
    oxygen.currentBottleFillPercentage = 0.26f;
    EXPECT_FALSE(Ask(event));
    EXPECT_FALSE(Ask(plain));
    oxygen.currentBottleFillPercentage = 0.25f;
    EXPECT_TRUE(Ask(event)) << "from 0.26 to 0.25";
    EXPECT_FALSE(Ask(plain)) << "strictly lower";
    // The last value is now 0.25 as well, so the event has nothing left to cross.
    EXPECT_FALSE(Ask(event));

    // A spare bottle reads as full.
    PlayerInventory::Instance().AddItem(PlayerInventory::ITEM_OXYGENBOTTLE, 1, false);
    // The bottle in use is at 0.1, yet with a spare in the inventory the condition sees 1.0. The
    // first call records that, and the second compares 1.0 with 0.99 and is true.
    oxygen.currentBottleFillPercentage = 0.1f;
    ConditionOxygenbottle higher;
    higher.action.SetInt(ConditionOxygenbottle::HIGHER_OR_EQUAL, ScriptParameter::TYPE_ENUMERATION);
    higher.value.SetFloat(0.99f);
    EXPECT_FALSE(Ask(higher));
    EXPECT_FLOAT_EQ(higher.lastValue, 1.0f);
    EXPECT_TRUE(Ask(higher));

    higher.Reset();
    EXPECT_FALSE(Ask(higher)) << "first call again after a reset";

    // One bottle again: each mode from a fill of 0.24 to 0.25 and on to 0.26,
    // against 0.25.
    PlayerInventory::Instance().RemoveItem(PlayerInventory::ITEM_OXYGENBOTTLE);
    // The rows below depend on this count: with a spare left the reading would be 1.0 throughout,
    // and the fills set in the loop would never be seen.
    ASSERT_EQ(oxygen.GetNumberofBottles(), 1);
    // The plain higher mode is strict despite its name, false at 0.25 and true at 0.26. Its event
    // fires on reaching 0.25 and is silent at 0.26, since it has already arrived. Mode 7 does not
    // exist and answers false.
    const struct
    {
        int mode;
        bool atValue, above;
    } rising[] = {{ConditionOxygenbottle::LOWER_OR_EQUAL, false, false},
                  {ConditionOxygenbottle::LOWER_OR_EQUAL_EVENT, false, false},
                  {ConditionOxygenbottle::HIGHER_OR_EQUAL, false, true},
                  {ConditionOxygenbottle::HIGHER_OR_EQUAL_EVENT, true, false},
                  {7, false, false}};
    for (const auto& r : rising)
    {
        SCOPED_TRACE(r.mode);
        ConditionOxygenbottle condition;
        condition.action.SetInt(r.mode, ScriptParameter::TYPE_ENUMERATION);
        condition.value.SetFloat(0.25f);
        oxygen.currentBottleFillPercentage = 0.24f;
        EXPECT_FALSE(Ask(condition));
        oxygen.currentBottleFillPercentage = 0.25f;
        EXPECT_EQ(Ask(condition), r.atValue) << "at 0.25";
        oxygen.currentBottleFillPercentage = 0.26f;
        EXPECT_EQ(Ask(condition), r.above) << "at 0.26";
        // The reading is recorded on each call and in each row, the unknown mode 7 included.
        EXPECT_FLOAT_EQ(condition.lastValue, 0.26f);
    }
}

// The condition keeps the square of the distance, so with a distance of 5 the border lies at 25.
// The side the player was on comes from the last square, which starts at 1 and so counts as
// inside.
TEST_F(PlayerConditionTest, DistanceModesAndTheirCrossings)
{
    // Each call makes a separate condition with its own last distance, so the modes can be walked
    // through different paths without disturbing one another.
    auto make = [](int mode)
    {
        auto condition = std::make_unique<ConditionPlayerDistance>();
        condition->type.SetInt(mode, ScriptParameter::TYPE_ENUMERATION);
        condition->distance.SetFloat(5.0f);
        return condition;
    };
    player->SetPosition(Vector3(0, 0, 8));
    // At 8 the square is 64, and going from the starting 1 to 64 crosses 25, so the first call
    // fires. The second goes from 64 to 64.
    auto outsideTriggered = make(ConditionPlayerDistance::OUTSIDE_TRIGGERED);
    EXPECT_TRUE(Ask(*outsideTriggered)) << "the last distance starts at 1";
    EXPECT_FALSE(Ask(*outsideTriggered));

    // The starting 1 and the square 4 are both inside, so there is nothing to enter yet. The
    // player has to be seen outside at 36 before 16 counts as coming in.
    player->SetPosition(Vector3(0, 0, 2));
    auto insideTriggered = make(ConditionPlayerDistance::INSIDE_TRIGGERED);
    EXPECT_FALSE(Ask(*insideTriggered)) << "cannot fire first";
    player->SetPosition(Vector3(0, 0, 6));
    EXPECT_FALSE(Ask(*insideTriggered));
    player->SetPosition(Vector3(0, 0, 4));
    EXPECT_TRUE(Ask(*insideTriggered));

    // Here 3 * 3 + 4 * 4 = 25 equals the border exactly, and the border belongs to the inside.
    auto inside = make(ConditionPlayerDistance::INSIDE);
    auto outside = make(ConditionPlayerDistance::OUTSIDE);
    player->SetPosition(Vector3(0, 3, 4)); // exactly 5
    EXPECT_TRUE(Ask(*inside));
    EXPECT_FALSE(Ask(*outside));

    // From the starting 1 to 16 stays inside, 16 to 49 goes out, and 49 to 1 comes back in; this
    // mode fires on both crossings.
    auto either = make(ConditionPlayerDistance::TRIGGERED);
    player->SetPosition(Vector3(0, 0, 4));
    EXPECT_FALSE(Ask(*either));
    player->SetPosition(Vector3(0, 0, 7));
    EXPECT_TRUE(Ask(*either));
    player->SetPosition(Vector3(0, 0, 1));
    EXPECT_TRUE(Ask(*either));

    // Leaving from right beside the owner; reaching exactly the distance is not leaving.
    auto leaving = make(ConditionPlayerDistance::OUTSIDE_TRIGGERED);
    player->SetPosition(Vector3::ZERO);
    EXPECT_FALSE(Ask(*leaving));
    player->SetPosition(Vector3(0, 0, 6));
    EXPECT_TRUE(Ask(*leaving)) << "from a distance of 0";
    // Coming back to 4 is an entry, which this mode ignores, but it sets the last square to 16.
    // The next step to 25 then starts from inside and still does not get out.
    player->SetPosition(Vector3(0, 0, 4));
    EXPECT_FALSE(Ask(*leaving));
    player->SetPosition(Vector3(0, 3, 4));
    EXPECT_FALSE(Ask(*leaving)) << "exactly 5 is still inside";
    // The player still stands at exactly 5, so the recorded 25 shows that an unknown mode answers
    // false but stores the distance all the same.
    auto unknown = make(9);
    EXPECT_FALSE(Ask(*unknown));
    EXPECT_FLOAT_EQ(unknown->lastSquaredDistance, 25.0f);

    // A last distance below 0 (from a save) is no side to cross from.
    ConditionPlayerDistance unset;
    // With the usual starting value of 1 the step to 64 would fire. A negative square belongs to
    // neither side, so this call only records 64, and the next one has a side to start from.
    unset.lastSquaredDistance = -1.0f;
    auto loaded = make(ConditionPlayerDistance::OUTSIDE_TRIGGERED);
    SaveInto(unset, *loaded);
    EXPECT_FLOAT_EQ(loaded->lastSquaredDistance, -1.0f);
    player->SetPosition(Vector3(0, 0, 8));
    EXPECT_FALSE(Ask(*loaded));
    EXPECT_FLOAT_EQ(loaded->lastSquaredDistance, 64.0f);

    int field = 0;
    // Distances under 1 are refused. At exactly 1 only this one message is ruled out, so any other
    // complaint would not fail the check.
    either->distance.SetFloat(0.5f);
    EXPECT_EQ(either->Validate(nullptr, field), String("CL2|illegal distance"));
    either->distance.SetFloat(1.0f);
    EXPECT_NE(either->Validate(nullptr, field), String("CL2|illegal distance")) << "1 is the least";
}

// The seconds are left at their default, which the expected answers place at 2. The condition
// keeps the last standing time in its timer and fires when the time goes from below 2 to 2 or
// more.
TEST_F(PlayerConditionTest, StandingTriggeredFiresOncePerStand)
{
    ConditionPlayerStanding triggered;
    triggered.action.SetInt(ConditionPlayerStanding::TRIGGERED, ScriptParameter::TYPE_ENUMERATION);
    // 1.9 to 2.0 fires, 2.5 and 3.0 belong to the same stand, and 0.0 means the player has moved.
    // The next stand then fires between 1.0 and 2.1, without ever being seen at exactly 2.
    const float times[] = {0.5f, 1.9f, 2.0f, 2.5f, 3.0f, 0.0f, 1.0f, 2.1f};
    const bool answers[] = {false, false, true, false, false, false, false, true};
    for (size_t i = 0; i < std::size(times); ++i)
    {
        player->playerStandingTimer = times[i];
        EXPECT_EQ(Ask(triggered), answers[i]) << "standing " << times[i];
    }
    // One object goes through several modes here, so its name fits only some of the steps. Both
    // plain modes are strict: a time of exactly 2 is neither over nor under.
    ConditionPlayerStanding over;
    over.action.SetInt(ConditionPlayerStanding::OVER, ScriptParameter::TYPE_ENUMERATION);
    player->playerStandingTimer = 2.0f;
    EXPECT_FALSE(Ask(over));
    over.action.SetInt(ConditionPlayerStanding::UNDER, ScriptParameter::TYPE_ENUMERATION);
    player->playerStandingTimer = 1.0f;
    EXPECT_TRUE(Ask(over));
    player->playerStandingTimer = 2.0f;
    EXPECT_FALSE(Ask(over)) << "2 is not under 2";
    EXPECT_FLOAT_EQ(over.timer, 2.0f);
    over.action.SetInt(ConditionPlayerStanding::OVER, ScriptParameter::TYPE_ENUMERATION);
    player->playerStandingTimer = 2.5f;
    EXPECT_TRUE(Ask(over));
    // Here the unknown mode returns without storing the time, unlike the distance and oxygen
    // conditions, so the timer keeps the 2.5 of the call before although the player now stands at
    // 4.0.
    over.action.SetInt(5, ScriptParameter::TYPE_ENUMERATION);
    player->playerStandingTimer = 4.0f;
    EXPECT_FALSE(Ask(over));
    EXPECT_FLOAT_EQ(over.timer, 2.5f) << "an unknown mode leaves the timer";
    over.Reset();
    EXPECT_FLOAT_EQ(over.timer, 0.0f);
}

// Removing the last piece leaves the entry in the inventory with a count of 0, so finding an entry
// is not enough to say that the player holds the item.
TEST_F(PlayerConditionTest, AnItemIsHeldOnlyAboveCountZero)
{
    ConditionInventoryItem item;
    item.inventoryItem.SetInt(PlayerInventory::ITEM_INCENSE_STICK);
    EXPECT_FALSE(Ask(item));
    PlayerInventory::Instance().AddItem(PlayerInventory::ITEM_INCENSE_STICK, 1, false);
    EXPECT_TRUE(Ask(item));
    PlayerInventory::Instance().RemoveItem(PlayerInventory::ITEM_INCENSE_STICK);
    // Makes sure that the entry is still there; otherwise the false below could come from a
    // missing entry and would say nothing about the count.
    ASSERT_NE(PlayerInventory::Instance().FindItemById(PlayerInventory::ITEM_INCENSE_STICK), nullptr);
    EXPECT_FALSE(Ask(item)) << "held at count 0";

    // No item data exists under this id. Writing happens before the reports are captured, so the
    // message checked below can only come from reading.
    item.inventoryItem.SetInt(4242);
    SerializationTest::StringFile file;
    {
        AsciiSerializer writer(&file, true);
        item.Serialize(&writer, "Needs");
    }
    ScopedReportCapture reports;
    ConditionInventoryItem read;
    SerializationTest::StringFile in(file.text);
    AsciiSerializer reader(&in, false);
    read.Serialize(&reader, "Needs");
    EXPECT_TRUE(reports.Contains("'Needs': Item Data for 4242 was not found!"));
    // The report is a warning to whoever set up the script; the unknown id is kept and not
    // replaced.
    EXPECT_EQ(read.inventoryItem.GetInt(), 4242);
}

// The wasPressed flag carries the press from one call to the next. The condition fires when the
// flag is set and the button no longer counts as down, and firing clears the flag.
TEST_F(PlayerConditionTest, AReleasedFiresOnceAlsoWhenSensingStarts)
{
    ConditionButtonPressed released;
    released.whichButton.SetInt(ConditionButtonPressed::A_RELEASED, ScriptParameter::TYPE_ENUMERATION);
    mapper.values[A_ACTION] = 1.0f;
    EXPECT_FALSE(Ask(released));
    EXPECT_TRUE(released.wasPressed);
    EXPECT_FALSE(Ask(released)) << "still held";
    mapper.values[A_ACTION] = 0.0f;
    EXPECT_TRUE(Ask(released));
    EXPECT_FALSE(Ask(released)) << "once";

    // The button value stays at 1 through the sensing part. Sensing blocks A, so the condition
    // sees it as up and takes that for a release; while the block lasts the flag is not set again.
    mapper.values[A_ACTION] = 1.0f;
    EXPECT_FALSE(Ask(released));
    SetSensing(true);
    EXPECT_TRUE(Ask(released)) << "sensing lets A go";
    EXPECT_FALSE(Ask(released)) << "and does not press it again";
    SetSensing(false);

    // A disabled owner or a dead player: false, the flag kept.
    EXPECT_FALSE(Ask(released));
    // Sensing is off and A is still down, so the call before has set the flag anew. The checks
    // below need it set, or a kept flag could not be told from one that was never there.
    ASSERT_TRUE(released.wasPressed);
    mapper.values[A_ACTION] = 0.0f;
    // The condition turns back before it looks at the button. A release that happens while the
    // owner is disabled or the player is dead is therefore not lost: it fires on the first call
    // after both are in order, as the last check shows.
    owner.ClearStatus(GameElement::STATUS_ENABLED, false);
    EXPECT_FALSE(Ask(released));
    EXPECT_TRUE(released.wasPressed);
    owner.SetStatus(GameElement::STATUS_ENABLED, false);
    player->isAlive = false;
    EXPECT_FALSE(Ask(released));
    EXPECT_TRUE(released.wasPressed);
    player->isAlive = true;
    EXPECT_TRUE(Ask(released));
}

// Each choice reads its own controller action, and only that one: held and
// triggered choices answer its state, released ones fire when it is let go.
TEST_F(PlayerConditionTest, EachButtonChoiceReadsItsOwnAction)
{
    // This list has to hold each action used in the cases below, because it is what gets pressed
    // to show that a choice ignores the other buttons.
    const int actions[] = {146, 152, 177, 178, 175, 176, 91, 191, 133};
    // Choices 15 and 40 both read action 146 like choice 0, but without its block while sensing.
    // The last member is looked at only for rows that are not released ones.
    const struct
    {
        int choice;
        int action;
        bool released;
        bool blockedWhileSensing;
    } cases[] = {{0, 146, false, true},   {2, 152, false, true},   {4, 146, true, true},
                 {6, 177, false, false},  {7, 178, false, false},  {8, 177, true, false},
                 {9, 175, false, false},  {10, 176, false, false}, {11, 175, true, false},
                 {12, 91, false, false},  {13, 191, false, false}, {14, 133, false, false},
                 {15, 146, false, false}, {40, 146, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.choice);
        ConditionButtonPressed button;
        button.whichButton.SetInt(c.choice, ScriptParameter::TYPE_ENUMERATION);
        // Every other action down, this one up.
        for (const int action : actions)
            mapper.values[action] = action == c.action ? 0.0f : 1.0f;
        // With its own action up and the rest down, a choice that read a wrong action would answer
        // true or set its flag here.
        EXPECT_FALSE(Ask(button));
        EXPECT_FALSE(button.wasPressed) << "another button pressed it";
        mapper.values[c.action] = 1.0f;
        EXPECT_EQ(Ask(button), !c.released);
        if (!c.released)
        {
            // This is the second call with the button still down. A choice that is not a released
            // one answers the action's value each time, so it stays true unless sensing blocks it.
            SetSensing(true);
            EXPECT_EQ(Ask(button), !c.blockedWhileSensing) << "while sensing";
            SetSensing(false);
            continue;
        }
        EXPECT_TRUE(button.wasPressed);
        mapper.values[c.action] = 0.0f;
        EXPECT_TRUE(Ask(button)) << "let go";
    }

    const struct
    {
        int choice;
        int action;
        bool blockedWhileSensing;
    } holds[] = {{0, 146, true}, {1, 87, false}, {2, 146, true}, {3, 87, false}, {4, 146, true}};
    // Each call while the button is down adds this frame time to the timer. One call gives 0.5,
    // already past the 0.25 asked for, so each choice is true on its first call with the button
    // down.
    Script::mElapsedTime = 0.5f;
    for (const auto& h : holds)
    {
        SCOPED_TRACE(h.choice);
        ConditionButtonPressedTime hold;
        hold.whichButton.SetInt(h.choice, ScriptParameter::TYPE_ENUMERATION);
        hold.time.SetFloat(0.25f);
        for (const int action : {146, 87})
            mapper.values[action] = action == h.action ? 0.0f : 1.0f;
        EXPECT_FALSE(Ask(hold));
        EXPECT_FLOAT_EQ(hold.timer, 0.0f);
        mapper.values[h.action] = 1.0f;
        EXPECT_TRUE(Ask(hold));
        EXPECT_FLOAT_EQ(hold.timer, 0.5f);
        SetSensing(true);
        Ask(hold);
        // A choice that sensing leaves alone adds a second 0.5 and reaches 1.0. For a blocked one
        // the button counts as up, which sets the timer back to 0.
        EXPECT_FLOAT_EQ(hold.timer, h.blockedWhileSensing ? 0.0f : 1.0f) << "while sensing";
        SetSensing(false);
    }
}

TEST_F(PlayerConditionTest, SensingButtonsFollowTheSensingState)
{
    ConditionButtonPressed triggered;
    triggered.whichButton.SetInt(ConditionButtonPressed::SENSING_TRIGGERED,
                                 ScriptParameter::TYPE_ENUMERATION);
    // The choice is left at its default, which reads A as held.
    ConditionButtonPressed heldA;
    mapper.values[A_ACTION] = 1.0f;
    EXPECT_TRUE(Ask(heldA));
    SetSensing(true);
    EXPECT_TRUE(Ask(triggered));
    EXPECT_FALSE(Ask(triggered));
    EXPECT_FALSE(Ask(heldA)) << "A is blocked while sensing";
    SetSensing(false);
    // This call is needed to let the condition see sensing off. Without it the flag would still be
    // set, and the next start would look like the old one going on.
    EXPECT_FALSE(Ask(triggered));
    SetSensing(true);
    EXPECT_TRUE(Ask(triggered));
    SetSensing(false);
}

// Each sensing choice over one run of the sensing state: held follows it,
// triggered fires as it starts, released as it ends.
TEST_F(PlayerConditionTest, SensingHeldTriggeredAndReleasedOverOneRun)
{
    // Sensing starts at call 1, stays on at call 2, ends at call 3 and starts again at call 5, so
    // the run holds two starts and one end.
    const bool sensing[] = {false, true, true, false, false, true};
    const struct
    {
        int choice;
        bool answers[6];
    } cases[] = {{ConditionButtonPressed::SENSING_HELD, {false, true, true, false, false, true}},
                 {ConditionButtonPressed::SENSING_TRIGGERED, {false, true, false, false, false, true}},
                 {ConditionButtonPressed::SENSING_RELEASED, {false, false, false, true, false, false}}};
    for (const auto& c : cases)
    {
        ConditionButtonPressed button;
        button.whichButton.SetInt(c.choice, ScriptParameter::TYPE_ENUMERATION);
        for (size_t i = 0; i < std::size(sensing); ++i)
        {
            SetSensing(sensing[i]);
            EXPECT_EQ(Ask(button), c.answers[i]) << "choice " << c.choice << ", call " << i;
            // The flag holds the sensing state of the call just made, whatever the choice; the
            // next call compares against it to find a start or an end.
            EXPECT_EQ(button.wasPressed, sensing[i]) << "choice " << c.choice << ", call " << i;
        }
    }
    SetSensing(false);
}

// The time has to be exceeded, not just reached: four frames of 0.25 make 1.0, which is still
// false, and the fifth makes 1.25. These sums are exact in binary, so the border is hit without
// rounding.
TEST_F(PlayerConditionTest, AHeldOnceFiresOncePerHoldAfterTheTime)
{
    Script::mElapsedTime = 0.25f;
    ConditionButtonPressedTime once;
    once.whichButton.SetInt(ConditionButtonPressedTime::A_HELD_ONCE, ScriptParameter::TYPE_ENUMERATION);
    once.time.SetFloat(1.0f);
    ConditionButtonPressedTime held;
    held.time.SetFloat(1.0f);
    mapper.values[A_ACTION] = 1.0f;
    std::vector<bool> answers, heldAnswers;
    for (int frame = 0; frame < 6; ++frame)
    {
        answers.push_back(Ask(once));
        heldAnswers.push_back(Ask(held));
    }
    // Both choices become true at the fifth frame. In the sixth the once choice is silent, while
    // the held one goes on answering true.
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false, false, true, false}));
    EXPECT_EQ(heldAnswers, (std::vector<bool>{false, false, false, false, true, true}));
    mapper.values[A_ACTION] = 0.0f;
    EXPECT_FALSE(Ask(once));
    EXPECT_FLOAT_EQ(once.timer, 0.0f) << "a release restarts the count";
    mapper.values[A_ACTION] = 1.0f;
    // The new hold counts from 0 again, so it needs the same four false frames before its one true
    // answer.
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_FALSE(Ask(once));
    EXPECT_TRUE(Ask(once));

    // The copy belongs to the caller. It is taken while the original's timer is past 1.0, so the 0
    // cannot have been copied from it.
    std::unique_ptr<ScriptCondition> copy(once.Copy());
    EXPECT_FLOAT_EQ(static_cast<ConditionButtonPressedTime*>(copy.get())->timer, 0.0f)
        << "copies start afresh";

    // Here the sensing button's own value is counted, without the sensing state being switched on.
    ConditionButtonPressedTime sensing;
    sensing.whichButton.SetInt(ConditionButtonPressedTime::SENSING_HELD, ScriptParameter::TYPE_ENUMERATION);
    mapper.values[SENSING_ACTION] = 1.0f;
    Ask(sensing);
    EXPECT_FLOAT_EQ(sensing.timer, 0.25f);
}

// Without a player the conditions that read it answer false and keep their state.
TEST(PlayerConditionsWithoutPlayer, AnswerFalseAndKeepTheirState)
{
    // A player left over from an earlier test would make the answers below meaningless, so the
    // test stops at once if there is one.
    ASSERT_EQ(Player::singletonPointer, nullptr);
    ScriptTest::ScriptedElement owner("Owner");
    const GameEvent update(GameEvent::TYPE_UPDATE);
    ConditionHealth health;
    // The kept values are set to something other than what a fresh condition holds, so a condition
    // that touched its state would be noticed.
    health.lastValue = 0.7f;
    ConditionPlayerDistance distance;
    distance.lastSquaredDistance = 9.0f;
    ConditionPlayerStanding standing;
    // With -1 seconds even a standing time of 0 would be over the limit, so only the missing
    // player can make this answer false.
    standing.action.SetInt(ConditionPlayerStanding::OVER, ScriptParameter::TYPE_ENUMERATION);
    standing.seconds.SetFloat(-1.0f);
    standing.timer = 4.0f;
    ConditionButtonPressed button;
    button.wasPressed = true;
    ConditionButtonPressedTime hold;
    hold.timer = 0.5f;
    for (ScriptCondition* condition :
         std::initializer_list<ScriptCondition*>{&health, &distance, &standing, &button, &hold})
        EXPECT_FALSE(condition->IsFulfilled(update, &owner)) << condition->GetClassName();
    EXPECT_FLOAT_EQ(health.lastValue, 0.7f);
    EXPECT_FLOAT_EQ(distance.lastSquaredDistance, 9.0f);
    EXPECT_FLOAT_EQ(standing.timer, 4.0f);
    EXPECT_TRUE(button.wasPressed);
    EXPECT_FLOAT_EQ(hold.timer, 0.5f);
}

} // namespace
