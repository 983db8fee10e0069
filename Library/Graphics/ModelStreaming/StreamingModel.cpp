/*
 * Manages a streamed model's life: taking in its file image, following the image when the heap
 * moves it, queueing its meshes for drawing and answering triangle and texture queries.
 * OnDataLoaded has GimgImporter build children and meshes whose streams and trees point into the
 * image, and OnMemoryMoved shifts those pointers. Render walks the tree of models and fills the
 * RenderQueue with one item per batch of a visible mesh. The root holds the materials and stream
 * offsets for its children, so meshes must be deleted before materials, and both before the image.
 */
#include "Library/Graphics/ModelStreaming/StreamingModel.h"

#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"
#include "Library/Graphics/3d/MaterialAttributes.h"
#include "Library/Graphics/3d/MaterialAttributesManager.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Graphics/3d/ModelAttributesManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/ModelStreaming/GimgImporter.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Math/Distance.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Ray.h"
#include "Library/Math/TriangleTree.h"
#include "Library/Math/TriangleTreeCallback.h"
#include "Library/Graphics/Texture.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Threads/GlobalSyncPoint.h"

#include <algorithm>
#include <cstring>
#include <new>

// The batches are cleared before the streams they draw from lose the references KeepBatchStream
// stored.
StreamingMesh::~StreamingMesh()
{
    ClearBatches();
    for (AttributeStream* stream : batchStreams)
        stream->RemoveReference();
}

StreamingModel::StreamingModel(const char* fileName_, unsigned size, const char* texturePath_, bool ownsMaterials_)
    : MovableMemory(size), ownsMaterials(ownsMaterials_), texturePath(texturePath_ != nullptr ? texturePath_ : ""),
      fileName(fileName_ != nullptr ? fileName_ : "")
{
    allowsCallbackinThread = true;
}

// The model is taken out of the queue, the resource system and the streaming manager before its
// data goes, so that none of them is left with a model whose meshes are deleted. The image comes
// last, because streams and trees point into it.
StreamingModel::~StreamingModel()
{
    ScopedLock<CriticalSection> guard(lock);
    RenderQueue::Instance().Remove(this);
    if (IsLoadedByResourceSystem())
    {
        ResourceManager::Instance().FreeResource(this);
        SetLoadedByResourceSystem(false);
    }
    StreamingModelManager::Instance().Unload(this);
    FreeData();
    FreeImage();
}

// Replaces an earlier image, so pointers into that one must be gone. A size of 0 still allocates a
// byte but records length 0.
unsigned char* StreamingModel::AllocateImage(unsigned size)
{
    FreeImage();
    image = static_cast<unsigned char*>(::operator new(size != 0 ? size : 1, std::align_val_t(32)));
    imageSize = size;
    return image;
}

void StreamingModel::FreeImage()
{
    if (image != nullptr)
        ::operator delete(image, std::align_val_t(32));
    image = nullptr;
    imageSize = 0;
}

void StreamingModel::DeleteChildrenAndMeshes()
{
    for (StreamingModel* child : children)
        delete child;
    children.clear();
    for (StreamingMesh* mesh : meshes)
        delete mesh;
    meshes.clear();
}

// Children and meshes go first, since their batches refer to the root's materials. Materials that
// are not owned are merely forgotten. The image stays, which lets OnDataLoaded call this before it
// reads the same block again.
void StreamingModel::FreeData()
{
    DeleteChildrenAndMeshes();
    if (ownsMaterials)
    {
        for (BaseMaterial* material : materials)
            delete material;
    }
    materials.clear();
    streamDataOffsets.clear();
    materialToAttributes.clear();
    texturesAreReady = false;
}

// count is both input and output: meshes are added behind those already in the array, this model's
// before its children's, until capacity is reached.
void StreamingModel::GetMeshes(StreamingMesh** array, unsigned& count, unsigned capacity) const
{
    for (StreamingMesh* mesh : meshes)
    {
        if (count >= capacity)
            return;
        array[count++] = mesh;
    }
    for (const StreamingModel* child : children)
        child->GetMeshes(array, count, capacity);
}

// The image comes from one of three places: the model's own heap block when data is null, a
// private copy when the resource system passes a buffer, or otherwise the passed buffer itself,
// which must then outlive the meshes.
void StreamingModel::OnDataLoaded(unsigned char* data, unsigned size)
{
    // The importer changes graphics state and the callbacks set up the
    // level's attributes: both in the safe state. The pin keeps the block
    // in place until the callbacks have read it; it is taken inside the
    // safe state, so no pin is held while waiting for it (a defragmentation
    // step in the safe state waits for pins).
    GlobalSyncPoint::AcquireSafeState();
    FreeData();
    bool pinned = false;
    if (data == nullptr && GetLength() > 0)
    {
        data = MovableMemory::Lock();
        pinned = true;
        // The block can be larger than the file, so the shorter imageLength, where known, is what
        // the importer may read.
        size = imageLength != 0 ? std::min(imageLength, GetLength()) : GetLength();
    }
    else if (data != nullptr && data != image && IsLoadedByResourceSystem())
    {
        // The importer uses arrays in place, so the meshes need bytes that belong to the model
        // rather than to the loader.
        unsigned char* own = AllocateImage(size);
        std::memcpy(own, data, size);
        data = own;
    }
    // Remembered so that OnMemoryMoved can work out how far the block has travelled.
    imageAddress = data;
    if (data != nullptr)
        GimgImporter::Instance().InterpretMemoryAsModel(data, size, this, texturePath.c_str());
    // The state becomes ready even when the importer refused the file; the model then simply has
    // no meshes to draw.
    SetState(RESOURCE_STATE_READY);
    StreamingModelManager::Instance().OnMemoryInterpreted(this);
    if (pinned)
        MovableMemory::Unlock();
    GlobalSyncPoint::ReleaseSafeState();
}

// Streams are rebuilt from their offsets and trees are shifted by the distance moved. If the block
// goes from 0x80100000 to 0x800F0000, a stream at offset 0x120 gets 0x800F0120 and the trees move
// by -0x10000.
void StreamingModel::OnMemoryMoved(unsigned char* newAddress)
{
    MovableMemory::OnMemoryMoved(newAddress);
    unsigned char* old = imageAddress;
    imageAddress = newAddress;
    // Before the model is ready there are no imported pointers to correct, and the new address
    // alone is enough for later.
    if (GetState() != RESOURCE_STATE_READY || old == nullptr || newAddress == nullptr)
        return;
    MovableMemory::Lock();
    FixUpDataPointers(newAddress, GraphicsManager::Instance().renderDevice);
    MovableMemory::Unlock();
    MoveTriangleTrees(newAddress - old);
    // A vertex unit set before the move was set up with the old addresses, so none is left
    // current.
    GraphicsManager::Instance().SetVertexUnit(nullptr, false);
}

// The importer records offsets on the root, so the first loop does its work there; the recursion
// is for the children's meshes. Streams are re-pointed before the meshes refresh what they derive
// from them.
void StreamingModel::FixUpDataPointers(unsigned char* block, RenderDevice* device)
{
    for (const DataOffsets& d : streamDataOffsets)
    {
        if (device != nullptr)
            device->SetDataPointerForStream(d.stream, block + d.offset, false);
        else
            d.stream->SetHandle(block + d.offset);
    }
    for (StreamingMesh* mesh : meshes)
        mesh->FixUpDataPointers();
    for (StreamingModel* child : children)
        child->FixUpDataPointers(block, device);
}

void StreamingModel::MoveTriangleTrees(std::ptrdiff_t delta)
{
    for (StreamingModel* child : children)
        child->MoveTriangleTrees(delta);
    for (StreamingMesh* mesh : meshes)
    {
        if (TriangleTree* tree = mesh->GetTriangleTree())
            tree->OnDataMoved(delta);
    }
}

namespace
{

// The attributes of a mesh: by the forced prefix and the mesh's name while
// a model element draws, else by the mesh.
void FindAttributes(StreamingMesh* mesh, ModelAttributes*& model, MeshAttributes*& meshAttributes)
{
    if (StreamingModel::forcedModelNamePrefix != nullptr)
    {
        const String name = String::Create("%s%s", StreamingModel::forcedModelNamePrefix, mesh->GetName());
        meshAttributes = MeshAttributesManager::Instance().GetAttributes(name.c_str());
        model = meshAttributes != nullptr ? meshAttributes->modelAttributes : nullptr;
        return;
    }
    model = ModelAttributesManager::Instance().GetAttributes(mesh);
    meshAttributes = MeshAttributesManager::Instance().GetAttributes(mesh);
}

} // namespace

void StreamingModel::SetCameraPosition(const Vector3& position)
{
    cameraPosition = position;
    for (StreamingModel* child : children)
        child->SetCameraPosition(position);
}

void StreamingModel::EnableFrustumCulling(bool enable)
{
    frustumCulling = enable;
    for (StreamingModel* child : children)
        child->EnableFrustumCulling(enable);
}

void StreamingModel::SetLoadingParams(RequestPriority priority_, int heapId_, unsigned memAction_)
{
    priority = priority_;
    heapId = heapId_;
    memAction = memAction_;
    for (StreamingModel* child : children)
        child->SetLoadingParams(priority_, heapId_, memAction_);
}

// Meshes without model attributes are passed over, and attributes shared by several meshes are
// simply marked again.
void StreamingModel::OnDataIsReady()
{
    ++dataIsReadyCalls;
    for (StreamingModel* child : children)
        child->OnDataIsReady();
    for (StreamingMesh* mesh : meshes)
    {
        ModelAttributes* model = nullptr;
        MeshAttributes* meshAttributes = nullptr;
        FindAttributes(mesh, model, meshAttributes);
        if (model != nullptr)
            model->SetChildrenReady(true);
    }
}

void StreamingModel::Update(float deltaTime)
{
    ++updateCalls;
    for (StreamingModel* child : children)
    {
        // OnDataLoaded sets the state on the root alone, so children take theirs from the parent
        // here, before their own update passes it further down.
        child->SetState(GetState());
        child->Update(deltaTime);
    }
}

void StreamingModel::OnMemoryFreed()
{
    // Only the heap's end calls this on a living model, on the main thread
    // after the loader has stopped: nothing draws meanwhile. The model's lock
    // is not taken here: the heap's is held, and a model's destruction takes
    // them the other way round.
    MovableMemory::OnMemoryFreed();
    imageAddress = nullptr;
    RenderQueue::Instance().Remove(this); // its records name the meshes
    // FreeData is not used here: the materials stay with the model, while the meshes and offsets
    // that depended on the block go.
    DeleteChildrenAndMeshes();
    streamDataOffsets.clear();
}

void StreamingModel::Render()
{
    // The destructor takes the same lock, so the meshes cannot be deleted while they are being
    // queued.
    ScopedLock<CriticalSection> guard(lock);
    ++renderCalls;
    if (isRenderingStaticLevelGeometry)
        ++staticRenderCalls;
    GraphicsManager& graphics = GraphicsManager::Instance();
    // Static level geometry is drawn with the world matrix as it stands; other models push their
    // own scale and matrix for the walk over their children too.
    const bool placed = !isRenderingStaticLevelGeometry;
    if (placed)
    {
        graphics.PushMatrix(MATRIXSTACK_WORLD);
        graphics.MultMatrix(Matrix4::CreateScale(scale) * matrix, MATRIXSTACK_WORLD);
    }
    RenderMeshes();
    if (placed)
        graphics.PopMatrix(MATRIXSTACK_WORLD);
}

void StreamingModel::RenderMeshes()
{
    for (StreamingMesh* mesh : meshes)
    {
        ModelAttributes* model = nullptr;
        MeshAttributes* meshAttributes = nullptr;
        FindAttributes(mesh, model, meshAttributes);
        // These defaults mean full weight and no blend partner; IsMeshVisible changes them only
        // for a model with level-of-detail visibility.
        float weight = 1.0f;
        unsigned blendIndex = 0;
        unsigned blendId = 0;
        if (!IsMeshVisible(mesh, model, meshAttributes, weight, blendIndex, blendId))
            continue;
        // Asked after the visibility test, so culled water is not reported. The mesh is queued as
        // well.
        if (handleWater != nullptr && isWaterMesh != nullptr && isWaterMesh(model, meshAttributes))
            handleWater(this, mesh);
        RenderMesh(mesh, model, meshAttributes, weight, blendIndex, blendId);
    }
    for (StreamingModel* child : children)
    {
        // Children use their own copies for level of detail, distance and culling, so the values
        // are handed down before the recursion.
        child->cameraPosition = cameraPosition;
        child->frustumCulling = frustumCulling;
        child->RenderMeshes();
    }
}

// Culls by the frustum first, then asks the model's attributes and finally the mesh's. A mesh
// without either kind of attributes is visible if it passes the frustum.
bool StreamingModel::IsMeshVisible(StreamingMesh* mesh, ModelAttributes* model, MeshAttributes* meshAttributes,
                                   float& weight, unsigned& blendIndex, unsigned& blendId) const
{
    // Without a frustum, or with culling switched off, no mesh is rejected for its position.
    const Frustum* frustum = frustumCulling && activeFrustum != nullptr ? activeFrustum() : nullptr;
    if (frustum != nullptr)
    {
        int side = 0;
        if (meshAttributes != nullptr && isRenderingStaticLevelGeometry)
        {
            side = frustum->Intersects(mesh->GetBoundingSphere());
        }
        else if (meshAttributes != nullptr)
        {
            const Vector3 s = meshAttributes->GetScale();
            AABB box = mesh->GetAABoundingBox();
            // The box is brought into place with the attributes' own scale and transform, in the
            // same order as Render combines its matrices. The other two cases test the mesh's
            // bounds as stored.
            box.Transform(Matrix4::CreateScale(s) * meshAttributes->transform->matrix);
            side = frustum->Intersects(box);
        }
        else
        {
            side = frustum->Intersects(mesh->GetAABoundingBox());
        }
        if (side == Frustum::INTERSECT_OUTSIDE)
            return false;
    }
    if (model != nullptr)
    {
        if (model->visibilityFlag == BaseAttributes::VF_VISIBLE_NEVER)
            return false;
        if (model->visibilityFlag == BaseAttributes::VF_VISIBLE_LOD)
        {
            ModelAttributes* partner = nullptr;
            // For level of detail the distance to the camera decides and the mesh's own flag is
            // not asked. The partner's id lets the queue item name the model it blends with.
            const bool visible = model->IsModelVisible(cameraPosition, weight, blendIndex, partner);
            blendId = partner != nullptr ? partner->GetBlendId() : 0;
            return visible;
        }
        // Flag 0: the model asks its meshes.
    }
    return meshAttributes == nullptr || meshAttributes->visibilityFlag == BaseAttributes::VF_VISIBLE_ALWAYS;
}

// Nothing is drawn here: each batch becomes a queue item that carries what the later draw needs.
void StreamingModel::RenderMesh(StreamingMesh* mesh, ModelAttributes* model, MeshAttributes* meshAttributes,
                                float weight, unsigned blendIndex, unsigned blendId)
{
    const Matrix4& world = GraphicsManager::Instance().GetMatrix(MATRIXSTACK_WORLD);
    for (unsigned b = 0; b < mesh->GetBatchCount(); ++b)
    {
        const Mesh::BatchBag* bag = mesh->GetBatchBag(b);
        RenderQueue::Item item;
        item.model = this;
        item.vu = mesh->GetVertexUnit();
        item.indexBuffer = mesh->GetIndexStream();
        item.batch = bag;
        item.material = bag->material;
        item.matrix = &world;
        item.materialAttribs = GetMaterialAttributes(meshAttributes, bag->material);
        // The squared distance avoids a root and keeps the order: a centre at (3, 4, 0) seen from
        // the origin gives 25, not 5. Without material attributes the distance is 0.
        item.distanceToCamera =
            item.materialAttribs != nullptr
                ? (item.materialAttribs->boundingBoxCenter - cameraPosition).SquaredLength()
                : 0.0f;
        item.meshAttributes = meshAttributes;
        item.modelAttributes = model;
        item.cameraPosition = cameraPosition;
        item.blendWeight = weight;
        item.blendIndex = blendIndex;
        item.blendId = blendId;
        item.depthBiasFactor = model != nullptr ? model->depthBiasFactor : 1.0f;
        RenderQueue::Instance().Add(item);
    }
}

// Looks up "mesh|material" by name and remembers hits by the pointer pair, sparing the string work
// on later frames. Misses are not stored, so attributes registered afterwards are still found.
// FreeData clears the map because its keys hold material pointers.
MaterialAttributes* StreamingModel::GetMaterialAttributes(MeshAttributes* meshAttributes, BaseMaterial* material)
{
    if (meshAttributes == nullptr || material == nullptr)
        return nullptr;
    const std::pair<const MeshAttributes*, const BaseMaterial*> key(meshAttributes, material);
    std::map<std::pair<const MeshAttributes*, const BaseMaterial*>, MaterialAttributes*>::iterator found =
        materialToAttributes.find(key);
    if (found != materialToAttributes.end())
        return found->second;
    const String name = String::Create("%s|%s", meshAttributes->GetName() != nullptr ? meshAttributes->GetName() : "",
                                       material->GetName());
    MaterialAttributes* attributes = MaterialAttributesManager::Instance().GetAttributes(name.c_str());
    if (attributes != nullptr)
        materialToAttributes[key] = attributes;
    return attributes;
}

namespace
{
// A mesh's tree answers triangle queries only when its attributes (the
// model's first, then the mesh's) let it receive shadows.
TriangleTree* QueryableTree(StreamingMesh* mesh)
{
    TriangleTree* tree = mesh->GetTriangleTree();
    if (tree == nullptr)
        return nullptr;
    BaseAttributes* attributes = ModelAttributesManager::Instance().GetAttributes(mesh);
    if (attributes == nullptr)
        attributes = MeshAttributesManager::Instance().GetAttributes(mesh);
    // A mesh without attributes of either kind is left out of the queries.
    return attributes != nullptr && attributes->CanReceiveShadows() ? tree : nullptr;
}
} // namespace

// Children come first, then the mesh trees, then the model's own triangle list. A callback that
// returns false ends that list, but not the lists of parents or siblings.
void StreamingModel::GetTrianglesInBox(const AABB& box, TriangleTreeCallback* callback)
{
    if (callback == nullptr)
        return;
    for (StreamingModel* child : children)
        child->GetTrianglesInBox(box, callback);
    for (StreamingMesh* mesh : meshes)
        if (TriangleTree* tree = QueryableTree(mesh))
            tree->ProcessTriangles(callback, box);
    ProcessTriangleList(box, callback);
}

void StreamingModel::GetTrianglesIntersectingRay(const Ray& ray, TriangleTreeCallback* callback)
{
    if (callback == nullptr)
        return;
    for (StreamingModel* child : children)
        child->GetTrianglesIntersectingRay(ray, callback);
    for (StreamingMesh* mesh : meshes)
        if (TriangleTree* tree = QueryableTree(mesh))
            tree->ProcessTriangles(callback, ray);
    // The model's own list is tested against the box around the ray's end points, so the callback
    // can get triangles the ray misses. For a ray from (0, 0, 0) to (10, 10, 0), one near (9, 1,
    // 0) is passed on too.
    AABB box;
    Vector3 start;
    Vector3 end;
    ray.ToPoints(start, end);
    box.AddVertex(start);
    box.AddVertex(end);
    ProcessTriangleList(box, callback);
}

void StreamingModel::ProcessTriangleList(const AABB& box, TriangleTreeCallback* callback)
{
    for (Triangle& t : triangles)
        if (box.Intersects(t[0], t[1], t[2]) && !callback->ProcessTriangle(&t[0], &t[1], &t[2]))
            return;
}

// Ready means that loading has finished, not that it succeeded: a failed texture or an empty slot
// counts as done, and GetTexturesError tells the difference. A positive answer is kept until
// FreeData, so later calls skip the walk.
bool StreamingModel::AreTexturesReady()
{
    if (texturesAreReady)
        return true;
    for (StreamingModel* child : children)
        if (!child->AreTexturesReady())
            return false;
    for (const BaseMaterial* material : materials)
    {
        // The list may still be shorter than what was reserved, so looking at the textures present
        // would not be enough.
        if (!material->AllReservedTexturesAvailable())
            return false;
        for (const Texture* texture : material->textures)
        {
            const ResourceState state = texture != nullptr ? texture->GetState() : RESOURCE_STATE_READY;
            if (state != RESOURCE_STATE_READY && state != RESOURCE_STATE_LOADING_ERROR)
                return false;
        }
    }
    texturesAreReady = true;
    return true;
}

bool StreamingModel::GetTexturesError() const
{
    for (const BaseMaterial* material : materials)
        for (const Texture* texture : material->textures)
            // An empty slot is a texture task that got nothing.
            if (texture == nullptr || texture->GetState() == RESOURCE_STATE_LOADING_ERROR)
                return true;
    for (const StreamingModel* child : children)
        if (child->GetTexturesError())
            return true;
    return false;
}
