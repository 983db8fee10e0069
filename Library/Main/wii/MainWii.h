#pragma once
// The program entry's module: the console's reset and power requests (the
// callbacks only set flags; the loops poll them), the shutdown sequence shared
// by every way out, the crash report of a data-access exception, and the
// frame loop (Library/Main/wii/FrameLoop.h).

#include <cstdint>

// Registered with the operating system; each reports one line and sets its flag.
void ResetCallback();
void PowerCallback();
bool IsResetRequested();
bool IsShutDownRequested();

// For loops outside the frame loop: with a pending request, rumble off, the
// shutdown sequence, then restart (reset) or power off; else nothing.
void DoResetOrShutdown();
// The shutdown sequence, then the console's data-management screen.
void ReturnToDataManager();
// Sound to 0 (if running), black video, neutral gamma, flush and one retrace,
// then (at the end of the program only) rumble off, and the locked cache off
// last, just before the console call that ends the program.
void RunShutdownSequence(bool switchRumbleOff = false);

// The crash screen of a data-storage exception (error 2): the return
// addresses of the interrupted stack (the host's back-trace stands in for the
// walk along the back chain), at most 16, then the stack walker's report.
void ErrorHandler(uint16_t error, const uintptr_t* returnAddresses, int count);
// The text ErrorHandler shows (tests).
void FormatCrashReport(char* text, unsigned size, const uintptr_t* returnAddresses, int count);

// The text of the program's panic screen: the message, the place and the
// version line, then the stack (the host's back-trace).
void FormatPanicReport(char* text, unsigned size, const char* file, int line, const char* message);
// The program's panic screen: the report of FormatPanicReport on the crash
// screen. The game executable's OSPanic (which replaces the system's for the
// whole program) calls it.
void ShowPanicScreen(const char* file, int line, const char* message);

// Host addition: forgets pending requests (tests).
void ClearResetAndPowerRequests();
