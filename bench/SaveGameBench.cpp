// Save games: building a profile image of 200 objects (their save data
// printed as text, each record compressed on its own) against zlib's
// compress2 at level 1 of the same text in one go, with its share of the
// 1/30 s frame in which a save starts; restoring the objects from the image
// (whole check, then apply) against uncompress plus parsing the text.
#include "BenchSupport.h"

#include "Game/SaveGame/SaveGameManager.h"
#include "Library/Base/Object.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"
#include "Library/File/MemFile.h"
#include "tools/Builders/SaveFileWriter.h"

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int BENCH_OBJECTS = 200;
constexpr double SAVE_FRAME = 1.0 / 30.0;

// An element's typical save data: a position, a flag, a counter and a state name.
class BenchSavedElement : public Object
{
public:
    const char* GetClassName() const override { return "BenchSavedElement"; }
    bool IsUsingSaveData() const override { return true; }
    void SerializeSaveData(Serializer* serializer, const char* name) override
    {
        serializer->Section("BenchSavedElement", name);
        serializer->Update("Position", &position);
        serializer->Update("Active", &active);
        serializer->Update("Counter", &counter);
        serializer->Update("State", state);
        serializer->SectionEnd();
    }
    Vector3 position;
    bool active = true;
    int counter = 0;
    String state = "Idle";
};

struct SaveBenchScene
{
    SaveBenchScene()
    {
        cast = CastManager::Instance().CreateCast("SaveBench", "", Cast::GROUP_GAMESTATE);
        elements.resize(BENCH_OBJECTS);
        for (int i = 0; i < BENCH_OBJECTS; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "SaveBench|Element%d", i);
            elements[i].position = Vector3(static_cast<float>(i), 1.5f, -static_cast<float>(i) * 0.5f);
            elements[i].counter = i;
            cast->AddMember(&elements[i], name, false, false);
        }
    }
    ~SaveBenchScene() { CastManager::Instance().DestroyCast("SaveBench"); }
    // The same records as one text.
    std::string Text()
    {
        std::vector<std::string> records;
        std::string error;
        SaveFileWriter::ReadRecords(std::vector<unsigned char>(SaveGameManager::Instance().GetFileBuffer(),
                                                               SaveGameManager::Instance().GetFileBuffer() +
                                                                   SaveGameManager::PROFILE_FILE_SIZE),
                                    records, error);
        std::string all;
        for (const std::string& record : records)
            all += record;
        return all;
    }

    // The profile image of the cast in the manager's buffer; false (the
    // benchmark skipped) when it does not fit.
    bool Build(benchmark::State& state, uint32_t& count)
    {
        if (SaveGameManager::Instance().WriteProfileBuffer(0, false, count))
            return true;
        state.SkipWithError("the profile does not fit");
        return false;
    }

    Cast* cast = nullptr;
    std::vector<BenchSavedElement> elements;
};

void BM_SaveProfileBuildVsCompress2(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    SaveBenchScene scene;
    SaveGameManager& saves = SaveGameManager::Instance();
    uint32_t count = 0;
    if (!scene.Build(state, count))
        return;
    const std::string text = scene.Text();
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(text.size())));
    double ours = 0.0;
    RunPair(
        state,
        [&]
        {
            const auto start = std::chrono::steady_clock::now();
            saves.WriteProfileBuffer(0, false, count);
            ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        },
        [&]
        {
            uLongf size = static_cast<uLongf>(packed.size());
            compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                      static_cast<uLong>(text.size()), 1);
            benchmark::DoNotOptimize(size);
        });
    state.counters["objects"] = count;
    state.counters["frame_share"] = state.iterations() > 0 ? ours / state.iterations() / SAVE_FRAME : 0.0;
}
BENCHMARK_PAIR(BM_SaveProfileBuildVsCompress2);

void BM_SaveProfileRestoreVsUncompressAndParse(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    SaveBenchScene scene;
    SaveGameManager& saves = SaveGameManager::Instance();
    uint32_t count = 0;
    if (!scene.Build(state, count))
        return;
    const std::vector<unsigned char> image(saves.GetFileBuffer(),
                                           saves.GetFileBuffer() + SaveGameManager::PROFILE_FILE_SIZE);
    const std::string text = scene.Text();
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(text.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
              1);
    std::vector<unsigned char> unpacked(text.size());
    RunPair(
        state,
        [&]
        {
            saves.SetFileImage(image.data(), static_cast<unsigned>(image.size()));
            saves.profileToUse = 0;
            benchmark::DoNotOptimize(saves.SerializeFromSaveData());
        },
        [&]
        {
            uLongf size = static_cast<uLongf>(unpacked.size());
            uncompress(unpacked.data(), &size, packed.data(), packedSize);
            // Every object's block parsed and applied as the restore does.
            MemFile file;
            file.OpenMemory(unpacked.data(), static_cast<int>(size), nullptr);
            for (BenchSavedElement& element : scene.elements)
            {
                AsciiSerializer reader(&file, false);
                element.SerializeSaveData(&reader, element.GetNameOnly());
            }
        });
}
BENCHMARK_PAIR(BM_SaveProfileRestoreVsUncompressAndParse);

} // namespace
