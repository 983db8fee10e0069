#pragma once
// Rumble: named patterns of pulse-and-pause sets played on a player's Wii
// Remote motor, once or looped. A periodic alarm ticks every updateFrequence
// seconds, independent of the frame rate, advances every active pattern and
// switches the motor. The tick runs in the alarm's interrupt context; one
// lock (interrupts disabled) guards the active slots, the motor state and
// the enable flag against the main thread.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/String.h"

#include <vector>

class Serializer;
struct OSAlarm;

// One set of a pattern: the motor is on for `pulse`, off for `pause`, and so
// on for `time` seconds before the next set.
struct RumblePulsePause
{
    float pulse = 0.0f;
    float pause = 0.0f;
    float time = 0.0f;
};

struct RumbleConfig
{
    String name;
    std::vector<RumblePulsePause> pulseSet;
    float time = 0.0f; // total seconds
};

struct ActiveRumble
{
    RumbleConfig* config = nullptr; // null: a free slot
    int player = 0;
    float currentTime = 0.0f;    // seconds since the start or the last loop
    float currentSetTime = 0.0f; // seconds in the current set
    int currentPulseSet = 0;
    bool isLooped = false;
};

class ForceFeedback : public Singleton<ForceFeedback>, public Object
{
public:
    static constexpr int PLAYER_COUNT = 1;
    static constexpr int MAX_ACTIVE_RUMBLES = 10;
    // Seconds between ticks and the time step of each tick.
    static float updateFrequence;

    ForceFeedback();
    ~ForceFeedback() override;

    // One default pattern "Unknown", ten free slots, and the alarm running.
    void Init();
    void Exit();

    void PlayRumble(const char* name, int player, bool looped);
    // Plays only if the pattern is not already active for the player.
    void PlaySingularRumble(const char* name, int player, bool looped);
    // Lets the next tick free the pattern's slot.
    void StopRumble(const char* name, int player);
    void ResetRumbles();

    void Enable(bool enable);
    void DisableUntilUpdate();
    // Once per frame: re-enables after DisableUntilUpdate.
    void Update(float dt);

    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // One tick of dt seconds (the alarm passes updateFrequence).
    void DoUpdate(float dt);

    bool IsInitialised() const { return isInitialised; }
    bool IsEnabled() const;
    bool IsDisabledUntilUpdate() const { return isDisabledUntilUpdate; }
    bool GetRumbleStatus(int player) const;
    // Host additions for tests: a copy of a slot, and the number of used slots.
    ActiveRumble GetActiveRumble(int slot) const;
    int GetActiveRumbleCount() const;

    std::vector<RumbleConfig> rumbleConfigs;
    int rumbleEffectToTest = 0;

private:
    // Interrupts disabled for the scope (nestable).
    class SlotLock
    {
    public:
        SlotLock();
        ~SlotLock();
        SlotLock(const SlotLock&) = delete;
        SlotLock& operator=(const SlotLock&) = delete;

    private:
        bool level;
    };

    RumbleConfig* FindRumbleConfig(const char* name);
    ActiveRumble* FindActiveRumble(const char* name, int player);
    ActiveRumble* FindFreeRumble(const char* name, int player);
    void StartRumble(int player);
    void StopRumble(int player);
    // Stops player 0's motor, clears the rumble time and frees every slot.
    void ClearRumbles();
    void StartRumbleAlarm();
    void EndRumbleAlarm();
    static void RumbleAlarmCallBack(OSAlarm* alarm);
    void PlayRumbleTest();

    bool isInitialised = false;
    bool isEnabled = true;
    bool isDisabledUntilUpdate = false;
    float rumbleTime[PLAYER_COUNT] = {};
    bool rumbleStatus[PLAYER_COUNT] = {};
    ActiveRumble activeRumbles[MAX_ACTIVE_RUMBLES];
    OSAlarm* alarm = nullptr;
};
