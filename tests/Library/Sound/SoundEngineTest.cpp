/*
 * Runs the sound engine against a host-side sound kit that counts calls, fails the next one on
 * request and lists the instances and streams it holds. The tests act on the engine, move it on
 * with Frame where time must pass, and compare the engine's own lists with what the kit reports.
 * Instances and group data load and are freed over later updates, so the number of frames between
 * a call and its check matters. Failures are armed just before the call that is to meet them, and
 * report captures must be open before the call whose message is checked.
 */
#include "Library/Sound/SoundEngine.h"

#include "Console/AX/AX.h"
#include "Console/WPAD/WPADHost.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Sound/SoundHandle.h"
#include "Library/Sound/SoundProject.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Library/Sound/SoundFixture.h"
#include "tests/Support/ReportCapture.h"

namespace SoundTest
{
namespace
{

using SerializationTest::StringFile;

TEST(SoundEngineStart, InitGivesTheKitItsBlockAndSettingsAndTurnsTheCompressorOffEvenOnFailure)
{
    // A plain test with its own scoped engine, because the failure has to be armed before the
    // first Init; the fixture's tests begin with an engine that already runs and has a project
    // loaded.
    ScopedSoundEngine sound(false);
    SoundEngine& engine = SoundEngine::Instance();
    AXResetHost();
    // Armed for one call, so the first Init meets it and the attempt after that goes through.
    SoundKitHost::FailNext(SOUNDKIT_CALL_INIT, 1, FMOD_ERR_MEMORY);
    {
        ScopedReportCapture reports;
        engine.Init(false, 0);
    }
    EXPECT_FALSE(engine.isInitalised);
    // Counted although Init failed: turning the compressor off does not depend on the kit's
    // answer. The second attempt does it again, which makes the count 2 at the end.
    EXPECT_EQ(AXGetSetCompressorCount(), 1);
    EXPECT_EQ(AXGetCompressor(), 0u);

    engine.Update(0.1f); // tries again
    // An Update of an engine that is not initialised runs the start again, and the one armed
    // failure is already used up.
    ASSERT_TRUE(engine.isInitalised);
    const SoundKitSettings& s = SoundKitHost::Settings();
    // 0x600000 is 6 x 1,048,576 = 6,291,456 bytes. The size the kit was given and the size the
    // engine remembers are checked separately, since they must stay equal.
    EXPECT_EQ(s.memoryBlockSize, 0x600000u);
    EXPECT_EQ(engine.memoryBlockSize, 0x600000u);
    EXPECT_EQ(s.debugLevel, 0u);
    EXPECT_FALSE(s.fileCallbacksGiven);
    EXPECT_EQ(s.blockAlign, 0x10000);
    // 0x4000 is 16,384, and it means bytes only together with the unit checked next; the same
    // number under a time unit would ask for a quite different buffer.
    EXPECT_EQ(s.streamBufferSize, 0x4000u);
    EXPECT_EQ(s.streamBufferUnit, uint32_t(FMOD_TIMEUNIT_RAWBYTES));
    EXPECT_EQ(s.maxChannels, 256);
    ASSERT_TRUE(s.driverDataGiven);
    EXPECT_EQ(s.driverWords[0], 1u);
    EXPECT_EQ(s.driverWords[1], 0u);
    EXPECT_EQ(s.mediaPath, "wii/sfx/projects/");
    EXPECT_TRUE(s.rolloffCallbackSet);
    EXPECT_EQ(AXGetSetCompressorCount(), 2);
}

// Guards the calls that must do nothing: empty paths stop before the kit is asked, unknown events
// give null with a report, and a second project is accepted without being loaded.
TEST_F(SoundEngineTest, EmptyPathsAndASecondProjectTouchNothing)
{
    // Taken before the empty paths are tried, so that an unchanged count proves they never reached
    // the kit's lookup.
    const int lookups = SoundKitHost::CallCount(SOUNDKIT_CALL_GET_EVENT);
    EXPECT_EQ(engine.CreateEvent("", false), nullptr);
    EXPECT_EQ(engine.GetEventUniqueIdFromEventName(""), -1);
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_GET_EVENT), lookups);
    EXPECT_EQ(engine.GetEventUniqueIdFromEventName("ZAV_01/Sfx/World/shot"), SHOT_ID);
    {
        // A path that is not empty does reach the kit, and its failure is reported in two
        // messages, the second of which names the path.
        ScopedReportCapture reports;
        EXPECT_EQ(engine.CreateEvent("ZAV_01/Sfx/World/none", false), nullptr);
        EXPECT_TRUE(
            reports.Contains(ReportLevel::Error, "SoundEngine::CreateEvent - Event could not be created!\n"));
        EXPECT_TRUE(
            reports.Contains(ReportLevel::Error, "SoundEngine::CreateEvent - the event: ZAV_01/Sfx/World/none\n"));
    }
    // -1 is also what the name lookup gives for an empty path, so the result of a failed lookup
    // can be passed on here and yields null.
    EXPECT_EQ(engine.CreateEvent(-1, false), nullptr);

    const int loads = SoundKitHost::CallCount(SOUNDKIT_CALL_LOAD);
    // True here does not mean that OTHER.fev was loaded: with one project present the call
    // succeeds, the kit's load count stays put and the list still holds one entry.
    EXPECT_TRUE(engine.AddSoundProject("OTHER.fev", false));
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_LOAD), loads);
    EXPECT_EQ(engine.loadedProjects.size(), 1u);
}

// An id gives back its event's short name and the whole path its lookup
// takes; an unknown id gives neither.
TEST_F(SoundEngineTest, AnIdGivesItsEventsShortNameAndTheWholePathThatFindsItAgain)
{
    const struct
    {
        int id;
        const char* name;
        const char* path;
    } cases[] = {{SHOT_ID, "shot", "ZAV_01/Sfx/World/shot"},
                 {VOICE_MANY_ID, "line_b", "ZAV_01/Voices/line_b"},
                 {-1, "", ""},
                 {9999, "", ""}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(engine.GetEventNameFromUniqueId(c.id), String(c.name)) << c.id;
        EXPECT_EQ(engine.GetEventPathFromUniqueId(c.id), String(c.path)) << c.id;
        // The way back is tried for known ids only. An empty path looks up as -1, which would not
        // match the 9999 case.
        if (*c.path != '\0')
        {
            EXPECT_EQ(engine.GetEventUniqueIdFromEventName(c.path), c.id);
        }
    }
}

TEST_F(SoundEngineTest, FireAndForgetEventsAreDeletedTheUpdateAfterTheyStop)
{
    // PlayEvent leaves the caller no pointer to release, so the engine keeps the event in
    // unmanagedEvents and has to delete it itself.
    engine.PlayEvent("ZAV_01/Sfx/GUI/GUI_CLICK01", Vector3::ZERO);
    ASSERT_EQ(engine.unmanagedEvents.size(), 1u);
    Frame(0.05f); // goes real, the instance loads
    Frame(0.05f); // starts
    EXPECT_EQ(SoundKitHost::InstanceCount("ZAV_01/Sfx/GUI/GUI_CLICK01"), 1);
    // 0.1 s played since the start, so the event is still listed; the 0.15 s frame below brings it
    // to 0.25 s and past its end.
    Frame(0.1f);
    EXPECT_EQ(engine.unmanagedEvents.size(), 1u);
    // 0.25 s played: the kit reports the end inside its update, the event
    // stops, and the engine's pass over its events that follows deletes it.
    Frame(0.15f);
    EXPECT_TRUE(engine.unmanagedEvents.empty());

    SoundEngine::Instance().Exit(true);
    engine.PlayEvent("ZAV_01/Sfx/GUI/GUI_CLICK01", Vector3::ZERO); // before Init: nothing
    EXPECT_TRUE(engine.unmanagedEvents.empty());
}

// Follows ownership through the calls that take a pointer by reference and null the caller's
// variable, so that a stale pointer cannot be used or released again.
TEST_F(SoundEngineTest, ReleasedAndHandedOverPointersAreNull)
{
    // This event is never played, yet its id counts as playing below: the answer comes from the
    // events registered under the id, not from a voice being heard.
    SoundEvent* owned = engine.CreateEvent("ZAV_01/Sfx/World/shot", false);
    ASSERT_NE(owned, nullptr);
    EXPECT_TRUE(engine.IsSystemIDPlaying(SHOT_ID)); // registered under its id
    engine.ReleaseEvent(owned);
    EXPECT_EQ(owned, nullptr);
    EXPECT_FALSE(engine.IsSystemIDPlaying(SHOT_ID));

    SoundEvent* handed = engine.CreateEvent(SHOT_ID, false);
    ASSERT_NE(handed, nullptr);
    handed->Play();
    // After the hand-over the engine owns the event: it moves into unmanagedEvents and stays
    // registered under its id, while the caller's pointer is nulled and has nothing left to
    // release.
    engine.HandEventControlToSoundEngine(handed);
    EXPECT_EQ(handed, nullptr);
    EXPECT_EQ(engine.unmanagedEvents.size(), 1u);
    EXPECT_TRUE(engine.IsSystemIDPlaying(SHOT_ID));

    // The disc file is named without a leading slash, while the stream is asked for with one; both
    // have to lead to the same file.
    AddDiscFile("wii/vo/a.dsp", 3200);
    SoundHandle* handle = engine.CreateStream("/wii/vo/a.dsp", false, false);
    ASSERT_NE(handle, nullptr);
    engine.ReleaseSoundHandle(handle);
    EXPECT_EQ(handle, nullptr);
    // A file that is not on the disc gives null, not a handle without sound, so callers must check
    // the result.
    EXPECT_EQ(engine.CreateStream("/wii/vo/missing.dsp", false, false), nullptr);
}

TEST_F(SoundEngineTest, AnInstanceQueuedTwiceForFreeingStaysOnce)
{
    Event* instance = engine.CreateFmodEvent("ZAV_01/Sfx/World/shot", false);
    ASSERT_NE(instance, nullptr);
    // A second copy of the pointer is needed because queueing nulls the variable it is given.
    Event* again = instance;
    engine.AddFmodSoundToFree(instance);
    EXPECT_EQ(instance, nullptr);
    ScopedReportCapture reports;
    // The duplicate is reported and left out of the queue, but the caller's variable is nulled all
    // the same. A second entry would have the same instance freed twice.
    engine.AddFmodSoundToFree(again);
    EXPECT_EQ(again, nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Fmod sound already added to free!!!\n"));
    EXPECT_EQ(engine.soundEventsToFree.size(), 1u);
    Frame(); // loaded and not playing: freed
    EXPECT_TRUE(engine.soundEventsToFree.empty());
    EXPECT_EQ(SoundKitHost::InstanceCount("ZAV_01/Sfx/World/shot"), 0);
}

// Sounds are shared by path and counted by users: two handles, one kit stream, and the stream
// closes when the count runs out.
TEST_F(SoundEngineTest, TwoStreamsOfAPathShareOneKitSoundUntilTheSecondRelease)
{
    AddDiscFile("wii/vo/a.dsp", 32000);
    SoundHandle* first = engine.CreateStream("/wii/vo/a.dsp", false, false);
    SoundHandle* second = engine.CreateStream("/wii/vo/a.dsp", false, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->soundSource, second->soundSource);
    ASSERT_EQ(engine.loadedSounds.size(), 1u);
    // numChannels is the number of handles using the sound, here 2, and not the number of audio
    // channels in the file.
    EXPECT_EQ(engine.loadedSounds.begin()->second.numChannels, 2);
    EXPECT_EQ(SoundKitHost::Streams().size(), 1u);
    const SoundKitSettings& s = SoundKitHost::Settings();
    EXPECT_EQ(s.lastExinfo.cbsize, 108);
    EXPECT_EQ(s.lastExinfo.decodebuffersize, 102400u);
    // With FMOD_NONBLOCKING the kit opens the stream in the background, so a handle that is not
    // null does not yet mean that the stream is ready to play.
    EXPECT_EQ(s.lastStreamMode, FMOD_LOOP_OFF | FMOD_NONBLOCKING);
    // The first release lowers the count from 2 to 1 and must leave the stream open, because the
    // second handle still points at the same source.
    engine.ReleaseSoundHandle(first);
    EXPECT_EQ(SoundKitHost::Streams().size(), 1u);
    engine.ReleaseSoundHandle(second);
    EXPECT_TRUE(SoundKitHost::Streams().empty());
    EXPECT_TRUE(engine.loadedSounds.empty());
}

TEST_F(SoundEngineTest, WiiRemoteEventsLeaveTheTelevisionOnlyOnTheirInstanceAndOnlyWithASpeakerVolume)
{
    // Routing is decided when the instance is made. This one is made at volume 0 and stays on the
    // television even after the volume is raised below.
    WPADHostSetSpeakerVolume(0);
    Event* silent = engine.CreateFmodEvent("ZAV_01/Sfx/World/remote", false);
    ASSERT_NE(silent, nullptr);
    EXPECT_TRUE(engine.wiiRemoteEvent.empty());

    WPADHostSetSpeakerVolume(64);
    Event* routed = engine.CreateFmodEvent("ZAV_01/Sfx/World/remote", false);
    Event* other = engine.CreateFmodEvent("ZAV_01/Sfx/World/shot", false);
    ASSERT_NE(routed, nullptr);
    // Taken once all three instances exist, so that the routed one can be compared with an
    // unrouted instance of the same event and with an instance of another event.
    const auto all = SoundKitHost::Instances();
    EXPECT_EQ(SoundKitHost::FindInstance(all, routed)->mainSpeaker, 0);
    EXPECT_EQ(SoundKitHost::FindInstance(all, silent)->mainSpeaker, 1);
    EXPECT_EQ(SoundKitHost::FindInstance(all, other)->mainSpeaker, 1);
    ASSERT_EQ(engine.wiiRemoteEvent.size(), 1u);
    EXPECT_FLOAT_EQ(engine.wiiRemoteEvent[0].second, 2.0f);
    // By id too.
    Event* byId = engine.CreateFmodEventBySystemID(REMOTE_ID, false);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(engine.wiiRemoteEvent.size(), 2u);
    // The volume belongs to the host's remote and not to the engine, so it is put back here by
    // hand.
    WPADHostSetSpeakerVolume(0);
}

TEST_F(SoundEngineTest, SwitchingTheEngineOffAndOnKeepsEveryEventsValues)
{
    SoundEvent* event = engine.CreateEvent("ZAV_01/Sfx/World/linear", false);
    ASSERT_NE(event, nullptr);
    // The event keeps its own copy of volume, position and parameters. That copy is what the new
    // instance is filled from after the restart, since the old instance is gone by then.
    event->SetVolume(0.4f);
    event->SetPosition(Vector3(1, 0, 0));
    event->SetParameter("speed", 7.0f);
    event->Play();
    Frame();
    Frame();
    ASSERT_TRUE(event->IsReal());

    engine.ShutdownEngine();
    EXPECT_FALSE(engine.isInitalised);
    // Shutting down notes the loaded projects in the backup list; restarting loads them from there
    // and empties it, so a second restart does not load them twice.
    EXPECT_EQ(engine.backupLoadedProjects.size(), 1u);
    event->SetParameter("speed", 2.0f); // ignored while shut down
    engine.RestartEngine();
    ASSERT_TRUE(engine.isInitalised);
    EXPECT_TRUE(engine.backupLoadedProjects.empty());
    Frame();
    Frame();
    ASSERT_TRUE(event->IsReal());
    // The list is read again after the restart, because the event now has another instance.
    const auto all = SoundKitHost::Instances();
    const SoundKitInstance* instance = SoundKitHost::FindInstance(all, event->GetInstance());
    ASSERT_NE(instance, nullptr);
    EXPECT_FLOAT_EQ(instance->volume, 0.4f);
    EXPECT_FLOAT_EQ(instance->position.x, 1.0f);
    ASSERT_EQ(instance->parameters.size(), 1u);
    // 7 and not 2: the value given during the shutdown was dropped, not kept for later.
    EXPECT_FLOAT_EQ(instance->parameters[0].second, 7.0f);
    EXPECT_TRUE(instance->state & FMOD_EVENT_STATE_PLAYING);
    engine.ReleaseEvent(event);
}

// The engine's save: its own section under the name it is given, the loaded
// groups a plain group [Loaded soundgroups] "Unknown" inside it. An earlier
// build wrote both with type and name the other way round; such a save still
// loads whole, and a save holding both is read in today's layout.
TEST_F(SoundEngineTest, SaveDataInTheSavesLayoutAndTheEarlierOneIsReadWhole)
{
    SoundGroup* gui = engine.GetSoundGroup("ZAV_01/Sfx/GUI");
    SoundGroup* world = engine.GetSoundGroup("ZAV_01/Sfx/World");
    ASSERT_TRUE(gui && world);
    // Builds one group section with a single entry. With "Loaded soundgroups", "Unknown", the GUI
    // path and 3 it gives [Loaded soundgroups] "Unknown" holding numSoundGroups 1, that path and
    // loadedXTimes0 3.
    auto groups = [](const char* type, const char* name, const char* path, int times)
    {
        return std::string("[") + type + "] \"" + name + "\"\n{\n\"numSoundGroups\" 1\n\"SoundGroups0\" \"" + path +
               "\"\n\"loadedXTimes0\" " + std::to_string(times) + "\n}\n";
    };
    const std::string current = "[SoundEngine] \"Sound\"\n{\n" +
                                groups("Loaded soundgroups", "Unknown", "ZAV_01/Sfx/GUI", 3) + "}\n";
    // Type and name are swapped at both levels, the outer section and the group inside it, so the
    // reader has to recognise each of them the other way round.
    const std::string earlier = "[Sound] \"SoundEngine\"\n{\n" +
                                groups("Unknown", "Loaded soundgroups", "ZAV_01/Sfx/GUI", 3) + "}\n";
    // The last case has today's outer section with both inner groups. The swapped one comes first
    // and lists World 4 times, so a reader that takes the first group it finds would load World
    // instead of GUI.
    const struct
    {
        const char* what;
        std::string save;
    } cases[] = {
        {"current", current},
        {"earlier", earlier},
        {"both groups, the earlier first",
         "[SoundEngine] \"Sound\"\n{\n" + groups("Unknown", "Loaded soundgroups", "ZAV_01/Sfx/World", 4) +
             groups("Loaded soundgroups", "Unknown", "ZAV_01/Sfx/GUI", 3) + "}\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Loads World before every read, so there is a loaded group that the layout being read
        // does not list and that reading has to free.
        world->LoadEventData(false);
        SerializationTest::StringFile file(c.save);
        {
            AsciiSerializer reader(&file, false);
            engine.SerializeSaveData(&reader, "Sound");
        }
        EXPECT_EQ(gui->eventDataLoadedCount, 3);
        EXPECT_TRUE(SoundKitHost::IsGroupLoaded("ZAV_01/Sfx/GUI"));
        EXPECT_EQ(world->eventDataLoadedCount, 0) << "a group the save does not list is freed";
        // Both groups go back to 0 between cases. Otherwise a count of 3 left by one case would
        // let the next pass without reading anything.
        gui->SetXTimesLoaded(0);
        world->SetXTimesLoaded(0);
    }
}

TEST_F(SoundEngineTest, SaveDataListsTheLoadedGroupsAndReadingSkipsUnknownOnesAndFreesUnlisted)
{
    SoundGroup* gui = engine.GetSoundGroup("ZAV_01/Sfx/GUI");
    SoundGroup* world = engine.GetSoundGroup("ZAV_01/Sfx/World");
    SoundGroup* voices = engine.GetSoundGroup("ZAV_01/Voices");
    ASSERT_TRUE(gui && world && voices);
    gui->LoadEventData(false);
    // The second load raises the count to 2 without a second entry; the save stores the count, not
    // just the fact that the group is loaded.
    gui->LoadEventData(false);
    world->LoadEventData(false);
    StringFile file;
    {
        // The writer lives in its own scope, so it is gone before the text is examined.
        AsciiSerializer writer(&file, true);
        engine.SerializeSaveData(&writer, "Sound");
    }
    // Entries are numbered from 0 and cover loaded groups only: Voices was fetched but not loaded,
    // so the number is 2.
    for (const char* line :
         {"\"numSoundGroups\" 2\n", "\"SoundGroups0\" \"ZAV_01/Sfx/GUI\"\n", "\"loadedXTimes0\" 2\n",
          "\"SoundGroups1\" \"ZAV_01/Sfx/World\"\n", "\"loadedXTimes1\" 1\n"})
        EXPECT_NE(file.text.find(line), std::string::npos) << line << " in\n" << file.text;
    // Found at position 0, so the save begins with exactly this nesting and nothing is written
    // ahead of it.
    EXPECT_EQ(file.text.find("[SoundEngine] \"Sound\"\n{\n[Loaded soundgroups] \"Unknown\"\n{\n"), 0u)
        << file.text;

    // Read back into a different state: world unloaded, voices loaded, and a group that no longer exists.
    world->SetXTimesLoaded(0);
    voices->LoadEventData(false);
    const size_t at = file.text.find("\"ZAV_01/Sfx/World\"");
    file.text.replace(at, std::string("\"ZAV_01/Sfx/World\"").size(), "\"ZAV_01/Sfx/Gone\"");
    // The same file object is read back, so its position has to return to the start after the
    // writing.
    file.pos = 0;
    ScopedReportCapture reports;
    {
        AsciiSerializer reader(&file, false);
        engine.SerializeSaveData(&reader, "Sound");
    }
    EXPECT_TRUE(
        reports.Contains(ReportLevel::Error, "tried loading soundgroup ZAV_01/Sfx/Gone, not found!!!\n"));
    // GUI was already loaded twice before the read. It stays at 2 and does not become 4: reading
    // sets the count, it does not add to it.
    EXPECT_EQ(gui->eventDataLoadedCount, 2);
    EXPECT_EQ(voices->eventDataLoadedCount, 0);
    EXPECT_EQ(world->eventDataLoadedCount, 0);
    // A plain FreeEventData(false) may leave a group waiting in this queue; here Voices is already
    // freed when the read returns, with no frame in between.
    EXPECT_TRUE(engine.soundGroupsToFree.empty()); // forced free
    EXPECT_FALSE(SoundKitHost::IsGroupLoaded("ZAV_01/Voices"));
    EXPECT_TRUE(SoundKitHost::IsGroupLoaded("ZAV_01/Sfx/GUI"));
    gui->SetXTimesLoaded(0);
}

// Each kit call the disc can interrupt waits for the disc and is made again.
TEST_F(SoundEngineTest, AnEjectedDiscIsWaitedForAndTheCallRepeated)
{
    // Pairs a kit call with an engine operation that makes that call once when nothing goes wrong.
    // The result of run tells whether the operation succeeded in the end.
    struct Case
    {
        const char* what;
        SoundKitCall call;
        std::function<bool()> run;
    };
    AddDiscFile("wii/vo/a.dsp", 3200);
    const Case cases[] = {
        {"event by path", SOUNDKIT_CALL_GET_EVENT,
         [this] { return engine.CreateFmodEvent("ZAV_01/Sfx/World/shot", false) != nullptr; }},
        {"group data", SOUNDKIT_CALL_LOAD_EVENT_DATA,
         [this]
         {
             SoundGroup* group = engine.GetSoundGroup("ZAV_01/Voices");
             const bool ok = group->LoadEventData(false);
             group->FreeEventData(false);
             return ok;
         }},
        {"stream", SOUNDKIT_CALL_CREATE_STREAM,
         [this]
         {
             SoundHandle* handle = engine.CreateStream("/wii/vo/a.dsp", false, false);
             const bool ok = handle != nullptr;
             engine.ReleaseSoundHandle(handle);
             return ok;
         }},
        {"project", SOUNDKIT_CALL_LOAD,
         [this]
         {
             // The project has to go first: with one still loaded, AddSoundProject returns true
             // without making the kit call that is to be interrupted.
             engine.UnloadSoundProject("ZAV_01.fev");
             return engine.AddSoundProject("ZAV_01.fev", false);
         }},
    };
    for (const Case& c : cases)
    {
        const int before = SoundKitHost::CallCount(c.call);
        SoundKitHost::FailNext(c.call, 1, FMOD_ERR_FILE_DISKEJECTED);
        EXPECT_TRUE(c.run()) << c.what;
        // Two calls exactly: the interrupted one and its repeat. One would mean that the engine
        // gave up, three that it repeated a call that had worked.
        EXPECT_EQ(SoundKitHost::CallCount(c.call), before + 2) << c.what;
    }
    // A lookup by id whose handle answers ejected drops the data and looks again.
    const int lookups = SoundKitHost::CallCount(SOUNDKIT_CALL_GET_EVENT_BY_ID);
    // Here the lookup itself succeeds and the failure comes from asking the handle for its state,
    // so the count shows two lookups although neither of them failed.
    SoundKitHost::FailNext(SOUNDKIT_CALL_EVENT_GET_STATE, 1, FMOD_ERR_FILE_DISKEJECTED);
    EXPECT_NE(engine.CreateFmodEventBySystemID(SHOT_ID, true), nullptr);
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_GET_EVENT_BY_ID), lookups + 2);
}

TEST_F(SoundEngineTest, RunningOutOfKitMemoryIsReportedAtLevelExit)
{
    ScopedReportCapture reports;
    SoundKitHost::FailNext(SOUNDKIT_CALL_GET_EVENT_BY_ID, 1, FMOD_ERR_MEMORY);
    EXPECT_EQ(engine.CreateFmodEventBySystemID(SHOT_ID, false), nullptr);
    // Two flags record the same failure: the level's flag is cleared once the level exit has
    // warned, the other stays set beyond the level.
    EXPECT_TRUE(engine.outOfMemoryHappened);
    EXPECT_TRUE(engine.outOfMemHappenedThisLevel);
    EXPECT_TRUE(reports.Contains(ReportLevel::OnScreen, "Fmod: FMOD_ERR_MEMORY - out of resources\n"));
    engine.OnLevelExit();
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "OUT OF SOUNDMEM HAPPENED THIS LEVEL!!!\n"));
    EXPECT_FALSE(engine.outOfMemHappenedThisLevel);
    EXPECT_TRUE(engine.outOfMemoryHappened);
}

TEST_F(SoundEngineTest, FreeQueueKeepsInstancesNotReadyAndDropsEjectedOnes)
{
    Event* loading = engine.CreateFmodEvent("ZAV_01/Sfx/World/shot", false); // still loading
    ASSERT_NE(loading, nullptr);
    Event* kept = loading;
    engine.AddFmodSoundToFree(loading);
    // Called directly and not through Frame, so the kit gets no update in which to finish loading
    // and the instance is still not ready.
    engine.UpdateToFreeSoundEvents(0.0f, false);
    EXPECT_EQ(engine.soundEventsToFree.size(), 1u); // not ready: kept for a later frame
    // Unlike a not-ready answer, which keeps the entry for another try, an ejected disc ends it;
    // the entry is removed although the free did not succeed.
    SoundKitHost::FailNext(SOUNDKIT_CALL_FREE_EVENT_DATA, 1, FMOD_ERR_FILE_DISKEJECTED);
    engine.UpdateToFreeSoundEvents(0.0f, false);
    EXPECT_TRUE(engine.soundEventsToFree.empty()); // ejected: dropped
    (void)kept;

    SoundGroup* voices = engine.GetSoundGroup("ZAV_01/Voices");
    voices->LoadEventData(false);
    // The load has not finished, so the group cannot be freed on the spot and goes into the queue.
    voices->FreeEventData(false);
    ASSERT_EQ(engine.soundGroupsToFree.size(), 1u);
    engine.UpdateToFreeSoundGroups(0.0f, false); // still loading: stays
    EXPECT_EQ(engine.soundGroupsToFree.size(), 1u);
    Frame(); // loaded, then freed in the same update
    EXPECT_TRUE(engine.soundGroupsToFree.empty());
    EXPECT_FALSE(SoundKitHost::IsGroupLoaded("ZAV_01/Voices"));
}

} // namespace
} // namespace SoundTest
