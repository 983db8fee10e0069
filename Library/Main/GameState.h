#pragma once
// The interface of a game state: the game runs in exactly one at a time (plus
// an optional error state on top). States are created by class name through
// the game-state factory, receive their parameters, are initialised, updated
// and drawn every frame, and are left and deleted on a switch. States never
// switch themselves: they ask MainProgram::Switch.

#include "Library/Message/MessageListener.h"

#include <vector>

class GameState : public MessageListener
{
public:
    enum ParamName
    {
        PARAM_LEVEL = 0,
        PARAM_IS_END_OF_GAME = 1,
        PARAM_UNKNOWN = 2,
    };

    // One parameter of a state switch; PARAM_LEVEL carries the level number.
    struct ParamEntry
    {
        ParamName name = PARAM_UNKNOWN;
        int value = 0;

        bool operator==(const ParamEntry& other) const { return name == other.name && value == other.value; }

        // The parameter list of a level start: the one entry {PARAM_LEVEL, level}.
        static std::vector<ParamEntry> CreateLevelStart(int level)
        {
            return {ParamEntry{PARAM_LEVEL, level}};
        }
    };
    using ParamList = std::vector<ParamEntry>;

    ~GameState() override = default;

    int OnMessage(int id, void* data) override = 0;
    // Parameters given before Init; ignored by default.
    virtual void SetInitParameters(const ParamList&) {}
    virtual bool Init() = 0;
    virtual bool Exit() = 0;
    // A restart within the same level.
    virtual void SameLevelInit() {}
    // One frame with the game-speed-scaled step.
    virtual bool Update(float dt) = 0;
    virtual bool Render() = 0;
    // Called between Render2d::Begin and End.
    virtual bool Render2d() = 0;
    virtual bool SystemMessage(const char* text, void* param1, void* param2) = 0;
    virtual bool IsInitialized() const { return isInitialized; }

    // The class name the state was registered under (the factory's key).
    virtual const char* GetStateName() const = 0;

protected:
    bool isInitialized = false;
};
