/*
 * Plays named vibration patterns on the controllers' motors. Init and Serialize fill the list of
 * patterns, and PlayRumble puts a pointer to one of them into a free slot. DoUpdate, the periodic
 * tick, advances the slots, works out which players should feel a pulse and switches motors where
 * that differs from rumbleStatus. Update runs separately and handles the delayed re-enabling and
 * the test cheats. The slots are shared with the tick and guarded by SlotLock, and they must be
 * emptied before the pattern list is changed, since they point into it.
 */
#include "Game/Input/ForceFeedback.h"

#include "Library/Debug/Cheats.h"
#include "Library/Debug/Debug.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/Serializer.h"

#include <cmath>
#include <cstdio>
#include <limits>

float ForceFeedback::updateFrequence = 0.02f;

namespace
{

constexpr int CHEAT_PLAY_RUMBLE_TEST = 56;
constexpr int CHEAT_NEXT_RUMBLE_TEST = 57;
// Counts from settings files are outside input: a negative or absurd count
// would make the lists unmanageable.
constexpr int MAX_RUMBLE_CONFIGS = 1024;
constexpr int MAX_PULSE_SETS = 1024;

// Limits are inclusive: 1024 passes unchanged, 5000 becomes 1024 and -3 becomes 0, the last two
// with a warning.
int ClampCount(int count, int maximum, const char* key)
{
    if (count < 0 || count > maximum)
    {
        Warning("ForceFeedback: '%s' of %d is out of range 0..%d\n", key, count, maximum);
        return count < 0 ? 0 : maximum;
    }
    return count;
}

} // namespace

ForceFeedback::ForceFeedback() = default;

// The alarm has to end before the members go away, because a tick would still read the slots.
ForceFeedback::~ForceFeedback()
{
    EndRumbleAlarm();
}

void ForceFeedback::Init()
{
    // Free the slots first: a tick must never meet a slot pointing into the
    // list being replaced.
    {
        SlotLock lock;
        for (ActiveRumble& slot : activeRumbles)
            slot = ActiveRumble();
    }
    rumbleConfigs.clear();
    // The list starts with one silent pattern: its single set has no pulse, so it holds a slot for
    // a second without running the motor.
    RumbleConfig unknown;
    unknown.name = "Unknown";
    unknown.pulseSet.push_back(RumblePulsePause());
    unknown.time = 1.0f;
    rumbleConfigs.push_back(unknown);
    isInitialised = true;
    // Started last, so the first tick finds empty slots and a complete list.
    StartRumbleAlarm();
}

void ForceFeedback::Exit()
{
    // Not under the lock: cancelling waits for a running tick, which takes it.
    EndRumbleAlarm();
    // With the alarm ended no tick will switch a motor off, so the stop has to come from here; the
    // slots are emptied before their patterns are destroyed.
    ClearRumbles();
    rumbleConfigs.clear();
    isInitialised = false;
}

void ForceFeedback::ClearRumbles()
{
    SlotLock lock;
    // Switches player 0's motor off at once. Another player's motor would go off at the next tick,
    // when no slot asks for it any more.
    StopRumble(0);
    for (float& t : rumbleTime)
        t = 0.0f;
    for (ActiveRumble& slot : activeRumbles)
        slot = ActiveRumble();
}

// Ignores case, and the first of several equal names wins. A null name is treated as empty. The
// pointer holds until the list is resized or cleared.
RumbleConfig* ForceFeedback::FindRumbleConfig(const char* name)
{
    const char* wanted = name ? name : "";
    for (RumbleConfig& config : rumbleConfigs)
    {
        if (config.name.CompareNoCase(wanted) == 0)
            return &config;
    }
    return nullptr;
}

// A playing rumble is identified by name and player together, so two players can run the same
// pattern in separate slots. The callers hold the slot lock while they use the result.
ActiveRumble* ForceFeedback::FindActiveRumble(const char* name, int player)
{
    const char* wanted = name ? name : "";
    for (ActiveRumble& slot : activeRumbles)
    {
        if (slot.config && slot.player == player && slot.config->name.CompareNoCase(wanted) == 0)
            return &slot;
    }
    return nullptr;
}

// Prefers the slot that already plays this name for this player, so repeated calls do not fill the
// table. Null means that all slots are taken by others.
ActiveRumble* ForceFeedback::FindFreeRumble(const char* name, int player)
{
    if (ActiveRumble* playing = FindActiveRumble(name, player))
        return playing;
    for (ActiveRumble& slot : activeRumbles)
    {
        if (!slot.config)
            return &slot;
    }
    return nullptr;
}

// Fills a slot and leaves the motor to the next tick. An unknown name, a bad player or a full
// table gives a warning and no rumble.
void ForceFeedback::PlayRumble(const char* name, int player, bool looped)
{
    RumbleConfig* config = FindRumbleConfig(name);
    if (!config)
    {
        Warning("RumbleConfig '%s' not found!\n", name ? name : "");
        return;
    }
    // DoUpdate indexes its per-player array with the slot's player, so a bad number must be
    // stopped here.
    if (player < 0 || player >= PLAYER_COUNT)
    {
        Warning("ForceFeedback: no player %d for RumbleConfig '%s'\n", player, name ? name : "");
        return;
    }

    SlotLock lock;
    ActiveRumble* slot = FindFreeRumble(name, player);
    if (!slot)
    {
        Warning("RumbleConfig buffer is full!!\n");
        return;
    }
    if (slot->config)
    {
        // Already playing: the total time restarts, the current set goes on.
        slot->isLooped = looped;
        slot->currentTime = 0.0f;
        return;
    }
    slot->config = config;
    slot->player = player;
    slot->isLooped = looped;
    slot->currentTime = 0.0f;
    slot->currentSetTime = 0.0f;
    slot->currentPulseSet = 0;
}

// Unlike PlayRumble, leaves a running rumble alone and does not restart its time. The lock is
// released before PlayRumble takes it again.
void ForceFeedback::PlaySingularRumble(const char* name, int player, bool looped)
{
    {
        SlotLock lock;
        if (FindActiveRumble(name, player))
            return;
    }
    PlayRumble(name, player, looped);
}

void ForceFeedback::StopRumble(const char* name, int player)
{
    SlotLock lock;
    if (ActiveRumble* slot = FindActiveRumble(name, player))
    {
        slot->isLooped = false;
        // Moves the time past the end so that the next tick frees the slot: for a pattern of 1
        // second it becomes 5, and with looping off the slot expires. The tick also stops the
        // motor if no other slot wants it.
        slot->currentTime = 5.0f * slot->config->time;
    }
}

void ForceFeedback::ResetRumbles()
{
    ClearRumbles();
}

// Takes no lock itself; DoUpdate calls it with the lock held. The infinite duration keeps the
// motor on until StopRumble.
void ForceFeedback::StartRumble(int player)
{
    if (!isEnabled || player < 0 || player >= PLAYER_COUNT)
        return;
    rumbleStatus[player] = true;
    WiiInput::Instance().StartMotor(player, std::numeric_limits<float>::infinity());
}

void ForceFeedback::StopRumble(int player)
{
    if (!isEnabled || player < 0 || player >= PLAYER_COUNT)
        return;
    rumbleStatus[player] = false;
    WiiInput::Instance().StopMotor(player);
}

void ForceFeedback::DoUpdate(float dt)
{
    SlotLock lock;
    // Collects the wishes of all slots first, so a pattern in its pause cannot switch off a motor
    // that another pattern is pulsing.
    bool wanted[PLAYER_COUNT] = {};
    for (ActiveRumble& slot : activeRumbles)
    {
        if (!slot.config)
            continue;
        const RumbleConfig& config = *slot.config;
        const int setCount = static_cast<int>(config.pulseSet.size());
        slot.currentTime += dt;
        slot.currentSetTime += dt;

        // A pattern without sets plays nothing but still runs its time.
        if (setCount > 0)
        {
            if (slot.currentPulseSet < 0 || slot.currentPulseSet >= setCount)
                slot.currentPulseSet = 0;
            // Moves on by one set at most per tick and drops the overshoot. A single set wraps to
            // itself and simply restarts.
            if (slot.currentSetTime > config.pulseSet[slot.currentPulseSet].time)
            {
                slot.currentSetTime = 0.0f;
                slot.currentPulseSet = (slot.currentPulseSet + 1) % setCount;
            }
        }

        if (slot.currentTime > config.time)
        {
            if (!slot.isLooped)
            {
                // The slot's config is null after this, so the rest of the loop body must be
                // skipped.
                slot = ActiveRumble();
                continue;
            }
            // Keeps the remainder, so loops do not drift: 1.01 in a pattern of 1 second goes on at
            // 0.01. The current set is not reset and carries on across the loop.
            slot.currentTime -= config.time;
        }

        if (setCount == 0)
            continue;
        const RumblePulsePause& set = config.pulseSet[slot.currentPulseSet];
        // With a pulse of 0.1 and a pause of 0.2 the period is 0.3: at 0.35 the remainder is 0.05
        // and the motor is on, at 0.45 it is 0.15 and the motor is off.
        const float period = set.pulse + set.pause;
        // A set without a period (all zero, as the default pattern) keeps the motor off.
        if (period > 0.0f && std::fmod(slot.currentSetTime, period) < set.pulse)
            wanted[slot.player] = true;
    }

    for (int player = 0; player < PLAYER_COUNT; ++player)
    {
        // Motors are addressed on a change and not on each tick. While rumble is disabled the
        // calls return without touching rumbleStatus, so the difference remains and is tried
        // again.
        if (wanted[player] != rumbleStatus[player])
        {
            if (wanted[player])
                StartRumble(player);
            else
                StopRumble(player);
        }
    }
}

// Disabling stops the motors of all controllers but leaves the slots, whose time keeps running in
// DoUpdate. It also cancels a pending re-enable.
void ForceFeedback::Enable(bool enable)
{
    SlotLock lock;
    if (isEnabled && !enable)
    {
        WiiInput& input = WiiInput::Instance();
        for (int i = 0; i < WiiInput::MAX_CONTROLLERS; ++i)
            input.StopMotor(i);
    }
    isEnabled = enable;
    if (!enable)
        isDisabledUntilUpdate = false;
}

bool ForceFeedback::IsEnabled() const
{
    SlotLock lock;
    return isEnabled;
}

bool ForceFeedback::GetRumbleStatus(int player) const
{
    if (player < 0 || player >= PLAYER_COUNT)
        return false;
    SlotLock lock;
    return rumbleStatus[player];
}

// Returns a copy, so the caller can read it without the lock; its config still points into the
// pattern list. An index out of range gives an empty slot.
ActiveRumble ForceFeedback::GetActiveRumble(int slot) const
{
    if (slot < 0 || slot >= MAX_ACTIVE_RUMBLES)
        return ActiveRumble();
    SlotLock lock;
    return activeRumbles[slot];
}

int ForceFeedback::GetActiveRumbleCount() const
{
    SlotLock lock;
    int count = 0;
    for (const ActiveRumble& slot : activeRumbles)
        count += slot.config ? 1 : 0;
    return count;
}

void ForceFeedback::DisableUntilUpdate()
{
    // Does nothing when rumble is already off; otherwise the next Update would switch on what had
    // been disabled on purpose.
    if (!isInitialised || !IsEnabled())
        return;
    Enable(false);
    // Must follow Enable(false), which clears this flag.
    isDisabledUntilUpdate = true;
}

void ForceFeedback::Update(float)
{
    if (isDisabledUntilUpdate)
    {
        isDisabledUntilUpdate = false;
        Enable(true);
    }
    Cheats& cheats = Cheats::Instance();
    if (cheats.CheckCheat(CHEAT_PLAY_RUMBLE_TEST))
    {
        PlayRumbleTest();
        cheats.SetVisible(false);
    }
    // The empty check also protects the modulo from a zero divisor. The last pattern wraps to the
    // first.
    if (cheats.CheckCheat(CHEAT_NEXT_RUMBLE_TEST) && !rumbleConfigs.empty())
        rumbleEffectToTest = (rumbleEffectToTest + 1) % static_cast<int>(rumbleConfigs.size());
}

void ForceFeedback::PlayRumbleTest()
{
    // The list may have shrunk since the index was chosen.
    if (rumbleEffectToTest < 0 || rumbleEffectToTest >= static_cast<int>(rumbleConfigs.size()))
        return;
    PlayRumble(rumbleConfigs[rumbleEffectToTest].name.c_str(), 0, false);
}

// Reads or writes the pattern list through the same calls. Counts come before the items they size,
// so on reading the lists are resized first and then filled. Resizing keeps existing entries and
// adds default ones.
void ForceFeedback::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Rumble", name);
    const bool reading = serializer->IsReading();
    if (reading)
        ClearRumbles(); // no slot may point into the list while it is resized

    int count = static_cast<int>(rumbleConfigs.size());
    serializer->Update("Count", &count);
    if (reading && count != static_cast<int>(rumbleConfigs.size()))
    {
        serializer->Hint("changed", "");
        count = ClampCount(count, MAX_RUMBLE_CONFIGS, "Count");
        rumbleConfigs.resize(static_cast<size_t>(count));
    }

    char key[48];
    // Keys count from 1 and pad numbers to two places, so the first pattern's name has the key
    // "name  1" with two spaces.
    for (int i = 1; i <= static_cast<int>(rumbleConfigs.size()); ++i)
    {
        RumbleConfig& config = rumbleConfigs[static_cast<size_t>(i - 1)];
        std::snprintf(key, sizeof(key), "name %2d", i);
        serializer->Update(key, config.name);

        std::snprintf(key, sizeof(key), "Num Sets %2d", i);
        int setCount = static_cast<int>(config.pulseSet.size());
        serializer->Update(key, &setCount);
        if (reading && setCount != static_cast<int>(config.pulseSet.size()))
        {
            serializer->Hint("changed", "");
            setCount = ClampCount(setCount, MAX_PULSE_SETS, key);
            config.pulseSet.resize(static_cast<size_t>(setCount));
        }

        for (int j = 1; j <= static_cast<int>(config.pulseSet.size()); ++j)
        {
            RumblePulsePause& set = config.pulseSet[static_cast<size_t>(j - 1)];
            std::snprintf(key, sizeof(key), "pulse %2d_%2d", i, j);
            serializer->Update(key, &set.pulse);
            std::snprintf(key, sizeof(key), "pause %2d_%2d", i, j);
            serializer->Update(key, &set.pause);
            std::snprintf(key, sizeof(key), "time %2d_%2d", i, j);
            serializer->Update(key, &set.time);
        }

        std::snprintf(key, sizeof(key), "time %2d", i);
        serializer->Update(key, &config.time);
    }
    serializer->SectionEnd();
}

// Stores no rumble state; reading a save silences whatever is playing.
void ForceFeedback::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("ForceFeedback", name);
    if (serializer->IsReading())
        ResetRumbles();
    serializer->SectionEnd();
}
