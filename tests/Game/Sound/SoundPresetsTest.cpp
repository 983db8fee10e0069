/*
 * Reads and writes sound settings, named presets and the objects that use them, and checks the
 * resulting values. A setting holds events and groups, and a read turns each event path into an id
 * through the sound engine. The shared SoundPresetManager owns the presets and lists the preset
 * objects, which join it on construction and leave on destruction. A read from a file copies a
 * named preset into an object, while a read in the editor also edits the chosen preset, passes it
 * to its users and sends hints. Tests add presets straight to the manager, so TearDown has to
 * delete them.
 */
#include "Game/Sound/SoundPresets.h"

#include "tests/Library/Sound/MusicFixture.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

#include "Library/CommonSettings.h"

#include <algorithm>

namespace SoundTest
{
namespace
{

// Stands in for a real user of presets: it counts the calls and keeps the last preset it was
// handed, so a test can tell a repeated call from a single one and see whose preset came.
class CountingPresetObject : public SoundPresetObject
{
public:
    void ApplySoundPreset(SoundSettingPreset* applied) override
    {
        ++applies;
        last = applied;
    }
    int applies = 0;
    SoundSettingPreset* last = nullptr;
};

// Reads as the editor does and keeps the hints it is sent.
class PresetEditorReader : public AsciiSerializer
{
public:
    explicit PresetEditorReader(File* file) : AsciiSerializer(file, false) {}
    // Answering false sends the objects down their editor path, which sends hints and uses other
    // keys, such as "Use Sound Presets" where a file has "Use Presets".
    bool IsSerializingToDisk() const override { return false; }
    // Only the hint's first argument is kept; it holds the whole combobox list or the word
    // "changed".
    void Hint(const char* name, const char*) override { hints.emplace_back(name); }
    std::vector<std::string> hints;
};

template <class T> std::vector<std::string> ReadInEditor(T& object, const char* name, const std::string& text)
{
    SerializationTest::StringFile file(text);
    PresetEditorReader reader(&file);
    object.Serialize(&reader, name);
    // The reader ends with this call, so its hints are handed back as a copy.
    return reader.hints;
}

// Every field of a preset holds its own value, unlike the other preset's and the defaults.
void Fill(SoundSettingPreset& preset, const char* name, int base)
{
    preset.presetName = name;
    // Base 3 gives 2 events with ids 30 and 31, no preload radius, radii 4.5 and 6.75 and 3
    // groups. Base 6 gives 1 event with id 60, a preload radius, radii 9 and 13.5 and 2 groups.
    // The lists therefore differ in length too, and a copy has to resize them.
    preset.numEvents = base % 2 + 1;
    preset.events.clear();
    for (int i = 0; i < preset.numEvents; ++i)
        preset.events.push_back({base + i, String::Create("path%d", base + i), base * 10 + i});
    preset.usePreloadRadius = base % 2 == 0;
    preset.loadRadius = 1.5f * static_cast<float>(base);
    preset.unloadRadius = 2.25f * static_cast<float>(base);
    preset.numGroups = base % 2 + 2;
    preset.groups.clear();
    for (int i = 0; i < preset.numGroups; ++i)
        preset.groups.push_back(String::Create("group%d", base + i));
}

void ExpectSame(const SoundSettingPreset& got, const SoundSettingPreset& want, const char* what)
{
    EXPECT_EQ(got.presetName, want.presetName) << what;
    // The sizes are asserted before the loop so that no index runs past the shorter list. A failed
    // assertion leaves only this helper, and the calling test goes on.
    ASSERT_EQ(got.numEvents, want.numEvents) << what;
    ASSERT_EQ(got.events.size(), want.events.size()) << what;
    for (size_t i = 0; i < got.events.size(); ++i)
    {
        EXPECT_EQ(got.events[i].category, want.events[i].category) << what << i;
        EXPECT_EQ(got.events[i].eventName, want.events[i].eventName) << what << i;
        EXPECT_EQ(got.events[i].eventId, want.events[i].eventId) << what << i;
    }
    EXPECT_EQ(got.usePreloadRadius, want.usePreloadRadius) << what;
    EXPECT_FLOAT_EQ(got.loadRadius, want.loadRadius) << what;
    EXPECT_FLOAT_EQ(got.unloadRadius, want.unloadRadius) << what;
    EXPECT_EQ(got.numGroups, want.numGroups) << what;
    EXPECT_EQ(got.groups, want.groups) << what;
}

class SoundPresetsTest : public MusicEngineTest
{
protected:
    void TearDown() override
    {
        // The log flag lives in settings shared by the whole program, so it must not stay on after
        // the test that sets it.
        CommonSettings::Instance().logSoundEvents = false;
        manager.DeletePresets();
        manager.currentPresets = "";
        MusicEngineTest::TearDown();
    }
    SoundSettingPreset* AddPreset(const char* name, const char* eventPath)
    {
        auto* preset = new SoundSettingPreset();
        preset->presetName = name;
        preset->numEvents = 1;
        preset->events.resize(1);
        preset->events[0].category = 4;
        preset->events[0].eventName = eventPath;
        // Nothing is read from text here, so the id has to be looked up from the path as a read
        // would do. The manager owns the preset from the next line on; the returned pointer is
        // only for looking at or changing it.
        preset->events[0].eventId = engine.GetEventUniqueIdFromEventName(eventPath);
        manager.presets.push_back(preset);
        return preset;
    }

    SoundPresetManager& manager = SoundPresetManager::Instance();
};

TEST_F(SoundPresetsTest, ASettingWritesItsKeysInOrderWithTheirDefaults)
{
    SoundSetting setting;
    EXPECT_TRUE(setting.usePreloadRadius);
    EXPECT_FLOAT_EQ(setting.loadRadius, 15.0f);
    EXPECT_FLOAT_EQ(setting.unloadRadius, 20.0f);
    setting.numEvents = 1;
    setting.events.resize(1);
    setting.numGroups = 1;
    setting.groups = {"ZAV_01/ambience/cave"};
    RecordingSerializer keys;
    setting.Serialize(&keys, "S");
    // The counts come before their entries, so a reader knows how many keys to ask for. An event's
    // id has no key of its own: it is found again from the path on reading.
    const std::vector<std::string> wanted = {
        "section SoundSetting S", "section SoundEvents S", "key numSounds", "key s0cat", "key s0eventName", "end",
        "section SoundGroup S", "key Use PreloadRadius", "key LoadRadius", "key UnloadRadius", "key GroupCount",
        "key PreloadGroup0", "end", "end"};
    EXPECT_EQ(keys.calls, wanted);
}

TEST_F(SoundPresetsTest, EntriesWithoutKeysStayNoneAndNoneAsksNoProject)
{
    // The first entry has both keys, the second has none and the third names "none", so each way
    // of filling an entry is met once.
    const std::string text = "[SoundSetting] \"S\"\n{\n[SoundEvents] \"S\"\n{\n\"numSounds\" 3\n\"s0cat\" 2\n"
                             "\"s0eventName\" \"ZAV_01/ambience/cave/wind\"\n\"s2eventName\" \"none\"\n}\n}\n";
    SoundSetting setting;
    setting.events.resize(3);
    // An id left from before shows that reading "none" really sets -1 and does not just leave the
    // entry alone.
    setting.events[2].eventId = 77;
    const int lookups = SoundKitHost::CallCount(SOUNDKIT_CALL_GET_EVENT);
    ReadSettings(setting, "S", text);
    ASSERT_EQ(setting.numEvents, 3);
    EXPECT_EQ(setting.GetEventCategory(0), 2);
    EXPECT_EQ(setting.GetEventID(0), CAVE_WIND_ID);
    EXPECT_EQ(setting.events[1].category, 0);
    EXPECT_EQ(setting.events[1].eventName, "none");
    EXPECT_EQ(setting.GetEventID(1), -1);
    EXPECT_EQ(setting.GetEventID(2), -1);
    // Three entries were read but only one lookup was made, since "none" gives -1 without asking
    // the project.
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_GET_EVENT), lookups + 1); // only the real path
    // Out of range: neutral answers.
    EXPECT_EQ(setting.GetEventCategory(3), 0);
    EXPECT_EQ(setting.GetEventID(99), -1);
    EXPECT_TRUE(setting.GetGroupName(0).IsEmpty());
}

TEST_F(SoundPresetsTest, NegativeCountsBecomeEmptyListsWithAnError)
{
    ScopedReportCapture reports;
    SoundSetting setting;
    ReadSettings(setting, "S",
                 "[SoundSetting] \"S\"\n{\n[SoundEvents] \"S\"\n{\n\"numSounds\" -4\n}\n"
                 "[SoundGroup] \"S\"\n{\n\"GroupCount\" -1\n}\n}\n");
    EXPECT_EQ(setting.numEvents, 0);
    EXPECT_EQ(setting.numGroups, 0);
    EXPECT_TRUE(setting.events.empty());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "numSounds"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "GroupCount"));

    // A preset exists before the read, so the empty result shows that a count of -2 clears the
    // list just as 0 does.
    AddPreset("Kept", "none");
    ReadSettings(manager, "Sound Presets", "[CharacterSoundPresets] \"Sound Presets\"\n{\n\"Presets Count\" -2\n}\n");
    EXPECT_EQ(manager.GetPresetsCount(), 0);
    EXPECT_EQ(manager.GetPresets(0), nullptr);
    EXPECT_EQ(manager.GetPresets(-1), nullptr);
}

TEST_F(SoundPresetsTest, PresetsRoundTripAndACountOfZeroDeletesThemAll)
{
    AddPreset("Monk", "ZAV_01/ambience/cave/wind");
    // The flag is cleared before writing, so finding it set after the read shows that the reading
    // set it.
    AddPreset("Yak", "ZAV_01/ambience/outside/drone")->presetNameHasChanged = false;
    const std::string text = WriteSettings(manager, "Sound Presets");
    // With the old presets gone, what is found below can only come from the text.
    manager.DeletePresets();
    ReadSettings(manager, "Sound Presets", text);
    ASSERT_EQ(manager.GetPresetsCount(), 2);
    EXPECT_EQ(manager.GetPresets(1)->presetName, "Yak");
    EXPECT_TRUE(manager.GetPresets(1)->presetNameHasChanged); // from "unnamed"
    EXPECT_EQ(manager.GetPresets(String("Monk"))->GetEventID(0), CAVE_WIND_ID);
    EXPECT_EQ(manager.GetPresets(String("Nobody")), nullptr);

    ReadSettings(manager, "Sound Presets", "[CharacterSoundPresets] \"Sound Presets\"\n{\n\"Presets Count\" 0\n}\n");
    EXPECT_EQ(manager.GetPresetsCount(), 0);
}

TEST_F(SoundPresetsTest, CreateNewSetNamesTheLowestFreeNumber)
{
    // The function is static, like a callback, and gets its manager through the first argument.
    EXPECT_TRUE(SoundPresetManager::OnCreateNewSet(&manager, 0));
    EXPECT_TRUE(SoundPresetManager::OnCreateNewSet(&manager, 0));
    ASSERT_EQ(manager.GetPresetsCount(), 2);
    EXPECT_EQ(manager.GetPresets(0)->presetName, "New Set 1");
    EXPECT_EQ(manager.GetPresets(1)->presetName, "New Set 2");
    manager.GetPresets(0)->presetName = "NEW SET 3";
    // The list holds plain pointers, so the preset has to be deleted before its entry is erased.
    delete manager.presets[1];
    manager.presets.erase(manager.presets.begin() + 1);
    AddPreset("new set 1", "none");
    // The names are now "NEW SET 3" and "new set 1". Case does not count in the comparison, so 1
    // and 3 are taken and 2 is the lowest free number.
    SoundPresetManager::OnCreateNewSet(&manager, 0);
    EXPECT_EQ(manager.presets.back()->presetName, "New Set 2");
}

TEST_F(SoundPresetsTest, AnObjectNamingAPresetTakesItsValuesAndForgetsTheLink)
{
    SoundSettingPreset* monk = AddPreset("Monk", "ZAV_01/ambience/cave/wind");
    monk->numGroups = 1;
    monk->groups = {"ZAV_01/ambience/cave"};
    CountingPresetObject object;
    // The constructor has already entered the object in the manager's list, at the end.
    EXPECT_EQ(manager.registeredSoundPresetObjects.back(), &object);
    ReadSettings(object, "Voice",
                 "[SoundPresetObject] \"Voice\"\n{\n\"Use Presets\" \"Monk\"\n}\n");
    // The name is emptied once the preset's values are taken, so from here on the object stands by
    // its own copy.
    EXPECT_TRUE(object.usedPresetName.IsEmpty());
    EXPECT_EQ(object.applies, 1);
    // The object is handed the manager's own preset, not a copy of it.
    EXPECT_EQ(object.last, monk);
    EXPECT_EQ(object.preset->presetName, "Monk");
    EXPECT_EQ(object.preset->GetEventID(0), CAVE_WIND_ID);
    EXPECT_EQ(object.preset->GetGroupName(0), "ZAV_01/ambience/cave");

    CountingPresetObject other;
    other.preset->presetName = "Own";
    ReadSettings(other, "Voice", "[SoundPresetObject] \"Voice\"\n{\n\"Use Presets\" \"Nobody\"\n}\n");
    // An unknown name applies nothing and leaves the object's own settings alone, yet the name is
    // emptied here too.
    EXPECT_EQ(other.applies, 0);
    EXPECT_EQ(other.preset->presetName, "Own");
    EXPECT_TRUE(other.usedPresetName.IsEmpty());
}

TEST_F(SoundPresetsTest, AnObjectWithoutPresetKeepsItsSettingsInItsOwnFile)
{
    CountingPresetObject source;
    source.preset->presetName = "Own";
    source.preset->numEvents = 1;
    source.preset->events.resize(1);
    source.preset->events[0].eventName = "ZAV_01/ambience/outside/drone";
    CountingPresetObject object;
    ReadSettings(object, "Voice", WriteSettings(source, "Voice"));
    EXPECT_EQ(object.preset->presetName, "Own");
    // The source never had its id set; the id comes from looking up the path during the read.
    EXPECT_EQ(object.preset->GetEventID(0), DRONE_ID);
    EXPECT_EQ(object.applies, 0);

    // The name is set by hand because a read would have emptied it, and UpdatePresetInstances
    // finds the users of a preset by this name.
    object.usedPresetName = "Monk";
    manager.UpdatePresetInstances(AddPreset("Monk", "none"), String("Monk"));
    EXPECT_EQ(object.applies, 1);
    const size_t registered = manager.registeredSoundPresetObjects.size();
    {
        CountingPresetObject passing;
        EXPECT_EQ(manager.registeredSoundPresetObjects.size(), registered + 1);
    }
    // The destructor took the object out of the list again, so the manager is not left with a
    // pointer to a dead object.
    EXPECT_EQ(manager.registeredSoundPresetObjects.size(), registered);
    EXPECT_FALSE(manager.RemoveSoundPresetObject(nullptr));
}

TEST_F(SoundPresetsTest, CopiesGoTheWayTheFlagSaysAndCarryEveryField)
{
    enum class Copy
    {
        SettingsToOther,
        SettingsFromOther,
        PresetFromOther,
        PresetToOther
    };
    // The table says which side a copy changes and whether the name goes along. Copying settings
    // leaves the names alone, copying a preset moves them.
    const struct
    {
        const char* what;
        Copy copy;
        bool thisChanges;
        bool namesMove;
    } cases[] = {{"settings to the other", Copy::SettingsToOther, false, false},
                 {"settings from the other", Copy::SettingsFromOther, true, false},
                 {"preset takes the other", Copy::PresetFromOther, true, true},
                 {"preset given to the other", Copy::PresetToOther, false, true}};
    for (const auto& c : cases)
    {
        SoundSettingPreset self, other, selfBefore, otherBefore;
        Fill(self, "Monk", 3);
        Fill(other, "Yak", 6);
        Fill(selfBefore, "Monk", 3);
        Fill(otherBefore, "Yak", 6);
        switch (c.copy)
        {
        // The flag has opposite senses in the two methods: true makes CopySettings write into the
        // other preset, but makes CopyPreset take from it.
        case Copy::SettingsToOther: self.CopySettings(other, true); break;
        case Copy::SettingsFromOther: self.CopySettings(other, false); break;
        case Copy::PresetFromOther: self.CopyPreset(other, true); break;
        case Copy::PresetToOther: self.CopyPreset(other, false); break;
        }
        // The source is taken from the untouched twins filled above, so a copy in the wrong
        // direction cannot supply its own expected values.
        SoundSettingPreset& changed = c.thisChanges ? self : other;
        const SoundSettingPreset& source = c.thisChanges ? otherBefore : selfBefore;
        // For "settings to the other" this is a preset named Yak with Monk's 2 events and 3
        // groups. The constructor takes a non-const reference, hence the cast; it is checked by
        // itself after the loop.
        SoundSettingPreset want(c.namesMove ? source.presetName : changed.presetName,
                                const_cast<SoundSettingPreset&>(source));
        ExpectSame(changed, want, c.what);
        // The side that was copied from must be exactly as it was.
        ExpectSame(c.thisChanges ? other : self, c.thisChanges ? otherBefore : selfBefore, c.what);
    }
    // A named copy keeps every setting of its source under the new name.
    SoundSettingPreset source;
    Fill(source, "Monk", 5);
    SoundSettingPreset copy(String("Copy"), source);
    // The source is renamed so that the name, the one field meant to differ, matches and the whole
    // preset can be compared.
    source.presetName = "Copy";
    ExpectSame(copy, source, "named copy");
}

TEST_F(SoundPresetsTest, EveryFieldOfASettingIsReadBackFromItsFile)
{
    SoundSetting written;
    written.numEvents = 2;
    written.events = {{3, "ZAV_01/ambience/cave/wind", CAVE_WIND_ID}, {7, "ZAV_01/ambience/outside/drone", DRONE_ID}};
    // The flag and both radii differ from their defaults of true, 15 and 20, so a field that was
    // not read would show.
    written.usePreloadRadius = false;
    written.loadRadius = 7.5f;
    written.unloadRadius = 31.0f;
    written.numGroups = 2;
    written.groups = {"ZAV_01/ambience/cave", "ZAV_01/ambience/outside"};
    SoundSetting read;
    ReadSettings(read, "S", WriteSettings(written, "S"));
    ASSERT_EQ(read.numEvents, 2);
    ASSERT_EQ(read.events.size(), 2u);
    EXPECT_EQ(read.GetEventCategory(0), 3);
    EXPECT_EQ(read.GetEventCategory(1), 7);
    EXPECT_EQ(read.GetEventID(0), CAVE_WIND_ID);
    EXPECT_EQ(read.GetEventID(1), DRONE_ID);
    EXPECT_EQ(read.events[1].eventName, "ZAV_01/ambience/outside/drone");
    EXPECT_FALSE(read.usePreloadRadius);
    EXPECT_FLOAT_EQ(read.loadRadius, 7.5f);
    EXPECT_FLOAT_EQ(read.unloadRadius, 31.0f);
    ASSERT_EQ(read.numGroups, 2);
    EXPECT_EQ(read.GetGroupName(0), "ZAV_01/ambience/cave");
    EXPECT_EQ(read.GetGroupName(1), "ZAV_01/ambience/outside");

    // An empty path leaves the entry as it was; an unknown one gives -1 but keeps its name.
    read.events[0].eventId = 55;
    ReadSettings(read, "S",
                 "[SoundSetting] \"S\"\n{\n[SoundEvents] \"S\"\n{\n\"numSounds\" 2\n\"s0eventName\" \"\"\n"
                 "\"s1eventName\" \"ZAV_01/ambience/no_such\"\n}\n}\n");
    EXPECT_EQ(read.GetEventID(0), 55);
    EXPECT_EQ(read.events[0].eventName, "ZAV_01/ambience/cave/wind");
    EXPECT_EQ(read.GetEventID(1), -1);
    EXPECT_EQ(read.events[1].eventName, "ZAV_01/ambience/no_such");

    // The counts, not the lists' lengths, say how many entries are written.
    written.numEvents = 1;
    written.numGroups = 1;
    RecordingSerializer keys;
    written.Serialize(&keys, "S");
    const std::vector<std::string> names = keys.Keys();
    for (const char* key : {"s0cat", "s0eventName", "PreloadGroup0"})
        EXPECT_EQ(std::count(names.begin(), names.end(), key), 1) << key;
    for (const char* key : {"s1cat", "s1eventName", "PreloadGroup1"})
        EXPECT_EQ(std::count(names.begin(), names.end(), key), 0) << key;
}

TEST_F(SoundPresetsTest, WithTheSoundLogOnEachPathReadIsLoggedAndCounted)
{
    const std::string text = "[SoundSetting] \"S\"\n{\n[SoundEvents] \"S\"\n{\n\"numSounds\" 2\n"
                             "\"s0eventName\" \"ZAV_01/ambience/outside/drone\"\n\"s1eventName\" \"none\"\n}\n}\n";
    for (const bool logging : {false, true})
    {
        CommonSettings::Instance().logSoundEvents = logging;
        // The engine keeps these lists between the two passes, so each pass starts them empty.
        engine.soundLogLines.clear();
        engine.allUsedEventNames.clear();
        SoundSetting setting;
        ReadSettings(setting, "S", text);
        EXPECT_EQ(setting.GetEventID(0), DRONE_ID);
        if (!logging)
        {
            EXPECT_TRUE(engine.soundLogLines.empty());
            EXPECT_TRUE(engine.allUsedEventNames.empty());
            continue;
        }
        // With the log on, "none" gets a line as well, but only the path with a real event is
        // counted among the used names below.
        const std::vector<String> lines = {">>>>> Creating SoundSetting: ZAV_01/ambience/outside/drone",
                                           ">>>>> Creating SoundSetting: none"};
        EXPECT_EQ(engine.soundLogLines, lines);
        ASSERT_EQ(engine.allUsedEventNames.size(), 1u);
        EXPECT_EQ(engine.allUsedEventNames[0].first, DRONE_ID);
    }
}

TEST_F(SoundPresetsTest, TheEditorShowsTheChosenPresetAndAppliesItToItsUsers)
{
    AddPreset("Monk", "ZAV_01/ambience/cave/wind");
    SoundSettingPreset* yak = AddPreset("Yak", "ZAV_01/ambience/outside/drone");
    CountingPresetObject usingYak, usingMonk;
    // Set directly, since reading an object would take the preset over at once and empty this
    // name.
    usingYak.usedPresetName = "Yak";
    usingMonk.usedPresetName = "Monk";
    const auto block = [](const char* current, const char* shown, float loadRadius)
    {
        // One decimal is enough for the radii used here, 9.5 and 4.5, to come back unchanged.
        return String::Create("[CharacterSoundPresets] \"Sound Presets\"\n{\n\"Current Presets\" \"%s\"\n"
                              "[SoundSettingPreset] \"Preset\"\n{\n\"Preset Name\" \"%s\"\n"
                              "[SoundSetting] \"Preset\"\n{\n[SoundGroup] \"Preset\"\n{\n\"LoadRadius\" %.1f\n}\n}\n}\n}\n",
                              current, shown, static_cast<double>(loadRadius));
    };
    // The choice unchanged: the shown preset is edited and its users see it, no refresh.
    manager.currentPresets = "Yak";
    // The combobox lists the presets in the manager's order. "changed" is missing because the
    // choice in the text equals the current one.
    std::vector<std::string> hints = ReadInEditor(manager, "Sound Presets", block("Yak", "Yak", 9.5f).c_str());
    EXPECT_EQ(hints, std::vector<std::string>{"combobox [Monk][Yak]"});
    EXPECT_FLOAT_EQ(yak->loadRadius, 9.5f);
    // Monk keeps its default radius: the shown block edits only the chosen preset.
    EXPECT_FLOAT_EQ(manager.GetPresets(0)->loadRadius, 15.0f);
    EXPECT_EQ(usingYak.applies, 1);
    EXPECT_EQ(usingYak.last, yak);
    EXPECT_EQ(usingMonk.applies, 0);
    // An empty choice takes the first preset and asks for a refresh.
    manager.currentPresets = "Yak";
    // The shown block now edits Monk, because the empty choice is settled before the block is
    // read.
    hints = ReadInEditor(manager, "Sound Presets", block("", "Monk", 4.5f).c_str());
    EXPECT_EQ(manager.currentPresets, "Monk");
    EXPECT_EQ(hints, (std::vector<std::string>{"combobox [Monk][Yak]", "changed"}));
    EXPECT_FLOAT_EQ(manager.GetPresets(0)->loadRadius, 4.5f);
    EXPECT_FLOAT_EQ(yak->loadRadius, 9.5f);
    // The users of the previous choice are handed the one now shown.
    EXPECT_EQ(usingYak.applies, 2);
    EXPECT_EQ(usingYak.last, manager.GetPresets(0));
    // The object using Monk gets nothing even though Monk was edited, since the users are looked
    // up by the choice that held before the read.
    EXPECT_EQ(usingMonk.applies, 0);
}

TEST_F(SoundPresetsTest, InTheEditorAnObjectTakesAChosenPresetOrEditsItsOwn)
{
    SoundSettingPreset* monk = AddPreset("Monk", "ZAV_01/ambience/cave/wind");
    monk->loadRadius = 6.5f;
    const auto block = [](const char* used)
    {
        return String::Create("[SoundPresetObject] \"Voice\"\n{\n\"Use Sound Presets\" \"%s\"\n"
                              "[SoundSettingPreset] \"Preset\"\n{\n\"Preset Name\" \"Own\"\n}\n}\n",
                              used);
    };
    // The name left in the object tells which way the read went: "Mine" means untouched, "Own"
    // means its own block was read and "Monk" means the preset was taken. An unknown choice counts
    // as a change but neither applies a preset nor reads the block.
    const struct
    {
        const char* before;
        const char* chosen;
        bool changed, applied;
        const char* name; // the object's preset afterwards
    } cases[] = {{"", "Monk", true, true, "Monk"},
                 {"Monk", "none", true, false, "Own"},
                 {"", "", false, false, "Own"},
                 {"", "Nobody", true, false, "Mine"}};
    for (const auto& c : cases)
    {
        CountingPresetObject object;
        object.preset->presetName = "Mine";
        object.usedPresetName = c.before;
        const std::vector<std::string> hints = ReadInEditor(object, "Voice", block(c.chosen).c_str());
        // The object's list begins with "none", the choice that leaves it with its own settings.
        std::vector<std::string> want = {"combobox [none][Monk]"};
        if (c.changed)
            want.emplace_back("changed");
        EXPECT_EQ(hints, want) << c.chosen;
        EXPECT_EQ(object.applies, c.applied ? 1 : 0) << c.chosen;
        EXPECT_EQ(object.preset->presetName, c.name) << c.chosen;
        // Only the taken preset brings 6.5; otherwise the default of 15 stays, as the block holds
        // no radius.
        EXPECT_FLOAT_EQ(object.preset->loadRadius, c.applied ? 6.5f : 15.0f) << c.chosen;
        EXPECT_TRUE(object.usedPresetName.IsEmpty()) << c.chosen;
    }
}

} // namespace
} // namespace SoundTest
