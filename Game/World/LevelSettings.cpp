// The level's own settings block, its save data, and its collision file.

#include "Game/Gameplay/FogProfile.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/VisualFx/Shaders/WaterShader.h"
#include "Game/World/Level.h"
#include "Game/World/LevelDataPath.h"
#include "Library/Debug/Debug.h"
#include "Library/File/FileSystem.h"
#include "Library/File/Filename.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Main/Serializer.h"

#include <climits>

namespace
{

// Memory limits go to files in whole MiB. A read value that does not fit in
// bytes is clamped (the limits are only stored, but must not overflow).
void UpdateMemoryLimit(Serializer* serializer, const char* key, int& bytes)
{
    // With 1 MiB at 1048576 bytes, INT_MAX holds 2047 whole MiB; 2048 would overflow the
    // multiplication below.
    constexpr int maxMib = INT_MAX / Level::MIB;
    // The division drops a partial MiB, so 1.5 MiB is written as 1. A write leaves the byte value
    // itself unrounded.
    int mib = bytes / Level::MIB;
    serializer->Update(key, &mib);
    if (!serializer->IsReading())
        return;
    // Checked before multiplying: -5 becomes 0 and 3000 becomes 2047.
    if (mib < 0 || mib > maxMib)
    {
        Warning("Level settings: \"%s\" %d MiB is outside 0..%d; clamped\n", key, mib, maxMib);
        mib = mib < 0 ? 0 : maxMib;
    }
    bytes = mib * Level::MIB;
}

} // namespace

// The same Update calls serve both directions. A write ends after the last section; a read goes on
// to confine the file name and hand the new values to collision, shadows, fog, water and the
// render queue.
void Level::Serialize(Serializer* serializer, const char* name)
{
    // Copied before Update can overwrite it, so that a first file name can be told from a changed
    // one.
    const String previousFile = commonFile;
    serializer->Section("Level", name);
    serializer->Update("Collision File", commonFile);
    serializer->Hint("Collision File", "filename");

    serializer->Section("Fog", name);
    serializer->Update("Use fog", &useFog);
    FogProfile::UpdateMode(serializer, "Wii Fog Mode", fogModeWii);
    serializer->Update("Wii Fog Start", &fogStartWii);
    serializer->Update("Wii Fog End", &fogEndWii);
    serializer->Update("Wii Fog Color", &fogColorWii);
    FogProfile::UpdateMode(serializer, "PC Fog Mode", fogModePc);
    serializer->Update("PC Fog Start", &fogStartPc);
    serializer->Update("PC Fog End", &fogEndPc);
    serializer->Update("PC Fog Density", &fogDensityPc);
    serializer->Update("PC Fog Color", &fogColorPc);
    serializer->SectionEnd();

    serializer->Update("Near Plane", &nearPlane);
    serializer->Update("Far Plane", &farPlane);
    serializer->Update("Background Color", &backgroundColor);
    serializer->Update("Default DepthBias Factor", &defaultDepthBiasFactor);

    serializer->Section("PVS", name);
    UpdateMemoryLimit(serializer, "Memory Limit PC", pvsMemoryLimitPC);
    UpdateMemoryLimit(serializer, "Memory Limit Wii", pvsMemoryLimitWii);
    serializer->SectionEnd();

    serializer->Section("PolyCount", name);
    serializer->Update("Limit PC", &polyLimitPC);
    serializer->Update("Limit Wii", &polyLimitWii);
    serializer->SectionEnd();

    serializer->Section("Default Shadow", name);
    serializer->Update("Light Direction", &defaultLightDirection);
    serializer->Update("Shadow Color", &defaultShadowColor);
    serializer->Update("Filter Samples", &defaultFilterSamples);
    serializer->Update("Blur Factor", &defaultBlurFactor);
    serializer->SectionEnd();

    serializer->Section("Water Settings", name);
    serializer->Update("Max VertexAlpha", &waterParameters.maxAlpha);
    serializer->Update("Calc Interval", &waterParameters.calcInterval);
    serializer->Update("Fresnel Scale", &waterParameters.fresnelScale);
    serializer->Update("Fresnel Bias", &waterParameters.fresnelBias);
    serializer->Update("Wii Refract Texture", waterParameters.waterRefractTexture);
    serializer->Hint("Wii Refract Texture", "texturefile");
    serializer->Update("Skydome available", &waterParameters.skydomeAvailable);
    serializer->SectionEnd();

    serializer->Update("Loading Screen Fading Time", &fadingTimeLoadingScreen);
    serializer->SectionEnd();

    if (!serializer->IsReading())
        return;
    // Confined before any path is derived, so platformFile and colbinFile come from the accepted
    // name. They must be set before LoadCollision looks for the files.
    commonFile = LevelDataPath::Confine(commonFile, "Collision File", name);
    OnCollisionFileChanged();
    // Loads only when a name appears where there was none. Replacing one name with another
    // refreshes the paths but leaves the present mesh until LoadCollision is called.
    if (previousFile.IsEmpty() && !commonFile.IsEmpty())
        LoadCollision();
    ShadowManager& shadows = ShadowManager::Instance();
    shadows.defaultLightDirection = defaultLightDirection;
    shadows.defaultShadowColor = defaultShadowColor;
    shadows.defaultFilterSamples = static_cast<unsigned>(defaultFilterSamples);
    shadows.defaultBlurFactor = defaultBlurFactor;
    // The faders take over the Wii distances just read; SerializeSaveData stores the faders, not
    // fogStartWii and fogEndWii.
    fogStartFader.SetFade(fogStartWii);
    fogEndFader.SetFade(fogEndWii);
    WaterShader::Exit();
    WaterShader::Init();
    RenderQueue::Instance().globalDepthBiasFactor = defaultDepthBiasFactor;
}

// Save data holds a small part of the level's state. Fog start and end go through their faders,
// and the sector indicator through a separate copy, so that a read value is applied by
// SetSectorIndicator and not written straight into sectorIndicator.
void Level::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Level", name);
    serializer->Section("Fog", "Unknown");
    serializer->Update("Use fog", &useFog);
    FogProfile::UpdateMode(serializer, "Wii Fog Mode", fogModeWii);
    fogStartFader.Serialize(serializer, "Fog Start");
    fogEndFader.Serialize(serializer, "Fog End");
    serializer->Update("Wii Fog Color", &fogColorWii);
    serializer->SectionEnd();
    saveGameSectorIndicator = sectorIndicator;
    serializer->Update("SectorIndicator", &saveGameSectorIndicator);
    serializer->SectionEnd();
    if (serializer->IsReading())
        SetSectorIndicator(saveGameSectorIndicator);
}

// Derives both platform paths from commonFile, which must be set first. If the common root decodes
// to data/common/ and the platform root to data/pc/, then data/common/hall.dae gives
// data/pc/hall.dae and data/pc/hall.colbin.
void Level::OnCollisionFileChanged()
{
    FileSystem& fileSystem = FileSystem::Instance();
    platformFile = fileSystem.DecodePath(commonFile.c_str());
    const String commonRoot = fileSystem.DecodePath("<CP>/");
    const String platformRoot = fileSystem.DecodePath("<PP>/");
    if (!commonRoot.IsEmpty())
        platformFile.ReplaceNoCase(commonRoot.c_str(), platformRoot.c_str(), 0, false);
    // An empty path stays empty instead of becoming a bare extension, so GetCollisionFile skips
    // it.
    colbinFile =
        platformFile.IsEmpty() ? String() : Filename::ChangeFilenameExt(platformFile.c_str(), "colbin");
}

// Returns the first file that exists: colbin, then platform, then common. isColBin is true only
// for the first, and an empty string means that none was found.
String Level::GetCollisionFile(bool& isColBin) const
{
    FileSystem& fileSystem = FileSystem::Instance();
    isColBin = false;
    if (!colbinFile.IsEmpty() && fileSystem.FileExists(colbinFile.c_str(), true))
    {
        isColBin = true;
        return colbinFile;
    }
    if (!platformFile.IsEmpty() && fileSystem.FileExists(platformFile.c_str(), true))
        return platformFile;
    if (!commonFile.IsEmpty() && fileSystem.FileExists(commonFile.c_str(), true))
        return commonFile;
    return String();
}

void Level::LoadCollision()
{
    if (commonFile.IsEmpty())
    {
        Warning("No collision file for level specified");
        return;
    }
    bool isColBin = false;
    const String path = GetCollisionFile(isColBin);
    if (path.IsEmpty())
    {
        // The three names tried, in the order they were looked for.
        Error("Can't find any valid collision file for level: none of '%s', '%s', '%s' is on the disc\n",
              colbinFile.c_str(), platformFile.c_str(), FileSystem::Instance().DecodePath(commonFile.c_str()).c_str());
        return;
    }
    // Comes after the lookup, so a missing name or file leaves the old mesh in place. Once a file
    // is found the old mesh goes, even when that file is not the binary form and nothing replaces
    // it.
    UnloadCollision();
    // Only the binary form is loaded.
    if (!isColBin)
        return;
    collisionMesh = new StaticTriangleMesh(path.c_str());
    // A refused file has been reported; the level goes on without collision.
    if (!collisionMesh->IsLoaded())
    {
        // Physics does not know this mesh yet, so deleting it is enough. The null pointer tells
        // the other methods that there is no mesh.
        delete collisionMesh;
        collisionMesh = nullptr;
        return;
    }
    Physics::Instance().AddStaticTriangleMesh(collisionMesh);
}

void Level::UnloadCollision()
{
    if (collisionMesh == nullptr)
        return;
    // Taken out of Physics before the delete, so that Physics is not left with a pointer to freed
    // memory.
    Physics::Instance().RemoveStaticTriangleMesh(collisionMesh);
    delete collisionMesh;
    collisionMesh = nullptr;
}

// Appends to list without clearing it, and adds nothing when no mesh is loaded.
void Level::GetCollisionModels(std::vector<String>& list) const
{
    if (collisionMesh == nullptr)
        return;
    for (const StaticTriangleMesh::ModelInfo& model : collisionMesh->GetModelInfos())
        list.push_back(model.name);
}
