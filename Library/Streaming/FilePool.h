#pragma once
// A source of files for the loader. The file system's pool is the only one
// the game uses; its loads are synchronous.

class FilePool
{
public:
    FilePool(int maxReadSpeed, int maxWriteSpeed, bool canReadAsynchronously, bool canWriteAsynchronously)
        : maxReadSpeed(maxReadSpeed), maxWriteSpeed(maxWriteSpeed),
          canReadAsynchronously(canReadAsynchronously), canWriteAsynchronously(canWriteAsynchronously)
    {
    }
    virtual ~FilePool() = default;
    FilePool(const FilePool&) = delete;
    FilePool& operator=(const FilePool&) = delete;

    virtual float GetAverageReadSpeed() { return 0.0f; }
    virtual bool ContainsFile(const char* filename) = 0;
    virtual unsigned GetFileSize(const char* filename, bool uncompressed) = 0;
    // Starts (async) or performs a read of up to size bytes; returns a ticket,
    // negative when the read could not start.
    virtual int ReadFile(const char* filename, void* dst, unsigned size, bool async) = 0;
    virtual bool IsReadingFinished(int ticket) = 0;
    virtual bool CanWriteFile(const char* filename, unsigned size) = 0;
    virtual int WriteFile(const char* filename, void* src, unsigned size, bool async, unsigned offset,
                          bool append) = 0;
    virtual bool IsWritingFinished(int ticket) = 0;
    virtual bool IsBusy() = 0;
    // Host addition: the bytes a finished read delivered, so that a short
    // read can be told from a whole one.
    virtual unsigned GetBytesRead(int ticket) = 0;

    int maxReadSpeed;
    int maxWriteSpeed;
    bool canReadAsynchronously;
    bool canWriteAsynchronously;
};
