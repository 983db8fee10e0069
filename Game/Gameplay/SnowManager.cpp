/*
 * Keeps the flakes of all snow groups in one flat particle array, moves them each frame and writes
 * them to the pipe. Serialize reads the groups, Create sizes and fills the array, and
 * PrecalculateTwisters builds one rotation per bucket and twist layer. UpdateAndRender works out
 * camera move, wind and shadow blend once, then UpdateAndRenderGroup walks the array with a cursor
 * shared by all groups. The array length has to equal the sum of the groups' positive point
 * counts, so a changed count means a rebuild through Create. Init loads the textures, which
 * outlast a level; OnLevelExit drops only groups and particles.
 */
#include "Game/Gameplay/SnowManager.h"

#include "Game/Gameplay/WindSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/SerializeFinite.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/String.h"

#include <algorithm>
#include <cmath>

const char* const snowManagerName = "SnowManager";

namespace
{
FactoryRegister<GameElement, SnowDummy> registerSnowDummy("Snow");

constexpr const char* LEVEL_CAST = "LevelSettings";
constexpr float SNOW_EPSILON = 1.1920929e-07f;
// Alpha 2 with the other bytes 0, seen for one frame only. While snow falls the next step reads
// entry 2 and gets alpha 22; while it fades out it reads entry 3 and gets 0. An alpha of 0 would
// read entry 0 and never brighten.
constexpr uint32_t RESPAWN_COLOR = 2;
// Ours: a group count is outside input too; more would only hold empty groups.
constexpr int MAX_GROUPS = 256;



// Linear between the two bounds: -5 and 5 with r 0.25 give -2.5.
float InBox(float minimum, float maximum, float r)
{
    return minimum + (maximum - minimum) * r;
}
} // namespace

SnowManager::SnowManager()
{
    SetName(snowManagerName);
    PrecalculateColorLut();
}

SnowManager::~SnowManager()
{
    Destroy();
    ReleaseTextures();
}

// ---- Lifecycle --------------------------------------------------------------------------

void SnowManager::Init()
{
    PrecalculateColorLut();
    // Drops the references of an earlier Init, so that calling it twice does not leak them.
    ReleaseTextures();
    BeginAllocGroup(ALLOCGROUP_SPECIAL_FX);
    for (int i = 0; i < NUM_TEXTURES; ++i)
    {
        // Counts from 1 with two digits: snow01 to snow10.
        const String name = String::Create("<PP>/Misc/Textures/snow%02d.tga", i + 1);
        textures[i] = TextureManager::Instance().Load(name.c_str(), 1, false, true, false, REQUEST_PRIORITY_HIGH,
                                                      HEAPHINT_MEM2, -1, 7);
    }
    EndAllocGroup();
    isInitialized = true;
}

void SnowManager::Exit()
{
    Destroy();
    groups.clear();
    ReleaseTextures();
    isInitialized = false;
}

void SnowManager::ReleaseTextures()
{
    for (Texture*& texture : textures)
    {
        // The loop variable is a reference to the array slot, so the null below lands in the
        // member and a second release does nothing.
        if (texture != nullptr)
            texture->RemoveReference();
        texture = nullptr;
    }
}

void SnowManager::OnLevelInit()
{
    CastManager::Instance().AddToCast(LEVEL_CAST, this, snowManagerName);
    // The level's setting decides the start; save data read later overwrites isActive but not
    // isActiveAtStart.
    isActive = isActiveAtStart;
}

void SnowManager::OnLevelExit()
{
    CastManager::Instance().RemoveFromCast(LEVEL_CAST, this);
    Destroy();
    // With groups empty, the next Serialize sees an old count of 0 and rebuilds for any level that
    // has groups.
    groups.clear();
    numGroups = 0;
    totalNumPoints = 0;
}

// Builds the particle array from the counts now in groups. It may be called again at any time,
// since it frees the old array first. With no points at all, particles stays null and
// UpdateAndRender returns early.
void SnowManager::Create()
{
    Destroy();
    if (numGroups < 0)
        numGroups = 0;
    groups.resize(static_cast<size_t>(numGroups));
    totalNumPoints = 0;
    for (size_t i = 0; i < groups.size(); ++i)
    {
        Group& group = groups[i];
        // Compares against the room left instead of adding, so a huge count cannot overflow. With
        // groups of 50000 and 20000 points, the second finds 15536 places left and is cut to that.
        if (group.numPoints > MAX_POINTS - totalNumPoints)
        {
            Warning("SnowManager: group %d: %d points pass the limit of %d points, %d kept\n", static_cast<int>(i),
                    group.numPoints, MAX_POINTS, MAX_POINTS - totalNumPoints);
            group.numPoints = MAX_POINTS - totalNumPoints;
        }
        // Negative counts are left out here, and UpdateAndRenderGroup skips them in the same way;
        // otherwise the cursor would drift off the groups' places in the array.
        if (group.numPoints > 0)
            totalNumPoints += group.numPoints;
    }
    // Comes after the cut above, because the points per layer depend on the final numPoints.
    PrecalculateTwisters();
    if (totalNumPoints == 0)
        return;
    BeginAllocGroup(ALLOCGROUP_PARTICLES);
    particles = new Particle[static_cast<size_t>(totalNumPoints)];
    EndAllocGroup();
    int cursor = 0;
    for (const Group& group : groups)
        for (int i = 0; i < group.numPoints; ++i, ++cursor)
        {
            SpawnPoint(group, particles[cursor].pos);
            // Starts at full alpha, so snow stands fully visible on the first frame instead of
            // fading in.
            particles[cursor].color = 0xFFFFFFFFu;
        }
}

void SnowManager::Destroy()
{
    delete[] particles;
    particles = nullptr;
    // Frees the twisters but keeps the groups and their counts, from which Create can build again.
    for (Group& group : groups)
    {
        group.twisters.clear();
        group.twisters.shrink_to_fit();
    }
}

// ---- Tables -----------------------------------------------------------------------------

void SnowManager::PrecalculateColorLut()
{
    for (int i = 0; i < LUT_SIZE; ++i)
    {
        int alpha = 0;
        // The entry a fading flake with alpha 255 reads, 255 + 1. It is the reason for a table of
        // 257 instead of 256.
        if (i == 256)
            alpha = 246;
        else if (i >= 2 && i % 2 == 0)
            alpha = std::min(i + 20, 255);
        else if (i >= 2)
            alpha = std::max(i - 8, 1) - 1;
        colorLut[i] = 0xFFFFFF00u | static_cast<uint32_t>(alpha);
    }
}

void SnowManager::PrecalculateTwisters()
{
    // Neighbouring buckets and layers turn in opposite directions: index 3 gives 0.3 radians,
    // index 4 gives -0.4. The fmod below keeps the angle within a quarter turn, so index 16 gives
    // -1.6 and ends near -0.03.
    const auto sign = [](int n) { return n % 2 == 0 ? -1.0f : 1.0f; };
    for (Group& group : groups)
    {
        group.twisters.clear();
        // Without a point per layer nothing is drawn (and the counts may be huge).
        if (group.PointsPerLayer() <= 0)
            continue;
        group.twisters.reserve(static_cast<size_t>(group.numBuckets) * static_cast<size_t>(group.numTwistLayers));
        // Buckets run down and layers run up. UpdateAndRenderGroup walks the same two loops with a
        // running index, so both orders have to change together.
        for (int b = group.numBuckets - 1; b >= 0; --b)
            for (int t = 0; t < group.numTwistLayers; ++t)
            {
                const float yaw = std::fmod(0.1f * static_cast<float>(b) * sign(b), Math::PI / 2.0f);
                const float roll = std::fmod(0.1f * static_cast<float>(t) * sign(t), Math::PI / 2.0f);
                Twister twister;
                twister.rotation = Matrix3::CreateRotationY(yaw) * Matrix3::CreateRotationZ(roll);
                // For a pure rotation the transpose is the inverse. The bucket's scale is applied
                // later to a copy, so it does not spoil this.
                twister.inverseRotation = twister.rotation.Transposed();
                group.twisters.push_back(twister);
            }
    }
}

// Uses the current box, so currentExtendMin and currentExtendMax have to be set before Create
// runs.
void SnowManager::SpawnPoint(const Group& group, Vector3& position) const
{
    const float rz = Random::Unit();
    const float ry = Random::Unit();
    const float rx = Random::Unit();
    position = Vector3(InBox(group.currentExtendMin.x, group.currentExtendMax.x, rx),
                       InBox(group.currentExtendMin.y, group.currentExtendMax.y, ry),
                       InBox(group.currentExtendMin.z, group.currentExtendMax.z, rz));
}

uint8_t SnowManager::PointSizeSixths(float scale, float pointSize, float sizeDecrease, int bucket)
{
    // With scale 1, size 4, decrease 0.5 and bucket 2: 6 * (4 - 1) = 18 sixths, or 3 pixels.
    const float sixths = 6.0f * scale * (pointSize - sizeDecrease * static_cast<float>(bucket));
    // A size below nothing or past a byte does not fit the pipe's field.
    if (!(sixths > 0.0f))
        return 0;
    if (sixths >= 255.0f)
        return 255;
    return static_cast<uint8_t>(sixths);
}

// ---- The frame --------------------------------------------------------------------------

void SnowManager::UpdateAndRender(float dt)
{
    pointsDrawn = 0;
    if (groups.empty() || particles == nullptr)
        return;

    // Two countdowns let the flakes fade after a switch-off. Without shadow intensity,
    // deactivateFrames reaches 0 on the 29th inactive frame and deactivateShadowFrames on the
    // 58th. So 57 more frames are drawn, enough for the 32 alpha steps.
    if (isActive)
        deactivateFrames = SWITCH_OFF_FRAMES;
    deactivateFrames = std::max(0, deactivateFrames - 1);
    float s = shadowIntensity;
    // Once the first countdown is over, what is left is drawn in full shadow style.
    if (!isActive && deactivateFrames == 0)
        s = 1.0f;
    if (!isActive && std::fabs(shadowIntensity) <= SNOW_EPSILON && deactivateFrames == 0)
    {
        deactivateShadowFrames = std::max(0, deactivateShadowFrames - 1);
        if (deactivateShadowFrames == 0)
            return;
    }
    else
        deactivateShadowFrames = SWITCH_OFF_FRAMES;

    const float scale = normalScale * (1.0f - s) + shadowScale * s;

    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
    // Without an active camera the old position stands, which makes the movement zero and holds
    // the snow where it was.
    Vector3 cameraPos = oldCameraPos;
    if (const Camera* camera = CameraManager::Instance().GetActiveCamera(false))
        cameraPos = camera->position;
    deltaMovementX = cameraPos.x - oldCameraPos.x;
    deltaMovementY = cameraPos.y - oldCameraPos.y;
    deltaMovementZ = cameraPos.z - oldCameraPos.z;
    oldCameraPos = cameraPos;
    Matrix4 m = Matrix4::IDENTITY;
    m.SetTranslation(cameraPos.x, cameraPos.y, cameraPos.z);

    const WindSystem& wind = WindSystem::Instance();
    const Vector3 dir = wind.windBarrierActive ? wind.windBarrierDirectionAsVector3 : wind.windDirectionAsVector3;
    const float w = wind.currentWindStrength;

    // The last group's box reaches upwind, where the flakes come from.
    Group& last = groups.back();
    // Taken from the serialized box every frame, so the shift does not add up. At wind strength 1
    // and a maximum x of 10 the box moves 5 units against the wind.
    const Vector3 offset = dir * (w * 0.5f * last.serExtentMax.x);
    last.currentExtendMin = last.serExtentMin - offset;
    last.currentExtendMax = last.serExtentMax - offset;

    // With the default settings and wind at 0.5, the vertical part is 0.65 * -1 = -0.65 without
    // shadow and 0.65 * 0.2 = 0.13 with full shadow, so the flakes rise.
    const Vector3 v(dir.x * windStrength * w,
                    (1.0f - windAffectedDownMovement * w) * (direction.y * (1.0f - s) + shadowGravity * s),
                    dir.z * windStrength * w);

    using R = RenderStates;
    RenderStatesBuffer buffer;
    buffer.Set(R::CULLING, 0);
    buffer.Set(R::LIGHTING, 0);
    buffer.Set(R::ZTEST, 1);
    // Flakes are hidden by the scene but write no depth, so one flake cannot cut out another drawn
    // after it.
    buffer.Set(R::ZWRITE, 0);
    buffer.Set(R::ALPHA_TEST, 1);
    buffer.Set(R::ALPHA_REFERENCE, 64);
    buffer.Set(R::ALPHA_BLENDING, 1);
    buffer.Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
    // Normal snow adds light. Shadow flakes are dark and adding them would show nothing, so they
    // cover what lies behind by their alpha.
    buffer.Set(R::DESTINATION_BLEND, static_cast<int>(s <= SNOW_EPSILON ? R::BLEND_ONE : R::BLEND_INVSOURCEALPHA));
    buffer.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    buffer.Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
    buffer.Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    buffer.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    buffer.Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
    buffer.Set(R::COMBINER_ALPHAARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    buffer.Set(R::COMBINER_CONSTANT, Color::WHITE * (1.0f - s), 0);
    buffer.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    buffer.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    buffer.Set(R::SAMPLER_MINFILTER, static_cast<int>(R::FILTER_LINEAR), 0);
    buffer.Set(R::SAMPLER_MAGFILTER, static_cast<int>(R::FILTER_LINEAR), 0);
    buffer.Set(R::SAMPLER_MIPFILTER, static_cast<int>(R::FILTER_NONE), 0);
    buffer.Set(R::SAMPLER_ADDRESSU, static_cast<int>(R::ADDRESS_WRAP), 0);
    buffer.Set(R::SAMPLER_ADDRESSV, static_cast<int>(R::ADDRESS_WRAP), 0);
    buffer.Set(R::FOG, 1);
    buffer.Set(R::FOG_MODE, static_cast<int>(R::FOGMODE_LINEAR));
    buffer.Set(R::FOG_START, depthCue.x);
    buffer.Set(R::FOG_END, depthCue.y);
    buffer.Set(R::FOG_COLOR, depthCueColor * (1.0f - s));
    buffer.Set(R::TEXTURE, static_cast<Texture*>(nullptr), 0);
    buffer.Set(R::POINT_SIZE, 1.0f);
    graphics.FlushRenderStates();
    BeginPipe();

    // Runs through all groups; each call has to leave it at the first particle of the next group.
    int cursor = 0;
    for (const Group& group : groups)
        UpdateAndRenderGroup(dt, group, cursor, m, v, scale);

    EndPipe();
    graphics.SetActiveTexture(0, nullptr);
    buffer.Reset();
    graphics.PopMatrix(MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();
}

void SnowManager::UpdateAndRenderGroup(float dt, const Group& group, int& cursor, Matrix4& m, const Vector3& v,
                                       float scale)
{
    const int per = group.PointsPerLayer();
    if (per <= 0 || group.twisters.empty())
    {
        // The group's particles still take up their places in the array, so they are stepped over.
        cursor += std::max(group.numPoints, 0);
        return;
    }
    // Picks the rising or the fading path through the alpha table. Shadow intensity keeps flakes
    // on the rising path even when the snow is inactive.
    const uint32_t base = (isActive || shadowIntensity > SNOW_EPSILON) ? 0u : 1u;
    const Vector3 d = v * (group.windFactor * dt);
    const Vector3 c = (group.currentExtendMin + group.currentExtendMax) * 0.5f;
    const Vector3 h = (group.currentExtendMax - group.currentExtendMin) * 0.5f;
    const Vector3 cameraMove(deltaMovementX, deltaMovementY, deltaMovementZ);
    GraphicsManager& graphics = GraphicsManager::Instance();
    const int start = cursor;
    size_t twister = 0;
    for (int b = group.numBuckets - 1; b >= 0; --b)
    {
        SetPointSize(PointSizeSixths(scale, group.pointSize, group.sizeDecrease, b));
        // Higher buckets are spread wider around the camera: with bucketScale 0.5, bucket 2 is
        // scaled by 2. They are drawn first, since the loop runs down.
        const float k = 1.0f + static_cast<float>(b) * group.bucketScale;
        for (int t = 0; t < group.numTwistLayers; ++t, ++twister)
        {
            const Twister& layer = group.twisters[twister];
            Matrix3 rotation = layer.rotation;
            for (float& e : rotation.entry)
                e *= k;
            m.SetRotation(rotation);
            graphics.SetMatrix(m, MATRIXSTACK_WORLD);
            graphics.ApplyMatrices();
            graphics.SetActiveTexture(0, textures[twister % NUM_TEXTURES]);
            UpdateSampler();
            graphics.FlushRenderStates();
            // Positions are stored in the layer's own unscaled space, so the camera's move is
            // turned into that space before it is taken off. The drift d is not turned, so each
            // layer falls along its own tilted axes.
            const Vector3 step = d - layer.inverseRotation * cameraMove;
            // A pipe primitive holds at most 65535 vertices.
            for (int done = 0; done < per;)
            {
                // A single layer of 65536 points goes out as 65535 and then 1; the cursor runs on
                // across the batches.
                const int count = std::min(per - done, 65535);
                BeginPoints(count);
                for (int i = 0; i < count; ++i, ++cursor)
                {
                    Particle& p = particles[cursor];
                    const Vector3 away = p.pos - c;
                    // Tests the distance from the centre against half the box. A flake that steps
                    // outside is still drawn there once and respawns on the next frame.
                    if (std::fabs(away.y) > h.y || std::fabs(away.x) > h.x || std::fabs(away.z) > h.z)
                    {
                        const float rx = Random::Unit();
                        const float ry = Random::Unit();
                        const float rz = Random::Unit();
                        p.pos = Vector3(InBox(group.currentExtendMin.x, group.currentExtendMax.x, rx),
                                        InBox(group.currentExtendMin.y, group.currentExtendMax.y, ry),
                                        InBox(group.currentExtendMin.z, group.currentExtendMax.z, rz));
                        p.color = RESPAWN_COLOR;
                    }
                    else
                    {
                        p.pos = p.pos + step;
                        p.color = colorLut[base + (p.color & 0xFFu)];
                    }
                    WritePoint(p.pos, p.color);
                }
                EndPoints();
                done += count;
                pointsDrawn += count;
            }
        }
    }
    // The points the layers leave over are neither moved nor drawn.
    cursor = start + group.numPoints;
}

// ---- Settings and save data ---------------------------------------------------------------

void SnowManager::CheckCounts()
{
    for (size_t i = 0; i < groups.size(); ++i)
    {
        const Group& group = groups[i];
        if (!group.IsDrawable())
            Warning("SnowManager: group %d has %d points, %d buckets and %d twist layers: each must be at least 1; "
                    "it draws nothing\n",
                    static_cast<int>(i), group.numPoints, group.numBuckets, group.numTwistLayers);
    }
}

void SnowManager::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("SnowManager", name);
    serializer->Update("IsActive", &isActiveAtStart);
    SerializeFinite(serializer, "Wind direction", direction);
    SerializeFinite(serializer, "Wind strength", windStrength);
    SerializeFinite(serializer, "Wind effect on down movement", windAffectedDownMovement);
    SerializeFinite(serializer, "Shadow Gravity", shadowGravity);
    SerializeFinite(serializer, "Shadow Scale", shadowScale);
    // Read into a copy, so that a value that is not finite leaves the old depth cue in force.
    Vector2 cue = depthCue;
    serializer->Update("Depth cue [min, max]", &cue);
    if (std::isfinite(cue.x) && std::isfinite(cue.y))
        depthCue = cue;
    serializer->Update("Depth cue color", &depthCueColor);
    // Taken from the vector, not from numGroups, which the next call may overwrite.
    const int oldNumGroups = static_cast<int>(groups.size());
    serializer->Update("Num. groups", &numGroups);
    if (reading)
    {
        if (numGroups < 0)
        {
            Warning("SnowManager: \"Num. groups\" %d is below 0: no groups\n", numGroups);
            numGroups = 0;
        }
        if (numGroups > MAX_GROUPS)
        {
            Warning("SnowManager: \"Num. groups\" %d passes the limit of %d\n", numGroups, MAX_GROUPS);
            numGroups = MAX_GROUPS;
        }
        // Resized before the loop below, so that each new group gets its own section read.
        if (numGroups != oldNumGroups)
            groups.resize(static_cast<size_t>(numGroups));
    }
    bool pointsChanged = false;
    for (size_t i = 0; i < groups.size(); ++i)
    {
        Group& group = groups[i];
        const String section = String::Create("Group %d", static_cast<int>(i));
        const int oldPoints = group.numPoints;
        serializer->Section(section.c_str(), "Unknown");
        SerializeFinite(serializer, "Extent min", group.serExtentMin);
        SerializeFinite(serializer, "Extent max", group.serExtentMax);
        SerializeFinite(serializer, "Wind factor", group.windFactor);
        SerializeFinite(serializer, "Point size", group.pointSize);
        SerializeFinite(serializer, "Size decrease", group.sizeDecrease);
        serializer->Update("Num. buckets", &group.numBuckets);
        SerializeFinite(serializer, "Bucket scale", group.bucketScale);
        serializer->Update("Num. twist layers", &group.numTwistLayers);
        serializer->Update("Num. points", &group.numPoints);
        serializer->SectionEnd();
        if (reading)
        {
            // Also gives Create a valid box to spawn in, before the first frame shifts the last
            // group's box by the wind.
            group.currentExtendMin = group.serExtentMin;
            group.currentExtendMax = group.serExtentMax;
            pointsChanged = pointsChanged || group.numPoints != oldPoints;
        }
    }
    serializer->SectionEnd();
    // Only the counts that size the particle array force a rebuild, which also scatters the flakes
    // anew and restarts isActive. Other edits, such as buckets or layers, need only new twisters,
    // and the flakes stay where they are.
    if (reading && (numGroups != oldNumGroups || pointsChanged))
    {
        CheckCounts();
        Destroy();
        Create();
        isActive = isActiveAtStart;
        serializer->Hint("changed", "");
    }
    else if (reading)
    {
        CheckCounts();
        PrecalculateTwisters();
    }
}

void SnowManager::SerializeSaveData(Serializer* serializer, const char*)
{
    serializer->Section("SnowManager", snowManagerName);
    serializer->Update("IsActive", &isActive);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    isInSenseMode = false;
    shadowIntensity = 0.0f;
    // With both countdowns at 0, a save with the snow switched off shows none from the first
    // frame, without a fade-out.
    deactivateFrames = 0;
    deactivateShadowFrames = 0;
}

// ---- The editor's marker ------------------------------------------------------------------

void SnowDummy::Serialize(Serializer* serializer, const char* name)
{
    GameElement::Serialize(serializer, name);
    serializer->Section("Snow", name);
    // The two keys are left out when writing to disk, so they do not get into level files. Their
    // values are locals and are dropped after the call.
    if (!serializer->IsWriting() || !serializer->IsSerializingToDisk())
    {
        bool deleteMe = true;
        bool please = true;
        serializer->Update("DELETE ME", &deleteMe);
        serializer->Update("PLEASE", &please);
    }
    serializer->SectionEnd();
}
