/*
 * Gives each rendered caster its light settings and a shadow map, then projects those maps onto
 * the receivers. UpdateShadowMaps blends the box settings first, since they orient the shadow box
 * and set the blur, and then claims maps from the pool and draws them. RenderShadow runs later in
 * the same frame, uses the maps claimed there and notes which casters it met; the next
 * UpdateShadowMaps reads that note to decide whether a map may skip its redraw. Casters and
 * receivers are held as plain pointers, so elements must be removed before they die. The manager
 * owns the pooled maps and the shadow boxes.
 */
#include "Library/Graphics/Lighting/ShadowManager.h"

#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Lighting/ProjectiveShadow.h"
#include "Library/Graphics/Lighting/ShadowBox.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Math/Math.h"
#include "Library/Math/Plane.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Util/ByteStream.h"
#include "Library/Util/Fader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool (*ShadowManager::isEnemy)(const GameElement*) = nullptr;

namespace
{

constexpr size_t RESERVED_CASTERS = 128;
constexpr size_t RESERVED_RECEIVERS = 32;
constexpr size_t RESERVED_ACQUIRING = 64;
constexpr size_t RESERVED_VISIBLE = 32;
// A record's smallest size: an empty name's terminator and its floats.
constexpr unsigned MIN_RECORD_BYTES = 1 + 4 * ShadowBox::RECORD_FLOATS;

unsigned ClampResolution(unsigned resolution)
{
    return std::clamp(resolution, ShadowManager::MIN_RESOLUTION, ShadowManager::MAX_RESOLUTION);
}

bool Contains(const std::vector<GameElement*>& list, const GameElement* element)
{
    return std::find(list.begin(), list.end(), element) != list.end();
}

} // namespace

ShadowManager::ShadowManager()
{
    // The singleton holds itself: the resource loader's references never free it.
    AddReference();
    shadowReceivers.reserve(RESERVED_RECEIVERS);
    acquiringElements.reserve(RESERVED_ACQUIRING);
    visibleInLastFrame.reserve(RESERVED_VISIBLE);
}

ShadowManager::~ShadowManager()
{
    FreePool();
    DestroyShadowBoxes();
}

void ShadowManager::OnLevelInit()
{
    BeginAllocGroup(ALLOCGROUP_SHADOWS);
    Load(LEVEL_SHADOW_FILE, false);
    // Growth past this reserve still works but moves the items, so pointers from Find or
    // FindCaster do not outlive an added caster.
    shadowCasters.reserve(RESERVED_CASTERS);
    EndAllocGroup();
}

void ShadowManager::OnLevelExit()
{
    FreePool();
    shadowCasters.clear();
    shadowCasters.shrink_to_fit();
    shadowReceivers.clear();
    acquiringElements.clear();
    visibleInLastFrame.clear();
    currentCasterItem = nullptr;
    DestroyShadowBoxes();
}

// Deletes the maps and clears the casters' pointers to them, so that RenderShadow skips these
// casters until they claim a map again.
void ShadowManager::FreePool()
{
    for (ShadowPoolElement& pooled : shadowPool)
        delete pooled.shadow;
    shadowPool.clear();
    for (ShadowCasterItem& caster : shadowCasters)
        caster.shadow = nullptr;
}

void ShadowManager::DestroyShadowBoxes()
{
    for (ShadowBox* box : shadowBoxes)
        delete box;
    shadowBoxes.clear();
}

// ---- Registration ----

void ShadowManager::AddCaster(GameElement* element, unsigned resolution)
{
    // A second registration leaves the first one's resolution as it was; ChangeShadowResolution is
    // the way to alter it.
    if (element == nullptr || Find(element) != nullptr)
        return;
    ShadowCasterItem item;
    item.element = element;
    item.resolution = ClampResolution(resolution);
    item.shadowColor = defaultShadowColor;
    shadowCasters.push_back(item);
}

void ShadowManager::ChangeShadowResolution(GameElement* element, unsigned resolution)
{
    // Takes effect at the next claim: the pool matches resolutions exactly, so the old map no
    // longer fits this caster and is deleted at the end of that frame unless another caster takes
    // it.
    if (ShadowCasterItem* caster = Find(element))
        caster->resolution = ClampResolution(resolution);
}

unsigned ShadowManager::GetShadowResolution(GameElement* element) const
{
    const ShadowCasterItem* caster = FindCaster(element);
    return caster != nullptr ? caster->resolution : 0;
}

void ShadowManager::RemoveCaster(GameElement* element)
{
    // Must not be called from inside an element's Render or GetShadowTriangles, because the frame
    // loops walk this same vector and erasing shifts its items.
    auto it = std::find_if(shadowCasters.begin(), shadowCasters.end(),
                           [element](const ShadowCasterItem& c) { return c.element == element; });
    if (it == shadowCasters.end())
        return;
    // Compared before the erase, while the iterator still points at this caster's item.
    if (currentCasterItem == &*it)
        currentCasterItem = nullptr;
    shadowCasters.erase(it);
    // The list is walked again next frame; a vanished element must not stay there.
    std::erase(acquiringElements, element);
    std::erase(visibleInLastFrame, element);
}

void ShadowManager::AddReceiver(GameElement* element)
{
    if (element == nullptr || IsReceiver(element))
        return;
    shadowReceivers.push_back(element);
}

void ShadowManager::RemoveReceiver(GameElement* element)
{
    std::erase(shadowReceivers, element);
}

// Linear search; the pointer leads into the vector and holds only until a caster is added or
// removed.
ShadowCasterItem* ShadowManager::Find(const GameElement* element)
{
    for (ShadowCasterItem& caster : shadowCasters)
        if (caster.element == element)
            return &caster;
    return nullptr;
}

const ShadowManager::Caster* ShadowManager::FindCaster(const GameElement* element) const
{
    return const_cast<ShadowManager*>(this)->Find(element);
}

bool ShadowManager::IsReceiver(const GameElement* element) const
{
    return Contains(shadowReceivers, element);
}

// ---- The level shadow file ----

void ShadowManager::Load(const char* path, bool async)
{
    FileSystem& fileSystem = FileSystem::Instance();
    if (path == nullptr)
        return;
    // A level may go without shadow boxes: the run's account names the file, no error.
    if (!fileSystem.FileExists(path, true))
    {
        RunAccount& account = RunAccount::Instance();
        if (account.IsEnabled())
            account.Note(String::Create("shadow file '%s' absent: no shadow boxes", fileSystem.DecodePath(path).c_str())
                             .c_str());
        return;
    }
    // Set before either way of loading, since OnDataLoaded names this path in its messages.
    loadingPath = path;
    if (async)
    {
        Resource* self = this;
        ResourceManager::Instance().LoadResourceData(self, path, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM1, -1);
        return;
    }
    File* file = fileSystem.OpenRead(path, FileSystem::OPEN_STANDARD);
    if (file == nullptr)
    {
        Error("Shadow file %s: cannot be opened\n", path);
        return;
    }
    PushHint(HEAPHINT_MEM1_TEMP);
    std::vector<unsigned char> image(file->Length());
    PopHint();
    // An empty file passes the size check below with 0 bytes read and is then rejected by
    // OnDataLoaded for its missing header.
    const unsigned read = image.empty() ? 0 : file->Read(image.data(), static_cast<unsigned>(image.size()));
    fileSystem.Close(file);
    if (read != image.size())
    {
        Error("Shadow file %s: cannot be read\n", path);
        return;
    }
    OnDataLoaded(image.data(), static_cast<unsigned>(image.size()));
}

// Reads all boxes into a local list first and hands them over only when every record was sound, so
// a bad file adds nothing. Boxes already held stay: a second file appends to them, and
// DestroyShadowBoxes must be called first to replace them.
void ShadowManager::OnDataLoaded(unsigned char* data, unsigned length)
{
    const char* name = loadingPath.IsEmpty() ? "(unnamed)" : loadingPath.c_str();
    if (data == nullptr || length < 8)
    {
        Error("Shadow file %s: %u bytes are too few for its header\n", name, data == nullptr ? 0u : length);
        return;
    }
    ByteStream stream(data, static_cast<int>(length), false);
    // The first word of the header is read only to step over it; the second is the number of
    // boxes.
    stream.ReadU32();
    const unsigned count = stream.ReadU32();
    const unsigned left = static_cast<unsigned>(stream.GetBytesLeft());
    // Checked before the count sizes the reserve. A record takes at least 1 + 4 * 29 = 117 bytes,
    // so 234 bytes hold at most 2 boxes and a count of 3 is refused. Dividing, rather than
    // multiplying the count, cannot overflow.
    if (count > left / MIN_RECORD_BYTES)
    {
        Error("Shadow file %s: %u boxes do not fit in the %u bytes that follow the header\n", name, count, left);
        return;
    }
    BeginAllocGroup(ALLOCGROUP_SHADOWS);
    std::vector<ShadowBox*> loaded;
    loaded.reserve(count);
    bool sound = true;
    for (unsigned i = 0; i < count && sound; ++i)
    {
        const unsigned char* at = stream.GetCurrentData();
        const size_t rest = static_cast<size_t>(stream.GetBytesLeft());
        // The search is limited to the bytes left, so a name without a terminator cannot run past
        // the buffer; once one is found, the bytes can be used as a C string.
        const void* end = std::memchr(at, 0, rest);
        if (end == nullptr)
        {
            Error("Shadow file %s: the name of box %u has no end\n", name, i);
            sound = false;
            break;
        }
        const size_t nameLength = static_cast<size_t>(static_cast<const unsigned char*>(end) - at);
        // The terminator lies within rest, so the subtraction cannot wrap. The floats need 116
        // bytes: with a 3-letter name and 119 bytes left, 119 - 3 - 1 = 115 is too few.
        if (rest - nameLength - 1 < 4u * ShadowBox::RECORD_FLOATS)
        {
            Error("Shadow file %s: box %u is cut short\n", name, i);
            sound = false;
            break;
        }
        ShadowBox* box = new ShadowBox(reinterpret_cast<const char*>(at));
        stream.Skip(static_cast<unsigned>(nameLength + 1));
        // Listed before its floats are read, so that the cleanup below also deletes a box whose
        // reading failed.
        loaded.push_back(box);
        sound = box->LoadFromStream(&stream, i);
    }
    EndAllocGroup();
    if (!sound)
    {
        for (ShadowBox* box : loaded)
            delete box;
        return;
    }
    shadowBoxes.insert(shadowBoxes.end(), loaded.begin(), loaded.end());
}

// ---- Per frame ----

bool ShadowManager::IsRendered(GameElement* element) const
{
    // An element must be visible, enabled and not culled. Enemies must also be active, and an
    // element whose fader is at zero casts nothing. Both passes of the frame ask this again, so
    // the answer can change between them.
    const unsigned status = element->GetStatusFlags();
    if ((status & GameElement::STATUS_CULLED) != 0 || (status & GameElement::STATUS_VISIBLE) == 0 ||
        (status & GameElement::STATUS_ENABLED) == 0)
        return false;
    if (isEnemy != nullptr && isEnemy(element) && (status & GameElement::STATUS_ACTIVE) == 0)
        return false;
    if (Fader* fader = element->GetFader(); fader != nullptr && std::fabs(fader->GetValue()) <= Math::FLOAT_EPSILON)
        return false;
    return true;
}

void ShadowManager::UpdateCasterData()
{
    std::vector<BoxInfluence> influences;
    for (ShadowCasterItem& caster : shadowCasters)
    {
        if (!IsRendered(caster.element))
            continue;
        // The list is reused from caster to caster, so it has to be emptied for each one.
        influences.clear();
        const Vector3 position = caster.element->GetPosition();
        float sum = 0.0f;
        for (const ShadowBox* box : shadowBoxes)
        {
            BoxInfluence influence;
            if (box->GetInterpolationData(position, influence.color, influence.direction, influence.samples,
                                          influence.blurFactor, influence.fade))
            {
                sum += influence.fade;
                influences.push_back(influence);
            }
        }
        // The defaults fill whatever the boxes leave open: one box with fade 0.3 leaves them a
        // weight of 0.7, and a caster outside all boxes gets them in full. Boxes with fades 0.8
        // and 0.6 already add up to 1.4, so the defaults are left out.
        if (sum < 1.0f)
            influences.push_back(
                {defaultShadowColor, defaultLightDirection, 1.0f - sum, defaultFilterSamples, defaultBlurFactor});
        InterpolateInfluences(caster, influences);
    }
}

void ShadowManager::InterpolateInfluences(ShadowCasterItem& caster, const std::vector<BoxInfluence>& influences) const
{
    Color color(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3 direction(0.0f, 0.0f, 0.0f);
    float blur = 0.0f;
    float s = 0.0f;
    for (const BoxInfluence& influence : influences)
    {
        color.red += influence.fade * influence.color.red;
        color.green += influence.fade * influence.color.green;
        color.blue += influence.fade * influence.color.blue;
        color.alpha += influence.fade * influence.color.alpha;
        direction += influence.direction * influence.fade;
        blur += influence.fade * influence.blurFactor;
        s += influence.fade * static_cast<float>(influence.samples);
    }
    // Only the direction is brought back to unit length; colour, blur and samples stay plain
    // weighted sums.
    direction.Normalize();
    caster.shadowColor = color;
    caster.lightDirection = direction;
    caster.blurFactor = blur;
    // An odd count; bounded before the conversion (the fades of overlapping boxes add up).
    const float half = std::trunc(0.5f * (s - 1.0f));
    // Rounds down to an odd count: s = 3 gives half 1 and 3 samples, s = 4.5 gives trunc(1.75) = 1
    // and again 3, s = 5 gives 5. Anything below 3 ends as 1, which EndCreate does not blur.
    caster.samples = half > 0.0f ? 2u * static_cast<unsigned>(std::min(half, 1024.0f)) + 1u : 1u;
}

void ShadowManager::BeginAcquireProjectedShadows()
{
    acquiringElements.clear();
    for (ShadowPoolElement& pooled : shadowPool)
        pooled.isUsed = false;
    for (ShadowCasterItem& caster : shadowCasters)
        caster.shadow = nullptr;
    // The list must be complete before the first map is claimed, because AcquireProjectedShadow
    // uses it to see which maps are wanted by their last owners.
    for (ShadowCasterItem& caster : shadowCasters)
        if (IsRendered(caster.element))
            AddAcquiringObject(caster.element);
}

void ShadowManager::AddAcquiringObject(GameElement* element)
{
    acquiringElements.push_back(element);
}

bool ShadowManager::IsGoingToBeAcquired(const GameElement* element) const
{
    return Contains(acquiringElements, element);
}

// Tries three sources in turn: the free map this element had last, a free map whose last owner
// draws no shadow this frame, and a new one. If A and B both cast, A does not take the map B had
// last, so B finds it again with its old picture, which matters when B skips a redraw. The
// resolution has to match exactly in both searches.
ProjectiveShadow* ShadowManager::AcquireProjectedShadow(unsigned resolution, const GameElement* element)
{
    for (ShadowPoolElement& pooled : shadowPool)
        if (!pooled.isUsed && pooled.resolution == resolution && pooled.lastOwnerId == element)
        {
            pooled.isUsed = true;
            return pooled.shadow;
        }
    for (ShadowPoolElement& pooled : shadowPool)
        if (!pooled.isUsed && pooled.resolution == resolution && !IsGoingToBeAcquired(pooled.lastOwnerId))
        {
            pooled.lastOwnerId = element;
            pooled.isUsed = true;
            return pooled.shadow;
        }
    BeginAllocGroup(ALLOCGROUP_SHADOWS);
    ProjectiveShadow* shadow = new ProjectiveShadow(static_cast<int>(resolution), static_cast<int>(resolution));
    EndAllocGroup();
    shadow->GetProjectTechnique().shadowColor = defaultShadowColor;
    shadowPool.push_back({shadow, resolution, element, true});
    return shadow;
}

void ShadowManager::EndAcquireProjectedShadows()
{
    // Walks backwards so that an erase moves only entries already checked. Runs after the last
    // claim, as any map not claimed by then is deleted.
    for (size_t i = shadowPool.size(); i-- > 0;)
        if (!shadowPool[i].isUsed)
        {
            delete shadowPool[i].shadow;
            shadowPool.erase(shadowPool.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

bool ShadowManager::GotVisibleThisFrame(const GameElement* element) const
{
    // The list was filled by the previous RenderShadow; a caster missing from it has not been
    // shown since, so its map must be drawn whatever its interval.
    return !Contains(visibleInLastFrame, element);
}

void ShadowManager::UpdateShadowMaps()
{
    UpdateCasterData();
    BeginAcquireProjectedShadows();
    for (ShadowCasterItem& caster : shadowCasters)
    {
        GameElement* element = caster.element;
        if (!IsRendered(element))
            continue;
        caster.shadow = AcquireProjectedShadow(caster.resolution, element);
        caster.shadowBox = element->CalcShadowBox(caster.lightDirection);
        const Box& box = caster.shadowBox;
        // Places the light on the box's own Z axis, one unit outside its face: with extent.z = 2
        // it sits at local z = -3. Extents are half sizes, hence the doubling in the projection
        // below.
        const Vector3 lightPosition = box.matrix * Vector3(0.0f, 0.0f, -box.extent.z - 1.0f);
        caster.shadow->SetLightData(lightPosition, caster.lightDirection);
        Matrix4 projection;
        projection.BuildOrthogonal(2.0f * box.extent.x, 2.0f * box.extent.y, 0.1f, 2.0f * box.extent.z);
        caster.shadow->SetProjectionMatrix(projection);

        const ShadowData* data = element->GetShadowData();
        // An interval of 0 (or below) counts as every frame.
        const unsigned interval =
            data != nullptr && data->shadowUpdateRate > 1 ? static_cast<unsigned>(data->shadowUpdateRate) : 1u;
        // With a rate of 3 the map is redrawn when the counter is 0, 3, 6 and so on, for all
        // casters of that rate in the same frame. The skip comes after the claim and the matrices,
        // so the map stays in the pool and follows the light even when its picture is kept.
        if (internalCounter % interval != 0 && !GotVisibleThisFrame(element))
            continue;
        caster.shadow->BeginCreate();
        // The flag is up only while the element draws into the map, and so tells its Render this
        // pass from the normal one.
        element->SetStatus(GameElement::STATUS_RENDERING_SHADOW, true);
        element->Render();
        element->ClearStatus(GameElement::STATUS_RENDERING_SHADOW, true);
        caster.shadow->EndCreate(caster.samples, caster.blurFactor);
    }
    EndAcquireProjectedShadows();
    ++internalCounter;
    // The step past the limit, 0x80000000, becomes 1 rather than 0.
    if (internalCounter > COUNTER_LIMIT)
        internalCounter -= COUNTER_LIMIT;
}

void ShadowManager::RenderShadow()
{
    visibleInLastFrame.clear();
    GraphicsManager& graphics = GraphicsManager::Instance();
    for (ShadowCasterItem& caster : shadowCasters)
    {
        GameElement* element = caster.element;
        if (!IsRendered(element) || caster.shadow == nullptr)
            continue;
        // Noted before the alpha test, so a caster with a fully transparent shadow still counts as
        // shown.
        visibleInLastFrame.push_back(element);
        currentCasterItem = &caster;
        Plane plane;
        const bool useClipPlane = element->GetShadowClipPlane(plane, caster.lightDirection);
        // A copy, so an override lasts for this pass only and the blended colour in the caster
        // stays.
        Color color = caster.shadowColor;
        element->OverrideShadowColor(color);
        // Leaves before BeginRender and PushMatrix, which keeps both pairs balanced.
        if (color.alpha == 0.0f)
            continue;
        caster.shadow->GetProjectTechnique().shadowColor = color;
        caster.shadow->BeginRender(0);
        graphics.PushMatrix(MATRIXSTACK_WORLD);
        // Receivers send their triangles under an identity world matrix, so the vertices must
        // already be in world space.
        graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
        graphics.ApplyMatrices();
        graphics.FlushRenderStates();
        RenderImmediate::SetVertexFormat(Vertex3f);
        // The caster is left out of its own receivers, so it does not shadow itself here. The
        // plane has a meaning only when useClipPlane is true.
        for (GameElement* receiver : shadowReceivers)
            if (receiver != element)
                receiver->GetShadowTriangles(caster.shadowBox, caster.lightDirection, useClipPlane, &plane);
        if (graphics.renderDevice != nullptr)
            graphics.renderDevice->forceVertexUnitUpdate = true;
        graphics.PopMatrix(MATRIXSTACK_WORLD);
        caster.shadow->EndRender();
    }
    currentCasterItem = nullptr;
}
