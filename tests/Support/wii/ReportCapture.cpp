/*
 * Collects report and fatal messages so that tests can inspect them. The report sink carries a
 * user pointer, so each ScopedReportCapture fills its own list; the fatal hook has none, so fatal
 * captures share a file-wide list. Mutexes guard both kinds of list, and the getters return
 * copies. Report captures must end in the reverse order of their creation, as each puts back the
 * sink it found.
 */
#include "tests/Support/ReportCapture.h"

#include "Console/OS/OS.h"

namespace
{

// The fatal hook is a plain function: captures go to one shared list, owned
// by the innermost live ScopedFatalCapture.
std::mutex g_fatalLock;
std::vector<CapturedFatal> g_fatals;
// Number of live fatal captures. The hook is installed when it leaves 0 and the previous one
// restored when it returns to 0.
int g_fatalCaptures = 0;
OSFatalHook g_previousHook = nullptr;

void FatalHook(GXColor fg, GXColor bg, const char* message)
{
    std::lock_guard<std::mutex> guard(g_fatalLock);
    // A null message is stored as empty text, since std::string cannot be built from null.
    g_fatals.push_back(
        CapturedFatal{{fg.r, fg.g, fg.b, fg.a}, {bg.r, bg.g, bg.b, bg.a}, message ? message : ""});
}

} // namespace

ScopedReportCapture::ScopedReportCapture()
{
    // The old sink has to be read before it is replaced, or there would be nothing to restore.
    GetReportSink(previousSink, previousUser);
    SetReportSink(&ScopedReportCapture::Sink, this);
}

ScopedReportCapture::~ScopedReportCapture()
{
    SetReportSink(previousSink, previousUser);
}

void ScopedReportCapture::Sink(ReportLevel level, const char* text, void* user)
{
    auto* self = static_cast<ScopedReportCapture*>(user);
    std::lock_guard<std::mutex> guard(self->lock);
    self->reports.push_back(CapturedReport{level, text ? text : ""});
}

std::vector<CapturedReport> ScopedReportCapture::Reports() const
{
    std::lock_guard<std::mutex> guard(lock);
    return reports;
}

std::vector<std::string> ScopedReportCapture::Texts(ReportLevel level) const
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> texts;
    for (const CapturedReport& r : reports)
        if (r.level == level)
            texts.push_back(r.text);
    return texts;
}

int ScopedReportCapture::Count(ReportLevel level) const
{
    // Texts takes the lock itself. Locking here as well would lock a std::mutex twice on one
    // thread.
    return static_cast<int>(Texts(level).size());
}

int ScopedReportCapture::Count() const
{
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(reports.size());
}

bool ScopedReportCapture::Contains(const std::string& text) const
{
    std::lock_guard<std::mutex> guard(lock);
    for (const CapturedReport& r : reports)
        if (r.text.find(text) != std::string::npos)
            return true;
    return false;
}

bool ScopedReportCapture::Contains(ReportLevel level, const std::string& text) const
{
    std::lock_guard<std::mutex> guard(lock);
    for (const CapturedReport& r : reports)
        if (r.level == level && r.text.find(text) != std::string::npos)
            return true;
    return false;
}

void ScopedReportCapture::Clear()
{
    std::lock_guard<std::mutex> guard(lock);
    reports.clear();
}

ScopedFatalCapture::ScopedFatalCapture()
{
    std::lock_guard<std::mutex> guard(g_fatalLock);
    // A nested capture neither empties the list nor installs the hook again, so it also sees what
    // the outer one has recorded.
    if (g_fatalCaptures++ == 0)
    {
        g_fatals.clear();
        g_previousHook = OSSetFatalHook(&FatalHook);
    }
}

ScopedFatalCapture::~ScopedFatalCapture()
{
    std::lock_guard<std::mutex> guard(g_fatalLock);
    if (--g_fatalCaptures == 0)
    {
        OSSetFatalHook(g_previousHook);
        g_previousHook = nullptr;
        g_fatals.clear();
    }
}

std::vector<CapturedFatal> ScopedFatalCapture::Fatals() const
{
    std::lock_guard<std::mutex> guard(g_fatalLock);
    return g_fatals;
}

int ScopedFatalCapture::Count() const
{
    std::lock_guard<std::mutex> guard(g_fatalLock);
    return static_cast<int>(g_fatals.size());
}

std::string ScopedFatalCapture::LastMessage() const
{
    std::lock_guard<std::mutex> guard(g_fatalLock);
    // back() is undefined on an empty list, so that case gives an empty string.
    return g_fatals.empty() ? std::string() : g_fatals.back().message;
}

bool ScopedFatalCapture::Contains(const std::string& text) const
{
    std::lock_guard<std::mutex> guard(g_fatalLock);
    for (const CapturedFatal& f : g_fatals)
        if (f.message.find(text) != std::string::npos)
            return true;
    return false;
}

void ScopedFatalCapture::Clear()
{
    std::lock_guard<std::mutex> guard(g_fatalLock);
    // Empties the list for all live captures, not just this one.
    g_fatals.clear();
}
