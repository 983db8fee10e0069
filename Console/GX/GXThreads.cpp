// The host threads the pipe draws with. Workers are plain host threads,
// started on first use and never stopped (the pipe lives as long as the
// process); what they run takes only host memory, so the game's heaps never
// see them.
//
// A job is split into parts that whoever is free claims, the calling thread
// included: a worker the host is slow to wake, or has swapped out, finds the
// parts taken and the call never waits for it. The caller waits only for
// parts a worker has claimed, and takes no lock a worker may hold: a job is
// handed over in atomics, and sleepers are woken through the futex word
// alone.
//
// One worker spins after a job, and only while jobs follow each other within
// a host thread's wake-up (tens of microseconds), no longer than about twice
// the last pause between two jobs; the others sleep at once, so a screen that
// draws little costs no core, and a busy host is not handed spinning threads.
// Nor is a worker woken ahead of a draw unless jobs come that closely.
// The caller wakes one sleeper, which wakes the next while parts are left, so
// that waking costs the drawing thread one call.

#include "Console/GX/GXInternal.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <new>
#include <thread>

namespace gx {
namespace {

constexpr int kMaxThreads = 8;

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "a futex word is a plain 32-bit word");

// Sleeps while the word still holds `expected` (or until a spurious wake-up).
void FutexWait(std::atomic<uint32_t>& word, uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& word, int count)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class Workers
{
    // What a worker is started with: its thread number (the caller is 0).
    struct Started
    {
        Workers* workers = nullptr;
        int self = 0;
    };

public:
    int Count() const
    {
        const int wanted = requested.load(std::memory_order_relaxed);
        // One unless asked for more: a frame's pixels are shared by draw,
        // and a pixel filled by one thread in one draw and another in the
        // next moves between the cores' caches, which costs more than the
        // threads save (bench/README.md, "The drawing threads").
        return wanted > 0 ? std::min(wanted, kMaxThreads) : 1;
    }

    void SetCount(int count) { requested.store(std::max(count, 0), std::memory_order_relaxed); }

    // Wakes sleeping workers ahead of a job, so that they are spinning by the
    // time it comes.
    void Prepare()
    {
        if (started.load(std::memory_order_relaxed) == 0)
            return;
        // A draw long after the last job may well draw little, and so may
        // one after a job that came long after the one before (a screen of
        // a few large draws among small ones): the job, if one comes, wakes
        // them.
        const int64_t since = Now() - lastEnd.load(std::memory_order_relaxed);
        if (since > kCloseNs || lastPause.load(std::memory_order_relaxed) > kCloseNs)
            return;
        // One worker spinning is enough to take a job at once: it wakes the
        // others while parts are left.
        if (spinning.load(std::memory_order_relaxed))
            return;
        aheadNs.store(SpinFor(since), std::memory_order_relaxed);
        Wake();
    }

    void Run(void (*job)(void*, int, int), void* context, int parts)
    {
        // A bit a part in the claim word.
        parts = std::min(parts, 31);
        // One job at a time shares the workers.
        std::lock_guard<std::mutex> running(runLock);
        const int threads = Count();
        if (threads <= 1 || parts <= 1 || !Start(threads - 1))
        {
            for (int part = 0; part < parts; ++part)
                job(context, part, parts);
            return;
        }
        // The pause since the last job says how long workers should wait for
        // the next one.
        const int64_t pause = Now() - lastEnd.load(std::memory_order_relaxed);
        lastPause.store(pause, std::memory_order_relaxed);
        spinNs.store(pause <= kCloseNs ? SpinFor(pause) : 0, std::memory_order_relaxed);
        const uint64_t id = ++jobs;
        finished.store(0, std::memory_order_relaxed);
        postedParts.store(parts, std::memory_order_release);
        postedContext.store(context, std::memory_order_release);
        postedJob.store(job, std::memory_order_release);
        postedThreads.store(threads, std::memory_order_release);
        claim.store(id << 32, std::memory_order_seq_cst);
        Wake();
        Work(id, job, context, parts, 0, threads);
        WaitDone(parts);
        // Closed: a worker that read the next job's fields under this id
        // claims nothing.
        claim.store(id << 32 | kClosed, std::memory_order_relaxed);
        lastEnd.store(Now(), std::memory_order_relaxed);
    }

private:
    static constexpr uint64_t kClosed = 0xFFFFFFFF;

    // About twice the pause, at least a host thread's wake-up.
    static int64_t SpinFor(int64_t pause) { return std::clamp<int64_t>(2 * pause + kSpinFloorNs, 0, kSpinMostNs); }

    // Claims and runs parts of the job until none is left: first the parts
    // this thread owns (part p is thread p % threads's, the caller being
    // thread 0), so that a thread works the same rows job after job and
    // finds them in its own cache; then any a late thread has not begun. A
    // part is claimed only while the job is still the current one, so a
    // late worker never touches a job that has returned.
    void Work(uint64_t id, void (*job)(void*, int, int), void* context, int parts, int self, int threads)
    {
        const uint64_t all = parts >= 32 ? kClosed : (uint64_t{1} << parts) - 1;
        uint64_t own = 0;
        if (self < threads)
            for (int part = self; part < parts; part += threads)
                own |= uint64_t{1} << part;
        for (;;)
        {
            uint64_t c = claim.load(std::memory_order_acquire);
            uint64_t bit;
            do
            {
                const uint64_t open = ~c & all;
                if ((c >> 32) != id || (c & kClosed) == kClosed || open == 0)
                    return;
                const uint64_t mine = open & own;
                bit = (mine ? mine : open) & -(mine ? mine : open);
            } while (!claim.compare_exchange_weak(c, c | bit, std::memory_order_acq_rel));
            const int part = __builtin_ctzll(bit);
            job(context, part, parts);
            if (finished.fetch_add(1, std::memory_order_seq_cst) + 1 == static_cast<uint32_t>(parts) &&
                callerAsleep.load(std::memory_order_seq_cst))
                FutexWake(finished, 1);
        }
    }

    // The parts left are claimed and running: they end soon unless the host
    // swapped their worker out, so spin a while, then sleep.
    void WaitDone(int parts)
    {
        const uint32_t all = static_cast<uint32_t>(parts);
        const int64_t until = Now() + kSpinMostNs;
        for (unsigned spins = 1; finished.load(std::memory_order_acquire) != all; ++spins)
        {
            if (spins % 64 == 0 && Now() > until)
            {
                callerAsleep.store(true, std::memory_order_seq_cst);
                for (uint32_t f; (f = finished.load(std::memory_order_seq_cst)) != all;)
                    FutexWait(finished, f);
                callerAsleep.store(false, std::memory_order_relaxed);
                return;
            }
            Relax();
        }
    }

    // Wakes one sleeping worker (which wakes the next while parts are left).
    void Wake()
    {
        signal.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers.load(std::memory_order_seq_cst) > 0)
            FutexWake(signal, 1);
    }
    void WakeHelper()
    {
        if (sleepers.load(std::memory_order_relaxed) > 0)
            Wake();
    }

    // Makes sure n workers run; false when the host would not start them.
    bool Start(int n)
    {
        while (started < n)
        {
            pthread_t thread;
            Started& begun = starts[started];
            begun = Started{this, started + 1};
            if (pthread_create(&thread, nullptr, &Workers::Main, &begun) != 0)
                return started > 0;
            pthread_detach(thread);
            ++started;
        }
        return true;
    }

    static void* Main(void* started)
    {
        const Started& s = *static_cast<const Started*>(started);
        s.workers->Loop(s.self);
        return nullptr;
    }

    // A job newer than `seen` is up, or will be by the time the worker is
    // back from sleep: spins up to `spin` unless another worker spins
    // already, then sleeps until woken.
    bool AwaitJob(uint64_t seen, int64_t spin)
    {
        const auto posted = [&] { return claim.load(std::memory_order_seq_cst) >> 32 != seen; };
        const bool spinner = spin > 0 && !spinning.exchange(true, std::memory_order_relaxed);
        const int64_t until = spinner ? Now() + spin : 0;
        bool found = false;
        for (unsigned spins = 1; spinner && !found; ++spins)
        {
            found = posted();
            if (spins % 64 == 0 && Now() > until)
                break;
            Relax();
        }
        if (spinner)
            spinning.store(false, std::memory_order_relaxed);
        if (found)
            return true;
        const uint32_t word = signal.load(std::memory_order_seq_cst);
        sleepers.fetch_add(1, std::memory_order_seq_cst);
        if (!posted())
            FutexWait(signal, word);
        sleepers.fetch_sub(1, std::memory_order_seq_cst);
        return posted();
    }

    // self: this worker's thread number (the caller is 0).
    [[noreturn]] void Loop(int self)
    {
        uint64_t seen = 0;
        int64_t spin = 0;
        for (;;)
        {
            if (!AwaitJob(seen, spin))
            {
                // Woken ahead of a job: spins for it.
                spin = aheadNs.load(std::memory_order_relaxed);
                continue;
            }
            const uint64_t c = claim.load(std::memory_order_acquire);
            void (*const job)(void*, int, int) = postedJob.load(std::memory_order_acquire);
            void* const context = postedContext.load(std::memory_order_acquire);
            const int parts = postedParts.load(std::memory_order_acquire);
            const int threads = postedThreads.load(std::memory_order_acquire);
            seen = c >> 32;
            // Parts left for more than this worker: the next sleeper helps too.
            if ((c & kClosed) != kClosed && __builtin_popcountll(c & kClosed) + 1 < parts)
                WakeHelper();
            Work(seen, job, context, parts, self, threads);
            spin = spinNs.load(std::memory_order_relaxed);
        }
    }

    // Jobs at most this far apart follow each other closely (a sleeping
    // worker would wake too late for the next).
    static constexpr int64_t kCloseNs = 50'000 * kWorkScale;
    // Workers spin after a job about twice the last pause, at least the
    // floor and at most the most.
    static constexpr int64_t kSpinFloorNs = 10'000;
    static constexpr int64_t kSpinMostNs = 100'000;

    std::atomic<int> requested{0};
    std::mutex runLock;
    uint64_t jobs = 0; // guarded by runLock
    std::atomic<int64_t> lastEnd{INT64_MIN / 2};
    // The pause before the last job.
    std::atomic<int64_t> lastPause{INT64_MAX / 2};
    // The current job's id (high half) and a bit for each part claimed;
    // kClosed once it has returned (at most 31 parts).
    std::atomic<uint64_t> claim{0};
    std::atomic<void (*)(void*, int, int)> postedJob{nullptr};
    std::atomic<void*> postedContext{nullptr};
    std::atomic<int> postedParts{0};
    std::atomic<int> postedThreads{1};
    std::atomic<uint32_t> finished{0};
    std::atomic<bool> callerAsleep{false};
    // Bumped for every wake-up; sleepers wait on it.
    std::atomic<uint32_t> signal{0};
    std::atomic<int> sleepers{0};
    std::atomic<int> started{0}; // written under runLock
    Started starts[kMaxThreads];
    // How long workers spin after the current job, and when woken ahead.
    std::atomic<int64_t> spinNs{0};
    std::atomic<int64_t> aheadNs{0};
    std::atomic<bool> spinning{false};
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
int GXHostGetThreads() { return gx::DrawThreads(); }
