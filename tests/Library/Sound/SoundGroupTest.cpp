/*
 * Drives sound groups and stream handles of a running test engine through loading, freeing,
 * playing, fading and failing disc reads. Expectations look at two sides: the counters and lists
 * kept by the engine's objects, and what SoundKitHost reports of the groups, instances and streams
 * beneath them. Frame moves the virtual clock and then updates the whole engine, while calling
 * Update on one handle or group steps that object alone with the clock standing still. Errors are
 * armed with FailNext just before the update that has to meet them. Groups come from the engine by
 * path; stream handles are created by a test and handed back with ReleaseSoundHandle at its end.
 */
#include "Library/Sound/SoundGroup.h"

#include "Library/Sound/SoundHandle.h"
#include "Library/Sound/SoundProject.h"
#include "tests/Library/Sound/SoundFixture.h"
#include "tests/Support/ReportCapture.h"

#include <algorithm>

namespace SoundTest
{
namespace
{

using SoundGroupTest = SoundEngineTest;

// Compares addresses, not names, so it answers for this very group object.
bool Listed(const std::vector<SoundGroup*>& groups, const SoundGroup* group)
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

TEST_F(SoundGroupTest, EventDataIsLoadedOnTheFirstRequestAndFreedWithTheLast)
{
    SoundGroup* world = engine.GetSoundGroup("ZAV_01/Sfx/World");
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(world->LoadEventData(false));
    // False means that no new load was started, but the request still counts: two calls bring
    // eventDataLoadedCount to 2, which is why the first free below leaves 1.
    EXPECT_FALSE(world->LoadEventData(false)); // already loaded
    EXPECT_TRUE(world->eventDataLoading);
    // A load that does not block is finished by the engine's update, so the loading flag stays up
    // until a frame has passed.
    Frame();
    EXPECT_FALSE(world->eventDataLoading);
    world->FreeEventData(false);
    EXPECT_EQ(world->eventDataLoadedCount, 1);
    EXPECT_TRUE(Listed(engine.loadedSoundGroups, world));
    EXPECT_FALSE(world->IsQueuedForFreeing());
    // Only the step from 1 to 0 takes the group off the engine's list and queues it for freeing.
    world->FreeEventData(false);
    EXPECT_EQ(world->eventDataLoadedCount, 0);
    EXPECT_FALSE(Listed(engine.loadedSoundGroups, world));
    EXPECT_TRUE(world->IsQueuedForFreeing());
    EXPECT_TRUE(SoundKitHost::IsGroupLoaded("ZAV_01/Sfx/World")); // freed by the queue, a frame later
    Frame();
    EXPECT_FALSE(SoundKitHost::IsGroupLoaded("ZAV_01/Sfx/World"));
    // The count stops at 0, so a surplus free cannot unbalance a later load.
    world->FreeEventData(false); // nothing to free
    EXPECT_EQ(world->eventDataLoadedCount, 0);
}

TEST_F(SoundGroupTest, AForcedFreeReleasesTheDataAndLeavesTheLoweredCount)
{
    SoundGroup* gui = engine.GetSoundGroup("ZAV_01/Sfx/GUI");
    for (int i = 0; i < 3; ++i)
        gui->LoadEventData(false);
    // Three loads make the count 3. Forcing lowers it by one like a plain free, to 2, but delists
    // and queues the group although requests remain.
    gui->FreeEventData(true);
    EXPECT_EQ(gui->eventDataLoadedCount, 2);
    EXPECT_FALSE(Listed(engine.loadedSoundGroups, gui));
    EXPECT_TRUE(gui->IsQueuedForFreeing());
    // Clears the two leftover requests; otherwise the load through the parent below would end at 3
    // instead of 1.
    gui->SetXTimesLoaded(0);
    EXPECT_EQ(gui->eventDataLoadedCount, 0);

    // Loading a parent loads its children; each counts once.
    SoundGroup* sfx = engine.GetSoundGroup("ZAV_01/Sfx");
    sfx->LoadEventData(false);
    EXPECT_EQ(gui->eventDataLoadedCount, 1);
    sfx->FreeEventData(false);
    EXPECT_EQ(gui->eventDataLoadedCount, 0);
}

TEST_F(SoundGroupTest, PathsNameTheProjectThenTheGroups)
{
    // A project name alone is not a group path: at least one group must follow it.
    EXPECT_EQ(engine.GetSoundGroup("ZAV_01"), nullptr);
    EXPECT_EQ(engine.GetSoundGroup("ZAV_02/Sfx"), nullptr);
    EXPECT_EQ(engine.GetSoundGroup("ZAV_01/Sfx/Nothing"), nullptr);
    SoundGroup* gui = engine.GetSoundGroup("ZAV_01/Sfx/GUI");
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->GetName(), "GUI");
    EXPECT_EQ(gui->GetParentProjectName(), "ZAV_01");
    SoundProject* project = engine.loadedProjects[0];
    // Starts at a value no group can have, so a depth that was not written would show. Depth
    // counts from 0 at the top group: Sfx is 0, GUI is 1.
    int depth = -1;
    EXPECT_EQ(project->GetCompletePathForGroup(gui, &depth), "ZAV_01/Sfx/GUI");
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(project->GetSoundGroup("ZAV_01/Sfx/GUI"), gui);
    EXPECT_EQ(project->GetCompletePathForEvent(nullptr), "EVENT IS NULL");
    EXPECT_EQ(project->GetCompletePathForEvent(gui->GetEvent(0)), "ZAV_01/Sfx/GUI/GUI_CLICK01");

    std::vector<String> top;
    // A depth of 1 lists the top groups alone, in the order the project holds them.
    engine.GetAllSoundGroups(top, 1, nullptr);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0], "ZAV_01/Sfx");
    EXPECT_EQ(top[1], "ZAV_01/music");
    EXPECT_EQ(top[2], "ZAV_01/Voices");
    std::vector<String> all;
    // Deep enough for the whole tree: the three top groups plus GUI, World and _not_used below Sfx
    // make 6.
    engine.GetAllSoundGroups(all, 8, nullptr);
    EXPECT_EQ(all.size(), 6u); // with the menus' ZAV_01/Sfx/_not_used

    std::vector<String> events;
    // The trailing slash is accepted here. The four events are linear, log, shot and remote.
    engine.GetAllEventNames(events, "ZAV_01/Sfx/World/");
    EXPECT_EQ(events.size(), 4u);
    events.clear();
    project->CollectAllEventsFromSubGroup("ZAV_01/Voices", events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "ZAV_01/Voices/line_a");
}

TEST_F(SoundGroupTest, TheProjectListsItsTopGroupsInOrderAndLoadsThemAllAtOnce)
{
    ASSERT_EQ(engine.loadedProjects.size(), 1u);
    SoundProject* project = engine.loadedProjects[0];
    EXPECT_NE(std::string(project->GetPath().c_str()).find("ZAV_01.fev"), std::string::npos);
    ASSERT_EQ(project->GetNumGroups(), 3);
    const char* const names[] = {"Sfx", "music", "Voices"};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(project->GetGroup(i), nullptr) << i;
        EXPECT_EQ(project->GetGroup(i)->GetName(), names[i]) << i;
        EXPECT_EQ(project->GetGroup(i)->GetParent(), nullptr) << i;
    }
    // One below and one past the valid indices 0 to 2: both give null rather than reading outside
    // the list.
    EXPECT_EQ(project->GetGroup(-1), nullptr);
    EXPECT_EQ(project->GetGroup(3), nullptr);
    // A name that only begins like the project's is another project.
    EXPECT_EQ(project->GetGroupFromPath("ZAV_01x/Sfx"), nullptr);
    EXPECT_EQ(project->GetGroupFromPath(nullptr), nullptr);
    EXPECT_EQ(project->GetGroupFromPath("ZAV_01/Sfx/World"), engine.GetSoundGroup("ZAV_01/Sfx/World"));

    // Without a group path every group's events are collected, each once.
    std::vector<String> events;
    project->CollectAllEventsFromSubGroup(nullptr, events);
    const size_t all = events.size();
    // The list goes in again still filled, so an unchanged size shows that collecting twice leaves
    // no duplicates.
    project->CollectAllEventsFromSubGroup("", events);
    EXPECT_EQ(events.size(), all);
    EXPECT_NE(std::find(events.begin(), events.end(), String("ZAV_01/Voices/line_a")), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), String("ZAV_01/Sfx/GUI/GUI_CLICK01")), events.end());
    std::vector<String> none;
    project->CollectAllEventsFromSubGroup("ZAV_01/Nothing", none);
    EXPECT_TRUE(none.empty());

    project->LoadProjectIntoMemory();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(project->GetGroup(i)->eventDataLoadedCount, 1) << names[i];
    // World is reached through Sfx and not loaded a second time by itself, so its count is 1 as
    // well.
    EXPECT_EQ(engine.GetSoundGroup("ZAV_01/Sfx/World")->eventDataLoadedCount, 1) << "children load with their parent";
    for (int i = 0; i < 3; ++i)
        project->GetGroup(i)->FreeEventData(false);
}

// line_a allows 2 instances and line_b 4, so of the two voice events just line_a is preloaded.
TEST_F(SoundGroupTest, StreamPreloadPreloadsEventsOfAtMostTwoInstances)
{
    SoundGroup* voices = engine.GetSoundGroup("ZAV_01/Voices");
    EXPECT_TRUE(voices->LoadEventData(true));
    ASSERT_EQ(engine.preloadedSoundEvents.size(), 1u);
    EXPECT_EQ(engine.preloadedSoundEvents[0].first, VOICE_SHORT_ID);
    // With stream preloading asked for, the group has finished loading when the call returns; no
    // Frame is needed as in the plain load.
    EXPECT_FALSE(voices->eventDataLoading);
    const auto all = SoundKitHost::Instances();
    const SoundKitInstance* preloaded =
        SoundKitHost::FindInstance(all, engine.preloadedSoundEvents[0].second);
    ASSERT_NE(preloaded, nullptr);
    // The instance is held paused, so preloading it starts no playback.
    EXPECT_TRUE(preloaded->paused);
    EXPECT_FALSE(engine.PreloadFmodEventBySystemID(VOICE_SHORT_ID)); // once

    // The next event of that id starts from the preloaded instance.
    Event* taken = engine.preloadedSoundEvents[0].second;
    EXPECT_EQ(engine.CreateFmodEventBySystemID(VOICE_SHORT_ID, false), taken);
    EXPECT_TRUE(engine.preloadedSoundEvents.empty());
    // The entry was used up, so the same id can be preloaded again.
    EXPECT_TRUE(engine.PreloadFmodEventBySystemID(VOICE_SHORT_ID));
    // Freeing the group also drops its preloaded events, which leaves nothing for the cancel below
    // to find.
    voices->FreeEventData(false);
    EXPECT_TRUE(engine.preloadedSoundEvents.empty());
    EXPECT_FALSE(engine.CancelPreloadedEventBySystemID(VOICE_SHORT_ID));
}

TEST_F(SoundGroupTest, AStarvingStreamIsMutedAndItsVolumeReturns)
{
    AddDiscFile("wii/vo/line.dsp", 64000); // two seconds
    SoundHandle* handle = engine.CreateStream("/wii/vo/line.dsp", false, false);
    ASSERT_NE(handle, nullptr);
    handle->SetVolume(0.6f);
    handle->Play();
    Frame();
    handle->Update(0.1f); // opens its channel
    ASSERT_NE(handle->channel, nullptr);
    EXPECT_TRUE(handle->soundLoaded);
    // Opening gives the channel the handle's own volume, as the next test shows; a further update
    // is needed to multiply in the master volume.
    handle->Update(0.1f);
    auto streams = SoundKitHost::Streams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_FLOAT_EQ(streams[0].volume, 0.6f * engine.GetMasterVolume());

    SoundKitHost::SetStarving("/wii/vo/line.dsp", true);
    handle->Update(0.1f);
    // Streams returns a snapshot, so it is fetched again after every update.
    streams = SoundKitHost::Streams();
    EXPECT_TRUE(streams[0].mute);
    EXPECT_FLOAT_EQ(streams[0].volume, 0.0f);
    // The channel is kept while muted, so the sound can return without being opened anew.
    EXPECT_TRUE(streams[0].hasChannel);
    SoundKitHost::SetStarving("/wii/vo/line.dsp", false);
    handle->Update(0.1f);
    streams = SoundKitHost::Streams();
    EXPECT_FALSE(streams[0].mute);
    EXPECT_GT(streams[0].volume, 0.0f);
    engine.ReleaseSoundHandle(handle);
}

TEST_F(SoundGroupTest, AStreamFollowsPlayStopAndPauseAndFadesOnItsOwnVolume)
{
    AddDiscFile("wii/vo/line.dsp", 64000);
    engine.SetMasterVolume(0.8f, 0.0f);
    const float master = engine.GetMasterVolume();
    ASSERT_LT(master, 0.95f); // the master must show in every channel volume below
    SoundHandle* handle = engine.CreateStream("/wii/vo/line.dsp", false, false);
    ASSERT_NE(handle, nullptr);
    handle->SetVolume(0.5f); // kept until the channel opens
    Frame();
    handle->Update(0.1f);
    ASSERT_NE(handle->channel, nullptr);
    // Asks the host afresh on each call; at(0) throws if the stream is gone instead of reading
    // past the end.
    auto stream = [] { return SoundKitHost::Streams().at(0); };
    EXPECT_TRUE(stream().paused) << "opened before Play: waits paused";
    // Still without the master volume, which comes in with a later update.
    EXPECT_FLOAT_EQ(stream().volume, 0.5f);

    struct Step
    {
        const char* what;
        void (SoundHandle::*call)();
        bool playing, paused, channelPaused;
    };
    // The order matters, since each step starts from the state the last one left. Stop and Pause
    // both pause the channel, but Pause keeps isPlaying set, and Play clears either state.
    const Step steps[] = {{"play", &SoundHandle::Play, true, false, false},
                          {"stop", &SoundHandle::Stop, false, false, true},
                          {"play again", &SoundHandle::Play, true, false, false},
                          {"pause", &SoundHandle::Pause, true, true, true},
                          {"resume", &SoundHandle::Play, true, false, false}};
    for (const Step& step : steps)
    {
        (handle->*step.call)();
        EXPECT_EQ(handle->isPlaying, step.playing) << step.what;
        EXPECT_EQ(handle->isPaused, step.paused) << step.what;
        EXPECT_EQ(stream().paused, step.channelPaused) << step.what;
    }
    handle->SetVolume(0.3f);
    EXPECT_FLOAT_EQ(stream().volume, 0.3f) << "a volume set on an open channel applies at once";
    // Restores the 0.5 that the fade products below are built on.
    handle->SetVolume(0.5f);

    // A fade from 0.8 to 0.2 over 2 s scales the handle's volume and the master.
    handle->fadeStartVolume = 0.8f;
    handle->fadeTargetVolume = 0.2f;
    handle->fadeTime = 2.0f;
    handle->fadeTimeCounter = 0.0f;
    handle->isFading = true;
    // The times add up: after 0.5 s the factor is 0.8 - 0.6 * 0.25 = 0.65, after 1.5 s 0.35, after
    // 2 s 0.2. The update that reaches the target still counts as fading; the next one ends the
    // fade and the factor returns to 1. With a master of 0.8 the first volume is 0.5 * 0.65 * 0.8
    // = 0.26.
    const struct
    {
        float dt, fade;
        bool fading;
    } fades[] = {{0.5f, 0.65f, true}, {1.0f, 0.35f, true}, {0.5f, 0.2f, true}, {0.25f, 1.0f, false}};
    for (const auto& f : fades)
    {
        handle->Update(f.dt);
        EXPECT_FLOAT_EQ(stream().volume, 0.5f * f.fade * master) << f.fade;
        EXPECT_EQ(handle->isFading, f.fading) << f.fade;
        EXPECT_TRUE(handle->isPlaying) << "a fade that ends audible keeps playing";
    }

    // A fade that ends silent stops the stream.
    handle->fadeStartVolume = 0.6f;
    handle->fadeTargetVolume = 0.0f;
    handle->fadeTime = 1.0f;
    handle->fadeTimeCounter = 0.0f;
    handle->isFading = true;
    // Uses up the whole fade in one step. The volume is 0 at once, but the stop follows in the
    // next update, where the fade is ended.
    handle->Update(1.0f);
    EXPECT_FLOAT_EQ(stream().volume, 0.0f);
    EXPECT_TRUE(handle->isPlaying);
    handle->Update(0.1f);
    EXPECT_FALSE(handle->isFading);
    EXPECT_FALSE(handle->isPlaying);
    EXPECT_TRUE(stream().paused);
    engine.ReleaseSoundHandle(handle);
}

TEST_F(SoundGroupTest, AStreamWhoseDiscWentBeforeItsChannelOpenedIsOpenedAgain)
{
    AddDiscFile("wii/vo/line.dsp", 32000);
    SoundHandle* handle = engine.CreateStream("/wii/vo/line.dsp", false, false);
    ASSERT_NE(handle, nullptr);
    // Counted after CreateStream, so the difference below is the reopening alone.
    const int opens = SoundKitHost::CallCount(SOUNDKIT_CALL_CREATE_STREAM);
    SoundKitHost::FailNext(SOUNDKIT_CALL_SOUND_OPEN_STATE, 1, FMOD_ERR_FILE_DISKEJECTED);
    handle->Update(0.1f);
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_CREATE_STREAM), opens + 1);
    EXPECT_NE(handle->soundSource, nullptr);
    // The engine's table must point at the new sound too, or it would keep the address of the
    // released one.
    EXPECT_EQ(engine.loadedSounds.begin()->second.sound, handle->soundSource);
    EXPECT_EQ(SoundKitHost::Streams().size(), 1u); // the old sound released
    // Gives the reopened sound a frame to get ready before the handle asks for a channel.
    Frame();
    handle->Update(0.1f);
    EXPECT_NE(handle->channel, nullptr);
    engine.ReleaseSoundHandle(handle);
}

TEST_F(SoundGroupTest, AGroupWhoseDiscWentWhileLoadingIsFreedAndLoadedAgain)
{
    SoundGroup* world = engine.GetSoundGroup("ZAV_01/Sfx/World");
    world->LoadEventData(false);
    // Both counts are taken after the first load, so each may rise by exactly one.
    const int loads = SoundKitHost::CallCount(SOUNDKIT_CALL_LOAD_EVENT_DATA);
    const int frees = SoundKitHost::CallCount(SOUNDKIT_CALL_FREE_EVENT_DATA);
    SoundKitHost::FailNext(SOUNDKIT_CALL_GROUP_GET_STATE, 1, FMOD_ERR_FILE_DISKEJECTED);
    // Updates the group alone: the error is met, the data freed and requested again in this one
    // call, and the group is loading once more.
    world->Update(0.1f);
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_FREE_EVENT_DATA), frees + 1);
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_LOAD_EVENT_DATA), loads + 1);
    EXPECT_TRUE(world->eventDataLoading);
    Frame();
    EXPECT_FALSE(world->eventDataLoading);
    EXPECT_TRUE(SoundKitHost::IsGroupLoaded("ZAV_01/Sfx/World"));
    world->FreeEventData(false);
}

TEST_F(SoundGroupTest, AChannelNotReadyIsAskedForAgainWithoutAReport)
{
    AddDiscFile("wii/vo/line.dsp", 32000);
    SoundHandle* handle = engine.CreateStream("/wii/vo/line.dsp", false, false);
    ASSERT_NE(handle, nullptr);
    // Lets the sound finish opening first, so that the armed failure is met at the play call.
    Frame();
    ScopedReportCapture reports;
    SoundKitHost::FailNext(SOUNDKIT_CALL_PLAY_SOUND, 1, FMOD_ERR_NOTREADY);
    handle->Update(0.1f);
    EXPECT_EQ(handle->channel, nullptr);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 0);
    // The failure was armed for one call, so this retry gets its channel.
    handle->Update(0.1f);
    EXPECT_NE(handle->channel, nullptr);
    engine.ReleaseSoundHandle(handle);
}

} // namespace
} // namespace SoundTest
