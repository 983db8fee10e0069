// The resource heaps' out-of-memory stop: the console's own fatal screen,
// white text on blue.
#include "Console/OS/OS.h"
#include "Library/Streaming/ResourceManager.h"

void ResourceManager::StopOutOfMemory()
{
    const GXColor white = {255, 255, 255, 255};
    const GXColor blue = {0, 0, 255, 255};
    OSFatal(white, blue, OUT_OF_MEMORY_TEXT);
}
