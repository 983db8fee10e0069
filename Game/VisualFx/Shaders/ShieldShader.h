#pragma once
// Shields: two texture layers scrolling with game time, added to the frame
// by their alpha times "Color"'s alpha.

#include "Library/Graphics/Technique.h"

class ShieldShader : public Technique
{
public:
    enum Parameter
    {
        DIR0 = 0,
        DIR1 = 1,
        FOG = 2, // read by nothing
        COLOR = 3,
    };

    ShieldShader();

    bool Begin(RenderStatesBuffer* buffer) override;
    void End() override;
    bool NeedsAlphaSorting() const override { return true; }
    bool CanReceiveShadows() override { return false; }
};
