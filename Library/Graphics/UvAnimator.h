#pragma once
// An animated texture transform. Least form until the rendering core is built:
// the rotation angle advances with the speed; Apply sets nothing.

#include "Library/Base/Object.h"
#include "Library/Debug/CallTrace.h"

class UvAnimator : public Object
{
public:
    const char* GetClassName() const override { return "UvAnimator"; }

    enum AnimationMode
    {
        ANIMATE_NONE = 0,
        ANIMATE_ROTATE = 1,
        ANIMATE_SCROLL = 2,
    };

    void SetMode(AnimationMode mode_) { mode = mode_; }
    void SetRotationSpeed(float speed) { rotationSpeed = speed; }
    void Update(float dt)
    {
        if (mode == ANIMATE_ROTATE)
            angle += rotationSpeed * dt;
    }
    void Apply(int) { CallTrace::Record("UvAnimator::Apply"); }

    AnimationMode mode = ANIMATE_NONE;
    float rotationSpeed = 0.0f;
    float angle = 0.0f;
};
