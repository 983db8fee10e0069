// An enemy's own parameter table, the presets store and the link between
// them: which values an enemy reads, what reaches a file, how presets are
// named and how a renamed preset keeps its users.
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyParametersPresets.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Util/PresetParameters.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using SerializationTest::StringFile;

namespace
{

// Writes as the editor shows an object, keeping every call.
class EditorRecorder : public RecordingSerializer
{
public:
    using RecordingSerializer::Update;
    // Answering false sends Serialize down its editor path, where combo box hints, buttons and
    // "changed" hints appear among the recorded calls.
    bool IsSerializingToDisk() const override { return false; }
    // Declaring this overload hides the base class's other Update overloads, so the
    // using-declaration above has to stay for ordinary values to be recorded.
    void Update(const char* name, bool (*action)(Object*, int), Object* target, int argument) override
    {
        calls.push_back(std::string("button ") + name);
        // The lambda copies the action, target and argument, so a test can press the button after
        // Serialize has returned, as long as the target still lives. Only the last button shown is
        // kept.
        button = [=] { return action(target, argument); };
    }
    std::function<bool()> button;
};

// Reads as the editor does, keeping the hints and the sections it enters.
class EditorReader : public AsciiSerializer
{
public:
    // The false selects reading; the writers in these tests pass true.
    explicit EditorReader(File* file) : AsciiSerializer(file, false) {}
    bool IsSerializingToDisk() const override { return false; }
    // Only the hint's name is kept and its value is dropped: enough to count "changed", but not to
    // check a combo box's entries, for which EditorRecorder is used.
    void Hint(const char* name, const char*) override { hints.push_back(name); }
    void Section(const char* type, const char* name) override
    {
        // The type is noted before the base class handles the section, so the list follows the
        // order of entry while the text is still parsed as usual.
        sections.push_back(type);
        AsciiSerializer::Section(type, name);
    }
    std::vector<std::string> hints;
    std::vector<std::string> sections;
};

// All tests work on the one store that Instance() returns, so each must find it empty and leave it
// empty. Otherwise preset counts, indexes and "New Set" numbers would depend on which tests ran
// before.
class EnemyParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.DeletePresets();
        // The list holds plain addresses of objects that mostly live on a test's stack, so entries
        // must not carry over from one test to the next.
        store.presetInstances.clear();
    }
    void TearDown() override
    {
        store.DeletePresets();
        store.presetInstances.clear();
        // The store falls back to its first preset only when none is chosen, so a selection left
        // over from an editor test would change what a later one sees.
        store.currentPresets = "";
    }

    // A preset whose move distance and passive flag differ from the defaults.
    PresetParameters* AddPreset(const char* name, float maxMove)
    {
        EnemyParameters source(nullptr);
        source.SetValue(ENEMY_PARAM_MAX_MOVE_DISTANCE, maxMove);
        // SetValue changes the dynamic value; this copies it to the start value as well, so the
        // preset built from the table carries the distance in both.
        source.CopyDynamicToStartValues();
        auto* preset = new PresetParameters(String(name), source);
        // The store keeps the raw pointer and no test deletes it; DeletePresets in SetUp and
        // TearDown clears it away. The returned pointer is good only while the store holds that
        // preset.
        store.presets.push_back(preset);
        return preset;
    }

    // A template because it serves both an enemy's EnemyParametersWithPresets and the store, which
    // are written through the same two-argument Serialize call.
    template <class T> static std::string Write(T& object, const char* name)
    {
        StringFile file;
        AsciiSerializer writer(&file, true);
        object.Serialize(&writer, name);
        return file.text;
    }
    // The counterpart of Write: it parses the text into an existing object, so tests can also
    // check what happens to the values that object already held.
    template <class T> static void Read(T& object, const char* name, const std::string& text)
    {
        StringFile file(text);
        AsciiSerializer reader(&file, false);
        object.Serialize(&reader, name);
    }

    EnemyParametersPresets& store = EnemyParametersPresets::Instance();
};

TEST_F(EnemyParametersTest, TheTableStartsWithItsDefaults)
{
    const EnemyParameters table(nullptr);
    EXPECT_TRUE(table.GetBool(ENEMY_PARAM_START_ON_ORIGIN));
    EXPECT_FALSE(table.GetBool(ENEMY_PARAM_PASSIVE_BEHAVIOUR));
    EXPECT_FLOAT_EQ(table.GetFloat(ENEMY_PARAM_RANDOM_APPEAR_DURATION), 2.0f);
    EXPECT_FLOAT_EQ(table.GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 9.0f);
    EXPECT_FLOAT_EQ(table.GetFloat(ENEMY_PARAM_AWARENESS_DISTANCE), 8.0f);
    EXPECT_FLOAT_EQ(table.GetFloat(ENEMY_PARAM_TELEPORT_MIN_DISTANCE), 4.5f);
    EXPECT_TRUE(table.GetBool(ENEMY_PARAM_ENABLE_MOVEMENT));
    EXPECT_FLOAT_EQ(table.GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR), 100000.0f);
    EXPECT_EQ(table.GetInt(ENEMY_PARAM_SUMMIT_STUCK_LOOP), 2);
    EXPECT_EQ(table.GetDataType(ENEMY_PARAM_TELEPORT_TO_ORIGIN), Parameters::TYPE_BOOL);
    EXPECT_EQ(table.FindParameterByName("pause enemy, no update, not rendered"), ENEMY_PARAM_PAUSE);
    // Slot 29 is one past the last used slot, 28, and answers with the unknown type.
    EXPECT_EQ(table.GetDataType(29), Parameters::TYPE_UNKNOWN);
}

// Every used slot: its key (none for the slots only code sets), its type and
// its start value.
TEST_F(EnemyParametersTest, EverySlotHasItsKeyTypeAndDefault)
{
    using T = Parameters::DataType;
    // The value is a float for all three types: 0 or 1 stands for a bool, and an int is cast back
    // before comparing. An empty key marks a slot that has no name in a file.
    struct Row
    {
        int slot;
        const char* key;
        T type;
        float value;
    };
    const T F = Parameters::TYPE_FLOAT, B = Parameters::TYPE_BOOL, I = Parameters::TYPE_INT;
    const Row rows[] = {
        {0, "Start on origin", B, 1},
        {1, "Passive Behaviour", B, 0},
        {2, "Invisible", B, 0},
        {3, "Random appear time", F, 0},
        {4, "Random appear duration", F, 2},
        {5, "Max move Distance", F, 9},
        {6, "Awareness Distance", F, 8},
        {7, "Teleport min Distance", F, 4.5f},
        {8, "Teleport max Distance", F, 8},
        {9, "fadein instantly", B, 0},
        {10, "Attached to Path", B, 0},
        {11, "Use Teleport Portals", B, 0},
        {12, "", F, 0},
        {13, "", B, 0},
        {14, "Suppress Fading and Teleport", B, 0},
        {15, "Set active through sensing", B, 0},
        {16, "Enable movement", B, 1},
        {17, "forced solid", B, 0},
        {18, "pause enemy, no update, not rendered", B, 0},
        {19, "disable phase state", B, 0},
        {20, "force teleport out", B, 0},
        {21, "", F, 100000},
        {22, "", F, 100000},
        {23, "", F, 100000},
        {24, "", F, 0},
        {25, "", F, 0},
        {26, "do recharge", B, 0},
        {27, "summit stuck loop", I, 2},
        {28, "no teleport on first appear", B, 0},
    };
    const EnemyParameters table(nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.slot);
        const char* name = table.GetName(row.slot);
        // A slot without a key may give a null or an empty name; both count as empty here, since
        // building a std::string from null is undefined.
        EXPECT_EQ(std::string(name != nullptr ? name : ""), row.key);
        EXPECT_EQ(table.IsSerializable(row.slot), *row.key != '\0');
        // The lookup by name is checked only for named slots, because seven slots share the empty
        // key and it could not identify one of them.
        if (*row.key != '\0')
        {
            EXPECT_EQ(table.FindParameterByName(row.key), row.slot);
        }
        // An assertion rather than an expectation, because the type chooses the getter below and a
        // wrong type would make its result meaningless.
        ASSERT_EQ(table.GetDataType(row.slot), row.type);
        // The second argument is picked to differ from the expected value: -1 for numbers, the
        // opposite for a bool (a row of 1 passes false). A getter that merely handed it back would
        // fail.
        if (row.type == F)
            EXPECT_FLOAT_EQ(table.GetFloat(row.slot, -1.0f), row.value);
        else if (row.type == I)
            EXPECT_EQ(table.GetInt(row.slot, -1), static_cast<int>(row.value));
        else
            EXPECT_EQ(table.GetBool(row.slot, row.value == 0.0f), row.value != 0.0f);
    }
}

// Reading tells the owning enemy its parameters changed; writing does not.
TEST_F(EnemyParametersTest, AReadTellsTheOwnerAndAWriteDoesNot)
{
    class Owner : public SphereEnemy
    {
    public:
        void OnParametersChanged() override { ++changes; }
        int changes = 0;
    };
    Owner owner;
    // The table keeps a pointer to its owner, so the owner is declared first and is destroyed
    // last.
    EnemyParameters table(&owner);
    StringFile written;
    {
        // The inner scope ends the writer before its text is examined.
        AsciiSerializer writer(&written, true);
        table.Serialize(&writer, "EnemyParameters", false);
    }
    EXPECT_EQ(owner.changes, 0);
    EXPECT_NE(written.text.find("[EnemyParameters] \"EnemyParameters\""), std::string::npos) << written.text;
    // The table's own section encloses a second one of type Parameters with the same name, and the
    // values stand in the inner one.
    StringFile file("[EnemyParameters] \"EnemyParameters\"\n{\n[Parameters] \"EnemyParameters\"\n{\n"
                    "\"Teleport max Distance\" 6.5\n}\n}\n");
    AsciiSerializer reader(&file, false);
    table.Serialize(&reader, "EnemyParameters", false);
    // The count covers the whole test, so 1 means that the read notified the owner once and the
    // earlier write added nothing.
    EXPECT_EQ(owner.changes, 1);
    EXPECT_FLOAT_EQ(table.GetFloat(ENEMY_PARAM_TELEPORT_MAX_DISTANCE), 6.5f);
}

TEST_F(EnemyParametersTest, RuntimeSlotsNeverReachAFile)
{
    EnemyParametersWithPresets own(new EnemyParameters(nullptr), nullptr);
    // Values no named slot holds, so that the text shows whether they were written.
    for (int slot : {12, 21, 22, 23, 24, 25})
        own.parameters->SetValue(slot, 4321.0f + static_cast<float>(slot));
    // A bool cannot carry the 43xx marker, so the text search below would miss it; the exact key
    // count catches it instead.
    own.parameters->SetValue(ENEMY_PARAM_TELEPORT_TO_ORIGIN, true);
    // The markers go into the start values too, so they would show up whichever of the two sets
    // the writer takes.
    own.parameters->CopyDynamicToStartValues();
    store.presets.push_back(new PresetParameters(String("Copy"), *own.parameters));
    for (const std::string& text : {Write(own, "Enemy"), Write(store, "Enemyparameter Presets")})
    {
        SCOPED_TRACE(text);
        // Finding a named value first proves that the table was written at all; an empty text
        // would pass the next check.
        EXPECT_NE(text.find("\"Max move Distance\" 9"), std::string::npos);
        // The markers run from 4333 (slot 12) to 4346 (slot 25), so they all begin with 43, a pair
        // of digits found in none of the defaults.
        EXPECT_EQ(text.find("43"), std::string::npos);
    }
    RecordingSerializer keys;
    own.Serialize(&keys, "Enemy");
    const std::vector<std::string> written = keys.Keys();
    // 29 used slots less the 7 without a key leave 22, plus the preset name makes 23. It is an
    // assertion because the list is indexed below.
    ASSERT_EQ(written.size(), 23u); // "Use Presets" and the 22 named slots
    EXPECT_EQ(written.front(), "Use Presets");
    EXPECT_EQ(written[1], "Start on origin");
    EXPECT_EQ(written.back(), "no teleport on first appear");
}

TEST_F(EnemyParametersTest, OnlyAnExistingPresetNameTakesThePresetsValues)
{
    AddPreset("Guard", 5.0f);
    struct Case
    {
        const char* use;
        float maxMove;
    };
    const Case cases[] = {{"", 3.0f}, {"none", 3.0f}, {"Missing", 3.0f}, {"Guard", 5.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.use);
        // The text gives the enemy its own distance of 3 in every case, so the 5 for "Guard" shows
        // that an existing preset wins over values stored in the same file.
        const std::string text =
            std::string("[ParameterPresets] \"Enemy\"\n{\n\"Use Presets\" \"") + c.use +
            "\"\n[EnemyParameters] \"EnemyParameters\"\n{\n[Parameters] \"EnemyParameters\"\n"
            "{\n\"Max move Distance\" 3\n}\n}\n}\n";
        EnemyParametersWithPresets instance(new EnemyParameters(nullptr), nullptr);
        Read(instance, "Enemy", text);
        EXPECT_FLOAT_EQ(instance.parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), c.maxMove);
        // The name is kept as read even when no such preset exists; it is not turned into "none".
        EXPECT_STREQ(instance.usePresetName.c_str(), c.use);
    }
}

TEST_F(EnemyParametersTest, AnInstanceLeavesTheStoreWhenDeleted)
{
    // Held by a unique_ptr so that it can be destroyed in the middle of the test while the other
    // instance stays registered.
    auto instance = std::make_unique<EnemyParametersWithPresets>(new EnemyParameters(nullptr), nullptr);
    EnemyParametersWithPresets other(new EnemyParameters(nullptr), nullptr);
    store.RegisterInstance(nullptr, instance.get());
    store.RegisterInstance(nullptr, &other);
    // The destructor has to take the instance out of the store, which would otherwise keep a
    // dangling address and use it at the next preset update.
    instance.reset();
    ASSERT_EQ(store.presetInstances.size(), 1u);
    EXPECT_EQ(store.presetInstances[0].second, &other);
}

TEST_F(EnemyParametersTest, RenamingAPresetKeepsItsUsersAndGivesThemItsValues)
{
    PresetParameters* preset = AddPreset("Guard", 5.0f);
    EnemyParametersWithPresets user(new EnemyParameters(nullptr), nullptr);
    EnemyParametersWithPresets stranger(new EnemyParameters(nullptr), nullptr);
    user.usePresetName = "Guard";
    stranger.usePresetName = "Other";
    store.RegisterInstance(nullptr, &user);
    store.RegisterInstance(nullptr, &stranger);

    StringFile file(
        "[Preset Parameters] \"Unknown\"\n{\n\"Preset Name\" \"Sentry\"\n\"Max move Distance\" 6\n}\n");
    AsciiSerializer reader(&file, false);
    // The rename happens by reading new text into the preset. The section is found although its
    // name, "Unknown", differs from the argument.
    preset->Serialize(&reader, "ignored", false);
    // The preset already bears its new name here, so the old one must be passed along: it is the
    // only way to recognise the users, which still say "Guard".
    store.UpdatePresetInstances(preset, String("Guard"));

    EXPECT_STREQ(user.usePresetName.c_str(), "Sentry");
    float start = 0.0f;
    // The start value is checked, not just the dynamic one, because the preset's values must
    // become what the enemy starts from.
    user.parameters->GetStartValue(ENEMY_PARAM_MAX_MOVE_DISTANCE, &start, sizeof(start));
    EXPECT_FLOAT_EQ(start, 6.0f);
    EXPECT_STREQ(stranger.usePresetName.c_str(), "Other");
    EXPECT_FLOAT_EQ(stranger.parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 9.0f);
}

TEST_F(EnemyParametersTest, ANewSetTakesTheFirstNumberNoPresetHasInAnyCase)
{
    AddPreset("new set 1", 9.0f);
    AddPreset("NEW SET 3", 9.0f);
    // The first call finds 1 taken and uses 2; the second finds 1, 2 and 3 taken and uses 4. Had
    // case mattered, the first call would have made "New Set 1".
    EXPECT_TRUE(EnemyParametersPresets::OnCreateNewSet(&store, 0));
    EXPECT_TRUE(EnemyParametersPresets::OnCreateNewSet(&store, 0));
    ASSERT_EQ(store.GetPresetsCount(), 4);
    EXPECT_STREQ(store.GetPresets(2)->GetPresetName().c_str(), "New Set 2");
    EXPECT_STREQ(store.GetPresets(3)->GetPresetName().c_str(), "New Set 4");
    EXPECT_FLOAT_EQ(store.GetPresets(3)->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 9.0f);
    // Valid indexes run from 0 to count - 1, here 3; anything outside gives null.
    EXPECT_EQ(store.GetPresets(4), nullptr);
    EXPECT_EQ(store.GetPresets(-1), nullptr);
}

TEST_F(EnemyParametersTest, PresetsRoundTripAndEachSetIsReadAnew)
{
    AddPreset("Guard", 5.0f);
    AddPreset("Scout", 12.0f);
    const std::string text = Write(store, "Enemyparameter Presets");
    // The store still holds both presets when it reads them back, so a count of 2 rather than 4
    // shows that reading replaces the list instead of adding to it.
    Read(store, "Enemyparameter Presets", text);
    ASSERT_EQ(store.GetPresetsCount(), 2);
    EXPECT_STREQ(store.GetPresets(0)->GetPresetName().c_str(), "Guard");
    EXPECT_FLOAT_EQ(store.GetPresets(String("Scout"))->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 12.0f);
    EXPECT_FLOAT_EQ(store.GetPresets(String("Guard"))->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 5.0f);
    // Lookup by name respects case, unlike the search for a free "New Set" number.
    EXPECT_EQ(store.GetPresets(String("guard")), nullptr);
}

TEST_F(EnemyParametersTest, AnImpossiblePresetsCountIsRefusedAndThePresetsKept)
{
    AddPreset("Guard", 5.0f);
    // One above the limit of 256, a negative count and a huge one. The text also contains a
    // preset, "Intruder", to show that a refused count leaves the rest unread too.
    for (const char* count : {"257", "-1", "2000000000"})
    {
        SCOPED_TRACE(count);
        ScopedReportCapture reports;
        Read(store, "P",
             std::string("[EnemyParametersPresets] \"P\"\n{\n\"Presets Count\" ") + count +
                 "\n[Preset Parameters] \"Unknown\"\n{\n\"Preset Name\" \"Intruder\"\n}\n}\n");
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Presets Count"));
        ASSERT_EQ(store.GetPresetsCount(), 1);
        EXPECT_STREQ(store.GetPresets(0)->GetPresetName().c_str(), "Guard");
    }
    // The limit itself is accepted. The text describes no presets, so all 256 are made without
    // data and the last one is called "unnamed".
    Read(store, "P", "[EnemyParametersPresets] \"P\"\n{\n\"Presets Count\" 256\n}\n");
    EXPECT_EQ(store.GetPresetsCount(), 256);
    EXPECT_STREQ(store.GetPresets(255)->GetPresetName().c_str(), "unnamed");
    Read(store, "P", "[EnemyParametersPresets] \"P\"\n{\n\"Presets Count\" 0\n}\n");
    EXPECT_EQ(store.GetPresetsCount(), 0) << "no presets is a count like any other";
}

// In the editor: the preset is picked from a combo box of every preset's name;
// picking one takes its values and redraws, going back to none redraws and
// shows the enemy's own values again.
TEST_F(EnemyParametersTest, TheEditorPicksAPresetFromTheListOfNames)
{
    AddPreset("Guard", 5.0f);
    AddPreset("Scout", 12.0f);
    EnemyParametersWithPresets instance(new EnemyParameters(nullptr), nullptr);
    instance.parameters->SetValue(ENEMY_PARAM_MAX_MOVE_DISTANCE, 3.0f);

    EditorRecorder shown;
    instance.Serialize(&shown, "Enemy");
    EXPECT_EQ(shown.calls.front(), "section ParameterPresets Enemy");
    // The hint comes before the key it describes. "none" heads the list here, whereas the store's
    // own combo box offers only real presets.
    EXPECT_EQ(shown.calls[1], "hint combobox [none][Guard][Scout]");
    EXPECT_EQ(shown.calls[2], "key Use Presets");
    EXPECT_NE(std::find(shown.calls.begin(), shown.calls.end(), "key Max move Distance"), shown.calls.end())
        << "without a preset the own values are shown";

    struct Step
    {
        const char* pick;
        bool changed;
        float maxMove;
        bool ownShown;
    };
    // The steps build on one another, since the same instance goes through all of them; reordering
    // them changes the expected values.
    const Step steps[] = {
        {"Scout", true, 12.0f, false}, // a preset picked: its values
        {"Scout", false, 12.0f, false}, // the same again: nothing new
        {"Guard", true, 5.0f, false},  // another preset
        {"none", true, 5.0f, true},    // back to the own values, as the last preset left them
        {"Missing", false, 5.0f, true}, // no such preset: still the own values
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.pick);
        StringFile file(std::string("[ParameterPresets] \"Enemy\"\n{\n\"Use Presets\" \"") + step.pick +
                        "\"\n}\n");
        EditorReader reader(&file);
        instance.Serialize(&reader, "Enemy");
        EXPECT_STREQ(instance.usePresetName.c_str(), step.pick);
        // "Missing" differs from the previous "none" but asks for no redraw: both mean the enemy's
        // own values, so nothing visible changes.
        EXPECT_EQ(std::count(reader.hints.begin(), reader.hints.end(), "changed"), step.changed ? 1 : 0);
        // Going back to "none" leaves 5 from "Guard"; the 3 set at the start is not restored,
        // because picking a preset overwrote it.
        EXPECT_FLOAT_EQ(instance.parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), step.maxMove);
        // The outer ParameterPresets section is entered every time; own values add EnemyParameters
        // and the Parameters section inside it, which makes three.
        EXPECT_EQ(reader.sections.size(), step.ownShown ? 3u : 1u) << "the own values' sections";
    }
}

// In the editor the store lists its presets, shows the selected one (the
// first when none is) and hands an edit of it on to the enemies using it.
TEST_F(EnemyParametersTest, TheEditorShowsTheSelectedPresetAndPassesItsEditsOn)
{
    AddPreset("Guard", 5.0f);
    AddPreset("Scout", 12.0f);
    EnemyParametersWithPresets user(new EnemyParameters(nullptr), nullptr);
    user.usePresetName = "Scout";
    store.RegisterInstance(nullptr, &user);

    EditorRecorder shown;
    store.Serialize(&shown, "Enemyparameter Presets");
    EXPECT_EQ(shown.calls[1], "hint combobox [Guard][Scout]");
    EXPECT_EQ(shown.calls[2], "key Current Presets");
    EXPECT_EQ(shown.calls[3], "button Create New Set");
    // Merely showing the store sets this: the writing pass stores the first preset's name as the
    // selection.
    EXPECT_STREQ(store.currentPresets.c_str(), "Guard") << "the first preset when none was chosen";
    EXPECT_NE(std::find(shown.calls.begin(), shown.calls.end(), "hint changed"), shown.calls.end());
    EXPECT_NE(std::find(shown.calls.begin(), shown.calls.end(), "key Max move Distance"), shown.calls.end());

    // One read both switches the selection and edits a value. The selection comes first, so the 7
    // must land in "Scout" and not in "Guard", which was selected until then.
    StringFile file("[EnemyParametersPresets] \"P\"\n{\n\"Current Presets\" \"Scout\"\n"
                    "\"Max move Distance\" 7\n}\n");
    EditorReader reader(&file);
    store.Serialize(&reader, "P");
    EXPECT_STREQ(store.currentPresets.c_str(), "Scout");
    EXPECT_EQ(std::count(reader.hints.begin(), reader.hints.end(), "changed"), 1);
    EXPECT_FLOAT_EQ(store.GetPresets(String("Scout"))->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 7.0f);
    EXPECT_FLOAT_EQ(store.GetPresets(String("Guard"))->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 5.0f);
    EXPECT_STREQ(user.usePresetName.c_str(), "Scout");
    float start = 0.0f;
    user.parameters->GetStartValue(ENEMY_PARAM_MAX_MOVE_DISTANCE, &start, sizeof(start));
    // The edit reaches the registered user as a start value without the user being serialized
    // itself.
    EXPECT_FLOAT_EQ(start, 7.0f);

    // The button adds a set to this store.
    ASSERT_TRUE(shown.button);
    // The action was recorded while the store was being shown and runs only now, after the
    // selection and values have changed. No "New Set" name exists yet, so numbering begins at 1
    // and the set goes to the end.
    EXPECT_TRUE(shown.button());
    ASSERT_EQ(store.GetPresetsCount(), 3);
    EXPECT_STREQ(store.GetPresets(2)->GetPresetName().c_str(), "New Set 1");
}

} // namespace
