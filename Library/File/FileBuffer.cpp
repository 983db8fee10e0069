/*
 * Reads queued files ahead, one at a time, from the disc into one shared buffer, so that a later
 * open finds its bytes already there or on their way. Add puts a path in a ring queue; Update
 * takes the head, reserves an interval of the buffer and starts a background read; GetFile hands
 * over the resulting FileBufferFile, whose Close gives the interval back. Locks are taken in the
 * order updateLock, lock, queueLock, and a file's stateLock comes after lock. Keep that order, and
 * delete files only with lock released, since closing one may wait for its read.
 */
#include "Library/File/FileBuffer.h"

#include "Library/Debug/Debug.h"
#include "Library/File/DataFile.h"
#include "Library/File/FileSystem.h"
#include "Library/File/IAsyncFile.h"
#include "Library/Memory/MemoryUtil.h"
#include "Library/Platform/Platform.h"
#include "Library/Threads/Thread.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{

// zlib's working memory comes from the temporary heap.
voidpf InflateAlloc(voidpf, uInt items, uInt size)
{
    PushHint(HEAPHINT_MEM1_TEMP);
    void* p = new unsigned char[static_cast<size_t>(items) * size];
    PopHint();
    return p;
}

// Gives back the blocks made by InflateAlloc, so the delete[] has to match the new unsigned char[]
// there.
void InflateFree(voidpf, voidpf address)
{
    delete[] static_cast<unsigned char*>(address);
}

// Compressed bytes handed to inflate at most at once while the file is still
// arriving.
constexpr unsigned INFLATE_STEP = 4096;

} // namespace

// ---- FileBufferFile -----------------------------------------------------------------------

FileBufferFile::FileBufferFile(File* file, IAsyncFile* asyncFile, unsigned compressedSize,
                               unsigned uncompressedSize, bool compressed, unsigned char* buffer,
                               unsigned bufferLength)
    : file(file), asyncFile(asyncFile), buffer(buffer), compressedSize(compressedSize),
      uncompressedSize(uncompressedSize), isCompressed(compressed)
{
    // The disc reads whole 32-byte units, so a 100-byte entry asks for 128 bytes and the interval
    // must hold all 128. If it does not, or there is no asynchronous file, state goes straight to
    // 2 and asyncFile is never asked for a result.
    const unsigned request = MemoryUtil::RoundUp(compressedSize, 32u);
    if (!asyncFile || request > bufferLength)
    {
        state = 2;
        return;
    }
    started = asyncFile->BeginRead(buffer, request);
    if (!started)
        state = 2;
}

FileBufferFile::~FileBufferFile()
{
    Close();
}

// EndRead runs once per read, either here or in IsLoading, whichever comes first. stateLock and
// the step to state 2 ensure that; later calls just return the stored count.
unsigned FileBufferFile::WaitForRead()
{
    ScopedLock<CriticalSection> guard(stateLock);
    if (state.load() != 2)
    {
        bytesArrived = asyncFile->EndRead();
        state = 2;
    }
    return bytesArrived;
}

// Also collects the result of a read that has just finished, so polling is enough to complete it.
// State 2 is final, which is why the first test can do without the lock; the second test is needed
// because another thread may have ended the read in between.
bool FileBufferFile::IsLoading()
{
    if (state.load() == 2)
        return false;
    ScopedLock<CriticalSection> guard(stateLock);
    if (state.load() != 2 && asyncFile->IsFinished())
    {
        bytesArrived = asyncFile->EndRead();
        state = 2;
    }
    return state.load() == 1;
}

// The order matters: end the read, give the interval back, then close the source. A second call
// finds file null and does nothing, so the destructor can follow an explicit Close.
bool FileBufferFile::Close()
{
    if (!file)
        return true;
    // A read still running writes into the cache's interval: it ends before
    // the interval can go to another file.
    WaitForRead();
    // The exchange takes the pointer out in one step. When the cache has dropped the entry itself
    // it has already set this to null, and no report goes back to it.
    if (FileBuffer* owner = cache.exchange(nullptr))
        owner->OnFileClosed(this);
    // The file system deletes the source here. Update passes the same object as file and
    // asyncFile, so both pointers have to go.
    FileSystem::Instance().Close(file);
    file = nullptr;
    asyncFile = nullptr;
    return true;
}

unsigned FileBufferFile::Read(void* dst, unsigned n)
{
    if (!dst || n == 0)
        return 0;
    return isCompressed ? ReadCompressed(dst, n) : ReadStored(dst, n);
}

// Waits for the whole read and then copies from the start of the buffer, whatever the source's
// position is. For a 100-byte file the disc may report 128 bytes; a request for 200 then delivers
// 100.
unsigned FileBufferFile::ReadStored(void* dst, unsigned n)
{
    if (!file)
        return 0;
    // The disc reports whole 32-byte units: only the file's own bytes count.
    const unsigned arrived = std::min(WaitForRead(), uncompressedSize);
    const unsigned count = std::min(n, arrived);
    std::memcpy(dst, buffer, count);
    return count;
}

// Inflates while the file is still arriving, so the caller's wait overlaps with the disc's work.
// Each call starts a new zlib stream at the first compressed byte. The result is short when the
// read ended early, the stream ended before n bytes or the data is damaged.
unsigned FileBufferFile::ReadCompressed(void* dst, unsigned n)
{
    if (!file)
        return 0;
    // inflateInit reads next_in, avail_in and opaque as well as the two allocators, so the rest
    // must start as zero.
    z_stream zs{};
    zs.zalloc = InflateAlloc;
    zs.zfree = InflateFree;
    if (inflateInit(&zs) != Z_OK)
    {
        Error("FileBufferFile: %s: inflate could not start\n", sourceName.c_str());
        return 0;
    }
    unsigned produced = 0;
    unsigned consumed = 0;
    bool updatedCache = false;
    while (produced < n && consumed < compressedSize)
    {
        bool loaded;
        unsigned available;
        {
            // State and byte count must belong together, so both are read under one lock.
            // IsLoading enters stateLock again on the same thread, which relies on the lock being
            // recursive.
            ScopedLock<CriticalSection> guard(stateLock);
            loaded = !IsLoading();
            if (loaded)
            {
                // The arrived count can include the padding of the last 32-byte unit, which must
                // not reach inflate.
                const unsigned arrived = std::min(bytesArrived, compressedSize);
                available = arrived > consumed ? arrived - consumed : 0;
            }
            else
            {
                // Only bytes already in the buffer may be handed on. With 6000 arrived and none
                // consumed this gives 4096; if nothing more arrives, the next round gives the
                // remaining 1904.
                const unsigned arrived = std::min(asyncFile->GetBytesRead(), compressedSize);
                available = std::min(arrived > consumed ? arrived - consumed : 0u, INFLATE_STEP);
            }
        }
        // Update takes lock and then the stateLock of the files it polls, so it is called after
        // stateLock has been released. The flag limits this to once per call.
        if (loaded && !updatedCache)
        {
            // The disc is free: the cache can start its next read-ahead.
            updatedCache = true;
            if (FileBuffer* owner = cache.load())
                owner->Update();
        }
        if (available == 0)
        {
            if (loaded)
                break; // the read ended short
            // Nothing new has arrived yet. The sleep is outside stateLock, so other threads can
            // still poll or end the read.
            Thread::Sleep(0.01f);
            continue;
        }
        zs.next_in = buffer + consumed;
        zs.avail_in = available;
        zs.next_out = static_cast<Bytef*>(dst) + produced;
        zs.avail_out = n - produced;
        const int result = inflate(&zs, Z_SYNC_FLUSH);
        // avail_out is what remains of the n - produced bytes offered. With n = 8192 and 2000
        // left, produced becomes 6192, and the next round writes from there.
        produced = n - zs.avail_out;
        consumed += available - zs.avail_in;
        if (result == Z_STREAM_END)
            break;
        // Input and output room are both above zero here, so inflate can make progress and any
        // result but Z_OK is an error. The bytes produced so far are still returned.
        if (result != Z_OK)
        {
            Error("FileBufferFile: %s: compressed data is damaged (inflate %d after %u bytes)\n",
                  sourceName.c_str(), result, produced);
            break;
        }
    }
    inflateEnd(&zs);
    return produced;
}

// Eof, Tell and Seek go to the source file, whose position Read does not use. After Close they
// give true, 0 and no effect.
bool FileBufferFile::Eof()
{
    return file ? file->Eof() : true;
}

unsigned FileBufferFile::Tell()
{
    return file ? file->Tell() : 0;
}

void FileBufferFile::Seek(unsigned offset, int mode)
{
    if (file)
        file->Seek(offset, mode);
}

// ---- FileBuffer: set-up ---------------------------------------------------------------------

FileBuffer::FileBuffer() : fileQueue(QUEUE_SIZE) {}

FileBuffer::~FileBuffer()
{
    // Files still out there keep their intervals; the buffer stays with them.
    if (numActiveEntries == 0)
        delete[] allocation;
}

// A second Init first empties and releases the old buffer through Exit.
void FileBuffer::Init(unsigned size)
{
    if (buffer)
        Exit();
    PushHint(HEAPHINT_MEM2);
    PushHeapAlignment(HEAPALIGNMENT_32);
    // The 31 spare bytes leave room to move the start up to a multiple of 32: an address ending in
    // 0x14 moves to 0x20 and loses 12 bytes. allocation keeps the original pointer, the one
    // delete[] needs.
    allocation = new unsigned char[static_cast<size_t>(size) + 31];
    PopHeapAlignment();
    PopHint();
    ScopedLock<CriticalSection> guard(lock);
    buffer = MemoryUtil::AlignUp(allocation, 32u);
    bufferSize = size;
    // The intervals cover the buffer without gaps, in address order. At first one free interval
    // spans it all.
    intervals[0] = Interval{buffer, size, false};
    numIntervals = 1;
    numActiveEntries = 0;
    activeEntryTimeStamp = 0;
}

// Clear removes the entries that were not handed out, so those still counted afterwards belong to
// callers.
void FileBuffer::Exit()
{
    Clear();
    ScopedLock<CriticalSection> guard(lock);
    if (numActiveEntries != 0)
    {
        // Handed-out files still read from the buffer: it stays allocated.
        Error("FileBuffer: %u cached files are still open at exit\n", numActiveEntries);
        // Without its cache pointer, a file closed later does not report back to a cache that no
        // longer lists it.
        for (unsigned i = 0; i < numActiveEntries; ++i)
            activeEntries[i].file->cache = nullptr;
        numActiveEntries = 0;
        // Makes the delete[] below do nothing, so the memory outlives the cache for those files.
        allocation = nullptr;
    }
    delete[] allocation;
    allocation = nullptr;
    buffer = nullptr;
    bufferSize = 0;
    numIntervals = 0;
}

// ---- Intervals ------------------------------------------------------------------------------

int FileBuffer::AllocInterval(unsigned n)
{
    // First fit, with lock held: the first free interval that is long enough is taken and its rest
    // split off. For n = 100 an interval of 1024 becomes 128 used and 896 free, provided 896 is at
    // least MIN_INTERVAL_REST.
    const unsigned rounded = MemoryUtil::RoundUp(n, 32u);
    for (unsigned i = 0; i < numIntervals; ++i)
    {
        Interval& interval = intervals[i];
        if (interval.used || interval.length < rounded)
            continue;
        // A small rest stays with the file; so does any rest when the table
        // has no room for another interval.
        if (interval.length - rounded < MIN_INTERVAL_REST || numIntervals >= MAX_INTERVALS)
        {
            interval.used = true;
            return static_cast<int>(i);
        }
        // Opens a gap at i + 1 by moving the later intervals up from the end, which keeps the
        // table in address order. Indexes held from before are no longer valid.
        for (unsigned j = numIntervals; j > i + 1; --j)
            intervals[j] = intervals[j - 1];
        intervals[i + 1] = Interval{interval.data + rounded, interval.length - rounded, false};
        ++numIntervals;
        interval.length = rounded;
        interval.used = true;
        return static_cast<int>(i);
    }
    return -1;
}

// Finds the interval by its start address, because indexes shift as others are split and merged.
// An unknown address changes nothing.
void FileBuffer::FreeInterval(unsigned char* data)
{
    unsigned i = 0;
    while (i < numIntervals && !(intervals[i].used && intervals[i].data == data))
        ++i;
    if (i == numIntervals)
        return;
    auto removeAt = [this](unsigned at)
    {
        for (unsigned j = at; j + 1 < numIntervals; ++j)
            intervals[j] = intervals[j + 1];
        --numIntervals;
    };
    // Free neighbours are merged at once, so two free intervals never lie side by side and one
    // look to each side is enough. Freeing the 64 in 128 free, 64 used, 800 free first makes 864,
    // then 992. The right side goes first so that i stays valid for the left.
    intervals[i].used = false;
    if (i + 1 < numIntervals && !intervals[i + 1].used)
    {
        intervals[i].length += intervals[i + 1].length;
        removeAt(i + 1);
    }
    if (i > 0 && !intervals[i - 1].used)
    {
        intervals[i - 1].length += intervals[i].length;
        removeAt(i);
    }
}

// ---- Active entries -------------------------------------------------------------------------

bool FileBuffer::IsEntryLoading(const ActiveEntry& entry)
{
    return entry.file && entry.file->IsLoading();
}

// Needs lock. The last entry fills the hole: removing index 1 of 4 moves entry 3 to slot 1. The
// array is therefore not in order of age; timeStamp tells that. The file itself is not deleted.
void FileBuffer::RemoveActive(unsigned index)
{
    FreeInterval(activeEntries[index].intervalData);
    --numActiveEntries;
    if (index != numActiveEntries)
        activeEntries[index] = activeEntries[numActiveEntries];
    activeEntries[numActiveEntries] = ActiveEntry();
}

// Needs lock. Moves marked files whose read has ended to out, and the caller deletes them after
// releasing lock. Their intervals can be reused before that, since nothing writes into them any
// more.
void FileBuffer::TakeFinishedDeletions(std::vector<FileBufferFile*>& out)
{
    // Runs downwards because RemoveActive fills the hole from the end, with an entry this loop has
    // already seen.
    for (unsigned i = numActiveEntries; i-- > 0;)
    {
        ActiveEntry& entry = activeEntries[i];
        if (!entry.toDelete || IsEntryLoading(entry))
            continue;
        entry.file->cache = nullptr;
        out.push_back(entry.file);
        RemoveActive(i);
    }
}

// Call without lock: the destructor closes the source and may wait for a read. Each file's cache
// pointer is already null, so its entry is not removed a second time.
void FileBuffer::DeleteFiles(std::vector<FileBufferFile*>& files)
{
    for (FileBufferFile* file : files)
        delete file;
    files.clear();
}

void FileBuffer::HandleDeletionQueue()
{
    std::vector<FileBufferFile*> doomed;
    {
        ScopedLock<CriticalSection> guard(lock);
        TakeFinishedDeletions(doomed);
    }
    DeleteFiles(doomed);
}

// Counts files already handed out too, as their reads also occupy the disc.
bool FileBuffer::IsFileBusy()
{
    ScopedLock<CriticalSection> guard(lock);
    for (unsigned i = 0; i < numActiveEntries; ++i)
        if (IsEntryLoading(activeEntries[i]))
            return true;
    return false;
}

void FileBuffer::OnFileClosed(FileBufferFile* file)
{
    {
        ScopedLock<CriticalSection> guard(lock);
        for (unsigned i = 0; i < numActiveEntries; ++i)
            if (activeEntries[i].file == file)
            {
                RemoveActive(i);
                break;
            }
    }
    // Comes after lock is released, because Update deletes and opens files. The freed interval may
    // be what the head of the queue was waiting for.
    if (updateOnFileClose)
        Update();
}

// ---- Queue ----------------------------------------------------------------------------------

void FileBuffer::Add(const char* path)
{
    if (!enabled || !path || !buffer)
        return;
    // The stored length is what the read needs. A file larger than the buffer could never get an
    // interval and would block the head of the queue for good.
    const unsigned stored = FileSystem::Instance().FileLength(path, false);
    if (stored == 0 || stored > bufferSize)
        return;
    {
        ScopedLock<CriticalSection> guard(queueLock);
        // One slot stays empty, so that equal indexes mean an empty queue and never a full one.
        // The queue holds at most QUEUE_SIZE - 1 names.
        const unsigned next = (queueWrite + 1) % QUEUE_SIZE;
        if (next == queueRead)
        {
            Warning("FileBuffer: the queue is full, %s is not read ahead\n", path);
            return;
        }
        QueueEntry& entry = fileQueue[queueWrite];
        entry.filename = path;
        // Later lookups compare with strcmp, so a path given to Remove, GetFile, IsQueued or
        // IsActive matches only in lower case.
        entry.filename.ToLower();
        entry.fileSize = stored;
        queueWrite = next;
    }
    // queueLock must be released first: Update takes lock before queueLock, and holding it here
    // would reverse the order.
    Update();
}

void FileBuffer::Remove(const char* path)
{
    if (!path)
        return;
    ScopedLock<CriticalSection> guard(queueLock);
    for (unsigned i = queueRead; i != queueWrite; i = (i + 1) % QUEUE_SIZE)
    {
        if (std::strcmp(fileQueue[i].filename.c_str(), path) != 0)
            continue;
        // Removing the head only moves the read index. For any other entry the later ones close up
        // by one slot, which keeps the reading order.
        if (i == queueRead)
        {
            fileQueue[i].filename.Free();
            queueRead = (queueRead + 1) % QUEUE_SIZE;
            return;
        }
        for (unsigned j = i; (j + 1) % QUEUE_SIZE != queueWrite; j = (j + 1) % QUEUE_SIZE)
            fileQueue[j] = fileQueue[(j + 1) % QUEUE_SIZE];
        queueWrite = (queueWrite + QUEUE_SIZE - 1) % QUEUE_SIZE;
        fileQueue[queueWrite].filename.Free();
        return;
    }
}

void FileBuffer::Clear()
{
    // No read-ahead starts while the cache is emptied.
    ScopedLock<CriticalSection> updateGuard(updateLock);
    {
        ScopedLock<CriticalSection> guard(queueLock);
        for (QueueEntry& entry : fileQueue)
            entry.filename.Free();
        queueRead = queueWrite;
    }
    std::vector<FileBufferFile*> doomed;
    {
        // Handed-out entries are skipped and keep their intervals. The loop runs downwards for the
        // swap in RemoveActive.
        ScopedLock<CriticalSection> guard(lock);
        for (unsigned i = numActiveEntries; i-- > 0;)
        {
            // A file handed out is its owner's: closing it frees its space.
            if (activeEntries[i].handedOut)
                continue;
            activeEntries[i].file->cache = nullptr;
            doomed.push_back(activeEntries[i].file);
            RemoveActive(i);
        }
        activeEntryTimeStamp = 0;
    }
    // Deleting a file waits for its running read: its interval is free only
    // now that no read-ahead can start (updateLock is held).
    DeleteFiles(doomed);
}

// ---- Read-ahead -----------------------------------------------------------------------------

void FileBuffer::Update()
{
    if (!enabled || !buffer)
        return;
    // One thread starts read-aheads at a time; another one asking meanwhile
    // has nothing to add.
    if (!updateLock.TryLock())
        return;
    std::vector<FileBufferFile*> doomed;
    String name;
    unsigned stored = 0;
    int interval = -1;
    unsigned char* intervalData = nullptr;
    unsigned intervalLength = 0;
    {
        ScopedLock<CriticalSection> guard(lock);
        TakeFinishedDeletions(doomed);
        // Files handed out but not yet closed count against MAX_ACTIVE as well.
        bool canStart = numActiveEntries < MAX_ACTIVE;
        for (unsigned i = 0; canStart && i < numActiveEntries; ++i)
            if (IsEntryLoading(activeEntries[i]))
                canStart = false; // one read-ahead at a time
        if (canStart)
        {
            ScopedLock<CriticalSection> queueGuard(queueLock);
            if (queueRead != queueWrite)
            {
                QueueEntry& head = fileQueue[queueRead];
                // If the head does not fit it stays queued and nothing behind it is tried, so
                // files are read in the order they were added. A later Update tries again.
                interval = AllocInterval(head.fileSize);
                if (interval >= 0)
                {
                    name = head.filename;
                    stored = head.fileSize;
                    // The address is kept rather than the index, which can shift as soon as lock
                    // is released and another file is closed.
                    intervalData = intervals[interval].data;
                    intervalLength = intervals[interval].length;
                    head.filename.Free();
                    queueRead = (queueRead + 1) % QUEUE_SIZE;
                }
            }
        }
    }
    DeleteFiles(doomed);
    if (interval < 0)
    {
        updateLock.Unlock();
        return;
    }

    // The stored form, straight from the disc or an archive left on it.
    FileSystem& fs = FileSystem::Instance();
    // Opening runs without lock, so other threads can use the cache meanwhile. The interval is
    // marked used, which reserves it until the entry is added or it is freed below.
    const unsigned uncompressed = fs.FileLength(name.c_str(), true);
    File* source = fs.Open(name.c_str(), "rc", FileSystem::OPEN_DIRECT);
    IAsyncFile* async = dynamic_cast<IAsyncFile*>(source);
    const DataFile* entry = dynamic_cast<DataFile*>(source);
    FileBufferFile* file = nullptr;
    if (source && async && !(entry && entry->IsInMemory()) && uncompressed != 0)
    {
        const bool compressed = entry && entry->IsCompressed();
        file =
            new FileBufferFile(source, async, stored, uncompressed, compressed, intervalData, intervalLength);
        file->sourceName = name;
        if (!file->HasStarted())
        {
            Warning("FileBuffer: the read-ahead of %s did not start\n", name.c_str());
            // cache is not set yet, so this Close reports nothing back, and the interval is freed
            // in the block below.
            delete file; // closes the source
            file = nullptr;
        }
    }
    else if (source)
    {
        // Only files read in the background by the disc can be cached.
        fs.Close(source);
    }

    {
        ScopedLock<CriticalSection> guard(lock);
        if (file)
        {
            file->cache = this;
            // The room checked earlier is still there: entries are added only here, under
            // updateLock, and other threads can only remove some.
            ActiveEntry& active = activeEntries[numActiveEntries++];
            active.filename = name;
            active.file = file;
            active.intervalData = intervalData;
            active.timeStamp = activeEntryTimeStamp++;
            active.toDelete = false;
            active.handedOut = false;
        }
        else
        {
            // The name has already left the queue, so a file that could not be read ahead is not
            // tried again.
            FreeInterval(intervalData);
        }
    }
    // TryLock has no guard object, so each way out after it has to unlock by hand.
    updateLock.Unlock();
}

// Returns the file read ahead for path, or null when there is none. The result may still be
// loading, and its Read waits for the data. The caller owns it from here, and its interval is
// freed when it closes the file.
FileBufferFile* FileBuffer::GetFile(const char* path)
{
    if (!enabled || !path || !buffer)
        return nullptr;
    std::vector<FileBufferFile*> doomed;
    FileBufferFile* result = nullptr;
    {
        ScopedLock<CriticalSection> guard(lock);
        bool queued = false;
        {
            ScopedLock<CriticalSection> queueGuard(queueLock);
            for (unsigned i = queueRead; i != queueWrite; i = (i + 1) % QUEUE_SIZE)
            {
                if (std::strcmp(fileQueue[i].filename.c_str(), path) != 0)
                    continue;
                // The access has overtaken the read-ahead: drop the queue up to it.
                for (unsigned j = queueRead; j != (i + 1) % QUEUE_SIZE; j = (j + 1) % QUEUE_SIZE)
                    fileQueue[j].filename.Free();
                // With A, B, C and D queued, asking for C leaves only D.
                queueRead = (i + 1) % QUEUE_SIZE;
                queued = true;
                break;
            }
        }
        // Files leave the queue in order, so anything already read ahead was added before this one
        // and has been overtaken too. The result stays null.
        if (queued)
        {
            // ...and discard what was read ahead (files handed out excepted).
            for (unsigned i = numActiveEntries; i-- > 0;)
            {
                ActiveEntry& entry = activeEntries[i];
                if (entry.handedOut)
                    continue;
                if (IsEntryLoading(entry))
                {
                    // The disc is still writing into this interval, so it cannot be freed yet. A
                    // later TakeFinishedDeletions removes the file once the read has ended.
                    entry.toDelete = true;
                    continue;
                }
                entry.file->cache = nullptr;
                doomed.push_back(entry.file);
                RemoveActive(i);
            }
        }
        else
        {
            int found = -1;
            for (unsigned i = 0; i < numActiveEntries; ++i)
            {
                const ActiveEntry& entry = activeEntries[i];
                // A file already handed out is its owner's; one marked for
                // deletion is on its way out.
                if (!entry.handedOut && !entry.toDelete && std::strcmp(entry.filename.c_str(), path) == 0)
                {
                    found = static_cast<int>(i);
                    break;
                }
            }
            if (found >= 0)
            {
                // Stamps rise in reading order. With 3, 4 and 5 active, asking for 4 discards 3
                // and keeps 5 for a later call.
                const unsigned stamp = activeEntries[found].timeStamp;
                activeEntries[found].handedOut = true;
                result = activeEntries[found].file;
                // Files queued before this one were never opened: they go.
                for (unsigned i = numActiveEntries; i-- > 0;)
                {
                    ActiveEntry& entry = activeEntries[i];
                    if (entry.handedOut || entry.timeStamp >= stamp || IsEntryLoading(entry))
                        continue;
                    entry.file->cache = nullptr;
                    doomed.push_back(entry.file);
                    RemoveActive(i);
                }
            }
        }
    }
    DeleteFiles(doomed);
    return result;
}

// ---- Queries --------------------------------------------------------------------------------

unsigned FileBuffer::GetQueueCount()
{
    ScopedLock<CriticalSection> guard(queueLock);
    // Adding QUEUE_SIZE keeps the unsigned difference from wrapping below zero. In a ring of 8
    // with write 2 and read 6 this gives 4.
    return (queueWrite + QUEUE_SIZE - queueRead) % QUEUE_SIZE;
}

bool FileBuffer::IsQueued(const char* name)
{
    ScopedLock<CriticalSection> guard(queueLock);
    for (unsigned i = queueRead; i != queueWrite; i = (i + 1) % QUEUE_SIZE)
        if (std::strcmp(fileQueue[i].filename.c_str(), name) == 0)
            return true;
    return false;
}

// Includes files still loading, handed out or marked for deletion.
unsigned FileBuffer::GetActiveCount()
{
    ScopedLock<CriticalSection> guard(lock);
    return numActiveEntries;
}

bool FileBuffer::IsActive(const char* name)
{
    ScopedLock<CriticalSection> guard(lock);
    for (unsigned i = 0; i < numActiveEntries; ++i)
        if (std::strcmp(activeEntries[i].filename.c_str(), name) == 0)
            return true;
    return false;
}

unsigned FileBuffer::GetIntervalCount()
{
    ScopedLock<CriticalSection> guard(lock);
    return numIntervals;
}

// The sum over all free intervals, not the largest one: two separate pieces of 64 bytes count as
// 128 but cannot take a 128-byte file.
unsigned FileBuffer::GetFreeBytes()
{
    ScopedLock<CriticalSection> guard(lock);
    unsigned total = 0;
    for (unsigned i = 0; i < numIntervals; ++i)
        if (!intervals[i].used)
            total += intervals[i].length;
    return total;
}

// The reserved length, which is the stored size rounded up to 32 plus any rest too small to split
// off; 0 when the name is not active.
unsigned FileBuffer::GetIntervalLength(const char* name)
{
    ScopedLock<CriticalSection> guard(lock);
    for (unsigned i = 0; i < numActiveEntries; ++i)
    {
        if (std::strcmp(activeEntries[i].filename.c_str(), name) != 0)
            continue;
        for (unsigned j = 0; j < numIntervals; ++j)
            if (intervals[j].data == activeEntries[i].intervalData)
                return intervals[j].length;
    }
    return 0;
}

// index counts from the head of the queue, 0 being the next file to be read. Past the end the
// result is an empty String.
String FileBuffer::GetQueuedName(unsigned index)
{
    ScopedLock<CriticalSection> guard(queueLock);
    if (index >= (queueWrite + QUEUE_SIZE - queueRead) % QUEUE_SIZE)
        return String();
    return fileQueue[(queueRead + index) % QUEUE_SIZE].filename;
}
