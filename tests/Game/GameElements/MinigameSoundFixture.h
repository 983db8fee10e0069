#pragma once
// The mini-games' sounds on the test sound project: the engine runs on the
// test disc with the ritual's, the ledge's and the falls' events added, so
// that a test reads what played (and at what volume and pitch) from the
// sound kit. Declare the engine before the trigger it hears: the trigger
// gives its events back before the engine goes.

#include "Console/Kits/Sound/SoundKitHost.h"
#include "tests/Library/Sound/SoundFixture.h"

#include <optional>
#include <string>
#include <vector>

namespace MinigameSound
{

constexpr const char* RITUAL_RATTLE = "ZAV_01/lvl_shadow/mg_shadow_ritual/Player_Rattle_01";
constexpr const char* RITUAL_IN_SYNC = "ZAV_01/lvl_shadow/mg_shadow_ritual/Zone";
constexpr const char* RITUAL_TICK = "ZAV_01/lvl_shadow/mg_shadow_ritual/Monk_Rattle_01";
constexpr const char* RITUAL_STRIKE_BELL = "ZAV_01/lvl_shadow/mg_shadow_ritual/Monk_Bell_01";
constexpr const char* RITUAL_CYCLE_BELL = "ZAV_01/lvl_shadow/mg_shadow_ritual/Player_Bell_01";
constexpr const char* LEDGE_CRACK = "ZAV_01/lvl_ice/mg_stalactites/SFX_ENVIR_1103";
constexpr const char* BEAM_FALL = "ZAV_01/Sfx/player_foley/Dravin_Death_02";
constexpr const char* LEDGE_FALL = "ZAV_01/Sfx/player_foley/Dravin_Death_03";

// The group chain of a path below the project, made where missing; the
// event (the last part) goes into the innermost group.
inline void AddEventByPath(SoundProjectDesc& project, const std::string& path, uint32_t id, bool loops)
{
    std::vector<std::string> parts;
    size_t from = path.find('/') + 1; // past the project's name
    for (size_t to = path.find('/', from); to != std::string::npos; to = path.find('/', from))
    {
        parts.push_back(path.substr(from, to - from));
        from = to + 1;
    }
    uint32_t parent = 0xFFFFFFFFu;
    for (const std::string& name : parts)
    {
        uint32_t found = 0xFFFFFFFFu;
        for (uint32_t g = 0; g < project.groups.size(); ++g)
            if (project.groups[g].name == name && project.groups[g].parent == parent)
                found = g;
        parent = found != 0xFFFFFFFFu ? found : project.AddGroup(name, parent, 1000);
    }
    SoundProjectDesc::Event event;
    event.name = path.substr(from);
    event.id = id;
    event.group = parent;
    event.category = project.CategoryIndex("sfx");
    event.instanceLimit = 16;
    if (loops)
    {
        event.loop = true;
        event.duration = 0.0f;
    }
    project.AddEvent(event);
}

// The test project with the mini-games' events; without the ritual's
// in-sync layer when asked, as a project that lacks it.
inline SoundProjectDesc Project(bool withInSyncLayer = true)
{
    SoundProjectDesc project = SoundTest::Project();
    uint32_t id = 500;
    AddEventByPath(project, RITUAL_RATTLE, id++, true);
    if (withInSyncLayer)
        AddEventByPath(project, RITUAL_IN_SYNC, id++, true);
    for (const char* oneShot :
         {RITUAL_TICK, RITUAL_STRIKE_BELL, RITUAL_CYCLE_BELL, LEDGE_CRACK, BEAM_FALL, LEDGE_FALL})
        AddEventByPath(project, oneShot, id++, false);
    return project;
}

// The engine up on the project for the lifetime of the fixture; it counts
// the starts of each event as the kit tells them.
class Engine
{
public:
    explicit Engine(TempFolder& disc, bool withInSyncLayer = true)
    {
        Lines().clear();
        SoundKitHost::SetObserver(&Tell);
        started = SoundTest::StartTestSoundEngine(disc, sound, Project(withInSyncLayer));
        EXPECT_TRUE(started);
    }
    ~Engine()
    {
        SoundTest::StopTestSoundEngine(sound);
        SoundKitHost::SetObserver(nullptr);
        Lines().clear();
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // A few updates of the engine alone: the instances asked for meanwhile
    // finish loading (their group's data and their own) and start.
    static void Settle()
    {
        for (int update = 0; update < 3; ++update)
            SoundTest::SoundFrame(0.01f);
    }
    // Times the event started so far.
    static int Starts(const char* path)
    {
        const std::string started = std::string("sound event ") + path + " started";
        int count = 0;
        for (const std::string& line : Lines())
            count += line == started ? 1 : 0;
        return count;
    }

    std::optional<ScopedSoundEngine> sound;
    bool started = false;

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Tell(const char* line) { Lines().emplace_back(line); }
};

// The newest live instance of the event, or null.
inline std::optional<SoundKitInstance> Newest(const char* path)
{
    std::optional<SoundKitInstance> found;
    for (const SoundKitInstance& instance : SoundKitHost::Instances())
        if (instance.path == path)
            found = instance;
    return found;
}

// The event plays: a live instance in the playing state.
inline bool IsPlaying(const char* path)
{
    const std::optional<SoundKitInstance> instance = Newest(path);
    return instance.has_value() && (instance->state & FMOD_EVENT_STATE_PLAYING) != 0;
}

} // namespace MinigameSound
