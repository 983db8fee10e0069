#pragma once
// A display list made once and called every frame. Created, drawn and
// destroyed through the render device.

#include <cstdint>

class AttributeStream;

class Batch
{
public:
    Batch(unsigned char* list, int capacity, int length, bool owns);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    unsigned char* displayList;
    int capacity;
    int length;
    uint32_t renderToken = 0;
    // The index stream whose data is the list itself (or null), held by one
    // reference: its maker may let go of it once the batch is made.
    AttributeStream* indexStream = nullptr;
    bool freeDisplayList;
};
