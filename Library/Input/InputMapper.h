#pragma once
// Turns numbered logical actions into controller readings. The input
// controller asks its mappers in registration order; a mapper answers
// NOT_FOUND for an action it does not know.

#include "Library/Base/Object.h"

class InputMapper : public Object
{
public:
    static constexpr float NOT_FOUND = -999999.0f;

    virtual bool StartInput(const char* name) = 0;
    virtual bool StopInput(const char* name) = 0;
    // The reading of `action` on `controller`, or NOT_FOUND.
    virtual float ReadInput(int action, int controller) = 0;
    virtual void Update(float dt) = 0;
};
