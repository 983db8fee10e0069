/*
 * Sets up an enemy's body and animations, then answers questions about its turns and bones.
 * CreateFigure runs first, since it creates the enemy, looks up the sense bone and registers the
 * animation names. Bones travel as indices with -1 for none: FindHandBone may return it,
 * GetBonePosition refuses it, and GetBonePositionOrCentre then falls back to the entity position.
 */
#include "Game/Enemy/Enemy.h"

#include "Game/Character/CharacterManager.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/Matrix4.h"

#include <cstring>

void Enemy::CreateFigure(const char* library, const char* senseBone, float scale,
                         std::span<const AnimationName> names)
{
    // The library name is released after every read; the class's own is fixed.
    animLibraryName = library;
    // The qualified call bypasses overrides, so a derived Create can call CreateFigure without
    // looping back into itself.
    Enemy::Create();
    animLibraryName.Free();
    senseBoneIndex = -1;
    if (GrannyModel* body = GetModel())
    {
        if (body->GetSkeleton() != nullptr)
            senseBoneIndex = body->GetSkeleton()->FindBone(senseBone, -1);
        body->SetScale(Vector3(scale, scale, scale));
    }
    if (senseBoneIndex < 0)
        Warning("Enemy '%s': sense bone not found!", GetName());
    senseCylinderBoneIdx = senseBoneIndex;
    if (animationController == nullptr)
        return;
    for (const AnimationName& entry : names)
        animationController->AddAnimationMapping(entry.id, entry.name, entry.likelihood);
    // Idle is requested last, once the mappings it may need are in place.
    RequestAnimation(EnemyAnimationController::ANIM_IDLE, true);
}

bool Enemy::PlayAsCurrentAnimation(AnimationId id, bool force)
{
    if (animationController != nullptr)
        animationController->PlayAnimation(id, force);
    currentAnim = id;
    return true;
}

bool Enemy::IsTurnEnd(const AnimationSyncPoint* syncPoint, const AnimationSyncPointInfo* info,
                      const char* parameter) const
{
    using A = EnemyAnimationController;
    // A sync point from another model is ignored.
    if (syncPoint == nullptr || info == nullptr || info->model == nullptr || info->model != GetModel() ||
        animationController == nullptr || syncPoint->GetType() != AnimationSyncPoint::ASPT_ANIMATION_SYNC)
        return false;
    // A missing parameter counts as an empty one, because strcmp must not be given null.
    const char* said = syncPoint->GetParameter() != nullptr ? syncPoint->GetParameter() : "";
    if (std::strcmp(said, parameter) != 0)
        return false;
    const AnimationId running = animationController->GetCurrentStartAnimation();
    return running == A::ANIM_TURN_RIGHT_90 || running == A::ANIM_TURN_LEFT_90 || running == A::ANIM_TURN_180;
}

int Enemy::FindHandBone() const
{
    const GrannyModel* body = GetModel();
    if (body == nullptr || body->GetSkeleton() == nullptr || characterType < 0)
        return -1;
    // The cast would turn a negative type into a huge index, hence the check above.
    const char* hand = CharacterManager::Instance().GetHandBoneName(static_cast<unsigned>(characterType));
    return hand != nullptr ? body->GetSkeleton()->FindBone(hand, -1) : -1;
}

bool Enemy::GetBonePosition(int bone, Vector3& out) const
{
    const GrannyModel* body = GetModel();
    if (bone < 0 || body == nullptr)
        return false;
    Matrix4 posed;
    body->GetPosedBoneMatrix(bone, posed);
    // The bone's offset is turned by the enemy's rotation before the position is added: unrotated
    // at (10, 0, 0), a bone at (0, 1.5, 0) gives (10, 1.5, 0).
    out = GetPosition() + GetRotation().Rotate(posed.GetTranslation());
    return true;
}

Vector3 Enemy::GetBonePositionOrCentre(int bone) const
{
    Vector3 at;
    return GetBonePosition(bone, at) ? at : GetEntityPosition();
}
