#pragma once
// The rhythm ritual: inside the volume the player swings the remote in
// circles at a steady tempo and, with two controllers, strikes the Nunchuk
// on a slow fixed beat. While he keeps the rhythm a progress grows, the world
// darkens and the sensing view and motion blur rise with it; a tick every
// half second in cycles of eight marks the ritual, which completes on a
// cycle's end once the progress reached 90 %. Leaving the volume fails it.

#include "Game/GameElements/Triggers/BeatControl.h"
#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Sound/SoundPreloadModule.h"
#include "Library/Util/Fader.h"
#include "Library/Util/StateMachine.h"
#include "Library/Util/String.h"

class SoundEvent;

class ShadowRitualTrigger : public TriggerElement, public StateMachine, public AnimationSyncListener
{
public:
    enum MinigameState
    {
        STATE_IDLE = 1,
        STATE_SWITCHTOCONTEXT = 2,
        STATE_PREPARE = 3,
        STATE_ACTION = 4,
        STATE_FINISH = 5,
        STATE_SWITCHFROMCONTEXT = 6,
    };

    static constexpr int PROMPT_TEXT_ID = 1230;
    // Hint lines of the one-controller form: early progress, half way, fallen back.
    static constexpr int HINT_STARTED_TEXT_ID = 111690;
    static constexpr int HINT_HALF_TEXT_ID = 111680;
    static constexpr int HINT_FELL_BACK_TEXT_ID = 111700;
    static constexpr float TICK_INTERVAL = 0.5f;
    static constexpr int TICKS_PER_CYCLE = 8;
    // After this long in the ritual the player counts as in rhythm.
    static constexpr float PATIENCE_TIME = 180.0f;
    static constexpr float NUNCHUK_STRIKE = 1.1f;
    static constexpr const char* CYCLE_BELL_SOUND = "ZAV_01/lvl_shadow/mg_shadow_ritual/Player_Bell_01";

    ShadowRitualTrigger();
    ~ShadowRitualTrigger() override;

    const char* GetClassName() const override { return "ShadowRitualTrigger"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override { TriggerShape::Render(); }
    void Update(float deltaTime) override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;
    unsigned GetNumPositionableSubObjects() const override { return 1; }
    void Notify(AnimationSyncPoint*, AnimationSyncPointInfo*) override {}

    void Create();
    void Destroy();
    unsigned GetState() const { return currentState; }
    // A diagnostic overlay while the ritual runs: the beat controls' own
    // overlays, then the progress as a green bar over a black one. Only with
    // `debugRender2d`, which play never sets.
    void Render2d() const;

    static inline bool debugRender2d = false;
    static constexpr float PROGRESS_BAR_X = 50.0f;
    static constexpr float PROGRESS_BAR_Y = 136.0f;
    static constexpr float PROGRESS_BAR_WIDTH = 100.0f;
    static constexpr float PROGRESS_BAR_HEIGHT = 10.0f;

    MinigameState currentState = STATE_IDLE;
    BeatControl nunchuckBeatControl{BeatControl::MODE_BEAT_ON_TIME};
    BeatControl wiimoteBeatControl{BeatControl::MODE_BPM};
    bool startMinigame = false;
    bool startedContextAction = false;
    bool useOnlyWiimote = false;
    bool wasSuccessful = false;
    bool pitchForWhoosh = false;
    bool side = false;
    bool bellThisFrame = false;
    bool playerMadeIt = false;
    float timer = 0.0f;
    float timeInRhythm = 0.0f;
    float lastSwitchTimeWM = 0.0f;
    float secondsInRhythmNeeded = 10.0f;
    float allowedErrorWM = 8.0f;
    float allowedErrorNC = 0.3f;
    float fadeAmountToStartScreenFade = 0.8f;
    float preparationTime = 10.0f;
    float preparationTimer = 0.0f;
    float outOfSyncFactor = 1.0f;
    float originalIntensity = 0.0f;
    float timeSinceLastBell = 0.0f;
    int beatsPerMinuteWM = 120;
    int beatsPerMinuteNC = 15;
    String prayerWheelSoundName{"ZAV_01/lvl_shadow/mg_shadow_ritual/Player_Rattle_01"};
    String prayerWheelInSyncSoundName{"ZAV_01/lvl_shadow/mg_shadow_ritual/Zone"};
    String prayerWheelWhooshSoundName{"ZAV_01/lvl_shadow/mg_shadow_ritual/Monk_Rattle_01"};
    String bellSoundName{"ZAV_01/lvl_shadow/mg_shadow_ritual/Monk_Bell_01"};
    Fader effectFader{1.0f};
    SoundEvent* prayerWheelSound = nullptr;
    SoundEvent* prayerWheelInSyncSound = nullptr;
    SoundPreloadModule preloadModule;
    bool inSyncCheat = false;
    float soundTimer = 0.0f;
    float nextBeatTime = 0.0f;
    int soundCount = 0;
    bool wasSuccessfulOnce = false;
    bool soundsCreated = false;
    bool endNow = false;
    bool firstLinePlayed = false;
    bool secondLinePlayed = false;
    bool thirdLinePlayed = false;
    bool shouldPlayThirdLine = false;
    float noobTimer = 0.0f;
    // The Nunchuk was at the strike level last frame: a held strike counts once.
    bool nunchukRaised = false;
    // The remote's rhythm as the account last gave it.
    bool remoteInRhythm = false;

protected:
    bool States(StateMachineEvent event, unsigned state, float dt) override;
    void DoSetState(unsigned state) override { currentState = static_cast<MinigameState>(state); }
    unsigned DoGetState() const override { return currentState; }
    void SendMinigameEvent(int code);

private:
    void UpdateIdle();
    void SwitchToContext();
    void UpdateInput(float dt);
    void UpdateAction(float dt);
    void UpdateHints();
    void UpdateTicks(float dt);
    void UpdateProgress(float dt, bool tooLong);
    void UpdateSound();
    void UpdateVisuals(float dt);
    void SwitchFromContext();
    void ShowHint(int textId);
    Vector3 PlayerPosition() const;
    void Note(const String& what) const;
};
