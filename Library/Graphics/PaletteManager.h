#pragma once
// The colour look-up tables of palettised textures, shared by key: 32 slots
// in the pipe's texture memory, each with a reference count. Add, Remove and
// Exit take the manager's lock, so textures loading on the loader thread can
// add palettes while the main thread draws.

#include "Library/Base/Singleton.h"
#include "Library/Threads/CriticalSection.h"

#include <cstdint>

class PaletteHandle;

class PaletteManager : public Singleton<PaletteManager>
{
public:
    static constexpr int SLOT_COUNT = 32;
    static constexpr unsigned PALETTE_BYTES = 512; // 256 16-bit entries
    static constexpr unsigned KEY_BYTES = 16;

    struct Entry
    {
        PaletteHandle* handle = nullptr;
        int count = 0;
        int kind = 0;
        uint32_t key[4] = {};
    };

    PaletteManager();
    ~PaletteManager() override;

    // The slot holding the palette, added when new (-1, reported, when all
    // 32 slots are in use or the data holds no palette). The data is
    // `length` bytes: a 512-byte palette and its 16-byte key; kind 1 uses
    // the second palette (and its key) 512 bytes further. A shorter table is
    // keyed by its entries, and nothing is read past it. Kind -1 loads the
    // entries as RGB565, every other kind as IA8.
    int Add(const void* data, unsigned length, int kind);
    void Remove(unsigned slot);
    int IndexOf(const uint32_t* key, int kind) const;
    int FindFreeIndex() const;
    void Exit();

    int GetCount() const { return count; }
    const Entry& GetEntry(int slot) const { return entries[slot]; }
    // Texture-memory address of a slot's palette.
    static uint32_t GetRegionAddress(int slot) { return 0xC0000u + static_cast<uint32_t>(slot) * 0x2000u; }

private:
    Entry entries[SLOT_COUNT];
    int count = 0;
    mutable CriticalSection lock;
};
