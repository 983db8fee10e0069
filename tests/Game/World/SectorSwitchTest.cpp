// Sector switching on the loader thread: which sectors a switch loads and
// unloads, in which order, who holds the global lock meanwhile, what the
// level is handed, and the forced reload.

#include "Game/GameSettings.h"
#include "Game/World/Level.h"
#include "Game/World/PVSTextureSaver.h"
#include "Game/World/SectorLoader.h"
#include "Game/World/StartPosition.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Streaming/RequestScheduler.h"
#include "Library/Streaming/ResourceManager.h"
#include "tests/Game/World/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

using WorldTest::TestCollision;
using WorldTest::Journal;
using Names = std::vector<std::string>;

// Sector ids of the visibility file, and where each sector lies along x.
struct SectorDesc
{
    const char* name;
    unsigned id;
    float x;
};

const SectorDesc kSectors[] = {
    {"A", 1, 0.0f},  {"B", 2, 30.0f}, {"C", 3, 10.0f}, {"D", 4, 5.0f},
    {"E", 5, 40.0f}, {"F", 6, 20.0f}, {"G", 7, 50.0f}, {"H", 8, 60.0f},
};

class SectorSwitchTest : public WorldTest::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        PvsWriter pvs;
        for (const SectorDesc& s : kSectors)
            pvs.Name(s.name, s.id);
        pvs.Name("Door", 20);
        // A sees B, C and F; keeps D and E loaded; sees G only through a
        // portal entry (neither loaded nor visible); id 99 names no sector.
        pvs.Set(1)
            .Visible(2)
            .Visible(3, 20)
            .Preload(4)
            .Preload(5)
            .Entry(6, 0, PvsWriter::FLAG_VISIBLE | PvsWriter::FLAG_PRELOAD)
            .Entry(7, 20, PvsWriter::FLAG_PORTAL)
            .Visible(99);
        // B sees A, C and H and keeps E.
        pvs.Set(2).Visible(1).Visible(3).Preload(5).Visible(8);
        PutPvs(pvs);

        std::vector<ResourceManager::ResourceHeap> heaps(1);
        heaps[0].size = 64 * 1024;
        ResourceManager::Instance().Init(heaps, 0.001f);
        // Init parks the main thread in the global lock; these tests wait on
        // conditions instead, so the main thread lets it go.
        GlobalSyncPoint::OnExit();
        GlobalSyncPoint::OnInit();

        StartLevel();
        for (const SectorDesc& s : kSectors)
        {
            Sector* sector =
                AddSector(s.name, AABB(Vector3(s.x - 1, -1, -1), Vector3(s.x + 1, 0, 1)), &journal);
            sector->AddCollisionModelName(s.name);
            sectors[s.name] = sector;
        }
        Portal* door = AddPortal("Door", Vector3(10, 0, 0), Quaternion::IDENTITY);
        (void)door;
        FinishSettings();
    }

    void TearDown() override
    {
        World& world = World::Instance();
        world.RemoveCastMembers();
        world.UnloadLevel(); // the level's teardown stops the loader tasks
        ResourceManager::Instance().Exit();
        LoadingScreen::Instance().isActive = false;
        GameSettings::Instance().gamePaused = false;
        LevelFixture::TearDown();
    }

    Names NamesOf(const std::vector<Sector*>& list) const
    {
        Names out;
        for (const Sector* sector : list)
            out.push_back(sector->GetName());
        return out;
    }

    // Waits for the hand-over of a switch to the sector.
    bool WaitForHandOver(const char* name)
    {
        return WorldTest::WaitFor(
            [&]
            {
                const std::vector<Sector*> visible = level->GetVisibleSectors();
                return !visible.empty() && visible[0]->HasName(name);
            });
    }

    bool WaitForIdleLoader()
    {
        RequestScheduler* scheduler = ResourceManager::Instance().GetScheduler();
        return WorldTest::WaitFor([&]
                                  { return !scheduler->IsTaskQueued() && !scheduler->IsTaskExecuting(); });
    }

    void FullLoadOfA()
    {
        level->loader->LoadSector(sectors["A"], nullptr, Vector3::ZERO);
        ASSERT_TRUE(WaitForHandOver("A"));
        ASSERT_TRUE(WaitForIdleLoader());
    }

    Journal journal;
    std::map<std::string, Sector*> sectors;
};

TEST_F(SectorSwitchTest, AFullLoadRequestsTheActiveSectorThenVisibleThenPreloadedSectorsNearestFirst)
{
    FullLoadOfA();
    // C (10), F (20), B (30) are visible; D (5) is nearer but only preloaded.
    EXPECT_EQ(journal.Names("Load "), (Names{"A", "C", "F", "B", "D", "E"}));
    EXPECT_TRUE(journal.Names("Unload ").empty());
    for (const Journal::Entry& entry : journal.Entries())
        EXPECT_FALSE(entry.globalLockHeld) << entry.what; // loads run without the safe state
}

TEST_F(SectorSwitchTest, TheHandOverListsTheActiveSectorFirstThenSetOrder)
{
    FullLoadOfA();
    EXPECT_EQ(NamesOf(level->GetVisibleSectors()), (Names{"A", "B", "C", "F"}));
    EXPECT_EQ(NamesOf(level->GetPreloadedSectors()), (Names{"A", "B", "C", "D", "E", "F"}));
    const std::multimap<Sector*, Portal*> portals = level->GetSectorToPortal();
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_EQ(portals.begin()->first, sectors["C"]);
    EXPECT_EQ(portals.begin()->second, level->GetPortal(String("Door")));
}

TEST_F(SectorSwitchTest, ASwitchUnloadsEachOldSectorInsideTheSafeStateAndLoadsTheNewOnesWithout)
{
    FullLoadOfA();
    journal.Clear();
    level->loader->LoadSector(sectors["B"], sectors["A"], Vector3(30, 0, 0));
    ASSERT_TRUE(WaitForHandOver("B"));
    ASSERT_TRUE(WaitForIdleLoader());

    // A's set less B's set and B: D, F and G (G was never loaded: nothing to do).
    EXPECT_EQ(journal.Names("Unload "), (Names{"D", "F"}));
    EXPECT_EQ(journal.Names("Load "), (Names{"H"}));
    for (const Journal::Entry& entry : journal.Entries())
    {
        const bool load = entry.what.rfind("Load ", 0) == 0;
        EXPECT_EQ(entry.globalLockHeld, !load) << entry.what;
    }
    // The texture saver looked at the outgoing sectors inside the safe state.
    EXPECT_EQ(journal.Names("Textures "), (Names{"D", "F", "G"}));
    EXPECT_EQ(NamesOf(level->GetVisibleSectors()), (Names{"B", "A", "C", "H"}));
    EXPECT_EQ(NamesOf(level->GetPreloadedSectors()), (Names{"B", "A", "C", "E", "H"}));
}

TEST_F(SectorSwitchTest, ATaskQueuedAfterTheLevelBeganToExitTouchesNothing)
{
    GlobalSyncPoint::OnExit();
    level->loader->LoadSector(sectors["A"], nullptr, Vector3::ZERO);
    ASSERT_TRUE(WaitForIdleLoader());
    GlobalSyncPoint::OnInit();
    EXPECT_TRUE(journal.Entries().empty());
    EXPECT_TRUE(level->GetVisibleSectors().empty());
}

TEST_F(SectorSwitchTest, TheLevelFollowsTheCameraFromSectorToSector)
{
    TestCollision collision;
    for (const SectorDesc& s : kSectors)
        collision.AddFloor(s.name, AABB(Vector3(s.x - 1, -1, -1), Vector3(s.x + 1, 0, 1)));
    GiveCollisionMesh(collision);
    level->startPosition->SetStartSector("A");
    level->LoadStartSector(false);
    ASSERT_TRUE(WaitForHandOver("A"));
    level->Update(0.0f);
    ASSERT_TRUE(level->IsStartSectorLoadingFinished());

    level->SetSectorIndicator(Vector3(0.5f, 0, 0)); // still A: looked up, no switch
    level->Update(0.0f);
    EXPECT_EQ(level->activeSector, sectors["A"]);
    EXPECT_EQ(level->GetPreloadedSectors().size(), 6u);

    level->SetSectorIndicator(Vector3(30, 0, 0));
    level->Update(0.0f);
    EXPECT_EQ(level->activeSector, sectors["B"]);
    EXPECT_EQ(level->activeSectorId, 2u);
    ASSERT_TRUE(WaitForHandOver("B"));
    EXPECT_TRUE(sectors["H"]->IsRequested());
    EXPECT_FALSE(sectors["D"]->IsRequested());
}

TEST_F(SectorSwitchTest, AForcedReloadOffTheMainThreadHoldsTheSafeStatePausesAndDoesNotWait)
{
    level->startPosition->SetStartSector("A");
    level->LoadStartSector(false);
    ASSERT_TRUE(WaitForHandOver("A"));
    ASSERT_TRUE(WaitForIdleLoader());
    level->Update(0.0f);
    ASSERT_TRUE(level->IsStartSectorLoadingFinished());
    journal.Clear();

    std::thread streaming([] { World::Instance().OnStreamingAllocFailed(); });
    streaming.join();

    EXPECT_EQ(journal.Names("Unload "), (Names{"A", "B", "C", "D", "E", "F"}));
    for (const Journal::Entry& entry : journal.Entries())
        EXPECT_TRUE(entry.globalLockHeld) << entry.what;
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
    EXPECT_TRUE(level->forcePVSReload);
    EXPECT_FALSE(level->IsStartSectorLoadingFinished());
    EXPECT_TRUE(level->GetPreloadedSectors().empty());
    EXPECT_TRUE(journal.Names("Load ").empty()); // nothing waited for

    // The next frame reloads the whole set around the active sector.
    journal.Clear();
    level->Update(0.0f);
    EXPECT_FALSE(level->forcePVSReload);
    EXPECT_TRUE(LoadingScreen::Instance().IsActive());
    ASSERT_TRUE(WorldTest::WaitFor([&] { return !level->GetPreloadedSectors().empty(); }));
    ASSERT_TRUE(WaitForIdleLoader());
    EXPECT_EQ(journal.Names("Load "), (Names{"A", "C", "F", "B", "D", "E"}));
    level->Update(0.0f);
    EXPECT_TRUE(level->IsStartSectorLoadingFinished());
    EXPECT_FALSE(GameSettings::Instance().gamePaused); // unpaused behind the loading screen
    LoadingScreen::Instance().EndLoading();
}

TEST_F(SectorSwitchTest, AForcedReloadOnTheMainThreadWaitsForTheStartSectors)
{
    level->startPosition->SetStartSector("A");
    level->LoadStartSector(false);
    level->WaitForStartSectorLoading();
    ASSERT_TRUE(level->IsStartSectorLoadingFinished());
    journal.Clear();

    level->ForcePVSReload();
    EXPECT_TRUE(level->IsStartSectorLoadingFinished());
    EXPECT_EQ(journal.Names("Unload ").size(), 6u);
    EXPECT_EQ(journal.Names("Load "), (Names{"A", "C", "F", "B", "D", "E"}));
    EXPECT_EQ(NamesOf(level->GetPreloadedSectors()), (Names{"A", "B", "C", "D", "E", "F"}));
    LoadingScreen::Instance().EndLoading();
}

} // namespace
