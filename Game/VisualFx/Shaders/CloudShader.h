#pragma once
// Cloud layers: the texture turns about its origin at "Speed" degrees per
// second of game time, blended over the sky.

#include "Library/Graphics/Technique.h"

class Matrix4;

class CloudShader : public Technique
{
public:
    enum Parameter
    {
        SPEED = 0,
        FOG = 1, // read by nothing
    };

    CloudShader();

    bool Begin(RenderStatesBuffer* buffer) override;
    void End() override;
    bool NeedsAlphaSorting() const override { return true; }
    bool CanReceiveShadows() override { return false; }

    // The turn after the given game time.
    Matrix4 CalcRotation(float time) const;
};
