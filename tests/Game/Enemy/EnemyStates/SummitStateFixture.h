#pragma once
// The summit boss's states in the arena, run on a stand-in of the boss's
// type (so its class tuning) without a figure: it records the decisions
// handed back to it and the events it is sent. The camera shake is read
// from the image-space parameters (their maximum at 1); tuning, the wind
// system's barrier and wind a test changes are given back afterwards.

#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/ScriptParameter.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Game/Enemy/EnemyStates/EnemyStateFixture.h"
#include "tools/Builders/ColbinWriter.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class SummitStandIn : public DecidingEnemy
{
public:
    SummitStandIn() : DecidingEnemy(EnemySettings::ENEMY_SUMMITBOSS) {}
    void OnEvent(const GameEvent& event) override
    {
        const bool real = event.parameter.GetType() == ScriptParameter::TYPE_FLOAT;
        events.emplace_back(event.type, real ? event.parameter.GetFloat() : 0.0f);
        DecidingEnemy::OnEvent(event);
    }
    int Count(GameEvent::Type type) const
    {
        int count = 0;
        for (const auto& [seen, value] : events)
            count += seen == type ? 1 : 0;
        return count;
    }
    // The value of the last such event; 0 without one.
    float LastValue(GameEvent::Type type) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->first == type)
                return it->second;
        return 0.0f;
    }

    std::vector<std::pair<GameEvent::Type, float>> events;
};

class SummitStateTest : public EnemyArena
{
protected:
    using M = EnemyStateMachine;

    SummitStateTest()
    {
        boss = Spawn<SummitStandIn>(Vector3(0.0f, 3.0f, 0.0f));
        for (M::State state : {M::STATE_STRAFE, M::STATE_SWOOP, M::STATE_WINDBLOW, M::STATE_SMASH_MELEE,
                               M::STATE_LIGHTNING_SUMMIT, M::STATE_SUMMIT_DEATH})
            boss->stateMachine->CreateState(state, boss);
        VisualFxImageSpace::Instance().Init();
        VisualFxImageSpace::Instance().GetParameters()->global->maxShakeStrength = 1.0f;
    }
    ~SummitStateTest() override
    {
        // The states leave before the world they live in.
        made.clear();
        for (const std::unique_ptr<CollisionObject>& block : blocks)
            Physics::Instance().RemoveCollisionObject(block.get());
        blocks.clear();
        for (const std::unique_ptr<StaticTriangleMesh>& floor : floors)
            Physics::Instance().RemoveStaticTriangleMesh(floor.get());
        floors.clear();
        blockShapes.clear();
        VisualFxImageSpace::Instance().Exit();
        WindSystem& wind = WindSystem::Instance();
        wind.DeactivateWindBarrier();
        wind.SetWindBarrierVariables(Vector2(0.0f, 0.0f), 0.0f);
        wind.currentWindStrength = windStrengthBefore;
        wind.direction = windDirectionBefore;
        EnemyClassParameters* tuning = EnemySettings::Instance().GetClassParameters(EnemySettings::ENEMY_SUMMITBOSS);
        for (auto it = changedTuning.rbegin(); it != changedTuning.rend(); ++it)
            tuning->SetValue(it->first, it->second);
    }

    void Tune(EnemyClassParameter which, float value)
    {
        EnemyClassParameters* tuning = EnemySettings::Instance().GetClassParameters(EnemySettings::ENEMY_SUMMITBOSS);
        changedTuning.emplace_back(which, tuning->GetFloat(which));
        tuning->SetValue(which, value);
    }
    float Tuning(EnemyClassParameter which) const
    {
        return EnemySettings::Instance().GetClassParameters(EnemySettings::ENEMY_SUMMITBOSS)->GetFloat(which);
    }
    template <class S> S& StateOf(M::State state) { return *static_cast<S*>(boss->stateMachine->enemyStates[state]); }
    // Switches to the state with the record (the machine takes it) in a frame of no time.
    template <class S> S& Enter(M::State state, EnemyStateSwitchInfo* info = nullptr)
    {
        boss->stateMachine->SetStateAndRestartIfCurrentState(state, info);
        Frame(boss, 0.0f);
        return StateOf<S>(state);
    }
    void Face(float angle) { boss->SetRotation(Quaternion(Vector3::Y_AXIS, angle)); }
    // The extra camera shake as it stands.
    const Fader& Shake() const { return VisualFxImageSpace::Instance().GetParameters()->local->shakeAdditionalStrength; }
    // A box of the world's default kind (not level geometry) with its centre at the place.
    CollisionObject* AddBlock(const Vector3& centre, const Vector3& halfExtents)
    {
        blockShapes.emplace_back(PhysicsUtil::CreateCollisionShapeBox(halfExtents));
        blocks.emplace_back(PhysicsUtil::CreateCollisionObject(blockShapes.back().get()));
        blocks.back()->SetPosition(centre);
        Physics::Instance().AddCollisionObject(blocks.back().get(), false);
        return blocks.back().get();
    }

    // Level geometry: a static floor at the height, 20 square round the place.
    void AddLevelFloor(const Vector3& centre)
    {
        ColbinMesh mesh;
        mesh.AddFloor(centre.x - 10.0f, centre.z - 10.0f, centre.x + 10.0f, centre.z + 10.0f, centre.y);
        const std::vector<uint8_t> file = BuildColbin(mesh, {});
        floors.push_back(std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "summit-floor.colbin"));
        Physics::Instance().AddStaticTriangleMesh(floors.back().get());
    }

    SummitStandIn* boss = nullptr;
    std::vector<std::unique_ptr<StaticTriangleMesh>> floors;
    std::vector<std::unique_ptr<CollisionShape>> blockShapes;
    std::vector<std::unique_ptr<CollisionObject>> blocks;
    const float windStrengthBefore = WindSystem::Instance().currentWindStrength;
    const Vector2 windDirectionBefore = WindSystem::Instance().direction;
    std::vector<std::pair<EnemyClassParameter, float>> changedTuning;
};
