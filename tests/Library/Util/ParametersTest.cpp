/*
 * Checks the parameter table, its text parser, its settings-file form and the presets built from
 * it. Each slot holds a start value and a dynamic value; the static isDynamicMode together with a
 * table's own follow setting decides which of them the typed getters read and SetValue changes.
 * Tests therefore give the two halves different values and read each one back by itself. Values
 * also arrive through ParseParameters, whose entries take effect when passed to SetParameter, and
 * through an AsciiSerializer working on text in memory. Parsed entries are handed to
 * DestroyParameters when done.
 */
#include "Library/Util/Parameters.h"

#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/Color.h"
#include "Library/Util/PresetParameters.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using SerializationTest::StringFile;

namespace
{

// Restores the global mode after each test.
class ParametersTest : public ::testing::Test
{
protected:
    // The mode is static and shared by all tables. TearDown runs even when a failed ASSERT leaves
    // a test early, so a mode of false cannot reach the next test.
    void TearDown() override { Parameters::isDynamicMode = true; }
};

// Serves two purposes: in a ParseCase it means the value is not compared, and in buffers it marks
// memory that a call should have left alone.
constexpr float kAnyValue = -999.0f;

struct ParseCase
{
    const char* text;
    std::vector<std::pair<int, float>> entries; // slot and value
};

// Names and values simply alternate, and '=' and ';' both end a token, which is why "a;1;b;2"
// reads like "a=1;b=2". Blanks, tabs and newlines around a token are dropped. In "a=;b=2" the
// tokens are "a", "b" and "2", so one pair comes out and the last name has no value.
TEST_F(ParametersTest, ParseParametersTakesNamesAndValuesBetweenEqualsAndSemicolons)
{
    Parameters table(4);
    table.AddParameter("a", 0.0f, -1);
    table.AddParameter("b", 0.0f, -1);
    const ParseCase cases[] = {
        {"a=1;b=2", {{0, 1.0f}, {1, 2.0f}}},
        {"a;1;b;2", {{0, 1.0f}, {1, 2.0f}}},
        {" a = 1 ;\tb=\n2 ", {{0, 1.0f}, {1, 2.0f}}},
        {"a=;b=2", {{0, kAnyValue}}}, // the empty value is skipped: "b" becomes a's value, "2" a name
        {"c=5;b=3", {{1, 3.0f}}},     // "c" is no parameter: dropped
        {"", {}},
    };
    for (const ParseCase& c : cases)
    {
        std::vector<Parameters::Parameter> out;
        table.ParseParameters(c.text, out);
        // Must stop here on a mismatch, because the loop below indexes the expected entries by the
        // size of the result.
        ASSERT_EQ(out.size(), c.entries.size()) << c.text;
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(out[i].parameter, c.entries[i].first) << c.text;
            // Both parameters were added as floats, so four bytes are expected whatever the text
            // was; this also has to hold before the copy of four bytes below.
            ASSERT_EQ(out[i].dataSize, 4);
            float value;
            std::memcpy(&value, out[i].data, 4);
            if (c.entries[i].second != kAnyValue)
            {
                EXPECT_EQ(value, c.entries[i].second) << c.text;
            }
        }
        // Each parsed list has to go through DestroyParameters, which also empties the vector.
        Parameters::DestroyParameters(out);
        EXPECT_TRUE(out.empty());
    }
    std::vector<Parameters::Parameter> none;
    table.ParseParameters(nullptr, none);
    EXPECT_TRUE(none.empty());
}

// Follows one float through both halves. With dynamic mode on, SetValue(5) leaves the start value
// at 1 and the getter gives 5; with the mode off the getter falls back to 1. Once the table stops
// following the mode, SetValue(9) leaves the dynamic 5 alone and the getter gives 9, although the
// global mode is still on.
TEST_F(ParametersTest, DynamicModeChangesOnlyTheDynamicValue)
{
    Parameters table(2);
    const int slot = table.AddParameter("speed", 1.0f, -1);
    ASSERT_EQ(slot, 0);
    table.SetValue(slot, 5.0f);
    float start = 0.0f, dynamic = 0.0f;
    table.GetStartValue(slot, &start, 4);
    table.GetDynamicValue(slot, &dynamic, 4);
    EXPECT_EQ(start, 1.0f);
    EXPECT_EQ(dynamic, 5.0f);
    EXPECT_EQ(table.GetFloat(slot), 5.0f);

    Parameters::isDynamicMode = false;
    EXPECT_EQ(table.GetFloat(slot), 1.0f);
    Parameters::isDynamicMode = true;

    // Makes the current dynamic value the new start value, so start goes from 1 to 5.
    table.CopyDynamicToStartValues();
    table.GetStartValue(slot, &start, 4);
    EXPECT_EQ(start, 5.0f);

    table.SetFollowDynamicMode(false);
    table.SetValue(slot, 9.0f);
    table.GetDynamicValue(slot, &dynamic, 4);
    EXPECT_EQ(dynamic, 5.0f);
    EXPECT_EQ(table.GetFloat(slot), 9.0f);
}

// An id of -1 lets the table choose: the slot that already has the name, otherwise a free one.
// Adding "a" again therefore returns 0 and replaces 1 by 4 instead of taking a third slot.
TEST_F(ParametersTest, AddParameterReusesANamedSlotAndSetValueAddsUnnamedOnes)
{
    Parameters table(3);
    EXPECT_EQ(table.AddParameter("a", 1, -1), 0);
    EXPECT_EQ(table.AddParameter("b", true, -1), 1);
    EXPECT_EQ(table.AddParameter("a", 4, -1), 0);
    EXPECT_EQ(table.GetInt(0), 4);
    EXPECT_EQ(table.FindParameterByName("b"), 1);
    // Names are matched with regard to case, unlike the keys of Settings.
    EXPECT_EQ(table.FindParameterByName("B"), -1);
    // Setting a value in an empty slot creates it with the value's type, but without a name and
    // not serializable. That is why slot 2 is missing from the serializable list below.
    EXPECT_EQ(table.SetValue(2, Color(1.0f, 0.0f, 0.0f, 1.0f)), 2);
    EXPECT_EQ(table.GetName(2), nullptr);
    EXPECT_FALSE(table.IsSerializable(2));
    EXPECT_EQ(table.GetDataType(2), Parameters::TYPE_COLOR);
    // All three slots are now in use, and -1 is the answer for a full table.
    EXPECT_EQ(table.GetNextAvailableParameterId(), -1);
    std::vector<int> serializable;
    table.GetParameters(serializable, true);
    EXPECT_EQ(serializable, (std::vector<int>{0, 1}));
}

// Each refusal returns -1 and must leave the table as it was: the new name is not registered and
// the float in slot 0 keeps its value. The three causes are no free slot, an id beyond the table
// size, and a value whose type differs from the slot's. A Color takes 16 bytes where the float has
// 4.
TEST_F(ParametersTest, AFullTableRefusesWithoutWriting)
{
    ScopedReportCapture reports;
    Parameters table(1);
    ASSERT_EQ(table.AddParameter("only", 1.0f, -1), 0);
    EXPECT_EQ(table.AddParameter("more", 2.0f, -1), -1);
    EXPECT_EQ(table.FindParameterByName("more"), -1);
    EXPECT_EQ(table.GetFloat(0), 1.0f);
    EXPECT_EQ(table.AddParameter("outside", 2.0f, 5), -1);
    // A slot of another type is not overwritten with a larger value.
    EXPECT_EQ(table.AddParameter("only", Color(1.0f, 1.0f, 1.0f, 1.0f), 0), -1);
    EXPECT_EQ(table.GetDataType(0), Parameters::TYPE_FLOAT);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "no free slot for 'more'"));
}

// Parsing does not change the table; the entry is applied by SetParameter. FORCE_DYNAMIC leaves
// the start value at 0, and the same entry can be applied again with FORCE_START.
TEST_F(ParametersTest, SetParameterWritesTheChosenHalf)
{
    Parameters table(1);
    table.AddParameter("x", 0, -1);
    std::vector<Parameters::Parameter> parsed;
    table.ParseParameters("x=7", parsed);
    // The entry is indexed below, so an empty result must end the test here.
    ASSERT_EQ(parsed.size(), 1u);
    int start = 0, dynamic = 0;
    table.SetParameter(&parsed[0], Parameters::FORCE_DYNAMIC);
    table.GetStartValue(0, &start, 4);
    table.GetDynamicValue(0, &dynamic, 4);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(dynamic, 7);
    table.SetParameter(&parsed[0], Parameters::FORCE_START);
    table.GetStartValue(0, &start, 4);
    EXPECT_EQ(start, 7);
    Parameters::DestroyParameters(parsed);
}

TEST_F(ParametersTest, ValuesFromTextTakeTheirTypesForms)
{
    // Sixteen bytes hold the largest value written here, a color of four floats.
    unsigned char memory[16] = {};
    // Two hex digits per channel in the order red, green, blue, alpha, each divided by 255: FF
    // gives 1, 80 gives 128/255, 00 gives 0 and 40 gives 64/255.
    Parameters::SetValueToMemory(String("FF800040"), Parameters::TYPE_COLOR, memory);
    float channels[4];
    std::memcpy(channels, memory, 16);
    EXPECT_EQ(channels[0], 1.0f);
    EXPECT_FLOAT_EQ(channels[1], 128.0f / 255.0f);
    EXPECT_EQ(channels[2], 0.0f);
    EXPECT_FLOAT_EQ(channels[3], 64.0f / 255.0f);
    Parameters::SetValueToMemory(String("1.5/2.5/3.5"), Parameters::TYPE_VECTOR3, memory);
    float v[3];
    std::memcpy(v, memory, 12);
    EXPECT_EQ(v[2], 3.5f);
    // The word is accepted in capitals, and a bool fills a single byte.
    Parameters::SetValueToMemory(String("TRUE"), Parameters::TYPE_BOOL, memory);
    EXPECT_EQ(memory[0], 1);
}

// The file holds 3.5 where the table holds 1. The start value becomes 3.5 in both passes; the
// dynamic value follows it unless keepDynamic is set, and then stays 1.
TEST_F(ParametersTest, ReadingSetsBothHalvesUnlessDynamicIsKept)
{
    const std::string text = "[Parameters] \"P\"\n{\n\"speed\" 3.5\n\"on\" 1\n}\n";
    for (bool keepDynamic : {false, true})
    {
        // A new table for each pass, so that values read in the first cannot satisfy the second.
        Parameters table(2);
        table.AddParameter("speed", 1.0f, -1);
        table.AddParameter("on", false, -1);
        StringFile file(text);
        // The second argument selects the direction: false reads from the file, true writes to it.
        AsciiSerializer reader(&file, false);
        table.Serialize(&reader, "P", keepDynamic);
        float start = 0.0f, dynamic = 0.0f;
        table.GetStartValue(0, &start, 4);
        table.GetDynamicValue(0, &dynamic, 4);
        EXPECT_EQ(start, 3.5f);
        EXPECT_EQ(dynamic, keepDynamic ? 1.0f : 3.5f);
    }
}

TEST_F(ParametersTest, PresetsCopyOnlyFloatIntAndBool)
{
    Parameters source(4);
    source.AddParameter("f", 1.5f, -1);
    source.AddParameter("c", Color(1.0f, 0.0f, 0.0f, 1.0f), -1);
    source.AddParameter("i", 3, -1);
    source.AddParameter("v", Vector2(1.0f, 2.0f), -1);
    PresetParameters preset(String("Fast"), source);
    // The preset has its own slot count, independent of the four slots of its source.
    EXPECT_EQ(preset.GetSize(), 32);
    EXPECT_EQ(preset.GetFloat(0), 1.5f);
    // A type that is not copied leaves a gap instead of moving later slots down, so "i" is at
    // index 2 in both the source and the preset.
    EXPECT_EQ(preset.GetDataType(1), Parameters::TYPE_UNKNOWN);
    EXPECT_EQ(preset.GetInt(2), 3);
    EXPECT_EQ(preset.GetDataType(3), Parameters::TYPE_UNKNOWN);
    EXPECT_STREQ(preset.GetName(2), "i");

    preset.SetValue(0, 9.0f);
    // The target starts without any parameters, so this copy has to create slot 0 together with
    // its name.
    Parameters target(4);
    preset.CopyParameters(target, false, true);
    EXPECT_STREQ(target.GetName(0), "f");
    float start = 0.0f;
    target.GetStartValue(0, &start, 4);
    EXPECT_EQ(start, 1.5f); // the preset's start value; its dynamic 9 stays behind
}

TEST_F(ParametersTest, PresetSerializeNotesANewName)
{
    Parameters source(1);
    source.AddParameter("f", 1.0f, -1);
    PresetParameters preset(String("Old"), source);
    // Neither the block's name "Unknown" nor the "ignored" passed to Serialize matches the preset,
    // yet the block is read. The "Preset Name" line renames the preset and sets its changed flag,
    // while "f" is read as an ordinary parameter.
    StringFile file("[Preset Parameters] \"Unknown\"\n{\n\"Preset Name\" \"New\"\n\"f\" 2\n}\n");
    AsciiSerializer reader(&file, false);
    preset.Serialize(&reader, "ignored", false);
    EXPECT_STREQ(preset.GetPresetName().c_str(), "New");
    EXPECT_TRUE(preset.HasPresetNameChanged());
    EXPECT_EQ(preset.GetFloat(0), 2.0f);
}

// Reaches the slot store for the vector types no AddParameter takes.
class WideTable : public Parameters
{
public:
    explicit WideTable(int size) : Parameters(size) {}
    int Add(const char* name, DataType type, const std::vector<float>& components)
    {
        // Store receives a bare pointer without a count, so the vector must hold as many floats as
        // the type needs, for example three for TYPE_VECTOR3.
        return Store(name, true, type, components.data(), -1);
    }
};

// One parameter of a float-based type. The two lists differ in every component, so a component
// that is skipped or taken from the wrong half shows up in the comparison.
struct TypedSlot
{
    const char* name;
    Parameters::DataType type;
    std::vector<float> fileValue; // what the settings file holds
    std::vector<float> heldValue; // what the table held before
};

// Every float of a slot's start or dynamic half.
std::vector<float> Floats(const Parameters& table, int slot, bool dynamic)
{
    // The buffer is sized from the slot's own type, because the raw getters refuse any other size:
    // a Vector3 has 12 bytes and gives three floats.
    const int bytes = Parameters::GetDataTypeSize(table.GetDataType(slot));
    std::vector<float> out(static_cast<size_t>(bytes) / 4, kAnyValue);
    const bool read = dynamic ? table.GetDynamicValue(slot, out.data(), bytes)
                              : table.GetStartValue(slot, out.data(), bytes);
    // An EXPECT is needed here, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(read) << table.GetName(slot);
    return out;
}

// Loads one file with keepDynamic off and on and compares both halves of each slot with the table
// of cases. The int and bool have no float components, so they are checked through their getters
// instead.
TEST_F(ParametersTest, EveryTypeIsReadFromASettingsFileComponentByComponent)
{
    // The order matters: the position in this array is also used as the slot number when the
    // values are checked.
    const TypedSlot slots[] = {
        {"f", Parameters::TYPE_FLOAT, {2.5f}, {-1.0f}},
        {"c", Parameters::TYPE_COLOR, {0.125f, 0.25f, 0.5f, 0.75f}, {0.9f, 0.8f, 0.7f, 0.6f}},
        {"v2", Parameters::TYPE_VECTOR2, {3.0f, -4.0f}, {7.0f, 8.0f}},
        {"v3", Parameters::TYPE_VECTOR3, {5.0f, 6.0f, -7.0f}, {11.0f, 12.0f, 13.0f}},
        {"v4", Parameters::TYPE_VECTOR4, {-8.0f, 9.0f, 10.0f, 11.5f}, {21.0f, 22.0f, 23.0f, 24.0f}},
    };
    const std::string text = "[Parameters] \"P\"\n{\n\"f\" 2.5\n\"c\" 0.125 0.25 0.5 0.75\n\"v2\" 3 -4\n"
                             "\"v3\" 5 6 -7\n\"v4\" -8 9 10 11.5\n\"i\" 42\n\"b\" 1\n}\n";
    for (bool keepDynamic : {false, true})
    {
        SCOPED_TRACE(keepDynamic);
        WideTable table(8);
        for (const TypedSlot& s : slots)
            ASSERT_GE(table.Add(s.name, s.type, s.heldValue), 0);
        const int intSlot = table.AddParameter("i", -3, -1);
        const int boolSlot = table.AddParameter("b", false, -1);
        StringFile file(text);
        AsciiSerializer reader(&file, false);
        table.Serialize(&reader, "P", keepDynamic);
        for (int slot = 0; slot < 5; ++slot)
        {
            SCOPED_TRACE(slots[slot].name);
            EXPECT_EQ(table.GetDataType(slot), slots[slot].type);
            EXPECT_EQ(Floats(table, slot, false), slots[slot].fileValue);
            EXPECT_EQ(Floats(table, slot, true), keepDynamic ? slots[slot].heldValue : slots[slot].fileValue);
        }
        // Dynamic mode is on, so the getter shows the dynamic half: the held -3 if it was kept,
        // otherwise 42 from the file.
        EXPECT_EQ(table.GetInt(intSlot), keepDynamic ? -3 : 42);
        EXPECT_EQ(table.GetBool(boolSlot), !keepDynamic);
        // With the mode off the getters show the start half, which must come from the file in both
        // passes.
        Parameters::isDynamicMode = false;
        EXPECT_EQ(table.GetInt(intSlot), 42);
        EXPECT_TRUE(table.GetBool(boolSlot));
        // Has to be restored inside the loop, as TearDown runs only after the whole test;
        // otherwise the second pass would read start values where it expects the kept dynamic
        // ones.
        Parameters::isDynamicMode = true;
    }
}

// Saving stores the start half. The dynamic values of the first four slots are changed beforehand,
// so writing the wrong half would put 99 or a black color into the text.
TEST_F(ParametersTest, EveryTypeIsWrittenWithItsStartValue)
{
    WideTable table(8);
    table.AddParameter("f", 2.5f, -1);
    table.AddParameter("i", -42, -1);
    table.AddParameter("b", true, -1);
    table.AddParameter("c", Color(0.125f, 0.25f, 0.5f, 0.75f), -1);
    table.AddParameter("v2", Vector2(3.0f, -4.0f), -1);
    table.Add("v3", Parameters::TYPE_VECTOR3, {5.0f, 6.0f, -7.0f});
    table.Add("v4", Parameters::TYPE_VECTOR4, {-8.0f, 9.0f, 10.0f, 11.5f});
    // The dynamic values differ and must not be what is stored.
    table.SetValue(0, 99.0f);
    table.SetValue(1, 99);
    table.SetValue(2, false);
    table.SetValue(3, Color(0.0f, 0.0f, 0.0f, 0.0f));
    table.SetSerializable(2, false);
    StringFile file;
    {
        // The inner scope ends the writer's life before the text is examined.
        AsciiSerializer writer(&file, true);
        table.Serialize(&writer, "P", false);
    }
    // Floats are written with six decimals and separated by blanks, ints without decimals, one
    // parameter per line: 2.5 becomes "2.500000".
    for (const char* line : {"\"f\" 2.500000\n", "\"i\" -42\n", "\"c\" 0.125000 0.250000 0.500000 0.750000\n",
                             "\"v2\" 3.000000 -4.000000\n", "\"v3\" 5.000000 6.000000 -7.000000\n",
                             "\"v4\" -8.000000 9.000000 10.000000 11.500000\n"})
        EXPECT_NE(file.text.find(line), std::string::npos) << line << "\nin\n" << file.text;
    EXPECT_EQ(file.text.find("\"b\""), std::string::npos) << file.text; // not serializable
}

TEST_F(ParametersTest, TypedGettersReadTheValueInUseAndRefuseOtherTypes)
{
    Parameters table(4);
    table.AddParameter("c", Color(0.1f, 0.2f, 0.3f, 0.4f), -1);
    table.AddParameter("v", Vector2(5.0f, 6.0f), -1);
    table.AddParameter("f", 1.5f, -1);
    // Changes the dynamic half, so the getter must return these channels and not those the slot
    // was added with.
    table.SetValue(0, Color(0.6f, 0.7f, 0.8f, 0.9f));
    const Color c = table.GetColor(0);
    EXPECT_EQ(c.red, 0.6f);
    EXPECT_EQ(c.green, 0.7f);
    EXPECT_EQ(c.blue, 0.8f);
    EXPECT_EQ(c.alpha, 0.9f);
    const Vector2 v = table.GetVector2(1);
    EXPECT_EQ(v.x, 5.0f);
    EXPECT_EQ(v.y, 6.0f);
    // Another type or an empty slot gives the default.
    EXPECT_EQ(table.GetFloat(0, -2.0f), -2.0f);
    // Slot 2 holds a float; it is not converted to an int, and the caller's fallback comes back.
    EXPECT_EQ(table.GetInt(2, -3), -3);
    EXPECT_TRUE(table.GetBool(3, true));
    // Without a fallback argument the result equals a default-constructed value of the type.
    EXPECT_EQ(table.GetVector2(2).x, Vector2().x);
    EXPECT_EQ(table.GetColor(1).alpha, Color().alpha);
    // The raw halves refuse a buffer of another size and an empty slot.
    float f = kAnyValue;
    EXPECT_TRUE(table.GetStartValue(2, &f, 4));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(table.GetDynamicValue(2, &f, 4));
    float wrong[4] = {kAnyValue, kAnyValue, kAnyValue, kAnyValue};
    // The byte count must match the slot's type exactly: 16 is refused for a float of 4 and for a
    // Vector2 of 8. Slot 3 is empty, so even 4 bytes are refused there, and the buffer keeps its
    // marker.
    EXPECT_FALSE(table.GetStartValue(2, wrong, 16));
    EXPECT_FALSE(table.GetDynamicValue(1, wrong, 16));
    EXPECT_FALSE(table.GetDynamicValue(3, wrong, 4));
    EXPECT_EQ(wrong[0], kAnyValue);
}

TEST_F(ParametersTest, ValueTextOfEveryTypeFillsItsBytes)
{
    struct Case
    {
        const char* text;
        Parameters::DataType type;
        std::vector<float> floats;
    };
    const Case cases[] = {
        {"-2.75", Parameters::TYPE_FLOAT, {-2.75f}},
        {"1.5/-2.5", Parameters::TYPE_VECTOR2, {1.5f, -2.5f}},
        {"1.5/2.5/-3.5", Parameters::TYPE_VECTOR3, {1.5f, 2.5f, -3.5f}},
        {"4/-5/6/7.5", Parameters::TYPE_VECTOR4, {4.0f, -5.0f, 6.0f, 7.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Four floats for the widest type and one more as a guard. For the Vector2 case the third
        // float is the one that must keep its marker.
        float memory[5] = {kAnyValue, kAnyValue, kAnyValue, kAnyValue, kAnyValue};
        Parameters::SetValueToMemory(String(c.text), c.type, reinterpret_cast<unsigned char*>(memory));
        EXPECT_EQ(std::vector<float>(memory, memory + c.floats.size()), c.floats);
        EXPECT_EQ(memory[c.floats.size()], kAnyValue); // nothing past the type's size
    }
    int value = 0;
    Parameters::SetValueToMemory(String("-17"), Parameters::TYPE_INT,
                                 reinterpret_cast<unsigned char*>(&value));
    EXPECT_EQ(value, -17);
    // An unknown type has no size, so the text must be ignored and the marker bytes stay.
    unsigned char untouched[4] = {0xAB, 0xAB, 0xAB, 0xAB};
    Parameters::SetValueToMemory(String("5"), Parameters::TYPE_UNKNOWN, untouched);
    EXPECT_EQ(untouched[0], 0xAB);
    EXPECT_EQ(Parameters::GetDataTypeSize(Parameters::TYPE_VECTOR3), 12);
    EXPECT_EQ(Parameters::GetDataTypeSize(Parameters::TYPE_VECTOR4), 16);
    // The capture starts here so that the report checked below comes from GetDataTypeSize.
    ScopedReportCapture reports;
    EXPECT_EQ(Parameters::GetDataTypeSize(Parameters::TYPE_UNKNOWN), 0);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "unknown datatype"));
}

// Start and dynamic values differ in the preset and again in the target, so each read shows which
// half was copied from where. Slot 3 is a float in the preset but a Color in the target, and must
// keep both its type and its channels.
TEST_F(ParametersTest, APresetCopiesBothHalvesIntoExistingSlotsOfItsTypeOnly)
{
    Parameters source(4);
    source.AddParameter("f", 1.5f, -1);
    source.AddParameter("i", 3, -1);
    source.AddParameter("b", true, -1);
    source.AddParameter("g", 2.5f, -1);
    PresetParameters preset(String("P"), source);
    // Dynamic values unlike the start values.
    preset.SetValue(0, 9.5f);
    preset.SetValue(1, 7);
    preset.SetValue(2, false);
    preset.SetValue(3, 4.5f);

    Parameters target(4);
    target.AddParameter("f", -1.0f, -1);
    target.AddParameter("i", -2, -1);
    target.AddParameter("b", false, -1);
    target.AddParameter("c", Color(0.1f, 0.2f, 0.3f, 0.4f), -1); // another type in slot 3
    preset.CopyParameters(target, false, false);

    float f = 0.0f;
    int i = 0;
    // A bool is stored as one byte. Starting from 0xEE shows that the getter really wrote the 1 or
    // 0.
    unsigned char b = 0xEE;
    target.GetStartValue(0, &f, 4);
    EXPECT_EQ(f, 1.5f);
    // The variable still holds 1.5 from the read above, so 9.5 can come only from this call.
    target.GetDynamicValue(0, &f, 4);
    EXPECT_EQ(f, 9.5f);
    target.GetStartValue(1, &i, 4);
    EXPECT_EQ(i, 3);
    target.GetDynamicValue(1, &i, 4);
    EXPECT_EQ(i, 7);
    target.GetStartValue(2, &b, 1);
    EXPECT_EQ(b, 1);
    target.GetDynamicValue(2, &b, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(target.GetDataType(3), Parameters::TYPE_COLOR);
    EXPECT_EQ(target.GetColor(3).alpha, 0.4f);
    EXPECT_EQ(target.GetColor(3).red, 0.1f);
}

} // namespace
