#pragma once
// The input script's level commands stand in for the level script commands
// until those exist: `camera <name>` activates the level's camera element and
// pushes its camera by id, cut, at the element's importance; `listener 0|1`
// puts the 3D listener on the active camera or the player. They wait, in
// order, until the level's start loading has finished and no sector load is
// pending, so what a script shows never depends on how long the loader took.
// Commands still waiting when the level is left are dropped.

#include "Library/Base/Singleton.h"

#include <cstddef>
#include <vector>

class Level;

class LevelHostCommands : public Singleton<LevelHostCommands>
{
public:
    static constexpr unsigned NAME_SIZE = 64;

    void QueueCamera(const char* name);
    void QueueListener(int type);
    // Once per level frame: runs the waiting commands when the level is ready.
    void Update(const Level* level);
    void Clear() { pending.clear(); }
    size_t PendingCount() const { return pending.size(); }

private:
    struct Command
    {
        bool camera = false;
        char name[NAME_SIZE] = {};
        int listener = 0;
    };
    void Run(const Command& command);

    std::vector<Command> pending;
};
