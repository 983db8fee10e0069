/*
 * Keeps a display list together with its ownership: destruction frees the list only if the batch
 * owns it, and gives back the reference on the index stream.
 */
#include "Library/Graphics/wii/Batch.h"

#include "Library/Graphics/3d/AttributeStream.h"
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
    if (indexStream)
        indexStream->RemoveReference();
    indexStream = nullptr;
    capacity = length = 0;
}
