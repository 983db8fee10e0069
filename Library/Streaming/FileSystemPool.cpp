/*
 * Passes lookups, sizes and reads on to the FileSystem singleton. A read is over when ReadFile
 * returns, and the next one overwrites its byte count.
 */
#include "Library/Streaming/FileSystemPool.h"

#include "Library/File/FileSystem.h"

FileSystemPool::FileSystemPool() : FilePool(0x3200000, 0x1400000, false, false) {}

bool FileSystemPool::ContainsFile(const char* filename)
{
    return FileSystem::Instance().FileExists(filename, true);
}

unsigned FileSystemPool::GetFileSize(const char* filename, bool uncompressed)
{
    return FileSystem::Instance().FileLength(filename, uncompressed);
}

int FileSystemPool::ReadFile(const char* filename, void* dst, unsigned size, bool)
{
    lastBytesRead = FileSystem::Instance().OpenToMemory(filename, dst, size);
    // The ticket is 0 whatever was read, so callers must judge success by GetBytesRead.
    return 0;
}
