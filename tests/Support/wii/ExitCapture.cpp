/*
 * Keeps exits in one file-wide list under a mutex, because the hook is a plain function with no
 * object to write to.
 */
#include "tests/Support/wii/ExitCapture.h"

#include <mutex>

namespace
{

std::mutex g_lock;
std::vector<ScopedExitCapture::Exit> g_exits;

void RecordExit(OSExitKind kind, int code)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_exits.push_back({kind, code});
}

} // namespace

ScopedExitCapture::ScopedExitCapture()
{
    // The destructor leaves old exits in the shared list, so it is emptied before the hook can add
    // new ones.
    Clear();
    previous = OSSetExitHook(RecordExit);
}

ScopedExitCapture::~ScopedExitCapture()
{
    OSSetExitHook(previous);
}

std::vector<ScopedExitCapture::Exit> ScopedExitCapture::Exits() const
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_exits;
}

int ScopedExitCapture::Count() const
{
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<int>(g_exits.size());
}

void ScopedExitCapture::Clear()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_exits.clear();
}
