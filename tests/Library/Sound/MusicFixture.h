#pragma once
// The test project with the game's music, ambience and stream events, and a
// frame that runs the engine, then the music player, as the main program does.

#include "Library/Main/AsciiSerializer.h"
#include "Library/Sound/MusicPlayer.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Library/Sound/SoundFixture.h"

#include <string>

namespace SoundTest
{

constexpr int FRONTEND_ID = 1; // ZAV_01/music/MUS_FRONTEND01, loops
constexpr int COMBAT_ID = 30;  // ZAV_01/music/Combat_Music_NEW, loops
constexpr int COMBAT_2_ID = 31;
constexpr int COMBAT_3_ID = 32;
constexpr int SHORT_MUSIC_ID = 33; // ZAV_01/music/MUS_SHORT: 0.5 s, once
constexpr int STINGER_ID = 34;     // ZAV_01/music/STINGER: 2 s, once
constexpr int NEGATIVE_PLACE_ID = 40; // ZAV_01/streams/negative_place_ambience, loops
constexpr int CAVE_WIND_ID = 41;      // ZAV_01/ambience/cave/wind, loops
constexpr int OUTSIDE_WIND_ID = 42;   // ZAV_01/ambience/outside/wind, loops
constexpr int DRONE_ID = 43;          // ZAV_01/ambience/outside/drone, loops
constexpr int WATERFALL_ID = 44;      // ZAV_01/ambience/outside/waterfall: 3D, min 2 max 30, "sustain" and "flow"
constexpr int STRONG_WIND_ID = 45;    // ZAV_01/streams/strongwind, loops

inline SoundProjectDesc MusicProject()
{
    SoundProjectDesc d = Project();
    const uint32_t music = 2; // "music" of the test project
    const uint32_t streams = d.AddGroup("streams", 0xFFFFFFFFu, 0);
    const uint32_t ambience = d.AddGroup("ambience", 0xFFFFFFFFu, 0);
    const uint32_t cave = d.AddGroup("cave", ambience, 1000);
    const uint32_t outside = d.AddGroup("outside", ambience, 1000);
    auto add = [&](const char* name, int id, uint32_t group, const char* category, float duration, bool is3D)
    {
        SoundProjectDesc::Event e;
        e.name = name;
        e.id = uint32_t(id);
        e.group = group;
        e.category = d.CategoryIndex(category);
        e.is3D = is3D;
        e.duration = duration;
        e.loop = duration == 0.0f;
        e.instanceLimit = 4;
        return e;
    };
    d.AddEvent(add("Combat_Music_NEW", COMBAT_ID, music, "music", 0.0f, false));
    d.AddEvent(add("Combat_Music_NEW_2", COMBAT_2_ID, music, "music", 0.0f, false));
    d.AddEvent(add("Combat_Music_NEW_3", COMBAT_3_ID, music, "music", 0.0f, false));
    d.AddEvent(add("MUS_SHORT", SHORT_MUSIC_ID, music, "music", 0.5f, false));
    d.AddEvent(add("STINGER", STINGER_ID, music, "music", 2.0f, false));
    d.AddEvent(add("negative_place_ambience", NEGATIVE_PLACE_ID, streams, "ambience", 0.0f, false));
    d.AddEvent(add("strongwind", STRONG_WIND_ID, streams, "ambience", 0.0f, false));
    d.AddEvent(add("wind", CAVE_WIND_ID, cave, "ambience", 0.0f, false));
    d.AddEvent(add("wind", OUTSIDE_WIND_ID, outside, "ambience", 0.0f, false));
    d.AddEvent(add("drone", DRONE_ID, outside, "ambience", 0.0f, false));
    SoundProjectDesc::Event waterfall = add("waterfall", WATERFALL_ID, outside, "level_sfx", 0.0f, true);
    waterfall.minDistance = 2.0f;
    waterfall.maxDistance = 30.0f;
    waterfall.linearRolloff = false;
    waterfall.parameters = {{"sustain", 0.0f, 1.0f}, {"flow", 0.0f, 10.0f}};
    d.AddEvent(waterfall);
    return d;
}

class MusicEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OSSetVirtualClock(true);
        WriteTestSoundProject(disc, MusicProject());
        DVDSetRoot(disc.String().c_str());
        sound.emplace(true);
        ASSERT_TRUE(engine.isInitalised);
        ASSERT_TRUE(engine.AddSoundProject("ZAV_01.fev", false));
        music.Init();
    }
    void TearDown() override
    {
        music.Reset();
        sound.reset();
        DVDSetDriveStatus(DVD_STATE_END);
        OSSetVirtualClock(false);
    }
    // One frame of the main program's sound part.
    virtual void Frame(float dt = 0.1f)
    {
        OSAdvanceVirtualClock(OSSecondsToTicks(dt));
        engine.Update(dt);
        music.Update(dt);
    }
    void Frames(int count, float dt = 0.1f)
    {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }
    // The kit's live instances of an event.
    static int Live(const char* path) { return SoundKitHost::InstanceCount(path); }
    // Those of them that play (a stopped instance is freed some frames later).
    static int Sounding(const char* path)
    {
        int count = 0;
        for (const SoundKitInstance& instance : SoundKitHost::Instances())
            count += instance.path == path && (instance.state & FMOD_EVENT_STATE_PLAYING) != 0;
        return count;
    }

    TempFolder disc;
    std::optional<ScopedSoundEngine> sound;
    SoundEngine& engine = SoundEngine::Instance();
    MusicPlayer& music = MusicPlayer::Instance();
};

// Writes an object's save data as text, and reads text back into it.
template <class T> std::string WriteSaveData(T& object, const char* name)
{
    SerializationTest::StringFile file;
    AsciiSerializer writer(&file, true);
    object.SerializeSaveData(&writer, name);
    return file.text;
}
template <class T> void ReadSaveData(T& object, const char* name, const std::string& text)
{
    SerializationTest::StringFile file(text);
    AsciiSerializer reader(&file, false);
    object.SerializeSaveData(&reader, name);
}
template <class T> std::string WriteSettings(T& object, const char* name)
{
    SerializationTest::StringFile file;
    AsciiSerializer writer(&file, true);
    object.Serialize(&writer, name);
    return file.text;
}
template <class T> void ReadSettings(T& object, const char* name, const std::string& text)
{
    SerializationTest::StringFile file(text);
    AsciiSerializer reader(&file, false);
    object.Serialize(&reader, name);
}

} // namespace SoundTest
