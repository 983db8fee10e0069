#pragma once
// An enemy: a ghost entity that can be hit. Least form until the enemies are
// built: the ghost entity's own operations answered from a position and a
// sphere that segments are tested against.

#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStateMachine.h"
#include "Game/Gameplay/GhostEntity.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Parameters.h"

class CharacterSoundController;
class EnemyAnimationController;
class GrannyModel;

class Enemy : public GhostEntity
{
public:
    Enemy() : GhostEntity(ENTITY_ENEMY) {}
    bool CanBeHit() const override { return canBeHit && GhostEntity::CanBeHit(); }
    virtual EnemySettings::EnemyType GetType() const { return type; }
    // Least form until the enemies are built: the running state becomes the requested one; a dead enemy stays dead.
    virtual bool SetState(EnemyStateMachine::State state, EnemyStateSwitchInfo* info)
    {
        delete info;
        if (stateMachine.currentState != EnemyStateMachine::STATE_DEATH)
            stateMachine.currentState = state;
        return true;
    }
    // Least form until the enemies are built: counts the finishing moves begun on the enemy.
    virtual void FinishingMoveStarted() { ++finishingMoves; }
    // Least form until the enemies are built: the last event is kept.
    void SendEventToCurrentState(const EnemyStateEvent& event) { lastEvent = event; ++eventsSent; }
    bool IsAlive() const { return currentLife > 0.0f; }
    float GetOrientationAngleY() const { return orientationAngleY; }
    // The animated model, not owned; null until the enemy has one.
    GrannyModel* GetModel() const { return model; }
    // Least answers until the enemies are built: never interesting, the head at the position.
    virtual bool IsDoingSomethingInteresting() const { return false; }
    Vector3 GetHeadPosition() const { return position; }
    // The enemy's own 2D overlay, drawn by the in-game state.
    virtual void Render2d() {}
    Vector3 GetEntityPosition() const override { return position; }
    Quaternion GetEntityRotation() const override { return Quaternion::IDENTITY; }
    Vector3 GetEntityBasePosition() const override { return position; }
    void SetEntityBasePosition(const Vector3& base) override { position = base; }
    void OnRippable() override {}
    // True when the segment passes within the radius of the position.
    bool SegmentIntersectsEntity(const Vector3& start, const Vector3& end, Vector3* hit) const override
    {
        const Vector3 d = end - start;
        const float lengthSqr = d.DotProduct(d);
        float t = lengthSqr > 0.0f ? (position - start).DotProduct(d) / lengthSqr : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const Vector3 closest = start + d * t;
        const Vector3 offset = position - closest;
        if (offset.DotProduct(offset) > radius * radius)
            return false;
        if (hit != nullptr)
            *hit = closest;
        return true;
    }

    Vector3 position = Vector3::ZERO;
    float radius = 1.0f;
    bool canBeHit = true;
    EnemySettings::EnemyType type = EnemySettings::ENEMY_UNKNOWN;
    GrannyModel* model = nullptr;
    // 1 normal, 0 held still.
    float movementFactor = 1.0f;
    float orientationAngleY = 0.0f;
    EnemyStateMachine stateMachine;
    int finishingMoves = 0;
    EnemyStateEvent lastEvent;
    int eventsSent = 0;

    // Least forms until the enemies are built: the controllers a hold on the player drives (not owned), and the instance table.
    Parameters* GetParameters() { return &parameters; }
    EnemyAnimationController* animationController = nullptr;
    CharacterSoundController* soundController = nullptr;
    Parameters parameters{INSTANCE_PARAMETER_COUNT};
    static constexpr int INSTANCE_PARAMETER_COUNT = 32;
};
