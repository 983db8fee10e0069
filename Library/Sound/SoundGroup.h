#pragma once
// A group of sound events addressed by path. Least form until the sound engine
// is built: it keeps whether its event data were asked for.

#include "Library/Debug/CallTrace.h"
#include "Library/Util/String.h"

class SoundGroup
{
public:
    explicit SoundGroup(const char* path_) : path(path_) {}
    void LoadEventData(bool)
    {
        CallTrace::Record("SoundGroup::LoadEventData");
        isEventDataLoaded = true;
    }

    String path;
    bool isEventDataLoaded = false;
};
