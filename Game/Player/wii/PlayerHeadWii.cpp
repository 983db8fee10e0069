/*
 * Reads and replaces the orientation of a single bone in the Granny local pose of the player's
 * model.
 */
#include "Console/Kits/Animation/AnimationKit.h"
#include "Game/Player/Player.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Quaternion.h"

// Returns false and leaves `turn` as it was when there is no model, no pose or no transform for
// the bone, so a caller must check before using it.
bool Player::GetLocalBoneTurn(int bone, Quaternion& turn) const
{
    granny_local_pose* pose = model ? model->GetLocalPose() : nullptr;
    const granny_transform* transform = pose ? GrannyGetLocalPoseTransform(pose, bone) : nullptr;
    if (!transform)
        return false;
    turn = Quaternion(transform->Orientation[0], transform->Orientation[1], transform->Orientation[2],
                      transform->Orientation[3]);
    return true;
}

// Overwrites the bone's orientation instead of adding to it; a bone that cannot be reached is
// silently left out.
void Player::SetLocalBoneTurn(int bone, const Quaternion& turn)
{
    granny_local_pose* pose = model ? model->GetLocalPose() : nullptr;
    granny_transform* transform = pose ? GrannyGetLocalPoseTransform(pose, bone) : nullptr;
    if (!transform)
        return;
    transform->Orientation[0] = turn.x;
    transform->Orientation[1] = turn.y;
    transform->Orientation[2] = turn.z;
    transform->Orientation[3] = turn.w;
    // Marks the orientation as present, since Granny may otherwise skip it.
    transform->Flags |= GrannyHasOrientation;
}
