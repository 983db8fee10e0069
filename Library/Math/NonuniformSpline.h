#pragma once
// Curves through a list of points: each segment is a cubic Hermite curve
// whose end tangents are the nodes' unit velocities scaled by the segment's
// length, so that uneven spacing gives no loops or speed jumps. A position is
// asked for by a parameter from 0 (first node) to 1 (last node) in proportion
// to the straight distances between nodes.

#include "Library/Math/Vector3.h"

#include <vector>

class RoundedNonuniformSpline
{
public:
    struct SplineData
    {
        Vector3 position;
        Vector3 velocity;      // unit length after building
        float distance = 0.0f; // straight length to the next node; 0 for the last
        float arcDistance = 0.0f;
    };

    RoundedNonuniformSpline() = default;
    virtual ~RoundedNonuniformSpline() = default;

    void AddNode(const Vector3& position);
    // Position only: RecomputeDistances (and BuildSpline) must follow.
    void SetNode(unsigned int index, const Vector3& position);
    void RecomputeDistances();
    // Inner nodes head from their previous toward their next neighbour.
    virtual void BuildSpline();
    void Clear();

    // Position at t; the unit direction of travel when direction is not null.
    // With flat the height is interpolated linearly between the two nodes.
    // An empty spline gives the origin.
    Vector3 GetPosition(float t, Vector3* direction = nullptr, bool flat = false) const;
    // Parameter of the curve point nearest to p (to within 0.1 of chord).
    float GetClosestPointOnSpline(const Vector3& p) const;
    // Parameter of p's projection on the line a-b (0 at a, 1 at b, not
    // clamped); 0 for a and b closer than the float epsilon.
    static float GetClosestPointOnLineSegment(const Vector3& a, const Vector3& b, const Vector3& p);

    Vector3 GetStartVelocity(unsigned int index) const;
    Vector3 GetEndVelocity(unsigned int index) const;
    unsigned int GetNodeCount() const { return static_cast<unsigned int>(nodes.size()); }
    Vector3 GetNodePosition(unsigned int index) const;
    float GetMaxDistance() const { return maxDistance; }
    const SplineData& GetNode(unsigned int index) const { return nodes[index]; }

    static Vector3 GetPositionOnCubic(const Vector3& p0, const Vector3& m0, const Vector3& p1,
                                      const Vector3& m1, float s, bool flat);
    static void GetPositionAndDirectionOnCubic(const Vector3& p0, const Vector3& m0, const Vector3& p1,
                                               const Vector3& m1, float s, Vector3& position,
                                               Vector3& direction, bool flat);

protected:
    float maxDistance = 0.0f;
    std::vector<SplineData> nodes;
};

class SmoothNonuniformSpline : public RoundedNonuniformSpline
{
public:
    // The rounded build, then three smoothing passes.
    void BuildSpline() override;
    virtual void Smooth();
};
