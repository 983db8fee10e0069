/*
 * Times the player's death from entry to the death menu. Init picks the starting time of a
 * countdown, and Update fires each effect as the countdown passes its mark, then calls
 * ShowDeathMenu once. That method also undoes the slow motion and the sensing fade, so the menu
 * opens at normal speed.
 */
#include "Game/Player/States/PlayerDeathState.h"

#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/Player/InnerMonologue.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/ScriptableScreenFader.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Util/TimeInfo.h"

void PlayerDeathState::Init(StateSwitchParameters parameters)
{
    const auto* info = dynamic_cast<const PlayerDeathStateSwitchInfo*>(parameters.info);
    playDeathAnimation = info ? info->playDeathAnimation : true;
    isPlayingDeathAnim = false;
    isMenuShown = false;
    timer = SHORT_TIME;
    VisualFxSensing::Instance().Fade(VisualFxSensing::FADE_IN);
    if (playDeathAnimation)
    {
        timer = SEQUENCE_TIME;
        SoundEngine& sound = SoundEngine::Instance();
        if (SoundEvent* event = sound.CreateEvent(DEATH_SOUND, false))
        {
            event->Play();
            sound.HandEventControlToSoundEngine(event);
        }
    }
    // Runs last so that it overrides the long time. Starting from 1 second, the countdown is
    // already below 5.5, 3.4 and 2.0, so slow motion, shake and fade are all skipped.
    if (ScriptableScreenFader::Instance().GetAlpha() < DARK_SCREEN)
        timer = SHORT_TIME;
    InnerMonologue::Instance().StopAll();
}

void PlayerDeathState::ShowDeathMenu()
{
    GameSpeedFactor::Instance().FadeTo(1.0f, 0.1f);
    VisualFxSensing& sensing = VisualFxSensing::Instance();
    sensing.Fade(VisualFxSensing::FADE_OUT);
    sensing.SetFadeAmount(0.0f);
    isMenuShown = true;
    MenuManager::Instance().ShowMenu(DEATH_MENU);
}

void PlayerDeathState::Update(float dt)
{
    PlayerBaseState::Update(dt);
    if (!playDeathAnimation)
    {
        if (!isMenuShown)
            ShowDeathMenu();
        return;
    }
    if (!isPlayingDeathAnim)
    {
        isPlayingDeathAnim = true;
        if (player && player->animationController)
            player->animationController->PlayAnimation(PlayerAnimationController::ANIM_DEATH, true);
    }
    const float before = timer;
    timer -= TimeInfo::Instance().deltaTime;
    // True only on the frame that crosses the mark: going from 5.51 to 5.49 fires 5.5 once, and
    // later frames fail the first test.
    const auto passes = [&](float mark) { return before > mark && timer <= mark; };
    if (passes(SLOW_MOTION_AT))
        GameSpeedFactor::Instance().FadeTo(0.5f, 1.0f);
    if (passes(SHAKE_AT))
        ShakeScreen(1.0f, 2.0f);
    if (passes(BLACK_AT))
    {
        ScreenFader::Instance().Fade(0.0f, 1.0f);
        SoundEngine::Instance().SetMasterVolume(0.0f, 1.0f);
    }
    // The timer keeps falling below zero, so isMenuShown is what stops the menu from being opened
    // again each frame.
    if (timer < 0.0f && !isMenuShown)
    {
        SetScreenShake(0.0f, 0.0f);
        ShowDeathMenu();
    }
}
