#pragma once
// What every camera offers: its view and projection matrices, its position
// and its frustum. Controllers that fill the matrices come with the camera
// system; until then they are whatever the owner sets.

#include "Library/Base/Object.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Matrix4.h"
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
    // The frustum of view x projection, planes normalised.
    Frustum CalcFrustum() const
    {
        Frustum frustum;
        frustum.FromMatrix4(viewMatrix * projectionMatrix);
        frustum.Normalize();
        return frustum;
    }

    Matrix4 viewMatrix = Matrix4::IDENTITY;
    Matrix4 projectionMatrix = Matrix4::IDENTITY;
    Vector3 position = Vector3::ZERO;
    Vector3 direction = Vector3::Z_AXIS; // where the camera looks, unit length
    unsigned applyCount = 0;
};
