/*
 * Drives the sound kit through whole scenarios against a small project written to a temporary disc
 * folder. A test describes the project, serialises it, loads it through the event system and then
 * steps a virtual clock, with state changes and callbacks taking effect in the kit's update.
 * Results are read from the public calls and from SoundKitHost, which also injects failures and
 * starved streams. The clock, disc root and host state are shared by all tests, so the fixture
 * sets them up and resets them around each one. The last test checks the file format alone,
 * without the kit.
 */
#include "Console/Kits/Sound/SoundKit.h"

#include "Console/DVD/DVD.h"
#include "Console/Kits/Sound/SoundKitHost.h"
#include "Console/Kits/Sound/SoundProjectFormat.h"
#include "Console/OS/OS.h"
#include "tests/Support/TempFolder.h"
#include "tools/Builders/SoundProjectWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

SoundProjectDesc Project()
{
    // Tests rely on this order: groups 0 and 1 are Sfx and GUI, events 0 and 1 are shot and click.
    // The project name ZAV_01 is not set here but comes from the description's default.
    SoundProjectDesc d;
    d.AddCategory("music");
    d.AddCategory("sfx");
    d.reverbs.push_back({"none"});
    // Sfx becomes the one top-level group, and its returned index then serves as the parent of
    // GUI.
    const uint32_t sfx = d.AddGroup("Sfx", 0xFFFFFFFFu, 1000);
    const uint32_t gui = d.AddGroup("GUI", sfx, 4000);
    SoundProjectDesc::Event shot;
    shot.name = "shot";
    shot.id = 10;
    shot.group = sfx;
    shot.category = d.CategoryIndex("sfx");
    shot.duration = 1.0f;
    // Two instances at most, which lets the stealing test reach the limit with its third.
    shot.instanceLimit = 2;
    shot.parameters = {{"speed", 0.0f, 10.0f}};
    d.AddEvent(shot);
    SoundProjectDesc::Event click;
    click.name = "click";
    click.id = 11;
    click.group = gui;
    click.category = d.CategoryIndex("sfx");
    // Click differs from shot on purpose in being 2D, looped and one group deeper, so property and
    // path lookups have something to tell apart.
    click.is3D = false;
    click.loop = true;
    click.duration = 0.0f;
    click.wiiRemote = 1;
    d.AddEvent(click);
    return d;
}

class SoundKitTest : public ::testing::Test
{
protected:
    // Order matters: the kit gets its memory before the event system is created, and the system is
    // initialised before the media path is set. A failed step skips the test body, but TearDown
    // still runs.
    void SetUp() override
    {
        OSSetVirtualClock(true);
        SoundKitHost::Reset();
        // The kit's entire heap, 1 MiB. It must not be resized or freed while the system exists,
        // as the kit works inside it.
        block.assign(1 << 20, 0);
        ASSERT_EQ(FMOD_Memory_Initialize(block.data(), int(block.size()), nullptr, nullptr, nullptr),
                  FMOD_OK);
        ASSERT_EQ(FMOD_EventSystem_Create(&system), FMOD_OK);
        ASSERT_EQ(system->init(64, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        ASSERT_EQ(system->setMediaPath("wii/sfx/projects/"), FMOD_OK);
        WriteProject(Project());
        DVDSetRoot(disc.String().c_str());
    }

    void TearDown() override
    {
        // Null if creation failed or the test released the system itself.
        if (system)
            system->release();
        // Puts the drive back for tests that took the disc out.
        DVDSetDriveStatus(DVD_STATE_END);
        SoundKitHost::Reset();
        OSSetVirtualClock(false);
    }

    void WriteProject(const SoundProjectDesc& desc)
    {
        const std::vector<uint8_t> bytes = WriteSoundProject(desc);
        // The folder is spelled Sfx here but sfx in the media path, so loading works only if the
        // lookup ignores case. Writing again replaces the earlier project under the same name.
        disc.Write("wii/Sfx/projects/TEST.fev", std::string(bytes.begin(), bytes.end()));
    }

    void Load()
    {
        // A failed assertion leaves this helper, not the test that called it; the host's error
        // text then tells why the file was refused.
        ASSERT_EQ(system->load("TEST.fev", nullptr, &project), FMOD_OK) << SoundKitHost::LastLoadError();
    }

    // One frame of `seconds` on the virtual clock, then the kit's update.
    void Frame(double seconds)
    {
        // The clock moves first, so the update sees the time as already passed. Frame(0.0) runs an
        // update with no time passing, enough to finish loads and deliver callbacks.
        OSAdvanceVirtualClock(OSSecondsToTicks(seconds));
        ASSERT_EQ(system->update(), FMOD_OK);
    }

    TempFolder disc;
    std::vector<uint8_t> block;
    EventSystem* system = nullptr;
    EventProject* project = nullptr;
};

// Reaches Record through the user pointer given to setCallback, and keeps the callback types in
// the order they arrive.
struct CallbackLog
{
    std::vector<int> types;
};

FMOD_RESULT Record(Event*, FMOD_EVENT_CALLBACKTYPE type, void*, void*, void* data)
{
    static_cast<CallbackLog*>(data)->types.push_back(type);
    return FMOD_OK;
}

TEST_F(SoundKitTest, ProjectTreeIsNamedAsTheFileSays)
{
    Load();
    FMOD_EVENT_PROJECTINFO info;
    ASSERT_EQ(project->getInfo(&info), FMOD_OK);
    EXPECT_STREQ(info.name, "ZAV_01");
    int groups = 0;
    project->getNumGroups(&groups);
    ASSERT_EQ(groups, 1);
    EventGroup* sfx = nullptr;
    ASSERT_EQ(project->getGroupByIndex(0, false, &sfx), FMOD_OK);
    EventGroup* gui = nullptr;
    ASSERT_EQ(sfx->getGroupByIndex(0, false, &gui), FMOD_OK);
    char* name = nullptr;
    gui->getInfo(nullptr, &name);
    EXPECT_STREQ(name, "GUI");
    // Sfx has one subgroup, so index 1 is the first invalid one.
    EXPECT_EQ(sfx->getGroupByIndex(1, false, &gui), FMOD_ERR_INVALID_PARAM);

    Event* info10 = nullptr;
    // Names the event by its full path of project, groups and event. Leaving out GUI below finds
    // nothing, as an event is not searched for in deeper groups.
    ASSERT_EQ(system->getEvent("ZAV_01/Sfx/GUI/click", FMOD_EVENT_INFOONLY, &info10), FMOD_OK);
    FMOD_EVENT_INFO eventInfo;
    ASSERT_EQ(info10->getInfo(nullptr, &name, &eventInfo), FMOD_OK);
    EXPECT_EQ(eventInfo.systemid, 11u);
    EXPECT_STREQ(name, "click");
    int wii = 0, mode = 0;
    EXPECT_EQ(info10->getProperty("wiiRemote", &wii), FMOD_OK);
    EXPECT_EQ(wii, 1);
    EXPECT_EQ(info10->getPropertyByIndex(FMOD_EVENTPROPERTY_MODE, &mode), FMOD_OK);
    EXPECT_EQ(mode, int(FMOD_2D));
    EXPECT_EQ(system->getEvent("ZAV_01/Sfx/click", FMOD_EVENT_INFOONLY, &info10), FMOD_ERR_EVENT_NOTFOUND);
    EXPECT_EQ(system->getEvent("OTHER/Sfx/shot", FMOD_EVENT_INFOONLY, &info10), FMOD_ERR_EVENT_NOTFOUND);
    // The project's name in any case; groups and events as they are named.
    Event* upper = nullptr;
    Event* lower = nullptr;
    ASSERT_EQ(system->getEvent("ZAV_01/Sfx/GUI/click", FMOD_EVENT_INFOONLY, &upper), FMOD_OK);
    ASSERT_EQ(system->getEvent("zav_01/Sfx/GUI/click", FMOD_EVENT_INFOONLY, &lower), FMOD_OK);
    // Info-only lookups of one event give the same object, so comparing pointers is enough.
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(system->getEvent("zav_01/sfx/GUI/click", FMOD_EVENT_INFOONLY, &lower), FMOD_ERR_EVENT_NOTFOUND);
    // "zav_0" is a prefix of the real name, so this fails if the comparison stops at the shorter
    // length.
    EXPECT_EQ(system->getEvent("zav_0/Sfx/GUI/click", FMOD_EVENT_INFOONLY, &lower), FMOD_ERR_EVENT_NOTFOUND);
    EXPECT_EQ(system->getEventBySystemID(10, FMOD_EVENT_INFOONLY, &info10), FMOD_OK);
    EXPECT_EQ(system->getEventBySystemID(99, FMOD_EVENT_INFOONLY, &info10), FMOD_ERR_EVENT_NOTFOUND);
}

TEST_F(SoundKitTest, InstanceLoadsPlaysForItsDurationAndReportsTheEnd)
{
    Load();
    Event* shot = nullptr;
    ASSERT_EQ(system->getEvent("ZAV_01/Sfx/shot", FMOD_EVENT_NONBLOCKING, &shot), FMOD_OK);
    CallbackLog log;
    shot->setCallback(Record, &log);
    FMOD_EVENT_STATE state = 0;
    shot->getState(&state);
    EXPECT_EQ(state, FMOD_EVENT_STATE_LOADING);
    // Starting is accepted while the data is still loading; the event shows as playing after the
    // next update.
    ASSERT_EQ(shot->start(), FMOD_OK);
    Frame(0.1);
    shot->getState(&state);
    // The state is a set of flags, so playing is tested as a bit and not by equality.
    EXPECT_TRUE(state & FMOD_EVENT_STATE_PLAYING);
    Frame(0.6);
    EXPECT_TRUE(log.types.empty());
    Frame(0.5); // 1.1 s of play: past its duration
    shot->getState(&state);
    EXPECT_FALSE(state & FMOD_EVENT_STATE_PLAYING);
    ASSERT_EQ(log.types.size(), 1u);
    EXPECT_EQ(log.types[0], FMOD_EVENT_CALLBACKTYPE_EVENTFINISHED);

    // stop(false) ends at the next update, stop(true) at once.
    shot->start();
    shot->stop(false);
    shot->getState(&state);
    EXPECT_TRUE(state & FMOD_EVENT_STATE_PLAYING);
    Frame(0.0);
    shot->getState(&state);
    EXPECT_FALSE(state & FMOD_EVENT_STATE_PLAYING);
}

TEST_F(SoundKitTest, BeyondTheInstanceLimitTheOldestIsStolen)
{
    Load();
    Event* a = nullptr;
    Event* b = nullptr;
    Event* c = nullptr;
    CallbackLog logA;
    system->getEvent("ZAV_01/Sfx/shot", FMOD_EVENT_DEFAULT, &a);
    a->setCallback(Record, &logA);
    a->start();
    system->getEvent("ZAV_01/Sfx/shot", FMOD_EVENT_DEFAULT, &b);
    b->start();
    // Asking for the third instance is what steals, before it is started. The oldest, a, loses its
    // handle at once, and the count stays at 2.
    ASSERT_EQ(system->getEvent("ZAV_01/Sfx/shot", FMOD_EVENT_DEFAULT, &c), FMOD_OK);
    EXPECT_EQ(SoundKitHost::InstanceCount("ZAV_01/Sfx/shot"), 2);
    FMOD_EVENT_STATE state;
    EXPECT_EQ(a->getState(&state), FMOD_ERR_INVALID_HANDLE);
    EXPECT_TRUE(logA.types.empty()); // callbacks only in the update
    Frame(0.0);
    ASSERT_EQ(logA.types.size(), 1u);
    EXPECT_EQ(logA.types[0], FMOD_EVENT_CALLBACKTYPE_STOLEN);
    FMOD_EVENT_INFO info;
    b->getInfo(nullptr, nullptr, &info);
    // b has been started and c has not, so one of the two existing instances is active.
    EXPECT_EQ(info.instancesactive, 1);
    EXPECT_EQ(info.numinstances, 2);
}

// The rolloff callback has no user argument, so it reports through globals. -1 means "not called",
// since a distance cannot be negative.
float g_lastDistance = -1.0f;
void* g_lastChannelData = nullptr;
float Rolloff(FMOD_CHANNEL* channel, float distance)
{
    g_lastDistance = distance;
    channel->getUserData(&g_lastChannelData);
    return 0.5f;
}

TEST_F(SoundKitTest, RolloffCallbackGetsTheListenerDistanceOfEachPlaying3dChannel)
{
    Load();
    System* low = nullptr;
    system->getSystemObject(&low);
    low->set3DRolloffCallback(Rolloff);
    Event* shot = nullptr;
    system->getEvent("ZAV_01/Sfx/shot", FMOD_EVENT_DEFAULT, &shot);
    // The listener has not been moved, so the expected distance is measured from the origin:
    // sqrt(3 * 3 + 4 * 4) = 5.
    const FMOD_VECTOR at = {3, 0, 4};
    shot->set3DAttributes(&at, nullptr);
    shot->setVolume(0.8f);
    EventCategory* sfx = nullptr;
    system->getCategory("sfx", &sfx);
    sfx->setVolume(0.5f);
    g_lastDistance = -1.0f;
    Frame(0.0);
    EXPECT_EQ(g_lastDistance, -1.0f); // not playing
    shot->start();
    Frame(0.0);
    EXPECT_FLOAT_EQ(g_lastDistance, 5.0f);
    // The channel's user data leads back to the event instance that plays on it.
    EXPECT_EQ(g_lastChannelData, shot);
    const auto all = SoundKitHost::Instances();
    const SoundKitInstance* view = SoundKitHost::FindInstance(all, shot);
    ASSERT_NE(view, nullptr);
    // The event's 0.8, its category's 0.5 and the 0.5 returned by Rolloff multiply to 0.2.
    EXPECT_FLOAT_EQ(view->finalVolume, 0.8f * 0.5f * 0.5f);
}

TEST_F(SoundKitTest, GroupDataLivesInTheKitsMemoryAndLoadsOverAnUpdate)
{
    Load();
    const uint32_t before = SoundKitHost::MemoryUsed();
    EventGroup* sfx = nullptr;
    project->getGroupByIndex(0, false, &sfx);
    ASSERT_EQ(sfx->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES, FMOD_EVENT_NONBLOCKING), FMOD_OK);
    // Memory is taken when the load is requested, not when the update completes it.
    EXPECT_GE(SoundKitHost::MemoryUsed(), before + 1000);
    FMOD_EVENT_STATE state;
    sfx->getState(&state);
    EXPECT_EQ(state, FMOD_EVENT_STATE_LOADING);
    // Data still loading cannot be freed; the same call succeeds once an update has made the group
    // ready.
    EXPECT_EQ(sfx->freeEventData(nullptr, false), FMOD_ERR_NOTREADY);
    Frame(0.0);
    sfx->getState(&state);
    EXPECT_EQ(state, FMOD_EVENT_STATE_READY);
    EXPECT_TRUE(SoundKitHost::IsGroupLoaded("ZAV_01/Sfx"));
    EXPECT_EQ(sfx->freeEventData(nullptr, false), FMOD_OK);
    EXPECT_EQ(SoundKitHost::MemoryUsed(), before);
    // The peak keeps the highest use, so it still shows the data that was just freed.
    EXPECT_GE(SoundKitHost::MemoryPeak(), before + 1000);

    // More than the block holds.
    SoundProjectDesc big = Project();
    big.name = "BIG";
    // 2 MiB against a heap of 1 MiB. The project itself still loads, because sample data is
    // claimed per group on request; the group load is what fails.
    big.groups[0].sampleBytes = 2 << 20;
    WriteProject(big);
    EventProject* second = nullptr;
    ASSERT_EQ(system->load("TEST.fev", nullptr, &second), FMOD_OK);
    EventGroup* huge = nullptr;
    second->getGroupByIndex(0, false, &huge);
    EXPECT_EQ(huge->loadEventData(), FMOD_ERR_MEMORY);

    system->release();
    // Cleared so that TearDown does not release it a second time.
    system = nullptr;
    EXPECT_EQ(SoundKitHost::MemoryUsed(), 0u);
}

std::vector<std::string> g_kitLines;
void KeepKitLine(const char* line)
{
    g_kitLines.emplace_back(line);
}

TEST_F(SoundKitTest, TheObserverIsToldOfGroupDataAndTheReverbSet)
{
    Load();
    // Emptied, and the observer set, after the project load, so the list holds nothing from
    // loading it.
    g_kitLines.clear();
    SoundKitHost::SetObserver(KeepKitLine);
    EventGroup* sfx = nullptr;
    project->getGroupByIndex(0, false, &sfx);
    ASSERT_EQ(sfx->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES, FMOD_EVENT_DEFAULT), FMOD_OK);
    // Loading what is already loaded succeeds without a new line, which is why the expected list
    // has one "loaded" entry.
    EXPECT_EQ(sfx->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES, FMOD_EVENT_DEFAULT), FMOD_OK);
    ASSERT_EQ(sfx->freeEventData(nullptr, false), FMOD_OK);
    EXPECT_EQ(sfx->freeEventData(nullptr, false), FMOD_OK) << "nothing loaded: nothing to tell";
    FMOD_REVERB_PROPERTIES reverb = {};
    reverb.Room = -5500;
    reverb.Reverb = -4900;
    reverb.DecayTime = 2.75f;
    ASSERT_EQ(system->setReverbProperties(&reverb), FMOD_OK);
    // Detached before the comparison, so that the release in TearDown adds no lines.
    SoundKitHost::SetObserver(nullptr);
    const std::vector<std::string> expected = {"sound group data ZAV_01/Sfx loaded", "sound group data ZAV_01/Sfx freed",
                                               "sound reverb set: room -5500, reverb -4900, decay 2.75 s"};
    EXPECT_EQ(g_kitLines, expected);
}

TEST_F(SoundKitTest, StreamsPlayTheirByteLengthAndStarve)
{
    disc.Write("wii/vo/line.dsp", std::string(16000, 'x')); // half a second
    System* low = nullptr;
    system->getSystemObject(&low);
    Sound* sound = nullptr;
    // Streams are opened by their path from the disc root; the media path applies to projects. A
    // non-blocking stream cannot be played until an update has made it ready.
    ASSERT_EQ(low->createStream("wii/vo/line.dsp", FMOD_LOOP_OFF | FMOD_NONBLOCKING, nullptr, &sound),
              FMOD_OK);
    Channel* channel = nullptr;
    EXPECT_EQ(low->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_ERR_NOTREADY);
    Frame(0.0);
    ASSERT_EQ(low->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    bool playing = false;
    SoundKitHost::SetStarving("wii/vo/line.dsp", true);
    // A full second would outlast the half-second stream if its time counted. After starving ends,
    // 0.3 s is still inside the stream and 0.6 s is past its end.
    Frame(1.0); // a starving stream does not advance
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    SoundKitHost::SetStarving("wii/vo/line.dsp", false);
    Frame(0.3);
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    Frame(0.3);
    channel->isPlaying(&playing);
    EXPECT_FALSE(playing);

    EXPECT_EQ(low->createStream("wii/vo/missing.dsp", FMOD_LOOP_OFF, nullptr, &sound),
              FMOD_ERR_FILE_NOTFOUND);
    DVDSetDriveStatus(DVD_STATE_NO_DISK);
    // The file exists, but without a disc the answer is "ejected" and not "not found"; project
    // loads answer the same way.
    EXPECT_EQ(low->createStream("wii/vo/line.dsp", FMOD_LOOP_OFF, nullptr, &sound),
              FMOD_ERR_FILE_DISKEJECTED);
    EXPECT_EQ(system->load("TEST.fev", nullptr, &project), FMOD_ERR_FILE_DISKEJECTED);
}

TEST_F(SoundKitTest, InjectedResultsAnswerTheNextCallsOfTheirKind)
{
    // Two failures are queued, so the third load goes through normally. Failed calls are counted
    // too, which gives 3.
    SoundKitHost::FailNext(SOUNDKIT_CALL_LOAD, 2, FMOD_ERR_FILE_DISKEJECTED);
    EXPECT_EQ(system->load("TEST.fev", nullptr, &project), FMOD_ERR_FILE_DISKEJECTED);
    EXPECT_EQ(system->load("TEST.fev", nullptr, &project), FMOD_ERR_FILE_DISKEJECTED);
    Load();
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_LOAD), 3);
}

TEST_F(SoundKitTest, BadProjectIsRefusedNamingTheFile)
{
    SoundProjectDesc bad = Project();
    // Gives click the id of shot. The error text is made of the media path, the file name and the
    // reason.
    bad.events[1].id = 10;
    WriteProject(bad);
    EXPECT_EQ(system->load("TEST.fev", nullptr, &project), FMOD_ERR_FILE_BAD);
    EXPECT_EQ(SoundKitHost::LastLoadError(), "wii/sfx/projects/TEST.fev: event id 10 used twice");
}

// Each mutation of a good image is refused with its reason; nothing is read past the buffer.
TEST(SoundProjectFormat, CheckRefusesEveryBadField)
{
    struct Case
    {
        const char* what;
        std::function<void(SoundProjectDesc&)> change;
        // Text that must occur within the message, not the whole message, so the wording around it
        // may change.
        const char* reason;
    };
    // Every change breaks one field of the good project. The category names itself as parent
    // (index 1), the event names group 2 where there are just 0 and 1, the parameter's minimum of
    // 20 lies above its maximum of 10, and 0x4000001 bytes is one more than 64 MiB.
    const Case cases[] = {
        {"version", [](SoundProjectDesc& d) { d.version = 2; }, "version 2"},
        {"first category", [](SoundProjectDesc& d) { d.categories[0].name = "main"; }, "category 0 must be"},
        {"category parent", [](SoundProjectDesc& d) { d.categories[1].parent = 1; },
         "not an earlier category"},
        {"group parent", [](SoundProjectDesc& d) { d.groups[1].parent = 7; }, "not an earlier group"},
        {"slash in name", [](SoundProjectDesc& d) { d.groups[0].name = "a/b"; }, "contains '/'"},
        {"long name", [](SoundProjectDesc& d) { d.events[0].name = std::string(64, 'n'); }, "64 bytes"},
        {"event group", [](SoundProjectDesc& d) { d.events[0].group = 2; }, "group 2 does not exist"},
        {"event category", [](SoundProjectDesc& d) { d.events[0].category = 9; },
         "category 9 does not exist"},
        {"distances", [](SoundProjectDesc& d) { d.events[0].minDistance = 30.0f; }, "0 <= min <= max"},
        {"instance limit", [](SoundProjectDesc& d) { d.events[0].instanceLimit = 0; }, "instance limit 0"},
        {"volume", [](SoundProjectDesc& d) { d.events[0].volume = 2.0f; }, "volume 2"},
        {"parameter range", [](SoundProjectDesc& d) { d.events[0].parameters[0].minimum = 20.0f; },
         "rising range"},
        {"sample bytes", [](SoundProjectDesc& d) { d.groups[0].sampleBytes = 0x4000001; }, "sample bytes"},
    };
    for (const Case& c : cases)
    {
        // Built afresh for each case, so that changes do not pile up.
        SoundProjectDesc desc = Project();
        c.change(desc);
        const std::vector<uint8_t> bytes = WriteSoundProject(desc);
        SndProjectView view;
        char reason[200] = {};
        EXPECT_FALSE(view.Check(bytes.data(), uint32_t(bytes.size()), reason, sizeof reason)) << c.what;
        EXPECT_NE(std::strstr(reason, c.reason), nullptr) << c.what << ": " << reason;
    }

    const std::vector<uint8_t> good = WriteSoundProject(Project());
    SndProjectView view;
    char reason[200] = {};
    // The unchanged project must pass, or the refusals above would prove nothing about the changed
    // fields.
    ASSERT_TRUE(view.Check(good.data(), uint32_t(good.size()), reason, sizeof reason)) << reason;
    // Every truncation is refused.
    for (size_t size = 0; size < good.size(); ++size)
    {
        // A copy of exactly the shortened length, so the checker has no valid bytes beyond the
        // size it is told.
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(size));
        EXPECT_FALSE(view.Check(cut.data(), uint32_t(cut.size()), reason, sizeof reason)) << size;
    }
    // A count too large for the file.
    std::vector<uint8_t> counts = good;
    // The image now claims at least 32 events but holds two, so the count has to be checked
    // against the size of the data.
    counts[39] = 0x20; // event count
    EXPECT_FALSE(view.Check(counts.data(), uint32_t(counts.size()), reason, sizeof reason));
}

} // namespace
