/*
 * Keeps the menu as one shared state record that the program's calls and the host's calls both
 * work on under a mutex. The program creates the menu, initialises it and then calls HBMCalc each
 * frame until that reports a button. The button comes from a choice the host left pending, or from
 * a black-out running its course. The mutex is not recursive, so a function here must not call
 * another one that locks while it holds the lock.
 */
#include "Console/HBM/HBM.h"

#include "Console/HBM/HBMHost.h"

#include <mutex>

namespace {

// Both initialized and soundCreated imply created: they are set only from it and cleared wherever
// it is. The counters outlive a menu and return to 0 only in HBMHostReset.
struct State
{
    std::mutex mutex;
    bool created = false;
    bool initialized = false;
    bool soundCreated = false;
    bool blackingOut = false;
    int32_t blackOutFrames = 0;
    bool adjust = false;
    HBMSelectBtnNum selected = HBM_SELECT_NULL;
    // Creating, deleting or initialising a menu leaves this alone, so a choice set beforehand is
    // taken by the first HBMCalc that can.
    int32_t pendingChoice = -1; // -1: none
    uint32_t createCount = 0;
    uint32_t calcCount = 0;
    uint32_t drawCount = 0;
    uint32_t soundUpdateCount = 0;
    HBMDataInfo info{};
    HBMControllerData lastControllers{};
};

State& GetState()
{
    static State state;
    return state;
}

} // namespace

void HBMCreate(const HBMDataInfo* info)
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Cleared before the check, so a refused call also takes down the menu that was there.
    s.created = false;
    s.initialized = false;
    s.soundCreated = false;
    if (!info || !info->mem || info->memSize < HBM_MIN_MEM_SIZE)
        return;
    // Copies the record only; the buffers it points to remain the caller's.
    s.info = *info;
    s.created = true;
    s.blackingOut = false;
    s.selected = HBM_SELECT_NULL;
    ++s.createCount;
}

void HBMDelete()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.created = false;
    s.initialized = false;
    s.soundCreated = false;
    s.blackingOut = false;
    s.selected = HBM_SELECT_NULL;
}

void HBMInit()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Without a successful HBMCreate the menu stays closed, and HBMCalc keeps returning
    // HBM_SELECT_NULL.
    s.initialized = s.created;
    s.blackingOut = false;
    s.blackOutFrames = 0;
    s.selected = HBM_SELECT_NULL;
}

HBMSelectBtnNum HBMCalc(const HBMControllerData* controllers)
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    if (!s.initialized)
        return HBM_SELECT_NULL;
    ++s.calcCount;
    s.lastControllers = controllers ? *controllers : HBMControllerData{};
    // A choice set after this point stays pending and is taken after the next HBMInit.
    if (s.selected != HBM_SELECT_NULL)
        return s.selected;
    // Tested before the pending choice, so a black-out wins and the choice keeps waiting. With 15
    // frames, calls 1 to 14 return HBM_SELECT_NULL and the 15th returns HBM_SELECT_HOMEBTN.
    if (s.blackingOut)
    {
        // A black-out closes the menu as "back to the game"; the caller's
        // pending reset or power request then ends the program.
        if (++s.blackOutFrames >= HBM_BLACKOUT_FRAMES)
            s.selected = HBM_SELECT_HOMEBTN;
        return s.selected;
    }
    if (s.pendingChoice >= 0)
    {
        // The cast is valid because HBMHostSetChoice stores only 0 to 2.
        s.selected = static_cast<HBMSelectBtnNum>(s.pendingChoice);
        s.pendingChoice = -1;
    }
    return s.selected;
}

void HBMDraw()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    if (s.initialized)
        ++s.drawCount;
}

void HBMStartBlackOut()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Ignoring a repeated call keeps the frame count from starting again, which would put off the
    // closing.
    if (!s.initialized || s.blackingOut || s.selected != HBM_SELECT_NULL)
        return;
    s.blackingOut = true;
    s.blackOutFrames = 0;
}

HBMSelectBtnNum HBMGetSelectBtnNum()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.selected;
}

void HBMSetAdjustFlag(bool wide)
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Belongs to no particular menu: creating and deleting leave it as it is.
    s.adjust = wide;
}

void HBMCreateSound(void* soundData, void* soundBuf, uint32_t soundBufSize)
{
    State& s = GetState();
    // Needs HBMCreate but not HBMInit. A call with bad arguments also drops sounds created
    // earlier.
    std::lock_guard lock(s.mutex);
    // Sounds belong to a menu; without data or buffer there is nothing to play.
    s.soundCreated = s.created && soundData && soundBuf && soundBufSize > 0;
}

void HBMDeleteSound()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.soundCreated = false;
}

void HBMUpdateSound()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    if (s.soundCreated)
        ++s.soundUpdateCount;
}

// ---- Host side ------------------------------------------------------------------

void HBMHostReset()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // The fields are reset one by one because a State holding a mutex cannot be assigned. A new
    // field must be added here too.
    s.created = s.initialized = s.soundCreated = s.blackingOut = s.adjust = false;
    s.blackOutFrames = 0;
    s.selected = HBM_SELECT_NULL;
    s.pendingChoice = -1;
    s.createCount = s.calcCount = s.drawCount = s.soundUpdateCount = 0;
    s.info = HBMDataInfo{};
    s.lastControllers = HBMControllerData{};
}

void HBMHostSetChoice(int32_t choice)
{
    // An ignored value leaves an earlier pending choice in place, so -1 does not cancel one.
    if (choice < HBM_SELECT_HOMEBTN || choice > HBM_SELECT_BTN2)
        return;
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.pendingChoice = choice;
}

bool HBMHostHasPendingChoice()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.pendingChoice >= 0;
}

bool HBMHostIsCreated()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.created;
}

bool HBMHostIsInitialized()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}

bool HBMHostIsSoundCreated()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.soundCreated;
}

bool HBMHostIsBlackingOut()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Stays true after the black-out has closed the menu, until the menu is initialised, created
    // anew or deleted, or the host resets.
    return s.blackingOut;
}

bool HBMHostGetAdjustFlag()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.adjust;
}

uint32_t HBMHostGetCreateCount()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.createCount;
}

uint32_t HBMHostGetCalcCount()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.calcCount;
}

uint32_t HBMHostGetDrawCount()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.drawCount;
}

uint32_t HBMHostGetSoundUpdateCount()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.soundUpdateCount;
}

HBMDataInfo HBMHostGetDataInfo()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Returned by value, so the copy is finished before the lock is released. The record survives
    // HBMDelete, when its pointers may no longer be valid.
    return s.info;
}

HBMControllerData HBMHostGetLastControllers()
{
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.lastControllers;
}
