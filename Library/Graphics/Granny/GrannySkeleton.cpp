/*
 * Wraps a kit skeleton for bone lookup by index or name and for rest transforms. The object makes
 * and frees one local pose sized to the skeleton's bone count; the skeleton itself is borrowed and
 * must stay alive as long as it is queried.
 */
#include "Library/Graphics/Granny/GrannySkeleton.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Math/Matrix4.h"

#include <cstring>

GrannySkeleton::GrannySkeleton(granny_skeleton* skeleton)
    : grannySkeleton(skeleton), grannyLocalPose(GrannyNewLocalPose(GrannyGetSkeletonBoneCount(skeleton)))
{
}

GrannySkeleton::~GrannySkeleton() { GrannyFreeLocalPose(grannyLocalPose); }

int GrannySkeleton::GetBoneCount() const { return GrannyGetSkeletonBoneCount(grannySkeleton); }

const char* GrannySkeleton::GetBoneName(int bone) const { return GrannyGetBoneName(grannySkeleton, bone); }

int GrannySkeleton::GetBoneParent(int bone) const { return GrannyGetBoneParent(grannySkeleton, bone); }

void GrannySkeleton::GetBoneMatrix(int bone, Matrix4& matrix) const
{
    matrix = Matrix4::IDENTITY;
    // The identity is already written, so a bone outside the range still returns a usable matrix.
    if (bone < 0 || bone >= GetBoneCount())
        return;
    const auto* bones = reinterpret_cast<const unsigned char*>(GrannyGetSkeletonBones(grannySkeleton));
    granny_transform transform;
    // The bone size is the stride for both pointers, as transform and parent index sit in the same
    // bone record.
    GrannyBuildSkeletonRelativeTransform(GrannyLayout::BONE_SIZE, bones + GrannyLayout::BONE_LOCAL_TRANSFORM,
                                         GrannyLayout::BONE_SIZE, bones + GrannyLayout::BONE_PARENT, bone, &transform);
    float m[16];
    GrannyBuildCompositeTransform4x4(&transform, m);
    std::memcpy(matrix.entry, m, sizeof m);
}

int GrannySkeleton::FindBone(const char* name, int count) const
{
    if (name == nullptr)
        return -1;
    const int bones = GetBoneCount();
    for (int i = 0; i < bones; ++i)
    {
        const char* bone = GetBoneName(i);
        if (bone == nullptr)
            continue;
        // With count 4, "Hand" finds "HandLeft"; with -1 the whole name must match. Count 0 takes
        // the first bone that has a name.
        if (count < 0 ? std::strcmp(bone, name) == 0 : std::strncmp(bone, name, static_cast<size_t>(count)) == 0)
            return i;
    }
    return -1;
}
