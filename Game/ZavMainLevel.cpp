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
#include "Game/Script/Script.h"
#include "Game/Script/Scripts.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Game/Sound/LevelSoundSettings.h"
#include "Game/Sound/SoundListenerController.h"
#include "Game/Text/GameText.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/Lightning.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Game/VisualFx/ParticleFxPresets.h"
#include "Game/VisualFx/VisualFxParameters.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/VisualFx/VisualFxSpells.h"
#include "Game/World/World.h"
#include "Game/ZavMain.h"
#include "Library/AnimationSystem/AnimationSystem.h"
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
// Resolution handed to ShadowManager::AddCaster together with the player. It applies to the player
// alone; no other caster is added in this file.
constexpr unsigned PLAYER_SHADOW_RESOLUTION = 128;

// One row of LEVEL_CASTS. Both pointers refer to string literals, so the table owns nothing and
// lives for the whole run.
struct LevelCastEntry
{
    // The name the cast is created under. InitLevelCasts compares the created cast's name with
    // "LevelSettings", so renaming that row would silently leave the oxygen member out.
    const char* name;
    // Path of the settings text file, written with the <LP> shortcut so that one table serves
    // every level. The doubled backslash is a single one in the string: with the folder Level007,
    // the first row leads to Settings\level.txt inside Level007 under the decoded <CP> directory.
    const char* path;
};

// Creation order is load order.
constexpr LevelCastEntry LEVEL_CASTS[] = {
    {"Level", "<LP>\\Settings\\level.txt"},           {"LevelSettings", "<LP>\\Settings\\levelSettings.txt"},
    {"Scripting", "<LP>\\Settings\\scripting.txt"},   {"Particles", "<LP>\\Settings\\particles.txt"},
    {"Sounds", "<LP>\\Settings\\sounds.txt"},         {"Cameras", "<LP>\\Settings\\cameras.txt"},
    {"Irradiance", "<LP>\\Settings\\irradiance.txt"}, {"PlayerStorm", "<LP>\\Settings\\playerstorm.txt"},
};

// The run account's line of the level's shadow boxes, casters and receivers.
void ReportShadows(const ShadowManager& shadows)
{
    // The text is put together in one string and noted in a single call. Two boxes named A and B
    // with one caster and no receivers give "shadow boxes read: 2 (A, B); casters 1, receivers 0";
    // with no box the bracket is missing altogether: "shadow boxes read: 0; casters 1, receivers
    // 0".
    RunAccount& account = RunAccount::Instance();
    // Leaves before any string is built, so a run without the account pays nothing for the report.
    if (!account.IsEnabled())
        return;
    // The cast to unsigned matters: size() yields a size_t, which may be wider than the unsigned
    // int that %u takes from a variable argument list.
    String line =
        String::Create("shadow boxes read: %u", static_cast<unsigned>(shadows.GetShadowBoxes().size()));
    // Opens the bracket before the first name and becomes a comma after it, so the loop needs no
    // test for the first or last box.
    const char* separator = " (";
    for (const ShadowBox* box : shadows.GetShadowBoxes())
    {
        line += separator;
        line += box->name;
        separator = ", ";
    }
    // The opening bracket is written only by the loop's first pass, so it is closed only when
    // there was at least one box.
    if (!shadows.GetShadowBoxes().empty())
        line += ")";
    // The player is every level's caster; the receivers are the level's own.
    line += String::Create("; casters %u, receivers %u", static_cast<unsigned>(shadows.GetCasters().size()),
                           static_cast<unsigned>(shadows.GetReceivers().size()));
    account.Note(line.c_str());
}
} // namespace

// Gives the folder name only, without a directory. The shortcut step puts <CP> or <PP> in front of
// it to reach the level's common and platform folders.
String ZavMain::GetLevelFolder(unsigned level)
{
    // No padding is done here: the digits are taken as World::ConvertLevelNr returns them, so the
    // folder names on disc have to match that function's format.
    return String::Create("Level%s", World::Instance().ConvertLevelNr(level).c_str());
}

// Only creates the casts and attaches members; the files are read much later, by the
// ZavMain::LoadAllSettings step. Anything that takes its values from a level file must therefore
// be a member of its cast by then. The <LP> shortcut has to be set before this runs, because the
// paths in the table start with it.
void ZavMain::InitLevelCasts()
{
    for (const LevelCastEntry& entry : LEVEL_CASTS)
    {
        // GROUP_GAMESTATE ties the cast to the level: LoadAllSettings is called with this group at
        // level start, and ExitLevelCasts picks out the casts to destroy by it.
        Cast* cast = CreateCast(entry.name, entry.path, Cast::GROUP_GAMESTATE);
        // The oxygen object is a singleton rather than something created from the settings file,
        // so it is attached by hand to the one cast that carries its values. The null test comes
        // first because the name is read through the pointer.
        if (cast && cast->GetName() == "LevelSettings")
            cast->AddMember(&Oxygen::Instance(), "Oxygen Bottle", false, false);
    }
    // No file: never loaded from one.
    CreateCast("SaveGame", "", Cast::GROUP_GAMESTATE);
    // Their level parameters join the casts before these load.
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
        parameters->AddToLevelCast();
    // The OnLevelInit steps of VisualFxSensing, MultiParticleSystemEffects and VisualFxParameters
    // have already run when these calls are made. Keep that order when moving entries in the level
    // start table.
    VisualFxSensing::Instance().AddToLevelCast();
    VisualFxParameters::Instance().AddToLevelCast();
    MultiParticleSystemEffects::Instance().AddToLevelCast();
    IrradianceVolume::AddParametersToLevelCast();
}

// Selects by group and not by LEVEL_CASTS, so the SaveGame cast, which is not in that table, goes
// too, while casts of other groups outlive the level.
void ZavMain::ExitLevelCasts()
{
    CastManager& casts = CastManager::Instance();
    for (Cast* cast : casts.GetAllCasts())
        if (cast->GetGroup() == Cast::GROUP_GAMESTATE)
            casts.DestroyCast(cast->GetName());
}

// The order carries the dependencies. The shortcuts come before the casts that use them, and the
// casts before LoadAllSettings fills them. World::LoadLevel comes before
// StreamingModelManager::OnLevelInit, which reads the world's current level name. The steps named
// OnLevelSettingsLoaded follow the loading, and the player and camera are placed last. A new step
// belongs after everything it reads.
std::span<const ZavMain::Step> ZavMain::GetLevelInitSteps()
{
    // The array must be static, since the returned span only points at it and a plain local would
    // be gone on return. The lambdas capture nothing, which is what lets them convert to the plain
    // function pointer in Step; whatever they need comes from the two arguments or from
    // singletons.
    static constexpr Step steps[] = {
        {"SoundListenerController::Init",
         [](ZavMain&, unsigned)
         {
             // Init comes first, then the player's listener entry is given null. Both happen
             // before Player::OnLevelInit, which follows later in this table.
             SoundListenerController& listener = SoundListenerController::Instance();
             listener.Init();
             listener.SetListener(SoundListenerController::LISTENER_PLAYER, nullptr);
         }},
        {"MusicPlayer::Reset", [](ZavMain&, unsigned) { MusicPlayer::Instance().Reset(); }},
        {"ZavMain::SetLevelShortcuts",
         [](ZavMain&, unsigned level)
         {
             FileSystem& fileSystem = FileSystem::Instance();
             // Worked out once for both shortcuts, so the common and platform paths cannot name
             // different levels.
             const String folder = GetLevelFolder(level);
             // The path is decoded before it is stored, so <LP> stands for the result and not for
             // another string that starts with <CP>. For the folder Level007 the text passed in is
             // <CP>\Level007, and the platform path below is made the same way from <PP>.
             const String common = fileSystem.DecodePath(String::Create("<CP>\\%s", folder.c_str()).c_str());
             const String platform =
                 fileSystem.DecodePath(String::Create("<PP>\\%s", folder.c_str()).c_str());
             // From here until ZavMain::RemoveLevelShortcuts, <LP> means the common folder of this
             // level and <PLP> its platform folder. Both are replaced as a pair at each level
             // start.
             fileSystem.SetShortcut("<LP>", common.c_str());
             fileSystem.SetShortcut("<PLP>", platform.c_str());
         }},
        {"FileBuffer::OnLevelInit", [](ZavMain&, unsigned) { FileBuffer::Instance().OnLevelInit(); }},
        {"VisualFxSensing::OnLevelInit",
         [](ZavMain&, unsigned) { VisualFxSensing::Instance().OnLevelInit(); }},
        {"MultiParticleSystemEffects::OnLevelInit",
         [](ZavMain&, unsigned) { MultiParticleSystemEffects::Instance().OnLevelInit(); }},
        {"VisualFxParameters::OnLevelInit",
         [](ZavMain&, unsigned) { VisualFxParameters::Instance().OnLevelInit(); }},
        {"Player::OnLevelInit",
         [](ZavMain&, unsigned level)
         {
             // A level can start without a player, so the pointer is tested here and in the other
             // steps that use the player.
             if (Player* player = Player::singletonPointer)
                 player->OnLevelInit(level);
         }},
        {"ZavMain::InitLevelCasts", [](ZavMain& m, unsigned) { m.InitLevelCasts(); }},
        {"ShadowManager::OnLevelInit",
         [](ZavMain&, unsigned)
         {
             // The manager enters the level first, then the player is added, and the report comes
             // last so that its caster count includes the player.
             ShadowManager& shadows = ShadowManager::Instance();
             shadows.OnLevelInit();
             if (Player* player = Player::singletonPointer)
                 shadows.AddCaster(player, PLAYER_SHADOW_RESOLUTION);
             // Counts what is registered at this moment. World::LoadLevel and LoadAllSettings have
             // yet to run, so casters or receivers that later steps add do not appear in the line.
             ReportShadows(shadows);
         }},
        {"World::LoadLevel", [](ZavMain&, unsigned level) { World::Instance().LoadLevel(level); }},
        {"StreamingModelManager::OnLevelInit", [](ZavMain&, unsigned)
         { StreamingModelManager::Instance().OnLevelInit(World::Instance().currentLevelName.c_str()); }},
        {"FlyManager::OnLevelInit", [](ZavMain&, unsigned) { FlyManager::Instance().OnLevelInit(); }},
        {"SnowManager::OnLevelInit", [](ZavMain&, unsigned) { SnowManager::Instance().OnLevelInit(); }},
        {"LevelSoundSettings::Init", [](ZavMain&, unsigned) { LevelSoundSettings::Instance().Init(); }},
        {"VisualFxSpells::OnStartup", [](ZavMain&, unsigned) { VisualFxSpells::Instance().OnStartup(); }},
        {"ParticleFxPresets::OnStartup",
         [](ZavMain&, unsigned) { ParticleFxPresets::Instance().OnStartup(); }},
        {"InnerMonologue::OnLevelInit", [](ZavMain&, unsigned) { InnerMonologue::Instance().OnLevelInit(); }},
        {"Hud::OnLevelInit", [](ZavMain&, unsigned) { Hud::Instance().OnLevelInit(); }},
        {"EnemyRendering::OnLevelInit", [](ZavMain&, unsigned) { EnemyRendering::OnLevelInit(); }},
        {"PrayerFlags::OnLevelInit", [](ZavMain&, unsigned) { PrayerFlags::OnLevelInit(); }},
        {"HealthShrine::OnLevelInit", [](ZavMain&, unsigned) { HealthShrine::OnLevelInit(); }},
        {"SummitBoss::OnLevelInit", [](ZavMain&, unsigned) { SummitBoss::OnLevelInit(); }},
        {"GameSpeedFactor::OnLevelInit",
         [](ZavMain&, unsigned) { GameSpeedFactor::Instance().OnLevelInit(); }},
        {"ZavMain::LoadAllSettings", [](ZavMain& m, unsigned) { m.LoadAllSettings(Cast::GROUP_GAMESTATE); }},
        {"MultiParticleSystemEffects::OnLevelSettingsLoaded",
         [](ZavMain&, unsigned) { MultiParticleSystemEffects::Instance().OnLevelSettingsLoaded(); }},
        {"IrradianceVolume::ResetAllVolumes",
         [](ZavMain&, unsigned) { IrradianceVolume::ResetAllVolumes(); }},
        {"IncenseStick::OnLevelInit", [](ZavMain&, unsigned) { IncenseStick::OnLevelInit(); }},
        {"World::OnLevelSettingsLoaded",
         [](ZavMain&, unsigned) { World::Instance().OnLevelSettingsLoaded(); }},
        {"ZavMain::CheckScripts",
         [](ZavMain&, unsigned)
         {
             // These checks come after LoadAllSettings, so they see the level with its settings
             // read, and before the player is placed.
             Script::PrintScriptInfo();
             Scripts::PrintScriptsInfo();
             GameElementContainer::Instance().CheckUsedGameElements();
         }},
        {"Player::SetToLevelStart",
         [](ZavMain&, unsigned)
         {
             // Runs once the world has handled its loaded settings. The player is moved to the
             // start before the default camera is pushed, and the camera reset in the next step
             // then works from the final position.
             if (Player* player = Player::singletonPointer)
             {
                 player->SetToLevelStart();
                 player->PushCamera(Player::CAMERA_DEFAULT, false, 0.0f, 0);
             }
         }},
        {"ThirdPersonController::ForceCameraReset",
         [](ZavMain& m, unsigned)
         {
             // The controller pointer is null until the cameras have been created, so a level
             // start without them skips the reset.
             if (m.thirdPersonController)
                 m.thirdPersonController->ForceCameraReset();
         }},
    };
    // The span takes its length from the array, so adding or removing a step needs no count to be
    // kept in step.
    return steps;
}

// Not the reverse of the start table. Gameplay, sound and effects leave first, while the casts
// still exist; then the loader is stopped and flushed, the casts are destroyed, and only after
// that is the world unloaded. The attribute managers, shortcuts and file buffer follow.
// Hud::OnLevelExit stands in the table twice, so it has to cope with being called again in the
// same teardown.
std::span<const ZavMain::Step> ZavMain::GetLevelExitSteps()
{
    static constexpr Step steps[] = {
        {"SoundListenerController::Exit",
         [](ZavMain&, unsigned) { SoundListenerController::Instance().Exit(); }},
        {"GameElementContainer::CleanUsedGameElements",
         [](ZavMain&, unsigned) { GameElementContainer::Instance().CleanUsedGameElements(); }},
        {"LiveMovePro::EndAutomaticClassification",
         [](ZavMain&, unsigned) { LiveMovePro::Instance().EndAutomaticClassification(); }},
        {"GameSpeedFactor::OnLevelExit",
         [](ZavMain&, unsigned) { GameSpeedFactor::Instance().OnLevelExit(); }},
        {"PlayerInventory::ClearMissions",
         [](ZavMain&, unsigned) { PlayerInventory::Instance().ClearMissions(); }},
        {"Recorder::OnLevelExit", [](ZavMain&, unsigned) { Recorder::Instance().OnLevelExit(); }},
        {"SummitBoss::OnLevelExit", [](ZavMain&, unsigned) { SummitBoss::OnLevelExit(); }},
        {"HealthShrine::OnLevelExit", [](ZavMain&, unsigned) { HealthShrine::OnLevelExit(); }},
        {"PrayerFlags::OnLevelExit", [](ZavMain&, unsigned) { PrayerFlags::OnLevelExit(); }},
        {"IncenseStick::OnLevelExit", [](ZavMain&, unsigned) { IncenseStick::OnLevelExit(); }},
        {"Shield::Reset", [](ZavMain&, unsigned) { Shield::Instance().Reset(); }},
        {"Lightning::OnLevelExit", [](ZavMain&, unsigned) { Lightning::OnLevelExit(); }},
        {"NegativePlace::Reset", [](ZavMain&, unsigned) { NegativePlace::Instance().Reset(); }},
        {"CharacterManager::Reset", [](ZavMain&, unsigned) { CharacterManager::Instance().Reset(); }},
        {"LevelSoundSettings::Exit", [](ZavMain&, unsigned) { LevelSoundSettings::Instance().Exit(); }},
        {"AmbiencePlayer::OnLevelExit", [](ZavMain&, unsigned) { AmbiencePlayer::Instance().OnLevelExit(); }},
        {"MusicPlayer::Reset", [](ZavMain&, unsigned) { MusicPlayer::Instance().Reset(); }},
        {"CutscenePlayer::Reset", [](ZavMain&, unsigned) { CutscenePlayer::Instance().Reset(); }},
        {"WindSystem::OnLevelExit", [](ZavMain&, unsigned) { WindSystem::Instance().OnLevelExit(); }},
        {"InnerMonologue::OnLevelExit", [](ZavMain&, unsigned) { InnerMonologue::Instance().OnLevelExit(); }},
        {"FlyManager::OnLevelExit", [](ZavMain&, unsigned) { FlyManager::Instance().OnLevelExit(); }},
        {"SnowManager::OnLevelExit", [](ZavMain&, unsigned) { SnowManager::Instance().OnLevelExit(); }},
        {"Player::OnLevelExit",
         [](ZavMain&, unsigned)
         {
             // The player leaves before ExitLevelCasts, so the level's cast objects are still
             // there while it does.
             if (Player* player = Player::singletonPointer)
                 player->OnLevelExit();
         }},
        {"ThirdPersonController::OnLevelExit",
         [](ZavMain& m, unsigned)
         {
             // Follows the player's own exit and, like the reset at level start, is skipped when
             // there is no controller.
             if (m.thirdPersonController)
                 m.thirdPersonController->OnLevelExit();
         }},
        {"Hud::OnLevelExit", [](ZavMain&, unsigned) { Hud::Instance().OnLevelExit(); }},
        {"VisualFxParameters::OnLevelExit",
         [](ZavMain&, unsigned) { VisualFxParameters::Instance().OnLevelExit(); }},
        {"VisualFxSensing::OnLevelExit",
         [](ZavMain&, unsigned) { VisualFxSensing::Instance().OnLevelExit(); }},
        {"World::RemoveCastMembers", [](ZavMain&, unsigned) { World::Instance().RemoveCastMembers(); }},
        {"ShadowManager::OnLevelExit", [](ZavMain&, unsigned) { ShadowManager::Instance().OnLevelExit(); }},
        {"EnemyManager::Reset", [](ZavMain&, unsigned) { EnemyManager::Instance().Reset(); }},
        // The loader must not touch level data once it starts to go.
        {"GlobalSyncPoint::OnExit", [](ZavMain&, unsigned) { GlobalSyncPoint::OnExit(); }},
        {"ResourceManager::Flush", [](ZavMain&, unsigned) { ResourceManager::Instance().Flush(false); }},
        {"ZavMain::ExitLevelCasts", [](ZavMain& m, unsigned) { m.ExitLevelCasts(); }},
        {"MultiParticleSystemEffects::OnLevelExit",
         [](ZavMain&, unsigned) { MultiParticleSystemEffects::Instance().OnLevelExit(); }},
        {"AnimationSystem::OnLevelExit",
         [](ZavMain&, unsigned) { AnimationSystem::Instance().OnLevelExit(); }},
        // A second time, after the casts are gone.
        {"Hud::OnLevelExit", [](ZavMain&, unsigned) { Hud::Instance().OnLevelExit(); }},
        {"AssetManager::OnLevelExit", [](ZavMain&, unsigned) { AssetManager::Instance().OnLevelExit(); }},
        {"World::UnloadLevel", [](ZavMain&, unsigned) { World::Instance().UnloadLevel(); }},
        {"OcclusionCulling::OnLevelExit",
         [](ZavMain&, unsigned) { OcclusionCulling::Instance().OnLevelExit(); }},
        {"RenderQueue::OnLevelExit", [](ZavMain&, unsigned) { RenderQueue::Instance().OnLevelExit(); }},
        {"GameText::Clear", [](ZavMain&, unsigned) { GameText::Instance().Clear(); }},
        {"TextDisplay::Reset", [](ZavMain&, unsigned) { TextDisplay::Instance().Reset(); }},
        {"Debug::ClearWatches", [](ZavMain&, unsigned) { Debug::Instance().ClearWatches(); }},
        {"MaterialAttributesManager::Reset",
         [](ZavMain&, unsigned) { MaterialAttributesManager::Instance().Reset(); }},
        {"MeshAttributesManager::Reset",
         [](ZavMain&, unsigned) { MeshAttributesManager::Instance().Reset(); }},
        {"ModelAttributesManager::Reset",
         [](ZavMain&, unsigned) { ModelAttributesManager::Instance().Reset(); }},
        {"BaseAttributes::OnLevelExit", [](ZavMain&, unsigned) { BaseAttributes::OnLevelExit(); }},
        {"ZavMain::RemoveLevelShortcuts",
         [](ZavMain&, unsigned)
         {
             // Removed only after the casts and the world are gone, so paths starting with <LP> or
             // <PLP> still resolve during their teardown. The steps after this one must not use
             // either shortcut.
             FileSystem& fileSystem = FileSystem::Instance();
             fileSystem.RemoveShortcut("<PLP>");
             fileSystem.RemoveShortcut("<LP>");
         }},
        {"StreamingModelManager::OnLevelExit",
         [](ZavMain&, unsigned) { StreamingModelManager::Instance().OnLevelExit(); }},
        {"FileBuffer::OnLevelExit", [](ZavMain&, unsigned) { FileBuffer::Instance().OnLevelExit(); }},
        {"ForceFeedback::ResetRumbles", [](ZavMain&, unsigned) { ForceFeedback::Instance().ResetRumbles(); }},
        {"EnemyRendering::OnLevelExit", [](ZavMain&, unsigned) { EnemyRendering::OnLevelExit(); }},
    };
    return steps;
}

// Runs the whole table in one call. Steps return nothing, so none can report a failure or stop the
// ones after it. Only the shortcut, Player::OnLevelInit and World::LoadLevel steps read the level
// number; the others ignore it. Step names play no part in the run.
void ZavMain::OnLevelInit(unsigned level)
{
    for (const Step& step : GetLevelInitSteps())
        step.run(*this, level);
}

// Expects a level that OnLevelInit has brought up, since the steps release what that call created,
// down to the path shortcuts.
void ZavMain::OnLevelExit()
{
    // The zero merely fills the signature shared with the start steps; it does not mean level 0.
    // No exit step reads it, and one that needs the level must get it elsewhere, such as from
    // World before UnloadLevel runs.
    for (const Step& step : GetLevelExitSteps())
        step.run(*this, 0);
}
