#include "Game/Script/Script.h"

#include "Game/Player/Player.h"
#include "Game/Script/ScriptCommand.h"
#include "Game/Script/ScriptCondition.h"
#include "Game/Script/ScriptReadTally.h"
#include "Game/Script/ScriptRunGuard.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Main/Serializer.h"
#include "Library/Platform/Platform.h"

#include <cstring>

std::vector<Script*> Script::mActiveScript;
std::vector<GameElement*> Script::mActiveGameElement;

namespace
{
// The numbers a level file may hold for a script's event: "not set" and the
// named types (the end marker is none).
bool IsKnownEventType(int number)
{
    return number == GameEvent::TYPE_NOTSET ||
           (number >= GameEvent::TYPE_INIT && number <= GameEvent::TYPE_ENEMY_LIGHTNING_PREPARE) ||
           (number >= GameEvent::TYPE_TRIGGERENTER && number < GameEvent::TYPE_END_MARKER);
}

// Scripts start one another (a flag one sets starts the others on that flag)
// and such runs nest; within one outermost run at most this many start, so
// that level data whose scripts set each other's flags ends instead of
// multiplying the runs with every script.
constexpr int MAX_NESTED_SCRIPT_RUNS = 4096;
int scriptRunDepth = 0;
int nestedScriptRuns = 0;

// The depth of script runs while one is on the stack.
struct ScriptRunDepth
{
    ScriptRunDepth() { ++scriptRunDepth; }
    ~ScriptRunDepth() { --scriptRunDepth; }
    ScriptRunDepth(const ScriptRunDepth&) = delete;
    ScriptRunDepth& operator=(const ScriptRunDepth&) = delete;
};

// False for a nested run beyond the limit, reported once per outermost run
// (with the name of the element whose script was refused first).
bool MayStartScriptRun(const char* ownerName)
{
    if (scriptRunDepth == 0)
    {
        nestedScriptRuns = 0;
        return true;
    }
    if (++nestedScriptRuns <= MAX_NESTED_SCRIPT_RUNS)
        return true;
    if (nestedScriptRuns == MAX_NESTED_SCRIPT_RUNS + 1)
        Error("Scripts of '%s': more than %d scripts started one another within one run, the rest do not run\n",
              ownerName != nullptr ? ownerName : "", MAX_NESTED_SCRIPT_RUNS);
    return false;
}

GameElement* PlayerElement()
{
    return Player::singletonPointer;
}

GameElement* RunningElement()
{
    return Script::mActiveGameElement.empty() ? nullptr : Script::mActiveGameElement.back();
}

// Script parameters learn the player and the running element from the game.
const bool g_queriesSet = (ScriptParameter::SetElementQueries(&PlayerElement, &RunningElement), true);
} // namespace
float Script::mElapsedTime = 0.0f;

namespace
{
// A script with more commands than this is taken as corrupt data.
constexpr int MAX_COMMANDS = 4096;
} // namespace

Script::~Script()
{
    ScriptRunGuard::MarkDeleted(activeRun);
    Clear();
}

void Script::PushActive(Script* script, GameElement* owner)
{
    mActiveScript.push_back(script);
    mActiveGameElement.push_back(owner);
}

void Script::PopActive()
{
    if (!mActiveScript.empty())
        mActiveScript.pop_back();
    if (!mActiveGameElement.empty())
        mActiveGameElement.pop_back();
    if (mActiveScript.empty())
        FreeVector(mActiveScript);
    if (mActiveGameElement.empty())
        FreeVector(mActiveGameElement);
}

void Script::SetCondition(ScriptCondition* condition)
{
    if (condition == scriptCondition)
        return;
    delete scriptCondition;
    scriptCondition = condition;
}

void Script::AddCommand(ScriptCommand* command)
{
    if (command != nullptr)
        commands.push_back(command);
}

void Script::DeleteCommands()
{
    for (ScriptCommand* command : commands)
        delete command;
    commands.clear();
    ResetCommandPointer();
}

void Script::Clear()
{
    DeleteCommands();
    delete scriptCondition;
    scriptCondition = nullptr;
    eventType = GameEvent::TYPE_NOTSET;
    ResetCommandPointer();
}

void Script::Reset()
{
    ResetCommandPointer();
    if (scriptCondition != nullptr)
        scriptCondition->Reset();
}

bool Script::CheckCondition(GameElement* owner, const GameEvent& event) const
{
    return scriptCondition == nullptr || scriptCondition->IsFulfilled(event, owner);
}

bool Script::HasActiveScriptCommands() const
{
    for (const ScriptCommand* command : commands)
        if (command->IsActive() && std::strcmp(command->GetCommandName(), "Comment") != 0)
            return true;
    return false;
}

void Script::Execute(GameElement* owner)
{
    if (executing || !MayStartScriptRun(owner != nullptr ? owner->GetName() : nullptr))
        return;
    const ScriptRunDepth depth;
    // A command may delete the script (with its element): the run then
    // stops without touching it again.
    ScriptRunGuard run(activeRun);
    PushActive(this, owner);
    executing = true;

    size_t position = 0;
    if (!IsIdle())
    {
        // The waiting command is not run again once it has finished.
        const bool finished = commands[resumeAtCommand]->IsFinished();
        if (run.IsDeleted())
        {
            PopActive();
            return;
        }
        if (!finished)
        {
            executing = false;
            PopActive();
            return;
        }
        position = resumeAtCommand + 1;
        ResetCommandPointer();
    }

    // The size is read at every step: a command may change its own script.
    for (; position < commands.size(); ++position)
    {
        ScriptCommand* command = commands[position];
        if (!command->IsActive())
            continue;
        if (RunAccount::Instance().IsEnabled())
            RunAccount::Instance().Note(String::Create("script %s on %d runs %s", owner != nullptr ? owner->GetName() : "",
                                                       static_cast<int>(eventType), command->GetClassName())
                                            .c_str());
        // A failure does not stop the script.
        const ScriptCommand::CommandResult result = command->Execute();
        if (run.IsDeleted())
        {
            PopActive();
            return;
        }
        if (result == ScriptCommand::COMMAND_NOTYETFINISHED)
        {
            resumeAtCommand = position;
            break;
        }
    }

    executing = false;
    PopActive();
}

String Script::ClassNameOf(const Object* object)
{
    const char* name = object->GetClassName();
    static constexpr char PREFIX[] = "class ";
    if (std::strncmp(name, PREFIX, sizeof(PREFIX) - 1) == 0)
        name += sizeof(PREFIX) - 1;
    return String(name);
}

String Script::ReadClassName(Serializer* serializer, const char* typeKey, const char* objectKey)
{
    if (!serializer->IsBinary())
        return serializer->GetSectionType(objectKey);
    String className;
    serializer->Update(typeKey, className);
    return className;
}

void Script::SkipObject(Serializer* serializer, const String& className, const char* objectKey)
{
    if (serializer->IsBinary())
    {
        // Binary data carry no length: an empty object passes over the end
        // marker of the stored one, and values it stored cannot be passed over.
        Error("Script: %s of unknown class '%s' in binary settings: only its end marker is skipped\n",
              objectKey, className.c_str());
        Object placeholder;
        serializer->Update(objectKey, &placeholder);
        return;
    }
    // The text form: opening and closing the section passes over it, so that
    // the next object's section is the one at the read position.
    if (!className.IsEmpty())
    {
        serializer->Section(className.c_str(), objectKey);
        serializer->SectionEnd();
    }
}

void Script::ReadCondition(Serializer* serializer)
{
    const String className = ReadClassName(serializer, "ConditionType", CONDITION_KEY);
    ScriptCondition* condition = GenericFactory<ScriptCondition>::Instance()->Create(className.c_str(), true);
    ScriptReadTally::ConditionRead(className.c_str(), condition != nullptr);
    if (condition == nullptr)
    {
        // The script runs on every event of its type.
        SkipObject(serializer, className, CONDITION_KEY);
        return;
    }
    serializer->Update(CONDITION_KEY, condition);
    scriptCondition = condition;
}

void Script::ReadCommands(Serializer* serializer, int count)
{
    if (count < 0 || count > MAX_COMMANDS)
    {
        const GameElement* owner = mActiveGameElement.empty() ? nullptr : mActiveGameElement.back();
        String reader;
        reader.Format("a script of element '%s'",
                      owner != nullptr && owner->GetName() != nullptr ? owner->GetName() : "");
        ReportInvalidCount(serializer, reader.c_str(), "Command Count", count, "the script keeps no commands");
        return;
    }
    commands.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const String className = ReadClassName(serializer, "CommandType", COMMAND_KEY);
        ScriptCommand* command = GenericFactory<ScriptCommand>::Instance()->Create(className.c_str(), true);
        if (command == nullptr || ClassNameOf(command) != "CommandComment")
            ScriptReadTally::CommandRead(className.c_str(), command != nullptr);
        if (command == nullptr)
        {
            SkipObject(serializer, className, COMMAND_KEY);
            continue;
        }
        serializer->Update(COMMAND_KEY, command);
        // Comments exist only for the editor.
        if (ClassNameOf(command) == "CommandComment")
        {
            delete command;
            continue;
        }
        commands.push_back(command);
    }
}

void Script::Serialize(Serializer* serializer, const char* name)
{
    const bool writing = serializer->IsWriting();
    serializer->Section("Script", name);

    int eventNumber = static_cast<int>(eventType);
    serializer->Update("Event Type", &eventNumber);
    if (!IsKnownEventType(eventNumber))
    {
        Error("Script '%s': event type %d is not a known event, the script waits for none\n",
              GetName() != nullptr ? GetName() : "", eventNumber);
        eventNumber = GameEvent::TYPE_NOTSET;
    }
    eventType = static_cast<GameEvent::Type>(eventNumber);

    bool hasCondition = writing && scriptCondition != nullptr;
    serializer->Update("hasCondition", &hasCondition);
    if (writing)
    {
        if (scriptCondition != nullptr)
        {
            if (serializer->IsBinary())
            {
                String className = ClassNameOf(scriptCondition);
                serializer->Update("ConditionType", className);
            }
            serializer->Update(CONDITION_KEY, scriptCondition);
        }
    }
    else
    {
        SetCondition(nullptr);
        if (hasCondition)
            ReadCondition(serializer);
    }

    int count = writing ? static_cast<int>(commands.size()) : 0;
    serializer->Update("Command Count", &count);
    if (writing)
    {
        for (ScriptCommand* command : commands)
        {
            if (serializer->IsBinary())
            {
                String className = ClassNameOf(command);
                serializer->Update("CommandType", className);
            }
            serializer->Update(COMMAND_KEY, command);
        }
    }
    else
    {
        // Reading replaces the command list.
        DeleteCommands();
        ReadCommands(serializer, count);
    }

    serializer->SectionEnd();
}

void Script::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Script", name);
    if (scriptCondition != nullptr)
        scriptCondition->SerializeSaveData(serializer, name);
    serializer->SectionEnd();
}
