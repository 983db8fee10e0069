#include "Game/GameElements/Fly/FlyManager.h"

#include "Game/GameElements/Fly/Fly.h"
#include "Game/GameElements/Fly/FlySpace.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"
#include "Library/Platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace
{
using R = RenderStates;

constexpr const char* FLY_SETTINGS_CAST = "LevelSettings";
constexpr const char* FLY_MANAGER_MEMBER = "FlyManager";

uint32_t FlyChannel(float value)
{
    const float clamped = std::min(1.0f, std::max(0.0f, value));
    return static_cast<uint32_t>(clamped * 255.0f + 0.5f);
}
} // namespace

FlyManager::FlyManager()
{
    SetName(FLY_MANAGER_MEMBER);
}

FlyManager::~FlyManager()
{
    for (Fly* fly : flies)
        delete fly;
}

void FlyManager::Serialize(Serializer* serializer, const char* name)
{
    String texture = textureFilename;
    serializer->Section("FlyManager", name);
    serializer->Hint("Texture", "texturefile");
    serializer->Update("Texture", texture);
    serializer->Update("Size", &properties.size);
    serializer->Update("Avoid Player Distance", &properties.avoidPlayerDistance);
    serializer->Update("Min Reach Distance To Target", &properties.targetReachedDistance);
    serializer->Update("Flies Per Cubic Meter", &properties.fliesPerCubicMeter);
    serializer->Update("Max Distance of Active Space", &properties.maxActiveSpaceDistance);
    serializer->Update("Fade In Time", &properties.fadeInTime);
    serializer->Update("Fade Out Time", &properties.fadeOutTime);
    serializer->Update("Alpha Reference", &properties.alphaTest);
    serializer->Update("Z Write", &properties.zWrite);
    serializer->Update("Z Test", &properties.zTest);
    serializer->Section("Movement", "Unknown");
    serializer->Update("Max Speed", &properties.maxSpeed);
    serializer->Update("Flee Speed Factor", &properties.fleeSpeedFactor);
    serializer->Update("Smoothness", &properties.smoothness);
    serializer->Update("Randomized Move Factor", &properties.randomizeFactor);
    serializer->SectionEnd();
    serializer->SectionEnd();
    if (!serializer->IsReading() || texture.IsEmpty() || texture == textureFilename)
        return;
    ReleaseTexture();
    BeginAllocGroup(ALLOCGROUP_SPECIAL_FX);
    flyTexture = TextureManager::Instance().Load(texture.c_str(), 1, false, true, false, REQUEST_PRIORITY_HIGH,
                                                 HEAPHINT_MEM2, -1, 7);
    EndAllocGroup();
    if (flyTexture == nullptr)
        Warning("FlyManager: the fly texture %s cannot be loaded\n", texture.c_str());
    textureFilename = texture;
}

void FlyManager::Init()
{
    isInit = true;
    timeToUpdateActiveSpaces = -1.0f;
}

void FlyManager::Exit()
{
    isInit = false;
    FreeData();
}

void FlyManager::OnLevelInit()
{
    CastManager::Instance().AddToCast(FLY_SETTINGS_CAST, this, FLY_MANAGER_MEMBER);
}

void FlyManager::OnLevelExit()
{
    CastManager::Instance().RemoveFromCast(FLY_SETTINGS_CAST, this);
    FreeData();
}

void FlyManager::ReleaseTexture()
{
    if (flyTexture != nullptr)
        flyTexture->RemoveReference();
    flyTexture = nullptr;
    textureFilename.Free();
}

void FlyManager::FreeData()
{
    ReleaseTexture();
    spaces.clear();
    activeSpaces.clear();
    for (Fly* fly : flies)
        delete fly;
    flies.clear();
    spaceToNeighbours.clear();
    // The next level's first update finds its spaces at once.
    timeToUpdateActiveSpaces = -1.0f;
    capReported = false;
}

void FlyManager::RegisterSpace(FlySpace* space)
{
    spaces.push_back(space);
}

void FlyManager::UnregisterSpace(FlySpace* space)
{
    const auto at = std::find(spaces.begin(), spaces.end(), space);
    if (at != spaces.end())
        spaces.erase(at);
    // A space may go while it is active (an editor deleting it).
    const auto active = std::find(activeSpaces.begin(), activeSpaces.end(), space);
    if (active != activeSpaces.end())
    {
        timeToUpdateActiveSpaces = -1.0f;
        activeSpaces.erase(active);
        for (std::vector<FlySpace*>& list : spaceToNeighbours)
            list.erase(std::remove(list.begin(), list.end(), space), list.end());
    }
}

int FlyManager::GetNumActiveFlies() const
{
    int count = 0;
    for (const Fly* fly : flies)
        if (fly->IsActive())
            ++count;
    return count;
}

const std::vector<FlySpace*>* FlyManager::GetNeighbours(FlySpace* space) const
{
    for (size_t i = 0; i < activeSpaces.size() && i < spaceToNeighbours.size(); ++i)
        if (activeSpaces[i] == space)
            return &spaceToNeighbours[i];
    return nullptr;
}

void FlyManager::Update(float dt)
{
    UpdateActiveSpaces(dt);
    for (Fly* fly : flies)
        fly->Update(dt);
}

void FlyManager::UpdateActiveSpaces(float dt)
{
    timeToUpdateActiveSpaces -= dt;
    if (timeToUpdateActiveSpaces > 0.0f)
        return;

    activeSpaces.clear();
    if (const Camera* camera = CameraManager::Instance().GetActiveCamera(false))
        for (FlySpace* space : spaces)
            if (space->GetDistance(camera->position) <= properties.maxActiveSpaceDistance)
                activeSpaces.push_back(space);

    if (spaceToNeighbours.size() < activeSpaces.size())
        spaceToNeighbours.resize(activeSpaces.size());
    for (size_t i = 0; i < activeSpaces.size(); ++i)
    {
        std::vector<FlySpace*>& list = spaceToNeighbours[i];
        list.clear();
        for (FlySpace* other : activeSpaces)
            if (activeSpaces[i]->GetDistance(other) < NEIGHBOUR_DISTANCE)
                list.push_back(other);
    }

    double sum = 0.0;
    for (const FlySpace* space : activeSpaces)
        sum += static_cast<double>(space->GetVolume()) * properties.fliesPerCubicMeter * space->density;
    int wanted = 0;
    if (sum >= static_cast<double>(MAX_FLIES) + 1.0)
    {
        wanted = MAX_FLIES;
        if (!capReported)
            Warning("FlyManager: the fly spaces ask for %.0f flies; %d fly\n", sum, MAX_FLIES);
        capReported = true;
    }
    else if (sum >= 1.0)
        wanted = static_cast<int>(sum);
    int diff = wanted - GetNumActiveFlies();

    size_t cursor = 0;
    for (; diff > 0; --diff)
    {
        while (cursor < flies.size() && flies[cursor]->IsActive())
            ++cursor;
        if (cursor == flies.size())
            flies.push_back(new Fly());
        flies[cursor]->FadeIn();
    }
    for (size_t i = 0; i < flies.size() && diff < 0; ++i)
    {
        Fly* fly = flies[i];
        if (fly->IsActive() && fly->IsFullyFadedIn())
        {
            fly->FadeOut();
            ++diff;
        }
    }
    timeToUpdateActiveSpaces = ACTIVE_SPACE_PERIOD;
}

FlySpace* FlyManager::RandomSelectSpace(const std::vector<FlySpace*>& list, const Vector3* reference)
{
    if (list.empty())
        return nullptr;
    auto weight = [reference](const FlySpace* space)
    {
        float w = space->GetVolume() * space->density;
        if (reference != nullptr)
        {
            const float d = space->GetDistance(*reference);
            if (d * d > 1.0f)
                w /= d * d;
        }
        return w;
    };
    float total = 0.0f;
    for (const FlySpace* space : list)
        total += weight(space);
    const float r = Random::Unit() * total;
    float running = 0.0f;
    for (FlySpace* space : list)
    {
        running += weight(space);
        if (running >= r)
            return space;
    }
    return list.back(); // weights that are no numbers
}

Vector3 FlyManager::CalcInitPosition() const
{
    if (activeSpaces.empty())
        return Vector3::ZERO;
    if (activeSpaces.size() == 1)
        return activeSpaces.front()->GetRandomPosition();
    return RandomSelectSpace(activeSpaces, nullptr)->GetRandomPosition();
}

Vector3 FlyManager::CalcRandomFlyTarget(Fly* fly) const
{
    FlySpace* space = nullptr;
    if (activeSpaces.size() == 1)
        space = activeSpaces.front();
    else if (!activeSpaces.empty())
    {
        FlySpace* inside = nullptr;
        for (FlySpace* candidate : activeSpaces)
            if (candidate->GetDistance(fly->position) <= Math::FLOAT_EPSILON)
            {
                inside = candidate;
                break;
            }
        if (inside == nullptr)
        {
            float best = 0.0f;
            for (FlySpace* candidate : activeSpaces)
            {
                const float d = candidate->GetDistance(fly->position);
                if (space == nullptr || d < best)
                {
                    space = candidate;
                    best = d;
                }
            }
        }
        else if (const std::vector<FlySpace*>* list = GetNeighbours(inside))
        {
            if (list->size() == 1)
                space = list->front();
            else if (list->size() > 1)
                space = RandomSelectSpace(*list, &fly->position);
        }
    }
    if (space == nullptr)
        return fly->position + Fly::Randomize(fly->direction, fly->direction);
    fly->color = space->color;
    return space->GetRandomPosition();
}

uint32_t FlyManager::PackColor(const Fly& fly)
{
    return FlyChannel(fly.color.red) << 24 | FlyChannel(fly.color.green) << 16 | FlyChannel(fly.color.blue) << 8 |
           FlyChannel(fly.color.alpha * fly.fade);
}

void FlyManager::Render()
{
    const int count = GetNumActiveFlies();
    if (count == 0)
        return;
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    if (camera == nullptr)
        return;
    GraphicsManager& graphics = GraphicsManager::Instance();
    RenderStatesBuffer states;
    states.Set(R::TEXTURE, flyTexture, 0);
    states.Set(R::ZWRITE, properties.zWrite ? 1 : 0);
    states.Set(R::ZTEST, properties.zTest ? 1 : 0);
    states.Set(R::CULLING, 0);
    states.Set(R::ALPHA_BLENDING, 1);
    states.Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
    states.Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_INVSOURCEALPHA));
    states.Set(R::ALPHA_TEST, properties.alphaTest >= 0 ? 1 : 0);
    states.Set(R::ALPHA_COMPARE, static_cast<int>(R::COMPARE_GREATEREQUAL));
    states.Set(R::ALPHA_REFERENCE, properties.alphaTest);
    states.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    states.Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
    states.Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    states.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    states.Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
    states.Set(R::COMBINER_ALPHAARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    states.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    states.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();
    graphics.FlushRenderStates();
    RenderImmediate::SetVertexFormat(Vertex3f_ColorRGBA8_TexCoord2f);

    const Vector3 view = camera->direction;
    const float size = properties.size;
    size_t next = 0;
    for (int remaining = count; remaining > 0;)
    {
        const int batch = std::min(remaining, FLIES_PER_BATCH);
        BeginQuads(batch);
        for (int written = 0; written < batch && next < flies.size(); ++next)
        {
            Fly& fly = *flies[next];
            if (!fly.IsActive())
                continue;
            // The heading across the screen; a fly heading along the view keeps the last one.
            Vector3 u = fly.direction - view * fly.direction.DotProduct(view);
            const float length = u.Length();
            if (length > Math::FLOAT_EPSILON)
                fly.screenHeading = u * (1.0f / length);
            u = fly.screenHeading;
            const Vector3 w = view.CrossProduct(u);
            const Vector3 a = (w - u) * size;
            const Vector3 b = (w + u) * size;
            const uint32_t rgba = PackColor(fly);
            WriteVertex(fly.position + a, rgba, 0.0f, 0.0f);
            WriteVertex(fly.position + b, rgba, 1.0f, 0.0f);
            WriteVertex(fly.position - a, rgba, 1.0f, 1.0f);
            WriteVertex(fly.position - b, rgba, 0.0f, 1.0f);
            ++written;
        }
        EndQuads();
        remaining -= batch;
    }

    graphics.PopMatrix(MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();
    states.Reset();
}
