/*
 * Runs a ritual in which the player turns the Wii Remote, and unless useOnlyWiimote is set also
 * strikes with the Nunchuk, in a given rhythm. In each frame UpdateAction turns input into beats,
 * lets the BeatControl objects judge them, converts their verdict into timeInRhythm and drives the
 * hints, sound and screen effects. Progress that reaches 90 percent is held until a tick cycle
 * ends, so success falls on the end of a cycle. SwitchToContext and SwitchFromContext enclose the
 * action, the second undoing the first's changes to the player and the effects. Leaving the volume
 * ends the ritual as a failure.
 */
#include "Game/GameElements/Triggers/ShadowRitualTrigger.h"

#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/HUD/Hud.h"
#include "Game/Player/InnerMonologue.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Text/TextManager.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static FactoryRegister<GameElement, ShadowRitualTrigger> registerShadowRitualTrigger("ShadowRitualTrigger");

namespace
{
// Seconds after a beat of the remote during which the wheel sounds at full pitch.
constexpr float WHOOSH_PITCH_TIME = 0.15f;
// The least time before a turn may flip back. It keeps beats more than 0.1 s apart, which is under
// 600 a minute, so jitter does not count as turning.
constexpr float MIN_HALF_TURN_TIME = 0.1f;
// The in-rhythm layer falls silent this long before a tick.
constexpr float IN_SYNC_SILENCE = 0.4f;
// With 20 s needed, the ritual counts as made at 18 s and is then held at 19 s. The held share
// lies above this one, so the hold renews itself in each frame, and below 1, so that the end of
// the cycle completes the ritual.
constexpr float MADE_IT_SHARE = 0.9f;
constexpr float HELD_SHARE = 0.95f;
constexpr int MIN_AUDIBLE_TEMPO = 5;
// A tempo of 100 gives a pitch of 0.5; from 200 on the pitch stays at 1.
constexpr float FULL_PITCH_TEMPO = 200.0f;
constexpr float EFFECT_FADE_TIME = 0.5f;
constexpr float SOUND_FADE_OUT_TIME = 2.0f;
constexpr float HINT_SECONDS_PER_CHARACTER = 0.1f;
constexpr float HINT_DUCKING = 0.9f;
constexpr float HINT_FIRST_SHARE = 0.1f;
constexpr float HINT_HALF_SHARE = 0.5f;
constexpr float HINT_ARM_THIRD_SHARE = 0.25f;
constexpr const char* RITUAL_SOUND_GROUP = "ZAV_01/lvl_shadow/mg_shadow_ritual/";
constexpr float RITUAL_PRELOAD_RADIUS = 2.0f;
constexpr float RITUAL_UNLOAD_RADIUS = 10.0f;

void StopIfPlaying(SoundEvent* sound)
{
    if (sound != nullptr && sound->IsPlaying())
        sound->Stop(true);
}

void StartIfSilent(SoundEvent* sound)
{
    if (sound != nullptr && !sound->IsPlaying())
        sound->Play();
}

// A value the ritual divides by: 0 or below keeps the one it had.
template <class T> void RefuseNonPositive(T& value, T before, const char* key, const char* name)
{
    // Written as a test for above 0, so that a NaN in a float setting is refused as well.
    if (value > 0)
        return;
    Warning("ShadowRitualTrigger %s: \"%s\" must be above 0; %g kept\n", name != nullptr ? name : "", key,
            static_cast<double>(before));
    value = before;
}
} // namespace

ShadowRitualTrigger::ShadowRitualTrigger()
{
    preloadModule.AddPreloadGroup(String(RITUAL_SOUND_GROUP));
    preloadModule.numPreloadGroups = 1;
    preloadModule.preloadRadius = RITUAL_PRELOAD_RADIUS;
    preloadModule.unloadRadius = RITUAL_UNLOAD_RADIUS;
}

ShadowRitualTrigger::~ShadowRitualTrigger()
{
    Destroy();
}

// Runs at each entry into the volume, so the events of an earlier visit are released first.
void ShadowRitualTrigger::Create()
{
    if (prayerWheelSound != nullptr || prayerWheelInSyncSound != nullptr)
        Destroy();
    SoundEngine& engine = SoundEngine::Instance();
    // An event the project lacks gives null: that layer stays silent.
    prayerWheelSound = engine.CreateEvent(prayerWheelSoundName.c_str(), false);
    prayerWheelInSyncSound = engine.CreateEvent(prayerWheelInSyncSoundName.c_str(), false);
    for (SoundEvent* sound : {prayerWheelSound, prayerWheelInSyncSound})
        if (sound != nullptr)
            sound->SetPitch(0.0f);
    soundsCreated = true;
}

void ShadowRitualTrigger::Destroy()
{
    SoundEngine& engine = SoundEngine::Instance();
    if (prayerWheelSound != nullptr)
        engine.ReleaseEvent(prayerWheelSound);
    if (prayerWheelInSyncSound != nullptr)
        engine.ReleaseEvent(prayerWheelInSyncSound);
    prayerWheelSound = prayerWheelInSyncSound = nullptr;
    // Tells SwitchToContext that the events have to be created again.
    soundsCreated = false;
}

void ShadowRitualTrigger::Serialize(Serializer* serializer, const char* name)
{
    // Taken before reading, as the fallback for a value that RefuseNonPositive turns down. When
    // writing, the method returns before those checks.
    const float neededBefore = secondsInRhythmNeeded;
    const int wiimoteBefore = beatsPerMinuteWM;
    const int nunchukBefore = beatsPerMinuteNC;
    serializer->Section("ShadowRitualTrigger", name);
    TriggerElement::Serialize(serializer, name);
    serializer->Update("Use Only WiiMote", &useOnlyWiimote);
    serializer->Update("Seconds in Rhythm needed", &secondsInRhythmNeeded);
    serializer->Update("Out of Sync factor", &outOfSyncFactor);
    serializer->Update("Beats per minute Wiimote", &beatsPerMinuteWM);
    serializer->Update("Allowed error Wiimote", &allowedErrorWM);
    serializer->Update("Beats per minute Nunchuck", &beatsPerMinuteNC);
    serializer->Update("Allowed error Nunchuck", &allowedErrorNC);
    serializer->Update("Fade Amount to Start ScreenFade", &fadeAmountToStartScreenFade);
    serializer->Update("Preparation Time", &preparationTime);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    RefuseNonPositive(secondsInRhythmNeeded, neededBefore, "Seconds in Rhythm needed", name);
    RefuseNonPositive(beatsPerMinuteWM, wiimoteBefore, "Beats per minute Wiimote", name);
    RefuseNonPositive(beatsPerMinuteNC, nunchukBefore, "Beats per minute Nunchuck", name);
}

// No progress is saved; a load puts the ritual back to its beginning.
void ShadowRitualTrigger::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("ShadowRitualTrigger", name);
    TriggerElement::SerializeSaveData(serializer, name);
    serializer->SectionEnd();
    if (serializer->IsReading())
        Reset();
}

void ShadowRitualTrigger::SendMinigameEvent(int code)
{
    MinigameSupport::SendEvent(*this, GameEvent::TYPE_MINIGAME_EVENT, code);
}

// The callers build their text even when the account is off, so calls belong at changes and not in
// each frame.
void ShadowRitualTrigger::Note(const String& what) const
{
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Note(String::Create("shadow ritual %s: %s", GetName() != nullptr ? GetName() : "?", what.c_str())
                         .c_str());
}

// Where the ritual's one-shot sounds are played; without a player the trigger's own position
// stands in.
Vector3 ShadowRitualTrigger::PlayerPosition() const
{
    const Player* player = Player::singletonPointer;
    return player != nullptr ? player->GetPosition() : GetPosition();
}

void ShadowRitualTrigger::Update(float deltaTime)
{
    TriggerShape::Update(deltaTime);
    UpdateMachine(deltaTime);
    preloadModule.Update(deltaTime);
    preloadModule.SetPosition(GetPosition());
}

// Returns whether the event was handled. Idle and action do their work on update, the two
// switching states on entry, where they also set the state that follows.
bool ShadowRitualTrigger::States(StateMachineEvent event, unsigned state, float dt)
{
    if (event == STATEMACHINE_EVENT_FIRST_UPDATE)
    {
        SetState(STATE_IDLE);
        return true;
    }
    const bool enter = event == STATEMACHINE_EVENT_ENTER;
    const bool update = event == STATEMACHINE_EVENT_UPDATE;
    switch (state)
    {
    case STATE_IDLE:
        if (update)
            UpdateIdle();
        return update;
    case STATE_SWITCHTOCONTEXT:
        if (enter)
            SwitchToContext();
        return enter;
    case STATE_ACTION:
        if (update)
            UpdateAction(dt);
        return update;
    case STATE_FINISH:
        return update;
    case STATE_SWITCHFROMCONTEXT:
        if (enter)
            SwitchFromContext();
        return enter;
    default:
        return false;
    }
}

void ShadowRitualTrigger::OnEvent(const GameEvent& event)
{
    Player* player = Player::singletonPointer;
    switch (event.type)
    {
    case GameEvent::TYPE_INIT:
        if (player != nullptr)
            RegisterNotify(this, player);
        break;
    case GameEvent::TYPE_TRIGGERENTER:
        startMinigame = true;
        Create();
        break;
    case GameEvent::TYPE_TRIGGERINSIDE:
        // Lets the ritual start for a player who is already inside, as after Reset, without
        // waiting for a new enter event.
        if (!startedContextAction && !startMinigame)
            startMinigame = true;
        break;
    case GameEvent::TYPE_TRIGGERLEAVE:
        // The ritual is not cut off here: UpdateAction sees the cleared flag and goes through
        // SwitchFromContext, so the effects and the player's state are put back.
        startMinigame = false;
        wiimoteBeatControl.shouldRun = false;
        if (!useOnlyWiimote)
            nunchuckBeatControl.shouldRun = false;
        ScreenFader::Instance().Fade(1.0f, 1.0f);
        break;
    default:
        break;
    }
    TriggerElement::OnEvent(event);
}

// The end of a run keeps the hint flags and wasSuccessfulOnce, so hints are not repeated at the
// next attempt; a reset clears them. Both values of the gesture flag are hidden, whichever was on
// show.
void ShadowRitualTrigger::Reset()
{
    TriggerElement::Reset();
    firstLinePlayed = secondLinePlayed = thirdLinePlayed = shouldPlayThirdLine = false;
    timer = lastSwitchTimeWM = timeInRhythm = 0.0f;
    startedContextAction = startMinigame = wasSuccessfulOnce = false;
    wiimoteBeatControl.shouldRun = false;
    wiimoteBeatControl.Reset();
    if (!useOnlyWiimote)
    {
        nunchuckBeatControl.shouldRun = false;
        nunchuckBeatControl.Reset();
    }
    ScreenFader::Instance().Fade(1.0f, 0.0f);
    effectFader.Reset();
    preparationTimer = preparationTime;
    soundTimer = 0.0f;
    nextBeatTime = TICK_INTERVAL;
    soundCount = 0;
    nunchukRaised = false;
    Hud::Instance().HideGesture(true);
    Hud::Instance().HideGesture(false);
}

void ShadowRitualTrigger::UpdateIdle()
{
    Player* player = Player::singletonPointer;
    // A player who is in a context action already cannot start the ritual.
    if (!startMinigame || player == nullptr ||
        player->stateMachine->currentState == PlayerStateMachine::STATE_CONTEXTACTION)
        return;
    // With the remote alone the ritual starts by itself and comes back until it has succeeded
    // once. With both hands it waits for A and may be played again after a success.
    if (useOnlyWiimote)
    {
        if (!wasSuccessfulOnce)
            SetState(STATE_SWITCHTOCONTEXT);
        return;
    }
    Hud::Instance().DisplayAButton(TextManager::Instance().GetText(PROMPT_TEXT_ID, 0), 0.0f, false);
    if (InputController::Instance().ReadInput(MinigameSupport::INPUT_A_PRESSED, 0) != 0.0f)
        SetState(STATE_SWITCHTOCONTEXT);
}

void ShadowRitualTrigger::SwitchToContext()
{
    startedContextAction = true;
    noobTimer = 0.0f;
    if (Player* player = Player::singletonPointer)
    {
        player->EnterContextActionState(false);
        if (player->animationController != nullptr)
            player->animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, false);
    }
    soundTimer = 0.0f;
    nextBeatTime = TICK_INTERVAL;
    wiimoteBeatControl.Start(beatsPerMinuteWM, allowedErrorWM);
    if (!useOnlyWiimote)
        nunchuckBeatControl.Start(beatsPerMinuteNC, allowedErrorNC);
    preparationTimer = preparationTime;
    wasSuccessful = false;
    playerMadeIt = false;
    nunchukRaised = false;
    remoteInRhythm = false;
    VisualFxSensing::Instance().enableManualFading = true;
    SendMinigameEvent(MinigameSupport::MINIGAME_STARTED);
    effectFader.SetFade(0.0f);
    // Kept for SwitchFromContext, because UpdateVisuals overwrites the motion blur in each frame.
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
        originalIntensity = parameters->local->motionBlurIntensity.GetValue();
    // The events are missing when the run began without an enter event, which is where Create is
    // otherwise called.
    if (!soundsCreated)
        Create();
    Hud::Instance().ShowGesture(GESTURETYPE_ROTATING_REMOTE, true);
    endNow = false;
    SetState(STATE_ACTION);
}

void ShadowRitualTrigger::UpdateInput(float)
{
    InputController& input = InputController::Instance();
    const float x = input.ReadInput(MinigameSupport::INPUT_REMOTE_CIRCLE_X, 0);
    const float y = input.ReadInput(MinigameSupport::INPUT_REMOTE_CIRCLE_Y, 0);
    const float n = input.ReadInput(MinigameSupport::INPUT_NUNCHUK_ACCELERATION_Y, 0);
    // Only this difference is used, so timer does not have to restart with each run.
    const float sinceSwitch = timer - lastSwitchTimeWM;
    if (sinceSwitch >= WHOOSH_PITCH_TIME)
        pitchForWhoosh = false;
    // Reduced to signs, +1 or -1 and not 0, so that a comparison picks out a quadrant: sx > sy
    // means x is positive and y negative, sy > sx the opposite. A full circle passes through both
    // quadrants, and side remembers which of them came last.
    const float sx = std::copysign(1.0f, x);
    const float sy = std::copysign(1.0f, y);
    const bool flips = side ? (sinceSwitch > MIN_HALF_TURN_TIME && sy > sx) : sx > sy;
    if (flips)
    {
        lastSwitchTimeWM = timer;
        side = !side;
        // Of the two flips in a circle only this one is a beat, so one full turn counts once.
        if (side)
        {
            pitchForWhoosh = true;
            wiimoteBeatControl.OnBeat();
        }
    }
    if (useOnlyWiimote)
        return;
    // A strike is the frame the Nunchuk rises to the level, not every frame it stays there.
    const bool raised = n >= NUNCHUK_STRIKE;
    if (raised && !nunchukRaised)
    {
        nunchuckBeatControl.OnBeat();
        Note(String::Create("Nunchuk struck at %.2f s, %s", static_cast<double>(nunchuckBeatControl.timer),
                            nunchuckBeatControl.isInRhythm ? "on the beat" : "off the beat"));
        SoundEngine::Instance().PlayEvent(bellSoundName.c_str(), PlayerPosition());
        // Left for UpdateProgress, which pays out progress at strikes when both hands are used.
        if (!playerMadeIt)
            bellThisFrame = true;
    }
    nunchukRaised = raised;
}

// A line stays for 1 s plus 0.1 s for each byte of its text: 40 give 5 s. A null text counts as 0.
void ShadowRitualTrigger::ShowHint(int textId)
{
    const char* text = TextManager::Instance().GetText(textId, 0);
    const float characters = text != nullptr ? static_cast<float>(std::strlen(text)) : 0.0f;
    InnerMonologue::Instance().DisplaySingleLine(textId, HINT_SECONDS_PER_CHARACTER * characters + 1.0f, false,
                                                 HINT_DUCKING);
}

// With 20 s needed, the first hint comes above 2 s of progress and the second above 10 s. The
// third is armed above 5 s and shown when progress is down to 2 s or less, so a player who did not
// get that far does not see it.
void ShadowRitualTrigger::UpdateHints()
{
    const float share = timeInRhythm / secondsInRhythmNeeded;
    if (share > HINT_FIRST_SHARE && !firstLinePlayed)
    {
        ShowHint(HINT_STARTED_TEXT_ID);
        firstLinePlayed = true;
    }
    if (share > HINT_HALF_SHARE && !secondLinePlayed)
    {
        ShowHint(HINT_HALF_TEXT_ID);
        secondLinePlayed = true;
    }
    if (share > HINT_ARM_THIRD_SHARE)
        shouldPlayThirdLine = true;
    if (shouldPlayThirdLine && share <= HINT_FIRST_SHARE && !thirdLinePlayed)
    {
        ShowHint(HINT_FELL_BACK_TEXT_ID);
        thirdLinePlayed = true;
    }
}

void ShadowRitualTrigger::UpdateTicks(float dt)
{
    soundTimer += dt;
    if (soundTimer >= nextBeatTime)
    {
        // Moves on from the planned time and not from soundTimer, so late frames do not add up:
        // with an interval of 1 s, a tick at 1.02 s leaves the next one at 2 s.
        nextBeatTime += TICK_INTERVAL;
        ++soundCount;
        SoundEngine& engine = SoundEngine::Instance();
        if (soundCount == TICKS_PER_CYCLE)
        {
            if (!useOnlyWiimote)
                engine.PlayEvent(CYCLE_BELL_SOUND, PlayerPosition());
            // Full progress set here lets UpdateAction complete the ritual in this same frame.
            if (endNow)
                timeInRhythm = secondsInRhythmNeeded;
            soundCount = 0;
        }
        engine.PlayEvent(prayerWheelWhooshSoundName.c_str(), PlayerPosition());
        // Looked at only on the last tick before a cycle ends. A player who makes it after this
        // tick therefore plays on through the whole next cycle.
        if (soundCount == TICKS_PER_CYCLE - 1 && playerMadeIt)
            endNow = true;
    }
    else if (nextBeatTime - soundTimer <= IN_SYNC_SILENCE && prayerWheelInSyncSound != nullptr)
        prayerWheelInSyncSound->Stop(true);
}

// In rhythm progress grows, and with both controls out of rhythm it shrinks by outOfSyncFactor for
// each second, down to 0. With only one of two hands in rhythm it stands still. Once playerMadeIt
// is set nothing is lost any more.
void ShadowRitualTrigger::UpdateProgress(float dt, bool tooLong)
{
    // Nothing is gained or lost while the player is still preparing.
    if (preparationTimer > 0.0f)
    {
        preparationTimer -= dt;
        return;
    }
    const bool wm = wiimoteBeatControl.isInRhythm;
    const bool nc = nunchuckBeatControl.isInRhythm;
    // Being at it for too long counts as being in rhythm, so a struggling player is carried to the
    // end.
    if ((wm && (nc || useOnlyWiimote)) || inSyncCheat || tooLong)
    {
        if (useOnlyWiimote)
            timeInRhythm += dt;
        else if ((bellThisFrame || tooLong) && !playerMadeIt)
        {
            bellThisFrame = false;
            // Pays out the time since the last strike, but at least 1 s: strikes 2.5 s apart add
            // 2.5 s, and one after 0.6 s adds 1 s. Past PATIENCE_TIME no strike is needed, so each
            // frame adds at least 1 s until the ritual is made.
            timeInRhythm += std::max(timeSinceLastBell, 1.0f);
            timeSinceLastBell = 0.0f;
            Note(String::Create("in rhythm, progress %.2f of %.2f s", static_cast<double>(timeInRhythm),
                                static_cast<double>(secondsInRhythmNeeded)));
        }
        else
            timeSinceLastBell += dt;
    }
    else if (!wm && !nc && !playerMadeIt)
        timeInRhythm = std::max(0.0f, timeInRhythm - dt * outOfSyncFactor);
    // Time spent out of the Nunchuk's rhythm must not be paid out by the next strike.
    if (!nc)
        timeSinceLastBell = 0.0f;
}

void ShadowRitualTrigger::UpdateSound()
{
    // Outside MODE_BPM there is no tempo to play; -1 lies below the audible minimum and silences
    // the wheel.
    const int tempo = wiimoteBeatControl.myMode == BeatControl::MODE_BPM ? wiimoteBeatControl.smoothed : -1;
    if (tempo <= MIN_AUDIBLE_TEMPO)
    {
        StopIfPlaying(prayerWheelSound);
        return;
    }
    StartIfSilent(prayerWheelSound);
    if (prayerWheelSound != nullptr)
        prayerWheelSound->SetPitch(pitchForWhoosh ? 1.0f : std::min(static_cast<float>(tempo) / FULL_PITCH_TEMPO, 1.0f));
    if (!wiimoteBeatControl.isInRhythm)
    {
        StopIfPlaying(prayerWheelInSyncSound);
        return;
    }
    StartIfSilent(prayerWheelInSyncSound);
    if (prayerWheelInSyncSound != nullptr)
    {
        const float off = std::fabs(static_cast<float>(tempo - beatsPerMinuteWM));
        // With a target of 60 and an allowed error of 20, a tempo of 70 gives a volume of 0.5. An
        // allowed error of 0 is treated apart to avoid dividing by it: full volume at the exact
        // tempo and silence otherwise.
        const float volume = allowedErrorWM > 0.0f ? 1.0f - off / allowedErrorWM : (off == 0.0f ? 1.0f : 0.0f);
        prayerWheelInSyncSound->SetVolume(Math::Clamp(volume, 0.0f, 1.0f));
    }
}

void ShadowRitualTrigger::UpdateVisuals(float dt)
{
    effectFader.FadeTo(Math::Clamp(timeInRhythm / secondsInRhythmNeeded, 0.0f, 1.0f), EFFECT_FADE_TIME);
    effectFader.Update(dt);
    const float amount = effectFader.GetValue();
    ScreenFader::Instance().Fade(1.0f - amount, 0.0f);
    VisualFxSensing::Instance().SetFadeAmount(amount);
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
        parameters->SetMotionBlurIntensity(amount, 0.0f);
}

// The order matters: beats go in before the controls are updated, the controls before progress is
// judged, and progress before sound and picture show it. UpdateTicks can fill the progress, so it
// has to run before the test for success.
void ShadowRitualTrigger::UpdateAction(float dt)
{
    noobTimer += dt;
    const bool tooLong = noobTimer > PATIENCE_TIME;
    timer += dt;
    UpdateInput(dt);
    if (useOnlyWiimote && !tooLong)
        UpdateHints();
    UpdateTicks(dt);
    wiimoteBeatControl.Update(dt);
    if (!useOnlyWiimote)
        nunchuckBeatControl.Update(dt);
    // Noted at a change only, which keeps the account from getting a line in each frame.
    if (wiimoteBeatControl.isInRhythm != remoteInRhythm)
    {
        remoteInRhythm = wiimoteBeatControl.isInRhythm;
        Note(String::Create("the Wii Remote %s at %d turns a minute", remoteInRhythm ? "in rhythm" : "out of rhythm",
                            wiimoteBeatControl.smoothed));
    }
    UpdateProgress(dt, tooLong);
    UpdateSound();
    UpdateVisuals(dt);
    // Must come before the hold below, which would push full progress back to 95 percent. Setting
    // it to 0 also keeps that hold from applying in this frame.
    if (timeInRhythm >= secondsInRhythmNeeded && playerMadeIt)
    {
        timeInRhythm = 0.0f;
        wasSuccessful = true;
        SetState(STATE_SWITCHFROMCONTEXT);
    }
    if (timeInRhythm >= MADE_IT_SHARE * secondsInRhythmNeeded)
    {
        if (!playerMadeIt)
            Note("made it: the progress held until the cycle ends");
        playerMadeIt = true;
        timeInRhythm = HELD_SHARE * secondsInRhythmNeeded;
        Hud::Instance().HideGesture(true);
        Hud::Instance().HideGesture(false);
    }
    if (!startMinigame)
        SetState(STATE_SWITCHFROMCONTEXT);
}

void ShadowRitualTrigger::SwitchFromContext()
{
    startedContextAction = false;
    // The sounds are faded and not released, so the next run can use the same events.
    for (SoundEvent* sound : {prayerWheelSound, prayerWheelInSyncSound})
        if (sound != nullptr && sound->IsPlaying())
            sound->FadeOut(SOUND_FADE_OUT_TIME);
    ScreenFader::Instance().Fade(1.0f, 0.0f);
    if (Player* player = Player::singletonPointer)
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    wiimoteBeatControl.Reset();
    if (!useOnlyWiimote)
        nunchuckBeatControl.Reset();
    soundTimer = 0.0f;
    nextBeatTime = TICK_INTERVAL;
    soundCount = 0;
    timeInRhythm = 0.0f;
    VisualFxSensing& sensing = VisualFxSensing::Instance();
    // The amount goes back to 0 while manual fading is still on, and the switch set by
    // SwitchToContext is undone after that.
    sensing.SetFadeAmount(0.0f);
    sensing.enableManualFading = false;
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
        parameters->SetMotionBlurIntensity(originalIntensity, 0.0f);
    // wasSuccessful is set only when a cycle completed the ritual, so leaving early reports a
    // failure. It belongs to one run and is cleared before the end event, while wasSuccessfulOnce
    // lasts until Reset.
    if (wasSuccessful)
    {
        SendMinigameEvent(MinigameSupport::MINIGAME_SUCCEEDED);
        wasSuccessfulOnce = true;
    }
    else
        SendMinigameEvent(MinigameSupport::MINIGAME_FAILED);
    wasSuccessful = false;
    SendMinigameEvent(MinigameSupport::MINIGAME_ENDED);
    SetState(STATE_IDLE);
}

void ShadowRitualTrigger::Render2d() const
{
    if (!debugRender2d || !startedContextAction)
        return;
    nunchuckBeatControl.Render2d();
    wiimoteBeatControl.Render2d();
    ::Render2d& render = ::Render2d::Instance();
    render.RenderBox(FRect(PROGRESS_BAR_X, PROGRESS_BAR_Y, PROGRESS_BAR_WIDTH, PROGRESS_BAR_HEIGHT), Color::BLACK, true);
    // The green bar is drawn over the black one: at 5 s of 20 s it covers a quarter of the width.
    const float share = timeInRhythm / secondsInRhythmNeeded;
    render.RenderBox(FRect(PROGRESS_BAR_X, PROGRESS_BAR_Y, PROGRESS_BAR_WIDTH * share, PROGRESS_BAR_HEIGHT),
                     Color::GREEN, true);
}
