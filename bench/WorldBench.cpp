// Sector streaming's set work for a level of 200 sectors: the difference of
// two visibility sets (what a switch loads and unloads) and the render set of
// a frame (readiness, frustum and portal tests over the visible sectors).
// Against the difference, in the same run, std::set_difference of the same
// ids kept sorted - what a user would write instead; against the render set,
// a plain loop of frustum tests over the same spheres.

#include "Game/PVS/PVS.h"
#include "Game/PVS/Portal.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Game/World/SectorObject.h"
#include "Game/World/World.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Sphere.h"
#include "tools/Builders/PvsWriter.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr unsigned kSectors = 200;
// Each sector sees the sectors within this many ids of its own.
constexpr unsigned kReach = 25;

std::string SectorName(unsigned id)
{
    return "Sector" + std::to_string(id);
}

// Sector i (id i + 1) sees its neighbours within kReach; every fourth
// entry only preloads.
std::vector<unsigned> NeighbourIds(unsigned id)
{
    std::vector<unsigned> ids;
    for (unsigned other = id > kReach ? id - kReach : 1; other <= std::min(kSectors, id + kReach); ++other)
        if (other != id)
            ids.push_back(other);
    return ids;
}

std::vector<uint8_t> LevelPvs()
{
    PvsWriter writer;
    for (unsigned id = 1; id <= kSectors; ++id)
        writer.Name(SectorName(id), id);
    for (unsigned id = 1; id <= kSectors; ++id)
    {
        PvsWriter::SetBuilder set = writer.Set(id);
        const std::vector<unsigned> ids = NeighbourIds(id);
        for (size_t i = 0; i < ids.size(); ++i)
            set.Entry(ids[i], 0, i % 4 == 3 ? PvsWriter::FLAG_PRELOAD : PvsWriter::FLAG_VISIBLE);
    }
    return writer.Build();
}

// Moves of 7 sectors along the row, 64 per timed run (one is too short to time).
constexpr int kMovesPerRun = 64;

void BM_PvsGetDifference_vs_StdSetDifference(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    PVS* pvs = new PVS();
    std::vector<uint8_t> bytes = LevelPvs();
    pvs->OnDataLoaded(bytes.data(), static_cast<unsigned>(bytes.size()));
    std::vector<std::string> names;
    for (unsigned id = 1; id <= kSectors; ++id)
        names.push_back(SectorName(id));
    // The same sets as sorted ids, each with its own sector (as the
    // difference counts the references).
    std::vector<std::vector<unsigned>> sets(kSectors);
    for (unsigned id = 1; id <= kSectors; ++id)
    {
        sets[id - 1] = NeighbourIds(id);
        sets[id - 1].push_back(id);
        std::sort(sets[id - 1].begin(), sets[id - 1].end());
    }
    std::vector<unsigned> toLoad;
    std::vector<unsigned> toUnload;
    unsigned ourFrom = 0;
    unsigned plainFrom = 0;
    RunPair(
        state,
        [&]
        {
            for (int move = 0; move < kMovesPerRun; ++move)
            {
                const unsigned to = (ourFrom + 7) % kSectors;
                toLoad.clear();
                toUnload.clear();
                pvs->GetDifference(names[ourFrom].c_str(), names[to].c_str(), toLoad, toUnload);
                benchmark::DoNotOptimize(toLoad.data());
                benchmark::DoNotOptimize(toUnload.data());
                ourFrom = to;
            }
        },
        [&]
        {
            for (int move = 0; move < kMovesPerRun; ++move)
            {
                const unsigned to = (plainFrom + 7) % kSectors;
                toLoad.clear();
                toUnload.clear();
                std::set_difference(sets[to].begin(), sets[to].end(), sets[plainFrom].begin(),
                                    sets[plainFrom].end(), std::back_inserter(toLoad));
                std::set_difference(sets[plainFrom].begin(), sets[plainFrom].end(), sets[to].begin(),
                                    sets[to].end(), std::back_inserter(toUnload));
                benchmark::DoNotOptimize(toLoad.data());
                benchmark::DoNotOptimize(toUnload.data());
                plainFrom = to;
            }
        });
    pvs->RemoveReference();
}
BENCHMARK_PAIR(BM_PvsGetDifference_vs_StdSetDifference);

// A sector object that is always ready.
class ReadyObject : public SectorObject
{
public:
    explicit ReadyObject(const AABB& box) { boundingBox = box; }
    const char* GetClassName() const override { return "ReadyObject"; }
    void Load(bool) override {}
    void Unload() override {}
    bool IsLoaded() const override { return true; }
    void Update(float) override {}
    void Render() override {}
};

// A level of 200 sectors in a row, all handed over as visible; every third
// one is seen through a portal.
class StreamingScene
{
public:
    StreamingScene()
    {
        CastManager& casts = CastManager::Instance();
        cast = casts.CreateCast(String("Level"), String(""), Cast::GROUP_GAMESTATE);
        casts.CreateCast(String("LevelSettings"), String(""), Cast::GROUP_GAMESTATE);
        World::Instance().LoadLevel(1);
        level = World::Instance().activeLevel;
        // The frustum: the cube -1..1 scaled to hold half of the row.
        Matrix4 scale = Matrix4::IDENTITY;
        scale.entry[0] = scale.entry[5] = scale.entry[10] = 1.0f / 100.0f;
        level->currentCameraFrustum.FromMatrix4(scale);
        level->currentCameraFrustum.Normalize();
        level->currentCameraPosition = Vector3(0, 0, -50);
        for (unsigned i = 0; i < kSectors; ++i)
        {
            const Vector3 centre(static_cast<float>(i) - 50.0f, 0.0f, 0.0f);
            Sector* sector = new Sector();
            cast->AddMember(sector, SectorName(i + 1).c_str(), true, false);
            cast->AddMember(
                new ReadyObject(AABB(centre - Vector3(0.4f, 0.4f, 0.4f), centre + Vector3(0.4f, 0.4f, 0.4f))),
                (SectorName(i + 1) + "|Object").c_str(), true, false);
        }
        for (unsigned i = 0; i < kSectors / 3; ++i)
        {
            Portal* portal = new Portal();
            cast->AddMember(portal, ("Portal" + std::to_string(i)).c_str(), true, false);
            portal->SetPosition(Vector3(static_cast<float>(i * 3) - 50.0f, 0.0f, 0.0f));
            portal->UpdateBox();
        }
        World::Instance().OnLevelSettingsLoaded();
        SectorLoadResult result;
        result.visibleSectors = level->sectors;
        result.preloadedSectors = level->sectors;
        for (unsigned i = 0; i < kSectors; i += 3)
            result.sectorToPortal.insert(std::make_pair(level->sectors[i], level->portals[i / 3]));
        level->OnLoadingFinished(result);
        for (Sector* sector : level->sectors)
        {
            const Sphere local = sector->GetBoundingSphere();
            spheres.push_back(Sphere(local.position + sector->GetPosition(), local.radius));
        }
    }
    ~StreamingScene()
    {
        World::Instance().RemoveCastMembers();
        World::Instance().UnloadLevel();
        CastManager::Instance().DestroyCast(String("Level"));
        CastManager::Instance().DestroyCast(String("LevelSettings"));
    }

    Cast* cast = nullptr;
    Level* level = nullptr;
    std::vector<Sphere> spheres;
};

// The level's render set against a plain loop testing the same spheres.
void BM_LevelRenderSet_vs_PlainFrustumFilter(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    StreamingScene scene;
    std::vector<Sector*> out;
    out.reserve(kSectors);
    std::vector<size_t> plainOut;
    plainOut.reserve(kSectors);
    unsigned long sectorCount = 0;
    unsigned long polyCount = 0;
    RunPair(
        state,
        [&]
        {
            out.clear();
            scene.level->CalculateRenderSectors(out, sectorCount, polyCount, false);
            benchmark::DoNotOptimize(out.data());
        },
        [&]
        {
            plainOut.clear();
            for (size_t i = 0; i < scene.spheres.size(); ++i)
                if (scene.level->currentCameraFrustum.Intersects(scene.spheres[i]) !=
                    Frustum::INTERSECT_OUTSIDE)
                    plainOut.push_back(i);
            benchmark::DoNotOptimize(plainOut.data());
        });
    state.counters["drawn"] = static_cast<double>(out.size());
}
BENCHMARK_PAIR(BM_LevelRenderSet_vs_PlainFrustumFilter);

} // namespace
