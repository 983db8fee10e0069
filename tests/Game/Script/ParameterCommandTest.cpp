// Changing parameter tables and placing elements from scripts.

#include "Game/Player/Player.h"
#include "Game/Script/ScriptCommands/CommandSetParameter.h"
#include "Game/Script/ScriptCommands/CommandSetToPosition.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Util/Color.h"
#include "tests/Game/Script/ScriptCommandFixtures.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace ScriptTest;
using SerializationTest::StringFile;

namespace
{

// An element with the table: "Hidden" (not serialized), "Speed" 2.0, "Count" 10,
// "Range" 1.0, "Loud" false, "Tint" (a colour).
class TableElement : public StateElement
{
public:
    // Six of the eight slots are filled, and the order of the calls matters: a command in the
    // stored old form names its parameter by position among the serialized entries.
    explicit TableElement(const char* name) : StateElement(name, {.parameterSlots = 8})
    {
        Parameters& table = *parameters;
        // "Hidden" takes the first slot but is not serialized, so table index and serialized
        // position differ by one: "Range" has index 3 but position 2. Code that confused the two
        // would pick "Count" in the legacy test.
        table.SetSerializable(table.AddParameter("Hidden", 0.0f, -1), false);
        table.AddParameter("Speed", 2.0f, -1);
        table.AddParameter("Count", 10, -1);
        table.AddParameter("Range", 1.0f, -1);
        table.AddParameter("Loud", false, -1);
        // The colour is there as a type the command cannot change; the failure test below relies
        // on it.
        table.AddParameter("Tint", Color(), -1);
    }
    // The index found goes straight into the getter, so callers may pass only names that the table
    // holds, and only those of a float parameter.
    float Float(const char* name) const
    {
        return parameters->GetFloat(parameters->FindParameterByName(name));
    }
    int Int(const char* name) const { return parameters->GetInt(parameters->FindParameterByName(name)); }
};

// Has the same table as its base and differs in the class name alone, so a report about mixed
// types can only come from comparing class names, not from a parameter that is absent.
class OtherTableElement : public TableElement
{
public:
    using TableElement::TableElement;
    const char* GetClassName() const override { return "OtherTableElement"; }
};

// Names the parameter by string, the present form, as opposed to the position in a stored old
// command. The operand is left to the caller, and the target keeps its default, which RunAs
// resolves to the owner.
CommandSetParameter Change(const char* name, int action)
{
    CommandSetParameter command;
    command.parameterName.SetString(name, ScriptParameter::TYPE_DYNAMICENUMERATION);
    command.action.SetInt(action, ScriptParameter::TYPE_ENUMERATION);
    return command;
}

using SetParameterTest = ScriptCommandTest;

TEST_F(SetParameterTest, SetAddAndRaiseOnFloatsIntegersAndBooleans)
{
    TableElement owner("Owner");
    // Raising adds a share of the present value: 2.0 + 2.0 * 0.5 = 3.0. It does not add the
    // operand itself, which would give 2.5.
    CommandSetParameter raiseSpeed = Change("Speed", CommandSetParameter::ACTION_RAISE);
    raiseSpeed.parameterValue.SetFloat(0.5f);
    EXPECT_EQ(RunAs(raiseSpeed, &owner), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(owner.Float("Speed"), 3.0f);

    // An integer parameter takes a float operand when it is raised: 10 + 10 * 0.5 = 15.
    CommandSetParameter raiseCount = Change("Count", CommandSetParameter::ACTION_RAISE);
    raiseCount.parameterValue.SetFloat(0.5f);
    RunAs(raiseCount, &owner);
    EXPECT_EQ(owner.Int("Count"), 15);
    // Back to 10, so that the next step works from a known value: 10 - 10 * 0.25 = 7.5, which has
    // to become an integer.
    owner.parameters->SetValue(owner.parameters->FindParameterByName("Count"), 10);
    raiseCount.parameterValue.SetFloat(-0.25f);
    RunAs(raiseCount, &owner);
    EXPECT_EQ(owner.Int("Count"), 7); // 7.5 truncated

    // Works on the 7 left by the step before: 7 + 4 = 11. The truncated value was really stored;
    // no fraction is carried along.
    CommandSetParameter addCount = Change("Count", CommandSetParameter::ACTION_ADD);
    addCount.parameterValue.SetInt(4);
    RunAs(addCount, &owner);
    EXPECT_EQ(owner.Int("Count"), 11);

    // 1.0 and 0.25 are exact in binary, as is their sum, so the exact comparison holds.
    CommandSetParameter addRange = Change("Range", CommandSetParameter::ACTION_ADD);
    addRange.parameterValue.SetFloat(0.25f);
    RunAs(addRange, &owner);
    EXPECT_EQ(owner.Float("Range"), 1.25f);

    CommandSetParameter loud = Change("Loud", CommandSetParameter::ACTION_RAISE); // any action sets a boolean
    loud.parameterValue.SetBool(true);
    RunAs(loud, &owner);
    EXPECT_TRUE(owner.parameters->GetBool(owner.parameters->FindParameterByName("Loud")));

    CommandSetParameter missing = Change("Nowhere", CommandSetParameter::ACTION_SET); // skipped silently
    // Capturing starts just before the run, so the count of zero covers this command alone. A name
    // the table lacks still finishes, unlike the failures tested further down.
    ScopedReportCapture reports;
    EXPECT_EQ(RunAs(missing, &owner), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 0);
}

// Converting a float outside the range of int is undefined in C++, so the command has to limit the
// result before it stores it.
TEST_F(SetParameterTest, RaisingAnIntegerSaturatesAndANaNOperandLeavesIt)
{
    TableElement owner("Owner");
    const int count = owner.parameters->FindParameterByName("Count");
    // Raising by 1.0 doubles the value: 2000000000 would become 4000000000, above the int maximum
    // of 2147483647, and is held there; the negative case is held at the minimum. Infinity counts
    // as too large, while NaN has no order to clamp by and leaves the 10 alone.
    const struct
    {
        int start;
        float operand;
        int expected;
    } cases[] = {
        {2000000000, 1.0f, std::numeric_limits<int>::max()},
        {-2000000000, 1.0f, std::numeric_limits<int>::min()},
        {10, std::numeric_limits<float>::quiet_NaN(), 10},
        {10, std::numeric_limits<float>::infinity(), std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases)
    {
        // Each case starts from its own value, since the run before has changed the same element.
        owner.parameters->SetValue(count, c.start);
        CommandSetParameter raise = Change("Count", CommandSetParameter::ACTION_RAISE);
        raise.parameterValue.SetFloat(c.operand);
        RunAs(raise, &owner);
        EXPECT_EQ(owner.Int("Count"), c.expected) << c.start << " " << c.operand;
    }
    // Adding has its own limit to keep: the maximum plus 5 would overflow a signed int, so the
    // value must stay where it is.
    owner.parameters->SetValue(count, std::numeric_limits<int>::max());
    CommandSetParameter add = Change("Count", CommandSetParameter::ACTION_ADD);
    add.parameterValue.SetInt(5);
    RunAs(add, &owner);
    EXPECT_EQ(owner.Int("Count"), std::numeric_limits<int>::max());
}

TEST_F(SetParameterTest, FailuresStopAtTheFirstOffendingElementWithTheirReport)
{
    TableElement first("First");
    TableElement second("Second");
    OtherTableElement other("Other");
    TableElement last("Last");
    CommandSetParameter set = Change("Speed", CommandSetParameter::ACTION_SET);
    set.parameterValue.SetFloat(9.0f);
    // The order of the names is the point: two elements of one class, then one of another class,
    // then one more of the first class that would be acceptable if the run got that far.
    set.targetName = Names({"First", "Second", "Other", "Last"}, true);
    {
        ScopedReportCapture reports;
        // No owner is needed here, because the targets are given by name.
        EXPECT_EQ(RunAs(set, nullptr), ScriptCommand::COMMAND_FAILED);
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Using mixed types of game-elements"));
    }
    // Elements handled before the failure keep the new value; nothing is rolled back.
    EXPECT_EQ(first.Float("Speed"), 9.0f);
    EXPECT_EQ(second.Float("Speed"), 9.0f);
    // "Other" has a "Speed" of its own and still holds 2.0, so the class is compared before the
    // value is written. "Last" holds 2.0 because the run ended before reaching it.
    EXPECT_EQ(other.Float("Speed"), 2.0f);
    EXPECT_EQ(last.Float("Speed"), 2.0f);
    int unused = 0;
    // Validate finds the mixture without running the command, and words it differently from the
    // report made at run time.
    EXPECT_STREQ(set.Validate(nullptr, unused).c_str(), "CL1|You are using mixed types of game-elements");

    // Both cases end the run as failed with a report of their own. "Tint" is found in the table,
    // but its type is one the command cannot write.
    const struct
    {
        const char* name;
        const char* report;
    } failures[] = {{"", "No valid parameter found"}, {"Tint", "Unsupported datatype for parameter"}};
    for (const auto& failure : failures)
    {
        CommandSetParameter command = Change(failure.name, CommandSetParameter::ACTION_SET);
        ScopedReportCapture reports;
        EXPECT_EQ(RunAs(command, &first), ScriptCommand::COMMAND_FAILED);
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, failure.report)) << failure.name;
    }
    // Built without parameter slots, so the element has no table at all. That is a failure,
    // whereas a table that merely lacks the name is skipped.
    StateElement bare("Bare");
    CommandSetParameter noTable = Change("Speed", CommandSetParameter::ACTION_SET);
    ScopedReportCapture reports;
    EXPECT_EQ(RunAs(noTable, &bare), ScriptCommand::COMMAND_FAILED);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Parameters of gameelement not found"));
    // The command's target is the default one, so the element has to be the active owner while
    // Validate looks for it. The pop below must match this push, or the stack would keep a pointer
    // to a local element.
    Script::PushActive(nullptr, &bare);
    EXPECT_STREQ(noTable.Validate(nullptr, unused).c_str(),
                 "CL1|You need to select a game-element with parameters");
    Script::PopActive();
}

// A command stored by an older editor: the third serialized parameter
// ("Range"), by position, set to 4.5.
std::string LegacyText(int position)
{
    // The old form keeps one operand for each datatype, and the parameter's type decides which one
    // counts. The float is stored as the bits of its IEEE 754 form: 1083179008 is 0x40900000,
    // which is 4.5. The 3 in "ValueInt" is a decoy that must not end up in "Range".
    return "[CommandSetParameter] \"Command\"\n{\n\"IsActive\" 1\n"
           "[ScriptParameter] \"TargetName\"\n{\n\"Type\" 8\n\"Value\" 0\n\"String\" \"\"\n}\n"
           "[ScriptParameter] \"parameterName\"\n{\n\"Type\" 12\n\"Value\" " +
           std::to_string(position) +
           "\n\"String\" \"\"\n}\n"
           "[ScriptParameter] \"Action\"\n{\n\"Type\" 12\n\"Value\" 0\n\"String\" \"\"\n}\n"
           "[ScriptParameter] \"ValueFloat\"\n{\n\"Type\" 3\n\"Value\" 1083179008\n\"String\" \"\"\n}\n"
           "[ScriptParameter] \"ValueInt\"\n{\n\"Type\" 1\n\"Value\" 3\n\"String\" \"\"\n}\n"
           "[ScriptParameter] \"ValueBool\"\n{\n\"Type\" 0\n\"Value\" 0\n\"String\" \"\"\n}\n"
           "[ScriptParameter] \"parameterValue\"\n{\n\"Type\" 0\n\"Value\" 0\n\"String\" \"\"\n}\n"
           "}\n";
}

TEST_F(SetParameterTest, ALegacyCommandActsOnTheNamedPositionAndIsWrittenInTheNewForm)
{
    TableElement owner("Owner");
    CommandSetParameter command;
    {
        StringFile file(LegacyText(2));
        AsciiSerializer reader(&file, false);
        // No script is active while loading, so there is no table in which to look up the
        // position.
        command.Serialize(&reader, "Command");
    }
    // The command must still hold the bare position here; otherwise the run below would not
    // exercise the conversion. Hence the assertion that ends the test.
    ASSERT_EQ(command.parameterName.GetType(), ScriptParameter::TYPE_ENUMERATION);
    // The run resolves position 2 against the owner's table. With "Hidden" left out, "Speed" is 0,
    // "Count" is 1 and "Range" is 2.
    EXPECT_EQ(RunAs(command, &owner), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(owner.Float("Range"), 4.5f);
    // The run changes the command itself: from now on it holds the name and no longer depends on
    // the order of the table.
    EXPECT_STREQ(command.parameterName.GetString(), "Range");

    StringFile written;
    {
        // The owner is made active while writing, so that the command can reach its parameter
        // table then as well.
        Script::PushActive(nullptr, &owner);
        AsciiSerializer writer(&written, true);
        command.Serialize(&writer, "Command");
        Script::PopActive();
    }
    // The operands for single datatypes are gone from the text once the command is converted.
    EXPECT_EQ(written.text.find("ValueFloat"), std::string::npos) << written.text;
    // The name is now stored as type 13 with the string "Range", where the old text had type 12
    // and a position.
    EXPECT_NE(written.text.find("\"Type\" 13\n\"Value\" 0\n\"String\" \"Range\""), std::string::npos)
        << written.text;

    // A position past the serialized parameters stays as it was, operand
    // included, and the run fails.
    CommandSetParameter beyond;
    {
        // The table has five serialized parameters, at positions 0 to 4, so 9 matches none.
        StringFile file(LegacyText(9));
        AsciiSerializer reader(&file, false);
        beyond.Serialize(&reader, "Command");
    }
    ScopedReportCapture reports;
    EXPECT_EQ(RunAs(beyond, &owner), ScriptCommand::COMMAND_FAILED);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "No valid parameter found"));
    // A position that cannot be resolved is not replaced by a name, so it is still there for a
    // later attempt.
    EXPECT_EQ(beyond.parameterName.GetType(), ScriptParameter::TYPE_ENUMERATION);
    StringFile kept;
    {
        Script::PushActive(nullptr, &owner);
        AsciiSerializer writer(&kept, true);
        beyond.Serialize(&writer, "Command");
        Script::PopActive();
    }
    // Writing must not lose the operand: the bits of 4.5 appear under the old field name, so the
    // text can be loaded again with the same meaning.
    EXPECT_NE(kept.text.find("\"ValueFloat\"\n{\n\"Type\" 3\n\"Value\" 1083179008"), std::string::npos)
        << kept.text;
}

// Three movable parts, each remembering where it was put.
class JointedElement : public StateElement
{
public:
    explicit JointedElement(const char* name) : StateElement(name) {}
    unsigned GetNumPositionableSubObjects() const override { return 3; }
    // The index counts from 0. With at(), an index past the last part throws instead of writing
    // outside the vector, so a missing range check in the command would show up at once.
    void SetSubPosition(const Vector3& position, unsigned index) override { parts.at(index) = position; }
    // The parts start at zero, so a part that was never placed can be told from one that was.
    std::vector<Vector3> parts = std::vector<Vector3>(3, Vector3::ZERO);
};

// Provides the player that the commands find through the global pointer. The constructor body runs
// after the member is built and the destructor body before it is destroyed, so the pointer is set
// only while the player exists.
class SetToPositionTest : public ScriptCommandTest
{
protected:
    SetToPositionTest() { Player::singletonPointer = &player; }
    ~SetToPositionTest() override { Player::singletonPointer = nullptr; }
    Player player;
};

TEST_F(SetToPositionTest, ThePlayerStandsAboveTheOwnerAndSubPositionsOutOfRangeStay)
{
    StateElement owner("Owner");
    owner.SetPosition(Vector3(3.0f, 4.0f, 5.0f));
    CommandSetToPosition placePlayer;
    placePlayer.toPlaceObjects.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    placePlayer.targetObject.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    // The offset is added to the owner's height alone: y becomes 4 + 1 = 5, while x and z are
    // taken over unchanged.
    placePlayer.yOffset.SetFloat(1.0f);
    EXPECT_EQ(RunAs(placePlayer, &owner), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(player.GetPosition(), Vector3(3.0f, 5.0f, 5.0f));

    StateElement moved("Moved");
    moved.SetPosition(Vector3(1.0f, 1.0f, 1.0f));
    CommandSetToPosition place;
    place.toPlaceObjects.SetGameElement(&moved);
    place.targetObject.SetGameElement(&owner);
    place.subposition.SetBool(true);
    // A plain element accepts only sub-position 1. 0 lies below the first, and turning it into an
    // unsigned index by subtracting 1 would wrap to a huge value; 2 lies past the last.
    for (int number : {0, 2})
    {
        place.subpositionNumber.SetInt(number);
        RunAs(place, &owner);
        EXPECT_EQ(moved.GetPosition(), Vector3(1.0f, 1.0f, 1.0f)) << number;
    }
    // On a plain element sub-position 1 moves the element itself. It lands exactly on the owner,
    // so an offset that was not set adds nothing.
    place.subpositionNumber.SetInt(1);
    RunAs(place, &owner);
    EXPECT_EQ(moved.GetPosition(), Vector3(3.0f, 4.0f, 5.0f));

    // The player still stands at (3, 5, 5) from the first placement, so that is where the element
    // must go.
    place.targetObject.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    place.subposition.SetBool(false);
    RunAs(place, &owner);
    EXPECT_EQ(moved.GetPosition(), Vector3(3.0f, 5.0f, 5.0f));
    place.targetObject.SetString("Nothing|", ScriptParameter::TYPE_GROUP); // no place: nothing moves
    // A new offset, so that a placement made by mistake would show as a different height.
    place.yOffset.SetFloat(7.0f);
    RunAs(place, &owner);
    EXPECT_EQ(moved.GetPosition(), Vector3(3.0f, 5.0f, 5.0f));

    // The player at a named element, raised by the offset alone; a kind that
    // names no single place leaves the player.
    StateElement post("Post");
    post.SetPosition(Vector3(-2.0f, 1.5f, 8.0f));
    placePlayer.targetObject.SetGameElement(&post);
    // The owner stays the same but no longer matters: y is 1.5 + 2.5 = 4, from the named element.
    placePlayer.yOffset.SetFloat(2.5f);
    RunAs(placePlayer, &owner);
    EXPECT_EQ(player.GetPosition(), Vector3(-2.0f, 4.0f, 8.0f));
    placePlayer.targetObject.SetString("Nothing|", ScriptParameter::TYPE_GROUP);
    RunAs(placePlayer, &owner);
    EXPECT_EQ(player.GetPosition(), Vector3(-2.0f, 4.0f, 8.0f));

    // Every element of a list goes to the place, each keeping its rotation.
    StateElement other("Other");
    other.SetPosition(Vector3(9.0f, 9.0f, 9.0f));
    // A rotation unlike the default one, so that overwriting it with that of the target would be
    // noticed.
    const Quaternion turned(Vector3::Y_AXIS, 0.75f);
    other.SetRotation(turned);
    place.toPlaceObjects.SetGameElements({&moved, &other});
    place.targetObject.SetGameElement(&post);
    // A negative offset lowers the elements: 1.5 - 1.0 = 0.5 for both. They may share one place;
    // nothing spreads them out.
    place.yOffset.SetFloat(-1.0f);
    EXPECT_EQ(RunAs(place, &owner), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(moved.GetPosition(), Vector3(-2.0f, 0.5f, 8.0f));
    EXPECT_EQ(other.GetPosition(), Vector3(-2.0f, 0.5f, 8.0f));
    EXPECT_EQ(other.GetRotation(), turned);

    // A sub-position counts the parts from 1; past the last one nothing moves.
    JointedElement crane("Crane");
    place.toPlaceObjects.SetGameElement(&crane);
    place.subposition.SetBool(true);
    place.yOffset.SetFloat(0.5f);
    // Numbers 2 and 3 reach indices 1 and 2. Number 4 would be index 3, which does not exist, so
    // the command must drop it before calling SetSubPosition.
    for (const int number : {2, 3, 4})
    {
        place.subpositionNumber.SetInt(number);
        RunAs(place, &owner);
    }
    // Number 1 was not asked for, so the first part is untouched. The other two got the height 1.5
    // + 0.5 = 2.
    EXPECT_EQ(crane.parts[0], Vector3::ZERO);
    EXPECT_EQ(crane.parts[1], Vector3(-2.0f, 2.0f, 8.0f));
    EXPECT_EQ(crane.parts[2], Vector3(-2.0f, 2.0f, 8.0f));
    EXPECT_EQ(crane.GetPosition(), Vector3::ZERO) << "the element itself stays";
}

} // namespace
