#pragma once
// The sector object that carries a piece of the level's static world as a
// streamed model (a GIMG model file and its textures). A sector loads and
// unloads it; the model is requested on the loader thread, the render
// attributes of its meshes and materials are made when its data arrive, and
// it tells its sector when its data and textures are ready. A model element
// may own a geometry of its own outside any sector ("shared"): that one
// follows the owner's transform and hands it to its render attributes.

#include "Game/World/SectorObject.h"
#include "Library/Events/Delegate.h"
#include "Library/File/PathDatabase.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Streaming/RequestTypes.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/String.h"

#include <vector>

class MaterialAttributes;
class MeshAttributes;

class SectorGeometry : public SectorObject, public StreamingModelCallback
{
public:
    // Meshes fetched from a model at a time.
    static constexpr unsigned MAX_MESHES = 512;

    SectorGeometry();
    ~SectorGeometry() override;

    const char* GetClassName() const override { return "SectorGeometry"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void SetPaths(const String& common, const String& textures);
    void OnPathsChanged();

    void Load(bool async) override;
    void OnMemoryInterpreted(StreamingModel* model) override;
    void Unload() override { DoUnload(); }
    bool IsLoaded() const override;
    bool IsReady() const;
    bool IsDataReady() override;
    bool AreTexturesReady() override;
    // The streamed model is there, ready, and every texture of it has settled;
    // failed tells whether one of them failed to load. False without a model.
    // Read under the geometry's lock, so that an unload cannot free the model
    // meanwhile.
    bool AreModelTexturesSettled(bool& failed) const;
    void GetTextures(std::set<Texture*>& textures) override;
    void GetAdditionalResourceFiles(std::set<String>&, bool) override {}
    unsigned GetRequiredMemory(bool forPC) const override;
    void GetTrianglesInBox(const AABB& aabb, TriangleTreeCallback* callback) override;
    void GetTrianglesIntersectingRay(const Ray& ray, TriangleTreeCallback* callback) override;
    void SetCameraPosition(const Vector3& position) override;
    void SetLoadingParams(RequestPriority priority, int heapId, unsigned memAction);
    void SetOnLoaded(const Delegate<void, void>& callback);
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void SetScale(const Vector3& s) override;
    Vector3 GetScale() const override { return scale; }
    void SetSector(Sector* sector) override;
    void ParseChildren() override;
    void Update(float deltaTime) override;
    void Render() override;

    // Host additions (tests and tools).
    StreamingModel* GetStreamingModel() const;
    const PathId& GetGimgFile() const { return gimgFile; }
    const String& GetCommonFile() const { return commonFile; }
    const String& GetTextureDirectory() const { return textureDirectory; }
    const std::vector<MeshAttributes*>& GetMeshAttributes() const { return meshAttributes; }
    const std::vector<MaterialAttributes*>& GetMaterialAttributes() const { return materialAttributes; }
    bool IsReadyFromUpdate() const { return isReadyFromUpdate; }

    bool isShared = false;
    // The cast of the render attributes; empty means "Level".
    String castName;
    bool enabled = true;

private:
    void DoUnload();
    void CreateAttributes();
    void CalcBoundingSphere();
    void UpdateAttributeMatrix();
    const char* AttributeCastName() const;

    String commonFile;
    PathId gimgFile;
    String textureDirectory;
    StreamingModel* gimgModel = nullptr;
    bool isLoaded = false;
    bool meshAttributesCreated = false;
    std::vector<MeshAttributes*> meshAttributes;
    std::vector<MaterialAttributes*> materialAttributes;
    mutable CriticalSection lock;
    RequestPriority priority = REQUEST_PRIORITY_HIGH;
    int heapId = 0;
    unsigned memAction = 7;
    Vector3 scale = Vector3::ONE;
    bool callOnLoaded = false;
    Delegate<void, void>* onLoaded = nullptr;
    bool isReadyFromUpdate = false;

    // Scratch space of GetMeshes, shared by all geometries; filled and read
    // within one call under the lock below.
    static StreamingMesh* meshFetchArray[MAX_MESHES];
    static CriticalSection& MeshFetchLock();
};
