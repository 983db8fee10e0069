#pragma once
// Steers the environment from scripts: the wind (profiles, strength,
// variance, direction, pause, strong blows, its sound), the negative place
// and shadow rifts, the level's fog profiles, snow and slow motion; never
// waits. Which values a command type uses is listed with the types.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandChangeEnvironment : public ScriptCommand
{
public:
    enum CommandType
    {
        DEACTIVATE_WIND = 0,          // value1 fade time
        FADE_TO_PROFILE = 1,          // profiles, value1 fade time
        FORCE_LOAD_PROFILE = 2,       // profiles
        SET_STRENGTH = 3,             // value1
        SET_VARIANCE = 4,             // value1 lower, value2 upper
        SET_VARIANCE_CHANGE_TIME = 5, // value1 lower, value2 upper
        SET_VARIANCE_FADE_TIME = 6,   // value1 lower, value2 upper
        SET_WIND_DIRECTION = 7,       // (value1, value2)
        SET_NEGATIVE_PLACE = 8,       // value1 intensity, value2 fade time
        USE_STRONG_BLOW = 9,          // value1 0 or 1
        FADE_TO_FOG_PROFILE = 10,     // value1 profile, value2 fade time
        ENTER_SHADOW_RIFT = 11,       // value1 intensity, value2 fade time
        PAUSE_WIND = 12,              // value1 1 pause or 0 resume, value2 fade time
        ACTIVATE_SNOW = 13,           // boolValue
        WIND_KEEPS_AMBIENCE = 14,     // boolValue, value1 wind sound volume
        ENABLE_SLOW_MOTION = 15,      // boolValue
    };

    CommandChangeEnvironment();

    const char* GetClassName() const override { return "CommandChangeEnvironment"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Environment settings"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    ScriptParameter cmdType;
    // A WindSystem::WindProfiles value.
    ScriptParameter profiles;
    ScriptParameter value1;
    ScriptParameter value2;
    ScriptParameter boolValue;

private:
    // The fields the item text shows for the command type.
    int CountShownFields() const;
};
