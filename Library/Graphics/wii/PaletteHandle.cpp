/*
 * Owns a colour table in memory and loads it into the pipe's texture memory. The order is Lock,
 * write, Unlock, Bind, since Bind copies what main memory holds.
 */
#include "Library/Graphics/wii/PaletteHandle.h"

#include "Console/OS/OS.h"
#include "Library/Graphics/wii/GraphicsMemory.h"

namespace
{

GXTlutFmt PipeFormat(PaletteFormat format)
{
    return format == PALETTEFORMAT_R5G6B5 ? GX_TL_RGB565 : GX_TL_IA8;
}

} // namespace

PaletteHandle::PaletteHandle(int entries_, PaletteFormat format_) : entries(entries_), format(format_)
{
    palette = static_cast<unsigned char*>(AllocGraphicsMemory(
        static_cast<unsigned long>(GetByteSize()), HEAPHINT_MEM2, ALLOCGROUP_DEFAULT, ALLOCTYPE_TEXTURES));
    GXInitTlutObj(&lutObj, palette, PipeFormat(format), static_cast<uint16_t>(entries));
}

PaletteHandle::~PaletteHandle()
{
    MemoryFree(palette);
}

unsigned char* PaletteHandle::Lock(int first, int)
{
    // The start is counted in entries, not bytes: with 16-bit entries, entry 16 lies at byte 32.
    return palette + first * Image::GetPaletteDepth(format) / 8;
}

void PaletteHandle::Unlock()
{
    // Writes the CPU's cached data back, as the pipe reads main memory; the whole table is
    // flushed, whatever part was locked.
    DCFlushRange(palette, static_cast<uint32_t>(GetByteSize()));
}

void PaletteHandle::Bind(int slot, PaletteFormat newFormat)
{
    GXFlush();
    if (newFormat != format)
    {
        format = newFormat;
        GXInitTlutObj(&lutObj, palette, PipeFormat(format), static_cast<uint16_t>(entries));
    }
    GXLoadTlut(&lutObj, static_cast<uint32_t>(slot));
    GXFlush();
}
