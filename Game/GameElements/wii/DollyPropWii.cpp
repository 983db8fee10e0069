/*
 * Turns one bone of the model's Granny local pose part of the way towards a target rotation,
 * writing the result back into the pose.
 */
#include "Console/Kits/Animation/AnimationKit.h"
#include "Game/GameElements/DollyProp.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Quaternion.h"

void DollyProp::BlendBoneOrientation(int bone, const Quaternion& target, float weight)
{
    granny_local_pose* pose = model != nullptr ? model->GetLocalPose() : nullptr;
    granny_transform* transform = pose != nullptr ? GrannyGetLocalPoseTransform(pose, bone) : nullptr;
    // Without a model, a pose or a transform for this bone, the call does nothing.
    if (transform == nullptr)
        return;
    const Quaternion current(transform->Orientation[0], transform->Orientation[1], transform->Orientation[2],
                             transform->Orientation[3]);
    const Quaternion blended = current.Slerp(target, weight);
    transform->Orientation[0] = blended.x;
    transform->Orientation[1] = blended.y;
    transform->Orientation[2] = blended.z;
    transform->Orientation[3] = blended.w;
    // Granny treats a component without its flag as identity, so a bone that had no orientation
    // before would ignore the blended one.
    transform->Flags |= GrannyHasOrientation;
}
