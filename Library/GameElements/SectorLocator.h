#pragma once
// The world as the element code sees it: which sector holds an element, and
// the camera frustum elements are culled against. The world registers itself
// as the locator; without one (or without a level) there is no answer.

class Frustum;
class Sphere;
class Vector3;

class SectorLocator
{
public:
    virtual ~SectorLocator() = default;

    // The registered locator, null when none is.
    static SectorLocator* Get();
    static void Register(SectorLocator& (*accessor)());

    // The id of the sector that holds an element with this world sphere at
    // this position; false when none can be told (the id is then left alone).
    virtual bool FindSectorId(const Sphere& worldSphere, const Vector3& position,
                              unsigned& sectorId) const = 0;
    // The frustum of the current camera; null without a loaded level.
    virtual const Frustum* GetCameraFrustum() const = 0;
};
