/*
 * Shows an intact model until a ray strikes its box, then swaps to a broken model whose pieces fly
 * apart for a short time and are hidden. Reading the level data builds both models, one physics
 * record per mesh of the broken model, and the collision box. CheckCollision walks the shared list
 * of live props, seeds the pieces of those hit and moves them to the breaking state; Update then
 * simulates the pieces until the time is up and moves the prop to broken. SetState keeps the shown
 * model, the physics object and the pieces in step, so state changes go through it.
 */
#include "Game/GameElements/SmashableProp.h"

#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/ContextItemRules.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Ray.h"
#include "Library/Platform/Platform.h"

#include <algorithm>
#include <cctype>
#include <string>

static FactoryRegister<GameElement, SmashableProp> registerSmashableProp("SmashableProp");

namespace
{
constexpr float SMASHABLE_BOUNDING_RADIUS = 20.0f;

// Pieces whose bone name holds "_bottom" (any case) stay where they are.
bool IsBottomPiece(const char* boneName)
{
    // A missing bone name counts as an empty one and so is not a bottom piece. "Jug_Bottom01"
    // becomes "jug_bottom01" and matches.
    std::string name = boneName != nullptr ? boneName : "";
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char above 127 can have.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("_bottom") != std::string::npos;
}

Color EarthTone(int r, int g, int b)
{
    // Maps 0..255 to 0..1 with full alpha: 255 gives 1.0 and 134 gives about 0.525.
    return Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                 1.0f);
}
} // namespace

SmashableProp::SmashableProp() : TriggerShape(ALL_TYPES), RepositionableObject(this), script(this)
{
    SetBoundingSphere(Sphere(Vector3::ZERO, SMASHABLE_BOUNDING_RADIUS));
    propAttributes = new PropAttributes(this);
    propAttributes->SetTechnique(0.0f, -1.0f, "LitVertexColorsTechnique",
                                 "UseTexture=true;SetBlending=false;HasSecondColor=true");
    // A zero extent marks a prop that cannot be smashed. It holds until Create has measured a
    // broken model.
    box.extent = Vector3::ZERO;
    smashableProps.push_back(this);
}

SmashableProp::~SmashableProp()
{
    // Leaving the list is what tells a running CheckCollision, which works on a copy, that this
    // pointer is no longer valid.
    smashableProps.erase(std::remove(smashableProps.begin(), smashableProps.end(), this), smashableProps.end());
    Destroy();
    // Deleted here and not in Destroy, because Destroy also runs on each read of the level data
    // and Render still needs the attributes afterwards.
    delete propAttributes;
}

void SmashableProp::OneTimeInit()
{
    // ApplySecondColor indexes this table with the level's "Color Variation", so the order of the
    // entries is part of the level data's meaning.
    COLOR_TABLE[0] = EarthTone(134, 122, 97);
    COLOR_TABLE[1] = EarthTone(186, 159, 118);
    COLOR_TABLE[2] = EarthTone(255, 214, 156);
    COLOR_TABLE[3] = EarthTone(235, 179, 139);
    COLOR_TABLE[4] = EarthTone(104, 93, 70);
    smashableProps.reserve(RESERVED_PROPS);
}

void SmashableProp::OneTimeExit()
{
    // Swapping with an empty vector releases the reserved memory as well, which clear would keep.
    std::vector<SmashableProp*>().swap(smashableProps);
}

// One ray can smash several props, since the walk does not stop at the first hit. hitPoint then
// holds the hit of the last one in list order, not the nearest, and is left untouched when the
// result is false.
bool SmashableProp::CheckCollision(const Ray& ray, Vector3& hitPoint)
{
    bool smashed = false;
    // A smash runs scripts, which may create or delete props: walk a copy.
    const std::vector<SmashableProp*> props = smashableProps;
    for (SmashableProp* prop : props)
    {
        // A script run by an earlier smash may have deleted this prop, so the pointer is only
        // compared against the live list before anything is read through it.
        if (std::find(smashableProps.begin(), smashableProps.end(), prop) == smashableProps.end())
            continue;
        // Without a broken model the box has no size: there is nothing to break into.
        if (prop->state != STATE_INTACT || !prop->IsEnabled() || prop->box.extent == Vector3::ZERO)
            continue;
        Vector3 hit;
        if (!prop->box.Intersects(ray, hit, false))
            continue;
        hitPoint = hit;
        smashed = true;
        // The pieces get their starting push before the state changes, so the first Simulate
        // already finds it. The event goes out only once the state is breaking, so a script that
        // casts another ray cannot smash the same prop again.
        prop->ResetSimulation(prop->box.matrix.Inverse() * hit);
        prop->SetState(STATE_BREAKING);
        prop->OnEvent(GameEvent(GameEvent::TYPE_OBJECT_DEAD));
        prop->PlaySoundFx(String(soundName));
        RunAccount& account = RunAccount::Instance();
        if (account.IsEnabled())
            account.Note(String::Create("smashable %s broken at (%.2f, %.2f, %.2f): %d pieces", prop->GetName(),
                                        static_cast<double>(hit.x), static_cast<double>(hit.y),
                                        static_cast<double>(hit.z), static_cast<int>(prop->physicsData.size()))
                             .c_str());
    }
    return smashed;
}

void SmashableProp::ApplySecondColor(Technique* technique, int variation)
{
    // A variation outside the table, such as -1, leaves the technique's own second colour in
    // place, and so does a technique without that parameter.
    if (technique == nullptr || variation < 0 || variation >= COLOR_COUNT)
        return;
    const int index = technique->parameters.FindParameterByName("SecondColor");
    if (index >= 0)
        technique->parameters.SetValue(index, COLOR_TABLE[variation]);
}

// ---- Level and save data ----------------------------------------------------------------------

void SmashableProp::Serialize(Serializer* serializer, const char* name)
{
    // The level data keep the shrine's section name.
    serializer->Section("HealthShrine", name);
    TriggerShape::Serialize(serializer, name);
    serializer->Hint("Color", "hide");
    serializer->Update("Color", &color);
    serializer->Update("Model L0", modelFileNames[MODEL_BROKEN]);
    serializer->Update("Model L1", modelFileNames[MODEL_INTACT]);
    serializer->Update("Color Variation", &secondColor);
    serializer->Update("Script", &script);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // Create does not free what it replaces, so the old models and collision object must go first.
    // The start position is stored last, after the position from the level data has been applied.
    Destroy();
    Create();
    SetPosition(GetPosition());
    SetRotation(GetRotation());
    StoreStartPosition();
}

void SmashableProp::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("SmashableProp", name);
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("position", &position);
    serializer->Update("rotation", &rotation);
    // A prop still breaking is kept as broken.
    int savedState = state == STATE_BREAKING ? STATE_BROKEN : state;
    serializer->Update("state", &savedState);
    TriggerShape::SerializeSaveData(serializer, name);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    SetPosition(position);
    SetRotation(rotation);
    // A number outside the enum is ignored and the prop keeps its current state. The position and
    // rotation are set first because SetState copies them to the model it shows.
    if (savedState >= STATE_INTACT && savedState < STATE_COUNT)
        SetState(static_cast<State>(savedState));
    isSerializingFromSaveGame = true;
    script.Reset();
}

// ---- Models, pieces and collision ---------------------------------------------------------------

void SmashableProp::Create()
{
    BeginAllocGroup(ALLOCGROUP_PROPS);
    // Cleared first so that a broken model that is unnamed or fails to load leaves the prop
    // unsmashable instead of keeping an old box.
    box.extent = Vector3::ZERO;
    for (int i = MODEL_BROKEN; i <= MODEL_INTACT; ++i)
    {
        if (modelFileNames[i].IsEmpty())
            continue;
        GrannyModel* model = AssetManager::Instance().CreateGrannyModel(modelFileNames[i].c_str(), nullptr,
                                                                        GrannyScene::LOADFLAG_DEFAULT);
        if (model == nullptr)
            Warning("HealthShrine::Create: Loading model '%s' failed!\n", modelFileNames[i].c_str());
        // The name is dropped whether or not the load worked, so each Create depends on names
        // freshly read by Serialize.
        modelFileNames[i] = String();
        if (model == nullptr)
            continue;
        model->SetPosition(GetPosition());
        model->SetRotation(GetRotation());
        models[i] = model;
        // Pieces and collision box both come from the broken model, even though the intact one is
        // shown first. The intact model needs only its placement.
        if (i != MODEL_BROKEN)
            continue;
        model->ComputeBoundingSphere();
        const GrannySkeleton* skeleton = model->GetSkeleton();
        AABB all;
        // Record m belongs to mesh m of the broken model; ResetSimulation and FinishSimulation
        // rely on the shared index.
        physicsData.assign(static_cast<size_t>(model->GetMeshCount()), PhysicsData());
        for (int m = 0; m < model->GetMeshCount(); ++m)
        {
            PhysicsData& piece = physicsData[static_cast<size_t>(m)];
            const GrannyMeshTemplate* meshTemplate = model->GetMeshTemplate(static_cast<unsigned>(m));
            const char* boneName = meshTemplate != nullptr && meshTemplate->GetBoneBindingCount() > 0
                                       ? meshTemplate->GetBoneBindingBoneName(0)
                                       : nullptr;
            // The first bone binding decides which bone moves the mesh. An index of -1 keeps the
            // piece out of posing, simulation and hiding.
            piece.boneIndex = skeleton != nullptr && boneName != nullptr ? skeleton->FindBone(boneName) : -1;
            piece.simulate = !IsBottomPiece(boneName);
            if (piece.boneIndex >= 0)
                skeleton->GetBoneMatrix(piece.boneIndex, piece.matrix);
            // Equal current and previous positions mean a piece at rest, as Simulate reads its
            // speed from their difference.
            piece.previousPosition = piece.matrix.GetTranslation();
            if (const Mesh* mesh = model->GetMesh(m))
                all.AddAABB(mesh->GetAABoundingBox());
        }
        // With no mesh nothing was added to the box, so it is set to zero size explicitly and
        // CheckCollision passes the prop over.
        if (model->GetMeshCount() == 0)
            all = AABB(Vector3::ZERO, Vector3::ZERO);
        // Twice as tall, reaching upward: a swing above a low jug still finds it.
        all.maxVertex.y += all.GetDimension().y;
        // Measured after the stretch: a jug from y 0 to 0.5 now reaches 1.0, giving a centre of
        // 0.5 and a half height of 0.5.
        collisionCenter = (all.minVertex + all.maxVertex) * 0.5f;
        box.extent = all.GetDimension() * 0.5f;
        collisionShape = PhysicsUtil::CreateCollisionShapeBox(box.extent);
        collisionBox = PhysicsUtil::CreateCollisionObject(collisionShape);
        collisionBox->SetRotation(GetRotation());
        collisionBox->SetPosition(GetPosition() + collisionCenter);
        Physics::Instance().AddCollisionObject(collisionBox, false);
        // Records whether the object is in the physics world. SetState uses it to avoid adding or
        // removing twice, and Destroy passes it on for the cleanup.
        isCollisionAdded = true;
        PlaceBox();
    }
    currentModel = models[MODEL_INTACT];
    EndAllocGroup();
}

void SmashableProp::Destroy()
{
    // currentModel only points at one of the two owned models, so it is cleared and not deleted.
    currentModel = nullptr;
    physicsData.clear();
    for (GrannyModel*& model : models)
    {
        delete model;
        model = nullptr;
    }
    PhysicsUtil::DestroyCollisionObject(collisionBox, collisionShape, isCollisionAdded);
}

void SmashableProp::PlaceBox()
{
    // This box is what CheckCollision tests, separate from the physics object. It has to be
    // rebuilt whenever the position, rotation or collision centre changes.
    box.matrix = Matrix4(GetPosition() + collisionCenter, GetRotation());
}

void SmashableProp::SetPosition(const Vector3& position)
{
    // The base goes first because PlaceBox reads the position back through GetPosition.
    TriggerShape::SetPosition(position);
    if (currentModel == nullptr)
        return;
    // Both models move, the hidden one too, so the swap on breaking happens in place.
    for (GrannyModel* model : models)
        if (model != nullptr)
            model->SetPosition(position);
    if (collisionBox != nullptr)
        collisionBox->SetPosition(position + collisionCenter);
    PlaceBox();
}

void SmashableProp::SetRotation(const Quaternion& rotation)
{
    // Same order as in SetPosition: the base stores the rotation before PlaceBox reads it back.
    TriggerShape::SetRotation(rotation);
    if (currentModel == nullptr)
        return;
    for (GrannyModel* model : models)
        if (model != nullptr)
            model->SetRotation(rotation);
    if (collisionBox != nullptr)
        collisionBox->SetRotation(rotation);
    PlaceBox();
}

void SmashableProp::BakeIrradiance()
{
    // Takes the light at the prop's present position. Render hands this colour to the technique,
    // so a prop moved later keeps the old light until this runs again.
    color = IrradianceVolume::GetIrradiance(GetPosition());
}

// ---- Breaking -----------------------------------------------------------------------------------

void SmashableProp::SetState(State newState)
{
    // Setting the current state again does nothing, so it neither restarts stateTime nor gives the
    // pieces a new push.
    if (newState == state)
        return;
    GrannyModel* broken = models[MODEL_BROKEN];
    GrannyModel* intact = models[MODEL_INTACT];
    if (newState == STATE_INTACT)
    {
        currentModel = intact;
        if (broken != nullptr)
            broken->FreeVertexUnit();
        // Brings back the pieces hidden by FinishSimulation and returns them to the skeleton's
        // pose. The push computed from the zero point is not used, since the next smash seeds it
        // again.
        ResetSimulation(Vector3::ZERO);
        if (collisionBox != nullptr && !isCollisionAdded)
        {
            Physics::Instance().AddCollisionObject(collisionBox, false);
            isCollisionAdded = true;
        }
    }
    else
    {
        // Breaking and broken share this branch: both show the broken model and have no physics
        // object, so the way is clear as soon as the prop is hit. On the later step from breaking
        // to broken the flag is already false and nothing is removed twice.
        currentModel = broken;
        if (intact != nullptr)
            intact->FreeVertexUnit();
        if (collisionBox != nullptr && isCollisionAdded)
        {
            Physics::Instance().RemoveCollisionObject(collisionBox);
            isCollisionAdded = false;
        }
        if (newState == STATE_BROKEN)
            FinishSimulation();
    }
    if (currentModel != nullptr)
    {
        currentModel->SetPosition(GetPosition());
        currentModel->SetRotation(GetRotation());
    }
    state = newState;
    // Update measures the breaking time from here.
    stateTime = 0.0f;
}

void SmashableProp::ResetSimulation(const Vector3& localHit)
{
    GrannyModel* broken = models[MODEL_BROKEN];
    const GrannySkeleton* skeleton = broken != nullptr ? broken->GetSkeleton() : nullptr;
    for (size_t m = 0; m < physicsData.size(); ++m)
    {
        PhysicsData& piece = physicsData[m];
        if (piece.boneIndex < 0 || skeleton == nullptr)
            continue;
        broken->SetMeshVisible(static_cast<int>(m), true);
        skeleton->GetBoneMatrix(piece.boneIndex, piece.matrix);
        broken->PoseBone(piece.boneIndex, piece.matrix);
        const Mesh* mesh = broken->GetMesh(static_cast<int>(m));
        const Vector3 centre =
            mesh != nullptr ? (mesh->GetAABoundingBox().minVertex + mesh->GetAABoundingBox().maxVertex) * 0.5f
                            : Vector3::ZERO;
        Vector3 away = centre - localHit;
        away.Normalize();
        // The push is a distance per simulation step, weaker upward than sideways. A direction of
        // (0.6, 0.8, 0) gives a step of (0.06, 0.024, 0). Setting the previous position back by
        // that much makes the first simulated step carry it forward.
        const Vector3 step(0.1f * away.x, 0.03f * away.y, 0.1f * away.z);
        piece.previousPosition = piece.matrix.GetTranslation() - step;
    }
    // Time left over from an earlier break must not count toward this one.
    deltaTimeRest = 0.0f;
}

void SmashableProp::Simulate(float dt)
{
    // Runs in fixed steps so the flight does not depend on the frame rate. With 2.5 steps of time
    // at hand, two are simulated and the half is kept in deltaTimeRest for the next call.
    float t = deltaTimeRest + dt;
    const Vector3 fall(0.0f, -GRAVITY * SIMULATION_STEP * SIMULATION_STEP, 0.0f);
    while (t > SIMULATION_STEP)
    {
        for (PhysicsData& piece : physicsData)
        {
            if (piece.boneIndex < 0 || !piece.simulate)
                continue;
            const Vector3 current = piece.matrix.GetTranslation();
            // Verlet integration: the last move is repeated and the fall of one step is added.
            // From y 1.02 to 1.00 with a fall of -0.01, the next height is 0.97. Only the
            // translation changes, so pieces fly without spinning, and nothing here tests them
            // against the ground.
            const Vector3 next = current + (current - piece.previousPosition) + fall;
            piece.matrix.SetTranslation(next.x, next.y, next.z);
            piece.previousPosition = current;
        }
        t -= SIMULATION_STEP;
    }
    // Posed once after all steps, since only the final positions are drawn. A frame too short for
    // a step poses the same positions again.
    PoseBones();
    deltaTimeRest = t;
}

void SmashableProp::PoseBones()
{
    GrannyModel* broken = models[MODEL_BROKEN];
    if (broken == nullptr)
        return;
    for (const PhysicsData& piece : physicsData)
        if (piece.boneIndex >= 0)
            broken->PoseBone(piece.boneIndex, piece.matrix);
}

void SmashableProp::FinishSimulation()
{
    GrannyModel* broken = models[MODEL_BROKEN];
    if (broken == nullptr)
        return;
    // Loose pieces vanish and the bottom ones stay as the remains. Meshes without a bone keep
    // whatever visibility they have.
    for (size_t m = 0; m < physicsData.size(); ++m)
        if (physicsData[m].boneIndex >= 0)
            broken->SetMeshVisible(static_cast<int>(m), !physicsData[m].simulate);
}

void SmashableProp::Update(float dt)
{
    TriggerShape::Update(dt);
    stateTime += dt;
    if (currentModel != nullptr)
        currentModel->Update(dt);
    if (state != STATE_BREAKING)
        return;
    Simulate(dt);
    // The last stretch of flight is simulated before the switch, and SetState then hides the loose
    // pieces and restarts stateTime.
    if (stateTime > BREAKING_TIME)
        SetState(STATE_BROKEN);
}

void SmashableProp::Reset()
{
    TriggerShape::Reset();
    script.Reset();
    // For a prop that was smashed this restores the intact model, the pieces and the physics
    // object; for an intact one it returns at once.
    SetState(STATE_INTACT);
}

void SmashableProp::OnEvent(const GameEvent& event)
{
    // The shared rules see each event before the script does. The empty callback means the prop
    // adds no action of its own there.
    ContextItemRules::HandleEvent(*this, isSerializingFromSaveGame, event, [] {});
    script.OnEvent(event);
}

void SmashableProp::Render()
{
    TriggerShape::Render();
    // The shadow pass draws no model for this prop; only the base class has its turn.
    if (currentModel == nullptr || HasStatus(STATUS_RENDERING_SHADOW))
        return;
    Technique* technique = propAttributes->PrepareTechnique(&color, nullptr);
    if (technique == nullptr)
        return;
    // Set on the technique that PrepareTechnique has just returned, and before the draw that uses
    // it.
    ApplySecondColor(technique, secondColor);
    PropAttributes::RenderModel(currentModel, technique, false);
}
