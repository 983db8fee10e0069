#pragma once
// The full-screen disc and system-memory error messages, drawn while the disc
// or flash code waits for a problem to clear. Least body for now: it records
// what it was asked to draw; the drawing comes with the program entry.

#include "Library/Base/Singleton.h"

#include <atomic>

class FatalErrorScreen : public Singleton<FatalErrorScreen>
{
public:
    enum ErrorType
    {
        ERROR_DVD_NO_DISC = 0,
        ERROR_DVD_WRONG_DISC = 1,
        ERROR_DVD_RETRY = 2,
        ERROR_DVD_FATAL = 3,
        ERROR_NAND_CORRUPT = 4,
        ERROR_NAND_UNKNOWN = 5,
        ERROR_COUNT = 6,
    };

    void Init();
    // One frame of the message of `type`; `force` draws from a thread other than the main one.
    void Render(ErrorType type, bool force);

    bool isEnabled = true;
    // Set by every Render; the main loop reads and clears it.
    bool wasError = false;
    // Host addition: frames drawn per type, for tests of the waiting code
    // (read by other threads while the waiting one draws).
    std::atomic<unsigned> renderCount[ERROR_COUNT] = {};
};
