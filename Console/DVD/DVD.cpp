/*
 * Serves file reads from a host folder through one Drive object, made on first use. An open turns
 * a path into an entry number, then into a host file and its length. Asynchronous reads normally
 * go into one queue per priority under the drive's mutex, and a worker thread takes them in turn,
 * stores the result in the record's atomics and then runs the callback. Synchronous reads run on
 * the caller's thread when the drive is idle and otherwise queue and wait. Records must stay alive
 * until their reads and callbacks end, since the queues hold bare pointers.
 */
#include "Console/DVD/DVD.h"

#include "Console/DVD/DiscFolder.h"
#include "Console/Host/HostOptions.h"
#include "Console/OS/OS.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct DVDHostFile
{
    std::FILE* fp = nullptr;
};

namespace
{

// A queued read. The callback is kept here as well as in the record, so the worker runs the one
// that was queued with this read. The file and address are borrowed from the caller.
struct ReadRequest
{
    DVDFileInfo* file = nullptr;
    void* addr = nullptr;
    uint32_t length = 0;
    uint32_t offset = 0;
    DVDCallback callback = nullptr;
};

// Queued or being served; a record in either state may not start another read.
bool IsInFlight(int32_t state)
{
    return state == DVD_STATE_WAITING || state == DVD_STATE_BUSY;
}

bool IsDriveError(int32_t state)
{
    return state == DVD_STATE_FATAL_ERROR || state == DVD_STATE_NO_DISK || state == DVD_STATE_WRONG_DISK ||
           state == DVD_STATE_RETRY;
}

// Reads from the host file; bytes past the file's length (as found at open)
// are zero and the whole request counts. Returns the count or a negative result.
int32_t ReadFromHost(DVDFileInfo* file, void* addr, uint32_t length, uint32_t offset)
{
    auto* dst = static_cast<unsigned char*>(addr);
    size_t got = 0;
    // An offset at or past the end skips the host file, so the whole buffer is zeroed. A 100-byte
    // file read for 64 bytes at offset 80 gets 20 from the host and 44 zeros.
    if (offset < file->length)
    {
        const size_t want = std::min<uint32_t>(length, file->length - offset);
        std::FILE* fp = file->host->fp;
        if (std::fseek(fp, static_cast<long>(offset), SEEK_SET) != 0)
            return DVD_RESULT_FATAL_ERROR;
        got = std::fread(dst, 1, want, fp);
        // A short count alone is no failure, since the file may have shrunk since it was opened
        // and the rest is zeroed below. A stream error is one, and its flag is cleared so that the
        // next read is judged afresh.
        if (got < want && std::ferror(fp))
        {
            std::clearerr(fp);
            return DVD_RESULT_FATAL_ERROR;
        }
    }
    // The test also keeps memset away from a null address, which callers allow when the length is
    // 0.
    if (length > got)
        std::memset(dst + got, 0, length - got);
    // Callers refuse lengths above INT32_MAX, so the count cannot turn negative and look like an
    // error.
    return static_cast<int32_t>(length);
}

// Ends a read for pollers; a negative result gives zero bytes and the error state. Waking waiting
// threads is left to the caller.
void Complete(DVDFileInfo* file, int32_t result)
{
    // The count is stored before the state so that a poller seeing END sees it.
    file->cb.transferredSize.store(result >= 0 ? static_cast<uint32_t>(result) : 0);
    file->cb.state.store(result >= 0 ? DVD_STATE_END : DVD_STATE_FATAL_ERROR);
}

class Drive
{
public:
    // Lets the worker finish the read it is serving and drops the queued ones without a callback.
    // The flag is set under the mutex so that the worker cannot miss it between testing its
    // condition and going to sleep.
    ~Drive()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        workReady.notify_all();
        if (worker.joinable())
            worker.join();
    }

    DiscFolder folder;
    std::atomic<bool> rootChosen{false}; // by DVDSetRoot, which DVDInit then keeps

    // Lets a path lookup work before DVDInit by falling back to the folder in the host options.
    void EnsureRoot()
    {
        if (!folder.HasRoot())
            folder.SetRoot(GetHostOptions().discRoot);
    }

    // Accepts a read unless the record has one in flight. The end state is stored before a
    // callback runs, so a callback may queue the next read on its own record. The caller has
    // checked the priority, which indexes the queues directly.
    bool Queue(DVDFileInfo* file, void* addr, uint32_t length, uint32_t offset, DVDCallback callback,
               int32_t priority)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (IsInFlight(file->cb.state.load()))
            return false;
        file->callback = callback;
        file->cb.transferredSize.store(0);
        file->cb.state.store(DVD_STATE_WAITING);
        queues[priority].push_back({file, addr, length, offset, callback});
        // The worker starts with the first queued read; a drive that has queued nothing has no
        // thread.
        if (!worker.joinable())
            worker = std::thread([this] { Run(); });
        workReady.notify_one();
        return true;
    }

    // A synchronous read while the drive is idle and healthy runs on the
    // caller's thread: the drive is held as if the worker served it, so
    // asynchronous requests queued meanwhile wait their turn in priority
    // order. False when the drive is busy, failed or the record in flight;
    // the read then goes through the queue.
    bool ReadNow(DVDFileInfo* file, void* addr, uint32_t length, uint32_t offset, int32_t& result)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Queued work counts as busy, which keeps this read from overtaking older requests. A
            // drive error turns it away too, so that the caller waits in the queue until the error
            // is cleared.
            if (serving != nullptr || HasWork() || errorState.load() != DVD_STATE_END ||
                IsInFlight(file->cb.state.load()))
                return false;
            serving = file;
            // No callback is stored, because the caller gets the result directly and runs its own.
            file->callback = nullptr;
            file->cb.transferredSize.store(0);
            file->cb.state.store(DVD_STATE_BUSY);
        }
        // The mutex is free during the file access. The serving mark alone keeps the worker off,
        // so other threads can still queue, cancel or ask for the status.
        result = ReadFromHost(file, addr, length, offset);
        Complete(file, result);
        {
            std::lock_guard<std::mutex> lock(mutex);
            serving = nullptr;
        }
        // Both signals are needed: a thread may be waiting for this record, and the worker may
        // have been held back from requests queued during the read.
        readDone.notify_all();
        workReady.notify_one();
        return true;
    }

    // Waits until the record's read is no longer queued or served.
    int32_t Wait(DVDFileInfo* file)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Testing serving as well keeps the waiter until the drive has let go of the record, not
        // just until the state shows the end.
        readDone.wait(lock, [&] { return !IsInFlight(file->cb.state.load()) && serving != file; });
        const int32_t state = file->cb.state.load();
        if (state == DVD_STATE_END)
            return static_cast<int32_t>(file->cb.transferredSize.load());
        return state == DVD_STATE_CANCELED ? DVD_RESULT_CANCELED : DVD_RESULT_FATAL_ERROR;
    }

    // False on every thread until the worker starts, since workerId then holds the id of no
    // thread.
    bool OnWorker() const { return std::this_thread::get_id() == workerId.load(); }

    // Cancels the queued reads of `file` (all files when null) and waits for
    // the read being served, unless called from a callback on the worker.
    void Cancel(DVDFileInfo* file)
    {
        // The requests are copied out so that their callbacks run after the mutex is released. A
        // callback that queues another read would otherwise lock the mutex twice.
        std::vector<ReadRequest> cancelled;
        {
            std::unique_lock<std::mutex> lock(mutex);
            for (auto& queue : queues)
            {
                for (auto it = queue.begin(); it != queue.end();)
                {
                    if (file == nullptr || it->file == file)
                    {
                        it->file->cb.transferredSize.store(0);
                        it->file->cb.state.store(DVD_STATE_CANCELED);
                        cancelled.push_back(*it);
                        it = queue.erase(it);
                    }
                    else
                        ++it;
                }
            }
            readDone.notify_all();
            // A callback runs while its own record is still being served, so a wait on the worker
            // would never end. Cancelling one file waits for that file's read alone; null waits
            // for whichever is being served.
            if (!OnWorker())
                readDone.wait(lock,
                              [&] { return serving == nullptr || (file != nullptr && serving != file); });
        }
        for (const ReadRequest& request : cancelled)
        {
            if (request.callback != nullptr)
                request.callback(DVD_RESULT_CANCELED, request.file);
        }
    }

    // A set error hides the busy state. Queued reads count as busy even before the worker has
    // woken for them.
    int32_t DriveStatus()
    {
        std::lock_guard<std::mutex> lock(mutex);
        const int32_t error = errorState.load();
        if (error != DVD_STATE_END)
            return error;
        return serving != nullptr || HasWork() ? DVD_STATE_BUSY : DVD_STATE_END;
    }

    // Storing under the mutex keeps the worker from missing the change, and the wake-up lets it go
    // on with held reads once the state is DVD_STATE_END.
    void SetErrorState(int32_t state)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            errorState.store(state);
        }
        workReady.notify_all();
    }

    int32_t ErrorState() const { return errorState.load(); }

private:
    // The caller holds the mutex.
    bool HasWork() const
    {
        for (const auto& queue : queues)
        {
            if (!queue.empty())
                return true;
        }
        return false;
    }

    // The worker's loop: wait, take a request, read with the mutex free, complete, call back, then
    // release the drive. Stopping is tested before the queues, so it does not wait for them to
    // empty.
    void Run()
    {
        workerId.store(std::this_thread::get_id());
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            // A drive error holds every queued read until it is cleared.
            // A caller's synchronous read holds the drive like a served one.
            workReady.wait(lock,
                           [&]
                           {
                               return stopping ||
                                      (errorState.load() == DVD_STATE_END && serving == nullptr && HasWork());
                           });
            if (stopping)
                break;
            ReadRequest request;
            // The lowest index goes first. With reads waiting in queues 1 and 3, the one in 1 is
            // taken even if it came later, and a steady flow of urgent reads holds back the rest.
            for (auto& queue : queues)
            {
                if (!queue.empty())
                {
                    request = queue.front();
                    queue.pop_front();
                    break;
                }
            }
            serving = request.file;
            request.file->cb.state.store(DVD_STATE_BUSY);
            lock.unlock();

            const int32_t result = ReadFromHost(request.file, request.addr, request.length, request.offset);
            // The order matters. The state ends first so that the callback sees a finished record
            // and can queue on it again. Serving is cleared last, so DVDClose on another thread
            // cannot free the file while the callback runs. The record is not touched after the
            // callback.
            Complete(request.file, result);
            if (request.callback != nullptr)
                request.callback(result, request.file);

            lock.lock();
            serving = nullptr;
            readDone.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable workReady;
    std::condition_variable readDone;
    std::deque<ReadRequest> queues[DVD_PRIO_LOWEST + 1];
    // The record whose read holds the drive, on the worker or on a caller's thread, or null when
    // none does. Guarded by the mutex.
    DVDFileInfo* serving = nullptr;
    std::atomic<int32_t> errorState{DVD_STATE_END};
    bool stopping = false;
    std::thread worker;
    std::atomic<std::thread::id> workerId{};
};

// Built on first use and destroyed at exit, where the destructor joins the worker.
Drive& GetDrive()
{
    static Drive drive;
    return drive;
}

} // namespace

// SetRoot clears the caches itself, so both branches make earlier entry numbers void. Reads held
// back by a drive error start again here, and open records keep their files.
void DVDInit()
{
    Drive& drive = GetDrive();
    if (drive.rootChosen.load())
        drive.folder.ClearCaches();
    else
        drive.folder.SetRoot(GetHostOptions().discRoot);
    drive.SetErrorState(DVD_STATE_END);
}

void DVDSetRoot(const char* folder)
{
    Drive& drive = GetDrive();
    // This flag is what makes a later DVDInit keep the folder chosen here.
    drive.rootChosen.store(true);
    drive.folder.SetRoot(folder != nullptr ? folder : "");
}

int32_t DVDConvertPathToEntrynum(const char* path)
{
    Drive& drive = GetDrive();
    drive.EnsureRoot();
    return drive.folder.FindEntry(path);
}

bool DVDEntrynumIsDirectory(int32_t entrynum)
{
    return GetDrive().folder.IsDirectory(entrynum);
}

bool DVDOpen(const char* path, DVDFileInfo* fileInfo)
{
    const int32_t entrynum = DVDConvertPathToEntrynum(path);
    return entrynum >= 0 && DVDFastOpen(entrynum, fileInfo);
}

bool DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo)
{
    if (fileInfo == nullptr)
        return false;
    // Closing first cancels or waits for reads of the old file, whose handle would otherwise be
    // lost when host is replaced below.
    if (fileInfo->host != nullptr)
        DVDClose(fileInfo);
    std::filesystem::path hostPath;
    if (!GetDrive().folder.FilePath(entrynum, hostPath))
        return false;
    std::FILE* fp = std::fopen(hostPath.c_str(), "rb");
    if (fp == nullptr)
        return false;
    long length = -1;
    if (std::fseek(fp, 0, SEEK_END) == 0)
        length = std::ftell(fp);
    // The record's length has 32 bits, so a file of UINT32_MAX bytes is the largest that opens.
    // The length found here decides from then on where reads start to give zeros.
    if (length < 0 || static_cast<unsigned long>(length) > UINT32_MAX)
    {
        std::fclose(fp);
        return false;
    }
    fileInfo->host = new DVDHostFile{fp};
    fileInfo->startAddr = 0;
    fileInfo->length = static_cast<uint32_t>(length);
    fileInfo->callback = nullptr;
    fileInfo->cb.transferredSize.store(0);
    // A fresh record counts as finished, so that Queue and ReadNow accept it.
    fileInfo->cb.state.store(DVD_STATE_END);
    return true;
}

bool DVDClose(DVDFileInfo* fileInfo)
{
    if (fileInfo == nullptr || fileInfo->host == nullptr)
        return false;
    // Comes before fclose because the worker may be reading from this handle.
    GetDrive().Cancel(fileInfo);
    std::fclose(fileInfo->host->fp);
    delete fileInfo->host;
    fileInfo->host = nullptr;
    return true;
}

bool DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, uint32_t length, uint32_t offset,
                      DVDCallback callback, int32_t priority)
{
    if (fileInfo == nullptr || fileInfo->host == nullptr || (addr == nullptr && length != 0) ||
        priority < DVD_PRIO_HIGHEST || priority > DVD_PRIO_LOWEST || length > INT32_MAX)
        return false;
    // In a repeatable run the drive takes no time: a read of an idle drive
    // is done before the call returns, so no one polls for it while the
    // host is slow (and no poll's sleep moves the clock).
    int32_t result = 0;
    // ReadNow turns down a busy or failed drive, and the read is then queued as usual. Otherwise
    // the callback runs on the caller's thread after the drive has been released, so it may start
    // another read.
    if (OSHostIsVirtualClockOwned() && GetDrive().ReadNow(fileInfo, addr, length, offset, result))
    {
        if (callback != nullptr)
            callback(result, fileInfo);
        return true;
    }
    return GetDrive().Queue(fileInfo, addr, length, offset, callback, priority);
}

bool DVDReadAsync(DVDFileInfo* fileInfo, void* addr, uint32_t length, uint32_t offset, DVDCallback callback)
{
    return DVDReadAsyncPrio(fileInfo, addr, length, offset, callback, DVD_PRIO_DEFAULT);
}

int32_t DVDReadPrio(DVDFileInfo* fileInfo, void* addr, uint32_t length, uint32_t offset, int32_t priority)
{
    Drive& drive = GetDrive();
    if (drive.OnWorker())
    {
        // From a read callback: the worker cannot wait for itself, so read here.
        if (fileInfo == nullptr || fileInfo->host == nullptr || (addr == nullptr && length != 0) ||
            length > INT32_MAX || IsInFlight(fileInfo->cb.state.load()))
            return DVD_RESULT_FATAL_ERROR;
        // The drive is not taken here. Serving still names the record of the running callback,
        // which keeps ReadNow on other threads out until that callback returns.
        const int32_t result = ReadFromHost(fileInfo, addr, length, offset);
        Complete(fileInfo, result);
        return result;
    }
    if (fileInfo == nullptr || fileInfo->host == nullptr || (addr == nullptr && length != 0) ||
        priority < DVD_PRIO_HIGHEST || priority > DVD_PRIO_LOWEST || length > INT32_MAX)
        return DVD_RESULT_FATAL_ERROR;
    int32_t result;
    // The direct path does not use the priority, which matters only among queued reads.
    if (drive.ReadNow(fileInfo, addr, length, offset, result))
        return result;
    if (!DVDReadAsyncPrio(fileInfo, addr, length, offset, nullptr, priority))
        return DVD_RESULT_FATAL_ERROR;
    return drive.Wait(fileInfo);
}

int32_t DVDRead(DVDFileInfo* fileInfo, void* addr, uint32_t length, uint32_t offset)
{
    return DVDReadPrio(fileInfo, addr, length, offset, DVD_PRIO_DEFAULT);
}

int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block)
{
    if (block == nullptr)
        return DVD_STATE_FATAL_ERROR;
    const int32_t state = block->state.load();
    if (IsInFlight(state))
    {
        // The drive's error replaces the state just for reads in flight; a finished or cancelled
        // read still reports its own outcome.
        const int32_t error = GetDrive().ErrorState();
        if (error != DVD_STATE_END)
            return error;
    }
    return state;
}

int32_t DVDGetFileInfoStatus(const DVDFileInfo* fileInfo)
{
    return fileInfo != nullptr ? DVDGetCommandBlockStatus(&fileInfo->cb) : DVD_STATE_FATAL_ERROR;
}

uint32_t DVDGetTransferredSize(const DVDCommandBlock* block)
{
    return block != nullptr ? block->transferredSize.load() : 0;
}

int32_t DVDGetDriveStatus()
{
    return GetDrive().DriveStatus();
}

int32_t DVDCancelAll()
{
    GetDrive().Cancel(nullptr);
    return 0;
}

bool DVDSetDriveStatus(int32_t state)
{
    if (state != DVD_STATE_END && !IsDriveError(state))
        return false;
    GetDrive().SetErrorState(state);
    return true;
}
