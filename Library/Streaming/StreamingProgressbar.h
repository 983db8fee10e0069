#pragma once
// Streaming statistics: how many bytes the loader read and how long it took.
// Not shown in the console build; kept for tools and tests.

#include "Library/Base/Singleton.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/PerformanceTimer.h"
#include "Library/Util/String.h"

class StreamingProgressbar : public Singleton<StreamingProgressbar>
{
public:
    // Loader thread: one more file read.
    void AddFileEntry(unsigned size, float seconds);
    void OnLevelExit();
    // Clears the sums (the resource manager's flush).
    void Reset();

    unsigned GetSumFileSize();
    float GetSumFileTime();

    bool inprogress = false;
    float percent = 0.0f;
    PerformanceTimer timer;
    String lastResult;
    String currentSector;
    String lastWarning;
    unsigned sumFileSize = 0;
    float sumFileTime = 0.0f;

private:
    CriticalSection lock; // the loader adds, the main thread reads and resets
};
