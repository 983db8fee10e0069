#pragma once
// The render attributes of a model: its visibility by distance (level of
// detail) and whether its children are ready. Least form until the rendering
// core is built.

#include "Library/Graphics/3d/BaseAttributes.h"

class ModelAttributes : public BaseAttributes
{
public:
    const char* GetClassName() const override { return "ModelAttributes"; }

    // A negative far distance means unbounded.
    void GetVisibilityData(VisibilityFlag& flag, float& nearDist, float& farDist) const
    {
        flag = visibilityFlag;
        nearDist = nearDistance;
        farDist = farDistance;
    }
    void SetChildrenReady(bool ready) { childrenReady = ready; }

    VisibilityFlag visibilityFlag = VF_VISIBLE_ALWAYS;
    float nearDistance = 0.0f;
    float farDistance = -1.0f;
    bool childrenReady = false;
};
