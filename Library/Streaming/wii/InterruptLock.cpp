/*
 * Forwards to the console's own calls for disabling and restoring interrupts.
 */
#include "Library/Streaming/InterruptLock.h"

#include "Console/OS/OS.h"

bool InterruptLock::Disable()
{
    return OSDisableInterrupts();
}

void InterruptLock::Restore(bool previous)
{
    OSRestoreInterrupts(previous);
}
