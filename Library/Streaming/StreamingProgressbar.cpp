/*
 * Sums the bytes and seconds of file reads, taking one lock in every method because threads share
 * the sums.
 */
#include "Library/Streaming/StreamingProgressbar.h"

void StreamingProgressbar::AddFileEntry(unsigned size, float seconds)
{
    ScopedLock<CriticalSection> guard(lock);
    sumFileSize += size;
    sumFileTime += seconds;
}

void StreamingProgressbar::OnLevelExit()
{
    ScopedLock<CriticalSection> guard(lock);
    lastResult.Free();
    currentSector.Free();
    lastWarning.Free();
}

void StreamingProgressbar::Reset()
{
    ScopedLock<CriticalSection> guard(lock);
    inprogress = false;
    percent = 0.0f;
    sumFileSize = 0;
    sumFileTime = 0.0f;
}

// Size and time come from separate calls, so a file added between them shows only in the second.
unsigned StreamingProgressbar::GetSumFileSize()
{
    ScopedLock<CriticalSection> guard(lock);
    return sumFileSize;
}

float StreamingProgressbar::GetSumFileTime()
{
    ScopedLock<CriticalSection> guard(lock);
    return sumFileTime;
}
