#pragma once
// A streamed world model (a GIMG model file and its textures), read on the
// loader thread. Least form until the rendering core is built: the state and
// request group of its load, its meshes, the readiness of its textures, the
// calls it received (counted for tests) and, standing in for its triangle
// tree, a list of triangles for geometry queries.

#include "Library/Graphics/3d/Mesh.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Matrix4.h"
#include "Library/Streaming/RequestTypes.h"
#include "Library/Streaming/Resource.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/String.h"

#include <array>
#include <cstddef>
#include <map>
#include <utility>
#include <atomic>
#include <vector>

class Frustum;
class RenderDevice;
class MaterialAttributes;
class MeshAttributes;
class ModelAttributes;
class Ray;
class TriangleTreeCallback;

class AttributeStream;
class BaseMaterial;

// One mesh of a streamed model: "<model name>|<mesh name>" besides the mesh.
class StreamingMesh : public Mesh
{
public:
    StreamingMesh() = default;
    StreamingMesh(const char* name_, const AABB& box) : name(name_) { aaBoundingBox = box; }
    // Releases the display-list streams its batches draw.
    ~StreamingMesh() override;

    const char* GetName() const { return name.c_str(); }
    void SetName(const char* name_) { name = name_; }
    // Shared geometry keeps the name; otherwise the attributes carry it.
    void FreeName() { name = String(); }
    const AABB& GetBoundingBox() const { return aaBoundingBox; }
    // Holds one reference to a batch's stream.
    void KeepBatchStream(AttributeStream* stream) { batchStreams.push_back(stream); }

private:
    String name;
    std::vector<AttributeStream*> batchStreams;
};

class StreamingModel : public Resource
{
public:
    using Triangle = std::array<Vector3, 3>;

    explicit StreamingModel(const char* fileName_) : fileName(fileName_) {}
    ~StreamingModel() override;

    // Interprets a delivered image (the old content goes first), becomes
    // ready and tells the manager's callbacks, also for an unreadable file.
    // An image not in the model's own buffer is copied there first.
    void OnDataLoaded(unsigned char* data, unsigned size) override;
    // The model's own image buffer of size bytes (32-byte aligned), replacing
    // any earlier one.
    unsigned char* AllocateImage(unsigned size);

    // Fills up to capacity meshes, the model's then its children's.
    void GetMeshes(StreamingMesh** array, unsigned& count, unsigned capacity) const;
    void SetCameraPosition(const Vector3& position) { cameraPosition = position; }
    // Children first, then the model attributes of every mesh are marked
    // as having their geometry loaded.
    void OnDataIsReady();
    // Every child takes the model's resource state.
    void Update(float deltaTime);
    // Queues the visible meshes' batches (culled by the frustum and the
    // meshes' and models' attributes), then the children's.
    void Render();
    void SetMatrix(const Matrix4& m) { matrix = m; }
    const Matrix4& GetMatrix() const { return matrix; }
    void SetScale(const Vector3& s) { scale = s; }
    Vector3 GetScale() const { return scale; }
    // The material attributes named "<mesh attributes>|<material>", cached
    // when found.
    MaterialAttributes* GetMaterialAttributes(MeshAttributes* meshAttributes, BaseMaterial* material);
    bool AreTexturesReady() const { return texturesReady.load(); }
    void EnableFrustumCulling(bool enable) { frustumCulling = enable; }
    void GetTrianglesInBox(const AABB& box, TriangleTreeCallback* callback);
    void GetTrianglesIntersectingRay(const Ray& ray, TriangleTreeCallback* callback);
    void SetLoadingParams(RequestPriority priority_, int heapId_, unsigned memAction_)
    {
        priority = priority_;
        heapId = heapId_;
        memAction = memAction_;
    }
    unsigned GetGroupId() const { return groupId; }
    const String& GetModelFileName() const { return fileName; }

    // Building steps of the importer.
    struct DataOffsets
    {
        AttributeStream* stream;
        unsigned offset; // of the stream's data from the start of the file image
    };
    void AddMesh(StreamingMesh* mesh) { meshes.push_back(mesh); }
    void AddMaterial(BaseMaterial* material) { materials.push_back(material); }
    void SetMaterialCountHint(unsigned count) { materials.reserve(count); }
    BaseMaterial* GetMaterial(unsigned index) const { return index < materials.size() ? materials[index] : nullptr; }
    unsigned GetMaterialCount() const { return static_cast<unsigned>(materials.size()); }
    void AddChild(StreamingModel* child) { children.push_back(child); }
    void SaveDataOffset(AttributeStream* stream, unsigned offset) { streamDataOffsets.push_back({stream, offset}); }
    void ReserveDataOffsets(unsigned count) { streamDataOffsets.reserve(streamDataOffsets.size() + count); }
    // Deletes the children, meshes and (owned) materials.
    void FreeData();
    // The image moved to the new address: before the data are ready only
    // the address is recorded; after, every stream and display list the pipe
    // reads and every triangle tree are re-pointed into the new place.
    void OnMemoryMoved(unsigned char* newAddress);
    unsigned char* GetImageAddress() const { return imageAddress; }

    // True while the level draws its render set.
    static inline bool isRenderingStaticLevelGeometry = false;
    // Set by a model element while it draws (names its attributes), else null.
    static inline const char* forcedModelNamePrefix = nullptr;
    // What the game lends: the active level's view frustum (null: none), and
    // its water shader (which meshes are water, their Fresnel colours).
    static inline const Frustum* (*activeFrustum)() = nullptr;
    static inline bool (*isWaterMesh)(ModelAttributes*, MeshAttributes*) = nullptr;
    static inline void (*handleWater)(StreamingModel* model, Mesh* mesh) = nullptr;

    Matrix4 matrix = Matrix4::IDENTITY;
    Vector3 scale = Vector3::ONE;
    // The water Fresnel update: slice offset, camera position of the last
    // restart, slices done (-1: none running). Shared by the water meshes.
    unsigned fresnelStartOffset = 0;
    Vector3 fresnelLastCamPos = Vector3::ZERO;
    int fresnelUpdateTriggered = -1;

    std::vector<StreamingModel*> children;       // owned
    std::vector<BaseMaterial*> materials;        // owned when ownsMaterials
    std::vector<DataOffsets> streamDataOffsets; // root only
    bool ownsMaterials = true;
    // Host: set for resource-manager loads, whose buffer goes after delivery;
    // an image handed in otherwise stays its giver's and is used in place.
    bool copiesDeliveredImage = false;
    // Host addition (least form of the texture loads): the texture files
    // asked for, in the order asked.
    std::vector<String> requestedTextures;

    std::vector<StreamingMesh*> meshes;          // owned
    std::vector<Triangle> triangles;
    std::atomic<bool> texturesReady{false};
    unsigned groupId = 0;
    String texturePath;
    RequestPriority priority = REQUEST_PRIORITY_HIGH;
    int heapId = 0;
    unsigned memAction = 0;
    bool frustumCulling = true;
    Vector3 cameraPosition = Vector3::ZERO;
    // Host additions (tests): what the model was asked to do.
    int dataIsReadyCalls = 0;
    int updateCalls = 0;
    int renderCalls = 0;
    // Rendered while the static-geometry flag was set.
    int staticRenderCalls = 0;

private:
    bool IsMeshVisible(StreamingMesh* mesh, ModelAttributes* model, MeshAttributes* meshAttributes, float& weight,
                       unsigned& blendIndex, unsigned& blendId) const;
    void RenderMesh(StreamingMesh* mesh, ModelAttributes* model, MeshAttributes* meshAttributes, float weight,
                    unsigned blendIndex, unsigned blendId);
    void RenderMeshes();
    // The triangles given by hand (host addition for tests).
    void ProcessTriangleList(const AABB& box, TriangleTreeCallback* callback);

    void FixUpDataPointers(unsigned char* block, RenderDevice* device);
    void MoveTriangleTrees(std::ptrdiff_t delta);

    void FreeImage();

    unsigned char* imageAddress = nullptr;
    // Host: the image lives in a plain buffer of the model (not a movable
    // block of the resource heaps), freed with the model.
    unsigned char* image = nullptr;
    unsigned imageSize = 0;
    // Serialises drawing against destruction.
    CriticalSection lock;
    String fileName;
    std::map<std::pair<const MeshAttributes*, const BaseMaterial*>, MaterialAttributes*> materialToAttributes;
};

// Told when a model's data are interpreted (possibly on the loader thread,
// possibly before the load call has returned).
class StreamingModelCallback
{
public:
    virtual ~StreamingModelCallback() = default;
    virtual void OnMemoryInterpreted(StreamingModel* model) = 0;
};
