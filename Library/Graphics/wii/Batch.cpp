#include "Library/Graphics/wii/Batch.h"

#include "Library/Platform/Platform.h"

Batch::Batch(unsigned char* list, int capacity_, int length_, bool owns)
    : displayList(list), capacity(capacity_), length(length_), freeDisplayList(owns)
{
}

Batch::~Batch()
{
    if (freeDisplayList && displayList)
        MemoryFree(displayList);
    displayList = nullptr;
    indexStream = nullptr;
    capacity = length = 0;
}
