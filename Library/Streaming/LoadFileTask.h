#pragma once
// Loads one file from a pool into a scheduler buffer or into the caller's
// movable memory. With a synchronous pool (the file system's) a load finishes
// in one step; a step that cannot start (destination still in use) reports
// not done and is retried on a later round.

#include "Library/Streaming/SchedulerTask.h"
#include "Library/Util/PerformanceTimer.h"

class FilePool;
class MemoryBuffer;
class MovableMemory;

class LoadFileTask : public SchedulerTask
{
public:
    LoadFileTask(FilePool* source, MemoryBuffer* destination, RequestScheduler* scheduler, bool isFinalTask,
                 const char* filename, MovableMemory* movable);
    // Unlocks the destination of a read still running and gives back a
    // buffer that no result took over.
    ~LoadFileTask() override;

    bool Execute() override;
    bool IsCancelable() override { return isCancelable; }

    // Hands the scheduler buffer to the result: the task no longer releases it.
    MemoryBuffer* TakeDestination();

    FilePool* source;
    MemoryBuffer* destination;
    bool loadStarted = false;
    void* destMemory = nullptr;
    int readTicket = -1;
    bool isCancelable = true;
    MovableMemory* movable;
    unsigned destSize = 0;
    float loadTime = 0.0f;
    // Host addition: the length the file has after inflating (what a whole
    // read delivers, at most destSize).
    unsigned fileSize = 0;

    static PerformanceTimer timer;

private:
    void UnlockDestination();
    // The read is over: record it and check that it delivered the whole file.
    void FinishRead();
};
