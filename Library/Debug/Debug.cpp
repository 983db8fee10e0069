/*
 * Formats printf-style reports and hands them on. Error, Warning, Message and OnScreenMessage
 * share Report, which calls the installed sink or else writes to stderr, and then return to their
 * caller. FatalError skips the sink and gives its text to OSFatal.
 */
#include "Library/Debug/Debug.h"

#include "Console/OS/OS.h"

#include <cstdarg>
#include <cstdio>

namespace {

ReportSink g_sink = nullptr;
void* g_sinkUser = nullptr;

void Report(ReportLevel level, const char* format, va_list args)
{
    // Longer text is cut to 1023 characters. The sink gets this stack buffer, so it must copy what
    // it wants to keep.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    if (g_sink)
    {
        g_sink(level, text, g_sinkUser);
        return;
    }
    // Indexed by ReportLevel, so the order must follow the enum. No line break is added: the
    // caller's format supplies it.
    static const char* const prefix[] = {"error: ", "warning: ", "", "screen: "};
    std::fprintf(stderr, "%s%s", prefix[static_cast<int>(level)], text);
}

} // namespace

void SetReportSink(ReportSink sink, void* user)
{
    g_sink = sink;
    g_sinkUser = user;
}

// Each function needs its own body because va_start works only inside the variadic function whose
// arguments it reads.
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

// Least body until the reporting module is complete: the text goes to the
// console's fatal screen.
void FatalError(const char* format, ...)
{
    char text[448];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    OSFatal(GXColor{255, 255, 255, 0}, GXColor{0, 0, 255, 0}, text);
}
