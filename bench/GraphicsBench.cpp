// The render-state flush after a technique switch (about 20 changed states)
// against re-sending everything with ForceFlush, which is what code that
// cannot trust the cache would do; and a display list built from 30,000
// indices against the plain byte-swapping copy of the same indices.

#include "Console/GX/GX.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/wii/Batch.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

using R = RenderStates;

struct GraphicsPipe
{
    GraphicsPipe()
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        RenderStatesCache::InitDefaults();
    }
    ~GraphicsPipe() { GXHostReset(); }
    std::vector<uint8_t> fifo = std::vector<uint8_t>(1 << 16);
};

// A textured, blended, fogged technique on two stages.
void SwitchTechnique(RenderStatesBuffer& buffer, int frame)
{
    buffer.Set(R::ALPHA_BLENDING, 1);
    buffer.Set(R::SOURCE_BLEND, R::BLEND_ONE);
    buffer.Set(R::DESTINATION_BLEND, R::BLEND_ONE);
    buffer.Set(R::ZWRITE, 0);
    buffer.Set(R::ALPHA_TEST, 1);
    buffer.Set(R::ALPHA_REFERENCE, 16 + frame % 8);
    buffer.Set(R::FOG, 1);
    buffer.Set(R::FOG_START, 10.0f);
    buffer.Set(R::FOG_END, 200.0f);
    buffer.Set(R::CULLING, 0);
    for (unsigned char stage = 0; stage < 2; ++stage)
    {
        buffer.Set(R::COMBINER_COLOROP, R::COMBINEROP_MODULATE, stage);
        buffer.Set(R::COMBINER_COLORARG1, R::COMBINERARG_TEXTURE, stage);
        buffer.Set(R::COMBINER_COLORARG2, stage == 0 ? R::COMBINERARG_COLOR : R::COMBINERARG_CURRENT, stage);
        buffer.Set(R::COMBINER_ALPHAOP, R::COMBINEROP_SELECTARG1, stage);
        buffer.Set(R::COMBINER_ALPHAARG1, R::COMBINERARG_TEXTURE, stage);
    }
}

// Ours: the flush sends only the states that changed, group by group.
// Reference: every state and group re-sent.
void BM_FlushAfterTechniqueSwitch(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    GraphicsPipe pipe;
    int frame = 0;
    const auto run = [&frame](void (*flush)())
    {
        RenderStatesBuffer buffer;
        SwitchTechnique(buffer, frame++);
        flush();
        buffer.Reset();
        flush();
    };
    RunPair(
        state, [&] { run(&RenderStatesCache::Flush); }, [&] { run(&RenderStatesCache::ForceFlush); });
}
BENCHMARK_PAIR(BM_FlushAfterTechniqueSwitch);

constexpr int kIndices = 30000;

std::vector<uint16_t> Indices()
{
    std::vector<uint16_t> indices(kIndices);
    for (int i = 0; i < kIndices; ++i)
        indices[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 7919 % 20000);
    return indices;
}

// Ours: a display list of 30,000 indices (allocation, fill, free).
// Reference: the byte-swapping copy of the same indices into a buffer.
void BM_CreateBatch30000Indices(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    GraphicsPipe pipe;
    std::vector<uint16_t> indices = Indices();
    AttributeStream stream(
        indices.data(), AttributeDescription(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0), kIndices, false);
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    RenderDevice& device = *GraphicsManager::Instance().renderDevice;
    std::vector<uint8_t> list(3 + 2 * kIndices);
    RunPair(
        state,
        [&]
        {
            Batch* batch = device.CreateBatch(descriptor, &stream, 0, 0, 0, 0, kIndices / 3,
                                              PRIMITIVETYPE_TRIANGLELIST, false);
            benchmark::DoNotOptimize(batch->displayList);
            device.DestroyBatch(batch);
        },
        [&]
        {
            uint8_t* out = list.data() + 3;
            for (uint16_t index : indices)
            {
                *out++ = static_cast<uint8_t>(index >> 8);
                *out++ = static_cast<uint8_t>(index);
            }
            benchmark::DoNotOptimize(list.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK_PAIR(BM_CreateBatch30000Indices);

} // namespace
