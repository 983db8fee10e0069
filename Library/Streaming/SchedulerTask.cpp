/*
 * Keeps a new task's scheduler, final flag and file name, nothing more.
 */
#include "Library/Streaming/SchedulerTask.h"

SchedulerTask::SchedulerTask(RequestScheduler* scheduler, bool isFinalTask, const char* filename)
    : scheduler(scheduler), isFinalTask(isFinalTask), filename(filename)
{
}
