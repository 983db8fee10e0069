/*
 * Edits, stores and measures a path made of the base spline's nodes. Edits that leave nodes behind
 * end in Rebuild, which recomputes the arc distances and then builds the spline; the length and
 * segment queries and the point events read those stored distances. Serialize carries the count
 * and every point when it works on disk, but otherwise only the count, and lets AddPoints or
 * RemovePoints bring the nodes to it. TriggerPathNodeEvent turns a mover's step between two arc
 * distances into events for the owner.
 */
#include "Library/GameElements/ElementSpline.h"

#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/Serializer.h"
#include "Library/Main/SerializerUtil.h"

#include <cstdio>

ElementSpline::ElementSpline(GameElement* owner_, bool firstSplinePointIsOwnerPosition_,
                               const Vector3& offsetToOwnerPosition_, const Vector3& defaultOrientation_)
    : owner(owner_), offsetToOwnerPosition(offsetToOwnerPosition_), defaultOrientation(defaultOrientation_),
      firstSplinePointIsOwnerPosition(firstSplinePointIsOwnerPosition_)
{
}

Vector3 ElementSpline::GetOwnerPosition() const
{
    return owner != nullptr ? owner->GetPosition() : Vector3::ZERO;
}

void ElementSpline::Rebuild()
{
    RecomputeDistances();
    BuildSpline();
}

Vector3 ElementSpline::GetPosition(float t, Vector3* direction) const
{
    return RoundedNonuniformSpline::GetPosition(t, direction, forceLinear);
}

unsigned ElementSpline::GetPointCount() const
{
    // The pseudo-point exists only for callers of GetPointCount and GetPoint. Serialize uses
    // GetNodeCount, so it is never stored.
    if (firstSplinePointIsOwnerPosition && nodes.empty())
        return 1;
    return GetNodeCount();
}

Vector3 ElementSpline::GetPoint(unsigned index) const
{
    if (firstSplinePointIsOwnerPosition && nodes.empty())
        return GetOwnerPosition();
    // Editor handles pass any index.
    return index < nodes.size() ? nodes[index].position : Vector3::ZERO;
}

void ElementSpline::SetPoint(unsigned index, const Vector3& point)
{
    // Comes before the range check because an anchored spline without nodes still has to move its
    // owner.
    if (firstSplinePointIsOwnerPosition && index == 0 && owner != nullptr)
        owner->SetPosition(point);
    if (index >= nodes.size())
        return;
    nodes[index].position = point;
    Rebuild();
}

void ElementSpline::AddPoints(int count)
{
    if (count <= 0)
        return;
    // The starting node counts as one of the requested points. AddPoints(3) on an empty spline
    // places this node and then two more, 3 and 6 units from it along the default orientation.
    if (nodes.empty())
    {
        AddNode(GetOwnerPosition() + offsetToOwnerPosition);
        --count;
    }
    // Taken once before the loop, which is why the loop multiplies the spacing by i + 1. At least
    // one node exists by now, so the index cannot wrap below zero.
    const Vector3 last = GetPoint(GetNodeCount() - 1);
    Vector3 direction = defaultOrientation;
    // A single node gives no direction, so the default orientation stands; from two nodes on, the
    // new points follow the direction at the path's end.
    if (GetNodeCount() >= 2)
        GetPosition(1.0f, &direction);
    direction.Normalize();
    for (int i = 0; i < count; ++i)
        AddNode(last + direction * (NEW_POINT_SPACING * static_cast<float>(i + 1)));
    Rebuild();
}

void ElementSpline::RemovePoints(int count)
{
    if (count <= 0)
        return;
    if (static_cast<unsigned>(count) >= nodes.size())
    {
        Clear();
        return;
    }
    nodes.resize(nodes.size() - static_cast<size_t>(count));
    Rebuild();
}

float ElementSpline::GetTotalArcLength() const
{
    return nodes.size() <= 1 ? 0.0f : nodes.back().arcDistance;
}

float ElementSpline::GetArcLength(unsigned index) const
{
    if (nodes.size() < 2 || index >= nodes.size() - 1)
        return 0.0f;
    return nodes[index + 1].arcDistance - nodes[index].arcDistance;
}

int ElementSpline::DetermineArcIndex(float distance) const
{
    if (nodes.size() <= 1)
        return 0;
    // The comparison is strict, so a distance exactly on a node belongs to the segment that starts
    // there. With nodes at 0, 3 and 6, distance 3 gives segment 1; a distance past the end, such
    // as 7, also gives the last segment, 1.
    for (size_t i = 1; i < nodes.size(); ++i)
        if (distance < nodes[i].arcDistance)
            return static_cast<int>(i) - 1;
    return static_cast<int>(nodes.size()) - 2;
}

void ElementSpline::SendPathNodeReached(int point)
{
    ScriptParameter parameter;
    parameter.SetInt(point);
    // Uses the owner unchecked and relies on the null test in TriggerPathNodeEvent.
    owner->OnEvent(GameEvent(GameEvent::TYPE_PATH_NODE_REACHED, parameter));
}

void ElementSpline::TriggerPathNodeEvent(float from, float to)
{
    if (owner == nullptr)
        return;
    // Started, or jumped back to the beginning: the first point, then the
    // points passed since the beginning, as a step from 0 would tell them.
    if ((from <= 0.0f && to > 0.0f) || to < from)
    {
        // Sent separately because a first node at distance 0 fails the loop's strict comparison
        // with from.
        SendPathNodeReached(1);
        from = 0.0f;
    }
    // The start is excluded and the end included, so steps that join tell each point once: with a
    // node at 3, the step from 1 to 3 reports it and the step from 3 to 5 does not.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (from < nodes[i].arcDistance && nodes[i].arcDistance <= to)
            SendPathNodeReached(static_cast<int>(i) + 1);
}

void ElementSpline::Serialize(Serializer* serializer, const char*)
{
    serializer->Update("Force Linear", &forceLinear);
    int count = static_cast<int>(GetNodeCount());
    const bool toDisk = serializer->IsSerializingToDisk();
    if (toDisk)
    {
        serializer->Update("Spline Point Count", &count);
    }
    else
    {
        // Several splines of one element show apart in the editor.
        String key("Spline Point Count ");
        key += splineName;
        serializer->Update(key.c_str(), &count);
    }
    if (count < 0 || count > MAX_POINTS)
    {
        String reader;
        reader.Format("Spline '%s'", splineName.c_str());
        ReportInvalidCount(serializer, reader.c_str(), "Spline Point Count", count,
                           serializer->IsReading() && toDisk ? "it keeps no points" : "it keeps its points");
        // A bad count read from disk leaves the spline empty; in the other cases the present node
        // count makes the edit below change nothing.
        count = serializer->IsReading() && toDisk ? 0 : static_cast<int>(GetNodeCount());
    }

    char key[32];
    if (!toDisk)
    {
        // Only the difference is applied, so existing points keep their positions: a count of 5
        // with 3 nodes adds two at the end.
        const int have = static_cast<int>(GetNodeCount());
        if (count > have)
            AddPoints(count - have);
        else if (count < have)
            RemovePoints(have - count);
        return;
    }
    if (serializer->IsReading())
    {
        Clear();
        nodes.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            Vector3 point = Vector3::ZERO;
            std::snprintf(key, sizeof(key), "Point %d", i + 1);
            serializer->Update(key, &point);
            AddNode(point);
        }
        // Building needs at least one node, so a count of 0 stops after the distances.
        RecomputeDistances();
        if (!nodes.empty())
            BuildSpline();
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        Vector3 point = GetPoint(static_cast<unsigned>(i));
        std::snprintf(key, sizeof(key), "Point %d", i + 1);
        serializer->Update(key, &point);
    }
}
