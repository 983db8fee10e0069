#pragma once
// A colour look-up table in the engine's memory and the pipe's object for it.

#include "Console/GX/GX.h"
#include "Library/Graphics/Image.h"

class PaletteHandle
{
public:
    PaletteHandle(int entries, PaletteFormat format);
    ~PaletteHandle();
    PaletteHandle(const PaletteHandle&) = delete;
    PaletteHandle& operator=(const PaletteHandle&) = delete;

    unsigned char* Lock(int first, int count);
    void Unlock();
    // Loads the table into texture-memory slot `slot` in the format.
    void Bind(int slot, PaletteFormat format);
    int GetByteSize() const { return entries * Image::GetPaletteDepth(format) / 8; }

    GXTlutObj lutObj{};
    int entries;
    PaletteFormat format;
    unsigned char* palette = nullptr;
};
