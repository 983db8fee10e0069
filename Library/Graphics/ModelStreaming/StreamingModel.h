#pragma once
// A streamed world model: a GIMG file image in one movable block of the
// resource heaps, its materials on the root and one child model per file
// model holding the meshes, which draw straight from the block. A moved
// block re-points the model; textures load afterwards, one loader task each.

#include "Library/Graphics/3d/Mesh.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Matrix4.h"
#include "Library/Memory/MovableMemory.h"
#include "Library/Streaming/RequestTypes.h"
#include "Library/Streaming/Resource.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/String.h"

#include <array>
#include <cstddef>
#include <map>
#include <utility>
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

class StreamingModel : public Resource, public MovableMemory
{
public:
    using Triangle = std::array<Vector3, 3>;

    // size: the length of the movable block the file image is read into
    // (0: none; the image is then handed in).
    explicit StreamingModel(const char* fileName_, unsigned size = 0, const char* texturePath_ = nullptr,
                            bool ownsMaterials_ = true);
    ~StreamingModel() override;

    // Interprets the image (the old content goes first), becomes ready and
    // tells the manager's callbacks, also for an unreadable file. Null data:
    // the image lies in the model's block, pinned until the callbacks are
    // done. An image in a scheduler buffer (which lasts only for this call)
    // is copied to a buffer of the model; any other is used in place.
    void OnDataLoaded(unsigned char* data, unsigned size) override;
    // A plain buffer of size bytes (32-byte aligned) for the image when the
    // block finds no room; it lives as long as the model, as the meshes
    // drawing from it do.
    unsigned char* AllocateImage(unsigned size);
    // The file's length, when the block is longer (rounded up).
    void SetImageLength(unsigned length) { imageLength = length; }

    // Fills up to capacity meshes, the model's then its children's.
    void GetMeshes(StreamingMesh** array, unsigned& count, unsigned capacity) const;
    // These three apply to the model, then to its children.
    void SetCameraPosition(const Vector3& position);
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
    // Every reserved texture slot of the model's and its children's
    // materials is filled and each texture is ready or failed; once true,
    // it stays true.
    bool AreTexturesReady();
    // Some texture of the model or its children failed to load (its slot is
    // empty or it is in the error state).
    bool GetTexturesError() const;
    void EnableFrustumCulling(bool enable);
    void GetTrianglesInBox(const AABB& box, TriangleTreeCallback* callback);
    void GetTrianglesIntersectingRay(const Ray& ray, TriangleTreeCallback* callback);
    void SetLoadingParams(RequestPriority priority_, int heapId_, unsigned memAction_);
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
    void OnMemoryMoved(unsigned char* newAddress) override;
    // The block was taken away while the model lives (the resource heaps end
    // first): the meshes and children, which read the image, go; the
    // materials stay.
    void OnMemoryFreed() override;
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
    // Host addition (tests): the texture files asked for, in the order asked.
    std::vector<String> requestedTextures;

    std::vector<StreamingMesh*> meshes;          // owned
    std::vector<Triangle> triangles;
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
    // Deletes the children and meshes, which read the image.
    void DeleteChildrenAndMeshes();

    unsigned char* imageAddress = nullptr;
    // Host: the plain buffer of a synchronous load whose block found no
    // room, freed with the model (not when the manager unlists it: a held
    // model still draws from it).
    unsigned char* image = nullptr;
    unsigned imageSize = 0;
    unsigned imageLength = 0;
    bool texturesAreReady = false;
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
