#pragma once
// A box placed in level data for the level tools: a trigger shape limited
// to boxes, with no behaviour of its own. Nothing in the game reads it.

#include "Game/GameElements/Triggers/TriggerShape.h"

class PointCloudSampler : public TriggerShape
{
public:
    // The box only.
    static constexpr int ALLOWED_TYPES = 1;

    PointCloudSampler() : TriggerShape(ALLOWED_TYPES) {}

    const char* GetClassName() const override { return "PointCloudSampler"; }
};
