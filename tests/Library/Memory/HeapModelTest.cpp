// The heap against a plain model of its placement rules, step by step: the
// model keeps every entry in an ordered map and searches it whole, the heap
// answers from its size bins and address buckets. Every returned offset, and
// now and then the free entries' count, total and largest, must agree, over
// long random runs in every mode the heap has.
#include "Library/Memory/Heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

namespace
{

constexpr uint32_t NO_ENTRY = 0xFFFFFFFFu;

// The placement rules written out plainly: entries tile the buffer; best fit
// takes the lowest entry whose usable length is exactly the need, else the
// shortest fitting one, the lowest of equals; first fit the lowest fitting
// one; from the end the highest fitting one. A release merges at once.
class HeapModel
{
public:
    HeapModel(uintptr_t bufferAddress, uint32_t size, unsigned alignment)
        : base(bufferAddress), defaultAlignment(alignment)
    {
        entries[0] = {size, true, 0};
    }

    bool findBest = true;

    int64_t Alloc(unsigned n, unsigned alignment, unsigned offset, bool fromEnd)
    {
        const unsigned a = alignment == 0 ? defaultAlignment : alignment;
        const uint64_t need = uint64_t(n) + 16;
        uint32_t found = NO_ENTRY;
        uint32_t foundLength = 0;
        for (const auto& [e, entry] : entries)
        {
            if (!entry.free)
                continue;
            const uint64_t p = Padding(e, a, offset);
            if (entry.length < p || entry.length - p < need)
                continue;
            if (fromEnd)
            {
                found = e;
                continue;
            }
            if (!findBest || entry.length - p == need)
            {
                found = e;
                break;
            }
            if (found == NO_ENTRY || entry.length < foundLength)
            {
                found = e;
                foundLength = entry.length;
            }
        }
        if (found == NO_ENTRY)
            return -1;
        const uint32_t e = found;
        const uint32_t length = entries[e].length;
        uint32_t taken = e;
        if (int64_t(length) - 32 - int64_t(n) - int64_t(a) >= 8)
        {
            if (fromEnd)
            {
                const uintptr_t end = base + e + length;
                const uintptr_t user = ((end - n + offset) & ~uintptr_t(a - 1)) - offset;
                taken = static_cast<uint32_t>(user - 16 - base);
                entries[e].length = taken - e;
                entries[taken] = {e + length - taken, false, 0};
            }
            else
            {
                const uint32_t rest = e + 16 + Padding(e, a, offset) + n;
                entries[e].length = rest - e;
                entries[rest] = {e + length - rest, true, 0};
            }
        }
        Entry& entry = entries[taken];
        entry.free = false;
        entry.user = taken + 16 + Padding(taken, a, offset);
        return entry.user;
    }

    void Free(uint32_t user)
    {
        auto it = entries.begin();
        while (it->second.free || it->second.user != user)
            ++it;
        it->second.free = true;
        auto next = std::next(it);
        if (next != entries.end() && next->second.free)
        {
            it->second.length += next->second.length;
            entries.erase(next);
        }
        if (it != entries.begin() && std::prev(it)->second.free)
        {
            std::prev(it)->second.length += it->second.length;
            entries.erase(it);
        }
    }

    void Statistics(unsigned& count, unsigned& freeBytes, unsigned& largest) const
    {
        count = freeBytes = largest = 0;
        for (const auto& [e, entry] : entries)
        {
            if (!entry.free)
                continue;
            ++count;
            freeBytes += entry.length;
            largest = entry.length > largest ? entry.length : largest;
        }
    }

private:
    struct Entry
    {
        uint32_t length;
        bool free;
        uint32_t user;
    };

    uint32_t Padding(uint32_t e, unsigned a, unsigned offset) const
    {
        const uintptr_t start = base + e + 16 + offset;
        return static_cast<uint32_t>(((start + a - 1) & ~uintptr_t(a - 1)) - start);
    }

    uintptr_t base;
    unsigned defaultAlignment;
    std::map<uint32_t, Entry> entries;
};

struct ModelRun
{
    const char* name;
    unsigned bufferMisalignment; // bytes past a 32-byte boundary
    uint32_t size;
    unsigned maxLive;
    unsigned minRequest;
    unsigned maxRequest;
    // Alignments drawn from; 16 with offset 4 is the routed small-block heap.
    std::vector<unsigned> alignments;
    unsigned offsetEvery;  // 0: offset 4 always (the owner word), else a random offset every n-th request
    unsigned fromEndEvery; // 0: never
    unsigned firstFitEvery; // 0: best fit throughout, else a run of first fit every n-th thousand steps
    unsigned largeEvery;    // 0: never, else a block of 4-40 KB every n-th request
    int steps;
    uint32_t seed;
};

void PrintTo(const ModelRun& run, std::ostream* out)
{
    *out << run.name;
}

class HeapModelTest : public ::testing::TestWithParam<ModelRun>
{
};

TEST_P(HeapModelTest, PlacesEveryBlockWhereTheModelDoes)
{
    const ModelRun& run = GetParam();
    std::vector<unsigned char> storage(run.size + 64);
    unsigned char* buffer =
        storage.data() + (32 - reinterpret_cast<uintptr_t>(storage.data()) % 32) % 32 + run.bufferMisalignment;
    Heap heap(0, buffer, run.size, 4, "model");
    HeapModel model(reinterpret_cast<uintptr_t>(buffer), run.size, 4);
    std::vector<unsigned char*> live;
    uint32_t state = run.seed;
    auto next = [&]
    {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFFFF;
    };
    for (int step = 0; step < run.steps; ++step)
    {
        if (run.firstFitEvery && step % 1000 == 0)
        {
            const bool best = (step / 1000) % run.firstFitEvery != 0;
            heap.SetFindBest(best);
            model.findBest = best;
        }
        if (live.size() < run.maxLive && (live.empty() || next() % 8 < 4))
        {
            unsigned n = run.minRequest + next() % (run.maxRequest - run.minRequest + 1);
            if (run.largeEvery && next() % run.largeEvery == 0)
                n = 4096 + next() % 36000;
            const unsigned alignment = run.alignments[next() % run.alignments.size()];
            const unsigned a = alignment == 0 ? 4 : alignment;
            const unsigned offset = run.offsetEvery == 0 ? 4 % a : (next() % run.offsetEvery == 0 ? next() % a : 0);
            const bool fromEnd = run.fromEndEvery && next() % run.fromEndEvery == 0;
            auto* p = static_cast<unsigned char*>(fromEnd ? heap.AllocFromEnd(n, alignment, offset)
                                                          : heap.Alloc(n, alignment, offset));
            const int64_t expected = model.Alloc(n, alignment, offset, fromEnd);
            ASSERT_EQ(p ? p - buffer : -1, expected)
                << "step " << step << ": " << n << " bytes, alignment " << alignment << ", offset " << offset
                << (fromEnd ? ", from the end" : "");
            if (p)
                live.push_back(p);
        }
        else
        {
            const size_t index = next() % live.size();
            heap.Free(live[index]);
            model.Free(static_cast<uint32_t>(live[index] - buffer));
            live[index] = live.back();
            live.pop_back();
        }
        if (step % 4999 == 0)
        {
            unsigned count = 0;
            unsigned freeBytes = 0;
            unsigned largest = 0;
            model.Statistics(count, freeBytes, largest);
            unsigned allocated = 0;
            unsigned heapFreeBytes = 0;
            unsigned heapLargest = 0;
            heap.GetStatistics(allocated, heapFreeBytes, heapLargest);
            ASSERT_EQ(heap.GetFreeEntryCount(), count) << "step " << step;
            ASSERT_EQ(heapFreeBytes, freeBytes) << "step " << step;
            ASSERT_EQ(heapLargest, largest) << "step " << step;
            ASSERT_EQ(allocated, live.size()) << "step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HeapModelTest,
    ::testing::Values(
        // The routed heap's blocks: 16-aligned after the owner word.
        ModelRun{"Routed", 0, 1u << 20, 512, 124, 512, {16}, 0, 0, 0, 0, 400000, 11},
        ModelRun{"RoutedWithLargeBlocks", 0, 4u << 20, 400, 124, 2000, {16}, 0, 0, 0, 50, 300000, 12},
        // The same on a buffer that starts 4 bytes past a boundary.
        ModelRun{"RoutedShifted", 4, 1u << 20, 512, 124, 512, {16, 32}, 0, 0, 0, 0, 300000, 13},
        // Every alignment and offset, odd buffer start, tiny requests (the
        // entries too short for the size bins), from the end now and then,
        // runs of first fit.
        ModelRun{"EveryMode", 3, 300007, 300, 0, 700, {0, 1, 4, 8, 16, 32}, 3, 6, 3, 0, 300000, 14},
        ModelRun{"TinyBlocks", 1, 100003, 400, 0, 40, {0, 1, 2, 4, 8}, 2, 0, 0, 0, 200000, 15},
        // Lengths on both sides of the last bin of its own length, every
        // alignment and odd offsets.
        ModelRun{"AroundTheLongBins", 1, 2u << 20, 200, 3600, 4500, {0, 1, 4, 8, 16, 32}, 3, 0, 0, 0, 200000, 17},
        // Long runs of best fit past the point where the address buckets are
        // dropped, then searches in address order.
        ModelRun{"QuietThenOrdered", 0, 2u << 20, 500, 1, 600, {4, 16}, 5, 3000, 0, 0, 300000, 16}),
    [](const ::testing::TestParamInfo<ModelRun>& param) { return std::string(param.param.name); });

} // namespace
