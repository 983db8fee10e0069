// Reset and power requests, the ways the program ends, and the fatal screen.
#include "Console/OS/OSInternal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <semaphore.h>
#include <thread>

namespace {

std::atomic<bool> g_lockedCache{false};
std::atomic<OSResetCallback> g_resetCallback{nullptr};
std::atomic<OSPowerCallback> g_powerCallback{nullptr};

void DefaultExitHook(OSExitKind, int code)
{
    // Other threads may still run: leave without static destructors racing them.
    std::fflush(nullptr);
    std::_Exit(code);
}

void DefaultFatalHook(GXColor, GXColor, const char* message)
{
    std::fprintf(stderr, "%s\n", message ? message : "");
    std::fflush(nullptr);
    std::_Exit(OS_FATAL_EXIT_CODE);
}

std::atomic<OSExitHook> g_exitHook{DefaultExitHook};
std::atomic<OSFatalHook> g_fatalHook{DefaultFatalHook};

// Signals: the handler only posts a semaphore (safe in a handler); a watcher
// thread turns the post into a reset request. A second signal ends the process
// at once, so a program that does not answer can still be stopped.
sem_t g_signalPosted;
std::atomic<int> g_signalCount{0};
std::once_flag g_signalsInstalled;

void OnSignal(int signo)
{
    if (g_signalCount.fetch_add(1) > 0)
    {
        std::signal(signo, SIG_DFL);
        std::raise(signo);
        return;
    }
    sem_post(&g_signalPosted);
}

void SignalWatcher()
{
    for (;;)
    {
        if (sem_wait(&g_signalPosted) != 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        OSHostRequestReset();
    }
}

void Exit(OSExitKind kind, int code) { g_exitHook.load()(kind, code); }

} // namespace

void LCEnable() { g_lockedCache.store(true); }
void LCDisable() { g_lockedCache.store(false); }
bool LCIsEnabled() { return g_lockedCache.load(); }

OSResetCallback OSSetResetCallback(OSResetCallback callback) { return g_resetCallback.exchange(callback); }
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback) { return g_powerCallback.exchange(callback); }

void OSHostRequestReset()
{
    if (OSResetCallback callback = g_resetCallback.load())
        callback();
}

void OSHostRequestPower()
{
    if (OSPowerCallback callback = g_powerCallback.load())
        callback();
}

void OSInstallHostSignalHandlers()
{
    std::call_once(g_signalsInstalled, [] {
        sem_init(&g_signalPosted, 0, 0);
        std::thread(SignalWatcher).detach();
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    });
}

OSExitHook OSSetExitHook(OSExitHook hook) { return g_exitHook.exchange(hook ? hook : DefaultExitHook); }

void OSRestart(uint32_t) { Exit(OSExitKind::Restart, 2); }
void OSShutdownSystem() { Exit(OSExitKind::Shutdown, 3); }
void OSReturnToMenu() { Exit(OSExitKind::ReturnToMenu, 1); }
void OSReturnToDataManager() { Exit(OSExitKind::ReturnToDataManager, 1); }

OSFatalHook OSSetFatalHook(OSFatalHook hook) { return g_fatalHook.exchange(hook ? hook : DefaultFatalHook); }

void OSFatal(GXColor fg, GXColor bg, const char* message) { g_fatalHook.load()(fg, bg, message); }
