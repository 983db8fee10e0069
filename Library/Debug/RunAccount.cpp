/*
 * Keeps a timed account of a run: hooks append events and counts, and Format turns them into text.
 * Each hook returns at once while the account is off, and otherwise takes the mutex before it
 * touches the shared data. Add and Now take no lock themselves and rely on the caller holding it,
 * since the mutex is not recursive. Event texts double as data: Format recognises some by their
 * first word, and FirstTime compares them whole.
 */
#include "Library/Debug/RunAccount.h"

#include "Library/Util/PerformanceTimer.h"

#include <cstdio>

RunAccount& RunAccount::Instance()
{
    static RunAccount account;
    return account;
}

void RunAccount::Enable(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    // The clock restarts only on the change from off to on; a repeated Enable(true) leaves it
    // running.
    if (on && !enabled)
        startTicks = PerformanceTimer::GetTicks();
    enabled = on;
}

// Leaves enabled as it is, so a running account goes on recording from zero.
void RunAccount::Reset()
{
    std::lock_guard<std::mutex> guard(lock);
    startTicks = PerformanceTimer::GetTicks();
    events.clear();
    frames = finishedLoadingSent = initsSent = elementsInitedTwice = sectorsUnloaded = 0;
    initsPerElement.clear();
    sectorsLoaded.clear();
    listenerNearest.clear();
    particlesThisFrame.clear();
    particlesLastFrame.clear();
}

double RunAccount::Now() const
{
    // Subtracted as ticks first, so that a large tick count loses no precision in the conversion
    // to double.
    return static_cast<double>(PerformanceTimer::GetTicks() - startTicks) /
           static_cast<double>(PerformanceTimer::TICKS_PER_SECOND);
}

// The caller must hold the lock; taking the time and appending under it keeps the events in the
// order they were recorded.
void RunAccount::Add(const std::string& what, unsigned value)
{
    events.push_back(Event{what, Now(), value});
}

void RunAccount::SwitchAsked(const char* state)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add(std::string("switch ") + (state ? state : ""));
}

// Format looks for the "state " prefix and prints the count with it: "state Menu" with 2 becomes
// "Menu entered (level casts: 2)".
void RunAccount::StateEntered(const char* state, unsigned levelCasts)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add(std::string("state ") + (state ? state : "none"), levelCasts);
}

void RunAccount::LoadingBegun()
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add("loading begun");
}

void RunAccount::LoadingEnded()
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add("loading ended");
}

void RunAccount::LoadingIdle()
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add("loading idle");
}

// Id 3, name "Town" and 12 sectors are printed by Format as "level 3 Town built with 12 sectors".
void RunAccount::LevelBuilt(unsigned id, const char* name, unsigned sectors)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add("level " + std::to_string(id) + " " + (name ? name : ""), sectors);
}

void RunAccount::StartSector(const char* name, bool found)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add(std::string(found ? "start sector found " : "start sector missing ") + (name ? name : ""));
}

void RunAccount::StartLoadingFinished()
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add("start loading finished");
    ++finishedLoadingSent;
}

void RunAccount::InitSent(const void* element)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    ++initsSent;
    // Tested for exactly 2, so an element is counted once however many more it gets: three inits
    // add 3 to initsSent and 1 to elementsInitedTwice.
    if (++initsPerElement[element] == 2)
        ++elementsInitedTwice;
}

// Drops only the element's own count; the totals stay.
void RunAccount::ElementGone(const void* element)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    // A later element may be given the same address.
    initsPerElement.erase(element);
}

void RunAccount::SectorLoaded(const char* name)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    // Kept apart from the events for Format's summary line; a sector loaded twice is listed twice.
    sectorsLoaded.emplace_back(name ? name : "");
    Add(std::string("sector loaded ") + (name ? name : ""));
}

void RunAccount::ActiveSector(const char* name, const char* how)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add(std::string("active sector ") + (name ? name : "") + " " + (how ? how : ""));
}

void RunAccount::ForcedSectorReload(const char* name)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add(std::string("forced sector reload at ") + (name ? name : ""));
}

void RunAccount::CameraActivated(const char* id, bool blended)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add(std::string("camera ") + (id ? id : "") + (blended ? " blend" : " cut"));
}

// The text here and in Note is taken word for word, so a line that starts with "state " or "level
// " is laid out by Format like those events.
void RunAccount::Sound(const char* line)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add(line ? line : "");
}

void RunAccount::Note(const char* line)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Add(line ? line : "");
}

void RunAccount::ListenerDistance(const char* element, float distance, float minDistance)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    // try_emplace stores the first sample and leaves an existing one alone, so added tells whether
    // a comparison is needed. Distances 8, 5, 6 end with 5, together with the minimum distance
    // that came with it.
    const auto [it, added] = listenerNearest.try_emplace(element ? element : "", Nearest{distance, minDistance});
    if (!added && distance < it->second.distance)
        it->second = Nearest{distance, minDistance};
}

void RunAccount::SectorUnloaded(const char* name)
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    ++sectorsUnloaded;
    Add(std::string("sector unloaded ") + (name ? name : ""));
}

void RunAccount::ParticlesDrawn(const char* name, unsigned live, const float mean[3], const float drift[2])
{
    if (!enabled)
        return;
    char where[128];
    // mean and drift are read even when live is 0, so they must point to 3 and 2 floats; the text
    // is then left out below. Formatting before the lock keeps the time it is held short.
    std::snprintf(where, sizeof where, " at (%.2f, %.2f, %.2f) drift (%.3f, %.3f)", static_cast<double>(mean[0]),
                  static_cast<double>(mean[1]), static_cast<double>(mean[2]), static_cast<double>(drift[0]),
                  static_cast<double>(drift[1]));
    std::lock_guard<std::mutex> guard(lock);
    particlesThisFrame.push_back(std::string(name != nullptr ? name : "(unnamed)") + " " + std::to_string(live) +
                                 (live > 0 ? where : ""));
}

void RunAccount::Frame()
{
    if (!enabled)
        return;
    std::lock_guard<std::mutex> guard(lock);
    ++frames;
    // Readers see the last complete frame. After the swap particlesThisFrame holds the lines of
    // the frame before that, hence the clear.
    particlesLastFrame.swap(particlesThisFrame);
    particlesThisFrame.clear();
}

std::vector<std::string> RunAccount::GetParticlesDrawn() const
{
    std::lock_guard<std::mutex> guard(lock);
    return particlesLastFrame;
}

int RunAccount::GetFrames() const
{
    std::lock_guard<std::mutex> guard(lock);
    return frames;
}

std::vector<RunAccount::Event> RunAccount::GetEvents() const
{
    std::lock_guard<std::mutex> guard(lock);
    // A copy, so the caller can walk it while hooks go on appending.
    return std::vector<Event>(events.begin(), events.end());
}

// The whole text must match; from skips earlier occurrences, and -1 means none was found.
double RunAccount::FirstTime(const std::string& what, double from) const
{
    std::lock_guard<std::mutex> guard(lock);
    for (const Event& event : events)
        if (event.what == what && event.seconds >= from)
            return event.seconds;
    return -1.0;
}

std::string RunAccount::Format(const char* prefix) const
{
    std::lock_guard<std::mutex> guard(lock);
    std::string out;
    char line[512];
    // Cuts each formatted line to 511 characters, the buffer less its terminator; the prefix is
    // added outside that limit.
    const auto put = [&](const char* format, auto... args)
    {
        std::snprintf(line, sizeof line, format, args...);
        out += prefix;
        out += line;
        out += '\n';
    };
    put("frames run: %d (%.2f s on the clock)", frames, Now());
    for (const Event& event : events)
    {
        // Both prefixes are six characters long. The state text drops its prefix with + 6, while
        // the level text keeps it.
        if (event.what.compare(0, 6, "state ") == 0)
            put("%7.2f s  %s entered (level casts: %u)", event.seconds, event.what.c_str() + 6, event.value);
        else if (event.what.compare(0, 6, "level ") == 0)
            put("%7.2f s  %s built with %u sectors", event.seconds, event.what.c_str(), event.value);
        else
        {
            // Appended whole: a long line (the particle systems of a picture) is not cut off.
            std::snprintf(line, sizeof line, "%7.2f s  ", event.seconds);
            out += prefix;
            out += line;
            out += event.what;
            out += '\n';
        }
    }
    std::string loaded;
    // Puts ", " between the names only: A and B give "A, B".
    for (const std::string& name : sectorsLoaded)
        loaded += (loaded.empty() ? "" : ", ") + name;
    put("sectors streamed: %zu loaded (%s), %d unloaded", sectorsLoaded.size(), loaded.c_str(),
        sectorsUnloaded);
    for (const auto& [element, nearest] : listenerNearest)
        put("listener nearest to %s: %.2f (minimum distance %.2f)", element.c_str(),
            static_cast<double>(nearest.distance), static_cast<double>(nearest.minDistance));
    put("finished-loading events: %d", finishedLoadingSent);
    put("init events: %d, elements given one twice: %d", initsSent, elementsInitedTwice);
    return out;
}
