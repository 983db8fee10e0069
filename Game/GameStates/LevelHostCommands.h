#pragma once
// The input script's level commands stand in for the level script commands
// until those exist: `camera <name>` activates the level's camera element and
// pushes its camera by id, cut, at the element's importance; `listener 0|1`
// puts the 3D listener on the active camera or the player; `shot <name>`
// asks for a picture of the next frame shown and notes in the run account
// what that frame shows (with the wind's strength, direction and profile).
// They wait,
// in order, until the level's start loading has finished, the loading screen
// has gone and no sector load is pending, so what a script shows never
// depends on how long the loader took. Commands still waiting when the level
// is left are dropped.

#include "Library/Base/Singleton.h"

#include <cstddef>
#include <vector>

class Level;

class LevelHostCommands : public Singleton<LevelHostCommands>
{
public:
    static constexpr unsigned NAME_SIZE = 64;
    // Whoever shows frames takes the picture (the game executable's video
    // stand-in); without one a shot is only noted.
    using ShotRequest = void (*)(const char* name);

    void QueueCamera(const char* name);
    void QueueListener(int type);
    void QueueShot(const char* name);
    void SetShotRequest(ShotRequest request) { shotRequest = request; }
    // Once per level frame: runs the waiting commands when the level is ready.
    void Update(const Level* level);
    void Clear() { pending.clear(); }
    size_t PendingCount() const { return pending.size(); }
    // Whether the level is far enough for the commands to run.
    static bool IsReady(const Level* level);

private:
    enum class Kind
    {
        Camera,
        Listener,
        Shot,
    };
    struct Command
    {
        Kind kind = Kind::Camera;
        char name[NAME_SIZE] = {};
        int listener = 0;
    };
    void Queue(Kind kind, const char* name, int listener);
    void Run(const Command& command, const Level& level);
    void RunCamera(const char* name);
    void RunShot(const char* name, const Level& level);

    std::vector<Command> pending;
    ShotRequest shotRequest = nullptr;
};
