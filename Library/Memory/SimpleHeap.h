#pragma once
// A minimal boundary-tag heap over a caller's buffer: every block starts and
// ends with a 32-bit tag (bit 31 used, bits 30-0 the length with both tags);
// free blocks sit on a circular list. The console kept pointers in the free
// blocks; this host keeps 32-bit offsets from the managed area's start, so a
// block still costs 8 bytes. No lock: its one user calls it from one thread.

#include "Library/Base/Uncopyable.h"
#include "Library/Memory/Heap.h"

#include <cstdint>

class SimpleHeap : public Uncopyable
{
public:
    explicit SimpleHeap(const char* name);
    ~SimpleHeap() override = default;

    void Init(unsigned char* buffer, unsigned long size, unsigned long alignment = 4);
    void* Alloc(unsigned long size);
    void Free(void* block);

    // Host additions for tests: the block length (tags included) of a block,
    // the number of free blocks and their total length.
    unsigned BlockLength(const void* block) const;
    unsigned FreeBlockCount() const;
    unsigned FreeBytes() const;
    unsigned char* GetManagedStart() const { return buffer; }
    unsigned GetManagedSize() const { return heapSize; }

private:
    static constexpr uint32_t NONE = 0xFFFFFFFFu;
    static constexpr uint32_t USED = 0x80000000u;
    static constexpr uint32_t MIN_BLOCK = 17; // a rest below this is handed out with the block

    uint32_t Tag(uint32_t b) const;
    void SetTags(uint32_t b, uint32_t length, bool used);
    uint32_t NextFree(uint32_t b) const;
    uint32_t PrevFree(uint32_t b) const;
    void SetNextFree(uint32_t b, uint32_t v);
    void SetPrevFree(uint32_t b, uint32_t v);
    void Unlink(uint32_t b);
    void PushFront(uint32_t b);

    Heap::DumpType dump = Heap::DUMP_NO_CONTENT;
    unsigned char* buffer = nullptr;
    uint32_t heapSize = 0;
    uint32_t freeList = NONE;
    uint32_t alignment = 4;
    const char* name;
};
