#pragma once
// Small commands and conditions for the script tests, registered in the
// factories under their own names, and an element that owns scripts.

#include "Game/Script/Script.h"
#include "Game/Script/ScriptCommand.h"
#include "Game/Script/ScriptCondition.h"
#include "Game/Script/Scripts.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ScriptTest
{

// What the test commands and conditions did, in order.
struct Journal
{
    static std::vector<std::string> entries;
    // The IsFinished answer of each command id.
    static std::map<int, bool> finished;
    // Run by a command's Execute, by command id.
    static std::map<int, std::function<void()>> onExecute;
    static void Clear();
};

// Records "exec <id>" and returns its result; IsFinished records "ask <id>".
class TestCommand : public ScriptCommand
{
public:
    static constexpr const char* CLASS_NAME = "ScriptTestCommand";

    TestCommand() = default;
    TestCommand(int id_, CommandResult result_, bool active = true) : id(id_), result(result_)
    {
        mIsActive = active;
    }

    const char* GetClassName() const override { return CLASS_NAME; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override { return GetActiveBoxString(); }
    const char* GetCommandName() const override { return "Test"; }
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    bool IsFinished() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override { return new TestCommand(id, result, mIsActive); }

    int id = 0;
    CommandResult result = COMMAND_FINISHED;
    // The executing element and script when the command was last read or run.
    GameElement* elementAtSerialize = nullptr;
    GameElement* elementAtExecute = nullptr;
    Script* scriptAtExecute = nullptr;
    size_t depthAtExecute = 0;
};

// A command whose class is not registered: reading it fails to create it.
class UnregisteredCommand : public TestCommand
{
public:
    using TestCommand::TestCommand;
    const char* GetClassName() const override { return "ScriptTestUnknownCommand"; }
    void Serialize(Serializer* serializer, const char* name) override;
};

// Holds when "Allow" is true; records "test" and "condition reset".
class TestCondition : public ScriptCondition
{
public:
    static constexpr const char* CLASS_NAME = "ScriptTestCondition";

    explicit TestCondition(bool allow_ = true) : allow(allow_) {}

    const char* GetClassName() const override { return CLASS_NAME; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override { return String(); }
    const char* GetConditionName() const override { return "Test"; }
    bool StartInPlaceEditing(int&, bool) override { return false; }
    String Validate(const Script*, int&) const override { return String(); }
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override { return new TestCondition(allow); }
    void Reset() override { Journal::entries.push_back("condition reset"); }

    bool allow;
};

// A condition without values whose class is not registered.
class UnregisteredCondition : public TestCondition
{
public:
    UnregisteredCondition() : TestCondition(true) {}
    const char* GetClassName() const override { return "ScriptTestUnknownCondition"; }
    void Serialize(Serializer* serializer, const char* name) override;
};

// An element with scripts: it forwards every event to them.
class ScriptedElement : public GameElement
{
public:
    explicit ScriptedElement(const char* name) : scripts(this) { SetName(name); }

    const char* GetClassName() const override { return "ScriptedElement"; }
    void Render() override {}
    void Update(float) override {}
    void OnEvent(const GameEvent& event) override { scripts.OnEvent(event); }
    Scripts* GetScripts() override { return &scripts; }
    void Reset() override
    {
        GameElement::Reset();
        scripts.Reset();
    }

    // Adds a script of the event type with the commands (owned by it).
    Script* AddScript(GameEvent::Type type, std::vector<ScriptCommand*> commands,
                      ScriptCondition* condition = nullptr);

    Scripts scripts;
};

} // namespace ScriptTest
