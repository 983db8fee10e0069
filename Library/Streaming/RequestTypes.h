#pragma once
// The values that travel between a load request and its result.

#include "Library/Util/String.h"

class MemoryBuffer;

enum RequestPriority
{
    REQUEST_PRIORITY_HIGH = 0,
    REQUEST_PRIORITY_NORMAL = 1,
    REQUEST_PRIORITY_LOW = 2,
    REQUEST_PRIORITY_COUNT = 3,
};

enum RequestState
{
    REQUEST_STATE_UNDEFINED = 0,
    REQUEST_STATE_SUCCESS = 1,
    REQUEST_STATE_DISK_READ_ERROR = 2,
};

// The outcome of a finished load, delivered to the scheduler's callback.
struct RequestResult
{
    String filename;                    // set for results queued for the main thread
    const char* tempFilename = nullptr; // borrowed from the task for results delivered on the loader thread
    void* memory = nullptr;             // the bytes when they are in a scheduler buffer
    unsigned memoryLength = 0;          // the file's length after inflating, when memory is set
    RequestState state = REQUEST_STATE_UNDEFINED;
    MemoryBuffer* internal = nullptr; // the scheduler buffer holding memory
    unsigned groupId = 0;             // host addition: the request's group
    unsigned requestId = 0;           // host addition: the id AddRequest returned for the request

    const char* GetFilename() const { return tempFilename ? tempFilename : filename.c_str(); }
};
