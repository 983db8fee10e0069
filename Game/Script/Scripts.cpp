/*
 * Runs an element's scripts in answer to events and loads and saves their list. The static
 * initialiser registers MakeScripts, through which engine elements get such a list. OnEvent starts
 * idle scripts and RunAllStillExecutingScripts resumes waiting ones; both put a guard on activeRun
 * first, because a script may delete the list that is running it. After each call into a script
 * that could do so, they ask the guard before touching a member again.
 */
#include "Game/Script/Scripts.h"

#include "Game/Script/Script.h"
#include "Game/Script/ScriptReadTally.h"
#include "Game/Script/ScriptRunGuard.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Main/Serializer.h"

namespace
{

ElementScripts* MakeScripts(GameElement* owner)
{
    return new Scripts(owner);
}

// The engine's elements get the game's script lists.
[[maybe_unused]] const bool registered = (ElementScripts::SetMaker(&MakeScripts), true);

} // namespace

Scripts::Scripts(GameElement* owner) : ownerGameElement(owner) {}

Scripts::~Scripts()
{
    // The guard lives on the stack of the running dispatch, so it outlives the list and can still
    // be asked once the script returns.
    ScriptRunGuard::MarkDeleted(activeRun);
    Clear();
}

unsigned Scripts::AddScript(Script* script)
{
    const unsigned index = static_cast<unsigned>(scripts.size());
    scripts.push_back(script);
    return index;
}

void Scripts::Reset()
{
    for (Script* script : scripts)
        script->Reset();
}

void Scripts::Clear()
{
    for (Script* script : scripts)
        delete script;
    scripts.clear();
}

void Scripts::OnEvent(const GameEvent& event)
{
    if (event.type == GameEvent::TYPE_UPDATE_STILL_EXECUTING_SCRIPTS)
    {
        RunAllStillExecutingScripts();
        return;
    }
    // A script may delete the list with its element: the dispatch then stops.
    ScriptRunGuard run(activeRun);
    // The count is read at every step: a run may add scripts.
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        Script* script = scripts[i];
        // A waiting script ignores further events of its type until it has finished.
        if (script->GetEventType() != event.type || !script->IsIdle() || script->IsExecuting())
            continue;
        // Checking a condition can delete the list too, hence the test of the guard before the
        // result is used.
        const bool holds = script->CheckCondition(ownerGameElement, event);
        if (run.IsDeleted())
            return;
        if (!holds)
            continue;
        // Stored only once the condition holds, so a rejected event leaves the script's earlier
        // triggering event in place.
        script->SetTriggeringEvent(event);
        script->Execute(ownerGameElement);
        if (run.IsDeleted())
            return;
    }
}

void Scripts::RunAllStillExecutingScripts()
{
    ScriptRunGuard run(activeRun);
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        // Idle scripts have nothing to resume, and one that is already executing must not be
        // entered again by a nested event.
        if (scripts[i]->IsIdle() || scripts[i]->IsExecuting())
            continue;
        scripts[i]->Execute(ownerGameElement);
        if (run.IsDeleted())
            return;
    }
}

void Scripts::Serialize(Serializer* serializer, const char* name)
{
    const bool writing = serializer->IsWriting();
    serializer->Section("Scripts", name);

    int count = writing ? static_cast<int>(scripts.size()) : 0;
    serializer->Update("Script Count", &count);
    if (writing)
    {
        // Commands and parameters find their element while they are written.
        for (Script* script : scripts)
        {
            Script::PushActive(script, ownerGameElement);
            serializer->Update("Script", script);
            Script::PopActive();
        }
    }
    else
    {
        Clear();
        // Counts from 0 to 4096 are accepted; -1 or 4097 is reported and read as 0. The check
        // comes before reserve, where a negative count would become a huge size.
        if (count < 0 || count > MAX_SCRIPTS)
        {
            const char* owner = ownerGameElement != nullptr ? ownerGameElement->GetName() : nullptr;
            String reader;
            reader.Format("element '%s'", owner != nullptr ? owner : (name != nullptr ? name : ""));
            ReportInvalidCount(serializer, reader.c_str(), "Script Count", count, "it keeps no scripts");
            count = 0;
        }
        scripts.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            auto* script = new Script();
            ScriptReadTally::ScriptRead();
            // The script is active before its data is read, and stays so until it is reset and in
            // the list.
            Script::PushActive(script, ownerGameElement);
            serializer->Update("Script", script);
            script->Reset();
            AddScript(script);
            Script::PopActive();
        }
    }

    serializer->SectionEnd();
}

// No count is written here: the scripts follow in list order, so loading needs the same list as
// saving did.
void Scripts::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Scripts", name);
    for (Script* script : scripts)
        script->SerializeSaveData(serializer, name);
    serializer->SectionEnd();
}
