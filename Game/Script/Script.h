#pragma once
// One event script of an element: the event that starts it, an optional
// condition and an ordered list of commands. A run goes through the commands
// until one is not yet finished; the script then waits in that command and
// is resumed each frame until the command has finished.

#include "Library/Base/Object.h"
#include "Library/GameElements/GameEvent.h"

#include <vector>

class GameElement;
class ScriptCommand;
class ScriptCondition;
class ScriptRunGuard;
class Serializer;

class Script : public Object
{
public:
    Script() = default;
    ~Script() override;
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    const char* GetClassName() const override { return "Script"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // Section "Script" with the condition's save data.
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // Runs an idle script from its first command, or resumes a waiting one.
    void Execute(GameElement* owner);
    // True without a condition.
    bool CheckCondition(GameElement* owner, const GameEvent& event) const;
    // Makes the script idle.
    void ResetCommandPointer() { resumeAtCommand = IDLE; }
    // Idle, and the condition reset.
    void Reset();
    // Deletes the commands and the condition; event type TYPE_NOTSET; idle.
    void Clear();
    // At least one active command that is not a comment.
    bool HasActiveScriptCommands() const;

    bool IsIdle() const { return resumeAtCommand >= commands.size(); }
    // Inside Execute: events of its type, and resuming, leave it alone until
    // the walk has returned (a command that sends its own script's event
    // would otherwise start it again without end).
    bool IsExecuting() const { return executing; }
    GameEvent::Type GetEventType() const { return eventType; }
    void SetEventType(GameEvent::Type type) { eventType = type; }
    const GameEvent& GetTriggeringEvent() const { return triggeringEvent; }
    void SetTriggeringEvent(const GameEvent& event) { triggeringEvent = event; }
    ScriptCondition* GetCondition() const { return scriptCondition; }
    // The script owns the condition (the previous one is deleted).
    void SetCondition(ScriptCondition* condition);
    // The script owns the command.
    void AddCommand(ScriptCommand* command);
    const std::vector<ScriptCommand*>& GetCommands() const { return commands; }
    // The command the script waits in, null when idle.
    ScriptCommand* GetWaitingCommand() const { return IsIdle() ? nullptr : commands[resumeAtCommand]; }

    // Debug listings; nothing here.
    static void PrintScriptInfo() {}

    // The scripts executing or being read, innermost on top, and their owner
    // elements: the top element is the executing one for commands and
    // parameters.
    static std::vector<Script*> mActiveScript;
    static std::vector<GameElement*> mActiveGameElement;
    // The duration of the current frame, stored by the base game state before
    // the container's update; waiting commands add it to their timers.
    static float mElapsedTime;

    static void PushActive(Script* script, GameElement* owner);
    // A stack that becomes empty releases its storage.
    static void PopActive();

    // Section names under which commands and conditions are stored.
    static constexpr const char* COMMAND_KEY = "Command";
    static constexpr const char* CONDITION_KEY = "Condition";

private:
    void DeleteCommands();
    void ReadCondition(Serializer* serializer);
    void ReadCommands(Serializer* serializer, int count);
    // The stored class name of the next command or condition.
    static String ReadClassName(Serializer* serializer, const char* typeKey, const char* objectKey);
    static String ClassNameOf(const Object* object);
    // Passes over a stored object of a class that cannot be created.
    static void SkipObject(Serializer* serializer, const String& className, const char* objectKey);

    std::vector<ScriptCommand*> commands;
    GameEvent::Type eventType = GameEvent::TYPE_NOTSET;
    ScriptCondition* scriptCondition = nullptr;
    GameEvent triggeringEvent;
    static constexpr size_t IDLE = static_cast<size_t>(-1);
    // Index of the waiting command; IDLE (past every command) when idle.
    size_t resumeAtCommand = IDLE;
    // The innermost run of this script, told when the script is deleted.
    ScriptRunGuard* activeRun = nullptr;
    bool executing = false;
};
