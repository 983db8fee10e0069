// The resource manager: the frame budget, defragmentation between frames,
// placing movable resources in the heaps (and what happens when they are
// full), delivering loads to their resources on the main thread, and letting
// go of its references exactly once.
#include "Library/Streaming/ResourceManager.h"

#include "Console/OS/OS.h"
#include "Game/Cutscene/CutscenePlayer.h"
#include "Library/CommonSettings.h"
#include "Library/File/DataFileSystem.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Memory/DefragHeap.h"
#include "Library/Memory/MovableMemory.h"
#include "Library/Streaming/RequestScheduler.h"
#include "Library/Streaming/Resource.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Library/Streaming/StreamingTestSupport.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/ArchiveBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace StreamingTest;

namespace
{

// Runs the resource manager against files on a test disc, with its loader thread at work, and
// checks states, reference counts, bytes and heap placement. The test resources record what
// reaches them, and their destructors bump this counter, which the fixture clears before a test.
// The test thread plays the main thread: it holds the global lock and opens windows in it through
// Update, so loader work that needs the lock moves on only while frames are pumped. A typical test
// puts a file on the disc, calls Init, starts a load, pumps until the manager has settled, then
// drops its own reference.
std::atomic<int> g_resourcesDestroyed{0};

// A resource whose data arrives in a scheduler buffer.
class BytesResource : public Resource
{
public:
    // The last reference may go on a thread other than the test's, so the counter is atomic.
    // SafeStateResource is counted once, through this base destructor.
    ~BytesResource() override { ++g_resourcesDestroyed; }
    // Copies the bytes, because the buffer is the scheduler's and the tests compare the contents
    // after the callback has returned. The thread id is kept so that a test can tell main-thread
    // delivery from loader-thread delivery.
    void OnDataLoaded(unsigned char* data, unsigned length) override
    {
        ++loads;
        bytes.assign(data, data + length);
        thread = std::this_thread::get_id();
    }
    // Counts the call and then passes it on to the base class, since the tests also check the
    // error that GetLastError gives afterwards.
    void OnLoadFailed(LoadingError error) override
    {
        ++failures;
        Resource::OnLoadFailed(error);
    }
    int loads = 0;
    int failures = 0;
    std::vector<unsigned char> bytes;
    std::thread::id thread;
};

// A resource whose data is read into a block of a resource heap.
class BlockResource : public Resource, public MovableMemory
{
public:
    // The length is fixed before the load starts, as the heap block is allocated from it. The
    // tests pass the exact file size, because Contents copies GetLength() bytes.
    explicit BlockResource(unsigned length) : MovableMemory(length) {}
    ~BlockResource() override { ++g_resourcesDestroyed; }
    // For a block resource the bytes are already in the heap block when this is called, so no
    // buffer is expected here. dataWasNull starts as false and turns true only if a call really
    // came with a null pointer.
    void OnDataLoaded(unsigned char* data, unsigned) override
    {
        ++loads;
        dataWasNull = data == nullptr;
    }
    // Holds the lock for the length of the copy, so that the address stays good while it is read.
    // Use it once the resource is READY; before that the block need not hold the file's bytes.
    std::vector<unsigned char> Contents()
    {
        unsigned char* p = Lock();
        std::vector<unsigned char> out(p, p + GetLength());
        Unlock();
        return out;
    }
    int loads = 0;
    bool dataWasNull = false;
};

// A resource delivered on the loader thread that takes the global safe
// state in its callback (as textures and streamed models do).
class SafeStateResource : public BytesResource
{
public:
    // With this flag set the callback runs on the loader thread. On the main thread, which holds
    // the global lock already, the callback would not block, and the tests that need a waiting
    // loader would show nothing.
    SafeStateResource() { allowsCallbackinThread = true; }
    // The flag is raised before the lock is asked for, so a test that sees it knows the loader is
    // inside the callback and, while the main thread keeps the lock, cannot get past the next
    // line. The bytes are stored only once the lock is held, and it is released again after that.
    void OnDataLoaded(unsigned char* data, unsigned length) override
    {
        entered = true;
        GlobalSyncPoint::AcquireSafeState();
        BytesResource::OnDataLoaded(data, length);
        GlobalSyncPoint::ReleaseSafeState();
    }
    // Set on the loader thread and polled on the main thread, hence atomic.
    std::atomic<bool> entered{false};
};

// A plain block to fill and cut up the heaps.
class Filler : public MovableMemory
{
public:
    explicit Filler(unsigned length) : MovableMemory(length) {}
};

// The manager, settings, cutscene player, time info and graphics manager are singletons that
// outlive a test, so SetUp gives them known values. Init is left to the tests: they pick their own
// heap sizes, and one of them needs a load made before Init.
class ResourceManagerTest : public FileLayerTest
{
protected:
    // The base class comes first, then the global sync point, which the main thread must hold
    // before loads start. The remaining lines give the budget and the defragmentation timer a
    // fixed starting point.
    void SetUp() override
    {
        FileLayerTest::SetUp();
        GlobalSyncPoint::OnInit();
        CommonSettings::Instance().maxFps = 0; // the minimum budget: quick frames
        device.is60HzMode = true;
        // The global pointer is aimed at a member of this fixture, so the old one is kept and must
        // be put back before the fixture dies.
        savedDevice = GraphicsManager::Instance().renderDevice;
        GraphicsManager::Instance().renderDevice = &device;
        CutscenePlayer::Instance().parametersChanged = false;
        CutscenePlayer::Instance().state = CutscenePlayer::STATE_IDLE;
        TimeInfo::Instance().deltaTime = 0.0f;
        g_resourcesDestroyed = 0;
    }
    // Takes things down in reverse. The manager goes first, while the sync point still works,
    // because its loader thread may be waiting for the global lock; the file layer it reads
    // through goes last. The second OnInit leaves the sync point set up again after the lock was
    // let go.
    void TearDown() override
    {
        // Some tests have already called Exit themselves, so this can be the second call in a row
        // and has to cope with a manager that is down.
        ResourceManager::Instance().Exit();
        GlobalSyncPoint::OnExit(); // the main thread lets the global lock go
        GlobalSyncPoint::OnInit();
        GraphicsManager::Instance().renderDevice = savedDevice;
        CommonSettings::Instance().maxFps = 30;
        OSSetVirtualClock(false);
        FileLayerTest::TearDown();
    }

    ResourceManager& Manager() { return ResourceManager::Instance(); }

    // Sets up two heaps whose ids equal their indices, so GetHeap(0) is the first one. The 0.001 s
    // is the figure behind the least budget of 0.002 s that the clock test expects. Tests about
    // full heaps pass 8 KB for both.
    void Init(unsigned heap0 = 64 * 1024, unsigned heap1 = 16 * 1024)
    {
        std::vector<ResourceManager::ResourceHeap> heaps(2);
        heaps[0].size = heap0;
        heaps[0].id = 0;
        heaps[1].size = heap1;
        heaps[1].id = 1;
        Manager().Init(heaps, 0.001f);
    }

    // Runs frames until the condition holds (at most ten seconds).
    bool PumpUntil(const std::function<bool()>& condition)
    {
        // The condition is checked after a frame has run, so one Update takes place even if it
        // already held. Tests that must look at a state between frames therefore use WaitUntil
        // instead.
        return WaitUntil(
            [&]
            {
                Manager().Update();
                return condition();
            });
    }

    // Runs frames until the manager has let go of every pending load.
    bool PumpUntilSettled()
    {
        // READY is not enough for tests that check reference counts: the manager's own reference
        // is dropped by a loader task after delivery. Once nothing is pending, that has happened
        // too.
        return PumpUntil([&] { return Manager().GetPendingCount() == 0; });
    }

    RenderDevice device;
    // Holds the pointer that was installed before the test, for TearDown to restore.
    RenderDevice* savedDevice = nullptr;
};

} // namespace

// ---- The frame budget ---------------------------------------------------------------------

TEST(ResourceManagerBudget, TheLoaderGetsTheRestOfTheFrameBetweenItsMinimumAndAThirtiethOfASecond)
{
    struct Case
    {
        float frameTime;
        int maxFps;
        bool is60Hz;
        bool cutscene;
        float expected;
    };
    // The budget is the frame length less the time used less 0.0005 s. Row one: 0.0333 - 0.020 -
    // 0.0005 = 0.0128. In row two the same sum is about -0.0072, so the minimum applies. Without
    // 60 Hz mode the frame is 1/25 s: row five gives 0.04 - 0.01 - 0.0005 = 0.0295, and row six
    // gives 0.0395, which is cut to 1/30. A cutscene gives zero, below even the minimum.
    const Case cases[] = {
        {0.020f, 30, true, false, 1.0f / 30.0f - 0.020f - 0.0005f}, // about 0.0128
        {0.040f, 30, true, false, 0.002f},                          // the minimum 0.001 + 0.001
        {0.020f, 30, true, true, 0.0f},                             // cutscene
        {0.020f, 0, true, false, 0.002f},                           // no frame-rate budget
        {0.010f, 30, false, false, 1.0f / 25.0f - 0.010f - 0.0005f},
        {0.000f, 30, false, false, 0.0333333351f}, // the cap
    };
    for (const Case& c : cases)
    {
        // Names the inputs of the row in a failure message, as the expectation below is the same
        // line for the whole table.
        SCOPED_TRACE(testing::Message()
                     << c.frameTime << " " << c.maxFps << " " << c.is60Hz << " " << c.cutscene);
        ResourceManager::BudgetInputs in;
        in.frameTime = c.frameTime;
        in.maxResourceInitTime = 0.001f;
        in.maxFps = c.maxFps;
        in.is60HzMode = c.is60Hz;
        in.cutscene = c.cutscene;
        EXPECT_NEAR(ResourceManager::ComputeBudget(in), c.expected, 1e-6f);
    }
    // With an init time of 0.5 s the minimum itself lies far above a thirtieth of a second. The
    // cap still wins, so it has to be applied after the minimum.
    ResourceManager::BudgetInputs large;
    large.maxResourceInitTime = 0.5f;
    EXPECT_FLOAT_EQ(ResourceManager::ComputeBudget(large), 0.0333333351f);
}

// Checks that Update feeds the budget from the real sources: elapsed clock time, maxFps, the
// device's video mode and the two cutscene flags. The numbers follow the table of the budget test
// above.
TEST_F(ResourceManagerTest, UpdateBudgetsFromTheVirtualClockTheFrameRateTheVideoRateAndTheCutsceneFlags)
{
    // Switched on before Init, so the manager takes no time stamp from the real clock and the
    // elapsed time is just what the test adds.
    OSSetVirtualClock(true);
    CommonSettings::Instance().maxFps = 30;
    Init();
    Manager().Update(); // the frame clock starts at the end of an Update
    OSAdvanceVirtualClock(OSSecondsToTicks(0.020));
    Manager().Update();
    // 0.0205 is the 0.020 s that passed plus the 0.0005 s held back, which leaves about 0.0128 s.
    EXPECT_NEAR(Manager().GetTimeForWork(), 1.0f / 30.0f - 0.0205f, 1e-4f);

    OSAdvanceVirtualClock(OSSecondsToTicks(0.040));
    Manager().Update();
    // 0.040 s is longer than a thirtieth of a second, so nothing is left over and the minimum of
    // 0.002 s applies.
    EXPECT_NEAR(Manager().GetTimeForWork(), 0.002f, 1e-6f);

    device.is60HzMode = false;
    OSAdvanceVirtualClock(OSSecondsToTicks(0.020));
    Manager().Update();
    // The longer frame gives 0.04 - 0.0205 = 0.0195 s, still under the cap of 0.0333 s, so the
    // change of video mode shows in the result.
    EXPECT_NEAR(Manager().GetTimeForWork(), 1.0f / 25.0f - 0.0205f, 1e-4f);

    CutscenePlayer::Instance().state = CutscenePlayer::STATE_PLAY_VIDEO;
    OSAdvanceVirtualClock(OSSecondsToTicks(0.020));
    Manager().Update();
    EXPECT_EQ(Manager().GetTimeForWork(), 0.0f);
    // The state goes back to idle first, so that the second zero can come from parametersChanged
    // alone. The clock is not advanced here, so without the flag there would be plenty of time
    // left.
    CutscenePlayer::Instance().state = CutscenePlayer::STATE_IDLE;
    CutscenePlayer::Instance().parametersChanged = true;
    Manager().Update();
    EXPECT_EQ(Manager().GetTimeForWork(), 0.0f);
}

// Two clocks matter here. The defragmentation interval is built up from TimeInfo's deltaTime, one
// step for a DoWork call, while the loader's idle time is measured on the virtual OS clock.
TEST_F(ResourceManagerTest, DefragmentationRunsAtMostEveryTenthOfASecondAndOnlyWhileTheLoaderIsIdle)
{
    OSSetVirtualClock(true);
    Init(64 * 1024, 16 * 1024);
    DefragHeap* heap = Manager().GetHeap(0);
    // Holes between blocks: blocks of 2 KB, every other one freed.
    std::vector<std::unique_ptr<Filler>> blocks;
    // Sixteen blocks of 2016 bytes take about 32 KB, half of heap 0, so they fit with room to
    // spare. Freeing the even ones then leaves the free memory in separate pieces.
    for (int i = 0; i < 16; ++i)
    {
        blocks.push_back(std::make_unique<Filler>(2048 - 32));
        ASSERT_TRUE(Manager().AllocHeapMemory(blocks.back().get(), HEAPHINT_MEM2, 0));
    }
    for (int i = 0; i < 16; i += 2)
        blocks[i].reset();
    // With a single free piece there would be nothing to close up, and the step counts below would
    // prove nothing.
    ASSERT_GT(heap->GetFreeCount(), 1u);

    // The same 0.05 s is added by the three calls that follow. The comparison is strict: a sum of
    // 0.10 s does not start a pass yet, 0.15 s does.
    TimeInfo::Instance().deltaTime = 0.05f;
    Manager().DoWork(0.02f); // 0.05 s since the last pass
    EXPECT_EQ(Manager().GetDefragStepsLastFrame(), 0);
    Manager().DoWork(0.02f); // 0.10 s: not yet more than the interval
    EXPECT_EQ(Manager().GetDefragStepsLastFrame(), 0);
    Manager().DoWork(0.02f); // 0.15 s
    EXPECT_GT(Manager().GetDefragStepsLastFrame(), 0);
    EXPECT_TRUE(heap->Validate());

    // Cut it up again and keep the loader busy: no defragmentation.
    blocks[1].reset();
    blocks[5].reset();
    std::atomic<bool> release{false};
    // The function returns false until release is set, which keeps the task unfinished and the
    // loader busy. It refers to a local variable, so the test must see the task end before it
    // leaves.
    Manager().AddTask(new FunctionTask([&](FunctionTask&) { return release.load(); }));
    // Four calls add 0.20 s, more than the interval, so the busy loader is what holds
    // defragmentation back here, not the timer.
    for (int i = 0; i < 4; ++i)
    {
        Manager().DoWork(0.02f);
        EXPECT_EQ(Manager().GetDefragStepsLastFrame(), 0) << i;
    }
    release = true;
    Manager().GetScheduler()->Wake();
    RequestScheduler* scheduler = Manager().GetScheduler();
    // Both questions are needed: a task that has left the queue may still be running.
    ASSERT_TRUE(WaitUntil([&] { return !scheduler->IsTaskQueued() && !scheduler->IsTaskExecuting(); }));
    // Idle once half a second has passed since the task.
    OSAdvanceVirtualClock(OSSecondsToTicks(0.6));
    Manager().DoWork(0.02f); // the interval passed long ago
    EXPECT_GT(Manager().GetDefragStepsLastFrame(), 0);
    EXPECT_TRUE(heap->Validate());
}

// ---- Placing movable resources --------------------------------------------------------------

TEST_F(ResourceManagerTest, AFullHeapWithoutOverflowActionsFailsTheLoadAtOnce)
{
    Init(8 * 1024, 8 * 1024);
    auto* resource = new BlockResource(20000);
    // No bits set means no callback, no other heaps and no fatal screen, so the first failed
    // allocation decides the matter.
    resource->memOverflowAction = 0;
    Resource* r = resource;
    // 20000 bytes cannot fit in an 8 KB heap. The file was never put on the disc, yet the error is
    // the memory overflow: the block is allocated before the file is read. A result of 0 means
    // that no group was started, and the caller's pointer stays valid because the resource still
    // lives.
    EXPECT_EQ(Manager().LoadResourceData(r, "any.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0), 0u);
    EXPECT_EQ(r, resource);
    EXPECT_EQ(resource->GetState(), RESOURCE_STATE_LOADING_ERROR);
    EXPECT_EQ(resource->GetLastError(), LOADING_ERROR_MEM_OVERFLOW);
    EXPECT_FALSE(resource->IsLoadedByResourceSystem());
    EXPECT_EQ(resource->GetReferenceCount(), 1); // the manager's reference is gone again
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
    EXPECT_EQ(Manager().GetPendingCount(), 0u);
    resource->RemoveReference();
    EXPECT_EQ(g_resourcesDestroyed, 1);
}

// The callback keeps claiming success without freeing a byte, so only the limit on attempts can
// end the retries. Without it LoadResourceData would loop for ever.
TEST_F(ResourceManagerTest, TheAllocationFailedCallbackIsAskedTenTimesAtMost)
{
    Init(8 * 1024, 8 * 1024);
    struct Callback
    {
        bool Call()
        {
            ++calls;
            return true; // "freed something", but nothing is freed
        }
        int calls = 0;
    } callback;
    Manager().SetAllocFailedCallback(Delegate<bool, void>(&callback, &Callback::Call));
    auto* resource = new BlockResource(20000);
    resource->memOverflowAction = Resource::MEM_OVERFLOW_CALLBACK;
    Resource* r = resource;
    EXPECT_EQ(Manager().LoadResourceData(r, "any.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0), 0u);
    EXPECT_EQ(callback.calls, 10);
    EXPECT_EQ(resource->GetState(), RESOURCE_STATE_LOADING_ERROR);
    EXPECT_EQ(resource->GetLastError(), LOADING_ERROR_MEM_OVERFLOW);
    resource->RemoveReference();
}

// The filler takes 7000 of heap 0's 8192 bytes, so 6000 more do not fit until it goes. Heap 1 is
// empty and would have room, but the load names heap 0 and does not set the bit for trying all
// heaps, so the callback is what has to help.
TEST_F(ResourceManagerTest, ACallbackThatFreesRoomLetsTheLoadGoOn)
{
    PutOnDisc("room.bin", Pattern(6000, 3));
    Init(8 * 1024, 8 * 1024);
    auto filler = std::make_unique<Filler>(7000);
    ASSERT_TRUE(Manager().AllocHeapMemory(filler.get(), HEAPHINT_MEM2, 0));
    struct Callback
    {
        bool Call()
        {
            ++calls;
            // Destroying the filler gives its block back to the heap. On a later call this would
            // do nothing, but one retry is enough.
            held.reset();
            return true;
        }
        std::unique_ptr<Filler> held;
        int calls = 0;
    } callback;
    // The callback must be the only owner, or its reset would not free the block.
    callback.held = std::move(filler);
    Manager().SetAllocFailedCallback(Delegate<bool, void>(&callback, &Callback::Call));
    auto* resource = new BlockResource(6000);
    resource->memOverflowAction = Resource::MEM_OVERFLOW_CALLBACK;
    Resource* r = resource;
    EXPECT_NE(Manager().LoadResourceData(r, "room.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0), 0u);
    EXPECT_EQ(callback.calls, 1);
    // Waits for READY rather than for the manager to settle: the contents are complete by then,
    // even if the manager's reference has yet to go.
    ASSERT_TRUE(PumpUntil([&] { return resource->GetState() == RESOURCE_STATE_READY; }));
    EXPECT_EQ(resource->Contents(), Pattern(6000, 3));
    resource->RemoveReference();
}

TEST_F(ResourceManagerTest, WithTheFatalBitAFullHeapStopsOnTheFatalScreen)
{
    Init(8 * 1024, 8 * 1024);
    // Catches the fatal report so that LoadResourceData returns to the test and the message can be
    // examined.
    ScopedFatalCapture fatal;
    auto* resource = new BlockResource(20000);
    // The bit for all heaps is set too, but 20000 bytes are too many for either 8 KB heap, so the
    // fatal screen still comes.
    resource->memOverflowAction = Resource::MEM_OVERFLOW_FATAL | Resource::MEM_OVERFLOW_TRY_ALL_HEAPS;
    Resource* r = resource;
    EXPECT_EQ(Manager().LoadResourceData(r, "any.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0), 0u);
    // Asserted, not just expected, because the next line reads the first entry.
    ASSERT_EQ(fatal.Count(), 1);
    const CapturedFatal f = fatal.Fatals()[0];
    EXPECT_EQ(f.message, "ResourceManager: Out of resource heap memory");
    EXPECT_EQ(std::vector<uint8_t>(f.fg, f.fg + 3), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(f.bg, f.bg + 3), (std::vector<uint8_t>{0, 0, 255}));
    resource->RemoveReference();
}

// The harshest thing a callback can do is destroy the very resource being loaded. LoadResourceData
// takes the pointer by reference, so it can clear it, and a caller has to look at the pointer
// again after a result of 0.
TEST_F(ResourceManagerTest, ACallbackThatReleasesEverythingClearsTheCallersPointer)
{
    Init(8 * 1024, 8 * 1024);
    struct Callback
    {
        bool Call()
        {
            ResourceManager::Instance().Flush(true);
            // The flush has dropped the manager's reference, which leaves the owner's. The object
            // is therefore gone while LoadResourceData is still running and must not be touched
            // once the callback returns.
            owner->RemoveReference(); // the last reference: the resource goes
            return true;
        }
        Resource* owner = nullptr;
    } callback;
    Manager().SetAllocFailedCallback(Delegate<bool, void>(&callback, &Callback::Call));
    auto* resource = new BlockResource(20000);
    resource->memOverflowAction = Resource::MEM_OVERFLOW_CALLBACK;
    callback.owner = resource;
    Resource* r = resource;
    // Flush(true) warns about resources that others still hold, as the owner does at that moment;
    // the capture takes such reports.
    ScopedReportCapture reports;
    EXPECT_EQ(Manager().LoadResourceData(r, "any.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0), 0u);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(g_resourcesDestroyed, 1);
}

TEST_F(ResourceManagerTest, AllocHeapMemoryPicksHeapsByHintAndIdAndSkipsFullOnes)
{
    // Heaps 0 and 1 share a hint and heap 2 has another, which lets the test tell a choice by id
    // from a choice by hint.
    std::vector<ResourceManager::ResourceHeap> heaps(3);
    heaps[0] = {16 * 1024, HEAPHINT_MEM2, true, 0, nullptr};
    heaps[1] = {16 * 1024, HEAPHINT_MEM2, true, 1, nullptr};
    heaps[2] = {16 * 1024, HEAPHINT_MEM1, true, 2, nullptr};
    Manager().Init(heaps, 0.001f);
    // Sizes are chosen against 16384 bytes. With a in heap 1, at most 15384 are left there, so c
    // (15500) fits only in heap 0 and leaves it 884 at most. That is too little for e (1000),
    // which must go on to heap 1, and d (16000) fits in neither.
    Filler a(1000), b(1000), c(15500), d(16000), e(1000);
    EXPECT_TRUE(Manager().AllocHeapMemory(&a, HEAPHINT_MEM2, 1));
    EXPECT_EQ(a.GetHeap(), Manager().GetHeap(1));
    // An id of -1 stands for any heap with the given hint; an id of 0 or more names one heap.
    EXPECT_TRUE(Manager().AllocHeapMemory(&b, HEAPHINT_MEM1, -1));
    EXPECT_EQ(b.GetHeap(), Manager().GetHeap(2));
    EXPECT_TRUE(Manager().AllocHeapMemory(&c, HEAPHINT_MEM2, -1));
    EXPECT_EQ(c.GetHeap(), Manager().GetHeap(0));
    // Heap 0 is full now; heap 1 has room for small blocks only.
    EXPECT_FALSE(Manager().AllocHeapMemory(&d, HEAPHINT_MEM2, 0));
    EXPECT_FALSE(Manager().AllocHeapMemory(&d, HEAPHINT_MEM2, -1));
    EXPECT_TRUE(Manager().AllocHeapMemory(&e, HEAPHINT_MEM2, -1));
    EXPECT_EQ(e.GetHeap(), Manager().GetHeap(1));
    // An id that no heap has gives null rather than some other heap.
    EXPECT_EQ(Manager().GetHeap(7), nullptr);
    // d is left out because it never got a block.
    for (MovableMemory* m : {static_cast<MovableMemory*>(&a), static_cast<MovableMemory*>(&b),
                             static_cast<MovableMemory*>(&c), static_cast<MovableMemory*>(&e)})
        m->GetHeap()->Free(m);
}

// ---- Delivery -------------------------------------------------------------------------------

TEST_F(ResourceManagerTest, ADeliveredLoadCallsOnDataLoadedOnTheMainThreadAndDropsTheManagersReference)
{
    PutOnDisc("data/a.bin", Pattern(5000, 1));
    Init();
    auto* resource = new BytesResource;
    Resource* r = resource;
    const unsigned group =
        Manager().LoadResourceData(r, "data/a.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0);
    EXPECT_NE(group, 0u);
    EXPECT_EQ(resource->GetState(), RESOURCE_STATE_LOAD_PENDING);
    // One reference is the owner's from creation, the other the manager's for as long as the load
    // is pending.
    EXPECT_EQ(resource->GetReferenceCount(), 2);
    EXPECT_TRUE(resource->IsLoadedByResourceSystem());
    EXPECT_STREQ(resource->GetFilename().c_str(), "data/a.bin");

    // The state could not have become READY before this point: the resource does not allow
    // delivery on the loader thread, and no frame had run.
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_EQ(resource->GetState(), RESOURCE_STATE_READY);
    EXPECT_EQ(resource->loads, 1);
    EXPECT_EQ(resource->bytes, Pattern(5000, 1));
    EXPECT_EQ(resource->thread, std::this_thread::get_id());
    EXPECT_EQ(resource->GetReferenceCount(), 1);
    // The resource stays counted after the manager has dropped its reference, and it leaves the
    // count only when it is destroyed, as the last line checks.
    EXPECT_EQ(Manager().GetLoadedCount(), 1u);
    resource->RemoveReference();
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
}

TEST_F(ResourceManagerTest, AMissingFileEndsInALoadingError)
{
    Init();
    ScopedReportCapture reports;
    auto* resource = new BytesResource;
    Resource* r = resource;
    // A missing file is noticed when the loader tries to read it, not when the load is asked for,
    // so a group id still comes back and the failure arrives through frames.
    ASSERT_NE(Manager().LoadResourceData(r, "nowhere.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0), 0u);
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_EQ(resource->GetState(), RESOURCE_STATE_LOADING_ERROR);
    EXPECT_EQ(resource->GetLastError(), LOADING_ERROR_DISK_READ_ERROR);
    EXPECT_EQ(resource->loads, 0);
    EXPECT_EQ(resource->GetReferenceCount(), 1);
    resource->RemoveReference();
}

TEST_F(ResourceManagerTest, AResourceThatCannotUseItsDataAndALoadBeforeInitEndInALoadingError)
{
    // Data that arrive but do not make sense.
    class RefusingResource : public BytesResource
    {
    public:
        void OnDataLoaded(unsigned char* data, unsigned length) override
        {
            BytesResource::OnDataLoaded(data, length);
            // The resource sets its own error state and reports the failure itself. The manager
            // must look at the state after the callback instead of setting READY blindly, and must
            // not report the failure a second time.
            SetState(RESOURCE_STATE_LOADING_ERROR);
            OnLoadFailed(LOADING_ERROR_UNKNOWN);
        }
    };
    PutOnDisc("data/a.bin", Pattern(100, 1));
    ScopedReportCapture reports;
    // Before Init there is no loader to take the request, so the failure is reported within the
    // call: result 0, one OnLoadFailed, and no reference kept.
    auto* early = new BytesResource;
    Resource* r = early;
    EXPECT_EQ(Manager().LoadResourceData(r, "data/a.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0), 0u);
    EXPECT_EQ(early->GetState(), RESOURCE_STATE_LOADING_ERROR);
    EXPECT_EQ(early->failures, 1);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "data/a.bin"));
    EXPECT_EQ(early->GetReferenceCount(), 1);
    early->RemoveReference();

    Init();
    auto* refusing = new RefusingResource;
    r = refusing;
    ASSERT_NE(Manager().LoadResourceData(r, "data/a.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0), 0u);
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_EQ(refusing->loads, 1);
    EXPECT_EQ(refusing->GetState(), RESOURCE_STATE_LOADING_ERROR) << "not made ready over its refusal";
    EXPECT_EQ(refusing->failures, 1);
    refusing->RemoveReference();
}

// The file's result is still queued when the last reference goes. The queued result does not keep
// the resource alive, so its delivery has to find out that the resource is gone.
TEST_F(ResourceManagerTest, TheResultOfAReleasedResourceIsDropped)
{
    PutOnDisc("gone.bin", Pattern(100, 1));
    Init();
    auto* resource = new BytesResource;
    Resource* r = resource;
    const unsigned group =
        Manager().LoadResourceData(r, "gone.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0);
    // Let the loader read it (the result waits for the main thread).
    GlobalSyncPoint::SetSafeState(0.001f);
    ASSERT_TRUE(WaitUntil([&] { return Manager().GetScheduler()->GetQueuedResultCount() == 1; }));
    Manager().CancelGroup(group); // the manager's reference
    EXPECT_EQ(resource->GetReferenceCount(), 1);
    resource->RemoveReference(); // the owner's: the resource goes
    EXPECT_EQ(g_resourcesDestroyed, 1);
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
    // The result is delivered (in a frame with time left): nobody to give it to.
    ASSERT_TRUE(PumpUntil([&] { return Manager().GetScheduler()->GetQueuedResultCount() == 0; }));
    EXPECT_EQ(Manager().GetPendingCount(), 0u);
}

// Both the cancelled group and the reference task want to drop the same reference. A second drop
// would take the owner's and destroy the resource under it.
TEST_F(ResourceManagerTest, TheManagersReferenceIsDroppedOnceWhenAGroupIsCancelledAfterDelivery)
{
    PutOnDisc("once.bin", Pattern(100, 1));
    Init();
    auto* resource = new BytesResource;
    Resource* r = resource;
    const unsigned group =
        Manager().LoadResourceData(r, "once.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0);
    // No frames are pumped here, since Update would deliver the result as well, and the test wants
    // to do that by hand between two checks.
    GlobalSyncPoint::SetSafeState(0.001f);
    ASSERT_TRUE(WaitUntil([&] { return Manager().GetScheduler()->GetQueuedResultCount() == 1; }));
    // Delivered: the reference task is queued but cannot run (the main
    // thread holds the global lock)...
    ASSERT_TRUE(Manager().GetScheduler()->CallbackForNextFinishedRequest());
    EXPECT_EQ(resource->GetState(), RESOURCE_STATE_READY);
    // Delivery and release are separate steps: the resource is READY while the manager's reference
    // is still there.
    EXPECT_EQ(resource->GetReferenceCount(), 2);
    // ...when the group is cancelled, which drops the reference.
    Manager().CancelGroup(group);
    EXPECT_EQ(resource->GetReferenceCount(), 1);
    // The reference task runs in the next windows and must not drop it again.
    RequestScheduler* scheduler = Manager().GetScheduler();
    // Pumps until the reference task has really run; checking the count earlier would prove
    // nothing about a second drop.
    ASSERT_TRUE(PumpUntil([&] { return !scheduler->IsTaskQueued() && !scheduler->IsTaskExecuting(); }));
    EXPECT_EQ(resource->GetReferenceCount(), 1);
    EXPECT_EQ(g_resourcesDestroyed, 0);
    resource->RemoveReference();
}

TEST_F(ResourceManagerTest, AnArchiveEntryEndsUpInResourceHeapZeroWithItsBytes)
{
    ArchiveBuilder builder;
    // Stored in mixed case and asked for below in a different one, so the lookup has to ignore
    // case.
    ASSERT_TRUE(builder.Add("Data/Level/model.bin", Pattern(3000, 77)));
    ASSERT_TRUE(builder.Add("Data/Level/packed.bin", Pattern(9000, 5), true));
    PutOnDisc("level.dat", builder.Build());
    ASSERT_TRUE(
        DataFileSystem::Instance().Open("level.dat", DataFileSystem::OM_LEAVE, DataFileSystem::MH_DEFAULT));
    Init();
    auto* model = new BlockResource(3000);
    auto* packed = new BlockResource(9000);
    // LoadResourceData takes a Resource pointer by reference, so a pointer of the derived type
    // cannot be passed directly.
    Resource* r1 = model;
    Resource* r2 = packed;
    ASSERT_NE(
        Manager().LoadResourceData(r1, "data/level/MODEL.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0),
        0u);
    ASSERT_NE(Manager().LoadResourceData(r2, "data/level/packed.bin", REQUEST_PRIORITY_LOW, HEAPHINT_MEM2, 0),
              0u);
    ASSERT_TRUE(PumpUntilSettled());
    for (BlockResource* b : {model, packed})
    {
        EXPECT_EQ(b->GetState(), RESOURCE_STATE_READY);
        EXPECT_EQ(b->loads, 1);
        // The bytes went straight into the heap block, so the callback got no buffer.
        EXPECT_TRUE(b->dataWasNull);
        EXPECT_EQ(b->MovableMemory::GetHeap(), Manager().GetHeap(0));
    }
    EXPECT_EQ(model->Contents(), Pattern(3000, 77));
    EXPECT_EQ(packed->Contents(), Pattern(9000, 5));
    model->RemoveReference();
    packed->RemoveReference();
}

TEST_F(ResourceManagerTest, AResourceThatAllowsItIsDeliveredOnTheLoaderThread)
{
    PutOnDisc("t.bin", Pattern(700, 8));
    Init();
    auto* resource = new BytesResource;
    resource->allowsCallbackinThread = true;
    Resource* r = resource;
    ASSERT_NE(Manager().LoadResourceData(r, "t.bin", REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, 0), 0u);
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_EQ(resource->GetState(), RESOURCE_STATE_READY);
    // The loader wrote these fields, but the manager has settled by now, so they can be read
    // without a lock.
    EXPECT_NE(resource->thread, std::this_thread::get_id());
    EXPECT_EQ(resource->bytes, Pattern(700, 8));
    EXPECT_EQ(resource->GetReferenceCount(), 1);
    resource->RemoveReference();
}

// While the loader waits in a resource's callback for the global lock,
// which the main thread holds, the manager is asked from another thread;
// the answer comes without the main thread letting go of the lock.
class DeliveryWaitingForTheGlobalLock
{
public:
    // Starts the load and keeps its group, which is 0 if the load was refused. The loader reaches
    // the callback some time later, so tests wait for the resource's entered flag before they ask
    // anything.
    DeliveryWaitingForTheGlobalLock(ResourceManager& manager, SafeStateResource* resource) : manager(manager)
    {
        Resource* r = resource;
        group = manager.LoadResourceData(r, "slow.bin", REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, 0);
    }
    // Makes the call on a thread of its own and tells whether it came back while the main thread
    // kept the global lock. A call that needs the lock, or waits for the loader, gives false
    // instead of hanging the test.
    bool Ask(const std::function<void()>& call)
    {
        std::atomic<bool> done{false};
        std::thread asker(
            [&]
            {
                call();
                done = true;
            });
        // No Update in this wait: a frame would open a window in the lock, and a blocked call
        // would then seem to have been answered.
        const bool answered = WaitUntil([&] { return done.load(); });
        // Either way the main thread's windows let everything finish.
        WaitUntil(
            [&]
            {
                manager.Update();
                return done.load();
            });
        // The thread uses done and call from this frame, so it must have ended before the method
        // returns.
        asker.join();
        return answered;
    }
    ResourceManager& manager;
    unsigned group = 0;
};

TEST_F(ResourceManagerTest, ALoadAskedForWhileTheLoaderDeliversInsideTheGlobalLockDoesNotWait)
{
    PutOnDisc("slow.bin", Pattern(300, 4));
    PutOnDisc("next.bin", Pattern(200, 5));
    Init();
    auto* resource = new SafeStateResource;
    DeliveryWaitingForTheGlobalLock delivery(Manager(), resource);
    ASSERT_NE(delivery.group, 0u);
    // From here on the loader is certainly inside the callback, and it stays there because no
    // frame has run since.
    ASSERT_TRUE(WaitUntil([&] { return resource->entered.load(); }));
    auto* next = new BytesResource;
    EXPECT_TRUE(delivery.Ask(
        [&]
        {
            Resource* r = next;
            Manager().LoadResourceData(r, "next.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0);
        }));
    // The frames open the windows in which the first delivery gets the lock and ends; only then
    // can the loader turn to the second file.
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_EQ(resource->bytes, Pattern(300, 4));
    EXPECT_EQ(next->bytes, Pattern(200, 5));
    resource->RemoveReference();
    next->RemoveReference();
    EXPECT_EQ(g_resourcesDestroyed, 2);
}

TEST_F(ResourceManagerTest, AGroupCancelledDuringItsDeliveryKeepsTheResourceUntilTheCallbackEnds)
{
    PutOnDisc("slow.bin", Pattern(300, 4));
    Init();
    auto* resource = new SafeStateResource;
    DeliveryWaitingForTheGlobalLock delivery(Manager(), resource);
    ASSERT_TRUE(WaitUntil([&] { return resource->entered.load(); }));
    // From here on the test must not use the pointer: the object goes as soon as the manager lets
    // go, so the destruction counter is what gets checked.
    resource->RemoveReference(); // the owner's: only the manager's is left
    EXPECT_TRUE(delivery.Ask([&] { Manager().CancelGroup(delivery.group); }));
    // Under ASan a drop before the callback's end reads freed memory.
    EXPECT_TRUE(PumpUntil([&] { return g_resourcesDestroyed == 1; })) << "gone once its callback ended";
    EXPECT_EQ(Manager().GetPendingCount(), 0u);
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
}

// Flushing waits for the loader's current task, which here waits for the
// global lock: the main thread lets it go for the flush and holds it again after.
TEST_F(ResourceManagerTest, AFlushWhileTheLoaderWaitsForTheGlobalLockLetsItFinishAndTakesTheLockBack)
{
    PutOnDisc("slow.bin", Pattern(300, 4));
    Init();
    auto* resource = new SafeStateResource;
    DeliveryWaitingForTheGlobalLock delivery(Manager(), resource);
    ASSERT_TRUE(WaitUntil([&] { return resource->entered.load(); }));
    // The starting point matters: if the main thread did not hold the lock, the loader would not
    // be waiting and the flush would have nothing to solve.
    ASSERT_TRUE(GlobalSyncPoint::IsInGlobalLock());
    Manager().Flush(false);
    EXPECT_TRUE(GlobalSyncPoint::IsInGlobalLock());
    // Starts as true, so the check below fails if the thread has not stored its answer.
    bool takenElsewhere = true;
    std::thread other(
        [&]
        {
            // Tried from another thread because a lock that its owner may enter again would tell
            // nothing when tried from the main thread.
            takenElsewhere = GlobalSyncPoint::GetGlobalLock().TryLock();
            if (takenElsewhere)
                GlobalSyncPoint::GetGlobalLock().Unlock();
        });
    other.join();
    EXPECT_FALSE(takenElsewhere) << "the main thread holds the global lock again";
    // The delivery under way was finished by the flush, not thrown away.
    EXPECT_EQ(resource->loads, 1);
    EXPECT_EQ(resource->bytes, Pattern(300, 4));
    resource->RemoveReference();
}

TEST_F(ResourceManagerTest, ALoadAskedForFromALoaderTaskIsDeliveredAndLetGo)
{
    // The request joins the running task's group, not the one it was given.
    PutOnDisc("inner.bin", Pattern(150, 9));
    Init();
    auto* resource = new BytesResource;
    // Written by the task on the loader thread and read by the main thread in the wait below.
    std::atomic<unsigned> group{0};
    Manager().AddTask(new FunctionTask(
        [&](FunctionTask&)
        {
            Resource* r = resource;
            group = Manager().LoadResourceData(r, "inner.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0);
            return true;
        },
        Manager().GetScheduler()->GetNewGroupId()));
    // The group is checked as well, since nothing is pending before the task has run and the count
    // alone would end the wait too early.
    ASSERT_TRUE(PumpUntil([&] { return group != 0 && Manager().GetPendingCount() == 0; }));
    EXPECT_EQ(resource->bytes, Pattern(150, 9));
    EXPECT_EQ(resource->GetReferenceCount(), 1) << "the manager's reference went";
    resource->RemoveReference();
}

// A load cancelled once its file step is over still leaves a result; by the
// time it is delivered a new resource of the same file may be waiting for its
// own load. The result belongs to the request, not to the file's name.
TEST_F(ResourceManagerTest, TheResultOfACancelledLoadNeverReachesANewerResourceOfTheSameFile)
{
    PutOnDisc("same.bin", Pattern(100, 1));
    Init();
    RequestScheduler* scheduler = Manager().GetScheduler();
    auto* first = new BytesResource;
    Resource* r = first;
    const unsigned firstGroup = Manager().LoadResourceData(r, "same.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0);
    // Waits without frames so that the result stays in the queue, undelivered, when the group is
    // cancelled.
    ASSERT_TRUE(WaitUntil([&] { return scheduler->GetQueuedResultCount() == 1; }));
    Manager().CancelGroup(firstGroup);
    first->RemoveReference(); // its owner's: it is gone
    EXPECT_EQ(g_resourcesDestroyed, 1);

    // The same name now holds other bytes (seed 2 instead of 1), so the contents show which load
    // they came from.
    PutOnDisc("same.bin", Pattern(100, 2));
    auto* second = new BytesResource;
    r = second;
    ASSERT_NE(Manager().LoadResourceData(r, "same.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0), 0u);
    // Results come out in order, so the first one belongs to the cancelled load. It is taken by
    // hand to check the second resource before its own result can arrive.
    ASSERT_TRUE(scheduler->CallbackForNextFinishedRequest()) << "the cancelled load's result";
    EXPECT_EQ(second->loads, 0) << "the first load's bytes went to the second resource";
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_EQ(second->loads, 1);
    EXPECT_EQ(second->bytes, Pattern(100, 2));
    EXPECT_EQ(second->GetState(), RESOURCE_STATE_READY);
    second->RemoveReference();
}

// ---- Letting go -----------------------------------------------------------------------------

TEST_F(ResourceManagerTest, FlushAllDropsOnlyTheManagersReferencesAndUnmarksWhatOthersHold)
{
    PutOnDisc("held.bin", Pattern(100, 1));
    PutOnDisc("pending.bin", Pattern(100, 2));
    PutOnDisc("orphan.bin", Pattern(100, 3));
    Init();
    // Three situations are prepared: held is loaded and has only its owner's reference, pending
    // has both the owner's and the manager's, and orphan ends up with the manager's alone.
    auto* held = new BytesResource;
    auto* pending = new BytesResource;
    auto* orphan = new BytesResource;
    Resource* r = held;
    Manager().LoadResourceData(r, "held.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0);
    ASSERT_TRUE(PumpUntilSettled()); // delivered and released by its task
    r = pending;
    Manager().LoadResourceData(r, "pending.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0);
    r = orphan;
    Manager().LoadResourceData(r, "orphan.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0);
    orphan->RemoveReference(); // only the manager holds it now

    ScopedReportCapture reports;
    Manager().Flush(true);
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
    EXPECT_EQ(Manager().GetPendingCount(), 0u);
    // Only the orphan can go, as the manager's reference was its last. The count also shows that
    // held lost nothing, although the manager had already released it.
    EXPECT_EQ(g_resourcesDestroyed, 1); // the orphan
    EXPECT_EQ(held->GetReferenceCount(), 1);
    EXPECT_EQ(pending->GetReferenceCount(), 1);
    // The mark has to go, because the owners drop their references after Exit, when the manager
    // can no longer be told about a destroyed resource.
    EXPECT_FALSE(held->IsLoadedByResourceSystem());
    EXPECT_FALSE(pending->IsLoadedByResourceSystem());
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "'held.bin' is still held"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "'pending.bin' is still held"));
    // Their results find nobody; they can go later without the manager.
    Manager().Update();
    Manager().Exit();
    held->RemoveReference();
    pending->RemoveReference();
    EXPECT_EQ(g_resourcesDestroyed, 3);
}

TEST_F(ResourceManagerTest, ExitLetsTheLoaderThreadFinishATaskWaitingForTheGlobalLock)
{
    PutOnDisc("x.bin", Pattern(100, 1));
    Init();
    auto* resource = new BytesResource;
    Resource* r = resource;
    Manager().LoadResourceData(r, "x.bin", REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0);
    GlobalSyncPoint::SetSafeState(0.001f);
    ASSERT_TRUE(WaitUntil([&] { return Manager().GetScheduler()->GetQueuedResultCount() == 1; }));
    ASSERT_TRUE(Manager().GetScheduler()->CallbackForNextFinishedRequest());
    // The reference task is now queued; the loader takes it and waits for
    // the global lock, which this (main) thread holds.
    ASSERT_TRUE(WaitUntil([&] { return Manager().GetScheduler()->IsTaskExecuting(); }));
    // Exit has to wait for the loader thread, and that thread waits for a lock this one holds.
    // Unless Exit lets the lock go meanwhile, neither side would ever move on.
    Manager().Exit();
    // The reference is dropped once, whether the waiting task or Exit itself does it.
    EXPECT_EQ(resource->GetReferenceCount(), 1);
    EXPECT_FALSE(resource->IsLoadedByResourceSystem());
    resource->RemoveReference();
}

// Destroying a resource removes it from the manager's map and starting a load adds one, here on
// two threads at the same time. The counts at the end show that no entry was lost or left behind.
TEST_F(ResourceManagerTest, ResourcesDestroyedOnAnotherThreadWhileLoadsStartLeaveTheMapSafely)
{
    for (int i = 0; i < 20; ++i)
        PutOnDisc("c" + std::to_string(i) + ".bin", Pattern(64, static_cast<unsigned char>(i)));
    Init();
    std::vector<BytesResource*> first;
    for (int i = 0; i < 10; ++i)
    {
        first.push_back(new BytesResource);
        Resource* r = first.back();
        // The name is a temporary that ends with this statement, while the load goes on after it.
        Manager().LoadResourceData(r, ("c" + std::to_string(i) + ".bin").c_str(), REQUEST_PRIORITY_NORMAL,
                                   HEAPHINT_MEM2, 0);
    }
    // Once settled, the vector's references are the only ones, so the other thread's
    // RemoveReference calls really destroy the objects there.
    ASSERT_TRUE(PumpUntilSettled());
    std::thread destroyer(
        [&]
        {
            for (BytesResource* b : first)
                b->RemoveReference();
        });
    std::vector<BytesResource*> second;
    for (int i = 10; i < 20; ++i)
    {
        second.push_back(new BytesResource);
        Resource* r = second.back();
        Manager().LoadResourceData(r, ("c" + std::to_string(i) + ".bin").c_str(), REQUEST_PRIORITY_NORMAL,
                                   HEAPHINT_MEM2, 0);
    }
    destroyer.join();
    ASSERT_TRUE(PumpUntilSettled());
    // The first ten have left the map and the second ten are still in it, even though they are all
    // delivered.
    EXPECT_EQ(Manager().GetLoadedCount(), 10u);
    for (BytesResource* b : second)
    {
        EXPECT_EQ(b->GetState(), RESOURCE_STATE_READY);
        b->RemoveReference();
    }
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
    EXPECT_EQ(g_resourcesDestroyed, 20);
}

TEST_F(ResourceManagerTest, AnArchiveReadIntoStreamingMemoryLivesInHeapZeroAndIsNeverMoved)
{
    ArchiveBuilder builder;
    ASSERT_TRUE(builder.Add("Lvl/a.bin", Pattern(20000, 11)));
    ASSERT_TRUE(builder.Add("Lvl/b.bin", Pattern(5000, 12), true));
    PutOnDisc("L01.dat", builder.Build());
    Init(256 * 1024, 16 * 1024);
    DefragHeap* heap = Manager().GetHeap(0);
    // A hole below the archive's data, which defragmentation would fill with
    // any block it may move.
    auto below = std::make_unique<Filler>(30000);
    ASSERT_TRUE(Manager().AllocHeapMemory(below.get(), HEAPHINT_MEM2, 0));
    DataFileSystem& dfs = DataFileSystem::Instance();
    ASSERT_TRUE(dfs.Open("L01.dat", DataFileSystem::OM_ASYNC, DataFileSystem::MH_STREAMING));
    // The filler is one block, which leaves a single block for the archive's data.
    EXPECT_EQ(heap->GetUsedCount(), 2u);
    below.reset();
    const unsigned freeBefore = heap->GetFreeMemory();
    heap->criticalPercent = 1.0f; // exact steps: a movable block would fill the hole
    // False means that nothing was moved, although the freed filler left a hole and the step limit
    // was lifted.
    EXPECT_FALSE(heap->Defragmentation(false));

    std::vector<unsigned char> a(20000), b(5000);
    // Reads the entries after the defragmentation attempt, so the bytes also show that the archive
    // still finds its data at the old place.
    EXPECT_EQ(FileSystem::Instance().OpenToMemory("lvl/a.bin", a.data(), 20000), 20000u);
    EXPECT_EQ(FileSystem::Instance().OpenToMemory("lvl/b.bin", b.data(), 5000), 5000u);
    EXPECT_EQ(a, Pattern(20000, 11));
    EXPECT_EQ(b, Pattern(5000, 12));

    EXPECT_TRUE(dfs.Close("L01.dat"));
    // Closing the archive gives its block back, and as the filler went earlier, heap 0 is empty
    // again.
    EXPECT_EQ(heap->GetUsedCount(), 0u);
    EXPECT_GT(heap->GetFreeMemory(), freeBefore);
}
