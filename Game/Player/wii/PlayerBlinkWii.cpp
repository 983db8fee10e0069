/*
 * Turns the eyelid bones of a model by writing into its Granny local pose, on top of the
 * orientation found there.
 */
#include "Console/Kits/Animation/AnimationKit.h"
#include "Game/Player/PlayerBlink.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"

void PlayerBlink::RotateLids(GrannyModel* model)
{
    granny_local_pose* pose = model->GetLocalPose();
    for (const EyeData& eye : eyesData)
    {
        const int bones[2] = {eye.topBone, eye.bottomBone};
        const float angles[2] = {eye.topAngle, eye.bottomAngle};
        for (int lid = 0; lid < 2; ++lid)
        {
            granny_transform* transform = GrannyGetLocalPoseTransform(pose, bones[lid]);
            // A lid without a transform is passed over and the others still turn.
            if (!transform)
                continue;
            const Quaternion current(transform->Orientation[0], transform->Orientation[1], transform->Orientation[2],
                                     transform->Orientation[3]);
            // The turn is added to the current one, so a second call on the same pose would turn
            // the lids further. A factor of 0.5 and an angle of 0.8 give 0.4 about Z.
            const Quaternion turned = current * Quaternion(Vector3::Z_AXIS, currentFactor * angles[lid]);
            transform->Orientation[0] = turned.x;
            transform->Orientation[1] = turned.y;
            transform->Orientation[2] = turned.z;
            transform->Orientation[3] = turned.w;
            // Granny may take the orientation for identity while this flag is unset.
            transform->Flags |= GrannyHasOrientation;
        }
    }
}
