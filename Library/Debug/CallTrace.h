#pragma once
// An ordered record of calls into least bodies, for tests; built classes record nothing (their
// tests observe effects and read orders from step tables), and this goes with the last least
// body. Off by default: Record does nothing until Enable(true). Any thread may record.

#include <string>
#include <vector>

class CallTrace
{
public:
    static void Enable(bool on);
    static bool IsEnabled();
    // Appends the text (conventionally "Class::Operation") when enabled.
    static void Record(const char* call);
    static void Clear();
    // A copy of the entries so far.
    static std::vector<std::string> Get();
    // Index of the first entry equal to `call` at or after `from`; -1 if none.
    static int Find(const char* call, int from = 0);
    static int Count(const char* call);
};
