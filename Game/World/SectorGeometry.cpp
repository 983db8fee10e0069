/*
 * Streams one geometry file and ties its meshes and materials to attribute objects in a cast. Load
 * requests the model with this geometry as callback; OnMemoryInterpreted then works out the bounds
 * and creates the attributes. Update calls onLoaded once per load and decides whether Render may
 * draw. DoUnload gives the model back and detaches the attributes, which stay listed. The object's
 * lock guards the model and its flags; the mesh array shared by all geometries has its own lock,
 * taken second where both are needed.
 */
#include "Game/World/SectorGeometry.h"

#include "Game/World/Level.h"
#include "Game/World/LevelDataPath.h"
#include "Game/World/World.h"
#include "Library/Base/NeverDestroyed.h"
#include "Library/Base/ObjectHierarchy.h"
#include "Library/Debug/Debug.h"
#include "Library/File/FileSystem.h"
#include "Library/File/Filename.h"
#include "Library/Graphics/3d/MaterialAttributes.h"
#include "Library/Graphics/3d/MaterialAttributesManager.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Math/Sphere.h"
#include "Library/Streaming/ResourceManager.h"

#include <algorithm>
#include <memory>

static FactoryRegister<GameElement, SectorGeometry> registerSectorGeometry("SectorGeometry");

// Shared scratch space for all geometries: hold MeshFetchLock from the GetMeshes call until the
// last entry has been read.
StreamingMesh* SectorGeometry::meshFetchArray[SectorGeometry::MAX_MESHES];

namespace
{

// Skips null and items already listed, so loading again does not list the same attributes twice.
template <class T> void AppendOnce(std::vector<T*>& list, T* item)
{
    if (item != nullptr && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// Gives an empty id when there is no path database or no path. Load takes an empty gimgFile to
// mean that there is nothing to stream.
PathId MakePathId(const char* path)
{
    PathDatabase* db = FileSystem::Instance().pathDB;
    return db != nullptr && path != nullptr && *path != 0 ? db->GetId(path) : PathId();
}

} // namespace

// Built at the first call, so it does not depend on the order in which static objects are set up.
CriticalSection& SectorGeometry::MeshFetchLock()
{
    static NeverDestroyed<CriticalSection> fetchLock;
    return fetchLock.Get();
}

SectorGeometry::SectorGeometry()
{
    ClearStatus(STATUS_FLAG_40 | STATUS_FLAG_20, true);
}

SectorGeometry::~SectorGeometry()
{
    // A load still in flight must not call back into a deleted geometry.
    StreamingModelManager::Instance().RemoveCallback(this);
    // The delegate is this object's own copy, made by SetOnLoaded.
    delete onLoaded;
    onLoaded = nullptr;
    DoUnload();
}

// CreateAttributes and ParseChildren both use this name. They must agree, or attributes created at
// load would not be found again when the children are parsed.
const char* SectorGeometry::AttributeCastName() const
{
    return castName.IsEmpty() ? "Level" : castName.c_str();
}

void SectorGeometry::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("SectorGeometry", name);
    serializer->Update("Geometry File", commonFile);
    serializer->Hint("Geometry File", "filename");
    serializer->Update("Texture Directory", textureDirectory);
    serializer->Hint("Texture Directory", "foldername");
    serializer->Update("Render BoundingBox", &renderBoundingBox);
    serializer->Update("Enabled", &enabled);
    serializer->Update("AABB min", &boundingBox.minVertex);
    serializer->Hint("AABB min", "hide");
    serializer->Update("AABB max", &boundingBox.maxVertex);
    serializer->Hint("AABB max", "hide");
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;

    const char* owner = GetName() != nullptr ? GetName() : "SectorGeometry";
    commonFile = LevelDataPath::Confine(commonFile, "Geometry File", owner);
    textureDirectory = LevelDataPath::Confine(textureDirectory, "Texture Directory", owner);
    if (commonFile.IsEmpty())
        return;
    // Must run before commonFile is cleared, because both path ids are built from it. It also
    // settles the trailing delimiter of textureDirectory before the comparison below.
    OnPathsChanged();
    // Only the path ids stay in memory.
    commonFile = String();
    const Level* level = World::Instance().activeLevel;
    // An empty directory stands for the level's default, which Load fills in again, so the same
    // text need not be kept in every geometry.
    if (level != nullptr && textureDirectory.CompareNoCase(level->defaultTexturePath.c_str()) == 0)
        textureDirectory = String();
}

// Unlike a read, this keeps commonFile as a string. A model that is already loaded stays; the new
// paths count from the next Load.
void SectorGeometry::SetPaths(const String& common, const String& textures)
{
    commonFile = common;
    textureDirectory = textures;
    OnPathsChanged();
}

// Builds the ids from commonFile. If the common root decodes to data/common/ and the platform root
// to data/pc/, then data/common/hall.dae gives data/pc/hall.gimg for gimgFile, while
// resourceFilename keeps the common name as it was given.
void SectorGeometry::OnPathsChanged()
{
    Filename::CheckTrailingPathDelimiter(textureDirectory);
    FileSystem& fileSystem = FileSystem::Instance();
    String platform = fileSystem.DecodePath(commonFile.c_str());
    const String commonRoot = fileSystem.DecodePath("<CP>/");
    const String platformRoot = fileSystem.DecodePath("<PP>/");
    if (!commonRoot.IsEmpty())
        platform.ReplaceNoCase(commonRoot.c_str(), platformRoot.c_str(), 0, false);
    const String gimgPath = Filename::ChangeFilenameExt(platform.c_str(), "gimg");
    gimgFile = MakePathId(gimgPath.c_str());
    resourceFilename = MakePathId(commonFile.c_str());
}

void SectorGeometry::Load(bool async)
{
    ScopedLock<CriticalSection> guard(lock);
    String textures = textureDirectory;
    if (textures.IsEmpty())
        if (const Level* level = World::Instance().activeLevel)
            textures = level->defaultTexturePath;
    // Set before the request, because OnMemoryInterpreted ignores a notice while this is false,
    // and the notice may come before the manager's Load returns.
    isLoaded = true;
    // Without a file the geometry still counts as loaded. It has no model, so the readiness
    // questions answer true and the sector is not held up.
    if (gimgFile.IsEmpty())
        return;
    const String path = gimgFile.GetString();
    StreamingModel* model = StreamingModelManager::Instance().Load(
        path.c_str(), textures.c_str(), async, priority, HEAPHINT_MEM2, heapId, memAction, this);
    // A second load without an unload between gives back the first model.
    if (gimgModel != nullptr && gimgModel != model)
        gimgModel->RemoveReference();
    gimgModel = model;
}

void SectorGeometry::OnMemoryInterpreted(StreamingModel* model)
{
    ScopedLock<CriticalSection> guard(lock);
    // A geometry that is not loaded takes no model: a late notice after an
    // unload must not bring a released model back.
    if (!isLoaded)
        return;
    // Still null when the notice arrives before Load has stored its result. No reference is added:
    // Load then stores the same model, and its reference is the one that DoUnload gives back.
    if (gimgModel == nullptr)
        gimgModel = model;
    if (gimgModel != nullptr)
    {
        // The caller's lock is held through both steps, so the model cannot be unloaded between
        // them.
        CalcBoundingSphere();
        CreateAttributes();
    }
}

void SectorGeometry::DoUnload()
{
    ScopedLock<CriticalSection> guard(lock);
    if (gimgModel != nullptr)
    {
        // The group id is read from the model, so the cancel has to come before the reference is
        // given up.
        ResourceManager::Instance().CancelGroup(gimgModel->GetGroupId());
        gimgModel->RemoveReference();
        gimgModel = nullptr;
    }
    // From here on OnMemoryInterpreted turns late notices away, and Render draws nothing.
    isLoaded = false;
    isReadyFromUpdate = false;
    meshAttributesCreated = false;

    std::vector<ModelAttributes*> models;
    MeshAttributesManager& meshManager = MeshAttributesManager::Instance();
    for (MeshAttributes* attributes : meshAttributes)
    {
        // The list holds plain pointers to attributes that may have been deleted elsewhere, so the
        // manager is asked before the pointer is followed.
        if (!meshManager.IsRegistered(attributes))
            continue;
        attributes->SetMesh(nullptr);
        // Several meshes can belong to one model; each model is collected once and told only after
        // all meshes and materials are detached.
        AppendOnce(models, attributes->modelAttributes);
    }
    MaterialAttributesManager& materialManager = MaterialAttributesManager::Instance();
    for (MaterialAttributes* attributes : materialAttributes)
    {
        if (!materialManager.IsRegistered(attributes))
            continue;
        attributes->SetMaterial(nullptr);
        attributes->SetMesh(nullptr);
    }
    for (ModelAttributes* model : models)
        model->SetChildrenReady(false);
}

bool SectorGeometry::IsLoaded() const
{
    ScopedLock<CriticalSection> guard(lock);
    return isLoaded;
}

// Needs both the model data and its textures, or no model at all. Update uses this to decide about
// drawing.
bool SectorGeometry::IsReady() const
{
    ScopedLock<CriticalSection> guard(lock);
    return gimgModel == nullptr ||
           (gimgModel->GetState() == RESOURCE_STATE_READY && gimgModel->AreTexturesReady());
}

// Leaves textures out, so a sector can complete its switch while they are still coming in.
bool SectorGeometry::IsDataReady()
{
    ScopedLock<CriticalSection> guard(lock);
    return gimgModel == nullptr || gimgModel->GetState() == RESOURCE_STATE_READY;
}

bool SectorGeometry::AreTexturesReady()
{
    ScopedLock<CriticalSection> guard(lock);
    if (gimgModel == nullptr)
        return true;
    if (gimgModel->GetState() != RESOURCE_STATE_READY)
        return false;
    return gimgModel->AreTexturesReady();
}

// Unlike AreTexturesReady, a geometry without a model answers false here. failed tells something
// only when the result is true: the textures are then done, and it says whether they ended in an
// error.
bool SectorGeometry::AreModelTexturesSettled(bool& failed) const
{
    ScopedLock<CriticalSection> guard(lock);
    failed = false;
    if (gimgModel == nullptr || gimgModel->GetState() != RESOURCE_STATE_READY || !gimgModel->AreTexturesReady())
        return false;
    failed = gimgModel->GetTexturesError();
    return true;
}

// Reads the textures from the material attributes, not from the model, so it adds nothing before
// those attributes exist.
void SectorGeometry::GetTextures(std::set<Texture*>& textures)
{
    ScopedLock<CriticalSection> guard(lock);
    for (MaterialAttributes* attributes : materialAttributes)
        attributes->GetTextures(textures);
}

// Takes the length of the file as the memory needed: the gimg file if it exists, else the common
// file for that platform. After a settings read commonFile is empty, so the second choice matters
// mainly after SetPaths. With neither file the result is 0.
unsigned SectorGeometry::GetRequiredMemory(bool forPC) const
{
    FileSystem& fileSystem = FileSystem::Instance();
    const String candidates[2] = {Filename::ConvertToPlatform(gimgFile.GetString(), forPC),
                                  Filename::ConvertToPlatform(commonFile, forPC)};
    for (const String& candidate : candidates)
        if (!candidate.IsEmpty() && fileSystem.FileExists(candidate.c_str(), true))
            return fileSystem.FileLength(candidate.c_str(), false);
    Error("No geometry file found");
    return 0;
}

void SectorGeometry::GetTrianglesInBox(const AABB& aabb, TriangleTreeCallback* callback)
{
    // Held through the whole walk, so that an unload on another thread cannot release the model
    // while the callback runs.
    ScopedLock<CriticalSection> guard(lock);
    if (gimgModel != nullptr)
        gimgModel->GetTrianglesInBox(aabb, callback);
}

void SectorGeometry::GetTrianglesIntersectingRay(const Ray& ray, TriangleTreeCallback* callback)
{
    ScopedLock<CriticalSection> guard(lock);
    if (gimgModel != nullptr)
        gimgModel->GetTrianglesIntersectingRay(ray, callback);
}

void SectorGeometry::SetCameraPosition(const Vector3& position)
{
    SectorObject::SetCameraPosition(position);
    ScopedLock<CriticalSection> guard(lock);
    if (gimgModel != nullptr && gimgModel->GetState() == RESOURCE_STATE_READY)
        gimgModel->SetCameraPosition(position);
}

// The values are kept for the next Load and also passed to a model that has already been
// requested.
void SectorGeometry::SetLoadingParams(RequestPriority priority_, int heapId_, unsigned memAction_)
{
    ScopedLock<CriticalSection> guard(lock);
    priority = priority_;
    heapId = heapId_;
    memAction = memAction_;
    if (gimgModel != nullptr)
        gimgModel->SetLoadingParams(priority, heapId, memAction);
}

// Only stores a copy; Update makes the call. A callback set after Update has used up callOnLoaded
// waits for the next time attributes are created.
void SectorGeometry::SetOnLoaded(const Delegate<void, void>& callback)
{
    delete onLoaded;
    onLoaded = new Delegate<void, void>(callback);
}

void SectorGeometry::SetPosition(const Vector3& position)
{
    SectorObject::SetPosition(position);
    if (isShared)
        UpdateAttributeMatrix();
}

void SectorGeometry::SetRotation(const Quaternion& rotation)
{
    SectorObject::SetRotation(rotation);
    if (isShared)
        UpdateAttributeMatrix();
}

void SectorGeometry::SetScale(const Vector3& s)
{
    // Only the x scale counts for the sphere.
    if (scale.x != 0.0f)
    {
        // Takes the old scale out before the new one goes in: radius 10 at scale 2 becomes 5, and
        // at the new scale 3 it is 15. A zero scale is skipped to avoid dividing by it.
        boundingSphere.position = boundingSphere.position / scale.x;
        boundingSphere.radius /= scale.x;
    }
    scale = s;
    boundingSphere.position = boundingSphere.position * scale.x;
    boundingSphere.radius *= scale.x;
    if (isShared)
        UpdateAttributeMatrix();
}

void SectorGeometry::SetSector(Sector* sector_)
{
    SectorObject::SetSector(sector_);
    ScopedLock<CriticalSection> guard(lock);
    MeshAttributesManager& meshManager = MeshAttributesManager::Instance();
    MaterialAttributesManager& materialManager = MaterialAttributesManager::Instance();
    for (MaterialAttributes* material : materialAttributes)
    {
        Mesh* mesh = material->GetMesh();
        MeshAttributes* meshOwner = mesh != nullptr ? meshManager.GetAttributes(mesh) : nullptr;
        // Attributes detached by DoUnload have no mesh or material to build a name from and keep
        // their old one.
        if (meshOwner == nullptr || material->GetMaterial() == nullptr)
            continue;
        // Same form as in CreateAttributes: mesh attributes Hall|Wall with material Brick give
        // Hall|Wall|Brick. The manager's id is changed together with the name so that the two stay
        // in step.
        const String name =
            String::Create("%s|%s", meshOwner->GetName() != nullptr ? meshOwner->GetName() : "",
                           material->GetMaterial()->GetName());
        material->SetName(name.c_str());
        materialManager.ChangeMaterialID(material, name.c_str());
    }
}

// Makes one attribute object per mesh and one per batch with a material. Element Hall with mesh
// Wall gives Hall|Wall, and its batch material Brick gives Hall|Wall|Brick. Expects the caller to
// hold the object's lock.
void SectorGeometry::CreateAttributes()
{
    if (!isLoaded || gimgModel == nullptr)
        return;
    ScopedLock<CriticalSection> fetchGuard(MeshFetchLock());
    unsigned count = 0;
    gimgModel->GetMeshes(meshFetchArray, count, MAX_MESHES);
    const char* elementName = GetName() != nullptr ? GetName() : "";
    const char* cast = AttributeCastName();
    MeshAttributesManager& meshManager = MeshAttributesManager::Instance();
    MaterialAttributesManager& materialManager = MaterialAttributesManager::Instance();
    for (unsigned i = 0; i < count; ++i)
    {
        StreamingMesh* mesh = meshFetchArray[i];
        const String meshName = String::Create("%s|%s", elementName, mesh->GetName());
        AppendOnce(meshAttributes, meshManager.CreateMeshAttributes(meshName.c_str(), mesh, true, cast));
        for (unsigned batch = 0; batch < mesh->GetBatchCount(); ++batch)
        {
            BaseMaterial* material = mesh->GetBatchMaterial(batch);
            if (material == nullptr)
                continue;
            const String materialName = String::Create("%s|%s", meshName.c_str(), material->GetName());
            AppendOnce(materialAttributes, materialManager.CreateMaterialAttributes(
                                               materialName.c_str(), material, mesh, true, cast));
        }
        // The attributes carry the name from here on.
        if (!isShared)
            mesh->FreeName();
    }
    // Attributes created just now have not received the geometry's matrix and scale yet.
    if (isShared)
        UpdateAttributeMatrix();
    // The callback is left to Update, because the object's lock is held here and the callback may
    // use the geometry.
    callOnLoaded = true;
    meshAttributesCreated = true;
}

void SectorGeometry::CalcBoundingSphere()
{
    if (gimgModel == nullptr)
        return;
    ScopedLock<CriticalSection> fetchGuard(MeshFetchLock());
    unsigned count = 0;
    gimgModel->GetMeshes(meshFetchArray, count, MAX_MESHES);
    AABB box;
    for (unsigned i = 0; i < count; ++i)
        box.AddAABB(meshFetchArray[i]->GetBoundingBox());
    // Replaces the box read from the settings. Box and centre stay unscaled, while the sphere is
    // scaled by x: radius 10 at scale 2 is stored as 20.
    boundingBox = box;
    boundingBoxCenter = (box.minVertex + box.maxVertex) * 0.5f;
    Sphere sphere = box.GetEnclosingSphere();
    sphere.position = sphere.position * scale.x;
    sphere.radius *= scale.x;
    SetBoundingSphere(sphere);
}

void SectorGeometry::UpdateAttributeMatrix()
{
    const Matrix4 m = GetMatrix();
    auto give = [&](BaseAttributes* attributes)
    {
        if (attributes == nullptr)
            return;
        // Created at the first use and written over afterwards, so moving the geometry again does
        // not allocate again.
        if (attributes->transform == nullptr)
            attributes->transform = new TransformData();
        attributes->transform->matrix = m;
        attributes->SetScale(scale);
    };
    for (MeshAttributes* attributes : meshAttributes)
    {
        give(attributes);
        // Meshes of one model repeat this with the same values, which changes nothing; a mesh
        // without a model is caught by the null check.
        give(attributes->modelAttributes);
    }
    for (MaterialAttributes* attributes : materialAttributes)
        give(attributes);
}

void SectorGeometry::ParseChildren()
{
    // The lists do not own the attributes, so clearing them deletes nothing. Without the cast they
    // stay empty.
    meshAttributes.clear();
    materialAttributes.clear();
    Cast* cast = CastManager::Instance().GetCast(String(AttributeCastName()));
    if (cast != nullptr)
    {
        std::vector<Object*> objects;
        {
            ScopedTempHeap temp;
            std::unique_ptr<ObjectHierarchy> hierarchy(cast->CreateHierarchy(this));
            if (hierarchy != nullptr)
                hierarchy->Flatten(objects);
        }
        for (Object* object : objects)
        {
            if (MaterialAttributes* material = dynamic_cast<MaterialAttributes*>(object))
                materialAttributes.push_back(material);
            else if (MeshAttributes* mesh = dynamic_cast<MeshAttributes*>(object))
                meshAttributes.push_back(mesh);
        }
    }
    if (isShared)
        UpdateAttributeMatrix();
}

void SectorGeometry::Update(float deltaTime)
{
    StreamingModel* model = nullptr;
    bool callNow = false;
    {
        ScopedLock<CriticalSection> guard(lock);
        // Cleared first, so that each early return below also keeps Render from drawing.
        isReadyFromUpdate = false;
        if (!enabled || !isLoaded || gimgModel == nullptr)
            return;
        model = gimgModel;
        if (model->GetState() == RESOURCE_STATE_READY)
        {
            // The request is used up at the first update that finds the model ready, whether or
            // not a callback is bound, so the call is made at most once per creation of
            // attributes.
            callNow = callOnLoaded && onLoaded != nullptr && onLoaded->IsBound();
            callOnLoaded = false;
            if (!callNow)
                model->Update(deltaTime);
        }
    }
    if (callNow)
    {
        // Outside the lock (it may touch the geometry), and before the model's
        // update so that what it changes reaches the model this frame.
        onLoaded->Call();
        // The callback may have unloaded the geometry or changed its model, so both are checked
        // again before the saved pointer is used.
        ScopedLock<CriticalSection> guard(lock);
        if (isLoaded && gimgModel == model)
            model->Update(deltaTime);
    }
    const bool ready = IsReady();
    ScopedLock<CriticalSection> guard(lock);
    // IsReady also answers true without a model, and the lock was free in between. Comparing with
    // model, which is not null here, keeps an unloaded or exchanged one from being marked ready.
    isReadyFromUpdate = ready && gimgModel == model;
    if (isReadyFromUpdate)
        gimgModel->OnDataIsReady();
}

void SectorGeometry::Render()
{
    ScopedLock<CriticalSection> guard(lock);
    if (!enabled || !isLoaded || gimgModel == nullptr || !isReadyFromUpdate)
        return;
    const Level* level = World::Instance().activeLevel;
    // Culling stays on when no level is active.
    gimgModel->EnableFrustumCulling(level != nullptr ? level->frustumCullingEnabled : true);
    if (isShared)
    {
        // Set before each draw, since a shared model may still carry the matrix and scale of
        // another user.
        gimgModel->SetMatrix(GetMatrix());
        gimgModel->SetScale(scale);
    }
    gimgModel->Render();
}

// Adds no reference for the caller: the pointer is good only as long as something else, such as
// this geometry, keeps the model.
StreamingModel* SectorGeometry::GetStreamingModel() const
{
    ScopedLock<CriticalSection> guard(lock);
    return gimgModel;
}
