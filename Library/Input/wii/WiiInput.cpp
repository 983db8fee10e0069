/*
 * Polls the four controllers through the console's KPAD and WPAD libraries and keeps what the
 * readers return. Init has to run before Update, which probes each controller, reads its samples
 * into its own block of the shared array and then, depending on the probe result, updates the
 * positions and the connection count. The readers only look at this stored state, so their answers
 * change from one Update to the next and not in between. Motor state is also touched from
 * interrupt context and is guarded by an interrupt lock.
 */
#include "Library/Input/wii/WiiInput.h"

#include "Console/OS/OS.h"
#include "Console/WPAD/KPAD.h"
#include "Console/WPAD/WPAD.h"
#include "Library/Platform/Platform.h"

#include <cstring>

namespace
{

constexpr float POINTER_PLAY_RADIUS = 0.05f;
constexpr float POINTER_SENSITIVITY = 0.5f;

// Relies on the Nunchuk formats having consecutive values; both ends of the range count.
bool IsNunchukFormat(uint32_t format)
{
    return format >= WPAD_FMT_NUNCHUK && format <= WPAD_FMT_NUNCHUK_ACC_DPD;
}

// Does nothing, because Update finds connections and losses by probing.
void IgnoreConnection(int32_t, int32_t) {}

// The motor state is shared with the rumble alarm, which runs with interrupts
// disabled; the main thread takes the same lock around it.
class InterruptLock
{
public:
    // Keeps the previous interrupt state instead of assuming it was on, so locks can nest:
    // StopMotor takes one inside Update, and interrupts stay off until the outer lock ends.
    InterruptLock() : level(OSDisableInterrupts()) {}
    ~InterruptLock() { OSRestoreInterrupts(level); }
    InterruptLock(const InterruptLock&) = delete;
    InterruptLock& operator=(const InterruptLock&) = delete;

private:
    bool level;
};

} // namespace

WiiInput::WiiInput() : pads(new KPADStatus[MAX_CONTROLLERS * MAX_SAMPLES])
{
    ResetState();
}

WiiInput::~WiiInput() = default;

// Also sets the values that later calls compare against: pointerEnabled starts as true, so
// EnableDPD(i, true) right after a reset sends nothing.
void WiiInput::ResetState()
{
    std::memset(static_cast<void*>(pads.get()), 0, sizeof(KPADStatus) * MAX_CONTROLLERS * MAX_SAMPLES);
    for (int i = 0; i < MAX_CONTROLLERS; ++i)
    {
        pointerEnabled[i] = true;
        reads[i] = 0;
        probeResults[i] = WPAD_ERR_NO_CONTROLLER;
        padType[i] = WPAD_DEV_NOT_FOUND;
        padConnected[i] = 0;
        aim[i] = TrackedPosition();
        stick[i] = TrackedPosition();
    }
    InterruptLock lock;
    for (int i = 0; i < MAX_CONTROLLERS; ++i)
    {
        isMotorStarted[i] = false;
        motorRunningTime[i] = 0.0f;
    }
}

void WiiInput::Init()
{
    if (isInitialized)
        return;
    ResetState();
    // Registered before KPADInit so that the library's start-up allocations already go through
    // PadAlloc.
    WPADRegisterAllocator(&WiiInput::PadAlloc, &WiiInput::PadFree);
    KPADInit();
    for (int i = 0; i < MAX_CONTROLLERS; ++i)
    {
        WPADSetConnectCallback(i, &IgnoreConnection);
        KPADEnableAimingMode(i);
        KPADSetPosParam(i, POINTER_PLAY_RADIUS, POINTER_SENSITIVITY);
    }
    // Any lower limit set before Init is replaced here, so SetMaxActiveControllers belongs after
    // it.
    maxActiveControllers = MAX_CONTROLLERS;
    isInitialized = true;
}

void WiiInput::Exit()
{
    if (!isInitialized)
        return;
    KPADShutdown();
    // Nothing read before the shutdown is seen as pressed by a later update
    // (the loading screen's home-button icon updates the input on its own).
    ResetState();
    isInitialized = false;
}

void WiiInput::Update(float dt)
{
    // The alarms of the loading and logo screens read the controllers too
    // (for the home-button icon), possibly while a draw thread is inside here.
    InterruptLock lock;
    // Starts at four and loses one for each controller the probe reports missing: two missing
    // leave 2. Busy controllers and failed transfers still count as active.
    activeControllerCount = MAX_CONTROLLERS;
    for (int i = 0; i < MAX_CONTROLLERS; ++i)
    {
        KPADStatus* samples = &pads[i * MAX_SAMPLES];
        uint32_t type = WPAD_DEV_NOT_FOUND;
        probeResults[i] = WPADProbe(i, &type);
        padType[i] = type;
        reads[i] = KPADRead(i, samples, MAX_SAMPLES);

        switch (probeResults[i])
        {
        case WPAD_ERR_BUSY:
        {
            // A busy controller reads as no buttons and no movement this frame.
            const uint8_t devType = samples[0].devType;
            // The device type and error survive the clearing, since GetNunchukAcceleration decides
            // by the error. The aim and stick positions are not moved in this case.
            const int8_t error = samples[0].error;
            std::memset(static_cast<void*>(&samples[0]), 0, sizeof(KPADStatus));
            samples[0].devType = devType;
            samples[0].error = error;
            break;
        }
        case WPAD_ERR_TRANSFER:
            break;
        case WPAD_ERR_NO_CONTROLLER:
            // A lost controller starts its connection count again from 0.
            padConnected[i] = 0;
            --activeControllerCount;
            break;
        default:
            if (probeResults[i] == WPAD_ERR_NONE)
            {
                const KPADStatus& newest = samples[0];
                // The old position is saved before it is overwritten, and only after a probe
                // without error, so previous and current come from the last two good updates.
                aim[i].previous = aim[i].current;
                aim[i].current = Position{newest.pos.x, newest.pos.y};
                stick[i].previous = stick[i].current;
                stick[i].current = IsNunchukFormat(newest.dataFormat)
                                       ? Position{newest.nunchuk.stick.x, newest.nunchuk.stick.y}
                                       : Position{};
            }
            // The count climbs 1, 2, 3 and then stays there, as CONNECTION_FRAMES is 3.
            if (!IsPadConnectionDone(i))
                ++padConnected[i];
            // With a limit of 2, controllers 2 and 3 are disconnected whenever they answer.
            if (i >= maxActiveControllers)
                WPADDisconnect(i);
            break;
        }

        if (isMotorStarted[i])
        {
            // A motor started for 0.1 seconds with a dt of 0.04 has 0.06, then 0.02, then -0.02
            // left, so the third Update stops it.
            motorRunningTime[i] -= dt;
            if (motorRunningTime[i] <= 0.0f)
                StopMotor(i);
        }
    }
}

// Each controller owns 16 entries in a row, so controller 1 starts at entry 16. The index is not
// checked here; callers do that first.
const KPADStatus& WiiInput::Newest(int i) const
{
    return pads[i * MAX_SAMPLES];
}

uint32_t WiiInput::GetButtons(int i) const
{
    return ValidIndex(i) ? Newest(i).hold : 0;
}

uint32_t WiiInput::GetButtonsTriggered(int i) const
{
    return ValidIndex(i) ? Newest(i).trigger : 0;
}

uint32_t WiiInput::GetButtonsReleased(int i) const
{
    return ValidIndex(i) ? Newest(i).release : 0;
}

void WiiInput::GetAcceleration(int i, float& x, float& y, float& z) const
{
    if (!ValidIndex(i))
        return;
    const KPADStatus& s = Newest(i);
    x = s.acc.x;
    y = s.acc.y;
    z = s.acc.z;
}

void WiiInput::GetNunchukAcceleration(int i, float& x, float& y, float& z) const
{
    if (!ValidIndex(i))
        return;
    const KPADStatus& s = Newest(i);
    // The error is tested before the format, so a failed sample keeps the caller's old values
    // instead of turning them into 0. Callers should initialise their outputs.
    if (s.error != WPAD_ERR_NONE)
        return;
    if (!IsNunchukFormat(s.dataFormat))
    {
        x = y = z = 0.0f;
        return;
    }
    x = s.nunchuk.acc.x;
    y = s.nunchuk.acc.y;
    z = s.nunchuk.acc.z;
}

void WiiInput::GetAimPosition(int i, float& x, float& y) const
{
    if (!ValidIndex(i))
        return;
    x = aim[i].current.x;
    y = aim[i].current.y;
}

// Moving from 0.25 to 0.5 gives -0.25, the opposite sign of the movement.
void WiiInput::GetAimDelta(int i, float& x, float& y) const
{
    if (!ValidIndex(i))
        return;
    x = aim[i].previous.x - aim[i].current.x;
    y = aim[i].previous.y - aim[i].current.y;
}

void WiiInput::GetStickPosition(int i, float& x, float& y) const
{
    if (!ValidIndex(i))
        return;
    x = stick[i].current.x;
    y = stick[i].current.y;
}

void WiiInput::GetStickLastPosition(int i, float& x, float& y) const
{
    if (!ValidIndex(i))
        return;
    x = stick[i].previous.x;
    y = stick[i].previous.y;
}

uint32_t WiiInput::GetDeviceType(int i) const
{
    return ValidIndex(i) ? padType[i] : WPAD_DEV_NOT_FOUND;
}

// The index is checked against the array size and not the read count, so use GetReadCount to stay
// within the last read. The pointer leads into the shared array, which the next Update overwrites.
const KPADStatus* WiiInput::GetKPADStatusRaw(int i, int k) const
{
    if (!ValidIndex(i) || k < 0 || k >= MAX_SAMPLES)
        return nullptr;
    return &pads[i * MAX_SAMPLES + k];
}

int WiiInput::GetReadCount(int i) const
{
    return ValidIndex(i) ? reads[i] : 0;
}

int32_t WiiInput::GetProbeResultRaw(int i) const
{
    return ValidIndex(i) ? probeResults[i] : WPAD_ERR_NO_CONTROLLER;
}

void WiiInput::EnableDPD(int i, bool enable)
{
    if (!ValidIndex(i) || pointerEnabled[i] == enable)
        return;
    if (enable)
        KPADEnableDPD(i);
    else
        KPADDisableDPD(i);
    pointerEnabled[i] = enable;
}

bool WiiInput::IsDPDEnabled(int i) const
{
    return ValidIndex(i) && pointerEnabled[i];
}

// Keeps no record of the mode, so each call with a valid index reaches the library.
void WiiInput::EnableAimMode(int i, bool enable)
{
    if (!ValidIndex(i))
        return;
    if (enable)
        KPADEnableAimingMode(i);
    else
        KPADDisableAimingMode(i);
}

void WiiInput::StartMotor(int i, float seconds)
{
    if (!ValidIndex(i))
        return;
    InterruptLock lock;
    // The new time replaces the rest of the old one: 0.5 seconds left and a call with 0.2 leave
    // 0.2. The motor command is sent only if the motor was off.
    motorRunningTime[i] = seconds;
    if (!isMotorStarted[i])
    {
        WPADControlMotor(i, WPAD_MOTOR_RUMBLE);
        isMotorStarted[i] = true;
    }
}

void WiiInput::StopMotor(int i)
{
    if (!ValidIndex(i))
        return;
    // Time and flag change together under the lock, so the interrupt side cannot see one without
    // the other.
    InterruptLock lock;
    motorRunningTime[i] = 0.0f;
    if (isMotorStarted[i])
    {
        WPADControlMotor(i, WPAD_MOTOR_STOP);
        isMotorStarted[i] = false;
    }
}

bool WiiInput::IsMotorStarted(int i) const
{
    if (!ValidIndex(i))
        return false;
    InterruptLock lock;
    return isMotorStarted[i];
}

float WiiInput::GetMotorRunningTime(int i) const
{
    if (!ValidIndex(i))
        return 0.0f;
    InterruptLock lock;
    return motorRunningTime[i];
}

bool WiiInput::IsPadConnectionDone(int i) const
{
    return ValidIndex(i) && padConnected[i] >= CONNECTION_FRAMES;
}

int WiiInput::GetPadConnected(int i) const
{
    return ValidIndex(i) ? padConnected[i] : 0;
}

bool WiiInput::IsSpeakerEnabled(int i) const
{
    return ValidIndex(i) && WPADIsSpeakerEnabled(i);
}

float WiiInput::GetSpeakerVolume() const
{
    // Both values become floats before the division; an integer division would give 0 for each
    // setting below the maximum.
    return static_cast<float>(WPADGetSpeakerVolume()) / static_cast<float>(WPAD_SPEAKER_VOLUME_MAX);
}

void* WiiInput::PadAlloc(uint32_t size)
{
    // The hint applies to this allocation only and is removed before returning.
    PushHint(HEAPHINT_MEM2);
    void* block = MemoryAlloc(size);
    PopHint();
    return block;
}

int32_t WiiInput::PadFree(void*)
{
    return 1;
}
