#pragma once
// The shadow arena: the enemy arena with a floor at FLOOR_HEIGHT over x
// 30..68 and z 15..48 (the four corners of the leaps and the third stage's
// place lie on it), the shadow boss's disc in place, the shield ready and up
// to eight barriers where a test puts them. The boss made here keeps the
// game events sent to it.

#include "Console/DVD/DVD.h"
#include "Game/Enemy/EnemyStates/EnemyJumpState.h"
#include "Game/Enemy/ShadowBoss.h"
#include "Game/Enemy/Shield.h"
#include "Game/GameElements/Barrier.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/GameElements/GameEvent.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Game/Enemy/ShadowBossKit.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The boss with its game events kept: type and integer payload.
class ObservedShadowBoss : public ShadowBoss
{
public:
    void OnEvent(const GameEvent& event) override
    {
        events.emplace_back(event.type, event.parameter.GetInt());
        ShadowBoss::OnEvent(event);
    }
    bool CheckStartAttack() override
    {
        ++handOvers;
        return ShadowBoss::CheckStartAttack();
    }
    bool Sent(GameEvent::Type type, int value = -1) const
    {
        for (const auto& [sent, payload] : events)
            if (sent == type && (value < 0 || payload == value))
                return true;
        return false;
    }
    std::vector<std::pair<GameEvent::Type, int>> events;
    // Times a state asked the boss to decide.
    int handOvers = 0;
};

class ShadowArena : protected ShadowBossKit::Disc, public EnemyArena
{
protected:
    static constexpr float FLOOR_HEIGHT = -23.0425587f;
    static constexpr float FLOOR_MIN_X = 30.0f;
    static constexpr float FLOOR_MAX_X = 68.0f;
    static constexpr float FLOOR_MIN_Z = 15.0f;
    static constexpr float FLOOR_MAX_Z = 48.0f;
    static inline const Color SHADOW_FLOOR_COLOUR{0.3f, 0.3f, 0.34f, 1.0f};

    ShadowArena()
    {
        DVDInit();
        {
            ScopedReportCapture quiet;
            Shield::Instance().Init();
        }
        ColbinMesh floor;
        floor.AddFloor(FLOOR_MIN_X, FLOOR_MIN_Z, FLOOR_MAX_X, FLOOR_MAX_Z, FLOOR_HEIGHT);
        AddMesh(floor);
        const float y = FLOOR_HEIGHT;
        drawnQuads.push_back({{Vector3(FLOOR_MIN_X, y, FLOOR_MIN_Z), Vector3(FLOOR_MAX_X, y, FLOOR_MIN_Z),
                               Vector3(FLOOR_MAX_X, y, FLOOR_MAX_Z), Vector3(FLOOR_MIN_X, y, FLOOR_MAX_Z)},
                              SHADOW_FLOOR_COLOUR});
        PlacePlayer(OnFloor(49.0f, 25.0f));
    }
    ~ShadowArena() override
    {
        made.clear();
        barriers.clear();
        Shield::Instance().Exit();
    }

    static Vector3 OnFloor(float x, float z) { return Vector3(x, FLOOR_HEIGHT, z); }

    // The boss standing at the place, active and seen; with its figure when asked.
    ObservedShadowBoss* Boss(const Vector3& at, bool withFigure = false)
    {
        ObservedShadowBoss* boss = Spawn<ObservedShadowBoss>(at, withFigure);
        if (withFigure)
            boss->SetStatus(GameElement::STATUS_VISIBLE, true);
        return boss;
    }
    // A blocking barrier of the parts, a box across z centred at the place, enabled, named by the boss's
    // slot.
    DestructableBarrier* AddBarrier(ShadowBoss* boss, int slot, const Vector3& at, int parts = 1)
    {
        barriers.push_back(std::make_unique<DestructableBarrier>());
        DestructableBarrier* barrier = barriers.back().get();
        const std::string name = "ShadowBarrier" + std::to_string(barriers.size());
        barrier->SetName(name.c_str());
        barrier->SetPosition(at);
        // A wall a metre to each side, two up and down, 0.2 thick, across z.
        barrier->SetScale(Vector3(1.0f, 2.0f, 0.2f));
        barrier->UpdateShape();
        barrier->effectTypes.resize(static_cast<size_t>(parts), Barrier::GROUND_BARRIER);
        barrier->parameters.SetValue(Barrier::PARAM_BLOCKING, true);
        barrier->SetStatus(GameElement::STATUS_ENABLED | GameElement::STATUS_ACTIVE, true);
        boss->barrierPointers[slot] = String(name.c_str());
        return barrier;
    }
    // A boss frame: its own update, then its figure's animations.
    void BossFrame(Enemy* boss, float dt = DT)
    {
        MeasureDistances(boss);
        boss->Update(dt);
        AnimationSystem::Instance().Update(dt);
    }
    // Runs the boss's requests, as its update would between decisions.
    static void Apply(Enemy* boss) { boss->stateMachine->Update(0.0f); }
    // The player's pending hit dropped and its life whole again.
    void ForgetPlayerHit()
    {
        PlayerStateMachine& machine = *player->stateMachine;
        delete machine.nextSwitchInfo;
        machine.nextSwitchInfo = nullptr;
        machine.nextState = machine.currentState;
        player->currentLife = Player::START_LIFE;
        player->isAlive = true;
    }
    // A boss of the third stage crouched at the place, in its jump state.
    ObservedShadowBoss* LeapingBoss(const Vector3& at, bool withFigure = false)
    {
        ObservedShadowBoss* boss = Boss(at, withFigure);
        boss->currentStage = 3;
        boss->currentState = ShadowBoss::STATE3_JUMP_FRENZY;
        boss->stateMachine->SetState(EnemyStateMachine::STATE_JUMP, nullptr);
        Apply(boss);
        EXPECT_EQ(boss->GetCurrentState(), EnemyStateMachine::STATE_JUMP);
        return boss;
    }

    std::vector<std::unique_ptr<DestructableBarrier>> barriers;

    static EnemyJumpState& JumpOf(Enemy* boss)
    {
        return *dynamic_cast<EnemyJumpState*>(
            boss->stateMachine->GetStateImplementation(EnemyStateMachine::STATE_JUMP));
    }
};
