#pragma once
// A running sound engine over a test project on a test disc, on the virtual
// clock: the demo's categories, reverbs and groups, plus 3D events of every
// rolloff, a Wii Remote event and a voice group for stream preloading.

#include "Console/DVD/DVD.h"
#include "Console/Kits/Sound/SoundKit.h"
#include "Console/Kits/Sound/SoundKitHost.h"
#include "Console/OS/OS.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Sound/SoundGroup.h"
#include "tests/Support/SoundTestSupport.h"
#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace SoundTest
{

constexpr int LINEAR_ID = 10;      // ZAV_01/Sfx/World/linear: min 1, max 20, loops, parameter "speed" 0..10
constexpr int LOG_ID = 11;         // ZAV_01/Sfx/World/log: logarithmic, loops
constexpr int SHOT_ID = 12;        // ZAV_01/Sfx/World/shot: linear, 1 s, 2 instances
constexpr int REMOTE_ID = 13;      // ZAV_01/Sfx/World/remote: 2D, 0.5 s, "wiiRemote" 1
constexpr int VOICE_SHORT_ID = 20; // ZAV_01/Voices/line_a: 2 instances (preloaded with streams)
constexpr int VOICE_MANY_ID = 21;  // ZAV_01/Voices/line_b: 4 instances

inline SoundProjectDesc Project()
{
    SoundProjectDesc d = TestSoundProject();
    const uint32_t sfx = 0; // "Sfx"
    const uint32_t world = d.AddGroup("World", sfx, 2000);
    const uint32_t voices = d.AddGroup("Voices", 0xFFFFFFFFu, 3000);
    const uint32_t category = d.CategoryIndex("sfx");
    auto add = [&](const char* name, int id, uint32_t group, auto&& set)
    {
        SoundProjectDesc::Event e;
        e.name = name;
        e.id = uint32_t(id);
        e.group = group;
        e.category = category;
        set(e);
        d.AddEvent(e);
    };
    add("linear", LINEAR_ID, world,
        [](SoundProjectDesc::Event& e)
        {
            e.loop = true;
            e.duration = 0.0f;
            e.parameters = {{"speed", 0.0f, 10.0f}};
        });
    add("log", LOG_ID, world,
        [](SoundProjectDesc::Event& e)
        {
            e.linearRolloff = false;
            e.loop = true;
            e.duration = 0.0f;
        });
    add("shot", SHOT_ID, world, [](SoundProjectDesc::Event& e) { e.instanceLimit = 2; });
    add("remote", REMOTE_ID, world,
        [](SoundProjectDesc::Event& e)
        {
            e.is3D = false;
            e.duration = 0.5f;
            e.wiiRemote = 1;
        });
    add("line_a", VOICE_SHORT_ID, voices, [](SoundProjectDesc::Event& e) { e.instanceLimit = 2; });
    add("line_b", VOICE_MANY_ID, voices, [](SoundProjectDesc::Event& e) { e.instanceLimit = 4; });
    return d;
}

// The engine up on the test project (or the one given) written to `disc`,
// the virtual clock on; true when the project was added. Fixtures of other
// families use these too.
inline bool StartTestSoundEngine(TempFolder& disc, std::optional<ScopedSoundEngine>& sound,
                                 const SoundProjectDesc& project = Project())
{
    OSSetVirtualClock(true);
    WriteTestSoundProject(disc, project);
    DVDSetRoot(disc.String().c_str());
    sound.emplace(true);
    SoundEngine& engine = SoundEngine::Instance();
    return engine.isInitalised && engine.AddSoundProject("ZAV_01.fev", false);
}

inline void StopTestSoundEngine(std::optional<ScopedSoundEngine>& sound)
{
    sound.reset();
    DVDSetDriveStatus(DVD_STATE_END);
    OSSetVirtualClock(false);
}

// One frame: the clock moves, then the engine's update.
inline void SoundFrame(float dt = 0.1f)
{
    OSAdvanceVirtualClock(OSSecondsToTicks(dt));
    SoundEngine::Instance().Update(dt);
}

class SoundEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(StartTestSoundEngine(disc, sound)); }
    void TearDown() override { StopTestSoundEngine(sound); }

    void Frame(float dt = 0.1f) { SoundFrame(dt); }
    void ListenerAt(const Vector3& position) { engine.SetListenerPosition(position); }
    // A file added to the disc (the disc's listings are read again).
    void AddDiscFile(const char* relative, size_t bytes)
    {
        disc.Write(relative, std::string(bytes, 'v'));
        DVDSetRoot(disc.String().c_str());
    }

    TempFolder disc;
    std::optional<ScopedSoundEngine> sound;
    SoundEngine& engine = SoundEngine::Instance();
};

} // namespace SoundTest
