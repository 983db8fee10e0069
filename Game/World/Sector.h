#pragma once
// One region of a level's static world and the unit of streaming. The editor
// hangs the sector's objects (streamed geometry and other render objects) and
// its models' render attributes under it. A requested sector becomes drawn at
// the first update after all its objects report their data ready, and stops
// being drawn the moment it is unloaded. It also names the collision models
// that belong to it, so that a ray hit on the collision mesh tells in which
// sector a point lies, and knows the most detailed sector of its
// level-of-detail group.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/AABB.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/String.h"

#include <set>
#include <vector>

class Level;
class ModelAttributes;
class RenderObject;
class SectorObject;
class Texture;
class TriangleTreeCallback;

class Sector : public GameElement
{
public:
    // A settings file naming more collision models than this is taken as corrupt.
    static constexpr int MAX_COLLISION_MODELS = 4096;

    Sector();
    ~Sector() override;

    const char* GetClassName() const override { return "Sector"; }
    void Serialize(Serializer* serializer, const char* name) override;

    // Finds the sector's objects in its cast; the model attributes found go to models.
    void ParseChildren(std::vector<ModelAttributes*>& models);

    // Requests the sector's objects (nothing when already requested).
    void Load(bool async);
    // Releases them and hides the sector at once (nothing when already released).
    void Unload();
    void Update(float deltaTime) override;
    void Render() override;

    void SetCameraPosition(const Vector3& position);
    bool IsDataReady();
    bool AreTexturesReady();
    void GetTextures(std::set<Texture*>& textures);
    void GetAdditionalResourceFiles(std::set<String>& fileList, bool forPC);
    void GetTrianglesInBox(const AABB& aabb, TriangleTreeCallback* callback);
    // modelName is already lower case.
    bool ContainsCollisionModel(const String& modelName) const;
    AABB CalcBoundingBox() const;
    // Called by a sector object's destructor.
    void RemoveSectorObject(SectorObject* object);
    void DetermineLod0Sector();

    // The sector is drawn (its data are ready and it is requested).
    bool IsLoaded() const;
    // The requested state: true after Load, false after Unload.
    bool IsRequested() const;
    bool IsChangePending() const;
    const std::vector<String>& GetCollisionModelNames() const { return collisionModelNames; }
    void AddCollisionModelName(const char* name) { collisionModelNames.push_back(String(name)); }
    const std::vector<SectorObject*>& GetSectorObjects() const { return sectorData; }
    const std::vector<RenderObject*>& GetChildren() const { return children; }

    // Set by Level::ParseChildren.
    Level* level = nullptr;
    AABB boundingBox;
    // The most detailed sector of the sector's LOD group (itself when alone);
    // none until the level sorts it, so an unsorted sector answers no query.
    Sector* lod0Sector = nullptr;

private:
    std::vector<RenderObject*> children;
    std::vector<SectorObject*> sectorData;
    bool isLoaded = false;
    bool lastState = false;
    bool changeOnDataReady = false;
    std::vector<String> collisionModelNames;
    mutable CriticalSection lock;
};
