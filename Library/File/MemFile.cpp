/*
 * Serves reads and writes from a block of memory through one shared position, which Seek keeps
 * between 0 and the length. dataBuffer is where the data starts, while ownedBuffer is the block to
 * free and stays null for borrowed memory. CreateAligned depends on that split, since its data may
 * start past the beginning of the block.
 */
#include "Library/File/MemFile.h"

#include "Library/Platform/Platform.h"

#include <cstdint>
#include <cstring>

MemFile::~MemFile()
{
    if (dataBuffer)
        Close();
}

bool MemFile::Open(const char*, const char*) { return false; }

bool MemFile::Close()
{
    delete[] ownedBuffer;
    ownedBuffer = nullptr;
    dataBuffer = nullptr;
    dataLength = 0;
    pos = 0;
    return true;
}

unsigned MemFile::Read(void* dst, unsigned n)
{
    if (pos >= dataLength || n == 0)
        return 0;
    const unsigned available = static_cast<unsigned>(dataLength - pos);
    const unsigned count = n < available ? n : available;
    std::memcpy(dst, dataBuffer + pos, count);
    pos += static_cast<int>(count);
    return count;
}

unsigned MemFile::Write(const void* src, unsigned n)
{
    if (pos >= dataLength || n == 0)
        return 0;
    const unsigned available = static_cast<unsigned>(dataLength - pos);
    const unsigned count = n < available ? n : available;
    std::memcpy(dataBuffer + pos, src, count);
    pos += static_cast<int>(count);
    return count;
}

void MemFile::Seek(unsigned offset, int mode)
{
    // Computed in 64 bits so that nothing wraps before the clamping. From position 10, an offset
    // of 0xFFFFFFFF in the current mode is -1 and leads to 9; from the start it is a huge offset
    // and ends at the length.
    int64_t target;
    switch (mode)
    {
    case SEEK_FROM_START: target = offset; break;
    case SEEK_FROM_CURRENT: target = int64_t(pos) + static_cast<int32_t>(offset); break;
    case SEEK_FROM_END: target = int64_t(dataLength) - static_cast<int32_t>(offset); break;
    default: return;
    }
    if (target < 0)
        target = 0;
    if (target > dataLength)
        target = dataLength;
    pos = static_cast<int>(target);
}

// Passing the block already owned keeps it alive, so a file can be reopened over its own memory. A
// negative length counts as empty.
bool MemFile::OpenMemory(unsigned char* data, int length, unsigned char* ownedBlock)
{
    // A block owned from an earlier opening would otherwise be lost.
    if (ownedBuffer && ownedBuffer != ownedBlock)
        delete[] ownedBuffer;
    pos = 0;
    dataBuffer = data;
    dataLength = length < 0 ? 0 : length;
    ownedBuffer = ownedBlock;
    return true;
}

MemFile* MemFile::CreateAligned(File* source)
{
    const unsigned length = source->Length();
    const unsigned unit = source->GetAlignment() ? source->GetAlignment() : 1;
    // Room for the length rounded up to whole units, from an aligned start.
    const size_t size = static_cast<size_t>((length + unit - 1) / unit) * unit + unit;
    PushHint(HEAPHINT_MEM1_TEMP);
    unsigned char* block = new unsigned char[size];
    PopHint();
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // The extra unit in size pays for this shift. For 100 bytes and a unit of 32, size is 160; an
    // address 8 past a boundary moves up by 24 and leaves 136 bytes, enough for the 128 of a
    // rounded read. The outer modulo makes the shift 0 for an aligned block.
    unsigned char* aligned = block + (unit - address % unit) % unit;
    MemFile* file = new MemFile;
    file->OpenMemory(aligned, static_cast<int>(length), block);
    return file;
}
