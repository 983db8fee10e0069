#include "Library/Streaming/LoadFileTask.h"

#include "Library/Debug/Debug.h"
#include "Library/Memory/MovableMemory.h"
#include "Library/Streaming/FilePool.h"
#include "Library/Streaming/MemoryBuffer.h"
#include "Library/Streaming/RequestScheduler.h"
#include "Library/Streaming/StreamingProgressbar.h"
#include "Library/Threads/Thread.h"

#include <algorithm>

PerformanceTimer LoadFileTask::timer;

LoadFileTask::LoadFileTask(FilePool* source, MemoryBuffer* destination, RequestScheduler* scheduler,
                           bool isFinalTask, const char* filename, MovableMemory* movable)
    : SchedulerTask(scheduler, isFinalTask, filename), source(source), destination(destination),
      movable(movable)
{
    isLoadFileTask = true;
}

LoadFileTask::~LoadFileTask()
{
    if (loadStarted)
    {
        // The destination's owner frees it once the task is gone: a read
        // still filling it must end first.
        while (!source->IsReadingFinished(readTicket))
            Thread::Sleep(0.0f);
        UnlockDestination();
    }
    if (destination && scheduler)
        scheduler->ReleaseBuffer(destination);
}

MemoryBuffer* LoadFileTask::TakeDestination()
{
    MemoryBuffer* taken = destination;
    destination = nullptr;
    return taken;
}

void LoadFileTask::UnlockDestination()
{
    if (movable)
        movable->Unlock();
    else if (destination)
        destination->Unlock();
}

void LoadFileTask::FinishRead()
{
    loadTime = timer.GetElapsedSeconds();
    const unsigned bytes = readTicket >= 0 ? source->GetBytesRead(readTicket) : 0;
    StreamingProgressbar::Instance().AddFileEntry(bytes, loadTime);
    // A short read is an error here: the caller would otherwise take a
    // partly filled buffer for the file.
    if (readTicket < 0 || bytes < fileSize)
    {
        Error("LoadFileTask: read %u of %u bytes of '%s'\n", bytes, fileSize, filename.c_str());
        resultState = REQUEST_STATE_DISK_READ_ERROR;
    }
}

bool LoadFileTask::Execute()
{
    if (loadStarted)
    {
        if (!source->IsReadingFinished(readTicket))
            return false;
        UnlockDestination();
        loadStarted = false;
        FinishRead();
        return true;
    }

    // A file the pool does not have ends the request with an error at once
    // (waiting for it would hold back every task behind it).
    if (!source || !source->ContainsFile(filename.c_str()))
    {
        Error("LoadFileTask: file not found: '%s'\n", filename.c_str());
        resultState = REQUEST_STATE_DISK_READ_ERROR;
        return true;
    }
    if (source->IsBusy())
        return false;
    if (movable ? movable->IsLocked() : (!destination || destination->IsLocked()))
        return false;

    destSize = movable ? movable->GetLength() : destination->GetSize();
    destMemory = movable ? static_cast<void*>(movable->Lock()) : destination->Lock();
    if (!destMemory)
    {
        UnlockDestination();
        return false;
    }
    fileSize = std::min(source->GetFileSize(filename.c_str(), true), destSize);

    timer.Start();
    if (source->canReadAsynchronously)
    {
        readTicket = source->ReadFile(filename.c_str(), destMemory, destSize, true);
        if (readTicket >= 0)
        {
            loadStarted = true;
            isCancelable = false;
            return false;
        }
        // The read did not start: report it like a failed read.
        UnlockDestination();
        FinishRead();
        return true;
    }
    readTicket = source->ReadFile(filename.c_str(), destMemory, destSize, false);
    UnlockDestination();
    FinishRead();
    return true;
}
