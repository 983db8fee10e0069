#pragma once
// The Wii Remotes (with Nunchuk) as the game sees them: once per frame each
// of the four controllers is probed and its samples read; the newest sample
// answers the readers. Also keeps the pointer and stick positions of this and
// the previous frame and runs the rumble motors. The motor calls may come from
// the rumble alarm's interrupt context; everything else runs on the main thread.
// The header stays free of the console's headers: the samples are kept as the
// console library's status records behind a forward declaration.

#include "Library/Base/Singleton.h"

#include <cstdint>
#include <memory>

struct KPADStatus;

class WiiInput : public Singleton<WiiInput>
{
public:
    static constexpr int MAX_CONTROLLERS = 4;
    static constexpr int MAX_SAMPLES = 16;
    // Frames a controller must answer before its connection counts as done.
    static constexpr int CONNECTION_FRAMES = 3;

    WiiInput();
    ~WiiInput() override;

    // Once: registers the allocator, starts the controller library and sets up
    // aiming for each controller. Calling it again after Exit starts afresh.
    void Init();
    // Shuts the controller library down if it was started.
    void Exit();
    // Probes and reads every controller; runs the motors' timers down by dt.
    void Update(float dt);

    // Readers of the newest sample of controller i. A bad index reads 0
    // (outputs left as they are).
    uint32_t GetButtons(int i) const;
    uint32_t GetButtonsTriggered(int i) const;
    uint32_t GetButtonsReleased(int i) const;
    // Wii Remote acceleration in g.
    void GetAcceleration(int i, float& x, float& y, float& z) const;
    // Nunchuk acceleration in g: 0 when the sample carries no Nunchuk data;
    // outputs untouched when the sample carries an error.
    void GetNunchukAcceleration(int i, float& x, float& y, float& z) const;
    // Pointer position, -1..1, and previous minus current position.
    void GetAimPosition(int i, float& x, float& y) const;
    void GetAimDelta(int i, float& x, float& y) const;
    // Nunchuk stick, -1..1, of this and of the previous frame.
    void GetStickPosition(int i, float& x, float& y) const;
    void GetStickLastPosition(int i, float& x, float& y) const;
    uint32_t GetDeviceType(int i) const;
    // The k-th sample of the last read of controller i (0 newest); null for an
    // index outside the controllers or the 16 samples.
    const KPADStatus* GetKPADStatusRaw(int i, int k) const;
    // Samples the last read delivered.
    int GetReadCount(int i) const;
    int32_t GetProbeResultRaw(int i) const;

    // Pointer sensing: switched only when it changes.
    void EnableDPD(int i, bool enable);
    bool IsDPDEnabled(int i) const;
    void EnableAimMode(int i, bool enable);

    // Runs the motor for the given seconds (switching it on if it is off).
    void StartMotor(int i, float seconds);
    // Stops the motor (switching it off if it is on).
    void StopMotor(int i);
    bool IsMotorStarted(int i) const;
    float GetMotorRunningTime(int i) const;

    bool IsPadConnectionDone(int i) const;
    int GetPadConnected(int i) const;
    int GetMaxControllers() const { return MAX_CONTROLLERS; }
    void SetMaxActiveControllers(int count) { maxActiveControllers = count; }
    int GetMaxActiveControllers() const { return maxActiveControllers; }
    int GetActiveControllerCount() const { return activeControllerCount; }
    bool IsInitialized() const { return isInitialized; }

    bool IsSpeakerEnabled(int i) const;
    // The speaker volume setting (0-127) as 0..1.
    float GetSpeakerVolume() const;

    // The controller library's memory: taken from MEM2, never given back
    // (its buffers live for the whole run).
    static void* PadAlloc(uint32_t size);
    static int32_t PadFree(void* block);

private:
    struct Position
    {
        float x = 0.0f;
        float y = 0.0f;
    };
    struct TrackedPosition
    {
        Position current;
        Position previous;
    };

    static bool ValidIndex(int i) { return i >= 0 && i < MAX_CONTROLLERS; }
    const KPADStatus& Newest(int i) const;
    void ResetState();

    bool isInitialized = false;
    bool pointerEnabled[MAX_CONTROLLERS];
    int reads[MAX_CONTROLLERS];
    int32_t probeResults[MAX_CONTROLLERS];
    uint32_t padType[MAX_CONTROLLERS];
    std::unique_ptr<KPADStatus[]> pads; // MAX_CONTROLLERS x MAX_SAMPLES, newest first
    int padConnected[MAX_CONTROLLERS];
    bool isMotorStarted[MAX_CONTROLLERS];
    float motorRunningTime[MAX_CONTROLLERS];
    TrackedPosition aim[MAX_CONTROLLERS];
    TrackedPosition stick[MAX_CONTROLLERS];
    int maxActiveControllers = MAX_CONTROLLERS;
    int activeControllerCount = 0;
};
