#pragma once
// Inflates a compressed archive entry while reading its stored bytes from a
// file in 64 KB halves: one half is read in the background while the other is
// inflated, when the file can read in the background; otherwise 128 KB at a
// time. zlib's memory and the buffers come from the temporary heap.

#include <zlib.h>

#include "Library/Util/String.h"

class File;
class IAsyncFile;

class BufferedDecompressStream
{
public:
    class CompressedBuffer
    {
    public:
        static constexpr unsigned ALLOC_SIZE = 0x20000;
        static constexpr unsigned HALF_SIZE = ALLOC_SIZE / 2;

        CompressedBuffer(File* file, unsigned fileOffset, unsigned compressedLength, unsigned allocSize);
        // Ends a background read still running into the buffer before freeing it.
        ~CompressedBuffer();
        CompressedBuffer(const CompressedBuffer&) = delete;
        CompressedBuffer& operator=(const CompressedBuffer&) = delete;

        // Back to the first stored byte.
        void Reset();
        // Refills when the current half is empty.
        void Update();
        unsigned char* GetAvailableData(unsigned& size);
        void ConsumeAvailableData(unsigned n);
        bool IsEOF() const { return isEOF; }

    private:
        void UpdateAsync();
        void UpdateSync();
        void CheckEnd();

        File* file;
        IAsyncFile* asyncFile;
        unsigned fileOffset;
        unsigned compressedLength;
        unsigned char* allocMemory = nullptr; // the raw block behind allocPtr
        unsigned char* allocPtr = nullptr;    // 32-byte aligned
        unsigned allocSize;
        bool isEOF = false;
        unsigned consumedFileSize = 0;
        unsigned lastRequestSize = 0;
        int currentReadBuffer = 0;
        unsigned char* availableBuffer[2] = {nullptr, nullptr};
        unsigned availableSize[2] = {0, 0};
    };

    BufferedDecompressStream(File* file, unsigned fileOffset, unsigned compressedLength,
                             unsigned uncompressedLength);
    virtual ~BufferedDecompressStream();
    BufferedDecompressStream(const BufferedDecompressStream&) = delete;
    BufferedDecompressStream& operator=(const BufferedDecompressStream&) = delete;

    // Bytes produced; fewer at the end of the stream or after an inflate error.
    virtual unsigned Read(void* dst, unsigned n);
    // Reads and drops n bytes in steps of at most SKIP_STEP.
    bool Skip(unsigned n);
    void Restart();

    unsigned GetPosition() const { return uncompressed; }
    // What the stream's messages name (an archive and its entry); copied.
    void SetSourceName(const char* name);
    // The stream has ended (or broke off with an error).
    bool IsAtEnd() const;

    static constexpr unsigned SKIP_STEP = 65536;

private:
    CompressedBuffer* compressedBuffer;
    unsigned uncompressed = 0;
    z_stream zStrm;
    bool streamEnded = false;
    bool failed = false;
    String sourceName;
};
