#pragma once
// Base of the view and projection controllers a camera takes. Least form until
// the camera system is built.

#include "Library/Base/Object.h"

class CameraController : public Object
{
public:
    const char* GetClassName() const override { return "CameraController"; }

    virtual void Update(float) {}
};
