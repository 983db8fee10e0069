// The global operator new routed into the engine's heaps (the game's build).
#include "Console/DVD/DVD.h"
#include "Console/GX/GX.h"
#include "Console/WPAD/InputScript.h"
#include "Library/Events/Delegate.h"
#include "Library/Memory/AddressPoisoning.h"
#include "Library/Memory/Heap.h"
#include "Library/Memory/SmartHeap.h"
#include "Library/Platform/Platform.h"
#include "Library/Threads/Thread.h"
#include "Library/Util/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace
{

bool Aligned16(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

TEST(GlobalNew, AllocationsGoToHeap1SixteenAligned)
{
    EXPECT_TRUE(IsMemoryInitialized());
    EXPECT_EQ(GetDefaultAlignment(), 16u);
    auto* h1 = static_cast<SmartHeap*>(GetHeap1());
    EXPECT_EQ(h1->GetPoolAlignment(), 16u);
    for (std::size_t size : {1u, 8u, 12u, 100u, 124u, 1000u, 100000u})
    {
        std::unique_ptr<char[]> block(new char[size]);
        EXPECT_TRUE(h1->Contains(block.get())) << size;
        EXPECT_TRUE(Aligned16(block.get())) << size;
    }
    std::unique_ptr<int> small(new int(5));
    EXPECT_GE(h1->GetBlockPool(small.get()), 0); // small blocks come from a pool
}

TEST(GlobalNew, HintsRouteNewLikeEveryOtherAllocation)
{
    PushHint(HEAPHINT_MEM2);
    std::unique_ptr<std::string> text(new std::string(200, 'x'));
    PopHint();
    EXPECT_TRUE(GetHeap2()->Contains(text.get()));
    EXPECT_TRUE(GetHeap2()->Contains(text->data()));
    text->append(300, 'y'); // grows after the pop: the new buffer comes from "H1"
    EXPECT_TRUE(GetHeap1()->Contains(text->data()));
}

// A host thread's requests: its own settings steer them, and after it gives
// up its slot its next request takes one again.
TEST(GlobalNew, AThreadsSettingsAndSlotFollowItsRequests)
{
    std::thread(
        []
        {
            std::unique_ptr<int> first(new int(1));
            EXPECT_TRUE(GetHeap1()->Contains(first.get()));
            PushHint(HEAPHINT_MEM2);
            std::unique_ptr<std::string> second(new std::string(300, 'x'));
            EXPECT_TRUE(GetHeap2()->Contains(second->data()));
            PopHint();
            std::unique_ptr<std::string> third(new std::string(300, 'y'));
            EXPECT_TRUE(GetHeap1()->Contains(third->data()));
            const int registered = GetRegisteredThreadCount();
            UnregisterCurrentThread();
            EXPECT_EQ(GetRegisteredThreadCount(), registered - 1);
            std::unique_ptr<std::string> fourth(new std::string(300, 'z'));
            EXPECT_TRUE(GetHeap1()->Contains(fourth->data()));
            EXPECT_EQ(GetRegisteredThreadCount(), registered);
        })
        .join();
}

TEST(GlobalNew, TemporaryBlocksAreFreedToTheTemporaryHeap)
{
    SetTempMemSize(0x10000);
    PushHint(HEAPHINT_MEM1_TEMP);
    char* block = new char[256];
    PopHint();
    EXPECT_TRUE(GetHeapTemp()->Contains(block));
    unsigned allocated = 0, freeBytes = 0, largest = 0;
    GetHeapTemp()->GetStatistics(allocated, freeBytes, largest);
    EXPECT_EQ(allocated, 1u);
    delete[] block;
    GetHeapTemp()->GetStatistics(allocated, freeBytes, largest);
    EXPECT_EQ(allocated, 0u);
    SetTempMemSize(0);
    EXPECT_EQ(GetTempMemSize(), 0);
}

TEST(GlobalNew, GeneralStringsFollowTheHint)
{
    PushHint(HEAPHINT_MEM2);
    PushHint(HEAPHINT_MEM1);
    String text("general allocator");
    PopHint();
    PopHint();
    EXPECT_EQ(text.GetBlockKind(), String::KIND_GENERAL);
    EXPECT_TRUE(GetHeap1()->Contains(text.GetPointer()));
}

TEST(GlobalNew, OverAlignedTypesAreServed)
{
    struct alignas(32) Wide
    {
        char bytes[40];
    };
    struct alignas(128) Wider
    {
        char bytes[8];
    };
    std::unique_ptr<Wide> wide(new Wide());
    std::unique_ptr<Wider> wider(new Wider());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.get()) % 32, 0u);
    EXPECT_TRUE(GetHeap1()->Contains(wide.get()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wider.get()) % 128, 0u);
}

class Churn
{
public:
    void Run()
    {
        std::vector<std::unique_ptr<std::string>> live;
        for (int i = 0; i < 2000; ++i)
        {
            live.emplace_back(new std::string(static_cast<std::size_t>(i % 200), 'a'));
            if (live.size() > 50)
                live.erase(live.begin());
        }
        done.fetch_add(1);
    }
    std::atomic<int> done{0};
};

TEST(GlobalNew, ThreadsAllocateConcurrently)
{
    Churn churn;
    std::vector<std::unique_ptr<Thread>> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(new Thread(Delegate<void, void, NullType, NullType>(&churn, &Churn::Run)));
    for (auto& t : threads)
        t->Start();
    for (auto& t : threads)
        t->Join();
    EXPECT_EQ(churn.done.load(), 4);
}

// An input script is host configuration: a long one (150,000 events, more
// than the 8 MiB arenas here hold) is parsed without touching the heaps.
TEST(GlobalNew, InputScriptEventsLiveInHostMemory)
{
    std::basic_string<char, std::char_traits<char>, HostAllocator<char>> text;
    for (int i = 0; i < 150000; ++i)
    {
        char line[48];
        std::snprintf(line, sizeof line, "%d.%03d stick 0 0.25 -0.5\n", i / 1000, i % 1000);
        text += line;
    }
    InputScript script;
    ASSERT_TRUE(script.Parse(std::string_view(text.data(), text.size()), "long.txt")) << script.ErrorText();
    ASSERT_EQ(script.Events().size(), 150000u);
    EXPECT_FALSE(GetHeap1()->Contains(script.Events().data()));
    EXPECT_FALSE(GetHeap2()->Contains(script.Events().data()));
}

// The graphics pipe's logs of what it was sent are the stand-in's, not the
// game's: they hold megabytes when nobody takes them.
TEST(GlobalNew, ThePipesLogsLiveInHostMemory)
{
    std::vector<uint8_t, HostAllocator<uint8_t>> fifo(4096);
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    GXHostSetPixels(false);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    for (int i = 0; i < 3; ++i)
        GXPosition3f32(static_cast<float>(i), 1.0f, 0.0f);
    GXEnd();
    std::vector<uint8_t, HostAllocator<uint8_t>> display(64 * 2 * 8);
    GXHostRegisterMemory(display.data(), static_cast<uint32_t>(display.size()));
    GXSetDispCopySrc(0, 0, 64, 8);
    GXSetDispCopyDst(64, 8);
    GXCopyDisp(display.data(), 0);
    GXHostUnregisterMemory(display.data());

    const GXPrimitiveRecords primitives = GXHostTakePrimitives();
    const GXCopyRecords copies = GXHostTakeCopies();
    GXHostSetPixels(true);
    GXHostReset();
    ASSERT_EQ(primitives.size(), 1u);
    ASSERT_EQ(primitives[0].vertices.size(), 3u);
    ASSERT_EQ(copies.size(), 1u);
    for (const void* block : {static_cast<const void*>(primitives.data()),
                              static_cast<const void*>(primitives[0].vertices.data()),
                              static_cast<const void*>(copies.data())})
    {
        EXPECT_FALSE(GetHeap1()->Contains(block));
        EXPECT_FALSE(GetHeap2()->Contains(block));
    }
}

// The drive's table of the disc fills as the game asks for paths, often under
// the temporary hint of a load: it must not keep the temporary heap, which is
// released only when empty.
TEST(GlobalNew, DiscLookupsLeaveTheTemporaryHeapEmpty)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zav-routing-disc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "wii" / "Characters");
    std::ofstream(root / "wii" / "Characters" / "Player.gr2") << "model";
    DVDSetRoot(root.string().c_str());
    SetTempMemSize(0x10000);
    PushHint(HEAPHINT_MEM1_TEMP);
    const int32_t found = DVDConvertPathToEntrynum("wii/characters/player.gr2");
    const int32_t missing = DVDConvertPathToEntrynum("/wii/Characters/none.gr2");
    PopHint();
    EXPECT_GE(found, 0);
    EXPECT_EQ(missing, -1);
    unsigned allocated = 0, freeBytes = 0, largest = 0;
    GetHeapTemp()->GetStatistics(allocated, freeBytes, largest);
    EXPECT_EQ(allocated, 0u);
    SetTempMemSize(0);
    EXPECT_EQ(GetTempMemSize(), 0) << "released";
    EXPECT_EQ(DVDConvertPathToEntrynum("WII/Characters/Player.gr2"), found) << "the lookups were kept";
    DVDSetRoot("");
    std::filesystem::remove_all(root);
}

// Sanitized builds only: what the routing hands out is addressable, what it
// takes back is not, whatever marks the bytes carried before.
TEST(GlobalNew, TheSanitizerSeesWhatTheHeapsHandOutAndTakeBack)
{
#ifndef ZAV_ADDRESS_POISONING
    GTEST_SKIP() << "not a sanitized build";
#else
    auto poisoned = [](const void* p) { return __asan_address_is_poisoned(p) != 0; };
    auto* h1 = static_cast<SmartHeap*>(GetHeap1());
    char* block = new char[1000];
    ASSERT_LT(h1->GetBlockPool(block), 0) << "a heap entry, not a pool element";
    EXPECT_EQ(__asan_region_is_poisoned(block, 1000), nullptr);
    delete[] block;
    EXPECT_TRUE(poisoned(block));
    EXPECT_TRUE(poisoned(block + 999));
    // The heap itself may split the bytes taken back and hand them out directly.
    char* direct = static_cast<char*>(h1->Alloc(1000));
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE(direct < block + 1000 && block < direct + 1000) << "over the bytes taken back";
    EXPECT_EQ(__asan_region_is_poisoned(direct, 1000), nullptr);
    h1->Free(direct);

    // A pool element that left marks behind (clang marks the count in front
    // of an array from new[]): the next one handed out the same bytes reads them.
    char* small = new char[24];
    ASSERT_GE(h1->GetBlockPool(small), 0);
    MarkUnaddressable(small, 8);
    delete[] small;
    char* again = new char[24];
    EXPECT_EQ(again, small) << "the pool hands the element out again";
    EXPECT_EQ(__asan_region_is_poisoned(again, 24), nullptr);
    delete[] again;
#endif
}

} // namespace
