/*
 * Reads the sample sound settings into the objects that use them, with a real sound engine running
 * on a project written for the test. SetUp writes the project to the disc folder, loads it, starts
 * music and ambience and then collects the seeds as text. The test reads them one after another
 * and checks that names in the text have turned into events, presets and parameters.
 */
#include "tools/Builders/SoundSettingsSeeds.h"

#include "Game/Sound/LevelSoundSettings.h"
#include "Game/Sound/SoundPresets.h"
#include "Library/GameElements/SoundElement.h"
#include "Library/Sound/SoundEvent.h"
#include "tests/Game/Sound/AmbienceFixture.h"

#include <map>

namespace SoundTest
{
namespace
{

// Counts the calls the base class makes when a preset is to be applied, so the test can tell that
// reading the object led to exactly one.
class PresetUser : public SoundPresetObject
{
public:
    void ApplySoundPreset(SoundSettingPreset*) override { ++applies; }
    int applies = 0;
};

class SoundSettingsSeedsTest : public AmbienceEngineTest
{
protected:
    void SetUp() override
    {
        OSSetVirtualClock(true);
        // The project has to be on the disc and the DVD root set to that folder before
        // AddSoundProject can open ZAV_01.fev by its bare name.
        WriteTestSoundProject(disc, MakeSoundSettingsProject());
        DVDSetRoot(disc.String().c_str());
        sound.emplace(true);
        ASSERT_TRUE(engine.AddSoundProject("ZAV_01.fev", false));
        music.Init();
        ambience.Init();
        for (const NamedBlob& blob : MakeSoundSettingsSeeds())
            seeds[blob.first] = std::string(blob.second.begin(), blob.second.end());
    }
    void TearDown() override
    {
        // Both managers are singletons and would carry their settings into the next test, so they
        // are emptied before the teardown of the base class.
        LevelSoundSettings::Instance().Exit();
        SoundPresetManager::Instance().DeletePresets();
        AmbienceEngineTest::TearDown();
    }
    std::map<std::string, std::string> seeds;
};

// The seeds are what the readers read: each one fills its object.
TEST_F(SoundSettingsSeedsTest, EachSeedReadsIntoItsObject)
{
    LevelSoundSettings& level = LevelSoundSettings::Instance();
    ReadSettings(level, "LevelSoundSettings", seeds.at("level_sound_settings.txt"));
    EXPECT_EQ(level.levelNumSoundGroups, 2);
    EXPECT_FLOAT_EQ(level.GetFootstepLevelVolume(GameSettings::GROUND_WOOD, true), 0.75f);
    // Reading the level settings reaches beyond the level object: it chooses the next music and
    // occupies ambience slot 0. The id is looked up by name, so the order of events in the project
    // is free to change.
    EXPECT_EQ(music.nextMusicId, engine.GetEventUniqueIdFromEventName("ZAV_01/music/Combat_Music_NEW"));
    EXPECT_FALSE(ambience.IsFree(AmbiencePlayer::AMBIENCE_SLOT_0));

    SoundPresetManager& presets = SoundPresetManager::Instance();
    ReadSettings(presets, "Sound Presets", seeds.at("sound_presets.txt"));
    ASSERT_EQ(presets.GetPresetsCount(), 2);
    EXPECT_EQ(presets.GetPresets(1)->presetName, "Yak");
    EXPECT_GE(presets.GetPresets(0)->GetEventID(0), 0);
    EXPECT_EQ(presets.GetPresets(0)->GetGroupName(0), "ZAV_01/ambience/cave");

    PresetUser user;
    ReadSettings(user, "Voice", seeds.at("sound_preset_object.txt"));
    EXPECT_EQ(user.applies, 1);

    SoundElement2D flat;
    ReadSettings(flat, "Shrine", seeds.at("sound_element_2d.txt"));
    ASSERT_NE(flat.GetSoundEvent(), nullptr);
    EXPECT_EQ(flat.type, AREA_EXTERIOR);
    ASSERT_EQ(flat.parameters.size(), 1u);

    SoundElement3D box;
    ReadSettings(box, "Waterfall", seeds.at("sound_element_3d.txt"));
    // Asserted, not just expected, because the event is dereferenced for its pan below.
    ASSERT_NE(box.GetSoundEvent(), nullptr);
    EXPECT_EQ(box.shape, SoundEvent::SHAPE_RECTANGULAR);
    EXPECT_FLOAT_EQ(box.maxDistance, 6.0f);
    EXPECT_FLOAT_EQ(box.GetPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(box.GetSoundEvent()->manualPan, 1.0f);
}

} // namespace
} // namespace SoundTest
