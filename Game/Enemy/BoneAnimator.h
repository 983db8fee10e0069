#pragma once
// Procedural motion of a model's bones: each entry turns a bone about, or
// pushes it along, the line from an axis bone to its parent, at a rate or by
// an amount an info bone's posed translation can drive (so an animation of
// the info bone steers it).

#include "Library/Math/Vector3.h"

#include <map>
#include <vector>

class GrannyModel;

class BoneAnimator
{
public:
    enum Mode
    {
        MODE_ROTATE = 0,
        MODE_TRANSLATE_AXIS = 1,
    };
    enum InfoboneCoordinate
    {
        INFOBONE_TRANSLATE_X = 0,
        INFOBONE_TRANSLATE_Y = 1,
        INFOBONE_TRANSLATE_Z = 2,
    };

    struct AnimInfo
    {
        int boneIdx = -1;
        int axisIdx = -1;
        int infoBoneIdx = -1; // -1: none
        InfoboneCoordinate infoboneCoordinate = INFOBONE_TRANSLATE_X;
        // Turns per second (turning) or scale (pushing); owners change it.
        float speedMultiplier = 0.0f;
        Mode mode = MODE_ROTATE;
        float fixedSpeed = 0.0f; // kept for the owner
        // Running angle in radians (turning) or current offset (pushing).
        float currentValue = 0.0f;
    };

    explicit BoneAnimator(GrannyModel* model);

    // The index of the new entry.
    unsigned AddAnimatedBone(const char* boneName, const char* axisBoneName, const char* infoBoneName,
                             float speedMultiplier, Mode mode, InfoboneCoordinate coordinate, float fixedSpeed);
    // Null for an index that was never handed out.
    AnimInfo* GetAnimatedBone(unsigned index);
    unsigned GetAnimatedBoneCount() const { return static_cast<unsigned>(animatedBones.size()); }
    // Once a frame, after the model's pose is computed.
    void Update(float dt);

    static void RotateBone(int bone, int axisBone, GrannyModel* model, float angle);
    static void TranslateBoneAlongAxis(int bone, int axisBone, GrannyModel* model, float distance);

private:
    std::map<int, Vector3> infoBoneMovement;
    std::vector<AnimInfo> animatedBones;
    GrannyModel* model;
};
