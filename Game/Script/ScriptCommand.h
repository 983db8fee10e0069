#pragma once
// The base of every script command. A script runs its commands in order; a
// command that is not yet finished makes the script wait in it until it
// reports that it has finished. Concrete commands register by class name in
// GenericFactory<ScriptCommand>; their Serialize opens a section named after
// their class, calls ScriptCommand::Serialize first and then their settings.

#include "Library/Base/Object.h"
#include "Library/Util/String.h"

class GameElement;
class Script;
class ScriptParameter;
class Serializer;

class ScriptCommand : public Object
{
public:
    enum CommandResult
    {
        COMMAND_FAILED = 0,
        COMMAND_FINISHED = 1,
        COMMAND_NOTYETFINISHED = 2,
    };

    // Only the bool "IsActive" (no section).
    void Serialize(Serializer* serializer, const char* name) override;

    virtual bool IsUnique() const { return false; }
    // The command's line of editor rich text.
    virtual String GetItemString() const = 0;
    // The display name; the comment command answers "Comment".
    virtual const char* GetCommandName() const = 0;
    // Field 0 is the tick box: toggled when not only asked (returns true);
    // other fields are passed on to the derived class counting from 0.
    virtual bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk);
    virtual String Validate(const Script* script, int& errorField) const = 0;
    virtual CommandResult Execute() = 0;
    // Asked while the script waits in this command.
    virtual bool IsFinished() { return true; }
    // Drops references to a deleted element.
    virtual void OnGameElementDeleted(GameElement* element) = 0;
    virtual ScriptCommand* Copy() const = 0;

    // The editor rich text of the tick box, put in front of the item string.
    String GetActiveBoxString() const;

    // The element whose script runs (the top of Script::mActiveGameElement).
    static GameElement* GetExecutingElement();
    // A target that names one element: the owner (TYPE_THISGAMEELEMENT), the
    // player (TYPE_PLAYERGAMEELEMENT) or the element it resolves to
    // (TYPE_GAMEELEMENT); null for any other kind.
    static GameElement* GetSingleElement(const ScriptParameter& target);
    // The state that a set (0), clear (1) or toggle (2) choice gives an on/off
    // state that is current; false, and nothing to do, for any other choice.
    static bool ChooseState(int choice, bool current, bool& chosen);
    // The kind after resolving names (the unresolved kinds count as theirs).
    static int GetKind(const ScriptParameter& parameter);
    // Within the float epsilon of the target: how switch values stored as
    // numbers (1 on or pause, 0 off or resume) are read.
    static bool IsNearly(float value, float target);

    bool IsActive() const { return mIsActive; }
    void SetActive(bool active) { mIsActive = active; }

protected:
    // StartInPlaceEditing of a command with that many fields of its own after
    // the tick box: the base's answer, the index counted past its fields.
    bool PassInPlaceEditing(int& fieldIndex, bool onlyAsk, int fields);

    // An inactive command is skipped when the script runs.
    bool mIsActive = true;
};
