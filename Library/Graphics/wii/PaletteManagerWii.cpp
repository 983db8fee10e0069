/*
 * Shares a fixed set of palette slots among textures. Add identifies a table by a 128-bit key and
 * its kind, and either adds a user to the slot that has it or loads it into a free one; Remove
 * takes a user away. Each slot pairs a table in memory with a region of texture memory of the same
 * number, and a lock guards the entries.
 */
#include "Console/GX/GX.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/PaletteManager.h"
#include "Library/Graphics/wii/PaletteHandle.h"

#include <cstring>

namespace
{

GXTlutRegion g_regions[PaletteManager::SLOT_COUNT];

GXTlutRegion* GetTlutRegionCallback(uint32_t slot)
{
    return slot < PaletteManager::SLOT_COUNT ? &g_regions[slot] : nullptr;
}

// 128-bit key of a bare table: two FNV-1a hashes over its bytes and length.
void KeyOfEntries(const unsigned char* bytes, unsigned length, uint32_t key[4])
{
    // The second hash starts elsewhere and shifts each byte by 0x5A, so that the two halves of the
    // key differ for the same data.
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (unsigned i = 0; i < length; ++i)
    {
        a = (a ^ bytes[i]) * 0x100000001b3ull;
        b = (b ^ static_cast<uint8_t>(bytes[i] + 0x5A)) * 0x100000001b3ull;
    }
    a ^= length;
    key[0] = static_cast<uint32_t>(a >> 32), key[1] = static_cast<uint32_t>(a);
    key[2] = static_cast<uint32_t>(b >> 32), key[3] = static_cast<uint32_t>(b);
}

} // namespace

PaletteManager::PaletteManager()
{
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
    {
        // The size is given in units of 16 entries, so 256 entries make 16.
        GXInitTlutRegion(&g_regions[slot], GetRegionAddress(slot), 256 / 16);
        entries[slot].handle = new PaletteHandle(256, PALETTEFORMAT_IA8);
    }
    GXSetTlutRegionCallback(GetTlutRegionCallback);
}

PaletteManager::~PaletteManager()
{
    Exit();
}

int PaletteManager::Add(const void* data, unsigned length, int kind)
{
    // Kind 1 uses the second table in the data, so the first is stepped over.
    const unsigned offset = kind == 1 ? PALETTE_BYTES : 0;
    if (!data || length <= offset)
    {
        Error("PaletteManager: no palette in %u bytes (kind %d)", length, kind);
        return -1;
    }
    const unsigned char* palette = static_cast<const unsigned char*>(data) + offset;
    const unsigned available = length - offset;
    // A full table followed by its identity bytes brings its own key; shorter data is hashed
    // instead.
    const bool keyed = available >= PALETTE_BYTES + KEY_BYTES;
    const unsigned paletteBytes = available < PALETTE_BYTES ? available : PALETTE_BYTES;
    uint32_t key[4];
    if (keyed)
    {
        const unsigned char* k = palette + PALETTE_BYTES;
        // Assembled byte by byte as big-endian: 12 34 56 78 gives 0x12345678 at any alignment.
        for (int i = 0; i < 4; ++i)
            key[i] = static_cast<uint32_t>(k[4 * i]) << 24 | static_cast<uint32_t>(k[4 * i + 1]) << 16 |
                     static_cast<uint32_t>(k[4 * i + 2]) << 8 | k[4 * i + 3];
    }
    else
    {
        KeyOfEntries(palette, paletteBytes, key);
    }

    ScopedLock<CriticalSection> guard(lock);
    const int found = IndexOf(key, kind);
    if (found >= 0)
    {
        // The key decides alone; the colours are not compared. Every successful Add needs its own
        // Remove.
        ++entries[found].count;
        return found;
    }
    const int slot = FindFreeIndex();
    if (slot < 0)
    {
        Error("PaletteManager: all %d palette slots are in use; palette not added", SLOT_COUNT);
        return -1;
    }
    Entry& entry = entries[slot];
    if (!entry.handle)
    {
        Error("PaletteManager: palettes asked for after Exit");
        return -1;
    }
    unsigned char* out = entry.handle->Lock(0, 256);
    // A short table doesn't fill the slot, and the rest would otherwise keep colours of an earlier
    // palette.
    std::memset(out, 0, static_cast<size_t>(entry.handle->GetByteSize()));
    std::memcpy(out, palette, paletteBytes);
    // Unlock flushes the table to main memory, so it has to come before Bind loads it from there.
    entry.handle->Unlock();
    entry.handle->Bind(slot, kind == -1 ? PALETTEFORMAT_R5G6B5 : PALETTEFORMAT_IA8);
    std::memcpy(entry.key, key, sizeof key);
    entry.kind = kind;
    entry.count = 1;
    // This member counts the slots in use, while entry.count counts the users of one slot.
    ++count;
    return slot;
}

void PaletteManager::Remove(unsigned slot)
{
    ScopedLock<CriticalSection> guard(lock);
    if (slot >= SLOT_COUNT || entries[slot].count <= 0)
    {
        Error("PaletteManager: slot %u holds no palette to remove", slot);
        return;
    }
    // A slot without users is free at once. Its key stays behind, but IndexOf passes over entries
    // with a zero count.
    if (--entries[slot].count == 0)
        --count;
}

int PaletteManager::IndexOf(const uint32_t* key, int kind) const
{
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
    {
        const Entry& e = entries[slot];
        if (e.count != 0 && e.kind == kind && std::memcmp(e.key, key, sizeof e.key) == 0)
            return slot;
    }
    return -1;
}

int PaletteManager::FindFreeIndex() const
{
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
    {
        if (entries[slot].count == 0)
            return slot;
    }
    return -1;
}

void PaletteManager::Exit()
{
    ScopedLock<CriticalSection> guard(lock);
    for (Entry& entry : entries)
    {
        delete entry.handle;
        // Cleared so that the destructor can call Exit again, and so that Add can tell that a free
        // slot has no table any more.
        entry.handle = nullptr;
    }
}
