#pragma once
// Reports of two strengths. Error/Warning/Message/OnScreenMessage report and
// the caller carries on; FatalError formats the message, appends the build's
// version line and stops the console on its fatal screen. The console build
// printed nothing for the plain reports; on the host they go to a sink (stderr
// by default) so that tools and tests can see them.

#include "Library/Base/Singleton.h"
#include "Library/Util/String.h"

#define ZAV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

void Error(const char* format, ...) ZAV_PRINTF(1, 2);
void Warning(const char* format, ...) ZAV_PRINTF(1, 2);
void Message(const char* format, ...) ZAV_PRINTF(1, 2);
void OnScreenMessage(const char* format, ...) ZAV_PRINTF(1, 2);
// Does not return on the console. A fatal error while one is being reported
// is ignored. The text (at most 447 characters) always ends with the version
// line "\nVersion: <version> MASTER EU @ <build time>\n".
void FatalError(const char* format, ...) ZAV_PRINTF(1, 2);

enum class ReportLevel
{
    Error,
    Warning,
    Message,
    OnScreen,
};
using ReportSink = void (*)(ReportLevel level, const char* text, void* user);
// Replaces where reports go; null restores stderr. Tests use
// ScopedReportCapture (tests/Support), which restores the sink it replaced.
void SetReportSink(ReportSink sink, void* user);
void GetReportSink(ReportSink& sink, void*& user);

// The size of FatalError's text buffer, terminator included.
constexpr int FATAL_ERROR_BUFFER_SIZE = 448;

// Error and warning counts of the run.
class Debug : public Singleton<Debug>
{
public:
    // Counts an error (FatalError on the main thread calls it).
    void Error(const char* text);
    void ClearWatches();
    void AddSoundDebugMessage(const char* text);

    int GetErrorCount() const { return errorCount; }
    int GetWarningCount() const { return warningCount; }

    int errorCount = 0;
    int warningCount = 0;
    String logFilename;
};
