/*
 * Places a single streamed model in the level, with its own geometry, fade-in, baked light and a
 * box or capsule collision body. Loading starts with the level, with a named sector or by
 * distance; the static functions reach the elements through the shared list modelElements, while
 * Update handles the distance case, the texture check, the faders and the collision each frame.
 * Reading level data tears the element down and builds it again through Destroy and Create. A
 * deferred unload is handed to a GeometryUnloadTask; element and task point at each other, and
 * both pointers are read and changed under UnloadLock.
 */
#include "Game/GameElements/ModelElement.h"

#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Game/World/SectorGeometry.h"
#include "Game/World/World.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/Filename.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Lighting/TriangleInShadowCallback.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Box.h"
#include "Library/Math/Math.h"
#include "Library/Math/Plane.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Threads/GlobalSyncPoint.h"

#include <algorithm>
#include <cstdio>

static FactoryRegister<GameElement, ModelElement> registerModelElement("ModelElement");

namespace
{
// Below this a fade is taken as none: the prop is not drawn.
constexpr float MODEL_VISIBLE_ALPHA = 1.0f / 8388608.0f;

// The y component alone decides the uniform scale; x and z of the request are ignored, so (9, 1.5,
// 4) asks for 1.5 before the limits are applied.
float ClampedPropScale(const Vector3& requested)
{
    return Math::Clamp(requested.y, ModelElement::MIN_SCALE, ModelElement::MAX_SCALE);
}
} // namespace

// ---- The deferred unload ------------------------------------------------------------------------

GeometryUnloadTask::GeometryUnloadTask(SectorGeometry* geometry_, ModelElement* model_)
    : SchedulerTask(ResourceManager::Instance().GetScheduler(), false, "GeometryUnloadTask"), geometry(geometry_),
      model(model_)
{
}

// Clears the element's pointer to this task, unless the element has already moved on to another
// one. UnloadLock is a plain, non-recursive mutex, so a task must not be deleted by a thread that
// already holds it.
GeometryUnloadTask::~GeometryUnloadTask()
{
    std::lock_guard<std::mutex> guard(ModelElement::UnloadLock());
    if (model != nullptr && model->taskToInform == this)
        model->taskToInform = nullptr;
}

bool GeometryUnloadTask::Execute()
{
    // The unload may drop the last reference of the streamed model, which the
    // main thread reads holding the global lock: it happens in the safe state
    // (taken before the unload lock, in the order the main thread takes them).
    GlobalSyncPoint::AcquireSafeState();
    {
        // The element waits on the lock in Destroy until the geometry is unloaded.
        std::lock_guard<std::mutex> guard(ModelElement::UnloadLock());
        // A null geometry means the element withdrew the request through DetachUnloadTask or
        // Unload; the task then runs without effect.
        if (geometry != nullptr)
            geometry->Unload();
        // Null also marks the work as done: until the task is destroyed the element still points
        // at it, and DetachUnloadTask and HasPendingUnload use this to tell a finished unload from
        // a queued one.
        geometry = nullptr;
    }
    GlobalSyncPoint::ReleaseSafeState();
    return true;
}

// ---- Construction and the class list ------------------------------------------------------------

std::mutex& ModelElement::UnloadLock()
{
    // One lock serves the elements and tasks together. As a function-local static it is built on
    // first use, whatever the order in which other statics are initialised.
    static std::mutex lock;
    return lock;
}

ModelElement::ModelElement() : irradiance(this)
{
    parameters.AddParameter("Blocking", false, PARAM_BLOCKING);
    // The static functions iterate over this vector directly, so creating or destroying an element
    // from inside one of those loops would invalidate the iteration.
    modelElements.push_back(this);
}

ModelElement::~ModelElement()
{
    modelElements.erase(std::remove(modelElements.begin(), modelElements.end(), this), modelElements.end());
    // Erasing keeps the vector's capacity; swapping with an empty one gives the memory back once
    // the last element is gone.
    if (modelElements.empty())
        std::vector<ModelElement*>().swap(modelElements);
    // Also cuts the link to an unload task, which would otherwise write to the element after its
    // memory is gone.
    Destroy();
}

void ModelElement::OnLevelLoaded()
{
    for (ModelElement* element : modelElements)
        if (element->loadingType == LOADING_WITH_LEVEL)
            element->Load();
}

bool ModelElement::AreLevelStartElementsReady()
{
    for (ModelElement* element : modelElements)
    {
        if (element->loadingType != LOADING_WITH_LEVEL)
            continue;
        // A zero time step moves loading along without advancing the fades. The loop stops at the
        // first element that is not ready, so later ones get their update on a following call; the
        // caller has to ask repeatedly.
        element->Update(0.0f);
        if (!element->IsReady())
            return false;
    }
    return true;
}

void ModelElement::OnSectorLoadedChanged(Sector* sector, bool loaded)
{
    const char* sectorName = sector != nullptr ? sector->GetName() : nullptr;
    if (sectorName == nullptr)
        return;
    for (ModelElement* element : modelElements)
    {
        if (element->loadingType != LOADING_WITH_SECTOR || element->loadSectorName != sectorName)
            continue;
        // Load and Unload do nothing when the element is already in the wanted state, so a
        // repeated notice for the same sector is harmless. This unload is immediate, unlike the
        // one by distance.
        if (loaded)
            element->Load();
        else
            element->Unload(false);
    }
}

void ModelElement::ReportLevel(unsigned levelId)
{
    RunAccount& account = RunAccount::Instance();
    if (!account.IsEnabled())
        return;
    char line[160];
    std::snprintf(line, sizeof(line), "level %u model elements: %u", levelId,
                  static_cast<unsigned>(modelElements.size()));
    account.Note(line);
    for (const ModelElement* element : modelElements)
    {
        std::snprintf(line, sizeof(line), "model element %s: %u loads, %u unloads",
                      element->GetName() != nullptr ? element->GetName() : "?", element->loadCount,
                      element->unloadCount);
        account.Note(line);
    }
}

// ---- Level and save data ----------------------------------------------------------------------

void ModelElement::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ModelElement", name);
    GameElement::Serialize(serializer, name);
    const bool reading = serializer->IsReading();
    // Read into locals because geometry and collision body do not exist in their final form yet;
    // the values are applied through the setters after Create.
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    irradiance.Serialize(serializer, name);
    serializer->Update("modelName", modelName);
    int type = collision.collisionType;
    serializer->Hint("Collision type", "combobox [box][capsule]");
    serializer->Update("Collision type", &type);
    // A stored value other than COLLISION_CAPSULE becomes a box. The type has to be settled here,
    // since it decides which keys are processed next.
    if (reading)
        collision.collisionType = type == COLLISION_CAPSULE ? COLLISION_CAPSULE : COLLISION_BOX;
    if (collision.collisionType == COLLISION_BOX)
    {
        serializer->Update("Collision Min Coords", &collision.collisionMinVertex);
        serializer->Update("Collision Max Coords", &collision.collisionMaxVertex);
    }
    else
    {
        // The capsule reuses the box's fields: the minimum vertex holds the offset, and x and y of
        // the maximum vertex hold radius and height.
        serializer->Update("Collision Offset", &collision.collisionMinVertex);
        serializer->Update("Collision Radius", &collision.collisionMaxVertex.x);
        serializer->Update("Collision Height", &collision.collisionMaxVertex.y);
    }
    serializer->Update("Loading Type", &loadingType);
    serializer->Update("Loading Priority", &priority);
    serializer->Update("Loading Radius", &loadingRadius);
    serializer->Update("Loading FadeIn Time", &loadingFadeTime);
    serializer->Update("Loading Sector", loadSectorName);
    float scaling = scale.y;
    serializer->Update("Scaling", &scaling);
    if (reading)
        scale = Vector3(scaling, scaling, scaling);
    serializer->Update("Hurt and reflect on hit", &hurtAndReflectOnHit);
    parameters.Serialize(serializer, "Parameters", false);
    serializer->SectionEnd();
    if (!reading)
        return;
    // The element may be read again while it already has geometry, so the old geometry, collision
    // and unload task go before new ones are made.
    Destroy();
    Create();
    matrix = Matrix4(position, rotation);
    const float clamped = ClampedPropScale(scale);
    scale = Vector3(clamped, clamped, clamped);
    if (geometry != nullptr)
    {
        geometry->SetScale(scale);
        // Fetched again after the scale change because HandleLoadingSphere measures from this
        // sphere's centre.
        SetBoundingSphere(geometry->GetBoundingSphere());
    }
    // Position goes first: SetPosition places a box with the rotation still in force, and
    // SetRotation then recomputes its centre with the new rotation.
    SetPosition(position);
    SetRotation(rotation);
}

void ModelElement::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("ModelElement", name);
    int status = static_cast<int>(statusFlags);
    serializer->Update("statusFlags", &status);
    fader.Serialize(serializer, "fadevalue");
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("position", &position);
    serializer->Update("rotation", &rotation);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    statusFlags = static_cast<unsigned>(status);
    // The setters are used, not plain assignment, so that geometry and collision body follow the
    // restored placement. Whether the model is loaded is not part of the save data.
    SetPosition(position);
    SetRotation(rotation);
}

// ---- Geometry -----------------------------------------------------------------------------------

void ModelElement::Create()
{
    // Without a model name the element has no geometry but still gets a collision body, which is
    // why the other methods test geometry for null.
    if (!modelName.IsEmpty())
    {
        // The allocation group opened here is closed at the end of this block; an early return in
        // between would leave it open.
        BeginAllocGroup(ALLOCGROUP_PROPS);
        SetStatus(STATUS_FLAG_100, true);
        geometry = new SectorGeometry();
        // The element owns and updates its geometry; the container must not.
        GameElementContainer::Instance().Delete(geometry);
        geometry->isShared = true;
        const Cast* cast = CastManager::Instance().FindCastFromObject(this);
        if (cast != nullptr && cast->GetName() != nullptr)
            geometry->castName = cast->GetName();
        geometry->SetName(GetName() != nullptr ? GetName() : "");
        geometry->SetPaths(modelName, String());
        geometry->SetScale(scale);
        modelNamePrefix = String(GetName() != nullptr ? GetName() : "");
        // An element named "Crate" gets the prefix "Crate|", which DoRender lends to
        // StreamingModel while it draws.
        modelNamePrefix += "|";
        // The textures lie beside the model's folder.
        String textures =
            Filename::IncludeTrailingPathDelimiter(Filename::OneLevelUp(Filename::GetFilenamePath(modelName.c_str())));
        textures += "<TP>";
        geometry->SetPaths(modelName, textures);
        // The delegate holds a pointer to this element. Destroy deletes the geometry, and the
        // delegate with it, before the element itself is gone.
        geometry->SetOnLoaded(Delegate<void, void>(this, &ModelElement::OnGeometryLoaded));
        geometry->ParseChildren();
        EndAllocGroup();
    }
    CreateCollision();
}

// Breaks the link in both directions and returns true if that stopped an unload which had not run.
// If the task is unloading at this moment, the lock makes the caller wait until it is done, and
// the result is false. The task object itself is left alone.
bool ModelElement::DetachUnloadTask()
{
    std::lock_guard<std::mutex> guard(UnloadLock());
    if (taskToInform == nullptr)
        return false;
    const bool cancelled = taskToInform->geometry != nullptr;
    taskToInform->geometry = nullptr;
    taskToInform->model = nullptr;
    taskToInform = nullptr;
    return cancelled;
}

bool ModelElement::HasPendingUnload() const
{
    std::lock_guard<std::mutex> guard(UnloadLock());
    return taskToInform != nullptr && taskToInform->geometry != nullptr;
}

void ModelElement::Destroy()
{
    DestroyCollision();
    // Has to come before the delete: a task still queued would otherwise call Unload on freed
    // geometry.
    DetachUnloadTask();
    if (geometry != nullptr)
    {
        geometry->Unload();
        delete geometry;
        geometry = nullptr;
    }
    isLoaded = false;
    texturesReady = false;
}

void ModelElement::OnGeometryLoaded()
{
    if (geometry == nullptr)
        return;
    // Runs as the geometry's loaded callback, when its bounds can be taken over. Props that load
    // with the level appear at full strength, as do those with a fade time of practically zero.
    SetBoundingSphere(geometry->GetBoundingSphere());
    if (loadingFadeTime >= MODEL_VISIBLE_ALPHA && loadingType != LOADING_WITH_LEVEL)
    {
        loadingFader.SetFade(0.0f);
        loadingFader.FadeTo(1.0f, loadingFadeTime);
    }
    else
    {
        loadingFader.SetFade(1.0f);
    }
}

void ModelElement::Load()
{
    if (geometry == nullptr || isLoaded)
        return;
    // Counted before the outcome is known: a cancelled unload and a failed load count as well. The
    // failure path below does not raise unloadCount, so the two totals may differ.
    ++loadCount;
    // A deferred unload still queued would take the geometry away again; cancelled,
    // the geometry keeps what it has.
    if (DetachUnloadTask())
    {
        isLoaded = true;
        return;
    }
    loadingFader.SetFade(0.0f);
    // Means that loading was requested, not that it is finished; IsReady asks the geometry for
    // that. The fader stays at 0 until OnGeometryLoaded sets it.
    isLoaded = true;
    geometry->SetLoadingParams(priority == 1 ? REQUEST_PRIORITY_NORMAL : REQUEST_PRIORITY_LOW, PROP_HEAP_ID, 0);
    geometry->Load(true);
    const StreamingModel* model = geometry->GetStreamingModel();
    if (model == nullptr || model->GetState() == RESOURCE_STATE_LOADING_ERROR)
    {
        // Stops HandleLoadingSphere from trying again every frame while the level's indicator
        // stays within the radius.
        loadingError = true;
        isLoaded = false;
        geometry->Unload();
    }
}

void ModelElement::Unload(bool deferred)
{
    if (geometry == nullptr || !isLoaded)
        return;
    // Cleared at once, even if the geometry stays in memory until the task runs. A Load in the
    // meantime finds the task through DetachUnloadTask and takes the geometry back.
    isLoaded = false;
    texturesReady = false;
    ++unloadCount;
    // Without a running loader there is no thread to hand the unload to.
    if (!deferred || !ResourceManager::Instance().IsInit())
    {
        DetachUnloadTask();
        geometry->Unload();
        return;
    }
    GeometryUnloadTask* task = new GeometryUnloadTask(geometry, this);
    {
        std::lock_guard<std::mutex> guard(UnloadLock());
        // The element can follow one task at a time, so an older one loses both pointers before it
        // is replaced.
        if (taskToInform != nullptr)
        {
            taskToInform->geometry = nullptr;
            taskToInform->model = nullptr;
        }
        // Must be stored before AddTask, since another thread may run the task as soon as it is
        // queued.
        taskToInform = task;
    }
    ResourceManager::Instance().AddTask(task);
}

bool ModelElement::IsReady() const
{
    // An element without geometry counts as ready, so it does not hold up
    // AreLevelStartElementsReady.
    return geometry == nullptr || geometry->IsReady();
}

void ModelElement::HandleLoadingSphere()
{
    if (loadingType != LOADING_BY_DISTANCE)
        return;
    const Level* level = World::Instance().activeLevel;
    if (level == nullptr)
        return;
    const Vector3 centre = GetPosition() + GetBoundingSphere().position;
    const Vector3 offset = level->sectorIndicator - centre;
    // Squared lengths avoid a square root. With radius 20 the limit is 400: an offset of (12, 0,
    // 16) gives exactly 400 and loads, (13, 0, 16) gives 425 and unloads.
    const float distanceSqr = offset.DotProduct(offset);
    const float radiusSqr = loadingRadius * loadingRadius;
    // Leaving the radius clears an earlier failure, so coming back gives the model one more try.
    if (distanceSqr > radiusSqr)
        loadingError = false;
    if (distanceSqr <= radiusSqr && !isLoaded && !loadingError)
        Load();
    if (distanceSqr > radiusSqr && isLoaded)
        Unload(true);
}

// ---- Frame --------------------------------------------------------------------------------------

void ModelElement::Update(float dt)
{
    HandleLoadingSphere();
    if (geometry != nullptr)
    {
        geometry->Update(dt);
        bool failed = false;
        // Asked until the textures have settled one way or the other. On failure loadingError ends
        // the polling and the model is unloaded; on success texturesReady ends it, until Unload
        // clears that flag.
        if (!texturesReady && !loadingError && geometry->AreModelTexturesSettled(failed))
        {
            if (failed)
            {
                loadingError = true;
                Unload(true);
            }
            else
            {
                texturesReady = true;
            }
        }
    }
    fader.Update(dt);
    // The fade-in waits for the geometry; otherwise its time could run out while DoRender still
    // refuses to draw.
    if (IsReady())
        loadingFader.Update(dt);
    UpdateCollision();
}

void ModelElement::Reset()
{
    GameElement::Reset();
    parameters.CopyStartToDynamicValues();
    fader.Reset();
    // Takes the body out of the physics world for now; the next UpdateCollision decides again from
    // player, range and parameters.
    PhysicsUtil::SetInWorld(collisionObject, addedCollisionToPhysics, false, Physics::COLLISION_FILTER_STATIC_PROP);
}

void ModelElement::SetEnabled(bool enabled)
{
    GameElement::SetEnabled(enabled);
    UpdateCollision();
}

void ModelElement::Render()
{
    if (geometry == nullptr)
        return;
    // The shadow pass ignores both faders, so a prop that is still fading in casts its full
    // shadow.
    if (HasStatus(STATUS_RENDERING_SHADOW))
    {
        DoRender(1.0f);
        return;
    }
    // The faders multiply: 0.5 and 0.5 give 0.25, and either one at 0 hides the prop.
    const float alpha = fader.GetValue() * loadingFader.GetValue();
    if (alpha > MODEL_VISIBLE_ALPHA)
        DoRender(alpha);
}

void ModelElement::DoRender(float alpha)
{
    if (!IsReady())
        return;
    const bool shadowPass = HasStatus(STATUS_RENDERING_SHADOW);
    // This static pointer refers to the element's own string, and the queue settings below are
    // shared with other drawing. Both are put back before returning, so a new early exit must not
    // be placed between here and the end.
    StreamingModel::forcedModelNamePrefix = modelNamePrefix.c_str();
    if (const Camera* camera = CameraManager::Instance().GetActiveCamera(false))
    {
        // Built from position and rotation without the scale, so the camera position is in the
        // element's turned frame but in unscaled world units.
        const Matrix4 toElement = Matrix4(GetPosition(), GetRotation()).Inverse();
        geometry->SetCameraPosition(toElement * camera->position);
    }
    RenderQueue& queue = RenderQueue::Instance();
    if (shadowPass)
        queue.techniquesEnabled = false;
    queue.globalAlpha = alpha;
    queue.SetGlobalLighting(true, irradiance.color);
    geometry->Render();
    // The queue is flushed while techniques are still off and the alpha is still set, before the
    // settings return to normal.
    if (shadowPass)
        queue.Flush(0);
    queue.globalAlpha = 1.0f;
    queue.SetGlobalLighting(false, Color::WHITE);
    if (shadowPass)
        queue.techniquesEnabled = true;
    StreamingModel::forcedModelNamePrefix = nullptr;
}

void ModelElement::GetShadowTriangles(const Box& box, const Vector3& lightDir, bool useClipPlane, Plane* clipPlane)
{
    if (geometry == nullptr || !geometry->IsReady())
        return;
    Matrix4 scaling;
    scaling.BuildScale(scale.x, scale.y, scale.z);
    Matrix4 m = scaling * matrix;
    Matrix4 inverse;
    // A matrix that cannot be inverted leaves no model space to test in, so no triangles are
    // reported.
    if (!m.TryInverse(inverse))
        return;
    Box localBox = box;
    localBox.matrix = box.matrix * inverse;
    // Rotation and a uniform scale: the inverse turns directions as the transpose does, up to length.
    Vector3 localLight = inverse * lightDir - inverse * Vector3::ZERO;
    // Subtracting the transformed origin above removed the translation. For an unturned element at
    // (10, 0, 0) with scale 2 and light (0, -1, 0) that is (-5, -0.5, 0) - (-5, 0, 0) = (0, -0.5,
    // 0), which becomes (0, -1, 0) here.
    localLight.Normalize();
    TriangleInShadowCallback callback(localBox, localLight, &m);
    if (useClipPlane && clipPlane != nullptr)
    {
        // A copy is moved into model space, so the caller's plane stays as it was.
        Plane local = *clipPlane;
        const Matrix4 inverseTransposed = inverse.Transposed();
        local.Transform(inverse, &inverseTransposed);
        callback.SetAdditionalClipPlane(local);
    }
    AABB localBounds;
    localBounds.AddBox(localBox);
    // These bounds may be larger than the turned box they enclose. They serve for quick rejection
    // and for the query, while the callback was given the box itself.
    if (localBounds.Intersects(geometry->GetBoundingBox()))
        geometry->GetTrianglesInBox(localBounds, &callback);
}

void ModelElement::BakeIrradiance()
{
    irradiance.BakeIrradiance(GetPosition());
}

// ---- Placement and collision ------------------------------------------------------------------

Vector3 ModelElement::BoxCollisionCenter(const Vector3& position, const Quaternion& rotation, float s) const
{
    // With minimum (-1, 0, -1), maximum (1, 2, 1) and s = 2, half is (2, 2, 2) and the unrotated
    // centre is (-2, 0, -2) + (2, 2, 2) = (0, 2, 0) from the element's origin.
    const Vector3 half = (collision.collisionMaxVertex - collision.collisionMinVertex) * (s * 0.5f);
    return position + rotation.Rotate(collision.collisionMinVertex * s + half);
}

void ModelElement::CreateCollision()
{
    // Removing the old body first lets this be called again after a scale change. The new body is
    // not in the physics world yet; UpdateCollision puts it there.
    DestroyCollision();
    const float s = scale.y;
    if (collision.collisionType == COLLISION_BOX)
    {
        const Vector3 half = (collision.collisionMaxVertex - collision.collisionMinVertex) * (s * 0.5f);
        collisionShape = PhysicsUtil::CreateCollisionShapeBox(half);
        collisionObject = PhysicsUtil::CreateCollisionObject(collisionShape);
        collisionObject->SetPosition(BoxCollisionCenter(GetPosition(), GetRotation(), s));
    }
    else
    {
        collisionShape = PhysicsUtil::CreateCollisionShapeCapsule(s * collision.collisionMaxVertex.x,
                                                                  s * collision.collisionMaxVertex.y);
        collisionObject = PhysicsUtil::CreateCollisionObject(collisionShape);
        collisionObject->SetPosition(GetPosition() + collision.collisionMinVertex);
    }
    collisionObject->SetRotation(GetRotation());
    collisionShape->SetMargin(COLLISION_MARGIN);
}

void ModelElement::DestroyCollision()
{
    PhysicsUtil::DestroyCollisionObject(collisionObject, collisionShape, addedCollisionToPhysics);
}

void ModelElement::UpdateCollision()
{
    const Player* player = Player::singletonPointer;
    const float range = hurtAndReflectOnHit ? HURT_AND_REFLECT_RANGE : COLLISION_RANGE;
    // The body takes part in physics while a player exists and is in range and the element is both
    // blocking and enabled. Hurting props use their own range and filter.
    const bool wanted = player != nullptr && player->IsInRange(this, range) && IsBlocking() && IsEnabled();
    PhysicsUtil::SetInWorld(collisionObject, addedCollisionToPhysics, wanted,
                            hurtAndReflectOnHit ? Physics::COLLISION_FILTER_HURT_AND_REFLECT
                                                : Physics::COLLISION_FILTER_STATIC_PROP);
}

void ModelElement::SetPosition(const Vector3& position)
{
    GameElement::SetPosition(position);
    if (geometry != nullptr)
        geometry->SetPosition(position);
    // The geometry and the body keep positions of their own, so a move has to be passed on to
    // both.
    if (collisionObject != nullptr && collision.collisionType == COLLISION_BOX)
        collisionObject->SetPosition(BoxCollisionCenter(position, GetRotation(), scale.y));
}

void ModelElement::SetRotation(const Quaternion& rotation)
{
    GameElement::SetRotation(rotation);
    if (geometry != nullptr)
        geometry->SetRotation(rotation);
    if (collisionObject == nullptr)
        return;
    collisionObject->SetRotation(rotation);
    // A box's centre lies off the origin: it turns about the element, as a barrier's and a rippable
    // element's do, so that a turn after the placement (save data, scripts) keeps it on the model.
    if (collision.collisionType == COLLISION_BOX)
        collisionObject->SetPosition(BoxCollisionCenter(GetPosition(), rotation, scale.y));
}

void ModelElement::SetScale(const Vector3& newScale)
{
    const float s = ClampedPropScale(newScale);
    scale = Vector3(s, s, s);
    if (geometry != nullptr)
    {
        geometry->SetScale(scale);
        SetBoundingSphere(geometry->GetBoundingSphere());
    }
    // Remembered before CreateCollision replaces the body. If the old one was in the world,
    // UpdateCollision runs at once, so the prop does not lose its collision until the next frame.
    const bool wasInWorld = addedCollisionToPhysics;
    CreateCollision();
    if (wasInWorld)
        UpdateCollision();
}
