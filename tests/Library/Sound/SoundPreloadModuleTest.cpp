/*
 * Checks when a SoundPreloadModule loads and frees its sound groups: by the listener's distance,
 * on demand, after deactivation, and across settings and save data. The fixture gives a fresh
 * module two groups, moves the listener along x and runs the module's update; the engine's load
 * count of a group then shows whether the data is really held. The module's groupsLoaded flag and
 * that count are checked separately, because reading save data restores the flag without loading
 * anything. The module works on the engine's groups, so it has to be destroyed before the engine
 * is torn down.
 */
#include "Library/Sound/SoundPreloadModule.h"

#include "Library/Main/AsciiSerializer.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Library/Sound/SoundFixture.h"
#include "tests/Support/ReportCapture.h"

namespace SoundTest
{
namespace
{

using SerializationTest::StringFile;

class SoundPreloadModuleTest : public SoundEngineTest
{
protected:
    void SetUp() override
    {
        // The engine is set up first, since the module works with its sound groups.
        SoundEngineTest::SetUp();
        module.emplace();
        module->AddPreloadGroup("ZAV_01/Voices");
        module->AddPreloadGroup("ZAV_01/Sfx/World");
    }
    void TearDown() override
    {
        // The module's destructor frees its groups through the engine, so it has to run before the
        // base class tears the engine down. Where a test has already destroyed the module, this
        // does nothing.
        module.reset();
        SoundEngineTest::TearDown();
    }
    // The listener at that distance along x, then the module's update.
    bool LoadedAt(float distance)
    {
        ListenerAt(Vector3(distance, 0, 0));
        module->Update(0.1f);
        return module->groupsLoaded;
    }
    // Reads the engine's count, not the module's flag, so a double load shows as 2 and a missed
    // free as 1.
    int Loads() const { return engine.GetSoundGroup("ZAV_01/Voices")->eventDataLoadedCount; }

    // Held in an optional so that a test can destroy the module early and watch the effect of its
    // destructor.
    std::optional<SoundPreloadModule> module;
};

TEST_F(SoundPreloadModuleTest, LoadsInsideTheLoadRadiusAndFreesBeyondTheUnloadRadius)
{
    EXPECT_FALSE(LoadedAt(25.0f));
    EXPECT_EQ(Loads(), 0);
    EXPECT_TRUE(LoadedAt(19.9f));
    EXPECT_EQ(Loads(), 1);
    EXPECT_EQ(engine.GetSoundGroup("ZAV_01/Sfx/World")->eventDataLoadedCount, 1);
    // The same 25 that did not load before now keeps the groups. Between the two radii the state
    // stays as it was, so a listener near one border does not cause repeated loading.
    EXPECT_TRUE(LoadedAt(25.0f));
    EXPECT_TRUE(LoadedAt(19.0f));
    EXPECT_EQ(Loads(), 1); // not again
    EXPECT_FALSE(LoadedAt(30.1f));
    EXPECT_EQ(Loads(), 0);
}

TEST_F(SoundPreloadModuleTest, ReversedRadiiKeepTheGroupsWhileTheListenerIsFar)
{
    // With the radii reversed the distances work the other way round: loading happens at 30 and
    // beyond, freeing below 10. At 20 nothing is loaded yet, while 15 keeps what 30 loaded.
    module->preloadRadius = 30.0f;
    module->unloadRadius = 10.0f;
    EXPECT_FALSE(LoadedAt(20.0f));
    EXPECT_TRUE(LoadedAt(30.0f));
    EXPECT_TRUE(LoadedAt(15.0f));
    EXPECT_FALSE(LoadedAt(9.9f));
}

TEST_F(SoundPreloadModuleTest, DeactivatedModulesNeverLoadAgainUnlessForced)
{
    EXPECT_TRUE(LoadedAt(5.0f));
    module->Deactivate(false);
    EXPECT_TRUE(LoadedAt(5.0f)); // kept until the listener leaves
    EXPECT_FALSE(LoadedAt(31.0f));
    EXPECT_FALSE(LoadedAt(5.0f));

    module->ForceLoad(); // inactive, far or near: loads
    EXPECT_TRUE(module->groupsLoaded);
    EXPECT_EQ(Loads(), 1);
    // A forced load does not pin the groups: an inactive module still frees them once the listener
    // is beyond the unload radius.
    EXPECT_FALSE(LoadedAt(31.0f));

    module->ForceLoad();
    // With true the groups go at once, without waiting for an update or for the listener to leave.
    module->Deactivate(true);
    EXPECT_FALSE(module->groupsLoaded);
    EXPECT_EQ(Loads(), 0);
}

TEST_F(SoundPreloadModuleTest, MissingGroupsAreNamedAndSkipped)
{
    module->AddPreloadGroup("ZAV_01/Gone");
    ScopedReportCapture reports;
    // One missing group does not stop the others: the module counts as loaded and the group from
    // SetUp has its data.
    EXPECT_TRUE(LoadedAt(0.0f));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "couldn't find SoundGroup ZAV_01/Gone\n"));
    EXPECT_EQ(Loads(), 1);
    module->Reset();
    EXPECT_EQ(Loads(), 0);
    // ForceLoad reports the missing group with a text of its own, different from the one an update
    // gives.
    module->ForceLoad();
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "FMOD: Failed to load preload module 'ZAV_01/Gone'!\n"));
    module.reset(); // the destructor frees what the module loaded
    EXPECT_EQ(Loads(), 0);
}

TEST_F(SoundPreloadModuleTest, SettingsResizeTheListToTheCountAndANegativeCountIsNone)
{
    StringFile file;
    // The module already has two groups from SetUp. The second name differs from the old one,
    // which shows that the list is replaced by what is read.
    file.text = "[SoundPreloadModule] \"Zone\"\n{\n\"GroupCount\" 2\n\"PreloadGroup0\" \"ZAV_01/Voices\"\n"
                "\"PreloadGroup1\" \"ZAV_01/music\"\n\"LoadRadius\" 12\n\"UnloadRadius\" 18\n}\n";
    {
        AsciiSerializer reader(&file, false);
        module->Serialize(&reader, "Zone");
    }
    ASSERT_EQ(module->preloadGroups.size(), 2u);
    EXPECT_EQ(module->preloadGroups[1], "ZAV_01/music");
    EXPECT_FLOAT_EQ(module->preloadRadius, 12.0f);
    EXPECT_FLOAT_EQ(module->unloadRadius, 18.0f);

    StringFile written;
    {
        AsciiSerializer writer(&written, true);
        module->Serialize(&writer, "Zone");
    }
    EXPECT_NE(written.text.find("\"PreloadGroup1\" \"ZAV_01/music\""), std::string::npos) << written.text;

    file.text = "[SoundPreloadModule] \"Zone\"\n{\n\"GroupCount\" -3\n}\n";
    // The same file object is read again, so its position goes back to the start along with the
    // new text.
    file.pos = 0;
    ScopedReportCapture reports;
    {
        AsciiSerializer reader(&file, false);
        module->Serialize(&reader, "Zone");
    }
    EXPECT_EQ(module->numPreloadGroups, 0);
    EXPECT_TRUE(module->preloadGroups.empty());
    EXPECT_GT(reports.Count(ReportLevel::Error), 0);
}

TEST_F(SoundPreloadModuleTest, SaveDataKeepsTheFlagsWithoutLoading)
{
    EXPECT_TRUE(LoadedAt(1.0f));
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        module->SerializeSaveData(&writer, "Zone");
    }
    EXPECT_NE(file.text.find("\"loaded\" 1"), std::string::npos) << file.text;
    EXPECT_NE(file.text.find("\"active\" 1"), std::string::npos) << file.text;
    // Reset frees the groups, so what follows can only come from the save data.
    module->Reset();
    file.pos = 0;
    {
        AsciiSerializer reader(&file, false);
        module->SerializeSaveData(&reader, "Zone");
    }
    EXPECT_TRUE(module->groupsLoaded);
    EXPECT_EQ(Loads(), 0); // the engine's own save data restores the groups
    // The destructor frees the groups of a loaded module. Here the flag came from the save data
    // and no load stands behind it, so it is cleared before TearDown.
    module->groupsLoaded = false;
}

} // namespace
} // namespace SoundTest
