#include "Game/Sound/SoundPresets.h"

#include "tests/Library/Sound/MusicFixture.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

namespace SoundTest
{
namespace
{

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

class SoundPresetsTest : public MusicEngineTest
{
protected:
    void TearDown() override
    {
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
    const std::vector<std::string> wanted = {
        "section SoundSetting S", "section SoundEvents S", "key numSounds", "key s0cat", "key s0eventName", "end",
        "section SoundGroup S", "key Use PreloadRadius", "key LoadRadius", "key UnloadRadius", "key GroupCount",
        "key PreloadGroup0", "end", "end"};
    EXPECT_EQ(keys.calls, wanted);
}

TEST_F(SoundPresetsTest, EntriesWithoutKeysStayNoneAndNoneAsksNoProject)
{
    const std::string text = "[SoundSetting] \"S\"\n{\n[SoundEvents] \"S\"\n{\n\"numSounds\" 3\n\"s0cat\" 2\n"
                             "\"s0eventName\" \"ZAV_01/ambience/cave/wind\"\n\"s2eventName\" \"none\"\n}\n}\n";
    SoundSetting setting;
    setting.events.resize(3);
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

    AddPreset("Kept", "none");
    ReadSettings(manager, "Sound Presets", "[CharacterSoundPresets] \"Sound Presets\"\n{\n\"Presets Count\" -2\n}\n");
    EXPECT_EQ(manager.GetPresetsCount(), 0);
    EXPECT_EQ(manager.GetPresets(0), nullptr);
    EXPECT_EQ(manager.GetPresets(-1), nullptr);
}

TEST_F(SoundPresetsTest, PresetsRoundTripAndACountOfZeroDeletesThemAll)
{
    AddPreset("Monk", "ZAV_01/ambience/cave/wind");
    AddPreset("Yak", "ZAV_01/ambience/outside/drone")->presetNameHasChanged = false;
    const std::string text = WriteSettings(manager, "Sound Presets");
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
    EXPECT_TRUE(SoundPresetManager::OnCreateNewSet(&manager, 0));
    EXPECT_TRUE(SoundPresetManager::OnCreateNewSet(&manager, 0));
    ASSERT_EQ(manager.GetPresetsCount(), 2);
    EXPECT_EQ(manager.GetPresets(0)->presetName, "New Set 1");
    EXPECT_EQ(manager.GetPresets(1)->presetName, "New Set 2");
    manager.GetPresets(0)->presetName = "NEW SET 3";
    delete manager.presets[1];
    manager.presets.erase(manager.presets.begin() + 1);
    AddPreset("new set 1", "none");
    SoundPresetManager::OnCreateNewSet(&manager, 0);
    EXPECT_EQ(manager.presets.back()->presetName, "New Set 2");
}

TEST_F(SoundPresetsTest, AnObjectNamingAPresetTakesItsValuesAndForgetsTheLink)
{
    SoundSettingPreset* monk = AddPreset("Monk", "ZAV_01/ambience/cave/wind");
    monk->numGroups = 1;
    monk->groups = {"ZAV_01/ambience/cave"};
    CountingPresetObject object;
    EXPECT_EQ(manager.registeredSoundPresetObjects.back(), &object);
    ReadSettings(object, "Voice",
                 "[SoundPresetObject] \"Voice\"\n{\n\"Use Presets\" \"Monk\"\n}\n");
    EXPECT_TRUE(object.usedPresetName.IsEmpty());
    EXPECT_EQ(object.applies, 1);
    EXPECT_EQ(object.last, monk);
    EXPECT_EQ(object.preset->presetName, "Monk");
    EXPECT_EQ(object.preset->GetEventID(0), CAVE_WIND_ID);
    EXPECT_EQ(object.preset->GetGroupName(0), "ZAV_01/ambience/cave");

    CountingPresetObject other;
    other.preset->presetName = "Own";
    ReadSettings(other, "Voice", "[SoundPresetObject] \"Voice\"\n{\n\"Use Presets\" \"Nobody\"\n}\n");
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
    EXPECT_EQ(object.preset->GetEventID(0), DRONE_ID);
    EXPECT_EQ(object.applies, 0);

    object.usedPresetName = "Monk";
    manager.UpdatePresetInstances(AddPreset("Monk", "none"), String("Monk"));
    EXPECT_EQ(object.applies, 1);
    const size_t registered = manager.registeredSoundPresetObjects.size();
    {
        CountingPresetObject passing;
        EXPECT_EQ(manager.registeredSoundPresetObjects.size(), registered + 1);
    }
    EXPECT_EQ(manager.registeredSoundPresetObjects.size(), registered);
    EXPECT_FALSE(manager.RemoveSoundPresetObject(nullptr));
}

} // namespace
} // namespace SoundTest
