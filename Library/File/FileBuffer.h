#pragma once
// The preload file cache: reads queued files ahead of their use into one
// buffer and serves them to the file system. Least body until the cache is
// built: nothing is ever cached, so every lookup misses.

#include "Library/Base/Singleton.h"
#include "Library/File/File.h"

// A file view of cached bytes; compressed entries inflate on the fly.
class FileBufferFile : public File
{
public:
    bool IsCompressed() const { return isCompressed; }

protected:
    bool isCompressed = false;
};

class FileBuffer : public Singleton<FileBuffer>
{
public:
    // Sets the cache up with a buffer of the size; Exit releases it.
    void Init(unsigned) {}
    void Exit() {}
    // The cached file of `path` (an expanded path, compared exactly), or null.
    FileBufferFile* GetFile(const char*) { return nullptr; }
    // Starts the next read-ahead when possible.
    void Update() {}
};
