/*
 * Formats errors, warnings, messages and screen messages and gives each to the one installed sink,
 * or to stderr when there is none. A fatal error takes its own path: it joins the message, a
 * version line and the stack walker's output in one buffer and ends in OSFatal. The sink and its
 * user pointer share a lock so that they change as a pair, while the screen switch and the fatal
 * flag are atomics.
 */
#include "Library/Debug/Debug.h"
#include "Library/Debug/DebugScreen.h"

#include "Console/OS/OS.h"
#include "Library/Debug/Version.h"
#include "Library/Platform/Platform.h"
#include "Library/Platform/StackWalker.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{

std::mutex g_sinkLock;
ReportSink g_sink = nullptr;
void* g_sinkUser = nullptr;

// A fatal error is being reported.
std::atomic<bool> isInFatalError{false};

std::atomic<bool> g_onScreenShown{false};

void Report(ReportLevel level, const char* format, va_list args)
{
    ReportSink sink;
    void* user;
    {
        // The pair is copied under the lock and the sink called after its release, so a sink may
        // itself report or replace the sink without deadlock. A sink just replaced can therefore
        // still be running, and its user data must outlive that call.
        std::lock_guard<std::mutex> guard(g_sinkLock);
        sink = g_sink;
        user = g_sinkUser;
    }
    // The screen switch matters only without a sink; an installed sink gets these messages either
    // way.
    if (!sink && level == ReportLevel::OnScreen && !g_onScreenShown.load(std::memory_order_relaxed))
        return;
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    if (sink)
    {
        sink(level, text, user);
        return;
    }
    // One report a line: callers write their texts with and without a line end.
    static const char* const prefix[] = {"error: ", "warning: ", "", "screen: "};
    const size_t length = std::strlen(text);
    const bool ended = length > 0 && text[length - 1] == '\n';
    // The prefix is picked by the level's numeric value, so the table must keep the order of
    // ReportLevel.
    std::fprintf(stderr, "%s%s%s", prefix[static_cast<int>(level)], text, ended ? "" : "\n");
}

} // namespace

void SetReportSink(ReportSink sink, void* user)
{
    std::lock_guard<std::mutex> guard(g_sinkLock);
    g_sink = sink;
    g_sinkUser = user;
}

void GetReportSink(ReportSink& sink, void*& user)
{
    std::lock_guard<std::mutex> guard(g_sinkLock);
    sink = g_sink;
    user = g_sinkUser;
}

void ShowOnScreenMessages(bool show)
{
    g_onScreenShown.store(show, std::memory_order_relaxed);
}

bool AreOnScreenMessagesShown()
{
    return g_onScreenShown.load(std::memory_order_relaxed);
}

#define ZAV_REPORT(name, level)                                                                              \
    void name(const char* format, ...)                                                                       \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        Report(level, format, args);                                                                         \
        va_end(args);                                                                                        \
    }
ZAV_REPORT(Error, ReportLevel::Error)
ZAV_REPORT(Warning, ReportLevel::Warning)
ZAV_REPORT(Message, ReportLevel::Message)
ZAV_REPORT(OnScreenMessage, ReportLevel::OnScreen)
#undef ZAV_REPORT

void FatalError(const char* format, ...)
{
    bool expected = false;
    // Only the first caller goes on. A second thread, or a fatal error raised during the
    // reporting, returns here at once, so callers can't count on FatalError never returning.
    if (!isInFatalError.compare_exchange_strong(expected, true))
        return;

    char text[FATAL_ERROR_BUFFER_SIZE];
    char version[160];
    int versionLength =
        std::snprintf(version, sizeof(version), "\nVersion: %s %s @ %s\n", Version::buildVersion,
                      Version::buildConfiguration, Version::buildDateTime);
    if (versionLength < 0)
        versionLength = 0;
    // snprintf returns the length it wanted, not what it wrote: a result of 200 becomes 159, the
    // characters really in the buffer.
    if (versionLength >= static_cast<int>(sizeof(version)))
        versionLength = static_cast<int>(sizeof(version)) - 1;
    // The message is cut so that the version line always fits behind it.
    const int room = FATAL_ERROR_BUFFER_SIZE - versionLength;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, static_cast<size_t>(room), format, args);
    va_end(args);
    // The message has at most room - 1 characters, so with the version line and its terminator it
    // fills the buffer exactly at worst.
    std::memcpy(text + std::strlen(text), version, static_cast<size_t>(versionLength) + 1);

    StackWalker::Print(text, "", FATAL_ERROR_BUFFER_SIZE);
    if (IsMainThread())
        Debug::Instance().Error(text);
    OSFatal(GXColor{255, 255, 255, 0}, GXColor{0, 0, 255, 0}, text);
    // Only a test's fatal hook returns.
    isInFatalError.store(false);
}

void Debug::Error(const char*)
{
    ++errorCount;
}

void Debug::ClearWatches() {}

void Debug::AddSoundDebugMessage(const char*) {}
