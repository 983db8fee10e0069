/*
 * Creates, fills and frees the blocks of material settings. Init makes the global and enemy death
 * blocks and AddToGlobalCast hands them to their casts; OnLevelInit and AddToLevelCast do the same
 * for the level block, and Exit and OnLevelExit undo each pair. Serialize passes a block's values
 * through a serializer and, when reading, turns the texture names into loaded textures. A block
 * holds one reference for each texture it has loaded and gives it back in its destructor.
 */
#include "Game/VisualFx/VisualFxParameters.h"

#include "Game/Enemy/EnemyClassParameters.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Platform/Platform.h"

namespace
{

// The old texture goes; the named one (none for an empty name) comes.
void ReloadShaderTexture(Texture*& texture, const String& name)
{
    if (texture != nullptr)
        texture->RemoveReference();
    // Cleared before the empty-name return, so a block without a name ends with null and not with
    // a pointer whose reference is already given back.
    texture = nullptr;
    if (name.IsEmpty())
        return;
    // The return for an empty name comes before this call, so each begin meets its end.
    BeginAllocGroup(ALLOCGROUP_ENEMIES);
    texture = TextureManager::Instance().Load(name.c_str(), 1, false, true, false, REQUEST_PRIORITY_HIGH,
                                              HEAPHINT_MEM2, -1, 7);
    EndAllocGroup();
}

// Gives back the reference and clears the caller's pointer, so a second call does nothing.
void ReleaseShaderTexture(Texture*& texture)
{
    if (texture != nullptr)
        texture->RemoveReference();
    texture = nullptr;
}

} // namespace

// ---- Global block ---------------------------------------------------------------------

VisualFxParameters::GlobalParameters::~GlobalParameters()
{
    ReleaseShaderTexture(ghostDistortionTexture);
}

// Each Section needs its own SectionEnd, inner ones first. A Hint goes just before the Update of
// the same key.
void VisualFxParameters::GlobalParameters::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("GlobalShaderParametersGlobal", name);
    serializer->Section("GhostShader", name);
    serializer->Hint("DistortionTexture", "filename");
    serializer->Update("DistortionTexture", ghostDistortionTextureName);
    serializer->SectionEnd();
    serializer->Section("DecalShader", name);
    serializer->Hint("AlphaBlendOpacity", "tooltip PC debug only!");
    serializer->Update("AlphaBlendOpacity", &decalOpacityAlphaBlend);
    serializer->Hint("MultiplyOpacity", "tooltip PC debug only!");
    serializer->Update("MultiplyOpacity", &decalOpacityMultiply);
    serializer->Hint("AddOpacity", "tooltip PC debug only!");
    serializer->Update("AddOpacity", &decalOpacityAdd);
    serializer->SectionEnd();
    serializer->SectionEnd();
    // Only reading can bring new names; in other modes the loaded texture stays as it is.
    if (serializer->IsReading())
        ReloadShaderTexture(ghostDistortionTexture, ghostDistortionTextureName);
}

// ---- Level block ----------------------------------------------------------------------

VisualFxParameters::LocalParameters::~LocalParameters()
{
    ReleaseShaderTexture(iceTexture1);
    ReleaseShaderTexture(iceTexture2);
    ReleaseShaderTexture(iceTexture3);
    ReleaseShaderTexture(detailTexture);
}

void VisualFxParameters::LocalParameters::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("GlobalShaderParametersLocal", name);
    serializer->Section("GhostShader", name);
    serializer->Update("GhostDesaturation", &ghostDesaturation);
    // Keeps the value in range whatever the settings hold: 1.5 becomes 1.
    ghostDesaturation = Math::Clamp(ghostDesaturation, 0.0f, 1.0f);
    serializer->SectionEnd();
    serializer->Section("IceShader", name);
    serializer->Hint("IceTexture1", "filename");
    serializer->Update("IceTexture1", iceTexture1Name);
    serializer->Hint("IceTexture2", "filename");
    serializer->Update("IceTexture2", iceTexture2Name);
    serializer->Hint("IceTexture3", "filename");
    serializer->Update("IceTexture3", iceTexture3Name);
    serializer->SectionEnd();
    serializer->Section("DetailMapShader", name);
    serializer->Hint("DetailTexture", "filename");
    serializer->Update("DetailTexture", detailTextureName);
    serializer->Update("DetailScale", &detailScale);
    serializer->SectionEnd();
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // The names start empty, so a level that sets none of them ends with null textures here.
    ReloadShaderTexture(iceTexture1, iceTexture1Name);
    ReloadShaderTexture(iceTexture2, iceTexture2Name);
    ReloadShaderTexture(iceTexture3, iceTexture3Name);
    ReloadShaderTexture(detailTexture, detailTextureName);
}

// ---- The owner ------------------------------------------------------------------------

// At program exit the casts may be gone already: only the blocks go.
VisualFxParameters::~VisualFxParameters()
{
    delete globalParameters;
    delete enemyDeathFx;
    delete localParameters;
}

// A second call without Exit between changes nothing, so the blocks already handed to the casts
// stay valid.
void VisualFxParameters::Init()
{
    if (isInitialised)
        return;
    globalParameters = new GlobalParameters();
    enemyDeathFx = new EnemyDeathFxParameters();
    isInitialised = true;
}

// Each block leaves its cast before it is deleted, under the cast name AddToGlobalCast used. The
// level block is not touched here; it goes in OnLevelExit.
void VisualFxParameters::Exit()
{
    if (globalParameters != nullptr)
        CastManager::Instance().RemoveFromCast("Global", globalParameters);
    if (enemyDeathFx != nullptr)
        CastManager::Instance().RemoveFromCast("Effects", enemyDeathFx);
    delete globalParameters;
    globalParameters = nullptr;
    delete enemyDeathFx;
    enemyDeathFx = nullptr;
    // Lets a later Init build new blocks.
    isInitialised = false;
}

// Needs Init first: without the blocks it adds nothing.
void VisualFxParameters::AddToGlobalCast()
{
    if (globalParameters != nullptr)
        CastManager::Instance().AddToCast("Global", globalParameters, "VisualFx|GlobalShaderParametersGlobal");
    if (enemyDeathFx != nullptr)
        CastManager::Instance().AddToCast("Effects", enemyDeathFx, "VisualFx|EnemyDeathFxParameters");
}

// Keeps a block that is still there, along with its values. After OnLevelExit there is none, so
// the next level starts from the defaults.
void VisualFxParameters::OnLevelInit()
{
    if (localParameters == nullptr)
        localParameters = new LocalParameters();
}

void VisualFxParameters::AddToLevelCast()
{
    if (localParameters != nullptr)
        CastManager::Instance().AddToCast("Level", localParameters, "VisualFx|GlobalShaderParametersLocal");
}

// Does nothing if no level block exists. Deleting the block also gives back its four textures.
void VisualFxParameters::OnLevelExit()
{
    if (localParameters != nullptr)
        CastManager::Instance().RemoveFromCast("Level", localParameters);
    delete localParameters;
    localParameters = nullptr;
}
