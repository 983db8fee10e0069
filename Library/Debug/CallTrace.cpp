/*
 * Appends call names to one shared list while enabled and searches it afterwards. A single mutex
 * guards the list; the on/off flag is atomic and is read outside it. Disabling keeps the entries,
 * and only Clear removes them.
 */
#include "Library/Debug/CallTrace.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> g_enabled{false};

// A local static is built on first use, so even a call made during static initialisation finds the
// mutex ready.
std::mutex& TraceLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& Entries()
{
    static std::vector<std::string> entries;
    return entries;
}

} // namespace

void CallTrace::Enable(bool on)
{
    g_enabled = on;
}

bool CallTrace::IsEnabled()
{
    return g_enabled;
}

void CallTrace::Record(const char* call)
{
    if (!g_enabled || !call)
        return;
    std::lock_guard<std::mutex> guard(TraceLock());
    Entries().emplace_back(call);
}

void CallTrace::Clear()
{
    std::lock_guard<std::mutex> guard(TraceLock());
    Entries().clear();
}

std::vector<std::string> CallTrace::Get()
{
    std::lock_guard<std::mutex> guard(TraceLock());
    return Entries();
}

int CallTrace::Find(const char* call, int from)
{
    std::lock_guard<std::mutex> guard(TraceLock());
    const std::vector<std::string>& entries = Entries();
    // A negative start counts as 0; passing the last result + 1 finds the next match.
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < entries.size(); ++i)
        if (entries[i] == call)
            return static_cast<int>(i);
    return -1;
}

int CallTrace::Count(const char* call)
{
    std::lock_guard<std::mutex> guard(TraceLock());
    int count = 0;
    for (const std::string& entry : Entries())
        count += entry == call ? 1 : 0;
    return count;
}
