#pragma once
// A unit of work for the loader thread. Execute does one step and returns
// true when the task is done, false to be run again on a later round. A task
// whose isFinalTask is set finishes a request: a result is made from it.

#include "Library/Streaming/RequestTypes.h"
#include "Library/Util/String.h"

class RequestScheduler;

class SchedulerTask
{
public:
    SchedulerTask(RequestScheduler* scheduler, bool isFinalTask, const char* filename);
    virtual ~SchedulerTask() = default;
    SchedulerTask(const SchedulerTask&) = delete;
    SchedulerTask& operator=(const SchedulerTask&) = delete;

    virtual bool Execute() = 0;
    virtual bool IsCancelable() { return true; }
    // Host addition: whether a cancel of the task's group from another thread
    // waits for a step of it that is running (the group's owner frees what the
    // step reads once the cancel returns). A step that takes the global lock
    // itself must not be waited for: the cancelling main thread holds it.
    virtual bool CancelWaitsForStep() { return IsCancelable(); }
    virtual bool IsFinalRequestTask() { return isFinalTask; }

    RequestScheduler* scheduler;
    bool isFinalTask;
    String filename;
    bool callbackInThread = false;
    unsigned groupId = 0;
    bool isLoadFileTask = false;
    // Host addition: the id AddRequest gave the request this task loads for
    // (its group differs when the request joined the group of a running task);
    // 0 for tasks of no request.
    unsigned requestId = 0;
    // Host addition: the state of the result a final task produces; tasks
    // that can fail set it before reporting done.
    RequestState resultState = REQUEST_STATE_SUCCESS;
};
