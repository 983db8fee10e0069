// Material, mesh and model attributes, their registries and level of detail.

#include "Library/Base/Object.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/3d/MaterialAttributes.h"
#include "Library/Graphics/3d/MaterialAttributesManager.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Graphics/3d/ModelAttributesManager.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Distance.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/String.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

static FactoryRegister<Object, MaterialAttributes> registerMaterialAttributes("MaterialAttributes");
static FactoryRegister<Object, MeshAttributes> registerMeshAttributes("MeshAttributes");
static FactoryRegister<Object, ModelAttributes> registerModelAttributes("ModelAttributes");

namespace
{

// False when there is no such cast (the caller then keeps the attributes).
bool AddToCast(Object* attributes, const char* name, const char* castName)
{
    Cast* cast = CastManager::Instance().GetCast(String(castName != nullptr ? castName : ""));
    if (cast == nullptr)
        return false;
    // Once the cast has taken the attributes, the Create methods leave them out of their owned
    // list, so the manager does not delete them.
    cast->AddMember(attributes, name, true, false);
    return true;
}

// Enters the value under the name unless taken; a full table refuses.
template <class T> bool Enter(StringHashTable<T*>& table, const char* name, T* value, const char* what)
{
    // A taken name is refused without a message, even when it already holds this same value.
    // Registering twice is therefore harmless, and the first object to claim a name keeps it.
    if (name == nullptr || table.Get(name) != nullptr)
        return false;
    if (table.Add(String(name), value) == nullptr)
    {
        Error("%s: the registry is full; '%s' is not registered\n", what, name);
        return false;
    }
    return true;
}

// Removes the name only when it holds this value.
template <class T> void Leave(StringHashTable<T*>& table, const char* name, const T* value)
{
    if (name == nullptr)
        return;
    // Two objects can carry one name while only the first is in the table. The comparison stops
    // the second one's destructor from removing the first one's entry. The lookup uses the name
    // given now, so an object renamed since it was entered is not found under its old key.
    T* const* found = table.Get(name);
    if (found != nullptr && *found == value)
        table.Remove(name);
}

template <class T> bool Holds(const StringHashTable<T*>& table, const T* value)
{
    // A scan over all entries by pointer, independent of names. The value is compared but not
    // dereferenced.
    for (typename StringHashTable<T*>::Iter it = table.Begin(); it != table.End(); ++it)
    {
        if (it.GetValue() == value)
            return true;
    }
    return false;
}

template <class T> T* Lookup(const StringHashTable<T*>& table, const char* name)
{
    // The table returns the address of its slot, not the value, so a missing name has to be caught
    // before the slot is read.
    T* const* found = name != nullptr ? table.Get(name) : nullptr;
    return found != nullptr ? *found : nullptr;
}

// The attributes a manager made without a cast; each unregisters itself.
template <class T> void DeleteOwned(std::vector<T*>& owned)
{
    std::vector<T*> doomed;
    // The destructors of mesh and model attributes erase the object from this same owned list
    // through their manager. Swapping the list into a local first means the loop walks a vector
    // that those erasures do not touch.
    doomed.swap(owned);
    for (T* a : doomed)
        delete a;
}

Vector3 Midpoint(const AABB& box)
{
    return (box.minVertex + box.maxVertex) * 0.5f;
}

void SerializeBox(Serializer* serializer, AABB& box, Vector3& minVertex, Vector3& maxVertex, bool hide)
{
    // The box is only copied out. After reading, the caller has to build a new box from the two
    // vectors, as the mesh and model Serialize methods do.
    minVertex = box.minVertex;
    maxVertex = box.maxVertex;
    serializer->Update("AABB Min", &minVertex);
    if (hide)
        serializer->Hint("AABB Min", "hide");
    serializer->Update("AABB Max", &maxVertex);
    if (hide)
        serializer->Hint("AABB Max", "hide");
}

// Turns the "no limit" marker into a number that compares correctly: -1 becomes FLT_MAX, while 0
// and 50 stay as they are. Without it an unlimited range would look shorter than every limited
// one.
float NoMaxAsLargest(float value)
{
    return value < 0.0f ? FLT_MAX : value;
}

} // namespace

// ---- Material attributes --------------------------------------------------------------------

MaterialAttributes::~MaterialAttributes()
{
    MaterialAttributesManager::Instance().UnregisterAttributes(this);
}

void MaterialAttributes::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MaterialAttributes", name);
    BaseAttributes::Serialize(serializer, name);
    Vector3 minVertex;
    Vector3 maxVertex;
    if (serializer->IsReading())
    {
        // Two zero corners stand for "no box given". In that case boundingBox keeps its former
        // value and only the centre is zeroed. Corners (0, 0, 0) and (2, 4, 6) do count as a box,
        // with its centre at (1, 2, 3).
        minVertex = Vector3::ZERO;
        maxVertex = Vector3::ZERO;
        serializer->Update("AABB Min", &minVertex);
        serializer->Update("AABB Max", &maxVertex);
        boundingBoxCenter = Vector3::ZERO;
        MaterialAttributesManager::Instance().RegisterAttributes(this);
        if (minVertex != Vector3::ZERO || maxVertex != Vector3::ZERO)
        {
            boundingBox = AABB(minVertex, maxVertex);
            boundingBoxCenter = Midpoint(boundingBox);
        }
    }
    else
    {
        SerializeBox(serializer, boundingBox, minVertex, maxVertex, false);
    }
    serializer->SectionEnd();
}

float MaterialAttributes::GetDistanceToPointSqr(const Vector3& point) const
{
    return Distance::SqrDistance(point, boundingBox);
}

void MaterialAttributes::SetMaterial(BaseMaterial* material_)
{
    material = material_;
    UpdateBatchIndex();
}

void MaterialAttributes::SetMesh(Mesh* mesh_)
{
    mesh = mesh_;
    UpdateBatchIndex();
}

void MaterialAttributes::UpdateBatchIndex()
{
    // The index is cleared first, so it stays -1 when the material or mesh is missing or when no
    // batch uses the material. If several batches share the material, the first one wins.
    // SetMaterial and SetMesh both end here, so the index follows either change.
    batchIndex = -1;
    if (material == nullptr || mesh == nullptr)
        return;
    for (unsigned i = 0; i < mesh->GetBatchCount(); ++i)
    {
        if (mesh->GetBatchMaterial(i) == material)
        {
            batchIndex = static_cast<int>(i);
            return;
        }
    }
}

void MaterialAttributes::GetTextures(std::set<Texture*>& textures) const
{
    if (material == nullptr)
        return;
    // The set is added to, not cleared, so a caller can gather the textures of many materials in
    // one set, and a texture used twice appears once.
    for (Texture* texture : material->textures)
        if (texture != nullptr)
            textures.insert(texture);
}

// ---- Mesh attributes ------------------------------------------------------------------------

MeshAttributes::~MeshAttributes()
{
    MeshAttributesManager::Instance().UnregisterAttributes(this);
}

void MeshAttributes::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MeshAttributes", name);
    serializer->Section("Visibility", "Unknown");
    serializer->Update("Visibility Flag", &visibilityFlag);
    serializer->Hint("Visibility Flag", "combobox [Always][Never]");
    serializer->SectionEnd();
    Vector3 minVertex;
    Vector3 maxVertex;
    SerializeBox(serializer, boundingBox, minVertex, maxVertex, true);
    BaseAttributes::Serialize(serializer, name);
    serializer->SectionEnd();
    if (serializer->IsReading())
    {
        // The order matters when reading. RegisterAttributes adds this mesh to its model's set and
        // has the model unite its children's boxes, so both the box and the modelAttributes
        // pointer have to be in place before it. If the model is not registered yet, the pointer
        // stays null and that step is skipped.
        boundingBox = AABB(minVertex, maxVertex);
        boundingBoxCenter = Midpoint(boundingBox);
        UpdateModelAttributes();
        MeshAttributesManager::Instance().RegisterAttributes(this);
    }
}

float MeshAttributes::GetDistanceToPointSqr(const Vector3& point) const
{
    return Distance::SqrDistance(point, boundingBox);
}

void MeshAttributes::SetMesh(Mesh* mesh_)
{
    mesh = mesh_;
    // Taking the mesh away keeps the last box and centre, so distances can still be measured after
    // the mesh is gone.
    if (mesh == nullptr)
        return;
    boundingBox = mesh->GetAABoundingBox();
    boundingBoxCenter = Midpoint(boundingBox);
    // The mesh's own sphere is overwritten with the one around its box.
    mesh->boundingSphere = boundingBox.GetEnclosingSphere();
}

String MeshAttributes::CalcModelAttrName() const
{
    const char* name = GetName();
    // The model's name is everything before the last bar: "car|door|handle" gives "car|door", and
    // "car|body" gives "car" because the bar is at offset 3. A name without a bar yields an empty
    // string.
    const char* bar = name != nullptr ? std::strrchr(name, '|') : nullptr;
    if (bar == nullptr)
        return String();
    String model;
    model.CopyFrom(name, static_cast<unsigned>(bar - name));
    return model;
}

void MeshAttributes::UpdateModelAttributes()
{
    // A link that is already set is kept. OnModelDeleted resets it to null, after which the next
    // call can look the model up again.
    if (modelAttributes != nullptr || GetName() == nullptr)
        return;
    const String model = CalcModelAttrName();
    modelAttributes = ModelAttributesManager::Instance().GetAttributes(model.c_str());
}

// ---- Model attributes -----------------------------------------------------------------------

namespace
{
// Counts up with each default construction, so the first model gets 1 and the second 2.
unsigned nextBlendId = 1;
}

ModelAttributes::ModelAttributes() : blendId(nextBlendId++) {}

ModelAttributes::~ModelAttributes()
{
    // The first call takes the model out of the name table, its level-of-detail group and the
    // owned list. The second nulls the mesh attributes' pointers to it and frees the set that
    // meshAttributes refers to.
    ModelAttributesManager::Instance().UnregisterAttributes(this);
    MeshAttributesManager::Instance().OnModelDeleted(this);
}

void ModelAttributes::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ModelAttributes", name);
    serializer->Section("Visibility", "Unknown");
    // The member is 16 bits wide, so the value travels through an int and is narrowed back after
    // reading.
    int flag = visibilityFlag;
    serializer->Update("Visibility Flag", &flag);
    serializer->Hint("Visibility Flag", "combobox [AskMesh][Never][Lod Settings]");
    serializer->Update("Min Dist", &originalLodMinDist);
    serializer->Update("Max Dist", &originalLodMaxDist);
    serializer->Update("Depthbias Factor", &depthBiasFactor);
    serializer->SectionEnd();
    Vector3 minVertex;
    Vector3 maxVertex;
    SerializeBox(serializer, boundingBox, minVertex, maxVertex, true);
    BaseAttributes::Serialize(serializer, name);
    serializer->SectionEnd();
    if (serializer->IsReading())
    {
        visibilityFlag = static_cast<int16_t>(flag);
        // The original distances are the stored data; lodMinDist and lodMaxDist are working copies
        // that UpdateLodDistances changes at run time. The originals must be read before
        // RegisterAttributes, because HandleLOD sorts the group by the original minimum.
        lodMinDist = originalLodMinDist;
        lodMaxDist = originalLodMaxDist;
        SetBB(AABB(minVertex, maxVertex));
        ModelAttributesManager::Instance().RegisterAttributes(this);
    }
}

float ModelAttributes::GetDistanceToPointSqr(const Vector3& point) const
{
    return Distance::SqrDistance(point, boundingBox);
}

void ModelAttributes::SetBB(const AABB& box)
{
    boundingBox = box;
    // The centre is stored separately, so changing the box through here keeps the two in step.
    boundingBoxCenter = Midpoint(box);
}

void ModelAttributes::UpdateChildren()
{
    meshAttributes = MeshAttributesManager::Instance().GetAttributes(this);
    // Without children the present box is kept, for example the one that was read by Serialize.
    if (meshAttributes == nullptr || meshAttributes->empty())
        return;
    AABB box;
    for (const MeshAttributes* mesh : *meshAttributes)
        box.AddAABB(mesh->boundingBox);
    SetBB(box);
    ModelAttributesManager::Group* group = ModelAttributesManager::Instance().GetLodGroup(this);
    // The union of the children covers this model alone. In a group of two or more it is then
    // widened to the common box, so that all levels measure the same camera distance.
    if (group != nullptr && group->size() >= 2)
        ModelAttributesManager::AdjustBoundingBoxes(*group);
}

void ModelAttributes::SetChildrenReady(bool ready)
{
    const int16_t value = ready ? 1 : 0;
    // Nothing is recomputed while the value stays the same, since UpdateLodDistances goes through
    // the whole group and may change the other members as well.
    if (value == areChildsReady)
        return;
    areChildsReady = value;
    UpdateLodDistances();
}

bool ModelAttributes::IsCameraInLodRange(const Vector3& cameraPosition) const
{
    // Compares squares to avoid a root, and both ends belong to the range. With 10 to 50, a
    // distance of 10 (100 against 100) and one of 50 (2500 against 2500) are inside, while 51
    // (2601) is outside. A maximum of 0 or less sets no upper limit.
    const float d2 = Distance::SqrDistance(cameraPosition, boundingBox);
    if (d2 < lodMinDist * lodMinDist)
        return false;
    if (lodMaxDist > 0.0f && d2 > lodMaxDist * lodMaxDist)
        return false;
    return true;
}

bool ModelAttributes::IsModelVisible(const Vector3& cameraPosition, float& weight, unsigned& side,
                                     ModelAttributes*& partner) const
{
    // This return and the next one leave weight, side and partner unwritten, so the caller has to
    // give them starting values.
    if (visibilityFlag == VF_VISIBLE_ALWAYS)
        return true;
    if (visibilityFlag == VF_VISIBLE_NEVER || !IsCameraInLodRange(cameraPosition))
        return false;
    ModelAttributes* other = nullptr;
    if (ModelAttributesManager::Group* group =
            ModelAttributesManager::Instance().GetLodGroup(const_cast<ModelAttributes*>(this)))
    {
        for (ModelAttributes* member : *group)
        {
            // The partner is the first other loaded member whose range also holds the camera. As
            // the group is sorted by minimum distance, that is the finest candidate.
            if (member != this && member->IsLoaded() && member->IsCameraInLodRange(cameraPosition))
            {
                other = member;
                break;
            }
        }
    }
    if (other != nullptr)
    {
        CalcBlendWeight(cameraPosition, this, other, weight, side, partner);
    }
    else
    {
        weight = 1.0f;
        side = 0;
        partner = nullptr;
    }
    return true;
}

void ModelAttributes::CalcBlendWeight(const Vector3& cameraPosition, const ModelAttributes* m1,
                                      const ModelAttributes* m2, float& weight, unsigned& side,
                                      ModelAttributes*& partner)
{
    // The distance is taken to m1's box only. The weights that two models compute for each other
    // add up to 1 when both have the same box, which AdjustBoundingBoxes provides for a group.
    const float d = std::sqrt(Distance::SqrDistance(cameraPosition, m1->boundingBox));
    const float max1 = NoMaxAsLargest(m1->lodMaxDist);
    const float max2 = NoMaxAsLargest(m2->lodMaxDist);
    const float min1 = m1->lodMinDist;
    const float min2 = m2->lodMinDist;
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    // Here m1 is the finer model and fades out between min2 and max1. With m1 at 0 to 50 and m2 at
    // 20 to 100, a distance of 35 gives 1 - 15 / 30 = 0.5, and a distance of 20 gives 1.
    if (min1 < min2 && min2 < max1)
    {
        weight = clamp01(1.0f - (d - min2) / (max1 - min2));
        side = 0;
        partner = const_cast<ModelAttributes*>(m1);
    }
    else if (min2 < min1 && min1 < max2)
    {
        weight = clamp01((d - min1) / (max2 - min1));
        side = 1;
        partner = const_cast<ModelAttributes*>(m2);
    }
    else
    {
        // Reached when the minimums are equal or the ranges do not overlap; weight, side and
        // partner then keep the values they came in with.
        Error("Models don't overlap. M1 = %s, M2 = %s\n", m1->GetName() != nullptr ? m1->GetName() : "",
              m2->GetName() != nullptr ? m2->GetName() : "");
    }
}

void ModelAttributes::UpdateLodDistances()
{
    ModelAttributesManager::Group* group = ModelAttributesManager::Instance().GetLodGroup(this);
    // With no other level to fill in for, the model uses its own stored distances.
    if (group == nullptr || group->size() < 2)
    {
        lodMinDist = originalLodMinDist;
        lodMaxDist = originalLodMaxDist;
        return;
    }
    // Holds the minimum distance of the nearest coarser level that is loaded, or -1 while none has
    // been met. The walk goes from the coarsest member to the finest.
    float next = -1.0f;
    for (size_t i = group->size(); i-- > 0;)
    {
        // Each member starts again from its stored distances, so repeated calls do not pile up
        // earlier extensions. Members that are not loaded are reset too, but do not affect the
        // others.
        ModelAttributes* member = (*group)[i];
        member->lodMinDist = member->originalLodMinDist;
        member->lodMaxDist = member->originalLodMaxDist;
        if (!member->IsLoaded())
            continue;
        const float max = NoMaxAsLargest(member->originalLodMaxDist);
        const float limit = NoMaxAsLargest(next);
        // Closes the gap left by levels that are not loaded. Take 0 to 50, 40 to 100 and 90
        // without limit: if the middle one is missing, 50 is below 90, so the first is stretched
        // to 90 + 30 = 120 and blends with the last from 90 to 120. If the last one is missing,
        // the middle one has no coarser level and its maximum becomes -1, no limit.
        if (max < limit)
            member->lodMaxDist = next < 0.0f ? -1.0f : next + 30.0f;
        if (member->originalLodMinDist < limit)
            next = member->originalLodMinDist;
    }
    for (size_t i = 0; i < group->size(); ++i)
    {
        if ((*group)[i]->IsLoaded())
        {
            // The finest loaded member also takes over the range close to the camera when finer
            // ones are missing. Entry 0 keeps its own minimum, since nothing finer exists to be
            // replaced.
            if (i != 0)
                (*group)[i]->lodMinDist = 0.0f;
            break;
        }
    }
}

void ModelAttributes::GetVisibilityData(VisibilityFlag& flag, float& minDist, float& maxDist) const
{
    flag = static_cast<VisibilityFlag>(visibilityFlag);
    // Gives the stored distances, not the ones UpdateLodDistances has adjusted.
    minDist = originalLodMinDist;
    maxDist = originalLodMaxDist;
}

// ---- Material attributes manager ------------------------------------------------------------

MaterialAttributesManager::MaterialAttributesManager() : attributes(CAPACITY) {}

MaterialAttributesManager::~MaterialAttributesManager()
{
    // The names go first, so the destructors run by DeleteOwned find no entries to remove.
    // Attributes that a cast took are not in owned and are not deleted here.
    attributes.Clear();
    DeleteOwned(owned);
}

MaterialAttributes* MaterialAttributesManager::GetAttributes(const char* name) const
{
    return Lookup(attributes, name);
}

MaterialAttributes* MaterialAttributesManager::CreateMaterialAttributes(const char* name, BaseMaterial* material,
                                                                        Mesh* mesh, bool addToCast,
                                                                        const char* castName)
{
    if (MaterialAttributes* existing = GetAttributes(name))
    {
        // The old mesh is detached first; otherwise SetMaterial would search its batches for the
        // new material. The batch index is then worked out once, against the new mesh.
        existing->SetMesh(nullptr);
        existing->SetMaterial(material);
        existing->SetMesh(mesh);
        return existing;
    }
    BeginAllocGroup(ALLOCGROUP_LEVEL_CLASS_INSTANCES);
    MaterialAttributes* created = new MaterialAttributes();
    EndAllocGroup();
    created->SetMaterial(material);
    created->SetMesh(mesh);
    // When the cast is not wanted or not found, the manager names the object itself and becomes
    // its owner.
    if (!addToCast || !AddToCast(created, name, castName))
    {
        created->SetName(name);
        owned.push_back(created);
    }
    // If the table is full the object is still returned and usable, but cannot be found by name.
    Enter(attributes, name, created, "MaterialAttributesManager");
    return created;
}

bool MaterialAttributesManager::RegisterAttributes(MaterialAttributes* a)
{
    return a != nullptr && Enter(attributes, a->GetName(), a, "MaterialAttributesManager");
}

void MaterialAttributesManager::UnregisterAttributes(MaterialAttributes* a)
{
    if (a != nullptr)
        Leave(attributes, a->GetName(), a);
}

void MaterialAttributesManager::ChangeMaterialID(MaterialAttributes* a, const char* id)
{
    if (a == nullptr || id == nullptr)
        return;
    for (StringHashTable<MaterialAttributes*>::Iter it = attributes.Begin(); it != attributes.End(); ++it)
    {
        if (it.GetValue() != a)
            continue;
        // The id only tells whether the key is already right. The new key comes from GetName, so
        // the attributes must carry their new name before this call.
        if (it.GetKey().Compare(id) == 0)
            return;
        // The key is copied because the entry it belongs to is about to be removed. The loop ends
        // right after, as the iterator is not used once the table has changed.
        const String key = it.GetKey();
        attributes.Remove(key);
        Enter(attributes, a->GetName(), a, "MaterialAttributesManager");
        return;
    }
}

bool MaterialAttributesManager::IsRegistered(const MaterialAttributes* a) const
{
    return Holds(attributes, a);
}

void MaterialAttributesManager::Reset()
{
    // Only the names are dropped; objects in owned stay alive until the destructor.
    attributes.Clear();
}

// ---- Mesh attributes manager ----------------------------------------------------------------

MeshAttributesManager::MeshAttributesManager() : attributes(CAPACITY) {}

MeshAttributesManager::~MeshAttributesManager()
{
    ClearTables();
    DeleteOwned(owned);
}

MeshAttributes* MeshAttributesManager::GetAttributes(const char* name) const
{
    return Lookup(attributes, name);
}

MeshAttributes* MeshAttributesManager::GetAttributes(const Mesh* mesh) const
{
    std::unordered_map<const Mesh*, MeshAttributes*>::const_iterator it = meshToAttributes.find(mesh);
    return it != meshToAttributes.end() ? it->second : nullptr;
}

std::vector<MeshAttributes*>* MeshAttributesManager::GetAttributes(const ModelAttributes* model) const
{
    std::unordered_map<const ModelAttributes*, std::vector<MeshAttributes*>*>::const_iterator it =
        modelToMeshAttributes.find(model);
    return it != modelToMeshAttributes.end() ? it->second : nullptr;
}

void MeshAttributesManager::LinkMesh(MeshAttributes* a)
{
    Mesh* mesh = a->GetMesh();
    // A mesh keeps the first attributes linked to it; later ones do not replace them.
    if (mesh == nullptr || meshToAttributes.count(mesh) != 0)
        return;
    if (meshToAttributes.size() >= CAPACITY)
    {
        Error("MeshAttributesManager: the table of %u meshes is full; '%s' is not linked\n", CAPACITY,
              a->GetName() != nullptr ? a->GetName() : "");
        return;
    }
    meshToAttributes[mesh] = a;
}

MeshAttributes* MeshAttributesManager::CreateMeshAttributes(const char* name, Mesh* mesh, bool addToCast,
                                                            const char* castName)
{
    MeshAttributes* a = GetAttributes(name);
    if (a != nullptr)
    {
        a->SetMesh(mesh);
        LinkMesh(a);
    }
    else
    {
        BeginAllocGroup(ALLOCGROUP_LEVEL_CLASS_INSTANCES);
        a = new MeshAttributes();
        EndAllocGroup();
        a->SetName(name);
        // The name has to be set before this, since CalcModelAttrName reads it. Making the model
        // now lets UpdateModelAttributes find it below. The model is offered to the cast even when
        // the mesh attributes are not.
        ModelAttributesManager::Instance().CreateModelAttributes(a->CalcModelAttrName().c_str(), true, castName);
        if (!addToCast || !AddToCast(a, name, castName))
            owned.push_back(a);
        a->SetMesh(mesh);
        Enter(attributes, name, a, "MeshAttributesManager");
        LinkMesh(a);
    }
    a->UpdateModelAttributes();
    // The mesh has to be in the model's set before UpdateChildren, or its box would be missing
    // from the union.
    AddModelToMeshAttr(a->modelAttributes, a);
    if (a->modelAttributes != nullptr)
        a->modelAttributes->UpdateChildren();
    return a;
}

void MeshAttributesManager::AddModelToMeshAttr(ModelAttributes* model, MeshAttributes* mesh)
{
    if (model == nullptr || mesh == nullptr)
        return;
    // A reference to the map's slot, so a new set is stored in the map by the assignment. The
    // manager owns the set and the model only borrows the pointer.
    std::vector<MeshAttributes*>*& set = modelToMeshAttributes[model];
    if (set == nullptr)
        set = new std::vector<MeshAttributes*>();
    if (std::find(set->begin(), set->end(), mesh) == set->end())
        set->push_back(mesh);
    model->meshAttributes = set;
}

bool MeshAttributesManager::RegisterAttributes(MeshAttributes* a)
{
    if (a == nullptr || !Enter(attributes, a->GetName(), a, "MeshAttributesManager"))
        return false;
    LinkMesh(a);
    AddModelToMeshAttr(a->modelAttributes, a);
    if (a->modelAttributes != nullptr)
        a->modelAttributes->UpdateChildren();
    return true;
}

void MeshAttributesManager::UnregisterAttributes(MeshAttributes* a)
{
    if (a == nullptr)
        return;
    Leave(attributes, a->GetName(), a);
    for (std::unordered_map<const Mesh*, MeshAttributes*>::iterator it = meshToAttributes.begin();
         it != meshToAttributes.end(); ++it)
    {
        if (it->second == a)
        {
            meshToAttributes.erase(it);
            break;
        }
    }
    // All sets are searched, whatever model the attributes point to now. A set that becomes empty
    // is kept, because its model may still hold the pointer to it.
    for (std::pair<const ModelAttributes* const, std::vector<MeshAttributes*>*>& entry : modelToMeshAttributes)
        entry.second->erase(std::remove(entry.second->begin(), entry.second->end(), a), entry.second->end());
    std::vector<MeshAttributes*>::iterator own = std::find(owned.begin(), owned.end(), a);
    if (own != owned.end())
        owned.erase(own);
}

void MeshAttributesManager::OnMeshDeleted(const Mesh* mesh)
{
    std::unordered_map<const Mesh*, MeshAttributes*>::iterator it = meshToAttributes.find(mesh);
    if (it == meshToAttributes.end())
        return;
    MeshAttributes* a = it->second;
    meshToAttributes.erase(it);
    // The attributes may have been given another mesh since the link was made; that newer one must
    // not be taken away.
    if (a->GetMesh() == mesh)
        a->SetMesh(nullptr);
}

void MeshAttributesManager::OnModelDeleted(const ModelAttributes* model)
{
    std::unordered_map<const ModelAttributes*, std::vector<MeshAttributes*>*>::iterator it =
        modelToMeshAttributes.find(model);
    if (it != modelToMeshAttributes.end())
    {
        for (MeshAttributes* mesh : *it->second)
            if (mesh->modelAttributes == model)
                mesh->modelAttributes = nullptr;
        delete it->second;
        modelToMeshAttributes.erase(it);
    }
    // UpdateModelAttributes sets a mesh's pointer without entering it in a set, so the registered
    // attributes are checked as well as the set.
    for (StringHashTable<MeshAttributes*>::Iter a = attributes.Begin(); a != attributes.End(); ++a)
        if (a.GetValue()->modelAttributes == model)
            a.GetValue()->modelAttributes = nullptr;
}

bool MeshAttributesManager::IsRegistered(const MeshAttributes* a) const
{
    return Holds(attributes, a);
}

void MeshAttributesManager::Reset()
{
    ClearTables();
}

void MeshAttributesManager::ClearTables()
{
    attributes.Clear();
    meshToAttributes.clear();
    for (std::pair<const ModelAttributes* const, std::vector<MeshAttributes*>*>& entry : modelToMeshAttributes)
    {
        // Each model borrows the set that is deleted next, so its pointer is cleared first. The
        // keys can be written through because OnModelDeleted removes a model's entry when the
        // model is destroyed.
        const_cast<ModelAttributes*>(entry.first)->meshAttributes = nullptr;
        delete entry.second;
    }
    modelToMeshAttributes.clear();
}

// ---- Model attributes manager ---------------------------------------------------------------

ModelAttributesManager::ModelAttributesManager() : attributes(CAPACITY) {}

ModelAttributesManager::~ModelAttributesManager()
{
    attributes.Clear();
    lodIdToGroup.clear();
    DeleteOwned(owned);
}

ModelAttributes* ModelAttributesManager::GetAttributes(const char* name) const
{
    return Lookup(attributes, name);
}

ModelAttributes* ModelAttributesManager::GetAttributes(const Mesh* mesh) const
{
    MeshAttributes* a = MeshAttributesManager::Instance().GetAttributes(mesh);
    return a != nullptr ? a->modelAttributes : nullptr;
}

ModelAttributes* ModelAttributesManager::CreateModelAttributes(const char* name, bool addToCast,
                                                               const char* castName)
{
    // An existing object is returned unchanged, and a null name returns null through the same
    // lookup.
    if (name == nullptr || GetAttributes(name) != nullptr)
        return GetAttributes(name);
    BeginAllocGroup(ALLOCGROUP_LEVEL_CLASS_INSTANCES);
    ModelAttributes* a = new ModelAttributes();
    EndAllocGroup();
    if (!addToCast || !AddToCast(a, name, castName))
    {
        a->SetName(name);
        owned.push_back(a);
    }
    // Only a model that got its name into the table joins a group, so a refused one is not used as
    // a level.
    if (Enter(attributes, name, a, "ModelAttributesManager"))
        HandleLOD(name, a);
    return a;
}

bool ModelAttributesManager::RegisterAttributes(ModelAttributes* a)
{
    if (a == nullptr || !Enter(attributes, a->GetName(), a, "ModelAttributesManager"))
        return false;
    HandleLOD(a->GetName(), a);
    return true;
}

void ModelAttributesManager::HandleLOD(const char* name, ModelAttributes* a)
{
    if (!a->IsLodIdName())
        return;
    (void)name;
    Group& group = lodIdToGroup[std::string(a->GetLodId().c_str())];
    // A member with an equal minimum stays in front: into 0, 40, 90 a new 40 goes at index 2. The
    // place is chosen only on insertion, so a later change of the original minimum does not move
    // the member.
    Group::iterator at = std::find_if(group.begin(), group.end(), [&](const ModelAttributes* member)
                                      { return member->originalLodMinDist > a->originalLodMinDist; });
    group.insert(at, a);
}

ModelAttributesManager::Group* ModelAttributesManager::GetLodGroup(ModelAttributes* a)
{
    if (a == nullptr || !a->IsLodIdName())
        return nullptr;
    // Uses find because operator[] would create an empty group for an unknown id. The pointer
    // returned stays good while other groups come and go, but not after the group's last member
    // has left.
    std::map<std::string, Group>::iterator it = lodIdToGroup.find(std::string(a->GetLodId().c_str()));
    return it != lodIdToGroup.end() ? &it->second : nullptr;
}

void ModelAttributesManager::UnregisterAttributes(ModelAttributes* a)
{
    if (a == nullptr)
        return;
    Leave(attributes, a->GetName(), a);
    if (a->IsLodIdName())
    {
        std::map<std::string, Group>::iterator it = lodIdToGroup.find(std::string(a->GetLodId().c_str()));
        if (it != lodIdToGroup.end())
        {
            it->second.erase(std::remove(it->second.begin(), it->second.end(), a), it->second.end());
            // Dropping the empty group makes GetLodGroup return null for this id again.
            if (it->second.empty())
                lodIdToGroup.erase(it);
        }
    }
    std::vector<ModelAttributes*>::iterator own = std::find(owned.begin(), owned.end(), a);
    if (own != owned.end())
        owned.erase(own);
}

void ModelAttributesManager::AdjustBoundingBoxes(Group& group)
{
    if (group.size() < 2)
        return;
    AABB box;
    // The union is completed before any member is written. Along one axis, boxes 0 to 2 and 1 to 5
    // both become 0 to 5, with the centre at 2.5.
    for (const ModelAttributes* member : group)
        box.AddAABB(member->boundingBox);
    for (ModelAttributes* member : group)
        member->SetBB(box);
}

void ModelAttributesManager::AdjustBoundingBoxes()
{
    for (std::pair<const std::string, Group>& entry : lodIdToGroup)
        AdjustBoundingBoxes(entry.second);
}

bool ModelAttributesManager::IsRegistered(const ModelAttributes* a) const
{
    return Holds(attributes, a);
}

void ModelAttributesManager::Reset()
{
    // Names and groups are emptied, while the models themselves and the owned list remain.
    attributes.Clear();
    lodIdToGroup.clear();
}
