#pragma once
// The raw system clock.

#include "Library/Base/Singleton.h"

#include <cstdint>

class SystemTime : public Singleton<SystemTime>
{
public:
    // The console's 64-bit time-base counter.
    int64_t GetTimeRaw() const;
};
