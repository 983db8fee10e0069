// World geometry: the render queue's Add and Flush of 5,000 draws over 50
// technique keys against sorting the same records by key and distance with
// std::sort; FLOAT-to-S16 uvs through AttributeStream::Fill against a plain
// loop; and a GIMG image interpreted in place against decoding its vertex
// arrays into host arrays.

#include "Console/GX/GX.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/MeshGenerator.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/ModelStreaming/GimgImporter.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/FactoryRegister.h"
#include "tools/Builders/GimgWriter.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

// Runs three paired timings through RunPair, each setting an engine path against a plain
// counterpart on equal input. The queue and image pairs first build a GeometryPipe, which sets up
// GX, the render states and the vertex units they draw or interpret with; the stream pair works on
// plain memory without it. In each test the BenchMemory comes first, so it is destroyed after the
// other locals. The technique here exists only to carry a Key parameter, whose values give the
// queue its 50 different keys.
class KeyedBenchTechnique : public Technique
{
public:
    KeyedBenchTechnique() { parameters.AddParameter("Key", 0, 0); }
};
// Registered during static initialization under the string that SetTechnique is given below; the
// two must stay the same.
FactoryRegister<Technique, KeyedBenchTechnique> registerKeyed("KeyedBenchTechnique");

// The fifo's initializer runs before the body, so GXInit gets a live buffer of 65,536 bytes. The
// destructor resets GX while that buffer and the mesh still exist, as members are destroyed after
// its body.
struct GeometryPipe
{
    GeometryPipe()
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        GXHostSetFaultsQuiet(true);
        RenderStatesCache::InitDefaults();
        VertexUnit::OneTimeInit();
        mesh.reset(MeshGenerator::Instance().CreateBoxOutlines(Vector3::ONE, Color::WHITE));
    }
    ~GeometryPipe() { GXHostReset(); }
    std::vector<uint8_t> fifo = std::vector<uint8_t>(1 << 16);
    std::unique_ptr<Mesh> mesh;
};

constexpr int kDraws = 5000;
constexpr int kKeys = 50;

// The render queue's adds and flush against a plain std::sort of the same
// records by key and distance.
void BM_RenderQueueAddFlush_vs_StdSort(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    GeometryPipe pipe;
    std::vector<std::unique_ptr<MeshAttributes>> attributes;
    for (int k = 0; k < kKeys; ++k)
    {
        attributes.emplace_back(new MeshAttributes());
        attributes.back()->SetTechnique(0, 0, "KeyedBenchTechnique", String::Create("Key=%d;", k).c_str());
    }
    RenderQueue& queue = RenderQueue::Instance();
    struct Record
    {
        // The matrix takes no part in the comparison; it is payload that the sort has to move
        // along with the key and distance.
        unsigned key;
        float distance;
        Matrix4 matrix;
    };
    // Sized once up front: clear() keeps the capacity, so the timed push_backs do not allocate.
    std::vector<Record> records(kDraws);
    RunPair(
        state,
        [&]
        {
            for (int i = 0; i < kDraws; ++i)
            {
                RenderQueue::Item item;
                item.vu = pipe.mesh->GetVertexUnit();
                item.batch = pipe.mesh->GetBatchBag(0);
                item.matrix = &Matrix4::IDENTITY;
                // 7919 shares no factor with 1000, so the distances come scattered (0, 919, 838,
                // 757...) and each value from 0 to 999 occurs five times. The largest product,
                // 4999 * 7919, still fits an int.
                item.distanceToCamera = static_cast<float>((i * 7919) % 1000);
                // Neighbouring draws never share a key, so the adds arrive unsorted, with 100
                // draws to each key.
                item.meshAttributes = attributes[static_cast<size_t>(i % kKeys)].get();
                queue.Add(item);
            }
            queue.Flush(0);
            // Part of the timed run, so taking the flushed primitives counts towards the queue's
            // side.
            GXHostTakePrimitives();
        },
        [&]
        {
            records.clear();
            for (int i = 0; i < kDraws; ++i)
                records.push_back(
                    {static_cast<unsigned>(i % kKeys), static_cast<float>((i * 7919) % 1000), Matrix4()});
            std::sort(records.begin(), records.end(),
                      [](const Record& a, const Record& b)
                      { return a.key != b.key ? a.key < b.key : a.distance < b.distance; });
            benchmark::DoNotOptimize(records.data());
        });
    // Taken down from user to used: the queue was given bare pointers to the attributes, and the
    // attributes were set up with the techniques, so the techniques go last.
    queue.OnLevelExit();
    attributes.clear();
    Technique::DestroyAllTechniques();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK_PAIR(BM_RenderQueueAddFlush_vs_StdSort)->Unit(benchmark::kMillisecond);

constexpr int kUvs = 20000;

void BM_AttributeStreamFillFloatToS16_vs_PlainLoop(benchmark::State& state)
{
    BenchMemory memoryState(BenchMemory::HOST);
    // Two 16-bit components make 4 bytes a uv, which sizes both buffers. The 7 fraction bits are
    // the factor 128 in the plain loop.
    const AttributeDescription packed(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_S16, 2, 7);
    std::vector<unsigned char> memory(static_cast<size_t>(kUvs) * 4);
    std::vector<unsigned char> plainMemory(static_cast<size_t>(kUvs) * 4);
    AttributeStream* stream = new AttributeStream(memory.data(), packed, kUvs, false);
    // The bytes belong to the vector, so the stream must not own them when its reference is
    // dropped at the end.
    stream->SetHandleOwner(false);
    std::vector<float> uvs(static_cast<size_t>(kUvs) * 2);
    // Values run from 0 to 3.9375 in steps of 1/16, which 7 fraction bits hold exactly (3.9375 *
    // 128 = 504), so this input is neither rounded nor clamped.
    for (size_t i = 0; i < uvs.size(); ++i)
        uvs[i] = static_cast<float>(i % 64) / 16.0f;
    const AttributeDescription source(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0);
    RunPair(
        state,
        [&]
        {
            stream->Fill(uvs.data(), source, 0, kUvs, LOCKFLAG_SAFE);
            benchmark::DoNotOptimize(memory.data());
        },
        [&]
        {
            for (size_t i = 0; i < uvs.size(); ++i)
            {
                float v = uvs[i] * 128.0f;
                // Clamped before the cast, because converting a float outside the int16_t range is
                // undefined.
                v = v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
                const uint16_t s = static_cast<uint16_t>(static_cast<int16_t>(v));
                // High byte first, the console's byte order: 504 is 0x01F8 and is stored as 01 F8.
                plainMemory[2 * i] = static_cast<unsigned char>(s >> 8);
                plainMemory[2 * i + 1] = static_cast<unsigned char>(s);
            }
            benchmark::DoNotOptimize(plainMemory.data());
        });
    stream->RemoveReference();
    state.SetItemsProcessed(state.iterations() * kUvs);
}
BENCHMARK_PAIR(BM_AttributeStreamFillFloatToS16_vs_PlainLoop);

std::vector<uint8_t> GridImage()
{
    GimgFileDesc file;
    file.materials = {{"Stone", {}}};
    GimgModelDesc model{"Grid", {}};
    // One model of 64 quads, each placed one unit further along x.
    for (int m = 0; m < 64; ++m)
        model.meshes.push_back(
            GimgWriter::Quad("Tile", Vector3(static_cast<float>(m), 0, 0), 1, m % 2 == 0, true));
    file.models.push_back(model);
    return GimgWriter::Write(file);
}

// The model used in place against the same interpretation followed by what a
// reader without in-place use does on top: every position into host floats.
void BM_GimgInterpretInPlace_vs_DecodeIntoHostArrays(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    GeometryPipe pipe;
    std::vector<uint8_t> image = GridImage();
    RunPair(
        state,
        [&]
        {
            // The model is local to the run, so building and destroying it is timed on both sides;
            // the image is written once and outlives every model interpreted from it.
            StreamingModel model("grid.gimg");
            GimgImporter::Instance().InterpretMemoryAsModel(image.data(), static_cast<unsigned>(image.size()),
                                                            &model, "");
            benchmark::DoNotOptimize(model.children.data());
        },
        [&]
        {
            StreamingModel model("grid.gimg");
            GimgImporter::Instance().InterpretMemoryAsModel(image.data(), static_cast<unsigned>(image.size()),
                                                            &model, "");
            std::vector<Vector3> positions;
            // The image holds a single model, so its first child has all 64 meshes.
            for (StreamingMesh* mesh : model.children[0]->meshes)
            {
                const size_t at = positions.size();
                // Grows before data() is taken below, since a resize may move the array; at then
                // marks where this mesh's positions begin. The growth is timed as part of the
                // decoding.
                positions.resize(at + static_cast<size_t>(mesh->GetVertexUnit()->GetSize()));
                mesh->GetVertexUnit()
                    ->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0)
                    ->Extract(positions.data() + at,
                              AttributeDescription(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0), 0,
                              mesh->GetVertexUnit()->GetSize());
            }
            benchmark::DoNotOptimize(positions.data());
        });
}
BENCHMARK_PAIR(BM_GimgInterpretInPlace_vs_DecodeIntoHostArrays);

} // namespace
