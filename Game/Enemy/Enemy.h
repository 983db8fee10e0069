#pragma once
// An enemy: a ghost entity that can be hit. Least form until the enemies are
// built: a position and a sphere that segments are tested against.

#include "Game/Gameplay/GhostEntity.h"
#include "Library/Math/Vector3.h"

class Enemy : public GhostEntity
{
public:
    virtual bool CanBeHit() const { return canBeHit; }
    // The enemy's own 2D overlay, drawn by the in-game state.
    virtual void Render2d() {}
    virtual Vector3 GetEntityPosition() const { return position; }
    // True when the segment passes within the radius of the position.
    virtual bool SegmentIntersectsEntity(const Vector3& start, const Vector3& end, Vector3* hit) const
    {
        const Vector3 d = end - start;
        const float lengthSqr = d.DotProduct(d);
        float t = lengthSqr > 0.0f ? (position - start).DotProduct(d) / lengthSqr : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const Vector3 closest = start + d * t;
        const Vector3 offset = position - closest;
        if (offset.DotProduct(offset) > radius * radius)
            return false;
        if (hit != nullptr)
            *hit = closest;
        return true;
    }

    Vector3 position = Vector3::ZERO;
    float radius = 1.0f;
    bool canBeHit = true;
};
