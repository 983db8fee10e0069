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
    void TearDown() override { Parameters::isDynamicMode = true; }
};

constexpr float kAnyValue = -999.0f;

struct ParseCase
{
    const char* text;
    std::vector<std::pair<int, float>> entries; // slot and value
};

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
        ASSERT_EQ(out.size(), c.entries.size()) << c.text;
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(out[i].parameter, c.entries[i].first) << c.text;
            ASSERT_EQ(out[i].dataSize, 4);
            float value;
            std::memcpy(&value, out[i].data, 4);
            if (c.entries[i].second != kAnyValue)
            {
                EXPECT_EQ(value, c.entries[i].second) << c.text;
            }
        }
        Parameters::DestroyParameters(out);
        EXPECT_TRUE(out.empty());
    }
    std::vector<Parameters::Parameter> none;
    table.ParseParameters(nullptr, none);
    EXPECT_TRUE(none.empty());
}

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

    table.CopyDynamicToStartValues();
    table.GetStartValue(slot, &start, 4);
    EXPECT_EQ(start, 5.0f);

    table.SetFollowDynamicMode(false);
    table.SetValue(slot, 9.0f);
    table.GetDynamicValue(slot, &dynamic, 4);
    EXPECT_EQ(dynamic, 5.0f);
    EXPECT_EQ(table.GetFloat(slot), 9.0f);
}

TEST_F(ParametersTest, AddParameterReusesANamedSlotAndSetValueAddsUnnamedOnes)
{
    Parameters table(3);
    EXPECT_EQ(table.AddParameter("a", 1, -1), 0);
    EXPECT_EQ(table.AddParameter("b", true, -1), 1);
    EXPECT_EQ(table.AddParameter("a", 4, -1), 0);
    EXPECT_EQ(table.GetInt(0), 4);
    EXPECT_EQ(table.FindParameterByName("b"), 1);
    EXPECT_EQ(table.FindParameterByName("B"), -1);
    EXPECT_EQ(table.SetValue(2, Color(1.0f, 0.0f, 0.0f, 1.0f)), 2);
    EXPECT_EQ(table.GetName(2), nullptr);
    EXPECT_FALSE(table.IsSerializable(2));
    EXPECT_EQ(table.GetDataType(2), Parameters::TYPE_COLOR);
    EXPECT_EQ(table.GetNextAvailableParameterId(), -1);
    std::vector<int> serializable;
    table.GetParameters(serializable, true);
    EXPECT_EQ(serializable, (std::vector<int>{0, 1}));
}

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

TEST_F(ParametersTest, SetParameterWritesTheChosenHalf)
{
    Parameters table(1);
    table.AddParameter("x", 0, -1);
    std::vector<Parameters::Parameter> parsed;
    table.ParseParameters("x=7", parsed);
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
    unsigned char memory[16] = {};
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
    Parameters::SetValueToMemory(String("TRUE"), Parameters::TYPE_BOOL, memory);
    EXPECT_EQ(memory[0], 1);
}

TEST_F(ParametersTest, ReadingSetsBothHalvesUnlessDynamicIsKept)
{
    const std::string text = "[Parameters] \"P\"\n{\n\"speed\" 3.5\n\"on\" 1\n}\n";
    for (bool keepDynamic : {false, true})
    {
        Parameters table(2);
        table.AddParameter("speed", 1.0f, -1);
        table.AddParameter("on", false, -1);
        StringFile file(text);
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
    EXPECT_EQ(preset.GetSize(), 32);
    EXPECT_EQ(preset.GetFloat(0), 1.5f);
    EXPECT_EQ(preset.GetDataType(1), Parameters::TYPE_UNKNOWN);
    EXPECT_EQ(preset.GetInt(2), 3);
    EXPECT_EQ(preset.GetDataType(3), Parameters::TYPE_UNKNOWN);
    EXPECT_STREQ(preset.GetName(2), "i");

    preset.SetValue(0, 9.0f);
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
    StringFile file("[Preset Parameters] \"Unknown\"\n{\n\"Preset Name\" \"New\"\n\"f\" 2\n}\n");
    AsciiSerializer reader(&file, false);
    preset.Serialize(&reader, "ignored", false);
    EXPECT_STREQ(preset.GetPresetName().c_str(), "New");
    EXPECT_TRUE(preset.HasPresetNameChanged());
    EXPECT_EQ(preset.GetFloat(0), 2.0f);
}

} // namespace
