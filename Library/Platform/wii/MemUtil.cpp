// Copy and fill. The console established destination cache lines without
// reading them and copied graphics data through the write-gather pipe; the
// host's library routines give the same results.
#include "Library/Platform/Platform.h"

#include <cstring>

void WiiMemCpy(void* destination, const void* source, int count)
{
    if (count <= 0 || destination == source)
        return;
    // Overlapping ranges copy as memmove does, in either direction.
    std::memmove(destination, source, static_cast<size_t>(count));
}

void WiiMemSet(void* destination, int value, int count)
{
    if (count <= 0)
        return;
    std::memset(destination, value, static_cast<size_t>(count));
}

void MemCopy(void* destination, const void* source, int count)
{
    WiiMemCpy(destination, source, count);
}

void MemSet(void* destination, int value, int count)
{
    WiiMemSet(destination, value, count);
}

void MemCopyWGP(void* destination, const void* source, unsigned count)
{
    if (count == 0 || destination == source)
        return;
    std::memmove(destination, source, count);
}
