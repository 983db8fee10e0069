#pragma once
// A patrol path: an ordered list of points an enemy walks along, linked to
// the enemy through its "Path" element pointer. The editor moves the points
// as the element's sub-objects. It does nothing per frame and draws nothing.

#include "Library/GameElements/GameElement.h"

#include <vector>

class EnemyPath : public GameElement
{
public:
    enum EnemyPathMode : int
    {
        MODE_LOOP = 0,
        MODE_PINGPONG = 1,
    };

    struct EnemyPathPoint
    {
        Vector3 position = Vector3::ZERO;
    };

    // More points than any path needs; a larger count in a file is refused.
    static constexpr int MAX_POINTS = 4096;

    EnemyPath();
    ~EnemyPath() override;

    const char* GetClassName() const override { return "EnemyPath"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // The position of point 0.
    Vector3 GetPosition() const override;
    void Render() override {}
    void Update(float) override {}

    unsigned GetNumPositionableSubObjects() const override { return static_cast<unsigned>(points.size()); }
    // An index at or past the count reads the origin and writes nothing.
    void SetSubPosition(const Vector3& position, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    // The element's own rotation, whatever the index.
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Quaternion GetSubRotation(unsigned index) const override;

    // Nearest by full distance; ties go to the lower index.
    int GetNearestPathPoint(Vector3 position) const;
    // Horizontal squared distance below pathNodeCheckDistance (a squared radius).
    bool PathPointReached(int index, Vector3 position) const;
    int GetNextPathPoint(int index, bool forward, bool& forwardOut) const;

    std::vector<EnemyPathPoint> points;
    EnemyPathMode pathMode = MODE_PINGPONG;
    float pathNodeCheckDistance = 1.0f;
};
