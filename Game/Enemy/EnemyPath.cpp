/*
 * Stores a patrol path's points and answers which point is nearest, whether one is reached and
 * which comes next. The queries keep no state: the caller holds the current index and direction
 * and passes them in. A path starts with one point, and loading can resize the list but not empty
 * it.
 */
#include "Game/Enemy/EnemyPath.h"

#include "Library/Debug/Debug.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

#include <cstdio>

static FactoryRegister<GameElement, EnemyPath> registerEnemyPath("EnemyPath");

EnemyPath::EnemyPath() : points(1) {}

EnemyPath::~EnemyPath() = default;

Vector3 EnemyPath::GetPosition() const
{
    return points.empty() ? Vector3::ZERO : points[0].position;
}

void EnemyPath::SetSubPosition(const Vector3& position, unsigned index)
{
    if (index < points.size())
        points[index].position = position;
}

Vector3 EnemyPath::GetSubPosition(unsigned index) const
{
    return index < points.size() ? points[index].position : Vector3::ZERO;
}

void EnemyPath::SetSubRotation(const Quaternion& rotation, unsigned)
{
    SetRotation(rotation);
}

Quaternion EnemyPath::GetSubRotation(unsigned) const
{
    return GetRotation();
}

int EnemyPath::GetNearestPathPoint(Vector3 position) const
{
    int nearest = 0;
    float nearestDistance = 0.0f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float distance = (points[i].position - position).SquaredLength();
        // The first point seeds the minimum. An empty path gives 0, an index that PathPointReached
        // then refuses.
        if (i == 0 || distance < nearestDistance)
        {
            nearest = static_cast<int>(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

bool EnemyPath::PathPointReached(int index, Vector3 position) const
{
    if (index < 0 || static_cast<size_t>(index) >= points.size())
        return false;
    const Vector3& point = points[static_cast<size_t>(index)].position;
    const float dx = point.x - position.x;
    const float dz = point.z - position.z;
    // Height is ignored and no root is taken. With the default 1.0, an offset of 0.6 in both x and
    // z gives 0.72 and counts as reached; 0.8 in both gives 1.28 and does not.
    return dx * dx + dz * dz < pathNodeCheckDistance;
}

int EnemyPath::GetNextPathPoint(int index, bool forward, bool& forwardOut) const
{
    const int count = static_cast<int>(points.size());
    // One point: nowhere else to go.
    if (count <= 1)
    {
        forwardOut = true;
        return 0;
    }
    switch (pathMode)
    {
    case MODE_LOOP:
        forwardOut = true;
        // With 4 points, index 3 wraps to 0.
        return (index + 1) % count;
    case MODE_PINGPONG:
        if (forward)
        {
            forwardOut = true;
            if (index < count - 1)
                return index + 1;
            // The last point turns the walk around: with 4 points, index 3 going forward gives 2
            // and a backward direction.
            forwardOut = false;
            return index - 1;
        }
        if (index > 0)
            return index - 1;
        forwardOut = true;
        // Point 1 exists, since paths of one point returned above.
        return 1;
    default:
        return 0;
    }
}

void EnemyPath::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EnemyPath", name);
    GameElement::Serialize(serializer, name);
    serializer->Update("node check distance", &pathNodeCheckDistance);
    serializer->Hint("Path Mode", "combobox [loop][pingpong]");
    int mode = pathMode;
    serializer->Update("Path Mode", &mode);
    pathMode = static_cast<EnemyPathMode>(mode);
    int count = static_cast<int>(points.size());
    serializer->Update("Point Count", &count);
    // The count must be read before the positions, because the loop below runs to the list's size.
    // Added points start as copies of point 0, and a count of zero or less leaves the list as it
    // is.
    if (serializer->IsReading() && count > 0)
    {
        if (count > MAX_POINTS)
            Error("EnemyPath '%s': \"Point Count\" %d is above %d; the %d points stay\n", name ? name : "", count,
                  MAX_POINTS, static_cast<int>(points.size()));
        else
            points.resize(static_cast<size_t>(count), points[0]);
    }
    for (size_t i = 0; i < points.size(); ++i)
    {
        char key[32];
        std::snprintf(key, sizeof(key), "Position%d", static_cast<int>(i));
        serializer->Update(key, &points[i].position);
    }
    serializer->SectionEnd();
}
