#pragma once
// A path a level designer lays out for an element: a rounded spline whose
// control points are stored in the owner's settings, that grows and shrinks
// when the point count is changed in the editor, measures distances along
// itself by arc length and tells its owner each time a mover passes one of
// its points. Points are numbered from 1 in the settings and in the events.
// Elements of the engine hold it; the editor's EditableSpline builds on it.

#include "Library/Base/Object.h"
#include "Library/Math/NonuniformSpline.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

class GameElement;

class ElementSpline : public Object, public RoundedNonuniformSpline
{
public:
    // More points than this in settings are taken as corrupt data.
    static constexpr int MAX_POINTS = 4096;
    // New points continue the path this far apart.
    static constexpr float NEW_POINT_SPACING = 3.0f;

    ElementSpline(GameElement* owner, bool firstSplinePointIsOwnerPosition, const Vector3& offsetToOwnerPosition,
                   const Vector3& defaultOrientation);

    const char* GetClassName() const override { return "ElementSpline"; }
    // The name argument is not used: the keys stand in the owner's section.
    void Serialize(Serializer* serializer, const char* name) override;

    // The point at the fraction t of the path and, when asked, the unit direction there.
    Vector3 GetPosition(float t, Vector3* direction = nullptr) const;

    // The node count; an owner-anchored spline without nodes has its owner as one point.
    unsigned GetPointCount() const;
    // Outside the nodes: the zero vector (the anchored pseudo-point excepted).
    Vector3 GetPoint(unsigned index) const;
    // Point 0 of an anchored spline moves the owner; an index outside the nodes writes no node.
    void SetPoint(unsigned index, const Vector3& point);
    // Continues the path in a straight line.
    void AddPoints(int count);
    // Removes the last points; more than there are empties the spline.
    void RemovePoints(int count);

    float GetTotalArcLength() const;
    // The arc length from node i to node i + 1; 0 outside.
    float GetArcLength(unsigned index) const;
    // The segment the arc distance lies in.
    int DetermineArcIndex(float distance) const;
    // Tells the owner of the points passed between two arc distances.
    void TriggerPathNodeEvent(float from, float to);

    String splineName;
    Color splineColor = Color::CYAN;
    GameElement* owner;
    Vector3 offsetToOwnerPosition;
    Vector3 defaultOrientation;
    bool firstSplinePointIsOwnerPosition;
    // Sample the path as straight segments.
    bool forceLinear = false;

private:
    Vector3 GetOwnerPosition() const;
    // Points are numbered from 1.
    void SendPathNodeReached(int point);
    void Rebuild();
};
