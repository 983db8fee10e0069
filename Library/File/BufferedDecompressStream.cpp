/*
 * Inflates a zlib stream stored in a range of a file. Read takes stored bytes from the
 * CompressedBuffer, asks it to refill when it is empty, runs inflate and gives back only the count
 * that inflate used. The buffer fills two halves in turn with background reads, or the whole block
 * at once when the file can't do that. After an inflate error Read yields nothing until Restart
 * rewinds both the buffer and zlib.
 */
#include "Library/File/BufferedDecompressStream.h"

#include "Library/Debug/Debug.h"
#include "Library/File/AlignedBuffer.h"
#include "Library/File/File.h"
#include "Library/File/IAsyncFile.h"
#include "Library/Memory/MemoryUtil.h"

#include <cstring>

namespace {

voidpf ZAllocTemp(voidpf, uInt items, uInt size)
{
    unsigned char* aligned;
    // With alignment 1 the usable start is the raw block itself, so ZFreeTemp can give zlib's
    // pointer straight to delete[].
    return AlignedBuffer::AllocateRaw(size_t(items) * size, 1, true, aligned);
}

void ZFreeTemp(voidpf, voidpf address) { delete[] static_cast<unsigned char*>(address); }

} // namespace

// ---- CompressedBuffer -----------------------------------------------------------

BufferedDecompressStream::CompressedBuffer::CompressedBuffer(File* f, unsigned offset, unsigned length,
                                                             unsigned size)
    : file(f), asyncFile(dynamic_cast<IAsyncFile*>(f)), fileOffset(offset), compressedLength(length),
      allocSize(size)
{
    allocMemory = AlignedBuffer::AllocateRaw(allocSize, 32, true, allocPtr);
    Reset();
}

BufferedDecompressStream::CompressedBuffer::~CompressedBuffer()
{
    // The disc would otherwise go on writing into freed memory.
    if (lastRequestSize != 0 && asyncFile)
        asyncFile->EndRead();
    delete[] allocMemory;
}

void BufferedDecompressStream::CompressedBuffer::Reset()
{
    // A running read must end before the halves are declared empty, or it would write into memory
    // that the next read uses too.
    if (lastRequestSize != 0 && asyncFile)
    {
        asyncFile->EndRead();
        lastRequestSize = 0;
    }
    file->Seek(fileOffset, File::SEEK_FROM_START);
    currentReadBuffer = 0;
    availableBuffer[0] = availableBuffer[1] = allocPtr;
    availableSize[0] = availableSize[1] = 0;
    isEOF = false;
    consumedFileSize = 0;
    // An entry of zero stored bytes is at its end right here, before any Update.
    CheckEnd();
}

void BufferedDecompressStream::CompressedBuffer::Update()
{
    // A half is refilled only once it is fully consumed, so pointers from GetAvailableData hold
    // until then.
    if (availableSize[currentReadBuffer] != 0 || isEOF)
        return;
    if (asyncFile)
        UpdateAsync();
    else
        UpdateSync();
    CheckEnd();
}

void BufferedDecompressStream::CompressedBuffer::UpdateAsync()
{
    const int other = 1 - currentReadBuffer;
    // This becomes the offset up to which bytes have been asked for. For 100000 stored bytes, the
    // first call starts a read of 65536 into half 0 and turns to the empty half 1. The second
    // collects half 0, starts the last 34464 into half 1 and turns back to half 0. The third
    // collects half 1 and has nothing left to start.
    unsigned requested = consumedFileSize;
    if (lastRequestSize != 0)
    {
        // The running read went into the other half.
        const unsigned got = asyncFile->EndRead();
        // The request was rounded up to 32 bytes, so more may arrive than the entry holds; the
        // surplus is not counted.
        const unsigned arrived = got < lastRequestSize ? got : lastRequestSize;
        availableBuffer[other] = allocPtr + other * HALF_SIZE;
        availableSize[other] = arrived;
        requested += lastRequestSize;
        consumedFileSize += arrived;
        if (arrived < lastRequestSize)
        {
            Error("BufferedDecompressStream: short read of compressed data (%u of %u)\n", arrived,
                  lastRequestSize);
            compressedLength = consumedFileSize; // nothing more will come
        }
        lastRequestSize = 0;
    }
    unsigned char* half = allocPtr + currentReadBuffer * HALF_SIZE;
    availableBuffer[currentReadBuffer] = half;
    availableSize[currentReadBuffer] = 0;
    // After a short read, requested can lie beyond the lowered compressedLength; the test keeps
    // the unsigned subtraction from wrapping.
    const unsigned remaining = compressedLength > requested ? compressedLength - requested : 0;
    const unsigned size = remaining < HALF_SIZE ? remaining : HALF_SIZE;
    if (size != 0)
    {
        // Each read starts where the last one ended, whoever moved the file since.
        file->Seek(fileOffset + requested, File::SEEK_FROM_START);
        // Rounding 100 bytes up to 128 stays inside the half, whose size is itself a multiple of
        // 32. If the read can't start, lastRequestSize stays 0 and UpdateSync later resumes from
        // consumedFileSize, so no bytes are lost.
        if (asyncFile->BeginRead(half, MemoryUtil::RoundUp(size, 32u)))
            lastRequestSize = size;
        else
            asyncFile = nullptr; // the file reads only synchronously: go on that way
    }
    // The other half holds what was just collected, or nothing after the very first call, which is
    // why a caller may need a second Update.
    currentReadBuffer = other;
}

void BufferedDecompressStream::CompressedBuffer::UpdateSync()
{
    const unsigned remaining = compressedLength - consumedFileSize;
    const unsigned n = remaining < allocSize ? remaining : allocSize;
    availableBuffer[currentReadBuffer] = allocPtr;
    if (n == 0)
        return;
    // The synchronous way uses the whole block from its start, whichever index is current; this
    // relies on both halves being used up.
    file->Seek(fileOffset + consumedFileSize, File::SEEK_FROM_START);
    const unsigned got = file->Read(allocPtr, MemoryUtil::RoundUp(n, 32u) <= allocSize ? MemoryUtil::RoundUp(n, 32u) : n);
    const unsigned arrived = got < n ? got : n;
    availableSize[currentReadBuffer] = arrived;
    consumedFileSize += arrived;
    if (arrived < n)
    {
        Error("BufferedDecompressStream: short read of compressed data (%u of %u)\n", arrived, n);
        compressedLength = consumedFileSize;
    }
}

unsigned char* BufferedDecompressStream::CompressedBuffer::GetAvailableData(unsigned& size)
{
    size = availableSize[currentReadBuffer];
    return availableBuffer[currentReadBuffer];
}

void BufferedDecompressStream::CompressedBuffer::ConsumeAvailableData(unsigned n)
{
    unsigned& size = availableSize[currentReadBuffer];
    if (n > size)
        n = size;
    availableBuffer[currentReadBuffer] += n;
    size -= n;
    CheckEnd();
}

void BufferedDecompressStream::CompressedBuffer::CheckEnd()
{
    // All stored bytes must have arrived, no read may be running and both halves must be empty;
    // otherwise the last bytes would be lost to the reader.
    if (consumedFileSize >= compressedLength && lastRequestSize == 0 && availableSize[0] == 0 &&
        availableSize[1] == 0)
        isEOF = true;
}

// ---- BufferedDecompressStream -------------------------------------------------------

BufferedDecompressStream::BufferedDecompressStream(File* file, unsigned fileOffset, unsigned compressedLength,
                                                   unsigned)
    : compressedBuffer(new CompressedBuffer(file, fileOffset, compressedLength, CompressedBuffer::ALLOC_SIZE))
{
    // inflateInit looks at next_in and avail_in, so they must be zero before it runs.
    std::memset(&zStrm, 0, sizeof(zStrm));
    zStrm.zalloc = ZAllocTemp;
    zStrm.zfree = ZFreeTemp;
    zStrm.opaque = this;
    if (inflateInit(&zStrm) != Z_OK)
    {
        Error("BufferedDecompressStream: cannot start inflating\n");
        failed = true;
    }
}

BufferedDecompressStream::~BufferedDecompressStream()
{
    delete compressedBuffer;
    inflateEnd(&zStrm);
}

void BufferedDecompressStream::SetSourceName(const char* name)
{
    sourceName = name != nullptr ? name : "";
}

bool BufferedDecompressStream::IsAtEnd() const { return streamEnded || failed; }

unsigned BufferedDecompressStream::Read(void* dst, unsigned n)
{
    if (failed || n == 0)
        return 0;
    // The output pointer is set once, as inflate itself moves it on through the loop.
    zStrm.next_out = static_cast<Bytef*>(dst);
    zStrm.avail_out = n;
    const uLong outStart = zStrm.total_out;
    unsigned produced = 0;
    while (produced < n && !streamEnded)
    {
        unsigned size = 0;
        unsigned char* data = compressedBuffer->GetAvailableData(size);
        // With double-buffering the first Update only starts a read; the next one has its bytes.
        for (int tries = 0; size == 0 && tries < 3 && !compressedBuffer->IsEOF(); ++tries)
        {
            compressedBuffer->Update();
            data = compressedBuffer->GetAvailableData(size);
        }
        // Neither flag is set here, so a later Read tries again.
        if (size == 0 && !compressedBuffer->IsEOF())
            break;
        // With the stored bytes used up, zlib may still hold output for a full buffer.
        zStrm.next_in = data;
        zStrm.avail_in = size;
        const uLong inStart = zStrm.total_in;
        const int result = inflate(&zStrm, Z_SYNC_FLUSH);
        // Inflate stops when the output is full. If it used 20000 of 65536 bytes, the other 45536
        // stay for the next Read.
        compressedBuffer->ConsumeAvailableData(static_cast<unsigned>(zStrm.total_in - inStart));
        produced = static_cast<unsigned>(zStrm.total_out - outStart);
        if (result == Z_STREAM_END)
            streamEnded = true;
        else if (result != Z_OK)
        {
            // Z_BUF_ERROR with no input left: the stored stream ends early.
            Error("BufferedDecompressStream: %s: compressed data is damaged (inflate %d, %s)\n",
                  sourceName.IsEmpty() ? "unnamed stream" : sourceName.c_str(), result,
                  zStrm.msg ? zStrm.msg : "compressed data ends early");
            failed = true;
            break;
        }
    }
    zStrm.avail_in = 0;
    zStrm.next_in = nullptr;
    // Bytes inflated before an error still count and are returned; only the next Read gives 0.
    uncompressed += produced;
    return produced;
}

bool BufferedDecompressStream::Skip(unsigned n)
{
    if (n == 0)
        return true;
    AlignedBuffer scratch;
    unsigned char* tmp = scratch.Allocate(SKIP_STEP, 1, true);
    while (n > 0)
    {
        // The data has to be inflated to get past it: skipping 150000 bytes asks for 65536, 65536
        // and 18928.
        const unsigned step = n < SKIP_STEP ? n : SKIP_STEP;
        if (Read(tmp, step) == 0 && IsAtEnd())
            break; // nothing more will come
        n -= step;
    }
    return true;
}

void BufferedDecompressStream::Restart()
{
    // The stored bytes and zlib's state must go back together, since inflate expects the stream's
    // header first.
    compressedBuffer->Reset();
    uncompressed = 0;
    streamEnded = false;
    if (failed)
    {
        // After an error zlib's state is reset from scratch.
        inflateEnd(&zStrm);
        failed = inflateInit(&zStrm) != Z_OK;
    }
    else
    {
        // This keeps the memory zlib already has, so a normal restart needs no new inflate state
        // from the temporary heap.
        inflateReset(&zStrm);
    }
}
