/*
 * Backs the script tests with commands, conditions and an element whose behaviour a test can steer
 * and read back. Executing, asking and testing append text lines to the static lists in Journal,
 * so their relative order can be checked across objects. In the other direction a test fills the
 * maps by command id: one supplies the finish answer, the other a callback run in the middle of
 * Execute. The commands also note the top of the static active stacks in Script, null when a stack
 * is empty.
 */
#include "tests/Game/Script/ScriptTestClasses.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

namespace ScriptTest
{

std::vector<std::string> Journal::entries;
std::map<int, bool> Journal::finished;
std::map<int, std::function<void()>> Journal::onExecute;

// The containers are static and outlive a test, so without this call old lines, answers and
// callbacks reach the next one.
void Journal::Clear()
{
    entries.clear();
    finished.clear();
    onExecute.clear();
}

static FactoryRegister<ScriptCommand, TestCommand> registerTestCommand(TestCommand::CLASS_NAME);
static FactoryRegister<ScriptCondition, TestCondition> registerTestCondition(TestCondition::CLASS_NAME);

void TestCommand::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section(GetClassName(), name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("Id", &id);
    // The enum travels as an int, and the cast back takes up a value that Update has read in.
    int resultNumber = static_cast<int>(result);
    serializer->Update("Result", &resultNumber);
    result = static_cast<CommandResult>(resultNumber);
    elementAtSerialize = Script::mActiveGameElement.empty() ? nullptr : Script::mActiveGameElement.back();
    serializer->SectionEnd();
}

// Unlike the unregistered condition, this one stores a value inside its section.
void UnregisteredCommand::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section(GetClassName(), name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("Id", &id);
    serializer->SectionEnd();
}

ScriptCommand::CommandResult TestCommand::Execute()
{
    Journal::entries.push_back("exec " + std::to_string(id));
    elementAtExecute = Script::mActiveGameElement.empty() ? nullptr : Script::mActiveGameElement.back();
    scriptAtExecute = Script::mActiveScript.empty() ? nullptr : Script::mActiveScript.back();
    depthAtExecute = Script::mActiveGameElement.size();
    // Read first: the hook may delete this command with its element.
    const CommandResult answer = result;
    // Looked up with find so that no empty entry is added; calling an empty std::function would
    // throw.
    auto hook = Journal::onExecute.find(id);
    if (hook != Journal::onExecute.end() && hook->second)
        hook->second();
    return answer;
}

bool TestCommand::IsFinished()
{
    Journal::entries.push_back("ask " + std::to_string(id));
    // An id without an entry is inserted as false, which means not finished yet.
    return Journal::finished[id];
}

void TestCondition::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section(GetClassName(), name);
    serializer->Update("Allow", &allow);
    serializer->SectionEnd();
}

void UnregisteredCondition::Serialize(Serializer* serializer, const char* name)
{
    // Stores no values: in binary data nothing is left behind when the
    // class cannot be created.
    serializer->Section(GetClassName(), name);
    serializer->SectionEnd();
}

bool TestCondition::IsFulfilled(const GameEvent&, GameElement*)
{
    Journal::entries.push_back("test");
    return allow;
}

Script* ScriptedElement::AddScript(GameEvent::Type type, std::vector<ScriptCommand*> commands,
                                   ScriptCondition* condition)
{
    auto* script = new Script();
    script->SetEventType(type);
    script->SetCondition(condition);
    for (ScriptCommand* command : commands)
        script->AddCommand(command);
    scripts.AddScript(script);
    return script;
}

} // namespace ScriptTest
