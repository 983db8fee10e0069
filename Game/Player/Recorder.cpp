/*
 * Runs the player's recording action as a small stage machine: idle, start, loop, stop and back to
 * idle. Recording must be called again before each Update to keep it going; Update ends it when
 * the call fails to come, steps the animations, counts time in the loop and fades the HUD item.
 * Sync points arriving through Notify tell when the start and end animations are done. The player
 * stays in the context action state from the first call until idle is reached again.
 */
#include "Game/Player/Recorder.h"

#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Main/Serializer.h"

#include <algorithm>
#include <cstring>

namespace RecorderAnimations
{
void Play(PlayerAnimationController::AnimationId id, bool force)
{
    Player* player = Player::singletonPointer;
    if (player && player->animationController)
        player->animationController->PlayAnimation(id, force);
}
} // namespace RecorderAnimations

using RecorderAnimations::Play;

Recorder::~Recorder()
{
    // The animation system was given this object's pointer, which must not outlast it.
    if (listening)
        AnimationSystem::Instance().UnregisterSyncListener(this);
}

void Recorder::Init()
{
    currentRecordingTime = 0.0f;
    Hud::Instance().CreateItem(Hud::HUD_RECORDER, HUD_ITEM_NAME);
}

void Recorder::Exit()
{
    Hud::Instance().DestroyItem(HUD_ITEM_NAME);
    AnimationSystem::Instance().UnregisterSyncListener(this);
    listening = false;
}

void Recorder::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Recorder", name);
    serializer->SectionEnd();
}

float Recorder::GetPercentageRecorded() const
{
    // With no time required the recording counts as complete, which also avoids dividing by zero.
    // Otherwise 1.5 of 6 seconds gives 0.25.
    if (recordingTimeNecessary <= 0.0f)
        return 1.0f;
    return std::clamp(currentRecordingTime / recordingTimeNecessary, 0.0f, 1.0f);
}

void Recorder::Recording()
{
    recording = true;
    // Only an idle recorder starts; during the end animation the call just sets the flag, and a
    // new start waits for idle.
    if (requestedStage == STAGE_LOOP || currentStage != STAGE_IDLE)
        return;
    requestedStage = STAGE_LOOP;
    currentStage = STAGE_START;
    if (Player* player = Player::singletonPointer)
        player->EnterContextActionState(true);
    if (!listening)
        AnimationSystem::Instance().RegisterSyncListener(this);
    listening = true;
}

void Recorder::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo*)
{
    if (!syncPoint || syncPoint->GetType() != AnimationSyncPoint::ASPT_ANIMATION_SYNC || !syncPoint->GetParameter())
        return;
    if (std::strcmp(syncPoint->GetParameter(), "endStartAnim") == 0)
        endStartAnim = true;
    else if (std::strcmp(syncPoint->GetParameter(), "endEndAnim") == 0)
        endEndAnim = true;
}

void Recorder::EndRecording()
{
    // The start animation is not cut short: Update repeats this call until the loop is reached,
    // and then it takes effect.
    if (currentStage == STAGE_LOOP)
        requestedStage = STAGE_IDLE;
}

void Recorder::UpdateAnimations()
{
    if (requestedStage != currentStage)
    {
        if (requestedStage == STAGE_LOOP && currentStage == STAGE_START)
        {
            Play(PlayerAnimationController::ANIM_MANTRA_RECORDING_START, false);
            if (endStartAnim)
            {
                Play(PlayerAnimationController::ANIM_MANTRA_RECORDING_LOOP, false);
                currentStage = STAGE_LOOP;
            }
        }
        else if (requestedStage == STAGE_IDLE && currentStage == STAGE_LOOP)
        {
            Play(PlayerAnimationController::ANIM_MANTRA_RECORDING_END, true);
            // The stop stage lasts until the "endEndAnim" sync point arrives.
            currentStage = STAGE_STOP;
        }
        else if (requestedStage == STAGE_IDLE && currentStage == STAGE_STOP && endEndAnim)
        {
            Play(PlayerAnimationController::ANIM_IDLE, false);
            currentStage = requestedStage;
            AnimationSystem::Instance().UnregisterSyncListener(this);
            listening = false;
            if (Player* player = Player::singletonPointer)
                player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
        }
    }
    // Cleared on every call, so a sync point from an earlier stage cannot finish a later one.
    endStartAnim = false;
    endEndAnim = false;
}

void Recorder::Update(float dt)
{
    if (!recording)
    {
        // One update without a Recording call discards the progress.
        if (currentRecordingTime > 0.0f)
            currentRecordingTime = 0.0f;
        if (requestedStage != STAGE_IDLE)
            EndRecording();
    }
    UpdateAnimations();
    // Time starts counting in the update that enters the loop, since the stages were stepped
    // first. The inner max keeps the upper bound from falling below the lower one, which clamp
    // does not allow.
    if (recording && currentStage == STAGE_LOOP)
        currentRecordingTime = std::clamp(currentRecordingTime + dt, 0.0f, std::max(0.0f, recordingTimeNecessary));
    if (HudItem* item = Hud::Instance().GetItem(HUD_ITEM_NAME))
    {
        const bool wanted = currentRecordingTime > 0.0f || showHud;
        if (wanted && !item->IsShown())
            item->Fade(true, -1.0f);
        else if (!wanted && item->IsShown())
            item->Fade(false, -1.0f);
    }
    // Both flags hold for a single update and must be set again before the next.
    recording = false;
    showHud = false;
}

void Recorder::OnLevelExit()
{
    if (currentStage == STAGE_IDLE)
        return;
    // Leaves from any stage at once, without the end animation or its sync point.
    currentStage = STAGE_IDLE;
    requestedStage = STAGE_IDLE;
    Play(PlayerAnimationController::ANIM_IDLE, false);
    if (Player* player = Player::singletonPointer)
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    AnimationSystem::Instance().UnregisterSyncListener(this);
    listening = false;
}
