#pragma once
// Saves the current profile in the background while the game goes on and
// waits until the write has ended; can leave its own element disabled in the
// saved state, so that a save point fires only once. A save asked for while
// another runs waits for it and then saves.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class File;

class CommandSaveProfile : public ScriptCommand
{
public:
    enum State
    {
        STATE_IDLE = 0,
        STATE_SAVING = 1,
        STATE_WAITING = 2, // another save runs; this one starts after it
    };

    CommandSaveProfile();
    // A save still running is ended by the manager.
    ~CommandSaveProfile() override;

    const char* GetClassName() const override { return "CommandSaveProfile"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Save Profile"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    bool IsFinished() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;
    void End();

    int state = STATE_IDLE;
    ScriptParameter doDisableMyself;
    File* file = nullptr;

private:
    // Starts the save; false when it ended at once (failed).
    bool Begin();
    void Fail();

    GameElement* owner = nullptr;
};
