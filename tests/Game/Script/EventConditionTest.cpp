// The conditions that read the event or the owner.

#include "Game/Player/Player.h"
#include "Game/Script/ScriptConditions/ConditionActivate.h"
#include "Game/Script/ScriptConditions/ConditionAtPathNode.h"
#include "Game/Script/ScriptConditions/ConditionCounter.h"
#include "Game/Script/ScriptConditions/ConditionEnabled.h"
#include "Game/Script/ScriptConditions/ConditionEnemySkill.h"
#include "Game/Script/ScriptConditions/ConditionMatchesFlagMask.h"
#include "Game/Script/ScriptConditions/ConditionMinigameEvent.h"
#include "Game/Script/ScriptConditions/ConditionMinigameSubEvent.h"
#include "Game/Script/ScriptConditions/ConditionStageReached.h"
#include "Game/Script/ScriptConditions/ConditionSymbolsLeft.h"
#include "Game/Script/ScriptConditions/ConditionTriggeredBy.h"
#include "Game/Script/ScriptConditions/ConditionVisibility.h"
#include "tests/Game/Script/ScriptCommandFixtures.h"

#include <gtest/gtest.h>

using namespace ScriptTest;

namespace
{

// Builds events by hand and passes them, with or without an owner element, straight to the
// IsFulfilled method of script conditions. Two helpers wrap an integer or a boolean in an event,
// and tables of choices and values give the expected answers. Conditions on event values run
// without an owner. The trigger tests need a player singleton, and the counter and flag tests read
// the owner's parts instead of the event.
GameEvent IntEvent(int value, GameEvent::Type type = GameEvent::TYPE_MINIGAME_SUBACTION_EVENT)
{
    ScriptParameter parameter;
    parameter.SetInt(value);
    return GameEvent(type, parameter);
}

// The event is of the active-changed type even when it goes to the enabled and visibility
// conditions. They are therefore judged on the boolean alone.
GameEvent BoolEvent(bool value)
{
    ScriptParameter parameter;
    parameter.SetBool(value);
    return GameEvent(GameEvent::TYPE_ACTIVE_CHANGED, parameter);
}

TEST(StateChangeConditions, ChoiceZeroAsksForOnAndAnyOtherForOff)
{
    ConditionActivate activate;
    ConditionEnabled enabled;
    ConditionVisibility visible;
    // The two arrays run in parallel: entry i of choices is the setting of entry i of conditions.
    ScriptCondition* conditions[] = {&activate, &enabled, &visible};
    ScriptParameter* choices[] = {&activate.activatedOrDeactivated, &enabled.enabledOrDisabled,
                                  &visible.visibleOrInvisible};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(conditions[i]->IsFulfilled(BoolEvent(true), nullptr));
        EXPECT_FALSE(conditions[i]->IsFulfilled(BoolEvent(false), nullptr));
        // 1 is the regular off choice and 5 is out of range, yet both ask for off. This differs
        // from the state commands, where an unknown choice does nothing.
        for (int off : {1, 5})
        {
            choices[i]->SetInt(off, ScriptParameter::TYPE_ENUMERATION);
            EXPECT_TRUE(conditions[i]->IsFulfilled(BoolEvent(false), nullptr));
            EXPECT_FALSE(conditions[i]->IsFulfilled(BoolEvent(true), nullptr));
        }
    }
}

TEST(EventValueConditions, SkillsSymbolsPathNodesAndSubEvents)
{
    ConditionEnemySkill skill;
    skill.whichSkill.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_TRUE(skill.IsFulfilled(IntEvent(3), nullptr));
    EXPECT_FALSE(skill.IsFulfilled(IntEvent(4), nullptr));
    // The number matches skill 0 set below, so only the parameter's type can make the condition
    // refuse it.
    ScriptParameter asFloat;
    asFloat.SetFloat(0.0f);
    // Skill 0 is the telling choice: an event value of the wrong kind that was read as 0 would
    // match it by accident.
    skill.whichSkill.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_FALSE(skill.IsFulfilled(GameEvent(GameEvent::TYPE_ENEMY_SKILL_STARTED, asFloat), nullptr));
    EXPECT_FALSE(skill.IsFulfilled(GameEvent(GameEvent::TYPE_ENEMY_SKILL_STARTED), nullptr)); // TYPE_NOTUSED

    ConditionSymbolsLeft lower; // "Lower Than" 1 by default
    EXPECT_TRUE(lower.IsFulfilled(IntEvent(0), nullptr));
    EXPECT_FALSE(lower.IsFulfilled(IntEvent(1), nullptr));
    lower.symbolCondition.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_TRUE(lower.IsFulfilled(IntEvent(1), nullptr));
    // An unknown comparison is never fulfilled, even though the count of 1 equals the event's
    // value here.
    lower.symbolCondition.SetInt(9, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_FALSE(lower.IsFulfilled(IntEvent(1), nullptr));
    // Lower, higher, equal; signed.
    const struct
    {
        // Read a row as choice, configured count, symbols left. {0, 0, -1, true} asks whether -1
        // is lower than 0, which would be false if the value were compared as unsigned.
        int choice, count, left;
        bool holds;
    } symbols[] = {{0, 2, 1, true}, {0, 2, 2, false}, {1, 2, 3, true},  {1, 2, 2, false},
                   {2, 2, 2, true}, {2, 2, 3, false}, {0, 0, -1, true}, {1, -1, 0, true}};
    for (const auto& c : symbols)
    {
        ConditionSymbolsLeft left;
        left.symbolCondition.SetInt(c.choice, ScriptParameter::TYPE_ENUMERATION);
        left.symbolCount.SetInt(c.count);
        EXPECT_EQ(left.IsFulfilled(IntEvent(c.left), nullptr), c.holds)
            << c.choice << " " << c.count << " " << c.left;
    }

    ConditionAtPathNode node;
    // A fresh condition waits for node 1. Node 0 does not match, so the number is compared as it
    // stands, without an offset.
    EXPECT_TRUE(node.IsFulfilled(IntEvent(1), nullptr));
    EXPECT_FALSE(node.IsFulfilled(IntEvent(2), nullptr));
    EXPECT_FALSE(node.IsFulfilled(IntEvent(0), nullptr));
    node.atPathNode.SetInt(4);
    EXPECT_TRUE(node.IsFulfilled(IntEvent(4), nullptr));
    EXPECT_FALSE(node.IsFulfilled(IntEvent(1), nullptr));

    // A boss's new stage and a mini-game's result: the event's number itself.
    ConditionStageReached stage;
    EXPECT_TRUE(stage.IsFulfilled(IntEvent(0, GameEvent::TYPE_ENEMY_BOSS_STAGE_CHANGE), nullptr));
    // The stage must match exactly: with 2 configured, an event for stage 3 is not accepted as
    // having passed it.
    stage.stage.SetInt(2);
    const struct
    {
        int value;
        bool holds;
    } stages[] = {{1, false}, {2, true}, {3, false}, {0, false}};
    for (const auto& c : stages)
        EXPECT_EQ(stage.IsFulfilled(IntEvent(c.value, GameEvent::TYPE_ENEMY_BOSS_STAGE_CHANGE), nullptr),
                  c.holds)
            << "stage " << c.value;
    ConditionMinigameEvent result; // "started"
    EXPECT_TRUE(result.IsFulfilled(IntEvent(0, GameEvent::TYPE_MINIGAME_EVENT), nullptr));
    EXPECT_FALSE(result.IsFulfilled(IntEvent(3, GameEvent::TYPE_MINIGAME_EVENT), nullptr));
    // Each choice from 1 to 3 is tried against the codes 0 to 3, so a match is expected only where
    // both numbers are equal.
    for (int choice = 1; choice < 4; ++choice)
    {
        result.minigameEvent.SetInt(choice, ScriptParameter::TYPE_ENUMERATION);
        for (int code = 0; code < 4; ++code)
            EXPECT_EQ(result.IsFulfilled(IntEvent(code, GameEvent::TYPE_MINIGAME_EVENT), nullptr),
                      code == choice)
                << "choice " << choice << ", result " << code;
    }

    // The rows show a code in two parts. The choice picks one high bit: 0 tests 0x1000, 1 tests
    // 0x2000, 2 tests 0x8000, 3 tests 0x4000, and 7 acts like 0. Other high bits may be set too,
    // so 0x9001 passes for choice 2. The low byte must equal the sub-action: 0x1100 has low byte 0
    // and matches 0, but not 256, which is not cut down to a byte.
    const struct
    {
        int choice;
        int subAction;
        int code;
        bool holds;
    } subEvents[] = {
        {2, 1, 0x8001, true}, {2, 1, 0x9001, true}, {2, 1, 0x4001, false},   {2, 1, 0x8002, false},
        {0, 0, 0x1100, true}, {0, 0, 0x1000, true}, {0, 0, 0x1001, false},   {3, 1, 0x4001, true},
        {1, 1, 0x2001, true}, {7, 1, 0x1001, true}, {0, 256, 0x1100, false}, {0, 256, 0x1000, false},
    };
    for (const auto& c : subEvents)
    {
        ConditionMinigameSubEvent sub;
        sub.minigameEvent.SetInt(c.choice, ScriptParameter::TYPE_ENUMERATION);
        sub.numSubAction.SetInt(c.subAction);
        EXPECT_EQ(sub.IsFulfilled(IntEvent(c.code), nullptr), c.holds)
            << c.choice << " " << c.subAction << " " << std::hex << c.code;
    }
}

// Supplies the player that the conditions look up through the singleton pointer. The pointer is
// set after the member has been built and cleared before it is destroyed, so it does not outlive
// the object.
class TriggeredByTest : public ScriptCommandTest
{
protected:
    TriggeredByTest() { Player::singletonPointer = &player; }
    ~TriggeredByTest() override { Player::singletonPointer = nullptr; }
    Player player;
};

TEST_F(TriggeredByTest, ThePlayerMatchesTheFourTriggerEventsOnly)
{
    ConditionTriggeredBy byPlayer;
    byPlayer.triggeredByObject.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    ScriptParameter who;
    who.SetGameElement(&player);
    // The types 256 to 262 are walked with the same player in the event. The first four match and
    // 260 to 262 do not, so the right element is not enough without a trigger event.
    for (int type = 256; type <= 262; ++type)
        EXPECT_EQ(byPlayer.IsFulfilled(GameEvent(static_cast<GameEvent::Type>(type), who), nullptr),
                  type <= 259)
            << type;
    StateElement other("Other");
    ScriptParameter notPlayer;
    notPlayer.SetGameElement(&other);
    EXPECT_FALSE(byPlayer.IsFulfilled(GameEvent(GameEvent::TYPE_TRIGGERENTER, notPlayer), nullptr));

    ConditionTriggeredBy byThis;
    byThis.triggeredByObject.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    // The owner and the element in the event are the same here, and the answer is still no: this
    // parameter kind is not resolved to the owner by the condition.
    EXPECT_FALSE(byThis.IsFulfilled(GameEvent(GameEvent::TYPE_TRIGGERENTER, notPlayer), &other));

    ConditionTriggeredBy byName; // a stored name, looked up on first use
    std::vector<String> names{String("Other")};
    byName.triggeredByObject.SetUnresolvedNames(names, false);
    EXPECT_TRUE(byName.IsFulfilled(GameEvent(GameEvent::TYPE_TRIGGERINSIDE, notPlayer), nullptr));
}

using OwnerConditionTest = ScriptCommandTest;

TEST_F(OwnerConditionTest, CounterAndFlagMaskNeedAnEnabledOwnerWithTheirPart)
{
    StateElement owner("Owner");
    owner.counter->Set(1);
    ConditionCounter equals; // "Equals" 1
    EXPECT_TRUE(equals.IsFulfilled(GameEvent(), &owner));
    // Choice 1 asks for higher. The counter and the value are both 1, so equality does not satisfy
    // it.
    equals.condition.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_FALSE(equals.IsFulfilled(GameEvent(), &owner));
    equals.condition.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    // Choice 2 asks for lower, and 1 is below 2. The condition is left in this state for the
    // disabled owner further down.
    equals.valueToMatch.SetInt(2);
    EXPECT_TRUE(equals.IsFulfilled(GameEvent(), &owner));
    // Equal, higher, lower; signed.
    const struct
    {
        // Read a row as choice, value to match, counter value. {2, 0, -1, true} stores -1 in the
        // counter and expects it to be lower than 0, and {5, 1, 1, false} shows that an unknown
        // choice fails even for equal numbers.
        int choice, match, value;
        bool holds;
    } counters[] = {{0, 1, 1, true}, {0, 1, 2, false}, {1, 1, 2, true},  {1, 2, 2, false},
                    {2, 2, 1, true}, {2, 2, 2, false}, {2, 0, -1, true}, {5, 1, 1, false}};
    for (const auto& c : counters)
    {
        ConditionCounter counter;
        counter.condition.SetInt(c.choice, ScriptParameter::TYPE_ENUMERATION);
        counter.valueToMatch.SetInt(c.match);
        owner.counter->Set(c.value);
        EXPECT_EQ(counter.IsFulfilled(GameEvent(), &owner), c.holds)
            << c.choice << " " << c.match << " " << c.value;
    }
    // The counter is put back to 1, which the lower-than-2 condition accepts. The refusal that
    // follows is then due to the disabled owner alone.
    owner.counter->Set(1);
    owner.SetEnabled(false);
    EXPECT_FALSE(equals.IsFulfilled(GameEvent(), &owner));
    StateElement noCounter("NoCounter", {.counter = false});
    ConditionCounter onMissing;
    // The value 0 is chosen so that a missing counter treated as 0 would wrongly match.
    onMissing.valueToMatch.SetInt(0);
    EXPECT_FALSE(onMissing.IsFulfilled(GameEvent(), &noCounter));
    EXPECT_FALSE(onMissing.IsFulfilled(GameEvent(), nullptr));

    StateElement flagged("Flagged");
    ConditionMatchesFlagMask mask;
    // An empty mask asks for no flags and is fulfilled by an element that has none set.
    mask.flagMaskToMatch.SetInt(0);
    EXPECT_TRUE(mask.IsFulfilled(GameEvent(), &flagged));
    // 0x9 covers bits 0 and 3, and both are required. With only bit 0 set the element has 1 of the
    // wanted 9 and is refused; setting bit 3 completes it.
    mask.flagMaskToMatch.SetInt(0x9);
    flagged.flags->SetFlag(0, true);
    EXPECT_FALSE(mask.IsFulfilled(GameEvent(), &flagged));
    flagged.flags->SetFlag(3, true);
    EXPECT_TRUE(mask.IsFulfilled(GameEvent(), &flagged));
    flagged.SetEnabled(false);
    EXPECT_FALSE(mask.IsFulfilled(GameEvent(), &flagged));
    StateElement noFlags("NoFlags", {.flags = false});
    // The empty mask was accepted above for an element with a flags part, so this refusal comes
    // from the missing part.
    mask.flagMaskToMatch.SetInt(0);
    EXPECT_FALSE(mask.IsFulfilled(GameEvent(), &noFlags));
}

} // namespace
