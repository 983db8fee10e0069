/*
 * Switches a sector's objects between loaded and unloaded and passes queries on to them.
 * ParseChildren fills two lists: children, which are updated and drawn, and sectorData, the subset
 * that is streamed. Load and Unload record the wanted state in lastState and raise
 * changeOnDataReady; Update copies lastState to isLoaded once the objects' data are ready. The
 * lock covers these flags, since requests and the frame update both touch them.
 */
#include "Game/World/Sector.h"

#include "Game/GameElements/ModelElement.h"
#include "Game/World/Level.h"
#include "Game/World/SectorObject.h"
#include "Library/Base/ObjectHierarchy.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Math/Sphere.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <memory>

static FactoryRegister<GameElement, Sector> registerSector("Sector");

Sector::Sector()
{
    // The level updates and draws its sectors.
    SetStatus(STATUS_SKIP_CONTAINER | STATUS_FLAG_80, true);
    ClearStatus(STATUS_FLAG_40, true);
}

Sector::~Sector()
{
    // Runs first, while the level and the objects can still be reached; it does nothing if the
    // sector was not requested.
    Unload();
    if (level != nullptr)
        level->RemoveSector(this);
    // A copy: an object may leave the list while it is told.
    const std::vector<SectorObject*> objects = sectorData;
    for (SectorObject* object : objects)
        object->SetSector(nullptr);
}

void Sector::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Sector", name);
    const bool writing = serializer->IsWriting() || serializer->IsUpdating();
    // A write stores one empty entry after the real ones: two names give a count of 3, with keys 0
    // and 1 filled and key 2 empty. A read drops empty names, so two names come back.
    int count = static_cast<int>(collisionModelNames.size()) + (writing ? 1 : 0);
    serializer->Update("ColModelCount", &count);
    char key[48];
    if (!writing)
    {
        // Checked before the reserve below, where a negative count would turn into a huge size.
        if (count < 0 || count > MAX_COLLISION_MODELS)
        {
            Error("Sector %s: \"ColModelCount\" %d is outside 0..%d; no collision models read\n",
                  GetName() != nullptr ? GetName() : "", count, MAX_COLLISION_MODELS);
            count = 0;
        }
        collisionModelNames.clear();
        collisionModelNames.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            std::snprintf(key, sizeof(key), "CollisionModelName %d", i);
            String modelName;
            serializer->Update(key, modelName);
            if (!modelName.IsEmpty())
                collisionModelNames.push_back(modelName);
        }
    }
    else
    {
        for (size_t i = 0; i < collisionModelNames.size(); ++i)
        {
            std::snprintf(key, sizeof(key), "CollisionModelName %d", static_cast<int>(i));
            serializer->Update(key, collisionModelNames[i]);
        }
        String empty;
        std::snprintf(key, sizeof(key), "CollisionModelName %d", count - 1);
        serializer->Update(key, empty);
    }
    serializer->SectionEnd();
}

void Sector::ParseChildren(std::vector<ModelAttributes*>& models)
{
    children.clear();
    sectorData.clear();
    Cast* cast = CastManager::Instance().FindCastFromObject(this);
    if (cast == nullptr)
        return;
    std::vector<Object*> objects;
    {
        // The hierarchy is declared after the heap scope and so is destroyed before that scope
        // ends; only the flattened list is used afterwards.
        ScopedTempHeap temp;
        std::unique_ptr<ObjectHierarchy> hierarchy(cast->CreateHierarchy(this));
        if (hierarchy != nullptr)
        {
            // Clears the root's object so that the sector does not turn up among its own children;
            // the null check below skips such entries.
            hierarchy->SetObject(nullptr);
            hierarchy->Flatten(objects);
        }
    }
    for (Object* object : objects)
    {
        if (object == nullptr)
            continue;
        if (ModelAttributes* model = dynamic_cast<ModelAttributes*>(object))
        {
            models.push_back(model);
            continue;
        }
        RenderObject* renderObject = dynamic_cast<RenderObject*>(object);
        if (renderObject == nullptr)
            continue;
        children.push_back(renderObject);
        if (SectorObject* sectorObject = dynamic_cast<SectorObject*>(object))
            sectorData.push_back(sectorObject);
    }
    for (SectorObject* object : sectorData)
    {
        if (object->IsLoadWithLevel())
            continue;
        // Brings an object into line with the sector: one that joins a loaded sector is loaded,
        // and a loaded one in an unloaded sector is released.
        if (isLoaded != object->IsLoaded())
        {
            if (isLoaded)
                object->Load(true);
            else
                object->Unload();
        }
        // Must come before SetSector: SectorGeometry renames the material attributes there, and
        // ParseChildren is what collects them.
        object->ParseChildren();
        object->SetSector(this);
    }
    boundingBox = CalcBoundingBox();
    SetBoundingSphere(boundingBox.GetEnclosingSphere());
}

// Only requests the data. isLoaded stays false until Update finds everything ready, and objects
// that load with the level are left alone.
void Sector::Load(bool async)
{
    ScopedLock<CriticalSection> guard(lock);
    if (lastState)
        return;
    changeOnDataReady = true;
    lastState = true;
    RunAccount::Instance().SectorLoaded(GetName());
    for (SectorObject* object : sectorData)
        if (!object->IsLoadWithLevel())
            object->Load(async);
    ModelElement::OnSectorLoaded(this);
}

void Sector::Unload()
{
    ScopedLock<CriticalSection> guard(lock);
    if (!lastState)
        return;
    RunAccount::Instance().SectorUnloaded(GetName());
    changeOnDataReady = true;
    lastState = false;
    ModelElement::OnSectorUnloaded(this);
    for (SectorObject* object : sectorData)
        if (!object->IsLoadWithLevel())
            object->Unload();
    // Hides the sector without waiting for Update. changeOnDataReady stays set, so IsChangePending
    // answers true until Update has settled the change.
    isLoaded = false;
}

// Children are updated before the state changes, so a sector that becomes loaded in this call
// updates them from the next call on. A SectorGeometry draws only after such an update.
void Sector::Update(float deltaTime)
{
    ScopedLock<CriticalSection> guard(lock);
    if (isLoaded)
        for (RenderObject* child : children)
            child->Update(deltaTime);
    if (changeOnDataReady && IsDataReady())
    {
        isLoaded = lastState;
        changeOnDataReady = false;
    }
}

void Sector::Render()
{
    ScopedLock<CriticalSection> guard(lock);
    if (!isLoaded)
        return;
    for (RenderObject* child : children)
        child->Render();
}

void Sector::SetCameraPosition(const Vector3& position)
{
    for (SectorObject* object : sectorData)
        object->SetCameraPosition(position);
}

// A sector without objects counts as ready, so its change is settled at the next Update.
bool Sector::IsDataReady()
{
    for (SectorObject* object : sectorData)
        if (!object->IsDataReady())
            return false;
    return true;
}

// Asked apart from IsDataReady because a sector can switch before its textures are in;
// PVSTextureSaver waits for this answer before it lets go of held textures.
bool Sector::AreTexturesReady()
{
    for (SectorObject* object : sectorData)
        if (!object->AreTexturesReady())
            return false;
    return true;
}

void Sector::GetTextures(std::set<Texture*>& textures)
{
    for (SectorObject* object : sectorData)
        object->GetTextures(textures);
}

void Sector::GetAdditionalResourceFiles(std::set<String>& fileList, bool forPC)
{
    for (SectorObject* object : sectorData)
        object->GetAdditionalResourceFiles(fileList, forPC);
}

void Sector::GetTrianglesInBox(const AABB& aabb, TriangleTreeCallback* callback)
{
    for (SectorObject* object : sectorData)
        if (object->GetBoundingBox().Intersects(aabb))
            object->GetTrianglesInBox(aabb, callback);
}

bool Sector::ContainsCollisionModel(const String& modelName) const
{
    for (const String& name : collisionModelNames)
    {
        // Lowers a copy, so the stored name keeps its case: Hall_Col is found as hall_col.
        String lowered(name);
        lowered.ToLower();
        if (lowered == modelName)
            return true;
    }
    return false;
}

AABB Sector::CalcBoundingBox() const
{
    AABB box;
    for (SectorObject* object : sectorData)
        if (object->HasValidBoundingVolume())
            box.AddAABB(object->GetBoundingBox());
    return box;
}

// The object may stand in both lists and has to leave both, or Update and Render would use a
// dangling pointer. Its address is only compared here, as it may already be in destruction.
void Sector::RemoveSectorObject(SectorObject* object)
{
    ScopedLock<CriticalSection> guard(lock);
    std::vector<SectorObject*>::iterator data = std::find(sectorData.begin(), sectorData.end(), object);
    if (data != sectorData.end())
        sectorData.erase(data);
    std::vector<RenderObject*>::iterator child =
        std::find(children.begin(), children.end(), static_cast<RenderObject*>(object));
    if (child != children.end())
        children.erase(child);
}

// Picks the group member with the smallest minDist: of 50, 0 and 200 the one at 0 wins, and on a
// tie the first listed stays. Without a level, or in a group of fewer than two, the sector is its
// own answer.
void Sector::DetermineLod0Sector()
{
    lod0Sector = this;
    if (level == nullptr)
        return;
    std::vector<Level::LodItem> items;
    level->GetLodGroup(this, items);
    if (items.size() < 2)
        return;
    float best = FLT_MAX;
    for (const Level::LodItem& item : items)
    {
        if (item.minDist < best)
        {
            best = item.minDist;
            lod0Sector = item.sector;
        }
    }
}

bool Sector::IsLoaded() const
{
    ScopedLock<CriticalSection> guard(lock);
    return isLoaded;
}

bool Sector::IsRequested() const
{
    ScopedLock<CriticalSection> guard(lock);
    return lastState;
}

bool Sector::IsChangePending() const
{
    ScopedLock<CriticalSection> guard(lock);
    return changeOnDataReady;
}
