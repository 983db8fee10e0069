// 2,000 elements with a trigger-enter script (the condition "triggered by the
// player", a flag toggled and a counter increased on the element), sent the
// player's trigger event through their script lists, against the same three
// operations called directly; and the dispatch against the 1/30 s frame.

#include "Game/Gameplay/Counter.h"
#include "Game/Gameplay/Flags.h"
#include "Game/Player/Player.h"
#include "Game/Script/Script.h"
#include "Game/Script/ScriptCommands/CommandChangeCounter.h"
#include "Game/Script/ScriptCommands/CommandSetFlag.h"
#include "Game/Script/ScriptConditions/ConditionTriggeredBy.h"
#include "Game/Script/Scripts.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int kScriptedElements = 2000;
constexpr float kScriptFrameTime = 1.0f / 30.0f;

// Rendering and updating do nothing, so the work measured here is an event passing through the
// element's own script list. The scripts, flags and counter are each built with a pointer to this
// element.
class ScriptedBenchElement : public GameElement
{
public:
    ScriptedBenchElement() : scripts(this), flags(this), counter(this) {}
    const char* GetClassName() const override { return "ScriptedBenchElement"; }
    void Render() override {}
    void Update(float) override {}
    void OnEvent(const GameEvent& event) override { scripts.OnEvent(event); }
    Scripts* GetScripts() override { return &scripts; }
    Flags* GetFlags() override { return &flags; }
    Counter* GetCounter() override { return &counter; }

    Scripts scripts;
    Flags flags;
    Counter counter;
};

// Holds the level, the player and the scripted elements that both ways of running work on. It
// points global state at its own members and clears it on destruction, so only one scene may be
// alive at a time.
class ScriptScene
{
public:
    ScriptScene()
    {
        World::Instance().activeLevel = &level;
        Player::singletonPointer = &player;
        // Direct compares this parameter with the player singleton, so both have to refer to the
        // same player object.
        entered.SetGameElement(&player);
        elements.reserve(kScriptedElements);
        for (int i = 0; i < kScriptedElements; ++i)
        {
            // Allocated singly, so the address handed to the scripts, flags and counter stays the
            // same while the list is filled.
            auto element = std::make_unique<ScriptedBenchElement>();
            auto* script = new Script();
            script->SetEventType(GameEvent::TYPE_TRIGGERENTER);
            auto* byPlayer = new ConditionTriggeredBy();
            byPlayer->triggeredByObject.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
            script->SetCondition(byPlayer);
            auto* toggle = new CommandSetFlag();
            toggle->setOrClear.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
            // The same flag number that Direct toggles, so both ways change the same state.
            toggle->flagToSet.SetInt(1);
            script->AddCommand(toggle);
            script->AddCommand(new CommandChangeCounter());
            element->scripts.AddScript(script);
            elements.push_back(std::move(element));
        }
    }
    ~ScriptScene()
    {
        // Members are destroyed after this body. Clearing here lets the elements and their scripts
        // go while the player and level pointers are still set.
        elements.clear();
        Player::singletonPointer = nullptr;
        World::Instance().activeLevel = nullptr;
    }
    ScriptScene(const ScriptScene&) = delete;
    ScriptScene& operator=(const ScriptScene&) = delete;

    void Dispatch()
    {
        const GameEvent event(GameEvent::TYPE_TRIGGERENTER, entered);
        for (auto& element : elements)
            element->OnEvent(event);
    }

    // The condition's test and the two changes, without the script system.
    void Direct()
    {
        const GameEvent event(GameEvent::TYPE_TRIGGERENTER, entered);
        for (auto& element : elements)
        {
            // The event built above is an enter event carrying the player, so the test passes for
            // every element and both changes below run 2,000 times a pass.
            const bool byPlayer = event.type >= GameEvent::TYPE_TRIGGERENTER &&
                                  event.type <= GameEvent::TYPE_TRIGGERINSIDE &&
                                  event.parameter.GetGameElement() == Player::singletonPointer;
            if (!byPlayer)
                continue;
            // Nothing resets the state between passes: the flag alternates and the counter grows
            // by one each time, while the amount of work stays the same.
            element->flags.SetFlag(1, !element->flags.GetFlag(1));
            element->counter.Set(element->counter.Get() + 1u);
        }
    }

    Level level;
    Player player;
    ScriptParameter entered;
    std::vector<std::unique_ptr<ScriptedBenchElement>> elements;
};

void BM_ScriptDispatch_vs_DirectCalls(benchmark::State& state)
{
    // Declared before the scene, so it is destroyed after it and covers both the building and the
    // release of the elements.
    BenchMemory memory(BenchMemory::HOST);
    ScriptScene scene;
    RunPair(
        state, [&] { scene.Dispatch(); }, [&] { scene.Direct(); });
    state.SetItemsProcessed(state.iterations() * kScriptedElements);
}
BENCHMARK_PAIR(BM_ScriptDispatch_vs_DirectCalls)->Unit(benchmark::kMicrosecond);

void BM_ScriptDispatch_vs_Frame(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    ScriptScene scene;
    // The budget of 1/30 s is about 33.3 ms, or roughly 16.7 microseconds for each of the 2,000
    // elements.
    RunAgainstBudget(state, kScriptFrameTime, [&] { scene.Dispatch(); });
    state.SetItemsProcessed(state.iterations() * kScriptedElements);
}
BENCHMARK_PAIR(BM_ScriptDispatch_vs_Frame)->Unit(benchmark::kMicrosecond);

} // namespace
