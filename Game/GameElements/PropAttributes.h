#pragma once
// The lighting and material set-up a prop model is drawn with. Least form
// until the props are built: it keeps the technique it is given.

#include "Library/Graphics/3d/BaseAttributes.h"

class PropAttributes : public BaseAttributes
{
public:
    const char* GetClassName() const override { return "PropAttributes"; }
    float GetDistanceToPointSqr(const Vector3&) const override { return 0.0f; }
};
