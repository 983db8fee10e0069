/*
 * Swaps the bytes of each element from both ends inwards, so 11 22 33 44 becomes 44 33 22 11 and a
 * second call restores the data.
 */
#include "Library/Util/wii/EndianConvert.h"

#include <utility>

void EndianConvert::Convert(void* data, int elementSize, int count)
{
    if (data == nullptr || count <= 0)
        return;
    if (elementSize != 2 && elementSize != 4 && elementSize != 8)
        return;
    unsigned char* bytes = static_cast<unsigned char*>(data);
    for (int i = 0; i < count; ++i)
    {
        unsigned char* element = bytes + static_cast<long>(i) * elementSize;
        for (int a = 0, b = elementSize - 1; a < b; ++a, --b)
            std::swap(element[a], element[b]);
    }
}
