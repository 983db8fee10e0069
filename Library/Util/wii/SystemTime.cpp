/*
 * Passes on the console's OSGetTime count without converting it to seconds.
 */
#include "Library/Util/SystemTime.h"

#include "Console/OS/OS.h"

int64_t SystemTime::GetTimeRaw() const
{
    return OSGetTime();
}
