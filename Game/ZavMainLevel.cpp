// ZavMain's level start-up and teardown: every system enters a level in a
// fixed order and leaves it in another, so that streaming is stopped before
// any level data is destroyed.

#include "Game/Assets/AssetManager.h"
#include "Game/Camera/ChaseCameraController.h"
#include "Game/Character/CharacterManager.h"
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/Enemy/Shield.h"
#include "Game/Enemy/SummitBoss.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Game/GameElements/HealthShrine.h"
#include "Game/GameElements/IncenseStick.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/GameElements/PrayerFlags.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/Gameplay/NegativePlace.h"
#include "Game/Gameplay/SnowManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/HUD/Hud.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Player/InnerMonologue.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/Recorder.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Game/Sound/LevelSoundSettings.h"
#include "Game/Script/Script.h"
#include "Game/Script/Scripts.h"
#include "Game/Sound/SoundListenerController.h"
#include "Game/Text/GameText.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/Lightning.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Game/VisualFx/ParticleFxPresets.h"
#include "Game/VisualFx/VisualFxParameters.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/VisualFx/VisualFxSpells.h"
#include "Game/World/World.h"
#include "Game/ZavMain.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/FileBuffer.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/3d/BaseAttributes.h"
#include "Library/Graphics/3d/MaterialAttributesManager.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/3d/ModelAttributesManager.h"
#include "Library/Graphics/Lighting/ShadowBox.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"
#include "Library/Graphics/OcclusionCulling.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Input/wii/LiveMovePro.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Threads/GlobalSyncPoint.h"

namespace
{
constexpr unsigned PLAYER_SHADOW_RESOLUTION = 128;

struct LevelCastEntry
{
    const char* name;
    const char* path;
};

// Creation order is load order.
constexpr LevelCastEntry LEVEL_CASTS[] = {
    {"Level", "<LP>\\Settings\\level.txt"},
    {"LevelSettings", "<LP>\\Settings\\levelSettings.txt"},
    {"Scripting", "<LP>\\Settings\\scripting.txt"},
    {"Particles", "<LP>\\Settings\\particles.txt"},
    {"Sounds", "<LP>\\Settings\\sounds.txt"},
    {"Cameras", "<LP>\\Settings\\cameras.txt"},
    {"Irradiance", "<LP>\\Settings\\irradiance.txt"},
    {"PlayerStorm", "<LP>\\Settings\\playerstorm.txt"},
};

// The run account's line of the level's shadow boxes, casters and receivers.
void ReportShadows(const ShadowManager& shadows)
{
    RunAccount& account = RunAccount::Instance();
    if (!account.IsEnabled())
        return;
    String line = String::Create("shadow boxes read: %u", static_cast<unsigned>(shadows.GetShadowBoxes().size()));
    const char* separator = " (";
    for (const ShadowBox* box : shadows.GetShadowBoxes())
    {
        line += separator;
        line += box->name;
        separator = ", ";
    }
    if (!shadows.GetShadowBoxes().empty())
        line += ")";
    // The least player is a caster that draws nothing yet.
    line += String::Create("; casters %u, receivers %u", static_cast<unsigned>(shadows.GetCasters().size()),
                           static_cast<unsigned>(shadows.GetReceivers().size()));
    account.Note(line.c_str());
}
} // namespace

String ZavMain::GetLevelFolder(unsigned level)
{
    return String::Create("Level%s", World::Instance().ConvertLevelNr(level).c_str());
}

void ZavMain::InitLevelCasts()
{
    CallTrace::Record("ZavMain::InitLevelCasts");
    for (const LevelCastEntry& entry : LEVEL_CASTS)
    {
        Cast* cast = CreateCast(entry.name, entry.path, Cast::GROUP_GAMESTATE);
        if (cast && cast->GetName() == "LevelSettings")
            cast->AddMember(&Oxygen::Instance(), "Oxygen Bottle", false, false);
    }
    // No file: never loaded from one.
    CreateCast("SaveGame", "", Cast::GROUP_GAMESTATE);
    // Their level parameters join the casts before these load.
    ImageSpaceParameters::AddToLevelCast();
    VisualFxSensing::Instance().AddToLevelCast();
    VisualFxParameters::Instance().AddToLevelCast();
    IrradianceVolume::AddParametersToLevelCast();
}

void ZavMain::ExitLevelCasts()
{
    CallTrace::Record("ZavMain::ExitLevelCasts");
    CastManager& casts = CastManager::Instance();
    for (Cast* cast : casts.GetAllCasts())
        if (cast->GetGroup() == Cast::GROUP_GAMESTATE)
            casts.DestroyCast(cast->GetName());
}

void ZavMain::OnLevelInit(unsigned level)
{
    CallTrace::Record("ZavMain::OnLevelInit");
    SoundListenerController::Instance().Init();
    SoundListenerController::Instance().SetListener(SoundListenerController::LISTENER_PLAYER, nullptr);
    MusicPlayer::Instance().Reset();

    FileSystem& fileSystem = FileSystem::Instance();
    const String folder = GetLevelFolder(level);
    const String common = fileSystem.DecodePath(String::Create("<CP>\\%s", folder.c_str()).c_str());
    const String platform = fileSystem.DecodePath(String::Create("<PP>\\%s", folder.c_str()).c_str());
    fileSystem.SetShortcut("<LP>", common.c_str());
    fileSystem.SetShortcut("<PLP>", platform.c_str());

    FileBuffer::Instance().OnLevelInit();
    VisualFxSensing::Instance().OnLevelInit();
    MultiParticleSystemEffects::Instance().OnLevelInit();
    VisualFxParameters::Instance().OnLevelInit();

    Player* player = Player::singletonPointer;
    if (player)
        player->OnLevelInit(level);

    InitLevelCasts();

    ShadowManager& shadows = ShadowManager::Instance();
    shadows.OnLevelInit();
    if (player)
        shadows.AddCaster(player, PLAYER_SHADOW_RESOLUTION);
    ReportShadows(shadows);

    World::Instance().LoadLevel(level);

    StreamingModelManager::Instance().OnLevelInit(World::Instance().currentLevelName.c_str());
    FlyManager::Instance().OnLevelInit();
    SnowManager::Instance().OnLevelInit();
    LevelSoundSettings::Instance().Init();
    VisualFxSpells::Instance().OnStartup();
    ParticleFxPresets::Instance().OnStartup();
    InnerMonologue::Instance().OnLevelInit();
    Hud::Instance().OnLevelInit();
    EnemyRendering::OnLevelInit();
    PrayerFlags::OnLevelInit();
    HealthShrine::OnLevelInit();
    SummitBoss::OnLevelInit();
    GameSpeedFactor::Instance().OnLevelInit();

    LoadAllSettings(Cast::GROUP_GAMESTATE);

    IrradianceVolume::ResetAllVolumes();
    IncenseStick::OnLevelInit();
    World::Instance().OnLevelSettingsLoaded();

    Script::PrintScriptInfo();
    Scripts::PrintScriptsInfo();
    GameElementContainer::Instance().CheckUsedGameElements();

    if (player)
    {
        player->SetToLevelStart();
        player->PushCamera(Player::CAMERA_DEFAULT, false, 0.0f, 0);
    }
    if (thirdPersonController)
        thirdPersonController->ForceCameraReset();
}

void ZavMain::OnLevelExit()
{
    CallTrace::Record("ZavMain::OnLevelExit");
    SoundListenerController::Instance().Exit();
    GameElementContainer::Instance().CleanUsedGameElements();
    LiveMovePro::Instance().EndAutomaticClassification();
    GameSpeedFactor::Instance().OnLevelExit();

    PlayerInventory::Instance().ClearMissions();
    Recorder::Instance().OnLevelExit();
    SummitBoss::OnLevelExit();
    HealthShrine::OnLevelExit();
    PrayerFlags::OnLevelExit();
    IncenseStick::OnLevelExit();
    Shield::Instance().Reset();
    Lightning::OnLevelExit();
    NegativePlace::Instance().Reset();
    CharacterManager::Instance().Reset();

    LevelSoundSettings::Instance().Exit();
    AmbiencePlayer::Instance().OnLevelExit();
    MusicPlayer::Instance().Reset();
    CutscenePlayer::Instance().Reset();

    WindSystem::Instance().OnLevelExit();
    InnerMonologue::Instance().OnLevelExit();
    FlyManager::Instance().OnLevelExit();
    SnowManager::Instance().OnLevelExit();

    if (Player* player = Player::singletonPointer)
        player->OnLevelExit();
    if (thirdPersonController)
        thirdPersonController->OnLevelExit();
    Hud::Instance().OnLevelExit();
    VisualFxParameters::Instance().OnLevelExit();
    VisualFxSensing::Instance().OnLevelExit();

    World::Instance().RemoveCastMembers();
    ShadowManager::Instance().OnLevelExit();
    EnemyManager::Instance().Reset();

    // The loader must not touch level data once it starts to go.
    GlobalSyncPoint::OnExit();
    ResourceManager::Instance().Flush(false);

    ExitLevelCasts();

    MultiParticleSystemEffects::Instance().OnLevelExit();
    AnimationSystem::Instance().OnLevelExit();
    // A second time, after the casts are gone.
    Hud::Instance().OnLevelExit();
    AssetManager::Instance().OnLevelExit();

    World::Instance().UnloadLevel();

    OcclusionCulling::Instance().OnLevelExit();
    RenderQueue::Instance().OnLevelExit();
    GameText::Instance().Clear();
    TextDisplay::Instance().Reset();
    Debug::Instance().ClearWatches();

    MaterialAttributesManager::Instance().Reset();
    MeshAttributesManager::Instance().Reset();
    ModelAttributesManager::Instance().Reset();
    BaseAttributes::OnLevelExit();

    FileSystem& fileSystem = FileSystem::Instance();
    fileSystem.RemoveShortcut("<PLP>");
    fileSystem.RemoveShortcut("<LP>");

    StreamingModelManager::Instance().OnLevelExit();
    FileBuffer::Instance().OnLevelExit();
    ForceFeedback::Instance().ResetRumbles();
    EnemyRendering::OnLevelExit();
}
