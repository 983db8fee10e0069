#pragma once
// A game element for tests: it records what the container and events do to
// it in a shared log, and can run a hook from its Update or OnEvent.

#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"

#include <functional>
#include <string>
#include <vector>

namespace ElementTest
{

class RecordingElement : public GameElement
{
public:
    explicit RecordingElement(const char* name, std::vector<std::string>* log_ = nullptr, int priority_ = 15)
        : log(log_), priority(priority_)
    {
        SetName(name);
    }

    const char* GetClassName() const override { return "RecordingElement"; }
    void Render() override { Record("Render"); }
    void Update(float) override
    {
        Record("Update");
        if (onUpdate)
            onUpdate();
    }
    void OnEvent(const GameEvent& event) override
    {
        events.push_back(event);
        Record("Event " + std::to_string(static_cast<int>(event.type)));
        if (onEvent)
            onEvent(event);
    }
    int GetPriority() const override { return priority; }

    void Record(const std::string& what)
    {
        if (log != nullptr)
            log->push_back(std::string(GetName() != nullptr ? GetName() : "?") + " " + what);
    }

    std::vector<std::string>* log;
    int priority;
    std::vector<GameEvent> events;
    std::function<void()> onUpdate;
    std::function<void(const GameEvent&)> onEvent;
};

} // namespace ElementTest
