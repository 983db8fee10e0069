#pragma once
// Counts read from settings files size lists: a negative count is taken as 0
// and a count beyond any real data as the largest one, each with an Error
// naming the key, so that a damaged file neither crashes nor exhausts memory.

#include "Library/Debug/Debug.h"

namespace SoundSettingsCount
{
constexpr int MAX_COUNT = 4096;

inline int Checked(int count, const char* key)
{
    if (count < 0)
    {
        Error("Settings: \"%s\" %d is negative - taken as 0\n", key, count);
        return 0;
    }
    if (count > MAX_COUNT)
    {
        Error("Settings: \"%s\" %d is too large - taken as %d\n", key, count, MAX_COUNT);
        return MAX_COUNT;
    }
    return count;
}
} // namespace SoundSettingsCount
