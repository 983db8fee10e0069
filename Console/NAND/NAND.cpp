#include "Console/NAND/NAND.h"

#include "Console/Host/HostOptions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

struct NANDFileImpl
{
    int fd = -1;
    fs::path target; // the flash file
    fs::path temp;   // the private copy written to; empty for read-only handles
    uint8_t access = 0;
    int64_t position = 0;
    // The first failed write; the close then discards the private copy and
    // returns it, so the old file stays whole.
    int32_t failure = NAND_RESULT_OK;

    // Background writes queued for this handle; every other call waits for 0.
    std::mutex mutex;
    std::condition_variable idle;
    int pending = 0;

    bool CanRead() const { return (access & NAND_ACCESS_READ) != 0; }
    bool CanWrite() const { return (access & NAND_ACCESS_WRITE) != 0; }

    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [&] { return pending == 0; });
    }

    void Fail(int32_t result)
    {
        if (result < 0 && failure == NAND_RESULT_OK)
            failure = result;
    }
};

namespace
{

// Private copies are hidden files with this ending; flash names with it are
// refused so that a copy can never be mistaken for a game file.
constexpr std::string_view kTempSuffix = ".nandtmp";
constexpr int kCallCount = static_cast<int>(NANDCall::Count);
constexpr int kHostCallCount = static_cast<int>(NANDHostCall::Count);

int32_t ResultFromErrno(int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // the file cannot grow: for the game, the flash is full
        return NAND_RESULT_NOSPACE;
    case EACCES:
    case EPERM:
    case EROFS:
        return NAND_RESULT_ACCESS;
    case ENOENT:
    case ENOTDIR:
        return NAND_RESULT_NOEXISTS;
    case EEXIST:
        return NAND_RESULT_EXISTS;
    default:
        return NAND_RESULT_UNKNOWN;
    }
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void SplitInto(std::string_view path, std::vector<std::string_view>& parts)
{
    size_t i = 0;
    while (i < path.size())
    {
        const size_t end = std::min(path.find('/', i), path.size());
        if (end > i)
            parts.push_back(path.substr(i, end - i));
        i = end + 1;
    }
}

struct AsyncWrite
{
    NANDFileImpl* file = nullptr;
    const void* buffer = nullptr;
    uint32_t length = 0;
    NANDAsyncCallback callback = nullptr;
    NANDCommandBlock* block = nullptr;
};

class Flash
{
public:
    ~Flash()
    {
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            stopping = true;
        }
        queueReady.notify_all();
        if (worker.joinable())
            worker.join();
    }

    // Consumes one injected result for `call`, if any.
    bool TakeInjected(NANDCall call, int32_t& result) { return Take(injections[static_cast<int>(call)], result); }

    // Consumes one injected host failure for `call`, if any: the errno it stands for.
    bool TakeHostFault(NANDHostCall call, int& error) { return Take(hostFaults[static_cast<int>(call)], error); }

    void Inject(NANDCall call, int32_t result, int count)
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        injections[static_cast<int>(call)] = {result, count};
    }

    void InjectHost(NANDHostCall call, int error, int count)
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hostFaults[static_cast<int>(call)] = {error, count};
    }

    void ClearHooks()
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        for (Injection& injection : injections)
            injection = {};
        for (Injection& fault : hostFaults)
            fault = {};
        freeBlocks = UINT32_MAX;
        freeInodes = UINT32_MAX;
    }

    void SetFreeSpace(uint32_t blocks, uint32_t inodes)
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        freeBlocks = blocks;
        freeInodes = inodes;
    }

    void Space(uint32_t& blocks, uint32_t& inodes)
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        blocks = freeBlocks;
        inodes = freeInodes;
    }

    void Choose(const char* folder)
    {
        ClearHooks();
        std::lock_guard<std::mutex> lock(mutex);
        rootChosen = true;
        SetRootLocked(folder != nullptr ? folder : "");
    }

    int32_t Init()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return SetRootLocked(rootChosen ? root.string() : GetHostOptions().flashRoot);
    }

    // Turns a flash path into the absolute flash path and the host path.
    int32_t Resolve(const char* path, std::string& flashPath, fs::path& hostPath)
    {
        if (path == nullptr || path[0] == '\0')
            return NAND_RESULT_INVALID;
        const std::string_view text(path);
        std::vector<std::string_view> parts;
        if (text[0] != '/')
            SplitInto(cwd, parts);
        const size_t base = parts.size();
        SplitInto(text, parts);
        for (size_t i = base; i < parts.size(); ++i)
        {
            const std::string_view part = parts[i];
            if (part == "." || part == ".." || part.find('\\') != std::string_view::npos ||
                EndsWith(part, kTempSuffix))
                return NAND_RESULT_INVALID;
        }
        flashPath.assign(1, '/');
        for (size_t i = 0; i < parts.size(); ++i)
        {
            if (i > 0)
                flashPath += '/';
            flashPath += parts[i];
        }
        if (flashPath.size() >= static_cast<size_t>(NAND_MAX_PATH))
            return NAND_RESULT_INVALID;
        hostPath = flashPath == "/" ? root : root / flashPath.substr(1);
        return InsideRoot(hostPath) ? NAND_RESULT_OK : NAND_RESULT_ACCESS;
    }

    void EnsureRootLocked()
    {
        if (!hasRoot)
            SetRootLocked(GetHostOptions().flashRoot);
    }

    void QueueWrite(const AsyncWrite& write)
    {
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            queue.push_back(write);
            if (!worker.joinable())
                worker = std::thread([this] { Run(); });
        }
        queueReady.notify_one();
    }

    // The empty private copy that stands for a file created and not yet
    // written whole; null when the file is not such a one.
    const fs::path* CreatedCopyLocked(const fs::path& target) const
    {
        const auto found = created.find(target.string());
        return found != created.end() ? &found->second : nullptr;
    }

    // The created file now exists on its own (or is gone): its stand-in copy goes.
    void ForgetCreatedLocked(const fs::path& target)
    {
        const auto found = created.find(target.string());
        if (found == created.end())
            return;
        unlink(found->second.c_str());
        created.erase(found);
    }

    // Everything created and not yet written inside a deleted folder.
    void ForgetCreatedBelowLocked(const fs::path& folder)
    {
        const std::string prefix = folder.string() + "/";
        for (auto it = created.begin(); it != created.end();)
            it = it->first.compare(0, prefix.size(), prefix) == 0 ? created.erase(it) : std::next(it);
    }

    std::mutex mutex; // guards the root, the current directory and `created`
    fs::path root;
    std::string cwd = NAND_HOME_DIR;
    std::atomic<uint64_t> tempCounter{0};
    // Files made by NANDCreate that no close has written yet, by host path:
    // until then only their empty private copy exists, so a run cut short
    // leaves no empty file behind (the next start removes the copy).
    std::map<std::string, fs::path> created;

private:
    struct Injection
    {
        int32_t result = 0;
        int count = 0;
    };

    bool Take(Injection& injection, int32_t& result)
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        if (injection.count <= 0)
            return false;
        --injection.count;
        result = injection.result;
        return true;
    }

    int32_t SetRootLocked(const std::string& folder)
    {
        // A host limit on file size is the flash being full: the write fails
        // with EFBIG (no space) instead of the signal ending the program.
        std::signal(SIGXFSZ, SIG_IGN);
        root = folder.empty() ? fs::path(".") : fs::path(folder);
        hasRoot = true;
        created.clear();
        cwd = NAND_HOME_DIR;
        const fs::path home = root / std::string(NAND_HOME_DIR).substr(1);
        std::error_code ec;
        fs::create_directories(home, ec);
        std::error_code pathError;
        canonicalRoot = fs::weakly_canonical(fs::absolute(root, pathError), pathError).string();
        while (!canonicalRoot.empty() && canonicalRoot.back() == '/')
            canonicalRoot.pop_back();
        if (!ec && !fs::is_directory(home, ec))
            ec = std::make_error_code(std::errc::not_a_directory);
        if (!ec)
            ec = ProbeWritable(home);
        if (ec)
        {
            std::fprintf(stderr, "NAND: the flash folder '%s' cannot be used: %s\n", root.string().c_str(),
                         ec.message().c_str());
            return ResultFromErrno(ec.value());
        }
        RemoveStaleCopies();
        return NAND_RESULT_OK;
    }

    // A flash folder that cannot take a file is reported at start, not at the first save.
    std::error_code ProbeWritable(const fs::path& home)
    {
        const fs::path probe = home / (".probe." + std::to_string(getpid()) + std::string(kTempSuffix));
        int error = 0;
        if (!TakeHostFault(NANDHostCall::Create, error))
        {
            const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                error = errno;
            else
            {
                close(fd);
                unlink(probe.c_str());
            }
        }
        return std::error_code(error, std::generic_category());
    }

    // Private copies left by a run that ended before closing its files.
    void RemoveStaleCopies()
    {
        std::error_code ec;
        std::vector<fs::path> stale;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        {
            const std::string name = it->path().filename().string();
            std::error_code typeError;
            if (name.size() > 1 && name[0] == '.' && EndsWith(name, kTempSuffix) &&
                it->is_regular_file(typeError))
                stale.push_back(it->path());
        }
        for (const fs::path& path : stale)
            fs::remove(path, ec);
    }

    bool InsideRoot(const fs::path& hostPath) const
    {
        std::error_code ec;
        const std::string real = fs::weakly_canonical(hostPath, ec).string();
        if (ec)
            return false;
        return real == canonicalRoot || (real.size() > canonicalRoot.size() &&
                                         real.compare(0, canonicalRoot.size(), canonicalRoot) == 0 &&
                                         real[canonicalRoot.size()] == '/');
    }

    void Run();

    bool hasRoot = false;
    bool rootChosen = false;
    std::string canonicalRoot;

    std::mutex hookMutex; // guards the test hooks below
    Injection injections[kCallCount];
    Injection hostFaults[kHostCallCount];
    uint32_t freeBlocks = UINT32_MAX;
    uint32_t freeInodes = UINT32_MAX;

    std::mutex queueMutex;
    std::condition_variable queueReady;
    std::deque<AsyncWrite> queue;
    bool stopping = false;
    std::thread worker;
};

Flash& GetFlash()
{
    static Flash flash;
    return flash;
}

// Writes all `length` bytes at `offset`: 0, or the errno of the failure. A
// write that stops short without an error counts as a full flash.
int WriteAll(int fd, const void* data, size_t length, int64_t offset)
{
    int error = 0;
    if (GetFlash().TakeHostFault(NANDHostCall::Write, error))
        return error;
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (length > 0)
    {
        const ssize_t written = pwrite(fd, bytes, length, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC;
        bytes += written;
        length -= static_cast<size_t>(written);
        offset += written;
    }
    return 0;
}

// The byte count, or a negative result that also marks the handle failed.
int32_t WriteToFile(NANDFileImpl* file, const void* buffer, uint32_t length)
{
    if (file->failure != NAND_RESULT_OK)
        return file->failure; // the file is lost already: nothing more reaches it
    const int error = WriteAll(file->fd, buffer, length, file->position);
    if (error != 0)
    {
        file->Fail(ResultFromErrno(error));
        return file->failure;
    }
    file->position += length;
    return static_cast<int32_t>(length);
}

int64_t LengthOf(const NANDFileImpl* file)
{
    struct stat info = {};
    if (fstat(file->fd, &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

void Flash::Run()
{
    std::unique_lock<std::mutex> lock(queueMutex);
    for (;;)
    {
        // Queued writes are finished even when stopping: handles wait for them.
        queueReady.wait(lock, [&] { return stopping || !queue.empty(); });
        if (queue.empty())
            break;
        const AsyncWrite write = queue.front();
        queue.pop_front();
        lock.unlock();

        int32_t result = 0;
        if (TakeInjected(NANDCall::WriteAsyncDone, result))
            write.file->Fail(result);
        else
            result = WriteToFile(write.file, write.buffer, write.length);
        {
            // Notify under the lock: the waiting owner may free the handle next.
            std::lock_guard<std::mutex> fileLock(write.file->mutex);
            --write.file->pending;
            write.file->idle.notify_all();
        }
        if (write.callback != nullptr)
            write.callback(result, write.block);
        lock.lock();
    }
}

// Makes a rename in `folder` last through a power cut.
int SyncFolder(const fs::path& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = fsync(fd) != 0 ? errno : 0;
    close(fd);
    return error;
}

// Closes the handle and drops it; `commit` replaces the flash file with the
// private copy unless a write failed or the copy cannot be made durable.
int32_t Release(NANDFileInfo* info, bool commit)
{
    NANDFileImpl* file = info->impl;
    file->WaitIdle();
    int32_t result = commit ? file->failure : NAND_RESULT_OK;
    commit = commit && result == NAND_RESULT_OK && !file->temp.empty();
    if (commit)
    {
        // On the disk before the rename, so a crash leaves the old or the new file whole.
        int error = 0;
        if (!GetFlash().TakeHostFault(NANDHostCall::Sync, error) && fsync(file->fd) != 0)
            error = errno;
        if (error != 0)
        {
            result = ResultFromErrno(error);
            commit = false;
        }
    }
    if (close(file->fd) != 0 && commit)
    {
        result = ResultFromErrno(errno);
        commit = false;
    }
    if (commit)
    {
        int error = rename(file->temp.c_str(), file->target.c_str()) != 0 ? errno : 0;
        if (error == 0)
        {
            error = SyncFolder(file->target.parent_path());
            Flash& flash = GetFlash();
            std::lock_guard<std::mutex> lock(flash.mutex);
            flash.ForgetCreatedLocked(file->target);
        }
        else
        {
            commit = false;
        }
        if (error != 0)
            result = ResultFromErrno(error);
    }
    if (!commit && !file->temp.empty())
        unlink(file->temp.c_str());
    delete file;
    info->impl = nullptr;
    return result;
}

// A hidden name beside `target` that no other private copy has.
fs::path PrivateCopyName(const fs::path& target)
{
    std::string name(1, '.');
    name.append(target.filename().string()).append(1, '.').append(std::to_string(getpid()));
    name.append(1, '.').append(std::to_string(++GetFlash().tempCounter)).append(kTempSuffix);
    return target.parent_path() / name;
}

// Copies `from` (the flash file, or the stand-in copy of one just created)
// into a new private copy and opens that: 0 or the errno.
int OpenPrivateCopy(NANDFileImpl& file, const fs::path& from)
{
    file.temp = PrivateCopyName(file.target);

    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return errno;
    int error = 0;
    if (!GetFlash().TakeHostFault(NANDHostCall::Create, error))
    {
        file.fd = open(file.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (file.fd < 0)
            error = errno;
    }
    unsigned char chunk[16384];
    int64_t offset = 0;
    while (error == 0)
    {
        const ssize_t got = read(source, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            error = got < 0 ? errno : 0;
            break;
        }
        error = WriteAll(file.fd, chunk, static_cast<size_t>(got), offset);
        offset += got;
    }
    close(source);
    if (error != 0 && file.fd >= 0)
    {
        close(file.fd);
        file.fd = -1;
        unlink(file.temp.c_str());
    }
    return error;
}

// ---- What the calls begin with --------------------------------------------------

// A path call after its prologue: the flash lock held, the path resolved.
struct PathCall
{
    std::unique_lock<std::mutex> lock;
    std::string flashPath;
    fs::path hostPath;

    bool Exists() const
    {
        std::error_code ec;
        return fs::exists(fs::symlink_status(hostPath, ec)) || CreatedCopy() != nullptr;
    }
    fs::file_status Target() const
    {
        std::error_code ec;
        return fs::status(hostPath, ec);
    }
    const fs::path* CreatedCopy() const { return GetFlash().CreatedCopyLocked(hostPath); }
};

// An injected result first; then, with valid arguments, the flash lock, the
// root and the path resolved inside it. NAND_RESULT_OK lets the call go on.
int32_t BeginPathCall(NANDCall call, const char* path, bool argumentsValid, PathCall& out)
{
    Flash& flash = GetFlash();
    int32_t result = 0;
    if (flash.TakeInjected(call, result))
        return result;
    if (!argumentsValid)
        return NAND_RESULT_INVALID;
    out.lock = std::unique_lock<std::mutex>(flash.mutex);
    flash.EnsureRootLocked();
    return flash.Resolve(path, out.flashPath, out.hostPath);
}

// An injected result first (a failed write's marks the handle failed); then an
// open handle and valid arguments, and its background writes finished unless
// the call queues one itself.
int32_t BeginFileCall(NANDCall call, NANDFileInfo* info, bool argumentsValid, NANDFileImpl*& file)
{
    const bool open = info != nullptr && info->impl != nullptr;
    int32_t result = 0;
    if (GetFlash().TakeInjected(call, result))
    {
        if (open && call == NANDCall::Write)
        {
            info->impl->WaitIdle();
            info->impl->Fail(result);
        }
        return result;
    }
    if (!open || !argumentsValid)
        return NAND_RESULT_INVALID;
    file = info->impl;
    if (call != NANDCall::WriteAsync)
        file->WaitIdle();
    return NAND_RESULT_OK;
}

bool ValidBuffer(const void* buffer, uint32_t length)
{
    return (buffer != nullptr || length == 0) && length <= INT32_MAX;
}

} // namespace

NANDFileInfo::~NANDFileInfo()
{
    if (impl != nullptr)
        Release(this, false);
}

void NANDSetUserData(NANDCommandBlock* block, void* data)
{
    if (block != nullptr)
        block->userData = data;
}

void* NANDGetUserData(const NANDCommandBlock* block)
{
    return block != nullptr ? block->userData : nullptr;
}

int32_t NANDInit()
{
    return GetFlash().Init();
}

void NANDSetRoot(const char* folder)
{
    GetFlash().Choose(folder);
}

void NANDInjectResult(NANDCall call, int32_t result, int count)
{
    if (call >= NANDCall::Open && call < NANDCall::Count)
        GetFlash().Inject(call, result, count);
}

void NANDInjectHostError(NANDHostCall call, int error, int count)
{
    if (call >= NANDHostCall::Create && call < NANDHostCall::Count)
        GetFlash().InjectHost(call, error, count);
}

void NANDClearInjectedResults()
{
    GetFlash().ClearHooks();
}

void NANDSetFreeSpace(uint32_t blocks, uint32_t inodes)
{
    GetFlash().SetFreeSpace(blocks, inodes);
}

int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access)
{
    PathCall call;
    const bool valid = info != nullptr && info->impl == nullptr && access >= NAND_ACCESS_READ && access <= NAND_ACCESS_RW;
    int32_t result = BeginPathCall(NANDCall::Open, path, valid, call);
    if (result != NAND_RESULT_OK)
        return result;
    fs::path source = call.hostPath;
    const fs::file_status status = call.Target();
    if (!fs::exists(status))
    {
        const fs::path* createdCopy = call.CreatedCopy();
        if (createdCopy == nullptr)
            return NAND_RESULT_NOEXISTS;
        source = *createdCopy;
    }
    else if (!fs::is_regular_file(status))
    {
        return NAND_RESULT_INVALID;
    }

    auto file = std::make_unique<NANDFileImpl>();
    file->target = call.hostPath;
    file->access = access;
    if (access == NAND_ACCESS_READ)
    {
        file->fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (file->fd < 0)
            return ResultFromErrno(errno);
    }
    else if (const int error = OpenPrivateCopy(*file, source); error != 0)
    {
        return ResultFromErrno(error);
    }
    info->impl = file.release();
    return NAND_RESULT_OK;
}

int32_t NANDClose(NANDFileInfo* info)
{
    int32_t result = 0;
    if (GetFlash().TakeInjected(NANDCall::Close, result))
    {
        // The handle goes all the same, and with it the private copy.
        if (info != nullptr && info->impl != nullptr)
            Release(info, false);
        return result;
    }
    if (info == nullptr || info->impl == nullptr)
        return NAND_RESULT_INVALID;
    return Release(info, true);
}

int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length)
{
    NANDFileImpl* file = nullptr;
    const int32_t result = BeginFileCall(NANDCall::Read, info, ValidBuffer(buffer, length), file);
    if (result != NAND_RESULT_OK)
        return result;
    if (!file->CanRead())
        return NAND_RESULT_ACCESS;
    auto* bytes = static_cast<unsigned char*>(buffer);
    uint32_t got = 0;
    while (got < length)
    {
        const ssize_t n = pread(file->fd, bytes + got, length - got, file->position + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ResultFromErrno(errno);
        if (n == 0)
            break;
        got += static_cast<uint32_t>(n);
    }
    file->position += got;
    return static_cast<int32_t>(got);
}

int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length)
{
    NANDFileImpl* file = nullptr;
    const int32_t result = BeginFileCall(NANDCall::Write, info, ValidBuffer(buffer, length), file);
    if (result != NAND_RESULT_OK)
        return result;
    if (!file->CanWrite())
        return NAND_RESULT_ACCESS;
    return WriteToFile(file, buffer, length);
}

int32_t NANDWriteAsync(NANDFileInfo* info, const void* buffer, uint32_t length, NANDAsyncCallback callback,
                       NANDCommandBlock* block)
{
    NANDFileImpl* file = nullptr;
    const int32_t result = BeginFileCall(NANDCall::WriteAsync, info, ValidBuffer(buffer, length), file);
    if (result != NAND_RESULT_OK)
        return result;
    if (!file->CanWrite())
        return NAND_RESULT_ACCESS;
    {
        std::lock_guard<std::mutex> lock(file->mutex);
        ++file->pending;
    }
    GetFlash().QueueWrite({file, buffer, length, callback, block});
    return NAND_RESULT_OK;
}

int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence)
{
    NANDFileImpl* file = nullptr;
    const int32_t result = BeginFileCall(NANDCall::Seek, info, true, file);
    if (result != NAND_RESULT_OK)
        return result;
    const int64_t length = LengthOf(file);
    if (length < 0)
        return NAND_RESULT_UNKNOWN;
    int64_t base = 0;
    if (whence == NAND_SEEK_CUR)
        base = file->position;
    else if (whence == NAND_SEEK_END)
        base = length;
    else if (whence != NAND_SEEK_SET)
        return NAND_RESULT_INVALID;
    const int64_t position = base + offset;
    if (position < 0 || position > length || position > INT32_MAX)
        return NAND_RESULT_INVALID;
    file->position = position;
    return static_cast<int32_t>(position);
}

int32_t NANDTell(NANDFileInfo* info, uint32_t* position)
{
    NANDFileImpl* file = nullptr;
    const int32_t result = BeginFileCall(NANDCall::Tell, info, position != nullptr, file);
    if (result != NAND_RESULT_OK)
        return result;
    *position = static_cast<uint32_t>(file->position);
    return NAND_RESULT_OK;
}

int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length)
{
    NANDFileImpl* file = nullptr;
    const int32_t result = BeginFileCall(NANDCall::GetLength, info, length != nullptr, file);
    if (result != NAND_RESULT_OK)
        return result;
    const int64_t size = LengthOf(file);
    if (size < 0)
        return NAND_RESULT_UNKNOWN;
    *length = static_cast<uint32_t>(size);
    return NAND_RESULT_OK;
}

int32_t NANDCreate(const char* path, uint8_t /*permissions*/, uint8_t /*attributes*/)
{
    PathCall call;
    const int32_t result = BeginPathCall(NANDCall::Create, path, true, call);
    if (result != NAND_RESULT_OK)
        return result;
    if (call.Exists())
        return NAND_RESULT_EXISTS;
    std::error_code ec;
    if (!fs::is_directory(call.hostPath.parent_path(), ec))
        return NAND_RESULT_NOEXISTS;
    int error = 0;
    if (GetFlash().TakeHostFault(NANDHostCall::Create, error))
        return ResultFromErrno(error);
    // The file itself appears only when a close renames its first write into
    // place: a power cut before that leaves it absent, never empty.
    const fs::path copy = PrivateCopyName(call.hostPath);
    const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return ResultFromErrno(errno);
    close(fd);
    GetFlash().created[call.hostPath.string()] = copy;
    return NAND_RESULT_OK;
}

int32_t NANDDelete(const char* path)
{
    PathCall call;
    const int32_t result = BeginPathCall(NANDCall::Delete, path, true, call);
    if (result != NAND_RESULT_OK)
        return result;
    const std::string home(NAND_HOME_DIR);
    const std::string& target = call.flashPath;
    if (target == "/" || home == target || home.compare(0, target.size() + 1, target + "/") == 0)
        return NAND_RESULT_ACCESS;
    if (!call.Exists())
        return NAND_RESULT_NOEXISTS;
    Flash& flash = GetFlash();
    flash.ForgetCreatedLocked(call.hostPath);
    flash.ForgetCreatedBelowLocked(call.hostPath);
    std::error_code ec;
    fs::remove_all(call.hostPath, ec);
    return ec ? ResultFromErrno(ec.value()) : NAND_RESULT_OK;
}

int32_t NANDChangeDir(const char* path)
{
    PathCall call;
    const int32_t result = BeginPathCall(NANDCall::ChangeDir, path, true, call);
    if (result != NAND_RESULT_OK)
        return result;
    const fs::file_status status = call.Target();
    if (!fs::exists(status))
        return call.CreatedCopy() != nullptr ? NAND_RESULT_INVALID : NAND_RESULT_NOEXISTS;
    if (!fs::is_directory(status))
        return NAND_RESULT_INVALID;
    GetFlash().cwd = call.flashPath;
    return NAND_RESULT_OK;
}

int32_t NANDGetCurrentDir(char path[NAND_MAX_PATH])
{
    Flash& flash = GetFlash();
    int32_t result = 0;
    if (flash.TakeInjected(NANDCall::GetCurrentDir, result))
        return result;
    if (path == nullptr)
        return NAND_RESULT_INVALID;
    std::lock_guard<std::mutex> lock(flash.mutex);
    flash.EnsureRootLocked();
    std::snprintf(path, NAND_MAX_PATH, "%s", flash.cwd.c_str());
    return NAND_RESULT_OK;
}

int32_t NANDGetHomeDir(char path[NAND_MAX_PATH])
{
    int32_t result = 0;
    if (GetFlash().TakeInjected(NANDCall::GetHomeDir, result))
        return result;
    if (path == nullptr)
        return NAND_RESULT_INVALID;
    std::snprintf(path, NAND_MAX_PATH, "%s", NAND_HOME_DIR);
    return NAND_RESULT_OK;
}

int32_t NANDCheck(uint32_t blocks, uint32_t inodes, uint32_t* answer)
{
    Flash& flash = GetFlash();
    int32_t result = 0;
    if (flash.TakeInjected(NANDCall::Check, result))
        return result;
    if (answer == nullptr)
        return NAND_RESULT_INVALID;
    std::lock_guard<std::mutex> lock(flash.mutex);
    flash.EnsureRootLocked();
    uint32_t freeBlocks = 0;
    uint32_t freeInodes = 0;
    flash.Space(freeBlocks, freeInodes);
    uint32_t bits = 0;
    if (blocks > freeBlocks)
        bits |= NAND_CHECK_HOME_NO_SPACE;
    if (inodes > freeInodes)
        bits |= NAND_CHECK_HOME_NO_INODES;
    std::error_code ec;
    const fs::space_info space = fs::space(flash.root, ec);
    if (!ec && blocks > space.available / NAND_BLOCK_SIZE)
        bits |= NAND_CHECK_SYS_NO_SPACE;
    *answer = bits;
    return NAND_RESULT_OK;
}
