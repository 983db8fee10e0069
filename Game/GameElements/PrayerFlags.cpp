/*
 * Draws a model whose bones named after flags each carry a small cloth mesh, fluttering through
 * key frames at a pace set by the wind. Serialize reads the level keys and calls Create, which
 * loads the model, collects the flag bones and finds or builds the key frames in a cache shared by
 * all elements. Update chooses by camera distance whether flags move and whether they blend
 * between frames. Render then draws the model and one flag per bone, from random numbers that
 * restart at the element's seed. The cache owns the key frames until OnLevelExit.
 */
#include "Game/GameElements/PrayerFlags.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyFile.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/FastSin.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "Library/Math/Sphere.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/ByteStream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

static FactoryRegister<GameElement, PrayerFlags> registerPrayerFlags("PrayerFlags");

// Entries are 0xAARRGGBB, the order FlagColorFromArgb takes apart. Neighbouring flag bones get
// neighbouring entries, so the order here is the order along the bone list.
const uint32_t PrayerFlags::COLOR_TABLE[PrayerFlags::COLOR_TABLE_SIZE] = {
    0xFFA62D25u, // red
    0xFF395835u, // green
    0xFF1D3079u, // blue
    0xFFCDCCCEu, // white
    0xFFC0B72Fu, // yellow
};
uint32_t PrayerFlags::COLOR_TABLE_INV[PrayerFlags::COLOR_TABLE_SIZE] = {};
bool PrayerFlags::isColorTableInv = false;
std::vector<FlagMeshes*> PrayerFlags::flagMeshCache;

namespace
{
using R = RenderStates;

constexpr const char* FLAG_TECHNIQUE = "LitVertexColorsTechnique";
constexpr const char* FLAG_TECHNIQUE_PARAMETERS =
    "UseTexture=true;BlendAlways=true;HasSecondColor=true;SecondColor=0xFFFFFF;Clamp=true;AlphaTest=true";
// The cache starts with room for this many files a level.
constexpr size_t FLAG_CACHE_RESERVE = 8;
// The sphere a hanging flag sweeps: this far below its bone.
constexpr float FLAG_HANG = 4.0f;
constexpr float FLAG_RADIUS = 0.1f;

// Angles are kept within [-pi, pi] by whole turns.
float WrapFlagAngle(float angle)
{
    // remainder goes to the nearest whole turn, so 4.0 becomes about -2.28 where fmod would leave
    // it at 4.0. Infinity and NaN pass through unchanged.
    return std::isfinite(angle) ? std::remainder(angle, Math::DOUBLE_PI) : angle;
}

// Looks for "flag" anywhere in the name, in upper or lower case, by trying a match from each
// character in turn: "Rope_FLAG03" counts. Create picks the bones that carry a flag this way.
bool NameHoldsFlag(const char* name)
{
    if (name == nullptr)
        return false;
    for (const char* at = name; *at != 0; ++at)
    {
        const char* a = at;
        const char* b = "flag";
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values.
        while (*a != 0 && *b != 0 && std::tolower(static_cast<unsigned char>(*a)) == *b)
        {
            ++a;
            ++b;
        }
        if (*b == 0)
            return true;
    }
    return false;
}

// The smallest sphere around both (the first grows).
void EncloseFlagSphere(Sphere& sphere, const Sphere& other)
{
    const Vector3 between = other.position - sphere.position;
    const float d = between.Length();
    if (d + other.radius <= sphere.radius)
        return;
    // The other sphere holds this one, or the centres coincide. Handling the second case here also
    // keeps the division by d below away from zero.
    if (d + sphere.radius <= other.radius || d <= Math::FLOAT_EPSILON)
    {
        sphere = Sphere(other.position, std::max(other.radius, sphere.radius));
        return;
    }
    // The new sphere spans the far ends of both. With radii 1 and 0.1 and centres 4 apart the
    // radius becomes 2.55 and the centre moves 1.55 towards the other, covering -1 to 4.1 on that
    // line.
    const float radius = 0.5f * (d + sphere.radius + other.radius);
    sphere.position = sphere.position + between * ((radius - sphere.radius) / d);
    sphere.radius = radius;
}

Color FlagColorFromArgb(uint32_t argb)
{
    // The shifts bind before the masks: 0xFFA62D25 gives red 166, green 45, blue 37 and alpha 255.
    return Color(static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF),
                 static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24));
}

// Position and normal as floats, texture coordinates as 16-bit integers.
VertexDescriptor FlagVertexLayout()
{
    // Create reads the locked vertices back in exactly this order, six floats and then two 16-bit
    // values, 28 bytes each. A change here must be made in that loop and in FlagVertex too.
    VertexDescriptor layout;
    layout.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    layout.Add(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    layout.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_S16, 2, 0, 0);
    return layout;
}
} // namespace

// ---- FlagMeshes -------------------------------------------------------------------

FlagMeshes::~FlagMeshes()
{
    // The set owns its meshes, buffers and material, but not grannyFile, which serves as the key
    // in the cache. A null mesh left by a failed Create is harmless to delete.
    for (Mesh* mesh : meshes)
        delete mesh;
    delete[] transformBuffer;
    delete[] indices;
    delete material;
}

// Turns each mesh of the file into one key frame: a Mesh for drawing it whole and a float copy for
// blending. Returns false as soon as one frame does not fit; what was built until then is freed by
// the destructor.
bool FlagMeshes::Create(GrannyFile* file, const char* name)
{
    // Set before anything can fail, so that the cache lookup finds a failed set by its file as
    // well.
    grannyFile = file;
    GrannyScene* scene = file != nullptr ? file->GetScene() : nullptr;
    if (scene == nullptr)
        return false;
    std::vector<GrannyMeshTemplate*> templates;
    // The heap hint covers only the list of templates; it is popped before the lasting meshes and
    // key frames are allocated.
    PushHint(HEAPHINT_MEM1_TEMP);
    scene->GetMeshTemplates(file, templates);
    PopHint();
    if (templates.empty())
    {
        Warning("PrayerFlags: the flag file %s holds no meshes; it gives no flags\n", name);
        return false;
    }
    const VertexDescriptor layout = FlagVertexLayout();
    for (size_t frame = 0; frame < templates.size(); ++frame)
    {
        GrannyMeshTemplate* meshTemplate = templates[frame];
        const int count = meshTemplate->GetVertexCount();
        // The first frame fixes the counts for the whole set. Later frames may have more vertices,
        // of which only the first vertexCount are read, but not fewer, as Blend pairs vertices by
        // index.
        if (frame == 0)
        {
            vertexCount = count > 0 ? static_cast<uint32_t>(count) : 0u;
            const int indexTotal = meshTemplate->GetIndexCount();
            indexCount = indexTotal > 0 ? static_cast<uint32_t>(indexTotal) : 0u;
        }
        else if (count < static_cast<int>(vertexCount))
        {
            Warning("PrayerFlags: key frame %u of the flag file %s has %d vertices, fewer than the first's %u; "
                    "it gives no flags\n",
                    static_cast<unsigned>(frame), name, count, vertexCount);
            return false;
        }
        Mesh* mesh = meshTemplate->CreateMesh(layout, true, true, false, nullptr);
        // Stored before it is tested, so that the destructor frees it even when the read below
        // fails.
        meshes.push_back(mesh);
        // The vertex unit holds the key frame in the pipe's byte order.
        std::vector<float> values(static_cast<size_t>(vertexCount) * 6u, 0.0f);
        std::vector<int16_t> uvs(static_cast<size_t>(vertexCount) * 2u, 0);
        VertexUnit* unit = mesh != nullptr ? mesh->GetVertexUnit() : nullptr;
        if (unit == nullptr || unit->GetSize() < static_cast<int>(vertexCount) ||
            !unit->Lock(0, 0, static_cast<int>(vertexCount), LOCKFLAG_READONLY))
        {
            Warning("PrayerFlags: key frame %u of the flag file %s cannot be read; it gives no flags\n",
                    static_cast<unsigned>(frame), name);
            return false;
        }
        ByteStream stream(static_cast<unsigned char*>(unit->GetLockedData()),
                          static_cast<int>(vertexCount * sizeof(FlagVertex)), false);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            for (int c = 0; c < 6; ++c)
                values[v * 6u + static_cast<uint32_t>(c)] = stream.ReadFloat();
            uvs[v * 2u] = static_cast<int16_t>(stream.ReadU16());
            uvs[v * 2u + 1u] = static_cast<int16_t>(stream.ReadU16());
        }
        unit->Unlock();
        // Only positions and normals are kept for each frame. The texture coordinates of later
        // frames are read to advance the stream and then dropped.
        keyFrames.push_back(std::move(values));
        if (frame != 0)
            continue;
        // The first key frame gives the triangles, the blend target and the texture.
        indices = new uint16_t[std::max(indexCount, 1u)];
        const auto* source = static_cast<const unsigned char*>(meshTemplate->GetIndices());
        const AttributeType format = meshTemplate->GetIndexFormat();
        const int bytes = format == ATTRIBUTETYPE_U8 ? 1 : format == ATTRIBUTETYPE_U32 ? 4 : 2;
        for (uint32_t i = 0; i < indexCount; ++i)
        {
            // Index bytes are joined with the highest first, whatever their width: 0x01 0x2C gives
            // 300.
            uint32_t value = 0;
            for (int b = 0; b < bytes && source != nullptr; ++b)
                value = value << 8 | source[i * static_cast<uint32_t>(bytes) + static_cast<uint32_t>(b)];
            // Refused before it is stored, since an index past the last vertex would make a draw
            // read beyond transformBuffer.
            if (value >= vertexCount)
            {
                Warning("PrayerFlags: the flag file %s has an index %u beyond its %u vertices; it gives no flags\n",
                        name, value, vertexCount);
                return false;
            }
            indices[i] = static_cast<uint16_t>(value);
        }
        // The blend target starts as the first key frame. Blend rewrites only positions and
        // normals, so the texture coordinates set here serve every blended flag.
        transformBuffer = new FlagVertex[std::max(vertexCount, 1u)];
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            FlagVertex& out = transformBuffer[v];
            const float* in = &keyFrames[0][v * 6u];
            out = {in[0], in[1], in[2], in[3], in[4], in[5], {uvs[v * 2u], uvs[v * 2u + 1u]}};
        }
        material = meshTemplate->CreateMaterial(0, nullptr);
    }
    // One immediate draw sends every index: at most 65535.
    usable = vertexCount > 0 && indexCount > 0 && indexCount <= 0xFFFFu;
    if (!usable)
        Warning("PrayerFlags: the flag file %s has no triangles or too many; it gives no flags\n", name);
    return usable;
}

// Mixes key frames k and k + 1 into transformBuffer, with f from 0 to 1 as the weight of the
// second. With f at 0.25, a coordinate going from 1 to 3 becomes 1.5. Normals are mixed the same
// way and not brought back to unit length.
void FlagMeshes::Blend(uint32_t k, float f)
{
    const uint32_t frames = GetKeyFrameCount();
    if (frames == 0 || transformBuffer == nullptr)
        return;
    // Frames form a loop: with 8 of them, frame 7 blends into frame 0, so the flutter has no jump
    // at its end.
    k %= frames;
    const std::vector<float>& from = keyFrames[k];
    const std::vector<float>& to = keyFrames[(k + 1) % frames];
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const float* a = &from[v * 6u];
        const float* b = &to[v * 6u];
        FlagVertex& out = transformBuffer[v];
        out.positionX = a[0] * (1.0f - f) + b[0] * f;
        out.positionY = a[1] * (1.0f - f) + b[1] * f;
        out.positionZ = a[2] * (1.0f - f) + b[2] * f;
        out.normalX = a[3] * (1.0f - f) + b[3] * f;
        out.normalY = a[4] * (1.0f - f) + b[4] * f;
        out.normalZ = a[5] * (1.0f - f) + b[5] * f;
    }
}

// ---- PrayerFlags ------------------------------------------------------------------

PrayerFlags::PrayerFlags() : propAttributes(new PropAttributes(this))
{
    propAttributes->SetTechnique(0.0f, -1.0f, FLAG_TECHNIQUE, FLAG_TECHNIQUE_PARAMETERS);
    if (!isColorTableInv)
    {
        // Moves alpha from the top byte to the bottom, so 0xFFA62D25 becomes 0xA62D25FF, the form
        // Render hands to WriteConstantColor. The table is static and filled by the first element
        // constructed.
        for (int i = 0; i < COLOR_TABLE_SIZE; ++i)
            COLOR_TABLE_INV[i] = COLOR_TABLE[i] << 8 | COLOR_TABLE[i] >> 24;
        isColorTableInv = true;
    }
}

PrayerFlags::~PrayerFlags()
{
    Destroy();
    delete propAttributes;
}

void PrayerFlags::OnLevelInit()
{
    if (flagMeshCache.capacity() < FLAG_CACHE_RESERVE)
        flagMeshCache.reserve(FLAG_CACHE_RESERVE);
}

void PrayerFlags::OnLevelExit()
{
    // Elements only borrow these sets, so an element that outlives this call must not render until
    // it has been destroyed and created again.
    for (FlagMeshes*& set : flagMeshCache)
    {
        delete set;
        set = nullptr;
    }
    std::vector<FlagMeshes*>().swap(flagMeshCache);
}

void PrayerFlags::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("PrayerFlags", name);
    GameElement::Serialize(serializer, name);
    serializer->Hint("Color", "hide");
    serializer->Update("Color", &color);
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("GetRotation", &rotation);
    serializer->Hint("Model", "granny");
    serializer->Update("Model", modelName);
    serializer->Hint("Animation", "granny");
    serializer->Update("Animation", animationName);
    serializer->Hint("FlagMesh", "granny");
    serializer->Update("FlagMesh", meshName);
    serializer->Update("RandomSeed", &randomSeed);
    // The times go through locals so that a bad value from the level cannot replace a good one. A
    // minimum of 3 with a maximum of 2 changes neither; a minimum of 0 with a maximum of 2 changes
    // only the maximum.
    float minimum = minAnimationTime;
    float maximum = maxAnimationTime;
    serializer->Update("MinAnimationTime", &minimum);
    serializer->Update("MaxAnimationTime", &maximum);
    serializer->Update("AnimationTimeVariation", &animationTimeVariation);
    serializer->Update("LOD Distance", &smoothAnimationDistance);
    serializer->Update("Ani LOD Distance", &animationDistance);
    serializer->Update("Flip X", &flipX);
    serializer->Update("Flip Z", &flipZ);
    serializer->Update("Use Colors", &useColors);
    serializer->Update("Rotate Y", &rotateY);
    serializer->Hint("Rotation Y Base", "angle");
    serializer->Update("Rotation Y Base", &rotationYBase);
    serializer->Hint("Rotation Y Variation", "angle");
    serializer->Update("Rotation Y Variation", &rotationYVariation);
    serializer->SectionEnd();
    rotationYBase = WrapFlagAngle(rotationYBase);
    rotationYVariation = WrapFlagAngle(rotationYVariation);
    if (!reading)
        return;
    if (minimum > maximum)
        serializer->Hint("MinAnimationTime", "changed");
    else
    {
        if (minimum > Math::FLOAT_EPSILON)
            minAnimationTime = minimum;
        else
            serializer->Hint("MinAnimationTime", "changed");
        if (maximum > Math::FLOAT_EPSILON)
            maxAnimationTime = maximum;
        else
            serializer->Hint("MaxAnimationTime", "changed");
    }
    // Destroy comes first so that reading a second time neither leaks the model nor lists its
    // bones twice. Placement follows Create because the setters pass it on to the model, which
    // must exist by then.
    Destroy();
    Create();
    SetPosition(position);
    SetRotation(rotation);
}

void PrayerFlags::SetPosition(const Vector3& position)
{
    GameElement::SetPosition(position);
    if (model != nullptr)
        model->SetPosition(position);
}

void PrayerFlags::SetRotation(const Quaternion& rotation)
{
    GameElement::SetRotation(rotation);
    if (model != nullptr)
        model->SetRotation(rotation);
}

// Needs both a model and a flag mesh name; the animation is optional. Without a model nothing else
// is loaded, and without a flag file the element has a model but Render skips it.
void PrayerFlags::Create()
{
    if (!modelName.IsEmpty() && !meshName.IsEmpty())
    {
        BeginAllocGroup(ALLOCGROUP_PRAYERFLAGS);
        AssetManager& assets = AssetManager::Instance();
        model = assets.CreateGrannyModel(modelName.c_str(), nullptr, GrannyScene::LOADFLAG_DEFAULT);
        if (model != nullptr)
        {
            model->ComputeBoundingSphere();
            boundingSphere = model->GetBoundingSphere();
            if (const GrannySkeleton* skeleton = model->GetSkeleton())
            {
                const int bones = skeleton->GetBoneCount();
                // A negative count would turn into a huge size, hence the clamp.
                flagBones.reserve(static_cast<size_t>(std::max(bones, 0)));
                for (int bone = 0; bone < bones; ++bone)
                {
                    if (!NameHoldsFlag(skeleton->GetBoneName(bone)))
                        continue;
                    flagBones.push_back(bone);
                    Matrix4 rest;
                    skeleton->GetBoneMatrix(bone, rest);
                    const Vector3 p = rest.GetTranslation();
                    if (std::fabs(boundingSphere.radius) <= Math::FLOAT_EPSILON)
                        boundingSphere = Sphere(p, FLAG_RADIUS);
                    else
                    {
                        // The sphere grows by the bone and by the point where its flag ends: for a
                        // bone at height 10 it comes to cover 10.1 down to 5.9. Update measures
                        // the camera distance from this sphere's centre.
                        EncloseFlagSphere(boundingSphere, Sphere(p, FLAG_RADIUS));
                        EncloseFlagSphere(boundingSphere, Sphere(p - Vector3::Y_AXIS * FLAG_HANG, FLAG_RADIUS));
                    }
                }
            }
            if (!animationName.IsEmpty())
            {
                assets.LoadGrannyAnimation(animationName.c_str(), model, false);
                tracker = model->GetAnimationTrackerCount() > 0 ? model->GetAnimationTracker(0u) : nullptr;
                // A tracker that gets no control is dropped, because Update tests only the pointer
                // before it sets a speed.
                if (tracker != nullptr && tracker->EnsureGrannyControl())
                {
                    tracker->Start(0.0f);
                    tracker->SetSpeed(1.0f);
                    tracker->SetLoopCount(0);
                }
                else
                    tracker = nullptr;
            }
            if (GrannyFile* file = assets.CreateGrannyFile(meshName.c_str(), nullptr, GrannyScene::LOADFLAG_DEFAULT))
            {
                // Sets are matched by file pointer, so elements with the same file share key
                // frames and also the one transformBuffer.
                for (FlagMeshes* set : flagMeshCache)
                    if (set != nullptr && set->grannyFile == file)
                        flagMeshes = set;
                if (flagMeshes == nullptr)
                {
                    // A file that gives no flags stays in the cache too: it is reported once.
                    flagMeshes = new FlagMeshes();
                    flagMeshes->Create(file, meshName.c_str());
                    flagMeshCache.push_back(flagMeshes);
                }
            }
        }
        EndAllocGroup();
        char line[256];
        std::snprintf(line, sizeof line, "prayer flags %s: %s, %u flag bones, %u key frames of %s", GetName(),
                      modelName.c_str(), static_cast<unsigned>(flagBones.size()),
                      flagMeshes != nullptr && flagMeshes->IsUsable() ? flagMeshes->GetKeyFrameCount() : 0u,
                      meshName.c_str());
        RunAccount::Instance().Note(line);
    }
    // The names are let go once the assets are loaded. Building again needs them read again, as
    // Serialize does before its Destroy and Create.
    modelName.Free();
    meshName.Free();
    animationName.Free();
}

void PrayerFlags::Destroy()
{
    // The tracker was obtained from the model, so its pointer goes with it. The key frames stay in
    // the cache for other elements, and only the reference is dropped here.
    tracker = nullptr;
    delete model;
    model = nullptr;
    flagMeshes = nullptr;
    flagBones.clear();
}

void PrayerFlags::Update(float dt)
{
    // Time runs on even while the flags are out of range, so they resume in step when the camera
    // comes back.
    currentTime += dt;
    const float wind = WindSystem::Instance().currentWindStrength;
    if (tracker != nullptr)
        tracker->SetSpeed(2.0f * wind + 0.5f);
    doAnimation = false;
    doAnimationSmooth = false;
    // With both distances at 0 or below, or with no active camera, the flags stay still. Once one
    // distance is positive, the square of the other counts as well.
    if (animationDistance > 0.0f || smoothAnimationDistance > 0.0f)
    {
        if (const Camera* camera = CameraManager::Instance().GetActiveCamera(false))
        {
            const Vector3 centre = GetPosition() + boundingSphere.position;
            const float d2 = (centre - camera->position).SquaredLength();
            // Squares are compared: the default -1 blends within 1 unit.
            doAnimation = d2 < animationDistance * animationDistance;
            doAnimationSmooth = d2 < smoothAnimationDistance * smoothAnimationDistance;
        }
    }
    if (model == nullptr)
        return;
    bool active = false;
    if (doAnimation)
    {
        model->Update(dt);
        active = model->AreAnimationsActive();
    }
    // Done once, on the update where the animation stops being active; isAnimated remembers the
    // previous update's state for this.
    if (isAnimated && !active)
        model->CopySkeletonMatricesToWorldPose();
    isAnimated = active;
}

// Draws the model, then one flag per flag bone. A flag's period, phase, heading and stretch are
// not stored but drawn again from the seed in each render. Needs the distance choices of the last
// Update.
void PrayerFlags::Render()
{
    if (model == nullptr || flagMeshes == nullptr)
        return;
    // The shadow pass draws the model alone, without flags or the technique.
    if (HasStatus(STATUS_RENDERING_SHADOW))
    {
        model->Render();
        return;
    }
    Technique* technique = propAttributes->PrepareTechnique(&color, nullptr);
    if (technique == nullptr)
        return;
    const int secondColor = technique->parameters.FindParameterByName("HasSecondColor");
    if (secondColor >= 0)
        technique->parameters.SetValue(secondColor, useColors);
    RenderStatesBuffer states;
    if (!PropAttributes::BeginRender(technique, states))
        return;
    model->Render(technique);

    // Emptied before the early exit below, so that it never lists flags of an earlier render.
    drawnFlags.clear();
    if (!flagMeshes->IsUsable() || flagBones.empty())
    {
        // BeginRender has succeeded by now, so leaving early must still pair it with EndRender.
        // The matrix push and the seeding come later and need no undoing here.
        PropAttributes::EndRender(technique, states);
        return;
    }
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    // The element's fixed seed must not fix the numbers others draw afterwards.
    const int outerSeed = Random::Int();
    // Starting from the same seed gives each flag the same values from frame to frame while the
    // same branches run. Adding, removing or reordering a random draw below changes the look of
    // all the flags after it.
    Random::Seed(randomSeed);
    states.Set(R::CULLING, 0);
    const float wind = WindSystem::Instance().currentWindStrength;
    // Stronger wind shortens the flutter: with times 1 and 3, still air gives a period of 3,
    // strength 0.5 gives 2 and strength 1 gives 1.
    const float period = (maxAnimationTime - minAnimationTime) * (1.0f - wind) + minAnimationTime;
    const float frames = static_cast<float>(flagMeshes->GetKeyFrameCount());
    if (doAnimationSmooth)
        if (const VertexDescriptor* layout = flagMeshes->meshes[0]->GetVuDesc())
            RenderImmediate::SetVertexFormat(*layout);
    if (flagMeshes->material != nullptr)
        flagMeshes->material->ApplyTextures(&states);
    states.Set(R::COMBINER_CONSTANT, Color(0.0f, 0.0f, 0.0f, 0.0f), 1);
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();
    graphics.FlushRenderStates();
    const Matrix4 modelMatrix = model->GetMatrix();
    int colorIndex = Random::Int(COLOR_TABLE_SIZE);

    for (int bone : flagBones)
    {
        float t = 0.0f;
        if (doAnimation)
        {
            // The variation acts both ways: a period of 2 with a variation of 0.5 gives each flag
            // between 1.5 and 2.5. A variation larger than the period can make it negative, which
            // the test below catches.
            const float flagPeriod = period + animationTimeVariation * (2.0f * Random::Unit() - 1.0f);
            const float phase = Random::Unit();
            if (flagPeriod > 0.0f && std::isfinite(flagPeriod) && std::isfinite(currentTime))
            {
                // The phase shifts each flag's start within its period. At time 3 with period 2,
                // phase 0.3 and 8 frames: 3.6 wraps to 1.6, which is 0.8 of the period and gives t
                // = 6.4, between frames 6 and 7.
                t = std::fmod(currentTime + flagPeriod * phase, flagPeriod) / flagPeriod * frames;
                // Written as a negation so that NaN fails it too; it also catches a result rounded
                // up to the frame count.
                if (!(t >= 0.0f && t < frames))
                    t = 0.0f;
            }
            else if (!periodReported)
            {
                Warning("PrayerFlags %s: a flutter period of %f s; the flag stays on key frame 0\n",
                        GetName() != nullptr ? GetName() : "", static_cast<double>(flagPeriod));
                periodReported = true;
            }
        }
        Matrix4 m;
        model->GetPosedBoneMatrix(bone, m);
        if (flipX)
            m.SetRight(m.GetRight() * -1.0f);
        // Turning one axis round mirrors the flag and reverses the winding of its triangles;
        // turning both is a half turn and keeps it.
        if (flipZ)
            m.SetDir(m.GetDir() * -1.0f);
        if (rotateY)
        {
            // A base of 0.5 with a variation of 0.2 gives angles from 0.3 to 0.7.
            const float a = WrapFlagAngle(rotationYBase + rotationYVariation * (2.0f * Random::Unit() - 1.0f));
            const float s = FastSin::Sin(a);
            const float c = FastSin::Cos(a);
            const Vector3 right = m.GetRight();
            const Vector3 dir = m.GetDir();
            // Turns the two axes within their own plane, leaving the third alone. Both are copied
            // first because the second line needs the old right axis.
            m.SetRight(right * c - dir * s);
            m.SetDir(right * s + dir * c);
        }
        // The factor lies between 0.75 and 1.25; a draw of 0.9 gives 1.2.
        const float stretch = 1.0f + 0.25f * (2.0f * Random::Unit() - 1.0f);
        m[0][0] *= stretch;
        m[1][0] *= stretch;
        m[2][0] *= stretch;
        // Stepped before use, so the first flag takes the entry after the one drawn: from 3 the
        // flags get 4, 0, 1 and so on.
        colorIndex = colorIndex + 1 >= COLOR_TABLE_SIZE ? colorIndex + 1 - COLOR_TABLE_SIZE : colorIndex + 1;
        // The bone's frame, then the model's.
        const Matrix4 world = m * modelMatrix;
        drawnFlags.push_back({colorIndex, world, t});
        graphics.SetMatrix(world, MATRIXSTACK_WORLD);
        // Near flags are blended on the CPU and sent directly. The colour must be set before the
        // flush, or the flag would be drawn with the previous one's.
        if (doAnimationSmooth)
        {
            RenderStatesCache::Set(R::COMBINER_CONSTANT, FlagColorFromArgb(COLOR_TABLE[colorIndex]), 1);
            graphics.ApplyMatrices();
            graphics.FlushRenderStates();
            RenderFlag(technique, t);
            continue;
        }
        // Farther flags show a whole key frame from its ready mesh, without blending: t = 6.4
        // draws frame 6. The clamp keeps the index inside the list.
        const auto k = static_cast<unsigned>(t);
        Mesh* mesh = flagMeshes->meshes[std::min<size_t>(k, flagMeshes->meshes.size() - 1)];
        graphics.ApplyMatrices();
        graphics.SetVertexUnit(mesh->GetVertexUnit(), false);
        if (mesh->GetIndexStream() != nullptr)
            graphics.SetIndexStream(mesh->GetIndexStream(), false);
        WriteConstantColor(COLOR_TABLE_INV[colorIndex]);
        if (const Mesh::BatchBag* bag = mesh->GetBatchBag(0))
            graphics.RenderBatch(bag->batch);
    }

    // The two branches set the constant colour by different routes, so both are put back to zero
    // for whatever is drawn next.
    WriteConstantColor(0);
    RenderStatesCache::Set(R::COMBINER_CONSTANT, Color(0.0f, 0.0f, 0.0f, 0.0f), 1);
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
    graphics.PopMatrix(MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();
    PropAttributes::EndRender(technique, states);
    // Reseeds with the number drawn before the element's seed was set, so later users of Random do
    // not repeat the same sequence after every render.
    Random::Seed(outerSeed);
}

void PrayerFlags::RenderFlag(Technique*, float t)
{
    if (flagMeshes == nullptr || !flagMeshes->IsUsable())
        return;
    // The whole part of t is the key frame and the rest the blend weight: 6.4 mixes 0.6 of frame 6
    // with 0.4 of frame 7.
    const auto k = static_cast<uint32_t>(t);
    flagMeshes->Blend(k, t - static_cast<float>(k));
    // Must follow Blend directly, since the next flag, or another element with the same file,
    // overwrites the shared buffer.
    SendBlendedFlag();
}
