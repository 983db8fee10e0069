#pragma once
// Reports of two strengths. Error/Warning/Message/OnScreenMessage report and
// the caller carries on; FatalError stops the console on its fatal screen.
// On the host the reports go to a sink (stderr by default) so that tools and
// tests can see them.

#define ZAV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

void Error(const char* format, ...) ZAV_PRINTF(1, 2);
void Warning(const char* format, ...) ZAV_PRINTF(1, 2);
void Message(const char* format, ...) ZAV_PRINTF(1, 2);
void OnScreenMessage(const char* format, ...) ZAV_PRINTF(1, 2);
void FatalError(const char* format, ...) ZAV_PRINTF(1, 2);

enum class ReportLevel
{
    Error,
    Warning,
    Message,
    OnScreen,
};
using ReportSink = void (*)(ReportLevel level, const char* text, void* user);
// Replaces where reports go; null restores stderr. Returns nothing: tests use
// ScopedReportCapture (tests/Support) rather than chaining sinks.
void SetReportSink(ReportSink sink, void* user);
