#pragma once
// The loader's one file pool: reads whole files through the file system (the
// preload cache, the archives, the disc). Every read is synchronous.

#include "Library/Streaming/FilePool.h"

class FileSystemPool : public FilePool
{
public:
    FileSystemPool();

    bool ContainsFile(const char* filename) override;
    unsigned GetFileSize(const char* filename, bool uncompressed) override;
    // Reads the whole file (at most size bytes); ticket 0.
    int ReadFile(const char* filename, void* dst, unsigned size, bool async) override;
    bool IsReadingFinished(int) override { return true; }
    bool CanWriteFile(const char*, unsigned) override { return false; }
    int WriteFile(const char*, void*, unsigned, bool, unsigned, bool) override { return -1; }
    bool IsWritingFinished(int) override { return false; }
    bool IsBusy() override { return false; }
    unsigned GetBytesRead(int ticket) override { return ticket == 0 ? lastBytesRead : 0; }

private:
    unsigned lastBytesRead = 0; // only the thread that reads asks for it
};
