#pragma once
// The preload file cache. Code that knows which files it will open soon
// queues their names; the cache reads them one after another in the
// background into one fixed buffer, cut into intervals in address order. When
// a file is then opened, the file system finds it here first and gets a
// FileBufferFile, a view of the cached bytes that inflates compressed entries
// on the fly, even while their bytes are still arriving. Files are served in
// queue order: asking for a file drops everything queued before it.
//
// Locks: updateLock serialises starting a read-ahead (it is only tried, never
// waited for, except by Clear and Exit), lock guards intervals and active
// entries, queueLock the queue; they are taken in that order. The cache never
// calls the file system while it holds lock or queueLock: the file system
// closes cached files (which comes back here) under its own lock.

#include "Library/Base/Singleton.h"
#include "Library/File/File.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/String.h"

#include <atomic>
#include <vector>

class IAsyncFile;
class FileBuffer;

// A file view of cached bytes. It is meant to be read once, whole: every Read
// delivers the file from its start.
class FileBufferFile : public File
{
public:
    // Starts the background read of compressedSize bytes (rounded up to 32)
    // into buffer. Takes ownership of file. compressed: the source is a zlib
    // stream (the archive entry's flag; its length proves nothing).
    FileBufferFile(File* file, IAsyncFile* asyncFile, unsigned compressedSize, unsigned uncompressedSize,
                   bool compressed, unsigned char* buffer, unsigned bufferLength);
    // Closes it (see Close).
    ~FileBufferFile() override;

    // False once the background read has ended.
    bool IsLoading();
    bool IsCompressed() const { return isCompressed; }

    bool Open(const char*, const char*) override { return true; }
    // Waits for the background read, gives the cache space back and closes
    // the source.
    bool Close() override;
    bool IsValid() override { return true; }
    unsigned Read(void* dst, unsigned n) override;
    unsigned Write(const void*, unsigned) override { return 0; }
    bool Eof() override;
    unsigned Tell() override;
    void Seek(unsigned offset, int mode) override;
    unsigned Length() override { return uncompressedSize; }

    // Host additions.
    bool HasStarted() const { return started; }
    unsigned char* GetBuffer() const { return buffer; }

private:
    friend class FileBuffer;
    // Waits until the background read has ended; the bytes that arrived.
    unsigned WaitForRead();
    unsigned ReadStored(void* dst, unsigned n);
    unsigned ReadCompressed(void* dst, unsigned n);

    File* file;
    IAsyncFile* asyncFile;
    String sourceName; // what its messages name
    unsigned char* buffer;
    unsigned compressedSize;
    unsigned uncompressedSize;
    bool isCompressed;
    std::atomic<int> state{1}; // 1 while the background read runs, 2 once it has ended
    CriticalSection stateLock;
    // Host: the bytes the ended read delivered, whether it started, and the
    // cache to tell when closed (null once the cache let go of it).
    unsigned bytesArrived = 0;
    bool started = false;
    std::atomic<FileBuffer*> cache{nullptr};
};

class FileBuffer : public Singleton<FileBuffer>
{
public:
    static constexpr unsigned QUEUE_SIZE = 1024;
    static constexpr unsigned MAX_INTERVALS = 64;
    static constexpr unsigned MAX_ACTIVE = 32;
    // A rest below this stays with the file that took the interval.
    static constexpr unsigned MIN_INTERVAL_REST = 1024;

    struct QueueEntry
    {
        String filename;       // lower case
        unsigned fileSize = 0; // the stored length
    };
    struct Interval
    {
        unsigned char* data = nullptr;
        unsigned length = 0;
        bool used = false;
    };
    struct ActiveEntry
    {
        String filename;
        FileBufferFile* file = nullptr;
        unsigned char* intervalData = nullptr;
        unsigned timeStamp = 0;
        bool toDelete = false;  // delete once its read has ended
        bool handedOut = false; // host: GetFile gave it to a caller, who owns it now
    };

    FileBuffer();
    ~FileBuffer() override;

    // A buffer of size bytes (second memory bank, 32-byte aligned), one free interval.
    void Init(unsigned size);
    void Exit();
    void OnLevelInit() {}
    void OnLevelExit() { Clear(); }

    // Queues a file for reading ahead (its name in lower case) if it exists and
    // fits the buffer; a full queue refuses it.
    void Add(const char* path);
    // Removes the first queued entry of exactly this name.
    void Remove(const char* path);
    // The cached view of path (compared exactly), or null. The caller owns it
    // and closes it (FileSystem::Close), which frees its cache space.
    FileBufferFile* GetFile(const char* path);
    // Starts the next read-ahead when possible.
    void Update();
    // Empties the queue and deletes the active entries (their running reads
    // end first). Files handed out stay their owners'.
    void Clear();
    void OnFileClosed(FileBufferFile* file);
    // Whether an active file is still being read.
    bool IsFileBusy();
    // Deletes the entries marked for deletion whose read has ended.
    void HandleDeletionQueue();

    void SetEnabled(bool on) { enabled = on; }
    bool IsEnabled() const { return enabled; }

    // Host additions for tools and tests.
    unsigned GetBufferSize() const { return bufferSize; }
    unsigned GetQueueCount();
    bool IsQueued(const char* name);
    unsigned GetActiveCount();
    bool IsActive(const char* name);
    unsigned GetIntervalCount();
    unsigned GetFreeBytes();
    // The length of the interval that holds the named active file, 0 if none.
    unsigned GetIntervalLength(const char* name);
    // The name at a place of the queue (0 is the head), "" past its end.
    String GetQueuedName(unsigned index);

private:
    friend struct FileBufferTestAccess; // the interval table, which reads alone cannot fill
    // Under lock: an interval of at least n bytes (rounded to 32), or -1.
    int AllocInterval(unsigned n);
    void FreeInterval(unsigned char* data);
    // Under lock: removes the active entry at index (the last one moves into
    // its slot) and frees its interval.
    void RemoveActive(unsigned index);
    // Under lock: takes the entries marked for deletion whose read has ended.
    void TakeFinishedDeletions(std::vector<FileBufferFile*>& out);
    // Deletes files the cache has let go of (outside its locks).
    static void DeleteFiles(std::vector<FileBufferFile*>& files);
    bool IsEntryLoading(const ActiveEntry& entry);

    bool enabled = true;
    unsigned char* buffer = nullptr;
    unsigned bufferSize = 0;
    CriticalSection queueLock;
    CriticalSection lock;
    CriticalSection updateLock;
    std::vector<QueueEntry> fileQueue;
    unsigned queueWrite = 0;
    unsigned queueRead = 0;
    Interval intervals[MAX_INTERVALS];
    unsigned numIntervals = 0;
    ActiveEntry activeEntries[MAX_ACTIVE];
    unsigned numActiveEntries = 0;
    unsigned activeEntryTimeStamp = 0;
    bool updateOnFileClose = true;
    unsigned char* allocation = nullptr;
};
