#pragma once
// Helpers of the streaming tests: a file pool over bytes in memory, a
// recorder of delivered results, bounded waits and the CPU time of a thread.

#include "Library/Streaming/FilePool.h"
#include "Library/Streaming/MemoryBuffer.h"
#include "Library/Streaming/RequestScheduler.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Streaming/SchedulerTask.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace StreamingTest
{

// Bytes of a test file: a pattern that differs per file and per position.
inline std::vector<unsigned char> Pattern(unsigned size, unsigned char seed)
{
    std::vector<unsigned char> bytes(size);
    for (unsigned i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 7 + (i >> 8));
    return bytes;
}

// Waits (at most `seconds` of real time) until the condition holds.
inline bool WaitUntil(const std::function<bool()>& condition, double seconds = 10.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The resource manager running with one heap (id 0) for the scope.
struct ResourceManagerScope
{
    explicit ResourceManagerScope(unsigned heapSize = 256 * 1024)
    {
        std::vector<ResourceManager::ResourceHeap> heaps(1);
        heaps[0].size = heapSize;
        ResourceManager::Instance().Init(heaps, 0.001f);
    }
    ~ResourceManagerScope() { ResourceManager::Instance().Exit(); }
    ResourceManagerScope(const ResourceManagerScope&) = delete;
    ResourceManagerScope& operator=(const ResourceManagerScope&) = delete;
};

// A synchronous pool over files held in memory.
class InMemoryFilePool : public FilePool
{
public:
    InMemoryFilePool() : FilePool(0x3200000, 0x1400000, false, false) {}

    void Add(const std::string& name, std::vector<unsigned char> bytes)
    {
        std::lock_guard<std::mutex> guard(mutex);
        files[name] = std::move(bytes);
    }
    // Reads of this file deliver `missing` bytes fewer than asked.
    void MakeShort(const std::string& name, unsigned missing)
    {
        std::lock_guard<std::mutex> guard(mutex);
        shortBy[name] = missing;
    }
    int Reads() const { return reads.load(); }

    bool ContainsFile(const char* name) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        return files.count(name) != 0;
    }
    unsigned GetFileSize(const char* name, bool) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        auto it = files.find(name);
        return it == files.end() ? 0 : static_cast<unsigned>(it->second.size());
    }
    int ReadFile(const char* name, void* dst, unsigned size, bool) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        ++reads;
        auto it = files.find(name);
        if (it == files.end())
            return -1;
        unsigned n = std::min(size, static_cast<unsigned>(it->second.size()));
        auto s = shortBy.find(name);
        if (s != shortBy.end())
            n = n > s->second ? n - s->second : 0;
        std::memcpy(dst, it->second.data(), n);
        bytesRead.push_back(n);
        return static_cast<int>(bytesRead.size() - 1);
    }
    bool IsReadingFinished(int) override { return true; }
    bool CanWriteFile(const char*, unsigned) override { return false; }
    int WriteFile(const char*, void*, unsigned, bool, unsigned, bool) override { return -1; }
    bool IsWritingFinished(int) override { return false; }
    bool IsBusy() override { return false; }
    unsigned GetBytesRead(int ticket) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        return ticket >= 0 && static_cast<size_t>(ticket) < bytesRead.size() ? bytesRead[ticket] : 0;
    }

private:
    std::mutex mutex;
    std::map<std::string, std::vector<unsigned char>> files;
    std::map<std::string, unsigned> shortBy;
    std::vector<unsigned> bytesRead;
    std::atomic<int> reads{0};
};

// What a callback saw of one result.
struct Delivery
{
    std::string filename;
    bool borrowedName = false; // tempFilename was set
    RequestState state = REQUEST_STATE_UNDEFINED;
    std::vector<unsigned char> bytes; // copied from memory
    bool hadMemory = false;
    bool hadBuffer = false;
    unsigned groupId = 0;
    std::thread::id thread;
};

class Recorder
{
public:
    void OnResult(const RequestResult& result)
    {
        Delivery d;
        d.filename = result.GetFilename();
        d.borrowedName = result.tempFilename != nullptr;
        d.state = result.state;
        d.hadMemory = result.memory != nullptr;
        d.hadBuffer = result.internal != nullptr;
        d.groupId = result.groupId;
        if (result.memory)
        {
            const unsigned char* p = static_cast<const unsigned char*>(result.memory);
            d.bytes.assign(p, p + result.memoryLength);
        }
        d.thread = std::this_thread::get_id();
        std::lock_guard<std::mutex> guard(mutex);
        deliveries.push_back(std::move(d));
    }
    std::vector<Delivery> Deliveries()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return deliveries;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return deliveries.size();
    }
    RequestScheduler::Callback AsCallback() { return RequestScheduler::Callback(this, &Recorder::OnResult); }

private:
    std::mutex mutex;
    std::vector<Delivery> deliveries;
};

// A task that runs a function once and reports done.
class FunctionTask : public SchedulerTask
{
public:
    explicit FunctionTask(std::function<bool(FunctionTask&)> body, unsigned group = 0)
        : SchedulerTask(nullptr, false, ""), body(std::move(body))
    {
        groupId = group;
    }
    bool Execute() override { return body(*this); }

private:
    std::function<bool(FunctionTask&)> body;
};

// The CPU time a thread has used so far, in seconds.
inline double ThreadCpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace StreamingTest
