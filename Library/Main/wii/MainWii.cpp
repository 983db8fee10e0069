/*
 * Holds the ways out of the program and the text of its crash screens. The two callbacks set
 * atomic flags, which loops read through the query functions or hand to DoResetOrShutdown; each
 * exit here runs RunShutdownSequence before its console call. The crash and panic paths build
 * their report in a fixed buffer, piece by piece through Append, and show it with OSFatal.
 */
#include "Library/Main/wii/MainWii.h"

#include "Console/OS/OS.h"
#include "Console/VI/VI.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/Version.h"
#include "Library/Platform/GameQueries.h"
#include "Library/Platform/StackWalker.h"
#include "Library/Sound/SoundEngine.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <execinfo.h>

namespace
{

// Written from the operating system's callback context, polled by the loops.
std::atomic<bool> reset_called{false};
std::atomic<bool> power_called{false};

constexpr int MAX_WALKED_FRAMES = 16;
constexpr unsigned REPORT_SIZE = 4096;

const GXColor WHITE_TEXT{255, 255, 255, 0};
const GXColor BLUE_SCREEN{0, 0, 255, 0};

void Append(char* text, unsigned size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The text must already be terminated, since writing starts at its end. What does not fit is cut
// off, and a full buffer is left as it is, so callers need not check the room left.
void Append(char* text, unsigned size, const char* format, ...)
{
    const size_t used = std::strlen(text);
    if (used + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + used, size - used, format, args);
    va_end(args);
}

// The host's back-trace of the caller, without this function's own frame.
int HostBackTrace(uintptr_t* addresses, int capacity)
{
    void* frames[MAX_WALKED_FRAMES + 2];
    const int count = backtrace(frames, MAX_WALKED_FRAMES + 2);
    int n = 0;
    for (int i = 1; i < count && n < capacity; ++i)
        addresses[n++] = reinterpret_cast<uintptr_t>(frames[i]);
    return n;
}

} // namespace

void ResetCallback()
{
    Message("ResetCallback\n");
    reset_called = true;
}

void PowerCallback()
{
    Message("PowerCallback\n");
    power_called = true;
}

bool IsResetRequested()
{
    return reset_called;
}

bool IsShutDownRequested()
{
    return power_called;
}

void ClearResetAndPowerRequests()
{
    reset_called = false;
    power_called = false;
}

void RunShutdownSequence(bool switchRumbleOff)
{
    SoundEngine& sound = SoundEngine::Instance();
    // The sequence can also run before the sound engine has started, when there is no volume to
    // set.
    if (sound.isInitalised)
        sound.SetMasterVolume(0.0f, 0.0f);
    VISetBlack(true);
    VISetGamma(VI_GAMMA_NEUTRAL);
    // Black and gamma are only queued until the flush, and they take effect at the retrace that is
    // waited for next.
    VIFlush();
    VIWaitForRetrace();
    if (switchRumbleOff)
        GameQueries::Get().EnableRumble(false);
    LCDisable();
}

void DoResetOrShutdown()
{
    if (!reset_called && !power_called)
        return;
    // Needed here because the call below leaves its switchRumbleOff argument at false.
    GameQueries::Get().EnableRumble(false);
    RunShutdownSequence();
    // A reset wins when both requests are pending.
    if (reset_called)
        OSRestart(0);
    else
        OSShutdownSystem();
}

void ReturnToDataManager()
{
    RunShutdownSequence();
    OSReturnToDataManager();
}

void FormatCrashReport(char* text, unsigned size, const uintptr_t* returnAddresses, int count)
{
    if (size == 0)
        return;
    // Append looks for the end of the text, so the buffer has to start as an empty string.
    text[0] = '\0';
    for (int i = 0; i < count && i < MAX_WALKED_FRAMES; ++i)
    {
        const uintptr_t address = returnAddresses[i];
        // Zero or all ones marks the end of the chain, and the addresses after it are not printed.
        if (address == 0 || address == 0xFFFFFFFFu)
            break;
        Append(text, size, "0x%08x  ", static_cast<unsigned>(address));
    }
    StackWalker::Print(text, "", 2);
}

void ErrorHandler(uint16_t, const uintptr_t* returnAddresses, int count)
{
    // The buffer lies on the stack, so building the report here needs no heap block after a crash.
    char text[REPORT_SIZE];
    FormatCrashReport(text, sizeof(text), returnAddresses, count);
    OSFatal(WHITE_TEXT, BLUE_SCREEN, text);
}

void FormatPanicReport(char* text, unsigned size, const char* file, int line, const char* message)
{
    if (size == 0)
        return;
    // The message goes through "%s" so that percent signs in it are printed as they are. A null
    // message or file name counts as empty.
    std::snprintf(text, size, "%s", message ? message : "");
    Append(text, size, " in \"%s\" on line %d.\n Version: %s %s @ %s\n", file ? file : "", line,
           Version::buildVersion, Version::buildConfiguration, Version::buildDateTime);
    Append(text, size, "\nAddress:    Back Chain LR Save\n");
    // The host's back-trace stands in for the walk along the back chain: the
    // frame number takes the frame address's place, the chain word is 0.
    uintptr_t addresses[MAX_WALKED_FRAMES];
    const int count = HostBackTrace(addresses, MAX_WALKED_FRAMES);
    for (int i = 0; i < count; ++i)
        Append(text, size, "0x%08x: 0x%08x 0x%08x\n", static_cast<unsigned>(i), 0u,
               static_cast<unsigned>(addresses[i]));
}

void ShowPanicScreen(const char* file, int line, const char* message)
{
    char text[REPORT_SIZE];
    FormatPanicReport(text, sizeof(text), file, line, message);
    OSFatal(WHITE_TEXT, BLUE_SCREEN, text);
}
