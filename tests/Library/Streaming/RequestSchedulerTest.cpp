// The loader thread and its request scheduler: buffers, task order, groups,
// results on either thread, the busy flag on the virtual clock, failed loads,
// flushing, and an idle loader that uses no CPU.
#include "Library/Streaming/RequestScheduler.h"

#include "Console/OS/OS.h"
#include "Library/Memory/DefragHeap.h"
#include "Library/Memory/MovableMemory.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "Library/Streaming/LoadFileTask.h"
#include "tests/Library/Streaming/StreamingTestSupport.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace StreamingTest;

namespace
{

// Holds a scheduler with one in-memory file pool and a recorder for delivered results. The loader
// thread is not started here: a test either calls Start, or stays on one thread and runs the tasks
// through Flush. The recorder is declared before the scheduler and so outlives it, as the
// scheduler calls back into it.
class RequestSchedulerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        pool = new InMemoryFilePool;
        scheduler = std::make_unique<RequestScheduler>(recorder.AsCallback());
        scheduler->AddFilePool(pool, true);
    }
    void TearDown() override
    {
        // The scheduler goes first, so its loader thread is finished before the clock, which is
        // shared by the whole program, is switched back.
        scheduler.reset();
        OSSetVirtualClock(false);
    }

    void AddFile(const std::string& name, unsigned size, unsigned char seed)
    {
        // The content follows from size and seed alone, so a test can rebuild the expected bytes
        // without keeping a copy.
        pool->Add(name, Pattern(size, seed));
    }
    bool WaitForQueuedResults(int count)
    {
        return WaitUntil([&] { return scheduler->GetQueuedResultCount() >= count; });
    }
    // Delivers results on this thread until `count` have been delivered.
    bool DeliverUntil(size_t count)
    {
        // A result that is ready is delivered at once; otherwise the loop waits for the loader to
        // queue one. It gives up with false only when that wait runs out, so it also copes with
        // loads that need an earlier delivery to free their buffer.
        while (recorder.Count() < count)
            if (!scheduler->CallbackForNextFinishedRequest() && !WaitForQueuedResults(1))
                return false;
        return true;
    }

    Recorder recorder;
    InMemoryFilePool* pool = nullptr; // owned by the scheduler
    std::unique_ptr<RequestScheduler> scheduler;
};

} // namespace

TEST_F(RequestSchedulerTest, TheThirdOfThreeSmallLoadsWaitsUntilTheFirstResultIsDelivered)
{
    AddFile("a", 1000, 1);
    AddFile("b", 2000, 2);
    AddFile("c", 3000, 3);
    scheduler->Start();
    scheduler->AddRequest("a", REQUEST_PRIORITY_NORMAL, false, nullptr);
    scheduler->AddRequest("b", REQUEST_PRIORITY_NORMAL, false, nullptr);
    scheduler->AddRequest("c", REQUEST_PRIORITY_NORMAL, false, nullptr);

    // The loader has two buffers for small files, and a buffer stays taken until its result has
    // been delivered. Waiting for two results therefore brings the loader to the point where c is
    // stuck.
    ASSERT_TRUE(WaitForQueuedResults(2));
    // Both buffers hold an undelivered result: c cannot be read.
    EXPECT_EQ(pool->Reads(), 2);
    EXPECT_EQ(scheduler->GetQueuedResultCount(), 2);

    // Delivering a frees its buffer, which is what lets the loader read c.
    ASSERT_TRUE(scheduler->CallbackForNextFinishedRequest());
    ASSERT_TRUE(WaitForQueuedResults(2)); // b, and now c
    EXPECT_FALSE(scheduler->IsTaskQueued());
    EXPECT_TRUE(scheduler->CallbackForNextFinishedRequest());
    EXPECT_TRUE(scheduler->CallbackForNextFinishedRequest());
    EXPECT_FALSE(scheduler->CallbackForNextFinishedRequest());

    const std::vector<Delivery> d = recorder.Deliveries();
    ASSERT_EQ(d.size(), 3u);
    const char* names[] = {"a", "b", "c"};
    const unsigned sizes[] = {1000, 2000, 3000};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(d[i].filename, names[i]);
        // A queued result carries a name of its own, since the request may be long gone by the
        // time it is delivered.
        EXPECT_FALSE(d[i].borrowedName);
        EXPECT_EQ(d[i].state, REQUEST_STATE_SUCCESS);
        EXPECT_TRUE(d[i].hadBuffer);
        EXPECT_EQ(d[i].bytes, Pattern(sizes[i], static_cast<unsigned char>(i + 1))) << names[i];
        // Queued results are delivered on the thread that asks for them, not on the loader thread.
        EXPECT_EQ(d[i].thread, std::this_thread::get_id());
    }
}

TEST_F(RequestSchedulerTest, AFileLargerThanTheBufferGetsItsOwnBufferWhichGoesAfterItsCallback)
{
    const unsigned size = 3 * 1024 * 1024;
    AddFile("big", size, 9);
    scheduler->Start();
    scheduler->AddRequest("big", REQUEST_PRIORITY_HIGH, false, nullptr);
    // The separate buffer is counted from the request until the callback has run. The count is
    // therefore 1 here whether or not the loader has already finished, and drops to 0 only after
    // the delivery.
    EXPECT_EQ(scheduler->GetTempBufferCount(), 1);
    ASSERT_TRUE(WaitForQueuedResults(1));
    EXPECT_EQ(scheduler->GetTempBufferCount(), 1);
    ASSERT_TRUE(scheduler->CallbackForNextFinishedRequest());
    EXPECT_EQ(scheduler->GetTempBufferCount(), 0);
    ASSERT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(recorder.Deliveries()[0].bytes, Pattern(size, 9));
}

TEST_F(RequestSchedulerTest, ATaskAddedInsideARunningGroupTaskRunsNextAndJoinsTheGroup)
{
    // The tasks append to the list on the loader thread while this thread polls its size, so both
    // sides take the lock.
    std::mutex orderLock;
    std::vector<std::string> order;
    unsigned addedGroup = 0;
    auto record = [&](const char* name)
    {
        std::lock_guard<std::mutex> guard(orderLock);
        order.push_back(name);
    };
    scheduler->AddTask(new FunctionTask(
                           [&](FunctionTask& self)
                           {
                               record("A");
                               auto* added = new FunctionTask(
                                   [&](FunctionTask& t)
                                   {
                                       // Written before N records itself under the lock. This
                                       // thread reads it after seeing all four entries under the
                                       // same lock, so it cannot read a half-finished or old
                                       // value.
                                       addedGroup = t.groupId;
                                       record("N");
                                       return true;
                                   });
                               // The new task names no group and joins the end of the same list as
                               // X and Y by priority. It still runs straight after A and gets
                               // group 7, because it was added from inside a running task of that
                               // group.
                               self.scheduler->AddTask(added, REQUEST_PRIORITY_LOW);
                               return true;
                           },
                           7),
                       REQUEST_PRIORITY_LOW);
    scheduler->AddTask(new FunctionTask(
                           [&](FunctionTask&)
                           {
                               record("X");
                               return true;
                           }),
                       REQUEST_PRIORITY_LOW);
    scheduler->AddTask(new FunctionTask(
                           [&](FunctionTask&)
                           {
                               record("Y");
                               return true;
                           }),
                       REQUEST_PRIORITY_LOW);
    // Started only after A, X and Y are queued, so the loader cannot run one of them before the
    // others are in place and the order is fixed.
    scheduler->Start();
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            std::lock_guard<std::mutex> guard(orderLock);
            return order.size() == 4;
        }));
    EXPECT_EQ(order, (std::vector<std::string>{"A", "N", "X", "Y"}));
    EXPECT_EQ(addedGroup, 7u);
}

TEST_F(RequestSchedulerTest, HigherListsRunFirstAndAWaitingTaskDoesNotHoldBackTheLowerLists)
{
    // Run on the calling thread through Flush: no loader thread is started.
    std::vector<std::string> order;
    // Makes the high task fail its first try and succeed on its second, so it is the one that has
    // to wait.
    int tries = 0;
    scheduler->AddTask(new FunctionTask(
                           [&](FunctionTask&)
                           {
                               order.push_back("low");
                               return true;
                           }),
                       REQUEST_PRIORITY_LOW);
    scheduler->AddTask(new FunctionTask(
                           [&](FunctionTask&)
                           {
                               order.push_back(tries == 0 ? "high-wait" : "high-done");
                               return ++tries == 2;
                           }),
                       REQUEST_PRIORITY_HIGH);
    scheduler->AddTask(new FunctionTask(
                           [&](FunctionTask&)
                           {
                               order.push_back("normal");
                               return true;
                           }),
                       REQUEST_PRIORITY_NORMAL);
    // In the first pass the high task returns false and stays queued, so the normal and the low
    // task get their turn. Then the high task is tried again and finishes, which also shows that
    // the flush does not stop while a task is waiting.
    scheduler->Flush();
    EXPECT_EQ(order, (std::vector<std::string>{"high-wait", "normal", "low", "high-done"}));
}

TEST_F(RequestSchedulerTest, CancelGroupRemovesTheGroupFromEveryListAndKeepsTheOthersInOrder)
{
    std::vector<std::string> order;
    auto task = [&](const char* name, unsigned group)
    {
        return new FunctionTask(
            [&order, name](FunctionTask&)
            {
                order.push_back(name);
                return true;
            },
            group);
    };
    // Group 5 has one task in each of the three lists, and in the low list it sits between two
    // others, so removing it must keep l2 and l3 linked and in order.
    scheduler->AddTask(task("h5", 5), REQUEST_PRIORITY_HIGH);
    scheduler->AddTask(task("h1", 1), REQUEST_PRIORITY_HIGH);
    scheduler->AddTask(task("n5", 5), REQUEST_PRIORITY_NORMAL);
    scheduler->AddTask(task("l2", 2), REQUEST_PRIORITY_LOW);
    scheduler->AddTask(task("l5", 5), REQUEST_PRIORITY_LOW);
    scheduler->AddTask(task("l3", 3), REQUEST_PRIORITY_LOW);
    EXPECT_EQ(scheduler->CancelGroup(5), 3);
    // Nothing of the group is left, so a second cancel finds 0 tasks.
    EXPECT_EQ(scheduler->CancelGroup(5), 0);
    scheduler->Flush();
    EXPECT_EQ(order, (std::vector<std::string>{"h1", "l2", "l3"}));
}

// The group's owner frees what the task reads as soon as the cancel returns:
// a step running on the loader thread must have ended, and its task gone.
TEST_F(RequestSchedulerTest, CancellingTheGroupOfARunningStepWaitsForTheStepAndItsTask)
{
    struct Probe
    {
        std::atomic<bool> entered{false};
        std::atomic<bool> release{false};
        std::atomic<bool> stepOver{false};
    } probe;
    struct Step : FunctionTask
    {
        using FunctionTask::FunctionTask;
        // Runs when the scheduler deletes the task, so the flag shows that the object itself is
        // gone and not merely that its step has returned.
        ~Step() override { probe->stepOver.store(true); }
        Probe* probe = nullptr;
    };
    auto* step = new Step(
        [&probe](FunctionTask&)
        {
            probe.entered.store(true);
            while (!probe.release.load())
                std::this_thread::yield();
            return false; // not done: a cancelled group's task is deleted, not retried
        },
        7);
    // Set before AddTask: from then on the loader thread may run and delete the task at any time.
    step->probe = &probe;
    scheduler->Start();
    scheduler->AddTask(step, REQUEST_PRIORITY_NORMAL);
    // The cancel has to meet a running step. Without this wait it could find the task still queued
    // and simply remove it.
    ASSERT_TRUE(WaitUntil([&] { return probe.entered.load(); }));
    std::thread releaser(
        [&probe]
        {
            // The delay gives CancelGroup time to return too early. If it did not wait, release
            // would still be false at the check below.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            probe.release.store(true);
        });
    scheduler->CancelGroup(7);
    EXPECT_TRUE(probe.release.load()) << "the cancel returned while the step was still running";
    EXPECT_TRUE(probe.stepOver.load()) << "the cancelled task was still alive";
    // The thread uses the local probe, so it is joined before the probe goes out of scope.
    releaser.join();
}

TEST_F(RequestSchedulerTest, CancellingTheGroupOfARunningStepThatCannotBeCancelledLeavesTheStepToFinish)
{
    // As a reference drop waits for the global lock the cancelling main
    // thread holds: the cancel must not wait for it.
    struct Probe
    {
        std::atomic<bool> entered{false};
        std::atomic<bool> release{false};
        std::atomic<int> runs{0};
        std::atomic<bool> deleted{false};
    } probe;
    struct Uncancelable : FunctionTask
    {
        using FunctionTask::FunctionTask;
        ~Uncancelable() override { probe->deleted.store(true); }
        // This answer is what makes the difference from the test before: CancelGroup does not wait
        // for such a step, even though its group matches.
        bool IsCancelable() override { return false; }
        Probe* probe = nullptr;
    };
    auto* step = new Uncancelable(
        [&probe](FunctionTask&)
        {
            probe.runs.fetch_add(1);
            probe.entered.store(true);
            while (!probe.release.load())
                std::this_thread::yield();
            return true;
        },
        7);
    step->probe = &probe;
    scheduler->Start();
    scheduler->AddTask(step, REQUEST_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitUntil([&] { return probe.entered.load(); }));
    // Should the cancel wait after all, this frees it rather than hang the test.
    std::atomic<bool> cancelled{false};
    // Releases the step once the cancel has returned, or after 10 s if it has not. In the second
    // case release is already true at the check, so a cancel that waits becomes a failed test and
    // not a deadlock.
    std::thread watchdog(
        [&]
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!cancelled.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            probe.release.store(true);
        });
    scheduler->CancelGroup(7);
    // The step is still spinning at this point. That release is false proves the cancel came back
    // without it.
    EXPECT_FALSE(probe.release.load()) << "the cancel waited for a step that cannot be cancelled";
    cancelled.store(true);
    watchdog.join();
    // The step ends on the loader thread some time after the release. Waiting for the deletion
    // keeps the probe alive for as long as the task can touch it.
    ASSERT_TRUE(WaitUntil([&] { return probe.deleted.load(); }));
    EXPECT_EQ(probe.runs.load(), 1) << "the step ran once, to its end";
}

// A task outside any group is never a cancelled group's: cancelling group 0
// neither waits for it nor stops it.
TEST_F(RequestSchedulerTest, CancellingGroupZeroLeavesARunningTaskOfNoGroupToFinish)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    auto* step = new FunctionTask(
        [&](FunctionTask&)
        {
            runs.fetch_add(1);
            entered.store(true);
            while (!release.load())
                std::this_thread::yield();
            return true;
        },
        0);
    scheduler->Start();
    scheduler->AddTask(step, REQUEST_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitUntil([&] { return entered.load(); }));
    std::atomic<bool> cancelled{false};
    // As in the test before, the watchdog turns a cancel that waits into a failure instead of a
    // hang.
    std::thread watchdog(
        [&]
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!cancelled.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            release.store(true);
        });
    // Zero marks a task without a group, so the call matches nothing, although the running task
    // carries the same number.
    EXPECT_EQ(scheduler->CancelGroup(0), 0);
    EXPECT_FALSE(release.load()) << "the cancel waited for a task of no group";
    cancelled.store(true);
    watchdog.join();
    // The task refers to locals of this test, so it must have ended before they go away.
    ASSERT_TRUE(WaitUntil([&] { return !scheduler->IsTaskExecuting(); }));
    EXPECT_EQ(runs.load(), 1) << "the task ran once, to its end";
}

// The loader counts as working for the main thread's windows from its start
// and while a task runs, and not while it sleeps with nothing to do; a task of
// the highest list running longer than the idle time keeps it busy.
TEST_F(RequestSchedulerTest, TheLoaderWorksInTheWindowsOnlyWhileItHasWorkAndARunningTaskKeepsItBusy)
{
    // On the virtual clock the idle time passes only when the test advances it, so a slow machine
    // cannot change the outcome.
    OSSetVirtualClock(true);
    EXPECT_EQ(GlobalSyncPoint::GetWorkingHelperCount(), 0);
    scheduler->Start();
    ASSERT_TRUE(WaitUntil([&] { return GlobalSyncPoint::GetWorkingHelperCount() == 0; }));
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    scheduler->AddTask(new FunctionTask(
                           [&](FunctionTask&)
                           {
                               entered.store(true);
                               while (!release.load())
                                   std::this_thread::yield();
                               return true;
                           }),
                       REQUEST_PRIORITY_HIGH);
    // From here the task is known to be running, and the helper count stays at 1 until it is
    // released.
    ASSERT_TRUE(WaitUntil([&] { return entered.load(); }));
    EXPECT_EQ(GlobalSyncPoint::GetWorkingHelperCount(), 1);
    // One second is more than the half second after which an idle scheduler stops being busy, so
    // only the running task can explain the answer that follows.
    OSAdvanceVirtualClock(OSSecondsToTicks(1.0));
    EXPECT_TRUE(scheduler->IsBusy()) << "a task of the highest list is running";
    release.store(true);
    EXPECT_TRUE(WaitUntil([&] { return GlobalSyncPoint::GetWorkingHelperCount() == 0; }))
        << "the loader sleeps with nothing left to do";
    scheduler.reset();
    EXPECT_EQ(GlobalSyncPoint::GetWorkingHelperCount(), 0);
}

TEST_F(RequestSchedulerTest, AResultForTheLoaderThreadIsDeliveredThereAndNeverQueued)
{
    AddFile("inthread", 500, 4);
    scheduler->Start();
    // The third argument asks for the result to be delivered on the loader thread itself, so this
    // thread never has to collect it.
    scheduler->AddRequest("inthread", REQUEST_PRIORITY_NORMAL, true, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 1; }));
    EXPECT_EQ(scheduler->GetQueuedResultCount(), 0);
    EXPECT_FALSE(scheduler->CallbackForNextFinishedRequest());
    const Delivery d = recorder.Deliveries()[0];
    EXPECT_NE(d.thread, std::this_thread::get_id());
    // The callback runs while the request still exists, so it is lent the request's name and gets
    // no copy. A callback that needs the name later has to copy it.
    EXPECT_TRUE(d.borrowedName);
    EXPECT_EQ(d.filename, "inthread");
    EXPECT_EQ(d.bytes, Pattern(500, 4));
}

TEST_F(RequestSchedulerTest, IsBusyClearsHalfASecondAfterTheLastActivityOnTheVirtualClock)
{
    OSSetVirtualClock(true);
    AddFile("f", 100, 1);
    EXPECT_FALSE(scheduler->IsBusy());
    scheduler->Start();
    scheduler->AddRequest("f", REQUEST_PRIORITY_NORMAL, false, nullptr);
    // Adding a request makes the scheduler busy at once, before the loader has done any work on
    // it.
    EXPECT_TRUE(scheduler->IsBusy());
    ASSERT_TRUE(WaitForQueuedResults(1));
    // The loader has to be quiet before the clock moves; otherwise it could note its last activity
    // after the advance and the half second would start later.
    ASSERT_TRUE(WaitUntil([&] { return !scheduler->IsTaskQueued() && !scheduler->IsTaskExecuting(); }));
    EXPECT_TRUE(scheduler->IsBusy());
    // 0.4 s is still inside the half second; the further 0.2 s makes 0.6 s and passes it.
    OSAdvanceVirtualClock(OSSecondsToTicks(0.4));
    EXPECT_TRUE(scheduler->IsBusy());
    OSAdvanceVirtualClock(OSSecondsToTicks(0.2));
    EXPECT_FALSE(scheduler->IsBusy());
    scheduler->AddRequest("f", REQUEST_PRIORITY_NORMAL, false, nullptr);
    EXPECT_TRUE(scheduler->IsBusy());
}

TEST_F(RequestSchedulerTest, GroupIdsWrapFrom0x7FFFFFFFToOne)
{
    // The counter is set just below its limit. The next id is 0x7FFFFFFF, and the one after that
    // starts again at 1, leaving out 0 because that stands for no group.
    scheduler->SetLastGroupId(0x7FFFFFFE);
    EXPECT_EQ(scheduler->GetNewGroupId(), 0x7FFFFFFFu);
    EXPECT_EQ(scheduler->GetNewGroupId(), 1u);
    EXPECT_EQ(scheduler->GetNewGroupId(), 2u);
}

TEST_F(RequestSchedulerTest, AMissingFileOrAShortReadEndsWithAReadErrorAndFreesItsBuffer)
{
    ScopedReportCapture reports;
    AddFile("short", 4000, 5);
    // The second argument is the number of bytes held back: 4000 - 10 gives the 3990 in the report
    // checked at the end.
    pool->MakeShort("short", 10);
    AddFile("bigshort", 2 * 1024 * 1024, 6);
    pool->MakeShort("bigshort", 1);
    for (int i = 0; i < 3; ++i)
        AddFile("ok" + std::to_string(i), 100 + i, static_cast<unsigned char>(10 + i));
    scheduler->Start();
    scheduler->AddRequest("missing", REQUEST_PRIORITY_NORMAL, false, nullptr);
    scheduler->AddRequest("short", REQUEST_PRIORITY_NORMAL, false, nullptr);
    scheduler->AddRequest("bigshort", REQUEST_PRIORITY_NORMAL, false, nullptr);
    ASSERT_TRUE(WaitForQueuedResults(3));
    // Failed loads have to give back a separate buffer without waiting for their callback, as no
    // result has been delivered yet.
    EXPECT_TRUE(WaitUntil([&] { return scheduler->GetTempBufferCount() == 0; }));
    // The failures hold no buffer: of three more small loads the first two
    // finish at once, the third waits for a delivered result.
    for (int i = 0; i < 3; ++i)
        scheduler->AddRequest(("ok" + std::to_string(i)).c_str(), REQUEST_PRIORITY_NORMAL, false, nullptr);
    // Three failures and the two loads that found a free buffer make 5. The sixth can only follow
    // once a delivery has freed one.
    ASSERT_TRUE(WaitForQueuedResults(5));
    // The missing file is not counted, because it fails before anything is read.
    EXPECT_EQ(pool->Reads(), 4); // short, bigshort, ok0, ok1: ok2 waits
    EXPECT_EQ(scheduler->GetQueuedResultCount(), 5);
    // The failures come first and free no buffer. Only when ok0 is delivered can ok2 be read, so
    // DeliverUntil may have to wait in between.
    ASSERT_TRUE(DeliverUntil(6));

    const std::vector<Delivery> d = recorder.Deliveries();
    ASSERT_EQ(d.size(), 6u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(d[i].state, REQUEST_STATE_DISK_READ_ERROR) << d[i].filename;
        EXPECT_FALSE(d[i].hadBuffer);
    }
    for (int i = 3; i < 6; ++i)
    {
        EXPECT_EQ(d[i].state, REQUEST_STATE_SUCCESS) << d[i].filename;
        EXPECT_EQ(d[i].bytes, Pattern(100 + (i - 3), static_cast<unsigned char>(10 + i - 3)));
    }
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "file not found: 'missing'"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "read 3990 of 4000 bytes of 'short'"));
}

TEST_F(RequestSchedulerTest, ALoadIntoMovableMemoryFillsTheBlockAndDeliversNoBuffer)
{
    AddFile("tex", 5000, 7);
    DefragHeap heap(64 * 1024, HEAPHINT_MEM2);
    // The block has exactly the size of the file, and its memory is allocated before the request
    // because the loader writes straight into it.
    MovableMemory block(5000);
    ASSERT_TRUE(heap.Alloc(&block));
    scheduler->Start();
    scheduler->AddRequest("tex", REQUEST_PRIORITY_NORMAL, false, &block);
    ASSERT_TRUE(WaitForQueuedResults(1));
    ASSERT_TRUE(scheduler->CallbackForNextFinishedRequest());
    const Delivery d = recorder.Deliveries()[0];
    EXPECT_EQ(d.state, REQUEST_STATE_SUCCESS);
    // The data is already in the caller's block, so the callback gets neither memory nor a buffer
    // to take over.
    EXPECT_FALSE(d.hadMemory);
    EXPECT_FALSE(d.hadBuffer);
    // The loader must not leave the block locked, or the heap could no longer move it.
    EXPECT_FALSE(block.IsLocked());
    // The address is valid only while the block is locked, so the bytes are compared before
    // Unlock.
    unsigned char* p = block.Lock();
    EXPECT_EQ(std::vector<unsigned char>(p, p + 5000), Pattern(5000, 7));
    block.Unlock();
    // The block is given back while both it and the heap still exist.
    heap.Free(&block);
}

TEST_F(RequestSchedulerTest, FlushRunsEveryQueuedTaskEvenWhenLoadsWaitForUndeliveredResults)
{
    for (int i = 0; i < 4; ++i)
        AddFile("f" + std::to_string(i), 100, static_cast<unsigned char>(i));
    // Not started: the flush runs them all on this thread. The third and
    // fourth need the buffers of results nobody has delivered yet.
    for (int i = 0; i < 4; ++i)
        scheduler->AddRequest(("f" + std::to_string(i)).c_str(), REQUEST_PRIORITY_NORMAL, false, nullptr);
    // There are two buffers for four loads. The flush runs f0 and f1, delivers their results to
    // free the buffers, then runs f2 and f3, whose results stay queued. That gives 2 delivered and
    // 2 waiting.
    scheduler->Flush();
    EXPECT_FALSE(scheduler->IsTaskQueued());
    EXPECT_EQ(recorder.Count(), 2u); // delivered by the flush to free the buffers
    EXPECT_EQ(scheduler->GetQueuedResultCount(), 2);
    while (scheduler->CallbackForNextFinishedRequest())
    {
    }
    // Although two results came from the flush and two from the loop above, they arrive in the
    // order of the requests.
    const std::vector<Delivery> d = recorder.Deliveries();
    ASSERT_EQ(d.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d[i].bytes, Pattern(100, static_cast<unsigned char>(i)));
}

TEST_F(RequestSchedulerTest, AfterAFlushTheLoaderThreadRunsAgain)
{
    AddFile("before", 10, 1);
    AddFile("later", 10, 42);
    scheduler->Start();
    scheduler->AddRequest("before", REQUEST_PRIORITY_NORMAL, false, nullptr);
    // The loader may or may not have taken the task already. In both cases the flush returns with
    // nothing queued and with exactly one result waiting.
    scheduler->Flush();
    EXPECT_FALSE(scheduler->IsTaskQueued());
    EXPECT_EQ(scheduler->GetQueuedResultCount(), 1);
    scheduler->AddRequest("later", REQUEST_PRIORITY_NORMAL, false, nullptr);
    // Nobody flushes this second request, so its result can only come from the loader thread
    // working again.
    ASSERT_TRUE(WaitForQueuedResults(2));
    ASSERT_TRUE(DeliverUntil(2));
    EXPECT_EQ(recorder.Deliveries()[1].bytes, Pattern(10, 42));
}

TEST_F(RequestSchedulerTest, AnIdleOrWaitingLoaderThreadUsesNoCpu)
{
    std::atomic<bool> haveClock{false};
    // Filled in by a task, because only code running on the loader thread can name that thread
    // through pthread_self. The clock can then be read from this thread.
    clockid_t loaderClock{};
    scheduler->Start();
    scheduler->AddTask(new FunctionTask(
                           [&](FunctionTask&)
                           {
                               pthread_getcpuclockid(pthread_self(), &loaderClock);
                               // Set after the clock has been stored, so once this thread sees the
                               // flag, loaderClock is ready to read.
                               haveClock = true;
                               return true;
                           }),
                       REQUEST_PRIORITY_HIGH);
    ASSERT_TRUE(WaitUntil([&] { return haveClock.load(); }));

    auto cpuOver = [&](std::chrono::milliseconds window)
    {
        // Measures CPU time and not elapsed time: a sleeping thread adds almost nothing, while a
        // polling one would use up much of the window. The limit of 0.03 s is a tenth of the 0.3 s
        // window.
        const double before = ThreadCpuSeconds(loaderClock);
        std::this_thread::sleep_for(window);
        return ThreadCpuSeconds(loaderClock) - before;
    };
    // Idle: no task at all.
    EXPECT_LT(cpuOver(std::chrono::milliseconds(300)), 0.03);

    // Waiting: a task that cannot go on until it is released.
    std::atomic<bool> release{false};
    // Counts how often the loader retries the waiting task. Fewer than 10 tries within the window
    // shows that it sleeps between them.
    std::atomic<int> tries{0};
    scheduler->AddTask(new FunctionTask(
                           [&](FunctionTask&)
                           {
                               ++tries;
                               return release.load();
                           }),
                       REQUEST_PRIORITY_NORMAL);
    ASSERT_TRUE(WaitUntil([&] { return tries.load() > 0; }));
    EXPECT_LT(cpuOver(std::chrono::milliseconds(300)), 0.03);
    EXPECT_LT(tries.load(), 10);
    // The condition is set before Wake, so the retry that the wake causes finds it true and the
    // task can finish.
    release = true;
    scheduler->Wake();
    // The task holds references to release and tries, so it has to be gone before this function
    // returns.
    ASSERT_TRUE(WaitUntil([&] { return !scheduler->IsTaskQueued(); }));
}
