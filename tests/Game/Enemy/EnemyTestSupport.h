#pragma once
// A plain enemy for tests of the player and the level: a sphere that
// segments are tested against, hittable while a flag says so, and a record
// of the finishing moves and state events it was sent.

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyStates/EnemyBaseState.h"

#include <vector>

class SphereEnemy : public Enemy
{
public:
    // Stands in for the running state and keeps the events it hears.
    class ListeningState : public EnemyBaseState
    {
    public:
        using EnemyBaseState::EnemyBaseState;
        void OnEvent(const EnemyStateEvent& event) override { events.push_back(event.code); }
        const char* GetStateName() const override { return "ListeningState"; }
        std::vector<int> events;
    };

    SphereEnemy()
    {
        EnemyStateMachine& machine = *stateMachine;
        listener = new ListeningState(this, &machine);
        delete machine.enemyStates[EnemyStateMachine::STATE_IDLE];
        machine.enemyStates[EnemyStateMachine::STATE_IDLE] = listener;
        machine.state = listener;
        SetStatus(STATUS_ACTIVE, true);
    }

    bool CanBeHit() const override { return hittable && GhostEntity::CanBeHit(); }
    void FinishingMoveStarted() override { ++finishingMoves; }
    bool SegmentIntersectsEntity(const Vector3& start, const Vector3& end, Vector3* hit) const override
    {
        const Vector3 centre = GetPosition();
        const Vector3 d = end - start;
        const float lengthSqr = d.DotProduct(d);
        float t = lengthSqr > 0.0f ? (centre - start).DotProduct(d) / lengthSqr : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const Vector3 closest = start + d * t;
        const Vector3 offset = centre - closest;
        if (offset.DotProduct(offset) > radius * radius)
            return false;
        if (hit != nullptr)
            *hit = closest;
        return true;
    }
    size_t EventsHeard() const { return listener->events.size(); }
    void ForgetEvents() { listener->events.clear(); }

    float radius = 1.0f;
    bool hittable = true;
    int finishingMoves = 0;
    ListeningState* listener;
};
