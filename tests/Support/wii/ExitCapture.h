#pragma once
// Installs an exit hook that records how the program asked to end (restart,
// power off, system menu, data management) and returns, so that a test can
// check a way out and go on. The previous hook comes back at the end.

#include "Console/OS/OS.h"

#include <vector>

class ScopedExitCapture
{
public:
    ScopedExitCapture();
    ~ScopedExitCapture();
    ScopedExitCapture(const ScopedExitCapture&) = delete;
    ScopedExitCapture& operator=(const ScopedExitCapture&) = delete;

    struct Exit
    {
        OSExitKind kind;
        int code;
    };
    std::vector<Exit> Exits() const;
    int Count() const;
    void Clear();

private:
    OSExitHook previous;
};
