// The copy of a moved block: through the write-gather pipe, then flushed from
// the data cache so that the graphics hardware sees moved textures and models.
#include "Console/OS/OS.h"
#include "Library/Memory/DefragHeap.h"

void DefragHeap::CopyMovedData(unsigned char* destination, const unsigned char* source, unsigned bytes)
{
    MemCopyWGP(destination, source, bytes);
    DCFlushRange(destination, bytes);
}
