// The host threads the pipe draws with. Workers are plain host threads,
// started on first use and never stopped (the pipe lives as long as the
// process); what they run takes only host memory, so the game's heaps never
// see them.
//
// A job is split into parts that whoever is free claims, the calling thread
// included: a worker the host is slow to wake finds the parts taken and the
// call never waits for it.
//
// Workers spin after a job only while jobs follow each other closely (a
// frame's large draws); after a lone job, such as one copy a frame, they
// sleep at once, so a screen that draws little costs no core.

#include "Console/GX/GXInternal.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace gx {
namespace {

constexpr int kMaxThreads = 8;

// The cores this process may run on: under taskset or a cpuset that is fewer
// than the host has, and spinning workers beyond them only take turns.
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

class Workers
{
public:
    int Count() const
    {
        const int wanted = requested.load(std::memory_order_relaxed);
        if (wanted > 0)
            return std::min(wanted, kMaxThreads);
        // One core left for the game's own threads.
        static const int cores = UsableCores();
        return std::clamp(cores - 1, 1, kMaxThreads);
    }

    void SetCount(int count) { requested.store(std::max(count, 0), std::memory_order_relaxed); }

    // Wakes sleeping workers ahead of a job, so that they are spinning by the
    // time it comes.
    void Prepare()
    {
        if (started.load(std::memory_order_relaxed) == 0)
            return;
        // A draw long after the last job may well draw little: the job, if
        // one comes, wakes them.
        if (Now() - lastPost.load(std::memory_order_relaxed) > kCloseNs)
            return;
        {
            std::lock_guard<std::mutex> guard(lock);
            wakeups.fetch_add(1, std::memory_order_relaxed);
        }
        wake.notify_all();
    }

    void Run(void (*function)(void*, int, int), void* context, int parts)
    {
        // One job at a time shares the workers.
        std::lock_guard<std::mutex> running(runLock);
        const int threads = Count();
        if (threads <= 1 || parts <= 1 || !Start(threads - 1))
        {
            for (int part = 0; part < parts; ++part)
                function(context, part, parts);
            return;
        }
        const uint64_t id = ++jobs;
        const int64_t now = Now();
        spinAfterJob.store(now - lastPost.exchange(now, std::memory_order_relaxed) <= kCloseNs,
                           std::memory_order_relaxed);
        finished.store(0, std::memory_order_relaxed);
        const Job job{function, context, parts, id};
        {
            std::lock_guard<std::mutex> guard(lock);
            current = job;
        }
        claim.store(id << 32, std::memory_order_release);
        {
            // A worker about to sleep either sees the claim or is notified.
            std::lock_guard<std::mutex> guard(lock);
        }
        wake.notify_all();
        Work(job);
        const auto allDone = [&] { return finished.load(std::memory_order_acquire) == parts; };
        WaitFor(allDone, done, allDone, kSpin);
    }

private:
    struct Job
    {
        void (*function)(void*, int, int) = nullptr;
        void* context = nullptr;
        int parts = 0;
        uint64_t id = 0;
    };

    // Claims and runs parts of the job until none is left. A part is claimed
    // only while the job is still the current one, so a late worker never
    // touches a job that has returned.
    void Work(const Job& job)
    {
        for (;;)
        {
            uint64_t c = claim.load(std::memory_order_acquire);
            do
            {
                if ((c >> 32) != job.id || static_cast<int>(c & 0xFFFFFFFF) >= job.parts)
                    return;
            } while (!claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel));
            const int part = static_cast<int>(c & 0xFFFFFFFF);
            job.function(job.context, part, job.parts);
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == job.parts)
            {
                std::lock_guard<std::mutex> guard(lock);
                done.notify_all();
            }
        }
    }

    static int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Spins up to `spin` before sleeping until woken: one draw follows another
    // within microseconds, and a sleeping host thread may take far longer to
    // wake.
    template <typename Ready, typename Woken>
    void WaitFor(Ready ready, std::condition_variable& signal, Woken woken, std::chrono::microseconds spin)
    {
        const auto until = std::chrono::steady_clock::now() + spin;
        for (unsigned spins = 1; !ready(); ++spins)
        {
            if (spins % 64 == 0 && std::chrono::steady_clock::now() > until)
            {
                std::unique_lock<std::mutex> guard(lock);
                signal.wait(guard, woken);
                return;
            }
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }

    // Makes sure n workers run; false when the host would not start them.
    bool Start(int n)
    {
        while (started < n)
        {
            pthread_t thread;
            if (pthread_create(&thread, nullptr, &Workers::Main, this) != 0)
                return started > 0;
            pthread_detach(thread);
            ++started;
        }
        return true;
    }

    static void* Main(void* self)
    {
        static_cast<Workers*>(self)->Loop();
        return nullptr;
    }

    [[noreturn]] void Loop()
    {
        uint64_t seen = 0;
        bool ahead = false;
        for (;;)
        {
            const auto posted = [&] { return claim.load(std::memory_order_acquire) >> 32 != seen; };
            const uint64_t calls = wakeups.load(std::memory_order_relaxed);
            const bool spin = ahead || spinAfterJob.load(std::memory_order_relaxed);
            WaitFor(posted, wake, [&] { return posted() || wakeups.load(std::memory_order_relaxed) != calls; },
                    spin ? kSpin : std::chrono::microseconds{0});
            ahead = !posted();
            if (ahead)
                continue; // woken ahead of a job: spin for it
            Job job;
            {
                std::lock_guard<std::mutex> guard(lock);
                job = current;
            }
            seen = job.id;
            Work(job);
        }
    }

    static constexpr std::chrono::microseconds kSpin{500};
    // Jobs this close follow each other closely.
    static constexpr int64_t kCloseNs = 500'000;

    std::atomic<int> requested{0};
    std::mutex runLock;
    std::mutex lock;
    std::condition_variable wake, done;
    Job current;       // guarded by lock
    uint64_t jobs = 0; // guarded by runLock
    // The current job's id (high half) and its next unclaimed part.
    std::atomic<uint64_t> claim{0};
    std::atomic<int> finished{0};
    std::atomic<uint64_t> wakeups{0};
    std::atomic<int> started{0}; // written under runLock
    std::atomic<int64_t> lastPost{INT64_MIN / 2};
    std::atomic<bool> spinAfterJob{false};
};

// Never destroyed: detached workers wait on its members until the process ends.
Workers& TheWorkers()
{
    alignas(Workers) static unsigned char storage[sizeof(Workers)];
    static Workers* workers = new (storage) Workers();
    return *workers;
}

} // namespace

int DrawThreads() { return TheWorkers().Count(); }

void PrepareDrawThreads() { TheWorkers().Prepare(); }

void RunOnDrawThreads(void (*job)(void* context, int part, int parts), void* context, int parts)
{
    TheWorkers().Run(job, context, parts);
}

} // namespace gx

void GXHostSetThreads(int count) { gx::TheWorkers().SetCount(count); }
