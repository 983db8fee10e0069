#pragma once
// An object that lives in a sector and is loaded and unloaded with it (the
// streamed sector geometry is the one kind). It reports when its data and
// textures are ready. An object loaded with the level is left alone by its
// sector's Load and Unload.

#include "Library/File/PathDatabase.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Math/AABB.h"
#include "Library/Util/String.h"

#include <set>

class Ray;
class Sector;
class Texture;
class TriangleTreeCallback;

class SectorObject : public GameElement
{
public:
    SectorObject();
    ~SectorObject() override;

    const char* GetClassName() const override { return "SectorObject"; }

    virtual void Load(bool async) = 0;
    virtual void Unload() = 0;
    virtual bool IsLoaded() const = 0;
    virtual void SetSector(Sector* sector_) { sector = sector_; }
    virtual void SetCameraPosition(const Vector3& position) { currentCameraPos = position; }
    virtual unsigned GetRequiredMemory(bool) const { return 0; }
    virtual void GetAdditionalResourceFiles(std::set<String>&, bool) {}
    virtual bool Intersect(const Ray&, Vector3&) { return false; }
    virtual void GetTextures(std::set<Texture*>&) {}
    virtual bool AreTexturesReady() { return true; }
    virtual bool IsDataReady() { return true; }
    virtual void ParseChildren() {}
    virtual bool IsLoadWithLevel() const { return false; }
    virtual bool HasValidBoundingVolume() const { return true; }
    virtual void GetTrianglesInBox(const AABB&, TriangleTreeCallback*) {}
    virtual void GetTrianglesIntersectingRay(const Ray&, TriangleTreeCallback*) {}

    Sector* GetSector() const { return sector; }
    const AABB& GetBoundingBox() const { return boundingBox; }
    const Vector3& GetCameraPosition() const { return currentCameraPos; }

protected:
    Sector* sector = nullptr;
    Vector3 currentCameraPos = Vector3::ZERO;
    PathId resourceFilename;
    bool renderBoundingBox = false;
    AABB boundingBox;
    Vector3 boundingBoxCenter = Vector3::ZERO;
};
