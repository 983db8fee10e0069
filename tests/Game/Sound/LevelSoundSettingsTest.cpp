/*
 * Checks what reading a level's sound settings starts in the engine: groups are loaded, ambience
 * and music are scheduled and the reverb is set. Many tests fill a separate LevelSoundSettings,
 * write it to text and read that text into the one shared instance, so the values really pass
 * through the file format. A read only schedules ambience and music; Frames has to run before they
 * become current. As the instance outlives each test, TearDown ends the level and puts the volumes
 * back.
 */
#include "Game/Sound/LevelSoundSettings.h"

#include "Library/Debug/RunAccount.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Sound/SoundGroup.h"
#include "Library/Sound/SoundProject.h"
#include "tests/Game/Sound/AmbienceFixture.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

namespace SoundTest
{
namespace
{

const char* const CAVE_GROUP = "ZAV_01/ambience/cave";
const char* const OUTSIDE_GROUP = "ZAV_01/ambience/outside";

class LevelSoundSettingsTest : public AmbienceEngineTest
{
protected:
    // Exit goes before the base TearDown, so the level's groups are given back while the fixture
    // is still in place.
    void TearDown() override
    {
        settings.Exit();
        // The next test gets the same instance, and one test expects a text without keys to give
        // an ambience volume of 1.0, so changed volumes must not carry over.
        settings.footstepWalkVolume[2] = settings.footstepRunVolume[2] = 1.0f;
        settings.ambienceVolume = settings.musicVolume = settings.reverbAmount = 1.0f;
        AmbienceEngineTest::TearDown();
    }
    // Reads the settings a writer made from the source's values.
    void Read(LevelSoundSettings& source)
    {
        // Only the written text reaches the shared instance, so a field the format left out would
        // not arrive.
        ReadSettings(settings, "LevelSoundSettings", WriteSettings(source, "LevelSoundSettings"));
    }

    LevelSoundSettings& settings = LevelSoundSettings::Instance();
};

TEST_F(LevelSoundSettingsTest, KeysComeInTheirOrderWithFootstepsWalkBeforeRun)
{
    // The count is set along with the list, because the numbered SoundGroupName keys follow from
    // it.
    settings.levelNumSoundGroups = 2;
    settings.levelSoundGroupsToLoad = {CAVE_GROUP, OUTSIDE_GROUP};
    RecordingSerializer keys;
    settings.Serialize(&keys, "LevelSoundSettings");
    const std::vector<std::string> head = {
        "section LevelSoundSettings LevelSoundSettings", "key levelSoundProject", "key numLevelSoundGroups",
        "key SoundGroupName0", "key SoundGroupName1", "key ambience Name", "key ambience Volume", "key music Name",
        "key music Volume", "key reverb Name", "key reverb Amount", "section Footstep volumes LevelSoundSettings",
        "key carpet_walk", "key carpet_run", "key mud_walk"};
    // The head has 15 entries, so 13 more footstep keys, up to ice_run at index 27, and two
    // closing calls make 30. The check comes first because the iterator range and the indexes
    // below would otherwise run past the vector.
    ASSERT_GE(keys.calls.size(), head.size() + 15);
    EXPECT_EQ(std::vector<std::string>(keys.calls.begin(), keys.calls.begin() + long(head.size())), head);
    EXPECT_EQ(keys.calls[head.size() + 12], "key ice_run");
    // The footstep section lies inside the outer one, so the first end closes it and the second
    // closes the level's settings.
    EXPECT_EQ(keys.calls[head.size() + 13], "end");
    EXPECT_EQ(keys.calls[head.size() + 14], "end");
}

TEST_F(LevelSoundSettingsTest, ALevelWithoutSoundKeysStartsSilenceAndAnEmptySlotAndLeavesTheReverb)
{
    // Music, a reverb and a slot volume of 0.3 are set up beforehand, so a value the read sets can
    // be told from one it leaves alone.
    ASSERT_TRUE(music.Switch("ZAV_01/music/MUS_FRONTEND01", 0.0f, 0.0f, false));
    Frames(2);
    ASSERT_TRUE(engine.SetReverb("big_cave", 0.5f));
    ambience.SetVolume(AmbiencePlayer::AMBIENCE_SLOT_0, 0.3f, 0.0f);
    const int groupsBefore = int(SoundKitHost::LoadedGroups().size());

    ReadSettings(settings, "LevelSoundSettings", "[LevelSoundSettings] \"LevelSoundSettings\"\n{\n}\n");
    EXPECT_EQ(int(SoundKitHost::LoadedGroups().size()), groupsBefore);
    // Silence is a switch like any other: the next id is -1 and the running music gets 0.5 s to
    // fade out, so it does not stop within the read.
    EXPECT_TRUE(music.switchMusic);
    EXPECT_EQ(music.nextMusicId, -1);
    EXPECT_FLOAT_EQ(music.switchFadeOutTime, 0.5f);
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].nextVolume, 1.0f);
    EXPECT_TRUE(ambience.IsFree(AmbiencePlayer::AMBIENCE_SLOT_0));
    // A missing reverb name keeps the current reverb, while the name "none" turns it off, as a
    // later test shows.
    EXPECT_EQ(engine.currentReverb, "big_cave");
    // Seven frames are enough for the fade out to end and for the slot's scheduled volume of 1.0
    // to become its current one.
    Frames(7);
    EXPECT_EQ(music.GetMusicEvent(), nullptr);
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].volume, 1.0f);
}

TEST_F(LevelSoundSettingsTest, TheLevelsAmbienceMusicGroupsAndReverbStart)
{
    // The slot is given another ambience first, so the level's own has to replace it by a
    // crossfade.
    ambience.SetAndCrossfadeAmbience(AmbiencePlayer::AMBIENCE_SLOT_0, "ZAV_01/ambience/outside/drone", 0.0f, false);
    LevelSoundSettings source;
    source.levelNumSoundGroups = 1;
    source.levelSoundGroupsToLoad = {CAVE_GROUP};
    source.ambienceName = "ZAV_01/ambience/cave/wind";
    source.ambienceVolume = 0.6f;
    source.musicName = "ZAV_01/music/Combat_Music_NEW";
    source.musicVolume = 0.7f;
    source.reverbName = "big_cave";
    source.reverbAmount = 0.4f;
    Read(source);
    EXPECT_TRUE(SoundKitHost::IsGroupLoaded(CAVE_GROUP));
    // This is a reference, so the checks after Frames see the slot's later state. Directly after
    // the read the new ambience is still in nextEvent.
    const AmbiencePlayer::SlotSettings& slot = ambience.ambienceSlots[0];
    ASSERT_NE(slot.nextEvent, nullptr);
    EXPECT_EQ(slot.nextEvent->GetSystemID(), CAVE_WIND_ID);
    EXPECT_NEAR(FadeSeconds(slot.crossFader), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(slot.nextVolume, 0.6f);
    EXPECT_EQ(music.nextMusicId, COMBAT_ID);
    EXPECT_FLOAT_EQ(music.switchFadeInTime, 0.5f);
    EXPECT_FLOAT_EQ(music.volumeFader.GetRequestedValue(), 0.7f);
    // The reverb needs no frames: its name and amount are in the engine as soon as the read
    // returns.
    EXPECT_EQ(engine.currentReverb, "big_cave");
    EXPECT_FLOAT_EQ(engine.currentReverbAmount, 0.4f);
    Frames(10);
    EXPECT_EQ(music.currentMusicId, COMBAT_ID);
    ASSERT_NE(slot.event, nullptr);
    EXPECT_EQ(slot.event->GetSystemID(), CAVE_WIND_ID);
}

TEST_F(LevelSoundSettingsTest, ALevelWhoseReverbIsNoneStartsDryWhateverCameBefore)
{
    const struct
    {
        const char* before;
        float amount;
    } cases[] = {{"none", 1.0f}, {"big_cave", 0.5f}}; // the front end's exit, a last level's cave
    for (const auto& c : cases)
    {
        ASSERT_TRUE(engine.SetReverb(c.before, c.amount));
        LevelSoundSettings source;
        source.reverbName = "none";
        // The full amount is written on purpose: with "none" the engine must still end at 0.0.
        source.reverbAmount = 1.0f;
        Read(source);
        EXPECT_EQ(engine.currentReverb, "none") << c.before;
        EXPECT_FLOAT_EQ(engine.currentReverbAmount, 0.0f) << c.before;
        settings.Exit();
    }
}

TEST_F(LevelSoundSettingsTest, FootstepVolumesPerGroundAndOneForUndefinedGround)
{
    LevelSoundSettings source;
    source.footstepWalkVolume[GameSettings::GROUND_WOOD] = 0.25f;
    source.footstepRunVolume[GameSettings::GROUND_WOOD] = 0.75f;
    // Walk and run get different values so that a swap shows. The text is checked as well, since a
    // swap made in both writing and reading would cancel itself out.
    const std::string text = WriteSettings(source, "LevelSoundSettings");
    EXPECT_NE(text.find("\"wood_walk\" 0.250000"), std::string::npos);
    ReadSettings(settings, "LevelSoundSettings", text);
    EXPECT_FLOAT_EQ(settings.GetFootstepLevelVolume(GameSettings::GROUND_WOOD, false), 0.25f);
    EXPECT_FLOAT_EQ(settings.GetFootstepLevelVolume(GameSettings::GROUND_WOOD, true), 0.75f);
    EXPECT_FLOAT_EQ(settings.GetFootstepLevelVolume(GameSettings::GROUND_ICE, true), 1.0f);
    // GROUND_UNDEFINED and the bound GROUND_COUNT both answer with full volume, so a caller need
    // not check the ground first.
    EXPECT_FLOAT_EQ(settings.GetFootstepLevelVolume(GameSettings::GROUND_UNDEFINED, false), 1.0f);
    EXPECT_FLOAT_EQ(settings.GetFootstepLevelVolume(GameSettings::GROUND_COUNT, true), 1.0f);
}

TEST_F(LevelSoundSettingsTest, ReadingAgainFreesTheFirstListsGroupsBeforeLoadingTheSecond)
{
    LevelSoundSettings first;
    first.levelNumSoundGroups = 1;
    first.levelSoundGroupsToLoad = {CAVE_GROUP};
    Read(first);
    ASSERT_TRUE(SoundKitHost::IsGroupLoaded(CAVE_GROUP));
    LevelSoundSettings second;
    second.levelNumSoundGroups = 1;
    second.levelSoundGroupsToLoad = {OUTSIDE_GROUP};
    // There is no Exit between the two reads, so the second read itself has to free the old list
    // before the new names replace it.
    Read(second);
    EXPECT_EQ(engine.GetSoundGroup(CAVE_GROUP)->GetLoadedCount(), 0);
    EXPECT_EQ(engine.GetSoundGroup(OUTSIDE_GROUP)->GetLoadedCount(), 1);
    settings.Exit();
    EXPECT_EQ(engine.GetSoundGroup(OUTSIDE_GROUP)->GetLoadedCount(), 0);
    // TearDown calls Exit once more; with the list emptied, no group is freed twice.
    EXPECT_TRUE(settings.levelSoundGroupsToLoad.empty());
}

TEST_F(LevelSoundSettingsTest, ANegativeGroupCountIsTakenAsNoneWithAnError)
{
    ScopedReportCapture reports;
    ReadSettings(settings, "LevelSoundSettings",
                 "[LevelSoundSettings] \"LevelSoundSettings\"\n{\n\"numLevelSoundGroups\" -3\n}\n");
    // The count of -3 becomes 0 and the list stays empty, and the error names the key at fault.
    EXPECT_EQ(settings.levelNumSoundGroups, 0);
    EXPECT_TRUE(settings.levelSoundGroupsToLoad.empty());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "numLevelSoundGroups"));
}

TEST_F(LevelSoundSettingsTest, ALevelsOwnProjectIsAddedThenUnloadedByTheNextLevelAndAMissingOneIsNamed)
{
    const auto level = [](const char* project)
    {
        return String::Create("[LevelSoundSettings] \"LevelSoundSettings\"\n{\n\"levelSoundProject\" \"%s\"\n}\n",
                              project);
    };
    // While the game's project is loaded a level's project changes nothing and is no error.
    {
        ScopedReportCapture reports;
        ReadSettings(settings, "LevelSoundSettings", level("ZAV_02.fev").c_str());
        EXPECT_EQ(reports.Count(ReportLevel::Error), 0);
        ASSERT_EQ(engine.loadedProjects.size(), 1u);
        EXPECT_EQ(engine.loadedProjects[0]->GetProjectName(), "ZAV_01");
    }
    settings.Exit();
    // A level's own project is taken only when no project is loaded. Above, ZAV_02.fev was passed
    // over because ZAV_01 was there.
    ASSERT_TRUE(engine.UnloadSoundProject("ZAV_01.fev"));
    ASSERT_TRUE(engine.loadedProjects.empty());
    {
        // Each block has its own capture, so its error count starts at zero.
        ScopedReportCapture reports;
        ReadSettings(settings, "LevelSoundSettings", level("ZAV_01.fev").c_str());
        EXPECT_EQ(settings.levelSoundProject, "ZAV_01.fev");
        ASSERT_EQ(engine.loadedProjects.size(), 1u) << "the level's own project is loaded";
        EXPECT_EQ(reports.Count(ReportLevel::Error), 0);
    }
    {
        // The next level first unloads the last one's project, then names the one it cannot load.
        ScopedReportCapture reports;
        ReadSettings(settings, "LevelSoundSettings", level("missing.fev").c_str());
        EXPECT_TRUE(engine.loadedProjects.empty());
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Error loading levelSoundProject missing.fev"));
    }
    settings.Exit();
    // This test unloaded the game's project, so it is loaded again before the fixture is torn
    // down.
    ASSERT_TRUE(engine.AddSoundProject("ZAV_01.fev", false));
}

TEST_F(LevelSoundSettingsTest, TheRunAccountNamesWhatTheLevelStartedAndExitForgetsTheLevel)
{
    SoundGroup* outside = engine.GetSoundGroup(OUTSIDE_GROUP);
    ASSERT_NE(outside, nullptr);
    outside->LoadEventData(false); // already loaded: not reported as loaded by the level
    LevelSoundSettings source;
    source.levelNumSoundGroups = 2;
    source.levelSoundGroupsToLoad = {CAVE_GROUP, OUTSIDE_GROUP};
    source.ambienceName = "ZAV_01/ambience/cave/wind";
    source.ambienceVolume = 0.6f;
    source.musicName = "none";
    source.musicVolume = 0.35f;
    RunAccount& account = RunAccount::Instance();
    // Earlier events are dropped and recording is on only around the read, so what is left comes
    // from the level's start.
    account.Reset();
    account.Enable(true);
    Read(source);
    account.Enable(false);
    std::vector<std::string> lines;
    // Searching backwards from position 0 finds a prefix only at the very start of the text, so
    // this keeps the lines that begin with one of the three prefixes.
    for (const RunAccount::Event& event : account.GetEvents())
        for (const char* prefix : {"sound group ZAV", "ambience at", "music at"})
            if (event.what.rfind(prefix, 0) == 0)
                lines.push_back(event.what);
    account.Reset();
    // The outside group has no line because it was loaded before, and "none" is reported as
    // silence without its volume of 0.35.
    const std::vector<std::string> wanted = {"sound group ZAV_01/ambience/cave loaded",
                                             "ambience at level start: ZAV_01/ambience/cave/wind, volume 0.60",
                                             "music at level start: silence"};
    EXPECT_EQ(lines, wanted);

    settings.Exit();
    EXPECT_FALSE(settings.isInit);
    EXPECT_EQ(settings.levelNumSoundGroups, 0);
    EXPECT_TRUE(settings.levelSoundGroupsToLoad.empty());
    EXPECT_TRUE(settings.ambienceName.IsEmpty());
    EXPECT_TRUE(settings.musicName.IsEmpty());
    EXPECT_EQ(engine.GetSoundGroup(CAVE_GROUP)->GetLoadedCount(), 0);
    // The outside group was requested twice, by this test and by the level. Exit takes back one
    // request, which leaves 1, while the cave group drops to 0.
    EXPECT_EQ(outside->GetLoadedCount(), 1) << "the level let go only of its own request";
    outside->FreeEventData(false);
    settings.Init();
    EXPECT_TRUE(settings.isInit);
}

} // namespace
} // namespace SoundTest
