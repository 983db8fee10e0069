#pragma once
// What every camera offers: applying its matrices and its frustum. Least form
// until the camera system is built.

#include "Library/Base/Object.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Vector3.h"

class BaseCamera : public Object
{
public:
    const char* GetClassName() const override { return "BaseCamera"; }

    void Apply()
    {
        CallTrace::Record("BaseCamera::Apply");
        ++applyCount;
    }
    Frustum CalcFrustum() const { return Frustum(); }

    Vector3 position = Vector3::ZERO;
    unsigned applyCount = 0;
};
