#pragma once
// Stand-in for the console operating system: time, threads, mutexes, the
// interrupt lock, alarms, memory arenas, reset/power, exits and the fatal
// screen. Threads are host threads; priorities are kept and reported but only
// order threads where the stand-in itself chooses (alarms, the virtual clock).

#include "Console/GX/GXStruct.h"

#include <cstddef>
#include <cstdint>

using OSTime = int64_t;
using OSTick = uint32_t;
using OSPriority = int32_t;

// Ticks per second of the time base (the console's bus clock / 4).
constexpr OSTime OS_TIMER_CLOCK = 60750000;
constexpr OSTime OSSecondsToTicks(double s) { return static_cast<OSTime>(s * OS_TIMER_CLOCK); }
constexpr OSTime OSMillisecondsToTicks(double ms) { return static_cast<OSTime>(ms * (OS_TIMER_CLOCK / 1000)); }
constexpr OSTime OSMicrosecondsToTicks(double us) { return static_cast<OSTime>(us * OS_TIMER_CLOCK / 1000000); }
constexpr double OSTicksToSeconds(OSTime t) { return static_cast<double>(t) / OS_TIMER_CLOCK; }

// ---- Time -------------------------------------------------------------------
OSTime OSGetTime();            // monotonic tick counter
void OSSleepTicks(OSTime ticks);
// Virtual clock: while on, OSGetTime advances only through OSAdvanceVirtualClock
// (and the sleeps of threads, which advance it by their own length), so runs
// repeat frame for frame. Alarms fire as the virtual clock passes them;
// OSAdvanceVirtualClock returns after the callbacks due by then have run.
void OSSetVirtualClock(bool on);
// Host: switches the virtual clock on reading `start` (or the time already
// read, if later), so that what a run takes from the time of day (its first
// random seed) repeats as well.
void OSHostStartVirtualClockAt(OSTime start);
bool OSIsVirtualClock();
void OSAdvanceVirtualClock(OSTime ticks);
// Host: with an owner, only the owner's sleeps move the virtual clock; the
// sleeps of other threads give them host time and leave the clock alone, so
// a helper polling for work done in host time (a disc read) cannot run the
// clock ahead by as much as the host was slow. On: the calling thread owns
// the clock; off: every thread's sleeps move it again.
void OSHostSetVirtualClockOwner(bool callerOwns);
// Whether the virtual clock is on and has an owner (a repeatable run).
bool OSHostIsVirtualClockOwned();

// ---- Threads ----------------------------------------------------------------
constexpr OSPriority OS_PRIORITY_MIN = 0;  // most urgent
constexpr OSPriority OS_PRIORITY_MAX = 31; // least urgent
constexpr uint16_t OS_THREAD_ATTR_DETACH = 0x0001;

struct OSThreadImpl;
struct OSThread
{
    OSThreadImpl* impl = nullptr; // owned by the stand-in
};
using OSThreadFunc = void* (*)(void* arg);

// Creates the thread suspended (suspend count 1). The stack is the caller's
// and is only recorded. Returns false for a priority outside 0..31.
bool OSCreateThread(OSThread* thread, OSThreadFunc func, void* arg, void* stackTop, uint32_t stackSize,
                    OSPriority priority, uint16_t attr);
int32_t OSResumeThread(OSThread* thread);  // returns the previous suspend count
// Returns the previous suspend count. A thread suspending itself blocks until
// resumed; another thread's suspension takes effect at its next OS call.
int32_t OSSuspendThread(OSThread* thread);
bool OSJoinThread(OSThread* thread, void** result); // waits for the end; false if never started or detached
void OSDetachThread(OSThread* thread);
bool OSIsThreadTerminated(OSThread* thread);
bool OSIsThreadSuspended(OSThread* thread);
int32_t OSGetSuspendCount(OSThread* thread);
bool OSSetThreadPriority(OSThread* thread, OSPriority priority);
OSPriority OSGetThreadPriority(OSThread* thread);
OSThread* OSGetCurrentThread(); // null for threads not created through OSCreateThread
void OSYieldThread();
void OSExitThread(void* result);
// Releases the host resources of a terminated thread record (the console
// reused records freely; here a joined thread is cleaned up on re-create too).
void OSDestroyThread(OSThread* thread);

// ---- Mutexes (recursive for their owner) -------------------------------------
struct OSMutexImpl;
// The lock word sits in the record itself, so that an uncontended lock touches
// only it; the host lock that sleepers wait on is made on first need.
struct OSMutex
{
    const void* owner = nullptr; // the holder's thread identity (atomic access only)
    int32_t count = 0;           // the holder's nesting; only the holder touches it
    int32_t sleepers = 0;        // threads waiting for it (atomic access only)
    OSMutexImpl* impl = nullptr;
};
void OSInitMutex(OSMutex* mutex);
void OSLockMutex(OSMutex* mutex);
void OSUnlockMutex(OSMutex* mutex);
bool OSTryLockMutex(OSMutex* mutex);
void OSDestroyMutex(OSMutex* mutex); // host addition: frees the host lock

// ---- Interrupts: one global recursive lock stands for "interrupts disabled" ----
bool OSDisableInterrupts();            // returns the previous state
bool OSRestoreInterrupts(bool level);  // returns the previous state
bool OSEnableInterrupts();

// ---- Alarms -----------------------------------------------------------------
// Handlers run with the interrupt lock held (as from the console's timer
// interrupt): on the timer thread for the host clock, on the advancing thread
// for the virtual clock. A periodic alarm whose start is not in the future
// first fires at the next period boundary after now. After OSCancelAlarm
// returns, the handler is not running on another thread.
struct OSAlarm;
using OSAlarmHandler = void (*)(OSAlarm* alarm);
struct OSAlarmImpl;
struct OSAlarm
{
    OSAlarmImpl* impl = nullptr;
    void* userData = nullptr;
};
void OSCreateAlarm(OSAlarm* alarm);
void OSSetAlarm(OSAlarm* alarm, OSTime delay, OSAlarmHandler handler);
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
void OSCancelAlarm(OSAlarm* alarm);
void OSDestroyAlarm(OSAlarm* alarm); // host addition: cancels and frees the host record
void OSSetAlarmUserData(OSAlarm* alarm, void* data);
void* OSGetAlarmUserData(const OSAlarm* alarm);

// ---- Memory arenas -----------------------------------------------------------
// Two large blocks taken once at first use; their sizes can be set before that.
void OSSetArenaSizes(uint32_t mem1Bytes, uint32_t mem2Bytes); // host addition
// Host addition: whether [p, p + bytes) lies inside one of the two arenas as
// they were taken from the host (the graphics pipe reads nothing else).
bool OSHostIsInArenas(const void* p, size_t bytes);
void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void OSSetMEM1ArenaLo(void* lo);
void OSSetMEM1ArenaHi(void* hi);
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM2ArenaLo(void* lo);
void OSSetMEM2ArenaHi(void* hi);
void DCFlushRange(void* addr, uint32_t bytes); // no cache to flush here
void LCEnable();
void LCDisable();
bool LCIsEnabled(); // host addition

// ---- Reset, power and exits ----------------------------------------------------
using OSResetCallback = void (*)();
using OSPowerCallback = void (*)();
OSResetCallback OSSetResetCallback(OSResetCallback callback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);
// Host: a reset or power request calls the installed callback. SIGINT and
// SIGTERM raise a reset request once OSInstallHostSignalHandlers has run; a
// second signal ends the process at once.
void OSHostRequestReset();
void OSHostRequestPower();
void OSInstallHostSignalHandlers();

enum class OSExitKind
{
    Restart,
    Shutdown,
    ReturnToMenu,
    ReturnToDataManager,
};
// How the process ends. The default hook exits the process with the code the
// caller chose; tests install their own and may return.
using OSExitHook = void (*)(OSExitKind kind, int code);
OSExitHook OSSetExitHook(OSExitHook hook);
void OSRestart(uint32_t resetCode);
void OSShutdownSystem();
void OSReturnToMenu();
void OSReturnToDataManager();

// ---- Fatal screen ------------------------------------------------------------------
// Exit code of a process stopped on the fatal screen: distinct from the
// program's own exit codes 1-3.
constexpr int OS_FATAL_EXIT_CODE = 70;
// The default hook writes the text to stderr and exits with OS_FATAL_EXIT_CODE.
// A test hook may return; OSFatal then returns to its caller.
using OSFatalHook = void (*)(GXColor fg, GXColor bg, const char* message);
OSFatalHook OSSetFatalHook(OSFatalHook hook);
void OSFatal(GXColor fg, GXColor bg, const char* message);
void OSPanic(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// ---- The console C library's random generator ----------------------------------------
// state = state * 1103515245 + 12345; the result is bits 16..30 (0..32767).
namespace ConsoleLibC {
int rand();
void srand(unsigned int seed);
// The same generator on a state of the caller's.
int rand_r(unsigned int* state);
} // namespace ConsoleLibC
