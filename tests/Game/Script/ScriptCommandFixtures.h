#pragma once
// Elements and helpers for the tests of the script commands and conditions:
// an element with scripts, flags, a counter and a parameter table (each
// optional) that records the events it receives, and a fixture with a level
// and a fixed frame time.

#include "Game/Gameplay/Counter.h"
#include "Game/Gameplay/Flags.h"
#include "Game/Script/Script.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Util/Parameters.h"
#include "tests/Game/Script/ScriptTestClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ScriptTest
{

class StateElement : public ScriptedElement
{
public:
    struct Parts
    {
        bool flags = true;
        bool counter = true;
        int parameterSlots = 0;
    };

    explicit StateElement(const char* name) : StateElement(name, Parts{}) {}
    StateElement(const char* name, Parts parts) : ScriptedElement(name)
    {
        if (parts.flags)
            flags = std::make_unique<Flags>(this);
        if (parts.counter)
            counter = std::make_unique<Counter>(this);
        if (parts.parameterSlots > 0)
        {
            parameters = std::make_unique<Parameters>(parts.parameterSlots);
            parameters->SetFollowDynamicMode(false);
        }
    }

    const char* GetClassName() const override { return "StateElement"; }
    void OnEvent(const GameEvent& event) override
    {
        events.push_back(event.type);
        ScriptedElement::OnEvent(event);
    }
    Flags* GetFlags() override { return flags.get(); }
    Counter* GetCounter() override { return counter.get(); }
    Parameters* GetParameters() override { return parameters.get(); }

    // How many events of the type arrived.
    int Count(GameEvent::Type type) const
    {
        int n = 0;
        for (GameEvent::Type seen : events)
            n += seen == type ? 1 : 0;
        return n;
    }

    std::unique_ptr<Flags> flags;
    std::unique_ptr<Counter> counter;
    std::unique_ptr<Parameters> parameters;
    std::vector<GameEvent::Type> events;
};

// Another element class, for the mixed-class checks.
class OtherStateElement : public StateElement
{
public:
    using StateElement::StateElement;
    const char* GetClassName() const override { return "OtherStateElement"; }
};

class ScriptCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Journal::Clear();
        World::Instance().activeLevel = &level;
        Script::mElapsedTime = 0.5f;
    }
    void TearDown() override
    {
        World::Instance().activeLevel = nullptr;
        Script::mElapsedTime = 0.0f;
        Journal::Clear();
    }

    // Runs the command's Execute as if the owner's script ran it.
    static ScriptCommand::CommandResult RunAs(ScriptCommand& command, GameElement* owner)
    {
        Script::PushActive(nullptr, owner);
        const ScriptCommand::CommandResult result = command.Execute();
        Script::PopActive();
        return result;
    }

    static ScriptParameter Names(std::vector<std::string> names, bool multiple)
    {
        std::vector<String> list;
        for (const std::string& name : names)
            list.push_back(String(name.c_str()));
        ScriptParameter parameter;
        parameter.SetUnresolvedNames(list, multiple);
        return parameter;
    }

    Level level;
};

} // namespace ScriptTest
