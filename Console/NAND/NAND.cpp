#include "Console/NAND/NAND.h"

#include "Console/Host/HostOptions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

struct NANDFileImpl
{
    enum class LastOp
    {
        None,
        Read,
        Write,
    };

    std::FILE* fp = nullptr;
    fs::path target; // the flash file
    fs::path temp;   // the private copy written to; empty for read-only handles
    uint8_t access = 0;
    LastOp lastOp = LastOp::None;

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

    // C streams need a positioning call between a write and a read.
    void Switch(LastOp next)
    {
        if (lastOp != LastOp::None && lastOp != next)
            std::fseek(fp, 0, SEEK_CUR);
        lastOp = next;
    }
};

namespace
{

// Private copies are hidden files with this ending; flash names with it are
// refused so that a copy can never be mistaken for a game file.
constexpr std::string_view kTempSuffix = ".nandtmp";
constexpr int kCallCount = static_cast<int>(NANDCall::Count);

int32_t ResultFromErrno(int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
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

int32_t WriteToFile(NANDFileImpl* file, const void* buffer, uint32_t length)
{
    file->Switch(NANDFileImpl::LastOp::Write);
    errno = 0;
    const size_t written = std::fwrite(buffer, 1, length, file->fp);
    if (written < length)
    {
        const int error = errno;
        std::clearerr(file->fp);
        return error != 0 ? ResultFromErrno(error) : NAND_RESULT_UNKNOWN;
    }
    return static_cast<int32_t>(written);
}

int64_t LengthOf(NANDFileImpl* file)
{
    if (file->lastOp == NANDFileImpl::LastOp::Write)
        std::fflush(file->fp);
    struct stat info = {};
    if (fstat(fileno(file->fp), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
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
    bool TakeInjected(NANDCall call, int32_t& result)
    {
        std::lock_guard<std::mutex> lock(mutex);
        Injection& injection = injections[static_cast<int>(call)];
        if (injection.count <= 0)
            return false;
        --injection.count;
        result = injection.result;
        return true;
    }

    void Inject(NANDCall call, int32_t result, int count)
    {
        std::lock_guard<std::mutex> lock(mutex);
        injections[static_cast<int>(call)] = {result, count};
    }

    void ClearHooks()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ClearHooksLocked();
    }

    void SetFreeSpace(uint32_t blocks, uint32_t inodes)
    {
        std::lock_guard<std::mutex> lock(mutex);
        freeBlocks = blocks;
        freeInodes = inodes;
    }

    void Choose(const char* folder)
    {
        std::lock_guard<std::mutex> lock(mutex);
        rootChosen = true;
        SetRootLocked(folder != nullptr ? folder : "");
        ClearHooksLocked();
    }

    void Init()
    {
        std::lock_guard<std::mutex> lock(mutex);
        SetRootLocked(rootChosen ? root.string() : GetHostOptions().flashRoot);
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

    std::mutex mutex; // guards everything above the queue
    fs::path root;
    std::string cwd = NAND_HOME_DIR;
    uint32_t freeBlocks = UINT32_MAX;
    uint32_t freeInodes = UINT32_MAX;
    std::atomic<uint64_t> tempCounter{0};

private:
    struct Injection
    {
        int32_t result = 0;
        int count = 0;
    };

    void ClearHooksLocked()
    {
        for (Injection& injection : injections)
            injection = {};
        freeBlocks = UINT32_MAX;
        freeInodes = UINT32_MAX;
    }

    void SetRootLocked(const std::string& folder)
    {
        root = folder.empty() ? fs::path(".") : fs::path(folder);
        hasRoot = true;
        std::error_code ec;
        fs::create_directories(root / std::string(NAND_HOME_DIR).substr(1), ec);
        canonicalRoot = fs::weakly_canonical(fs::absolute(root, ec), ec).string();
        while (!canonicalRoot.empty() && canonicalRoot.back() == '/')
            canonicalRoot.pop_back();
        cwd = NAND_HOME_DIR;
        RemoveStaleCopies();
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

    void Run()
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
            if (!TakeInjected(NANDCall::WriteAsyncDone, result))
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

    bool hasRoot = false;
    bool rootChosen = false;
    std::string canonicalRoot;
    Injection injections[kCallCount];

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

// Closes the handle's stream and drops it; `commit` replaces the flash file
// with the private copy.
int32_t Release(NANDFileInfo* info, bool commit)
{
    NANDFileImpl* file = info->impl;
    file->WaitIdle();
    int32_t result = NAND_RESULT_OK;
    if (commit && file->CanWrite())
    {
        // On the disk before the rename, so a crash leaves the old or the new file whole.
        if (std::fflush(file->fp) != 0 || fsync(fileno(file->fp)) != 0)
            result = ResultFromErrno(errno);
    }
    if (std::fclose(file->fp) != 0 && result == NAND_RESULT_OK)
        result = ResultFromErrno(errno);
    if (!file->temp.empty())
    {
        std::error_code ec;
        if (commit && result == NAND_RESULT_OK)
        {
            fs::rename(file->temp, file->target, ec);
            if (ec)
                result = ResultFromErrno(ec.value());
        }
        if (!commit || result != NAND_RESULT_OK)
            fs::remove(file->temp, ec);
    }
    delete file;
    info->impl = nullptr;
    return result;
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
    GetFlash().Init();
    return NAND_RESULT_OK;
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
    Flash& flash = GetFlash();
    int32_t result = 0;
    if (flash.TakeInjected(NANDCall::Open, result))
        return result;
    if (info == nullptr || info->impl != nullptr || access < NAND_ACCESS_READ || access > NAND_ACCESS_RW)
        return NAND_RESULT_INVALID;

    std::lock_guard<std::mutex> lock(flash.mutex);
    flash.EnsureRootLocked();
    std::string flashPath;
    fs::path hostPath;
    result = flash.Resolve(path, flashPath, hostPath);
    if (result != NAND_RESULT_OK)
        return result;
    std::error_code ec;
    const fs::file_status status = fs::status(hostPath, ec);
    if (!fs::exists(status))
        return NAND_RESULT_NOEXISTS;
    if (!fs::is_regular_file(status))
        return NAND_RESULT_INVALID;

    auto file = std::make_unique<NANDFileImpl>();
    file->target = hostPath;
    file->access = access;
    if (access == NAND_ACCESS_READ)
    {
        file->fp = std::fopen(hostPath.c_str(), "rb");
    }
    else
    {
        std::string tempName(1, '.');
        tempName.append(hostPath.filename().string()).append(1, '.').append(std::to_string(getpid()));
        tempName.append(1, '.').append(std::to_string(++flash.tempCounter)).append(kTempSuffix);
        file->temp = hostPath.parent_path() / tempName;
        fs::copy_file(hostPath, file->temp, fs::copy_options::overwrite_existing, ec);
        if (ec)
        {
            fs::remove(file->temp, ec);
            return ResultFromErrno(ec.value());
        }
        file->fp = std::fopen(file->temp.c_str(), "r+b");
    }
    if (file->fp == nullptr)
    {
        result = ResultFromErrno(errno);
        if (!file->temp.empty())
            fs::remove(file->temp, ec);
        return result;
    }
    info->impl = file.release();
    return NAND_RESULT_OK;
}

int32_t NANDClose(NANDFileInfo* info)
{
    int32_t result = 0;
    if (GetFlash().TakeInjected(NANDCall::Close, result))
        return result;
    if (info == nullptr || info->impl == nullptr)
        return NAND_RESULT_INVALID;
    return Release(info, true);
}

int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length)
{
    int32_t result = 0;
    if (GetFlash().TakeInjected(NANDCall::Read, result))
        return result;
    if (info == nullptr || info->impl == nullptr || (buffer == nullptr && length != 0) || length > INT32_MAX)
        return NAND_RESULT_INVALID;
    NANDFileImpl* file = info->impl;
    if (!file->CanRead())
        return NAND_RESULT_ACCESS;
    file->WaitIdle();
    file->Switch(NANDFileImpl::LastOp::Read);
    const size_t got = std::fread(buffer, 1, length, file->fp);
    if (got < length && std::ferror(file->fp))
    {
        std::clearerr(file->fp);
        return NAND_RESULT_UNKNOWN;
    }
    return static_cast<int32_t>(got);
}

int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length)
{
    int32_t result = 0;
    if (GetFlash().TakeInjected(NANDCall::Write, result))
        return result;
    if (info == nullptr || info->impl == nullptr || (buffer == nullptr && length != 0) || length > INT32_MAX)
        return NAND_RESULT_INVALID;
    NANDFileImpl* file = info->impl;
    if (!file->CanWrite())
        return NAND_RESULT_ACCESS;
    file->WaitIdle();
    return WriteToFile(file, buffer, length);
}

int32_t NANDWriteAsync(NANDFileInfo* info, const void* buffer, uint32_t length, NANDAsyncCallback callback,
                       NANDCommandBlock* block)
{
    Flash& flash = GetFlash();
    int32_t result = 0;
    if (flash.TakeInjected(NANDCall::WriteAsync, result))
        return result;
    if (info == nullptr || info->impl == nullptr || (buffer == nullptr && length != 0) || length > INT32_MAX)
        return NAND_RESULT_INVALID;
    NANDFileImpl* file = info->impl;
    if (!file->CanWrite())
        return NAND_RESULT_ACCESS;
    {
        std::lock_guard<std::mutex> lock(file->mutex);
        ++file->pending;
    }
    flash.QueueWrite({file, buffer, length, callback, block});
    return NAND_RESULT_OK;
}

int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence)
{
    int32_t result = 0;
    if (GetFlash().TakeInjected(NANDCall::Seek, result))
        return result;
    if (info == nullptr || info->impl == nullptr)
        return NAND_RESULT_INVALID;
    NANDFileImpl* file = info->impl;
    file->WaitIdle();
    const int64_t length = LengthOf(file);
    if (length < 0)
        return NAND_RESULT_UNKNOWN;
    int64_t base = 0;
    if (whence == NAND_SEEK_CUR)
        base = std::ftell(file->fp);
    else if (whence == NAND_SEEK_END)
        base = length;
    else if (whence != NAND_SEEK_SET)
        return NAND_RESULT_INVALID;
    const int64_t position = base + offset;
    if (base < 0 || position < 0 || position > length || position > INT32_MAX)
        return NAND_RESULT_INVALID;
    if (std::fseek(file->fp, static_cast<long>(position), SEEK_SET) != 0)
        return NAND_RESULT_UNKNOWN;
    file->lastOp = NANDFileImpl::LastOp::None;
    return static_cast<int32_t>(position);
}

int32_t NANDTell(NANDFileInfo* info, uint32_t* position)
{
    int32_t result = 0;
    if (GetFlash().TakeInjected(NANDCall::Tell, result))
        return result;
    if (info == nullptr || info->impl == nullptr || position == nullptr)
        return NAND_RESULT_INVALID;
    info->impl->WaitIdle();
    const long where = std::ftell(info->impl->fp);
    if (where < 0)
        return NAND_RESULT_UNKNOWN;
    *position = static_cast<uint32_t>(where);
    return NAND_RESULT_OK;
}

int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length)
{
    int32_t result = 0;
    if (GetFlash().TakeInjected(NANDCall::GetLength, result))
        return result;
    if (info == nullptr || info->impl == nullptr || length == nullptr)
        return NAND_RESULT_INVALID;
    info->impl->WaitIdle();
    const int64_t size = LengthOf(info->impl);
    if (size < 0)
        return NAND_RESULT_UNKNOWN;
    *length = static_cast<uint32_t>(size);
    return NAND_RESULT_OK;
}

int32_t NANDCreate(const char* path, uint8_t /*permissions*/, uint8_t /*attributes*/)
{
    Flash& flash = GetFlash();
    int32_t result = 0;
    if (flash.TakeInjected(NANDCall::Create, result))
        return result;
    std::lock_guard<std::mutex> lock(flash.mutex);
    flash.EnsureRootLocked();
    std::string flashPath;
    fs::path hostPath;
    result = flash.Resolve(path, flashPath, hostPath);
    if (result != NAND_RESULT_OK)
        return result;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(hostPath, ec)))
        return NAND_RESULT_EXISTS;
    if (!fs::is_directory(hostPath.parent_path(), ec))
        return NAND_RESULT_NOEXISTS;
    std::FILE* fp = std::fopen(hostPath.c_str(), "wbx");
    if (fp == nullptr)
        return ResultFromErrno(errno);
    std::fclose(fp);
    return NAND_RESULT_OK;
}

int32_t NANDDelete(const char* path)
{
    Flash& flash = GetFlash();
    int32_t result = 0;
    if (flash.TakeInjected(NANDCall::Delete, result))
        return result;
    std::lock_guard<std::mutex> lock(flash.mutex);
    flash.EnsureRootLocked();
    std::string flashPath;
    fs::path hostPath;
    result = flash.Resolve(path, flashPath, hostPath);
    if (result != NAND_RESULT_OK)
        return result;
    const std::string home(NAND_HOME_DIR);
    if (flashPath == "/" || home == flashPath || home.compare(0, flashPath.size() + 1, flashPath + "/") == 0)
        return NAND_RESULT_ACCESS;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(hostPath, ec)))
        return NAND_RESULT_NOEXISTS;
    fs::remove_all(hostPath, ec);
    return ec ? ResultFromErrno(ec.value()) : NAND_RESULT_OK;
}

int32_t NANDChangeDir(const char* path)
{
    Flash& flash = GetFlash();
    int32_t result = 0;
    if (flash.TakeInjected(NANDCall::ChangeDir, result))
        return result;
    std::lock_guard<std::mutex> lock(flash.mutex);
    flash.EnsureRootLocked();
    std::string flashPath;
    fs::path hostPath;
    result = flash.Resolve(path, flashPath, hostPath);
    if (result != NAND_RESULT_OK)
        return result;
    std::error_code ec;
    const fs::file_status status = fs::status(hostPath, ec);
    if (!fs::exists(status))
        return NAND_RESULT_NOEXISTS;
    if (!fs::is_directory(status))
        return NAND_RESULT_INVALID;
    flash.cwd = flashPath;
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
    uint32_t bits = 0;
    if (blocks > flash.freeBlocks)
        bits |= NAND_CHECK_HOME_NO_SPACE;
    if (inodes > flash.freeInodes)
        bits |= NAND_CHECK_HOME_NO_INODES;
    std::error_code ec;
    const fs::space_info space = fs::space(flash.root, ec);
    if (!ec && blocks > space.available / NAND_BLOCK_SIZE)
        bits |= NAND_CHECK_SYS_NO_SPACE;
    *answer = bits;
    return NAND_RESULT_OK;
}
