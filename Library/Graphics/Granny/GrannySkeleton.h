#pragma once
// The kit skeleton of a model template and the one local pose that all
// instances of the template share: scratch space, valid from a model's
// sampling to the end of that model's update.

#include "Library/Base/Uncopyable.h"

struct granny_local_pose;
struct granny_skeleton;
class GrannyModel;
class Matrix4;

class GrannySkeleton : public Uncopyable
{
public:
    explicit GrannySkeleton(granny_skeleton* skeleton);
    ~GrannySkeleton() override;

    int GetBoneCount() const;
    const char* GetBoneName(int bone) const;
    int GetBoneParent(int bone) const; // -1 for a root or a bone outside
    // The bone's rest transform relative to the skeleton root; the identity
    // for a bone outside the skeleton.
    void GetBoneMatrix(int bone, Matrix4& matrix) const;
    // The first bone whose name equals `name` (count -1) or whose first
    // `count` characters do; -1 if none.
    int FindBone(const char* name, int count = -1) const;

    granny_skeleton* GetGrannySkeleton() const { return grannySkeleton; }
    granny_local_pose* GetLocalPose() const { return grannyLocalPose; }

    GrannyModel* localPoseOwner = nullptr;

private:
    granny_skeleton* grannySkeleton;
    granny_local_pose* grannyLocalPose;
};
