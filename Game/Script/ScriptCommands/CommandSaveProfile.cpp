/*
 * Runs a profile save as a small state machine spread over several calls. Execute either starts
 * the save through Begin or, if the manager is busy, enters STATE_WAITING; IsFinished then moves
 * from waiting to saving and from saving to the end. End closes the run on success and failure
 * alike and applies the disabling of the owner. Execute must come first, since it sets the owner
 * and clears the file handle that the later calls use.
 */
#include "Game/Script/ScriptCommands/CommandSaveProfile.h"

#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Menu/MenuManager.h"

static FactoryRegister<ScriptCommand, CommandSaveProfile> registerCommandSaveProfile("CommandSaveProfile");

CommandSaveProfile::CommandSaveProfile()
{
    doDisableMyself.SetBool(false);
}

CommandSaveProfile::~CommandSaveProfile()
{
    if (file)
        SaveGameManager::Instance().EndSaveProfileAsync(true, &file);
}

void CommandSaveProfile::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandSaveProfile", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("DoDisableMySelf", &doDisableMyself);
    serializer->SectionEnd();
}

String CommandSaveProfile::GetItemString() const
{
    String text = GetActiveBoxString();
    text += " Save Profile and disable myself: ";
    text += ScriptItemText::Field(doDisableMyself);
    return text;
}

bool CommandSaveProfile::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // One field: whether the owner is disabled.
    fieldIndex -= 1;
    return false;
}

// Pauses the game and shows the error menu, then goes through End, so callers must not call End
// again.
void CommandSaveProfile::Fail()
{
    GameSettings::Instance().SetGamePaused(true, true);
    MenuManager::Instance().ShowMenu("FileSystemError");
    End();
}

bool CommandSaveProfile::Begin()
{
    SaveGameManager& saves = SaveGameManager::Instance();
    Hud::Instance().DisplaySaveMessage();
    // The owner can be null by now: it may have been deleted while the command waited for another
    // save.
    const bool disable = doDisableMyself.GetBool() && owner;
    const bool wasEnabled = owner && owner->IsEnabled();
    // The state captured for the save shows the owner disabled.
    if (disable)
        owner->SetEnabled(false);
    if (!saves.BeginSaveProfileAsync(saves.currentProfile, &file))
    {
        Fail();
        return false;
    }
    // The disabled state is needed just during the call above. The owner gets its former state
    // back while the write runs, and End disables it afterwards.
    if (disable)
        owner->SetEnabled(wasEnabled);
    state = STATE_SAVING;
    return true;
}

ScriptCommand::CommandResult CommandSaveProfile::Execute()
{
    file = nullptr;
    owner = GetExecutingElement();
    const SaveGameManager::Status status = SaveGameManager::Instance().GetStatus();
    if (status == SaveGameManager::STATUS_SAVING)
    {
        state = STATE_WAITING;
        return COMMAND_NOTYETFINISHED;
    }
    // Neither busy nor ready means that no save can start, so the command fails instead of
    // waiting.
    if (status != SaveGameManager::STATUS_OK)
    {
        Fail();
        return COMMAND_FINISHED;
    }
    return Begin() ? COMMAND_NOTYETFINISHED : COMMAND_FINISHED;
}

bool CommandSaveProfile::IsFinished()
{
    SaveGameManager& saves = SaveGameManager::Instance();
    if (state == STATE_WAITING)
    {
        const SaveGameManager::Status status = saves.GetStatus();
        if (status == SaveGameManager::STATUS_SAVING)
            return false;
        if (status != SaveGameManager::STATUS_OK)
        {
            Fail();
            return true;
        }
        // True from Begin means a save is now running, hence not finished. False means Fail has
        // already cleaned up, hence finished.
        return !Begin();
    }
    if (state == STATE_SAVING)
    {
        if (!saves.IsAsyncSaveDone(&file))
            return false;
        // A failed write shows the error here without calling Fail, because the shared path below
        // calls End once for both outcomes.
        if (!saves.EndSaveProfileAsync(true, &file))
        {
            GameSettings::Instance().SetGamePaused(true, true);
            MenuManager::Instance().ShowMenu("FileSystemError");
        }
    }
    End();
    return true;
}

void CommandSaveProfile::End()
{
    if (doDisableMyself.GetBool() && owner)
        owner->SetEnabled(false);
    state = STATE_IDLE;
}

// Forgetting the owner lets a running save go on; the later steps test the pointer before using
// it.
void CommandSaveProfile::OnGameElementDeleted(GameElement* element)
{
    if (element == owner)
        owner = nullptr;
}

// State, file handle and owner belong to one run and are left out. A shared handle would let two
// destructors end the same save.
ScriptCommand* CommandSaveProfile::Copy() const
{
    auto* copy = new CommandSaveProfile();
    copy->mIsActive = mIsActive;
    copy->doDisableMyself = doDisableMyself;
    return copy;
}
