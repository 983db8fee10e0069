/*
 * Connects the engine to the game: the registered accessor hands out the ZavMain singleton as a
 * GameInterface, and the methods here pass calls on to the game's own singletons and static
 * classes. No state is kept in this code; answers are read from the owning system at each call.
 * The set-up methods have matching teardown methods, and the engine decides when either runs.
 * Updates pass the caller's dt on unchanged.
 */
#include "Game/ZavMain.h"

#include "Game/Bink/BinkPlayer.h"
#include "Game/Character/CharacterManager.h"
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Game/GameSettings.h"
#include "Game/GameStates/StrapReminderState.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/ScriptableScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Platform/Platform.h"

namespace
{
// Registered by address, so ZavMain::Instance() runs when this function is called, not when its
// address is taken.
GameInterface& TheGame()
{
    return ZavMain::Instance();
}

// The game registers itself with the engine when the program starts.
const bool g_gameRegistered = (GameInterface::Register(&TheGame), true);
} // namespace

// ---- Boot steps ------------------------------------------------------------------------------

void ZavMain::CheckGraphicsFiles()
{
    CharacterManager::Instance().VerifyFiles();
}

void ZavMain::CreateRenderTargets()
{
    VisualFxImageSpace::Instance().CreateRenderTargets();
}

void ZavMain::DestroyRenderTargets()
{
    VisualFxImageSpace::Instance().DestroyRenderTargets();
}

// The pointer belongs to VisualFxImageSpace, which also creates and destroys the render targets,
// so fetch it again instead of keeping it across DestroyRenderTargets.
RenderTarget* ZavMain::GetScreenPicture() const
{
    return VisualFxImageSpace::Instance().fullScreenTarget;
}

void ZavMain::DoStrapReminder()
{
    StrapReminderState::DoStrapReminder();
}

void ZavMain::InitSound()
{
    AmbiencePlayer::Instance().Init();
}

void ZavMain::ExitSound()
{
    AmbiencePlayer::Instance().Exit();
}

void ZavMain::InitSystems()
{
    // Only the video and cutscene players' set-up falls in this group; it must be closed before
    // the next two systems start, or their allocations would count toward it too.
    BeginAllocGroup(ALLOCGROUP_CUTSCENES);
    BinkPlayer::Instance().Init();
    CutscenePlayer::Instance().Init();
    EndAllocGroup();
    ForceFeedback::Instance().Init();
    SaveGameManager::Instance().Init();
}

void ZavMain::ExitSystems()
{
    // Reverse order of InitSystems, so a system goes before those set up ahead of it.
    SaveGameManager::Instance().Exit();
    ForceFeedback::Instance().Exit();
    CutscenePlayer::Instance().Exit();
    BinkPlayer::Instance().Exit();
}

void ZavMain::CreateStaticMembers()
{
    TriggerShape::CreateStaticMembers();
}

void ZavMain::DestroyStaticMembers()
{
    TriggerShape::DestroyStaticMembers();
}

// ---- Per frame -------------------------------------------------------------------------------

void ZavMain::UpdateGameSpeed(float dt)
{
    GameSpeedFactor::Instance().Update(dt);
}

void ZavMain::ResetGameSpeed()
{
    GameSpeedFactor::Instance().FadeTo(1.0f, 0.0f);
}

void ZavMain::UpdateSystems(float dt)
{
    AmbiencePlayer::Instance().Update(dt);
    BinkPlayer::Instance().Update(dt);
    // The faders follow the cutscene player, so a fade started during its update already advances
    // by this frame's dt.
    CutscenePlayer::Instance().Update(dt);
    ScreenFader::Instance().Update(dt);
    ScriptableScreenFader::Instance().Update(dt);
}

// ---- Queries of the engine's lower layers ------------------------------------------------------

bool ZavMain::IsGameTimePaused() const
{
    return GameSettings::Instance().IsGameTimePaused();
}

bool ZavMain::IsPausedForSystemMessage() const
{
    return GameSettings::Instance().gamePausedBecauseSystemMessage;
}

bool ZavMain::IsCutsceneRunning() const
{
    // Already true once a cutscene is requested, before its first picture.
    return CutscenePlayer::Instance().IsCutsceneRequestedOrPlaying();
}

bool ZavMain::IsSaving() const
{
    // Any status other than STATUS_SAVING gives false.
    return SaveGameManager::Instance().status == SaveGameManager::STATUS_SAVING;
}

bool ZavMain::IsVideoPlaying() const
{
    return BinkPlayer::Instance().isPlaying;
}

void ZavMain::PauseVideo(bool pause)
{
    BinkPlayer& video = BinkPlayer::Instance();
    video.Pause(pause);
    // Resuming also unmutes, even after an earlier MuteVideo(true).
    video.MuteAllAudio(pause);
}

void ZavMain::MuteVideo(bool mute)
{
    BinkPlayer::Instance().MuteAllAudio(mute);
}

bool ZavMain::IsRumbleEnabled() const
{
    return ForceFeedback::Instance().IsEnabled();
}

void ZavMain::EnableRumble(bool enable)
{
    ForceFeedback::Instance().Enable(enable);
}

void ZavMain::PlaySingularRumble(const char* name, int controller, bool looped)
{
    ForceFeedback::Instance().PlaySingularRumble(name, controller, looped);
}

void ZavMain::DisableRumbleUntilUpdate()
{
    ForceFeedback::Instance().DisableUntilUpdate();
}

void ZavMain::RestoreGamma()
{
    GameSettings& settings = GameSettings::Instance();
    // Not a no-op: the stored value goes through the setter again, for the setter's effect.
    settings.SetGammaValue(settings.gammaValue);
}

void ZavMain::SetSubtitles(bool show)
{
    GameSettings::Instance().SetSubtitles(show);
}

bool ZavMain::DoControllerCheck() const
{
    return GameSettings::Instance().DoControllerCheck();
}

bool ZavMain::DoNunchukCheck() const
{
    return GameSettings::Instance().doNunchuckCheck;
}
