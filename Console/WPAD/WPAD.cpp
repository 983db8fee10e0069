/*
 * Simulates four controllers in one static record that two groups of functions share: the host
 * calls set buttons, pointer, accelerations and connections, and the library calls probe, read and
 * configure them. That record is touched only under one non-recursive mutex, so code holding it
 * must not call a public function here. Connection callbacks therefore run after the mutex is
 * released. A read delivers samples only after KPADInit, on a connected channel whose latest probe
 * was not forced. A delivering read also moves the state on: it takes samples off the queue,
 * renews the base for button edges and ends taps.
 */
#include "Console/WPAD/WPAD.h"

#include "Console/WPAD/KPAD.h"
#include "Console/WPAD/WPADHost.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

namespace {

// Only the accelerations are kept per queued sample. Buttons, stick and pointer come from the
// channel when the read happens, not when the sample was queued.
struct QueuedSample
{
    KPADVec3 remoteAcc;
    KPADVec3 nunchukAcc;
};

// Mixes session state with settings. ClearSession resets the buttons, queue, forced probes and
// motor; the format, pointer settings, Nunchuk, callback and counters outlive a reconnect and
// return to these defaults only through WPADHostReset.
struct Channel
{
    bool connected = false;
    bool nunchuk = false;
    uint32_t held = 0;         // what the player holds, C/Z included
    // Stays a subset of `held`: a tap sets a bit in both, while a press or release removes it from
    // here.
    uint32_t tapped = 0;       // released after the next read that delivers samples
    // Stored after the Nunchuk mask, so detaching the Nunchuk while C is held shows up as a
    // release of C in the next read.
    uint32_t lastReadHeld = 0; // buttons of the previous delivering read
    KPADVec2 stick{0.0f, 0.0f};
    KPADVec2 pointer{0.0f, 0.0f};
    bool pointerOn = false;
    // Reported while the pointer is off or sensing is disabled, so the position freezes instead of
    // jumping to the centre.
    KPADVec2 lastValidPos{0.0f, 0.0f};
    KPADVec3 acc{0.0f, 0.0f, 0.0f};
    KPADVec3 nunchukAcc{0.0f, 0.0f, 0.0f};
    std::deque<QueuedSample> queue;
    int32_t forcedResult = WPAD_ERR_NONE;
    int32_t forcedProbes = 0;    // < 0: until cleared
    // Blocks KPADRead until a later probe goes through unforced; using up or clearing
    // `forcedProbes` does not unblock reads by itself.
    bool lastProbeForced = false;
    uint32_t format = WPAD_FMT_CORE_ACC_DPD;
    bool dpd = true;
    bool aiming = false;
    float playRadius = 0.0f;
    float sensitivity = 0.0f;
    bool motor = false;
    uint32_t motorStarts = 0;
    uint32_t disconnects = 0;
    bool speaker = true;
    WPADConnectCallback callback = nullptr;
};

struct State
{
    std::mutex mutex;
    Channel channels[WPAD_MAX_CONTROLLERS];
    bool initialized = false;
    uint32_t samplesPerRead = 1;
    uint8_t speakerVolume = WPAD_SPEAKER_VOLUME_MAX;
    WPADAllocFunc alloc = nullptr;
    WPADFreeFunc free = nullptr;
};

// Built on first use, which C++ makes thread-safe, so calls from other static initialisers also
// find it ready.
State& GetState()
{
    static State state;
    return state;
}

bool ValidChannel(int32_t chan)
{
    return chan >= 0 && chan < WPAD_MAX_CONTROLLERS;
}

float Clamp(float v, float lo, float hi)
{
    // Without this check not-a-number would fall through the comparisons and come out as `lo`, a
    // fully deflected stick. Infinity reads 0 as well, not the limit.
    if (!std::isfinite(v))
        return 0.0f;
    return std::min(hi, std::max(lo, v));
}

// Accelerations beyond what a sensor could report are clipped; not-a-number reads 0.
KPADVec3 ClampAcc(float x, float y, float z)
{
    constexpr float limit = 16.0f;
    return {Clamp(x, -limit, limit), Clamp(y, -limit, limit), Clamp(z, -limit, limit)};
}

// C and Z stay recorded in `held` without a Nunchuk; if one is attached while they are down, the
// next read reports them as fresh presses.
uint32_t EffectiveHeld(const Channel& c)
{
    return c.nunchuk ? c.held : (c.held & ~WPAD_NUNCHUK_BUTTONS);
}

// Connection changes clear what belongs to the session with the controller.
void ClearSession(Channel& c)
{
    // The caller must hold the mutex. Clearing `lastReadHeld` along with `held` means that buttons
    // down at a disconnect give no release edge after reconnecting.
    c.held = 0;
    c.tapped = 0;
    c.lastReadHeld = 0;
    c.queue.clear();
    c.forcedProbes = 0;
    c.lastProbeForced = false;
    c.motor = false;
}

// Callbacks run outside the lock so that they may call back in.
void Notify(WPADConnectCallback callback, int32_t chan, int32_t reason)
{
    if (callback)
        callback(chan, reason);
}

// Shared by the program's and the player's disconnect; only the program's is counted. The callback
// runs only on a real change from connected to disconnected.
void Disconnect(int32_t chan, bool byProgram)
{
    if (!ValidChannel(chan))
        return;
    WPADConnectCallback callback = nullptr;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        Channel& c = s.channels[chan];
        // Counted before the connection check, so a call on an absent controller counts too.
        if (byProgram)
            ++c.disconnects;
        if (!c.connected)
            return;
        c.connected = false;
        ClearSession(c);
        // Copied under the lock, because another thread may replace the callback before it is run
        // below.
        callback = c.callback;
    }
    Notify(callback, chan, WPAD_DISCONNECTED);
}

// Runs `f` with the mutex held, so `f` must not call anything that locks again. For a bad channel
// `f` never runs, which is why the getters set a default result first.
template <typename F>
void WithChannel(int32_t chan, F&& f)
{
    if (!ValidChannel(chan))
        return;
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    f(s.channels[chan]);
}

} // namespace

// ---- Library side --------------------------------------------------------------

void WPADRegisterAllocator(WPADAllocFunc alloc, WPADFreeFunc free)
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.alloc = alloc;
    s.free = free;
}

WPADConnectCallback WPADSetConnectCallback(int32_t chan, WPADConnectCallback callback)
{
    if (!ValidChannel(chan))
        return nullptr;
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    WPADConnectCallback previous = s.channels[chan].callback;
    s.channels[chan].callback = callback;
    return previous;
}

int32_t WPADProbe(int32_t chan, uint32_t* type)
{
    // Set before any check so that every early return leaves a defined type. A forced result
    // further down still reports the real device type.
    if (type)
        *type = WPAD_DEV_NOT_FOUND;
    if (!ValidChannel(chan))
        return WPAD_ERR_INVALID;
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Channel& c = s.channels[chan];
    if (!s.initialized || !c.connected)
        return WPAD_ERR_NO_CONTROLLER;
    if (type)
        *type = c.nunchuk ? WPAD_DEV_NUNCHUK : WPAD_DEV_CORE;
    // Noted before the count drops: with one forced probe left, this probe fails and blocks reads,
    // and the next one succeeds and unblocks them.
    c.lastProbeForced = c.forcedProbes != 0;
    if (c.lastProbeForced)
    {
        if (c.forcedProbes > 0)
            --c.forcedProbes;
        return c.forcedResult;
    }
    return WPAD_ERR_NONE;
}

void WPADDisconnect(int32_t chan)
{
    Disconnect(chan, true);
}

int32_t WPADSetDataFormat(int32_t chan, uint32_t format)
{
    if (!ValidChannel(chan) || format > WPAD_FMT_NUNCHUK_ACC_DPD)
        return WPAD_ERR_INVALID;
    // Kept as requested, whether or not a Nunchuk is attached; KPADRead works out the variant for
    // each read.
    WithChannel(chan, [&](Channel& c) { c.format = format; });
    return WPAD_ERR_NONE;
}

uint32_t WPADGetDataFormat(int32_t chan)
{
    uint32_t format = WPAD_FMT_CORE_ACC_DPD;
    WithChannel(chan, [&](Channel& c) { format = c.format; });
    return format;
}

bool WPADIsDpdEnabled(int32_t chan)
{
    bool on = false;
    WithChannel(chan, [&](Channel& c) { on = c.dpd; });
    return on;
}

void WPADControlMotor(int32_t chan, uint32_t command)
{
    WithChannel(chan, [&](Channel& c) {
        // A motor of an absent controller cannot run.
        const bool on = command == WPAD_MOTOR_RUMBLE && c.connected;
        // Only the step from off to on counts, so repeating the rumble command leaves the count
        // alone. Any command other than WPAD_MOTOR_RUMBLE stops the motor.
        if (on && !c.motor)
            ++c.motorStarts;
        c.motor = on;
    });
}

uint8_t WPADGetSpeakerVolume()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.speakerVolume;
}

bool WPADIsSpeakerEnabled(int32_t chan)
{
    bool on = false;
    WithChannel(chan, [&](Channel& c) { on = c.speaker; });
    return on;
}

void KPADInit()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.initialized = true;
}

// Stops reads, successful probes and motors but keeps connections, held buttons and queued
// samples, so a later KPADInit carries on with them.
void KPADShutdown()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.initialized = false;
    for (Channel& c : s.channels)
        c.motor = false;
}

// The early returns leave edges, taps and queue untouched, so a press made while reads are blocked
// is still reported later, if it is still held or tapped by then.
int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t maxSamples)
{
    if (!ValidChannel(chan) || !samples || maxSamples == 0)
        return 0;
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Channel& c = s.channels[chan];
    if (!s.initialized || !c.connected || c.lastProbeForced)
        return 0;

    const uint32_t limit = std::min(maxSamples, KPAD_MAX_SAMPLES);
    // Waiting samples take precedence over the configured number. With 20 queued and room for 16,
    // this read delivers 16 and the next one the remaining 4.
    const uint32_t wanted = c.queue.empty() ? s.samplesPerRead : static_cast<uint32_t>(c.queue.size());
    const uint32_t count = std::min(limit, wanted);

    const uint32_t hold = EffectiveHeld(c);
    // Example: A (0x0800) was held at the last read and only B (0x0400) is now, so trigger is
    // 0x0400 and release is 0x0800.
    const uint32_t trigger = hold & ~c.lastReadHeld;
    const uint32_t release = c.lastReadHeld & ~hold;
    const bool pointerValid = c.pointerOn && c.dpd;
    if (pointerValid)
        c.lastValidPos = c.pointer;
    // The remainder folds the Nunchuk formats onto the plain ones before the attached device
    // decides. Format 5 without a Nunchuk becomes 2, and format 1 with one becomes 4.
    const uint32_t format = (c.format % 3) + (c.nunchuk ? WPAD_FMT_NUNCHUK : 0);

    // Oldest sample goes last: the array is newest first.
    for (uint32_t k = 0; k < count; ++k)
    {
        // The queue gives its oldest entry first, so three samples fill the indexes 2, 1, 0.
        KPADStatus& out = samples[count - 1 - k];
        out = KPADStatus{};
        out.hold = hold;
        out.trigger = trigger;
        out.release = release;
        out.acc = c.acc;
        KPADVec3 nunchukAcc = c.nunchukAcc;
        // If the queue held anything at the start, `count` is at most its size, so one read never
        // mixes queued samples with the directly set accelerations.
        if (!c.queue.empty())
        {
            out.acc = c.queue.front().remoteAcc;
            nunchukAcc = c.queue.front().nunchukAcc;
            c.queue.pop_front();
        }
        out.pos = c.lastValidPos;
        out.dpdValid = pointerValid ? 1 : 0;
        out.devType = static_cast<uint8_t>(c.nunchuk ? WPAD_DEV_NUNCHUK : WPAD_DEV_CORE);
        out.error = static_cast<int8_t>(WPAD_ERR_NONE);
        out.dataFormat = static_cast<uint8_t>(format);
        if (c.nunchuk)
        {
            out.nunchuk.stick = c.stick;
            out.nunchuk.acc = nunchukAcc;
        }
    }
    // Saved while tapped buttons are still included. Dropping them from `held` only afterwards
    // makes the next read report their release.
    c.lastReadHeld = hold;
    c.held &= ~c.tapped;
    c.tapped = 0;
    return static_cast<int32_t>(count);
}

void KPADEnableAimingMode(int32_t chan)
{
    WithChannel(chan, [](Channel& c) { c.aiming = true; });
}

void KPADDisableAimingMode(int32_t chan)
{
    WithChannel(chan, [](Channel& c) { c.aiming = false; });
}

bool KPADIsEnableAimingMode(int32_t chan)
{
    bool on = false;
    WithChannel(chan, [&](Channel& c) { on = c.aiming; });
    return on;
}

// The values are stored and handed back as given; KPADRead does not apply them to the pointer
// position.
void KPADSetPosParam(int32_t chan, float playRadius, float sensitivity)
{
    WithChannel(chan, [&](Channel& c) {
        c.playRadius = playRadius;
        c.sensitivity = sensitivity;
    });
}

void KPADGetPosParam(int32_t chan, float* playRadius, float* sensitivity)
{
    WithChannel(chan, [&](Channel& c) {
        if (playRadius)
            *playRadius = c.playRadius;
        if (sensitivity)
            *sensitivity = c.sensitivity;
    });
}

void KPADEnableDPD(int32_t chan)
{
    WithChannel(chan, [](Channel& c) { c.dpd = true; });
}

void KPADDisableDPD(int32_t chan)
{
    WithChannel(chan, [](Channel& c) { c.dpd = false; });
}

// ---- Host side ------------------------------------------------------------------

void WPADHostReset()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Drops connections and callbacks silently: no disconnect callback is run.
    for (Channel& c : s.channels)
        c = Channel{};
    s.initialized = false;
    s.samplesPerRead = 1;
    s.speakerVolume = WPAD_SPEAKER_VOLUME_MAX;
    s.alloc = nullptr;
    s.free = nullptr;
}

void WPADHostConnect(int32_t chan)
{
    if (!ValidChannel(chan))
        return;
    WPADConnectCallback callback = nullptr;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        Channel& c = s.channels[chan];
        // Connecting twice changes nothing, so held buttons and queued samples survive and the
        // callback is not repeated.
        if (c.connected)
            return;
        c.connected = true;
        ClearSession(c);
        callback = c.callback;
    }
    Notify(callback, chan, WPAD_CONNECTED);
}

void WPADHostDisconnect(int32_t chan)
{
    Disconnect(chan, false);
}

bool WPADHostIsConnected(int32_t chan)
{
    bool on = false;
    WithChannel(chan, [&](Channel& c) { on = c.connected; });
    return on;
}

void WPADHostAttachNunchuk(int32_t chan, bool attached)
{
    WithChannel(chan, [&](Channel& c) { c.nunchuk = attached; });
}

void WPADHostPress(int32_t chan, uint32_t buttons)
{
    WithChannel(chan, [&](Channel& c) {
        c.held |= buttons;
        // Turns a pending tap into a lasting press, which then needs WPADHostRelease.
        c.tapped &= ~buttons;
    });
}

// Edges compare only the states at reads, so a button pressed and released between two reads is
// never seen. WPADHostTap avoids that.
void WPADHostRelease(int32_t chan, uint32_t buttons)
{
    WithChannel(chan, [&](Channel& c) {
        c.held &= ~buttons;
        c.tapped &= ~buttons;
    });
}

// Tapping a button that is already held makes the next delivering read end that hold.
void WPADHostTap(int32_t chan, uint32_t buttons)
{
    WithChannel(chan, [&](Channel& c) {
        c.held |= buttons;
        c.tapped |= buttons;
    });
}

uint32_t WPADHostGetHeld(int32_t chan)
{
    uint32_t held = 0;
    WithChannel(chan, [&](Channel& c) { held = EffectiveHeld(c); });
    return held;
}

void WPADHostSetStick(int32_t chan, float x, float y)
{
    WithChannel(chan, [&](Channel& c) { c.stick = {Clamp(x, -1.0f, 1.0f), Clamp(y, -1.0f, 1.0f)}; });
}

void WPADHostSetPointer(int32_t chan, float x, float y)
{
    WithChannel(chan, [&](Channel& c) {
        c.pointer = {Clamp(x, -1.0f, 1.0f), Clamp(y, -1.0f, 1.0f)};
        c.pointerOn = true;
    });
}

void WPADHostSetPointerOff(int32_t chan)
{
    WithChannel(chan, [](Channel& c) { c.pointerOn = false; });
}

void WPADHostSetAccel(int32_t chan, float x, float y, float z)
{
    WithChannel(chan, [&](Channel& c) { c.acc = ClampAcc(x, y, z); });
}

void WPADHostSetNunchukAccel(int32_t chan, float x, float y, float z)
{
    WithChannel(chan, [&](Channel& c) { c.nunchukAcc = ClampAcc(x, y, z); });
}

void WPADHostSetSamplesPerRead(uint32_t count)
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // The lower bound of 1 guarantees that a read which gets past its checks delivers a sample, so
    // button edges are not used up unseen.
    s.samplesPerRead = std::clamp<uint32_t>(count, 1, KPAD_MAX_SAMPLES);
}

// Samples may be queued on an absent controller, but connecting it clears them, so connect first.
void WPADHostQueueSample(int32_t chan, KPADVec3 remoteAcc, KPADVec3 nunchukAcc)
{
    WithChannel(chan, [&](Channel& c) {
        c.queue.push_back({ClampAcc(remoteAcc.x, remoteAcc.y, remoteAcc.z),
                           ClampAcc(nunchukAcc.x, nunchukAcc.y, nunchukAcc.z)});
    });
}

void WPADHostForceProbeResult(int32_t chan, int32_t result, int32_t probes)
{
    WithChannel(chan, [&](Channel& c) {
        // Other results set the count to 0, which ends forcing whatever `probes` says. A
        // connection change also clears it, so force the result after connecting.
        const bool transient = result == WPAD_ERR_BUSY || result == WPAD_ERR_TRANSFER;
        c.forcedResult = result;
        c.forcedProbes = transient ? probes : 0;
    });
}

void WPADHostSetSpeakerVolume(uint8_t volume)
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.speakerVolume = std::min(volume, WPAD_SPEAKER_VOLUME_MAX);
}

void WPADHostSetSpeakerEnabled(int32_t chan, bool enabled)
{
    WithChannel(chan, [&](Channel& c) { c.speaker = enabled; });
}

bool WPADHostIsInitialized()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}

bool WPADHostIsMotorOn(int32_t chan)
{
    bool on = false;
    WithChannel(chan, [&](Channel& c) { on = c.motor; });
    return on;
}

uint32_t WPADHostGetMotorStartCount(int32_t chan)
{
    uint32_t n = 0;
    WithChannel(chan, [&](Channel& c) { n = c.motorStarts; });
    return n;
}

uint32_t WPADHostGetDisconnectCount(int32_t chan)
{
    uint32_t n = 0;
    WithChannel(chan, [&](Channel& c) { n = c.disconnects; });
    return n;
}

bool WPADHostHasAllocator()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.alloc != nullptr && s.free != nullptr;
}
