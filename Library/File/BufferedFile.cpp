/*
 * Serves small reads out of a buffer that is refilled from the wrapped file in aligned units. Read
 * loops over TakeRun, which hands out a run of buffered bytes and calls Fill once they are used
 * up. bufferDataIndex is the place of currentPos counted from bufferFileStartPosition, so code
 * that moves one has to keep the other in step.
 */
#include "Library/File/BufferedFile.h"

#include "Library/Debug/Debug.h"
#include "Library/File/AlignedBuffer.h"
#include "Library/File/FileSystem.h"

#include <cstring>

BufferedFile::BufferedFile(File* f, unsigned size, unsigned align)
    : file(f), fileLength(f ? f->Length() : 0), bufferSize(size), alignment(align ? align : 1)
{
    // Room for a fill rounded up to whole units.
    bufferMemory = AlignedBuffer::AllocateRaw(static_cast<size_t>(bufferSize) + alignment, alignment, false, buffer);
}

BufferedFile::~BufferedFile()
{
    if (file)
        Close();
    delete[] bufferMemory;
}

bool BufferedFile::Close()
{
    // Clearing the pointer afterwards keeps the destructor from closing the file a second time.
    if (file)
        FileSystem::Instance().Close(file);
    file = nullptr;
    bufferDataIndex = bufferDataLength = 0;
    return true;
}

unsigned BufferedFile::Write(const void* src, unsigned n)
{
    if (file)
        file->Write(src, n);
    return 0;
}

void BufferedFile::Fill()
{
    const unsigned a = alignment;
    bufferFileStartPosition = currentPos - currentPos % a;
    file->Seek(bufferFileStartPosition, SEEK_FROM_START);
    const unsigned k = currentPos % a;
    const unsigned rest = fileLength - currentPos;
    // With a 64-byte buffer, alignment 32 and position 70, the fill starts at 64 and k is 6. Far
    // from the end, want is 58 and count 64. In a file of 100 bytes want is 30, count 36 is
    // rounded up to 64, and the length is then trimmed back to 36.
    const unsigned want = bufferSize < rest + k ? bufferSize - k : rest;
    unsigned count = k + want;
    count = (count + a - 1) / a * a; // the disc reads whole units
    const unsigned got = file->Read(buffer, count);
    // The disc reports the count asked also past the end: the file's length decides.
    const unsigned inFile = fileLength - bufferFileStartPosition;
    bufferDataLength = got < inFile ? got : inFile;
    bufferDataIndex = k;
}

unsigned BufferedFile::TakeRun(unsigned max, const unsigned char*& run)
{
    if (bufferDataIndex >= bufferDataLength)
    {
        if (currentPos >= fileLength)
            return 0;
        Fill();
        if (bufferDataIndex >= bufferDataLength)
            return 0;
    }
    const unsigned available = bufferDataLength - bufferDataIndex;
    const unsigned n = max < available ? max : available;
    run = buffer + bufferDataIndex;
    bufferDataIndex += n;
    return n;
}

unsigned BufferedFile::Read(void* dst, unsigned n)
{
    if (!file)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(dst);
    unsigned total = 0;
    while (total < n)
    {
        const unsigned char* run = nullptr;
        const unsigned got = TakeRun(n - total, run);
        if (got == 0)
            break;
        std::memcpy(out + total, run, got);
        total += got;
        // TakeRun moved only the buffer index; the position has to follow before the next round,
        // because Fill works from it.
        currentPos += got;
    }
    return total;
}

void BufferedFile::Seek(unsigned offset, int mode)
{
    switch (mode)
    {
    case SEEK_FROM_START: currentPos = offset; break;
    case SEEK_FROM_CURRENT: currentPos += offset; break;
    case SEEK_FROM_END: currentPos = fileLength + offset; break;
    default: Message("BufferedFile::seek unknown mode(%d)\n", mode); return;
    }
    if (file)
        file->Seek(currentPos, SEEK_FROM_START);
    if (currentPos >= bufferFileStartPosition && currentPos < bufferFileStartPosition + bufferDataLength)
        bufferDataIndex = currentPos - bufferFileStartPosition;
    else
        bufferDataIndex = bufferDataLength = 0;
}
