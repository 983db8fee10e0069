/*
 * Carries an enemy along by the motion and rotation of its model's animation. The motion is scaled
 * by movementFactor, turned by the enemy's rotation and added to its position; the turn comes
 * last, so this frame's step still uses the old heading.
 */
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"

void Enemy::UseTranslationAndRotationFromAnim(bool keepRotation)
{
    const GrannyModel* body = GetModel();
    if (body == nullptr)
        return;
    const Vector3 motion = body->GetVdaMotion() * movementFactor;
    const Vector3 moved = GetRotation().Rotate(motion);
    const State running = GetCurrentState();
    if (EnemySettings::Instance().GetClassParameters(this)->GetBool(PARAM_IS_PHYSICAL) &&
        (running == EnemyStateMachine::STATE_HIT || running == EnemyStateMachine::STATE_DEATH))
    {
        // A blocked step ends the whole call, so the animation's turn is dropped with it.
        const float length = moved.Length();
        if (length > 0.0f && !CanMoveInDirection(moved, length))
            return;
    }
    Vector3 at = GetPosition() + moved;
    const EnemySettings::EnemyType kind = GetType();
    if (kind == EnemySettings::ENEMY_WALLBOSS || kind == EnemySettings::ENEMY_WALLBOSS2 ||
        kind == EnemySettings::ENEMY_PASSBOSS)
        at.y += motion.y;
    else
        yOffset += motion.y;
    SetPosition(at);
    if (!keepRotation)
    {
        // Only the yaw of the animation's rotation counts: its turned forward axis is measured
        // about Y and added to the enemy's own yaw.
        const float turn = Math::GetAngleY(body->GetVdaRotation() * Vector3(0.0f, 0.0f, 1.0f));
        SetRotation(Quaternion(Vector3(0.0f, 1.0f, 0.0f), GetOrientationAngleY() + turn));
    }
}
