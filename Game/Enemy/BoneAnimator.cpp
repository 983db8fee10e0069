/*
 * Turns or pushes chosen bones of a posed model on top of its animation. AddAnimatedBone looks the
 * names up once and stores indices; Update then reads the translations of the info bones and
 * applies the entries in the order they were added. Because the reading comes first, an entry that
 * moves an info bone does not change what the others get in the same call. Entries are not
 * removed, so an index stays valid for the animator's life.
 */
#include "Game/Enemy/BoneAnimator.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"

namespace
{

int FindBone(GrannyModel* model, const char* name)
{
    if (model == nullptr || model->GetSkeleton() == nullptr || name == nullptr)
        return -1;
    return model->GetSkeleton()->FindBone(name, -1);
}

// The axis bone's parent, or -1 (with the report) when a bone is missing.
int ParentOfAxis(int bone, int axisBone, GrannyModel* model, const char* report)
{
    // A negative parent is refused too, since the axis is the line between the two bones and needs
    // both ends.
    const int parent = axisBone >= 0 && model != nullptr && model->GetSkeleton() != nullptr
                           ? model->GetSkeleton()->GetBoneParent(axisBone)
                           : -1;
    if (bone < 0 || axisBone < 0 || parent < 0)
    {
        Error("%s", report);
        return -1;
    }
    return parent;
}

// The posed translations of the axis bone and its parent, and the bone's matrix.
void PosedBones(GrannyModel* model, int bone, int axisBone, int parent, Vector3& axisAt, Vector3& parentAt,
                Matrix4& boneMatrix)
{
    Matrix4 axisMatrix, parentMatrix;
    model->GetPosedBoneMatrix(axisBone, axisMatrix);
    model->GetPosedBoneMatrix(parent, parentMatrix);
    model->GetPosedBoneMatrix(bone, boneMatrix);
    axisAt = axisMatrix.GetTranslation();
    parentAt = parentMatrix.GetTranslation();
}

// A value outside the enum is read as X.
float Coordinate(const Vector3& v, BoneAnimator::InfoboneCoordinate coordinate)
{
    switch (coordinate)
    {
    case BoneAnimator::INFOBONE_TRANSLATE_Y:
        return v.y;
    case BoneAnimator::INFOBONE_TRANSLATE_Z:
        return v.z;
    default:
        return v.x;
    }
}

} // namespace

BoneAnimator::BoneAnimator(GrannyModel* animatedModel) : model(animatedModel) {}

// A bone name that is not found does not stop the entry: it is stored with -1, and applying it
// reports an error and leaves the pose alone. An info bone that is not found counts as none.
unsigned BoneAnimator::AddAnimatedBone(const char* boneName, const char* axisBoneName, const char* infoBoneName,
                                       float speedMultiplier, Mode mode, InfoboneCoordinate coordinate,
                                       float fixedSpeed)
{
    AnimInfo info;
    info.boneIdx = FindBone(model, boneName);
    info.axisIdx = FindBone(model, axisBoneName);
    info.infoBoneIdx = infoBoneName != nullptr ? FindBone(model, infoBoneName) : -1;
    // Entries may share an info bone; emplace keeps the one already there, so it is read once per
    // update.
    if (info.infoBoneIdx >= 0)
        infoBoneMovement.emplace(info.infoBoneIdx, Vector3::ZERO);
    info.infoboneCoordinate = coordinate;
    info.speedMultiplier = speedMultiplier;
    info.mode = mode;
    info.fixedSpeed = fixedSpeed;
    info.currentValue = 0.0f;
    animatedBones.push_back(info);
    return static_cast<unsigned>(animatedBones.size() - 1);
}

// The pointer leads into the vector, and a later AddAnimatedBone may move the entries, so keep the
// index rather than the pointer.
BoneAnimator::AnimInfo* BoneAnimator::GetAnimatedBone(unsigned index)
{
    return index < animatedBones.size() ? &animatedBones[index] : nullptr;
}

void BoneAnimator::Update(float dt)
{
    if (model == nullptr)
        return;
    for (auto& [bone, movement] : infoBoneMovement)
    {
        Matrix4 posed;
        model->GetPosedBoneMatrix(bone, posed);
        movement = posed.GetTranslation();
    }
    for (AnimInfo& info : animatedBones)
    {
        const bool hasInfo = info.infoBoneIdx >= 0;
        // Without an info bone the factor is 1, which gives a steady turn.
        const float c = hasInfo ? Coordinate(infoBoneMovement[info.infoBoneIdx], info.infoboneCoordinate) : 1.0f;
        if (info.mode == MODE_ROTATE)
        {
            // The angle adds up over the frames: at speed 0.5, dt 0.1 and factor 1 it grows by
            // about 0.314, a full turn in 2 seconds. A negative coordinate turns the bone the
            // other way.
            info.currentValue += info.speedMultiplier * dt * Math::DOUBLE_PI * c;
            RotateBone(info.boneIdx, info.axisIdx, model, info.currentValue);
        }
        else if (hasInfo)
        {
            // The offset is set anew from the info bone and does not depend on dt: a coordinate of
            // 2 at scale 0.5 pushes by 1.
            info.currentValue = c * info.speedMultiplier;
            TranslateBoneAlongAxis(info.boneIdx, info.axisIdx, model, info.currentValue);
        }
        else
        {
            // Without an info bone nothing drives the push.
            info.currentValue = info.speedMultiplier * dt;
        }
    }
}

// The angle is applied to the bone's present pose, so Update passes the whole running angle and
// not the frame's step.
void BoneAnimator::RotateBone(int bone, int axisBone, GrannyModel* model, float angle)
{
    const int parent = ParentOfAxis(bone, axisBone, model, "EnemyUtil::RotateBone: illegal boneIndex\n");
    if (parent < 0)
        return;
    Vector3 pivot, parentAt;
    Matrix4 boneMatrix;
    PosedBones(model, bone, axisBone, parent, pivot, parentAt, boneMatrix);
    Vector3 axis = parentAt - pivot;
    // The axis bone and its parent must stand apart, or there is no direction to normalise.
    axis.Normalize();
    // The pivot is brought to the origin for the turn and moved back afterwards; otherwise the
    // bone would swing about the origin instead of the axis bone.
    boneMatrix.Translate(-pivot);
    boneMatrix = boneMatrix * Matrix4(Vector3::ZERO, Quaternion(axis, angle));
    boneMatrix.Translate(pivot);
    model->PoseBone(bone, boneMatrix);
}

void BoneAnimator::TranslateBoneAlongAxis(int bone, int axisBone, GrannyModel* model, float distance)
{
    const int parent =
        ParentOfAxis(bone, axisBone, model, "EnemyUtil::TranslateBoneAlongAxis: illegal boneIndex\n");
    if (parent < 0)
        return;
    Vector3 axisAt, parentAt;
    Matrix4 boneMatrix;
    PosedBones(model, bone, axisBone, parent, axisAt, parentAt, boneMatrix);
    // Away from the parent: the opposite sense of the turning axis.
    Vector3 axis = axisAt - parentAt;
    axis.Normalize();
    // The axis has unit length, so distance alone sets how far the bone moves; a negative one
    // pulls it towards the parent.
    boneMatrix.Translate(axis * distance);
    model->PoseBone(bone, boneMatrix);
}
