#pragma once
// In-place byte-order reversal of arrays of 2-, 4- or 8-byte elements.

class EndianConvert
{
public:
    // Any other element size leaves the data unchanged.
    static void Convert(void* data, int elementSize, int count);
};
