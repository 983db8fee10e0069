#pragma once
// A loaded level: its sectors, visibility sets and the camera frustum of the
// frame. The world updates and draws it, not the element container. Only
// what game elements and the container read is here so far.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Frustum.h"

#include <vector>

class PVS;
class Ray;
class Sector;

class Level : public GameElement
{
public:
    Level();

    const char* GetClassName() const override { return "Level"; }
    void Render() override;
    void Update(float deltaTime) override;

    // The nearest hit of the ray on the level's collision mesh and the
    // sector it belongs to; false when the level has no collision mesh.
    bool Intersect(const Ray& ray, Vector3& intersection, Sector*& sector) const;

    std::vector<Sector*> sectors;
    PVS* pvs = nullptr;
    // The active camera's frustum, copied in by the in-game state each frame.
    Frustum currentCameraFrustum;
};
