#pragma once
// A snow layer scrolling over the ground, faster with the wind when asked
// and turning with it; with an "Interval" it slides across once per period
// and leaves a pause before the next pass.

#include "Library/Graphics/Technique.h"

class Matrix4;
class Vector2;

class SnowDriftShader : public Technique
{
public:
    enum Parameter
    {
        SCALE = 0,
        SPEED = 1,
        INTERVAL = 2,
        DIRECTION = 3,
        WIND_SPEED_WEIGHT = 4,
        WORLD_REF_DIR = 5,
    };

    SnowDriftShader();

    bool Begin(RenderStatesBuffer* buffer) override;
    void End() override;
    bool NeedsAlphaSorting() const override { return true; }
    bool CanReceiveShadows() override { return false; }

    // The scroll speed with the wind's share.
    float CalcSpeed() const;
    // "Direction", turned by the wind's angle to "WorldRefDir" when that is set.
    Vector2 CalcDirection() const;
    // Texture matrix 0 at the game time; gaps tells whether passes leave pauses.
    Matrix4 CalcMatrix(float time, bool& gaps) const;
    // value wrapped into lower..upper; an empty or broken range gives lower.
    static float WrapInto(float value, float lower, float upper);
};
