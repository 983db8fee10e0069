/*
 * Loads grids of light probes from a pair of files per volume and answers which light colour holds
 * at a point or around a sphere. Each volume enters itself in a shared registry when constructed
 * and leaves it when destroyed; the static queries walk that registry in order. Reset reads the
 * files through Create, and Load checks them before it stores a grid. The lookups blend the eight
 * probes around a point, and one shared settings object supplies contrast, minimum brightness and
 * the colour outside the volumes.
 */
#include "Game/GameElements/IrradianceVolume.h"

#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Lighting/Light.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Sphere.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/ByteStream.h"
#include "Library/Util/String.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
FactoryRegister<GameElement, IrradianceVolume> registerIrradianceVolume("IrradianceVolume");

constexpr size_t VOLUME_REGISTRY_RESERVE = 128;
// Marks an empty candidate slot; it is so large that a volume within the sphere's radius compares
// as nearer.
constexpr float NO_VOLUME_DISTANCE = 1e10f;

Vector3 ReadLeVector(ByteStream& stream)
{
    // Three separate statements fix the order of the reads; as constructor arguments they could be
    // evaluated in any order and swap the components.
    const float x = stream.ReadFloat();
    const float y = stream.ReadFloat();
    const float z = stream.ReadFloat();
    return Vector3(x, y, z);
}

bool IsFiniteVector(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The whole file, or false (reported) when it is absent or unreadable.
bool ReadWholeFile(const char* path, std::vector<unsigned char>& bytes)
{
    FileSystem& fileSystem = FileSystem::Instance();
    if (!fileSystem.FileExists(path, true))
    {
        Error("Irradiance file %s: not found\n", path);
        return false;
    }
    File* file = fileSystem.OpenRead(path, FileSystem::OPEN_STANDARD);
    if (file == nullptr)
    {
        Error("Irradiance file %s: cannot be opened\n", path);
        return false;
    }
    // The hint covers just the buffer's allocation and has to be popped again before other code
    // allocates.
    PushHint(HEAPHINT_MEM1_TEMP);
    bytes.assign(file->Length(), 0);
    PopHint();
    // An empty file counts as read, since 0 bytes were wanted and 0 came; Load then turns it down
    // as too short.
    const unsigned read = bytes.empty() ? 0 : file->Read(bytes.data(), static_cast<unsigned>(bytes.size()));
    fileSystem.Close(file);
    if (read != bytes.size())
    {
        Error("Irradiance file %s: cannot be read\n", path);
        return false;
    }
    return true;
}

// The probe file's name beside a grid file's.
std::string ProbeFileName(const char* gridFile)
{
    // Used for error messages: "a.pci" becomes "a.irv", and a name with another ending stays as it
    // is.
    std::string name = gridFile != nullptr ? gridFile : "(unnamed)";
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".pci") == 0)
        name.replace(name.size() - 4, 4, ".irv");
    return name;
}
} // namespace

// ---- Settings ----

void IrradianceVolume::IrradianceParameters::Reset()
{
    globalContrast = 1.0f;
    standardColor = Color::WHITE;
    minimumLuminance = 10.0f / 255.0f;
    ambientColor = Color::WHITE;
    lightDirection = Vector3(1.0f, -1.0f, 0.0f);
    // The unit-length copy has to follow lightDirection whenever that changes; here (1, -1, 0)
    // becomes about (0.707, -0.707, 0).
    normalisedLightDirection = lightDirection;
    normalisedLightDirection.Normalize();
    useVolumes = true;
}

void IrradianceVolume::IrradianceParameters::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("IrradianceParameters", name);
    serializer->Update("Use Volumes", &useVolumes);
    serializer->Update("Global contrast", &globalContrast);
    serializer->Update("Color outside volume", &standardColor);
    serializer->Update("Minimum luminance [0-1]", &minimumLuminance);
    serializer->Update("Ambient color", &ambientColor);
    serializer->Update("Light direction", &lightDirection);
    serializer->SectionEnd();
    // The normalised direction is not stored, so it is derived again once the loaded one is known.
    if (serializer->IsReading())
    {
        normalisedLightDirection = lightDirection;
        normalisedLightDirection.Normalize();
    }
}

IrradianceVolume::IrradianceParameters& IrradianceVolume::GetIrradianceParameters()
{
    // Built on the first call, so it is ready no matter in which order the static objects of the
    // program are set up.
    static IrradianceParameters parameters;
    return parameters;
}

// ---- The element ----

IrradianceVolume::IrradianceVolume()
{
    // Room is reserved for the first volume, so the registry need not grow until it holds more
    // than 128; the last volume to go frees that memory again.
    if (volumes.empty())
        volumes.reserve(VOLUME_REGISTRY_RESERVE);
    volumes.push_back(this);
}

IrradianceVolume::~IrradianceVolume()
{
    Destroy();
    const auto found = std::find(volumes.begin(), volumes.end(), this);
    if (found != volumes.end())
        volumes.erase(found);
    if (volumes.empty())
        std::vector<IrradianceVolume*>().swap(volumes);
}

void IrradianceVolume::Serialize(Serializer* serializer, const char* name)
{
    // Only the contrast is level data; the probes come from the files named after the element.
    serializer->Section("IrradianceVolume", name);
    serializer->Update("Contrast", &contrast);
    serializer->SectionEnd();
}

void IrradianceVolume::Reset()
{
    GameElement::Reset();
    // The old probes go first, so a volume whose files fail to load ends up empty and does not
    // keep outdated light.
    Destroy();
    Create();
}

void IrradianceVolume::Update(float)
{
    ClearStatus(STATUS_CULLED, true);
}

void IrradianceVolume::Destroy()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<uint8_t>().swap(points);
    numPoints = numPointsX = numPointsY = numPointsZ = 0;
}

bool IrradianceVolume::Create()
{
    const String gridPath = String::Create(PCI_PATH, GetNameOnly());
    const String probePath = String::Create(IRV_PATH, GetNameOnly());
    std::vector<unsigned char> grid;
    std::vector<unsigned char> probes;
    // Both files must be read before either is parsed; if the grid file fails, the probe file is
    // not tried.
    if (!ReadWholeFile(gridPath.c_str(), grid) || !ReadWholeFile(probePath.c_str(), probes))
        return false;
    return Load(grid.data(), grid.size(), probes.data(), probes.size(), gridPath.c_str());
}

bool IrradianceVolume::Load(const unsigned char* pci, size_t pciLength, const unsigned char* irv,
                            size_t irvLength, const char* fileName)
{
    // The grid is emptied first and everything read goes into locals until the last check has
    // passed, so a rejected file leaves a volume without probes and never a half-filled one.
    Destroy();
    const char* gridName = fileName != nullptr ? fileName : "(unnamed)";
    if (pci == nullptr || pciLength < HEADER_BYTES)
    {
        Error("Irradiance file %s: %u bytes are too few for the %u-byte grid header\n", gridName,
              pci == nullptr ? 0u : static_cast<unsigned>(pciLength), HEADER_BYTES);
        return false;
    }
    // The one little-endian format: the stream swaps; it never writes.
    ByteStream header(const_cast<unsigned char*>(pci), static_cast<int>(HEADER_BYTES), true);
    const Vector3 readOrigin = ReadLeVector(header);
    const Vector3 readAxisX = ReadLeVector(header);
    const Vector3 readAxisY = ReadLeVector(header);
    const Vector3 readAxisZ = ReadLeVector(header);
    const Vector3 readSpacing = ReadLeVector(header);
    const uint32_t countX = header.ReadU32();
    const uint32_t countY = header.ReadU32();
    const uint32_t countZ = header.ReadU32();
    const uint32_t count = header.ReadU32();
    Matrix4 box;
    for (float& entry : box.entry)
        entry = header.ReadFloat();
    const Vector3 extent = ReadLeVector(header);

    bool finite = IsFiniteVector(readOrigin) && IsFiniteVector(readAxisX) && IsFiniteVector(readAxisY) &&
                  IsFiniteVector(readAxisZ) && IsFiniteVector(extent);
    for (float entry : box.entry)
        finite = finite && std::isfinite(entry);
    if (!finite)
    {
        Error("Irradiance file %s: a value of the grid header is not a finite number\n", gridName);
        return false;
    }
    // Written as a negated test so that a NaN spacing fails too. The lookups divide by the
    // spacing, which therefore must not be 0.
    if (!(readSpacing.x > 0.0f && readSpacing.y > 0.0f && readSpacing.z > 0.0f) || !IsFiniteVector(readSpacing))
    {
        Error("Irradiance file %s: the probe spacing (%g, %g, %g) must be finite and above 0\n", gridName,
              static_cast<double>(readSpacing.x), static_cast<double>(readSpacing.y),
              static_cast<double>(readSpacing.z));
        return false;
    }
    Matrix4 inverse;
    if (!box.TryInverse(inverse))
    {
        Error("Irradiance file %s: the box matrix cannot be inverted\n", gridName);
        return false;
    }
    // Lookups use 2 * (count / 2) + 1 probes an axis.
    const uint64_t sizeX = 2u * static_cast<uint64_t>(countX / 2) + 1;
    const uint64_t sizeY = 2u * static_cast<uint64_t>(countY / 2) + 1;
    const uint64_t sizeZ = 2u * static_cast<uint64_t>(countZ / 2) + 1;
    const uint64_t sizeXY = sizeX * sizeY;
    // The order avoids overflow: two sizes below 2^32 multiply within 64 bits, and the third
    // factor is applied only when that product is no larger than the 32-bit count.
    if (sizeXY > count || sizeXY * sizeZ > count)
    {
        Error("Irradiance file %s: a grid of %llu x %llu x %llu probes needs more than the %u stored\n", gridName,
              static_cast<unsigned long long>(sizeX), static_cast<unsigned long long>(sizeY),
              static_cast<unsigned long long>(sizeZ), count);
        return false;
    }
    const std::string probeName = ProbeFileName(gridName);
    // Layout of the probe file: 4 leading bytes that are skipped, one palette index per probe,
    // then the palette.
    const uint64_t probeBytes = 4u + static_cast<uint64_t>(count) + PALETTE_BYTES;
    if (irv == nullptr || irvLength < probeBytes)
    {
        Error("Irradiance file %s: %llu bytes are too few for %u probes and the palette\n", probeName.c_str(),
              static_cast<unsigned long long>(irv == nullptr ? 0u : irvLength), count);
        return false;
    }

    origin = readOrigin;
    axisX = readAxisX;
    axisY = readAxisY;
    axisZ = readAxisZ;
    samplingDistance = readSpacing;
    SetPosition(box.GetTranslation());
    inverseBoxMatrix = inverse;
    boxExtent = extent;
    numPointsXBy2 = countX / 2;
    numPointsYBy2 = countY / 2;
    numPointsZBy2 = countZ / 2;
    // The origin is the middle probe, and the corner lies half the grid back along the axes. With
    // 5 probes 2 units apart on x, that is 2 * 2 = 4 units, so the probes sit 0, 2, 4, 6 and 8
    // units from the corner.
    cornerPoint = origin - axisX * (samplingDistance.x * static_cast<float>(numPointsXBy2)) -
                  axisY * (samplingDistance.y * static_cast<float>(numPointsYBy2)) -
                  axisZ * (samplingDistance.z * static_cast<float>(numPointsZBy2));
    BeginAllocGroup(ALLOCGROUP_ILLUMINATION_OCTREE);
    points.assign(irv + 4, irv + 4 + count);
    EndAllocGroup();
    std::copy(irv + 4 + count, irv + 4 + count + PALETTE_BYTES, palette);
    numPoints = count;
    numPointsX = countX;
    numPointsY = countY;
    numPointsZ = countZ;
    return true;
}

bool IrradianceVolume::IsInside(const Vector3& point) const
{
    if (!HasProbes())
        return false;
    // The inverse matrix brings the point into the box's own frame, centred on 0, where the test
    // is a plain comparison with the half sizes. A point exactly on a face is outside.
    const Vector3 local = inverseBoxMatrix * point;
    return std::fabs(local.x) < boxExtent.x && std::fabs(local.y) < boxExtent.y && std::fabs(local.z) < boxExtent.z;
}

float IrradianceVolume::GetMaxDistance(const Vector3& point) const
{
    const Vector3 local = inverseBoxMatrix * point;
    // Signed distance by the worst axis, negative inside. It is not the straight-line distance:
    // half sizes of 2 and a local point (3, 0, 5) give 1, -2 and 3, so the result is 3.
    return std::max({std::fabs(local.x) - boxExtent.x, std::fabs(local.y) - boxExtent.y,
                     std::fabs(local.z) - boxExtent.z});
}

Color IrradianceVolume::ProbeColor(uint32_t x, uint32_t y, uint32_t z) const
{
    const uint64_t sizeX = 2u * static_cast<uint64_t>(numPointsXBy2) + 1;
    const uint64_t sizeY = 2u * static_cast<uint64_t>(numPointsYBy2) + 1;
    // x runs fastest, then y, then z: with sizes 5 and 3, probe (1, 2, 1) is at 1 + 5 * (2 + 3 *
    // 1) = 26. The caller must keep the coordinates inside the grid, as nothing is checked here.
    const uint64_t index = x + sizeX * (y + sizeY * z);
    const uint8_t* rgb = &palette[3u * points[index]];
    return Color(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f);
}

Color IrradianceVolume::GetInterpolatedIrradiance(const Vector3& point) const
{
    const IrradianceParameters& settings = GetIrradianceParameters();
    // A volume without probes answers with the darkest grey allowed, because there is no palette
    // index to look up.
    if (!HasProbes())
        return Color(settings.minimumLuminance, settings.minimumLuminance, settings.minimumLuminance, 1.0f);
    const Vector3 d = point - cornerPoint;
    const Vector3* axes[3] = {&axisX, &axisY, &axisZ};
    const float spacing[3] = {samplingDistance.x, samplingDistance.y, samplingDistance.z};
    const uint32_t size[3] = {2 * numPointsXBy2 + 1, 2 * numPointsYBy2 + 1, 2 * numPointsZBy2 + 1};
    uint32_t lower[3];
    uint32_t upper[3];
    float t[3];
    for (int a = 0; a < 3; ++a)
    {
        // The offset from the corner is projected on the axis, and its sign is dropped, so a point
        // just before the corner is mirrored into the grid.
        float f = std::fabs(d.DotProduct(*axes[a]));
        // A point that is no number lies on the corner.
        if (!std::isfinite(f))
            f = 0.0f;
        // Turns the distance into probe steps. With a spacing of 2, a distance of 4.5 gives 2.25:
        // lower probe 2, upper probe 3, and a weight of 0.25 for the upper.
        f = Math::Clamp(f, 0.0f, spacing[a] * static_cast<float>(size[a])) / spacing[a];
        const double whole = std::trunc(static_cast<double>(f));
        // The clamp above lets f reach the size itself, one step past the last index, so the lower
        // index is limited here. Beyond the last probe both indices are equal, and the weight no
        // longer matters.
        lower[a] = static_cast<uint32_t>(std::min(whole, static_cast<double>(size[a] - 1)));
        t[a] = Math::Frac(f);
        upper[a] = lower[a] == size[a] - 1 ? lower[a] : lower[a] + 1;
    }
    // The blend goes along x first, then z, then y, each time giving t to the upper side and 1 - t
    // to the lower.
    const auto alongX = [&](uint32_t y, uint32_t z)
    { return ProbeColor(upper[0], y, z) * t[0] + ProbeColor(lower[0], y, z) * (1.0f - t[0]); };
    const Color y0 = alongX(lower[1], upper[2]) * t[2] + alongX(lower[1], lower[2]) * (1.0f - t[2]);
    const Color y1 = alongX(upper[1], upper[2]) * t[2] + alongX(upper[1], lower[2]) * (1.0f - t[2]);
    const Color mixed = y1 * t[1] + y0 * (1.0f - t[1]);
    const float k = contrast * settings.globalContrast;
    // Contrast can push a channel past either end: 0.9 at a contrast of 1.2 gives 1.08 and is cut
    // to 1, while a dark channel is raised to the minimum luminance.
    return Color(Math::Clamp(k * mixed.red, settings.minimumLuminance, 1.0f),
                 Math::Clamp(k * mixed.green, settings.minimumLuminance, 1.0f),
                 Math::Clamp(k * mixed.blue, settings.minimumLuminance, 1.0f), 1.0f);
}

// ---- Queries ----

Color IrradianceVolume::GetIrradiance(const Vector3& point)
{
    const IrradianceParameters& settings = GetIrradianceParameters();
    // Where volumes overlap, the one registered first gives the colour, with no blending between
    // them.
    if (settings.useVolumes)
        for (const IrradianceVolume* volume : volumes)
            if (volume->IsInside(point))
                return volume->GetInterpolatedIrradiance(point);
    const Color& outside = settings.standardColor;
    const float k = settings.globalContrast;
    return Color(Math::Clamp(k * outside.red, settings.minimumLuminance, 1.0f),
                 Math::Clamp(k * outside.green, settings.minimumLuminance, 1.0f),
                 Math::Clamp(k * outside.blue, settings.minimumLuminance, 1.0f), 1.0f);
}

Color IrradianceVolume::GetIrradiance(const Sphere& sphere)
{
    const IrradianceParameters& settings = GetIrradianceParameters();
    struct Candidate
    {
        const IrradianceVolume* volume = nullptr;
        float distance = NO_VOLUME_DISTANCE;
    };
    Candidate slots[2];
    int cursor = 0;
    if (settings.useVolumes)
        for (const IrradianceVolume* volume : volumes)
        {
            if (!volume->HasProbes())
                continue;
            const float distance = volume->GetMaxDistance(sphere.position);
            // The centre is in this volume, so its colour is taken alone and the candidates found
            // so far are dropped. A centre on the face counts as inside here, unlike in IsInside.
            if (distance <= 0.0f)
                return volume->GetInterpolatedIrradiance(sphere.position);
            // Not kept sorted: the cursor moves on only when a slot is replaced.
            if (distance < sphere.radius && distance < slots[cursor].distance)
            {
                slots[cursor] = {volume, distance};
                cursor = 1 - cursor;
            }
        }
    // After one candidate the cursor points at the empty slot; after two or more, both slots are
    // filled. A volume in the cursor's slot therefore means that there are two to blend.
    if (slots[cursor].volume != nullptr)
    {
        // The nearer volume weighs more: distances of 1 and 3 give w = 0.25, so the first slot
        // counts 0.75. Both distances are above 0 here, which keeps the divisor from being 0.
        const float w = slots[0].distance / (slots[0].distance + slots[1].distance);
        return slots[0].volume->GetInterpolatedIrradiance(sphere.position) * (1.0f - w) +
               slots[1].volume->GetInterpolatedIrradiance(sphere.position) * w;
    }
    const Candidate& single = slots[1 - cursor];
    if (single.volume != nullptr)
    {
        // Fades to the outside colour as the volume recedes: at distance 1 with radius 4, the
        // volume counts 0.75 and the outside colour 0.25. The radius exceeds the distance, so it
        // cannot be 0.
        const float w = single.distance / sphere.radius;
        return settings.standardColor * w + single.volume->GetInterpolatedIrradiance(sphere.position) * (1.0f - w);
    }
    return settings.standardColor;
}

// Turns a looked-up colour into a directional light. The ambient part is the product of both
// colours, so an ambient of 0.5 and a colour of 0.4 give 0.2, with alpha taken from the ambient;
// null selects the ambient of the shared settings.
void IrradianceVolume::ConfigureLight(Light& light, const Color& color, const Color* ambient)
{
    const IrradianceParameters& settings = GetIrradianceParameters();
    const Color& a = ambient != nullptr ? *ambient : settings.ambientColor;
    light.SetAmbient(Color(a.red * color.red, a.green * color.green, a.blue * color.blue, a.alpha));
    light.SetDiffuse(color);
    Vector3 direction = settings.normalisedLightDirection;
    direction.FastNormalize();
    light.direction = direction;
    light.SetType(Light::LIGHTTYPE_DIRECTIONAL);
    light.Enable(true);
}

void IrradianceVolume::ResetAllVolumes()
{
    RunAccount& account = RunAccount::Instance();
    for (IrradianceVolume* volume : volumes)
    {
        // Reads the volume's files again, so this is loading work and not a cheap state reset. A
        // volume that fails stays registered without probes, and the loop goes on.
        volume->Reset();
        if (!account.IsEnabled())
            continue;
        const Vector3 at = volume->GetPosition();
        // The temporary strings live until the whole call ends, so their c_str() pointers stay
        // valid while Note runs.
        account.Note(volume->HasProbes()
                         ? String::Create("irradiance volume %s read: %u x %u x %u probes of %u, box at (%.2f, %.2f, "
                                          "%.2f) half size (%.2f, %.2f, %.2f)",
                                          volume->GetNameOnly(), 2 * volume->numPointsXBy2 + 1,
                                          2 * volume->numPointsYBy2 + 1, 2 * volume->numPointsZBy2 + 1,
                                          volume->numPoints, at.x, at.y, at.z, volume->boxExtent.x,
                                          volume->boxExtent.y, volume->boxExtent.z)
                               .c_str()
                         : String::Create("irradiance volume %s: no probes", volume->GetNameOnly()).c_str());
    }
}

void IrradianceVolume::OneTimeInit()
{
    GetIrradianceParameters().SetName(irradianceParametersName);
}

void IrradianceVolume::AddParametersToLevelCast()
{
    IrradianceParameters& settings = GetIrradianceParameters();
    // The settings object is static and outlives a level; without this reset, values from the
    // previous level would carry over into the next.
    settings.Reset();
    CastManager::Instance().AddToCast("Level", &settings, irradianceParametersName);
}
