/*
 * Checks what a level does from frame to frame: choosing the sectors to draw, answering ray, box
 * and segment queries, finding the sector under a position, ending the start loading and fading
 * the fog. The fixture builds a started level, and the tests add sectors, call FinishSettings and
 * pass a SectorLoadResult to OnLoadingFinished in place of the loader. CheckStartLoading then has
 * to end the start loading before Render fills the render set. Game settings, loading screen,
 * sound and enemy list are global, so SetUp and TearDown put most of that state back between
 * tests.
 */
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/GameElements/ModelElement.h"
#include "Game/GameSettings.h"
#include "Game/Gameplay/FogProfileHandler.h"
#include "Game/Player/Weapon/TriangleAABBCollector.h"
#include "Game/World/Level.h"
#include "Game/World/StartPosition.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Ray.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Streaming/ResourceManager.h"
#include "tests/Support/SoundTestSupport.h"
#include "tests/Game/World/WorldTestSupport.h"
#include "tests/Game/GameElements/StreamedProps.h"
#include "tests/Library/Streaming/StreamingTestSupport.h"
#include "tests/Library/GameElements/RecordingElement.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using ElementTest::RecordingElement;
using WorldTest::TestCollision;
using WorldTest::ProbeObject;
using Sectors = std::vector<Sector*>;

// A box of the given centre and half size.
AABB BoxAt(const Vector3& centre, float half)
{
    return AABB(centre - Vector3(half, half, half), centre + Vector3(half, half, half));
}

class LevelFrameTest : public WorldTest::LevelFixture
{
protected:
    // As a member it exists before SetUp runs and until after TearDown, both of which may then use
    // the sound engine.
    ScopedSoundEngine sound;
    void SetUp() override
    {
        LevelFixture::SetUp();
        StartLevel();
        // The volume starts at 0, so that the end of the start loading can be seen asking for 1.
        SoundEngine::Instance().masterVolume.SetFade(0.0f);
        GameSettings::Instance().gamePaused = false;
        LoadingScreen::Instance().isActive = false;
    }
    void TearDown() override
    {
        LoadingScreen::Instance().isActive = false;
        GameSettings::Instance().gamePaused = false;
        // Tests enter the addresses of local enemies here, and those are gone by the time TearDown
        // runs. The pointers are dropped before the base class takes the level down.
        EnemyManager::Instance().activeEnemies.clear();
        LevelFixture::TearDown();
    }

    // The hand-over of a switch to the first sector.
    void HandOver(const Sectors& visible, const Sectors& preloaded,
                  const std::multimap<Sector*, Portal*>& portals = {})
    {
        // The portal map may hold several portals for one sector. A sector with no entry needs no
        // portal to be drawn, while one that has entries needs at least one visible portal.
        SectorLoadResult result;
        result.visibleSectors = visible;
        result.preloadedSectors = preloaded;
        result.sectorToPortal = portals;
        level->OnLoadingFinished(result);
    }

    Sectors RenderSet()
    {
        Sectors out;
        unsigned long sectorCount = 0;
        unsigned long polyCount = 0;
        // Only works out the set and draws nothing, but it does update the level's visible portals
        // and the portals' colours. The two counters have to be passed and are not looked at here.
        level->CalculateRenderSectors(out, sectorCount, polyCount, false);
        return out;
    }

    static int FinishedEvents(const RecordingElement& element)
    {
        return static_cast<int>(std::count_if(element.events.begin(), element.events.end(),
                                              [](const GameEvent& e)
                                              { return e.type == GameEvent::TYPE_FINISHED_LOADING; }));
    }
};

// ---- Render set ----------------------------------------------------------------------------

class RenderSetTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        // The camera frustum is the default cube -1..1.
        hall = AddSector("Hall", BoxAt(Vector3(-0.5f, 0, 0), 0.1f));
        // All four boxes lie well inside the cube, so the frustum test rejects none of them and
        // the portal and visibility rules decide. The last sector is left out of the hand-over
        // below and can appear only with visibility culling off.
        open = AddSector("Open", BoxAt(Vector3(0.5f, 0, 0), 0.1f));
        behindDoor = AddSector("BehindDoor", BoxAt(Vector3(0, 0.5f, 0), 0.1f));
        elsewhere = AddSector("Elsewhere", BoxAt(Vector3(0, -0.5f, 0), 0.1f));
        door = AddPortal("Door", Vector3::ZERO, Quaternion::IDENTITY);
        door->SetScale(Vector3(0.2f, 0.2f, 1.0f));
        FinishSettings();
        level->currentCameraPosition = Vector3(0, 0, -5); // looking through the door along +Z
        HandOver({hall, open, behindDoor}, {hall, open, behindDoor}, {{behindDoor, door}});
    }

    Sector* hall = nullptr;
    Sector* open = nullptr;
    Sector* behindDoor = nullptr;
    Sector* elsewhere = nullptr;
    Portal* door = nullptr;
};

TEST_F(RenderSetTest, SectorsWithoutPortalEntriesAndThoseSeenThroughAVisiblePortalAreDrawn)
{
    EXPECT_EQ(RenderSet(), (Sectors{hall, open, behindDoor}));
    EXPECT_EQ(level->visiblePortals.count(door), 1u);
    EXPECT_EQ(door->GetRenderColor(), Color::GREEN);
}

TEST_F(RenderSetTest, ASectorWhoseOnlyPortalFacesTheCameraIsNotDrawn)
{
    // The camera moves to the other side of the door, which alone flips the result: the two
    // sectors without portal entries stay and the one behind the door goes.
    level->currentCameraPosition = Vector3(0, 0, 5); // the door's forward axis points at the camera
    EXPECT_EQ(RenderSet(), (Sectors{hall, open}));
    EXPECT_EQ(door->GetRenderColor(), Color::RED);
}

TEST_F(RenderSetTest, ASectorWhoseOnlyPortalIsOutsideTheFrustumIsNotDrawn)
{
    // At z = 10 the door is outside the cube, and its box has to be updated after the move. The
    // camera at z = 5 is again on the side that looks through the door, so the facing test passes
    // and only the frustum can reject it.
    door->SetPosition(Vector3(0, 0, 10));
    door->UpdateBox();
    level->currentCameraPosition = Vector3(0, 0, 5);
    EXPECT_EQ(RenderSet(), (Sectors{hall, open}));
}

TEST_F(RenderSetTest, APortalTheLevelLacksNeverCountsAsVisible)
{
    // The sector does have an entry, but with a null portal. That must not be treated like having
    // no entry, which would draw the sector unconditionally.
    HandOver({hall, behindDoor}, {hall, behindDoor}, {{behindDoor, nullptr}});
    EXPECT_EQ(RenderSet(), (Sectors{hall}));
}

TEST_F(RenderSetTest, WithoutPortalCullingThePortalsDoNotMatter)
{
    // From this side the door hides the sector behind it, so drawing it here shows that the portal
    // test is skipped.
    level->currentCameraPosition = Vector3(0, 0, 5);
    level->portalCullingEnabled = false;
    EXPECT_EQ(RenderSet(), (Sectors{hall, open, behindDoor}));
}

TEST_F(RenderSetTest, WithoutVisibilityCullingEveryReadySectorPassingTheOtherTestsIsDrawn)
{
    // Every sector is now a candidate, including the one that was not handed over. The other tests
    // still apply: first the sector without ready data drops out, then, with the camera on the far
    // side, the one behind the door.
    level->pvsCullingEnabled = false;
    probes["Open"]->dataReady = false;
    EXPECT_EQ(RenderSet(), (Sectors{hall, behindDoor, elsewhere}));
    level->currentCameraPosition = Vector3(0, 0, 5);
    EXPECT_EQ(RenderSet(), (Sectors{hall, elsewhere}));
}

TEST_F(RenderSetTest, SectorsOutsideTheFrustumOrWithDataNotReadyAreNotDrawn)
{
    probes["Hall"]->dataReady = false;
    AABB far = BoxAt(Vector3(5, 0, 0), 0.1f);
    std::vector<ModelAttributes*> models;
    ProbeObject* probe = probes["Open"];
    // The level has to forget the old member before it is deleted. ParseChildren then makes the
    // sector pick up the replacement, whose box at x = 5 lies outside the cube.
    LevelCast()->RemoveMember(probe);
    delete probe;
    ProbeObject* moved = new ProbeObject(nullptr, far);
    LevelCast()->AddMember(moved, "Open|Moved", true, false);
    open->ParseChildren(models);
    EXPECT_EQ(RenderSet(), (Sectors{behindDoor}));
    // Without the frustum test the moved sector comes back, while the hall stays out because its
    // data is still not ready.
    level->frustumCullingEnabled = false;
    EXPECT_EQ(RenderSet(), (Sectors{open, behindDoor}));
}

TEST_F(RenderSetTest, NothingIsDrawnBeforeTheStartLoadingHasFinished)
{
    level->Render();
    EXPECT_TRUE(level->renderSectors.empty());
    // The sectors handed over in SetUp have their textures, so one call is enough to end the start
    // loading, even with no time passed.
    level->CheckStartLoading(0.0f);
    ASSERT_TRUE(level->IsStartSectorLoadingFinished());
    // Being in the render set is not enough to be drawn. Only the hall is loaded and updated here,
    // so only its probe counts a render.
    hall->Load(true);
    hall->Update(0.0f);
    level->Render();
    EXPECT_EQ(level->renderSectors, (Sectors{hall, open, behindDoor}));
    EXPECT_EQ(probes["Hall"]->renders, 1);
    EXPECT_EQ(probes["Open"]->renders, 0); // in the set but never loaded
}

// ---- Geometry queries ----------------------------------------------------------------------

TEST_F(LevelFrameTest, LevelOfDetailVariantsGiveNoTrianglesAndEachPlaceIsAnsweredOnce)
{
    Sector* rock = AddSector("Rock_L0", BoxAt(Vector3(0, 0, 0), 0.5f));
    Sector* variant = AddSector("Rock_L1", BoxAt(Vector3(0, 0, 0), 0.5f));
    FinishSettings();
    variant->lod0Sector = rock;
    const std::array<Vector3, 3> floor = {Vector3(-1, 0, -1), Vector3(1, 0, -1), Vector3(0, 0, 1)};
    probes["Rock_L0"]->triangles = {floor};
    // The variant holds the floor twice, so counting it as well would give three triangles instead
    // of one.
    probes["Rock_L1"]->triangles = {floor, floor};
    HandOver({rock, variant}, {rock, variant});
    level->CheckStartLoading(0.0f);
    // The queries below come after a Render, which puts both the rock and its variant into the
    // render set. The variant is therefore left out by its link to the full model, not because it
    // is not drawn.
    level->Render();
    ASSERT_EQ(level->renderSectors.size(), 2u);

    TriangleAABBCollector collector;
    // A triangle left over from an earlier query. If the collector were not emptied first, the
    // count would be 2.
    collector.triangles.push_back({floor[0], floor[1], floor[2]}); // cleared first
    level->GetTrianglesInAABB(BoxAt(Vector3::ZERO, 2.0f), collector);
    EXPECT_EQ(collector.triangles.size(), 1u);

    std::vector<Vector3> hits;
    level->GetTrianglesIntersectingRay(hits, Ray(Vector3(0, 1, 0), Vector3(0, -1, 0), 2.0f, false));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], Vector3(0, 0, 0));
}

TEST_F(LevelFrameTest, ASegmentTestWithNoFlagsFindsNothingAndWritesNothing)
{
    TestCollision collision;
    collision.SetPropHit(Vector3(0, 0, 1));
    SphereEnemy someone;
    // Starts as a valid pointer to show that the call clears it even when no test is selected,
    // while the intersection keeps its old value.
    GhostEntity* entity = &someone;
    Vector3 intersection(7, 7, 7);
    EXPECT_EQ(level->TestSegmentForIntersection(Vector3::ZERO, Vector3(0, 0, 10), entity, 0, &intersection),
              0);
    EXPECT_EQ(intersection, Vector3(7, 7, 7));
    EXPECT_EQ(entity, nullptr);
}

TEST_F(LevelFrameTest, TheNearestHitOfTheSelectedTestsWinsAndTiesKeepTheEarlierTest)
{
    TestCollision collision;
    collision.SetPropHit(Vector3(0, 0, 5));
    collision.SetHurtHit(Vector3(0, 0, 3));
    GhostEntity* entity = nullptr;
    Vector3 intersection;
    const int both = Level::SEGMENT_STATIC_PROPS | Level::SEGMENT_HURTING_OBJECTS;
    EXPECT_EQ(
        level->TestSegmentForIntersection(Vector3::ZERO, Vector3(0, 0, 10), entity, both, &intersection), 8);
    EXPECT_EQ(intersection, Vector3(0, 0, 3));

    collision.SetHurtHit(Vector3(0, 0, 5)); // as near as the prop: the prop, tested first, stays
    EXPECT_EQ(
        level->TestSegmentForIntersection(Vector3::ZERO, Vector3(0, 0, 10), entity, both, &intersection), 2);
    // The intersection may be null when the caller wants only the kind of hit.
    EXPECT_EQ(level->TestSegmentForIntersection(Vector3::ZERO, Vector3(0, 0, 10), entity, both, nullptr), 2);
}

TEST_F(LevelFrameTest, AnEnemyOnTheSegmentIsHitAndNamed)
{
    TestCollision collision;
    collision.SetPropHit(Vector3(0, 0, 6));
    SphereEnemy ghost;
    ghost.SetPosition(Vector3(0.5f, 0, 4));
    SphereEnemy untouchable;
    untouchable.SetPosition(Vector3(0, 0, 1));
    // Lies nearest on the segment, at z = 1, but is skipped because it cannot be hit. The other
    // enemy at 4 then beats the prop at 6.
    untouchable.hittable = false;
    EnemyManager::Instance().activeEnemies = {&ghost, &untouchable};
    GhostEntity* entity = nullptr;
    Vector3 intersection;
    const int flags = Level::SEGMENT_ENEMIES | Level::SEGMENT_STATIC_PROPS;
    EXPECT_EQ(
        level->TestSegmentForIntersection(Vector3::ZERO, Vector3(0, 0, 10), entity, flags, &intersection), 1);
    EXPECT_EQ(entity, &ghost);
    // For an enemy the reported point is its own position, which lies half a unit beside the
    // segment, and not a point on the segment.
    EXPECT_EQ(intersection, ghost.GetPosition());
}

// ---- The sector under a position -----------------------------------------------------------

TEST_F(LevelFrameTest, TheSectorUnderAPositionIsNamedByTheHitCollisionModel)
{
    Sector* hall = AddSector("Hall", BoxAt(Vector3(0, 0, 0), 5.0f));
    Sector* cellar = AddSector("Cellar", BoxAt(Vector3(20, 0, 0), 5.0f));
    // The names differ from those of the floors below only in upper and lower case, which must not
    // matter for the match.
    hall->AddCollisionModelName("Hall_Floor");
    cellar->AddCollisionModelName("cellar_floor");
    FinishSettings();
    TestCollision collision;
    collision.AddFloor("HALL_FLOOR", AABB(Vector3(-5, -1, -5), Vector3(5, 0, 5)));
    collision.AddFloor("Cellar_Floor", AABB(Vector3(15, -11, -5), Vector3(25, -10, 5)));
    GiveCollisionMesh(collision);

    // The ray starts 0.1 above the position and goes 50 down. The last check needs that lift: from
    // -0.05 it starts at 0.05, above the floor at 0. The sector boxes play no part, as a position
    // 30 up is far outside the cellar's box and still finds it.
    EXPECT_EQ(level->GetSectorFromPosition(Vector3(1, 0, 1)), hall);
    EXPECT_EQ(level->GetSectorFromPosition(Vector3(20, 30, 0)), cellar);  // 40 down: within 50
    EXPECT_EQ(level->GetSectorFromPosition(Vector3(20, 45, 0)), nullptr); // 55 down: too far
    EXPECT_EQ(level->GetSectorFromPosition(Vector3(50, 0, 0)), nullptr);  // no floor
    EXPECT_EQ(level->GetSectorFromPosition(Vector3(1, -0.05f, 1)), hall); // raised by 0.1 first
}

TEST_F(LevelFrameTest, AnElementOutsideEverySectorBoxTakesTheSectorOfTheFloorBelowElseAbove)
{
    Sector* hall = AddSector("Hall", BoxAt(Vector3(0, 0, 0), 5.0f));
    Sector* cellar = AddSector("Cellar", BoxAt(Vector3(20, 0, 0), 5.0f));
    hall->AddCollisionModelName("upper");
    cellar->AddCollisionModelName("lower");
    FinishSettings();
    // Floors away from both boxes: the hall's at height 7, the cellar's at 0.
    TestCollision collision;
    collision.AddFloor("upper", AABB(Vector3(35, 6, -5), Vector3(45, 7, 5)));
    collision.AddFloor("lower", AABB(Vector3(35, -1, -5), Vector3(45, 0, 5)));
    GiveCollisionMesh(collision);
    const unsigned hallId = level->pvs->GetID("Hall");
    const unsigned cellarId = level->pvs->GetID("Cellar");
    ASSERT_NE(hallId, cellarId);

    // The element first casts 30 down from half a unit above itself and, if that finds nothing, 30
    // up from half a unit below. At 36.25 the ray runs from 36.75 to 6.75 and just passes the
    // floor at 7; at -29 the upward one runs from -29.5 to 0.5 and passes the one at 0.
    const struct
    {
        float height;
        unsigned expected;
    } rows[] = {
        {6.75f, hallId},    // the down ray starts half a unit up: above the hall's floor
        {1.0f, cellarId},   // the floor below
        {36.25f, hallId},   // 30 down from half a unit above reaches 6.75
        {-3.0f, cellarId},  // nothing below: the floor above
        {-29.0f, cellarId}, // 30 up from half a unit below reaches 0
    };
    for (const auto& row : rows)
    {
        // A new element for each row, since a look-up that finds nothing keeps the old id and
        // could hide a failure behind the row before.
        RecordingElement element("Bound");
        element.SetStatus(GameElement::STATUS_SECTOR_BOUND, true);
        element.SetBoundingSphere(Sphere(Vector3::ZERO, 0.25f));
        element.SetPosition(Vector3(40, row.height, 0));
        element.DetermineSectorId();
        EXPECT_EQ(element.GetSectorId(), row.expected) << row.height;
    }
    // Out of reach both ways: the id stays.
    RecordingElement element("Bound");
    element.SetStatus(GameElement::STATUS_SECTOR_BOUND, true);
    element.SetBoundingSphere(Sphere(Vector3::ZERO, 0.25f));
    element.SetPosition(Vector3(40, 3, 0));
    element.DetermineSectorId();
    ASSERT_EQ(element.GetSectorId(), cellarId);
    // Just beyond both rays: 37.75 - 30 = 7.75 ends above the upper floor at 7, and -30.75 + 30 =
    // -0.75 ends below the top of the lower one at 0.
    for (float height : {37.25f, -30.25f})
    {
        element.SetPosition(Vector3(40, height, 0));
        element.DetermineSectorId();
        EXPECT_EQ(element.GetSectorId(), cellarId) << height;
    }
    // No floor lies below or above this point, so the id can only come from the box that contains
    // it.
    element.SetPosition(Vector3(1, 1, 1)); // in the hall's box
    element.DetermineSectorId();
    EXPECT_EQ(element.GetSectorId(), hallId);
    // Without an active level the id stays.
    World::Instance().activeLevel = nullptr;
    // With a level this position gave the cellar in the rows above. Keeping the hall's id shows
    // that no look-up took place. The level is put back before the check, as TearDown still needs
    // it.
    element.SetPosition(Vector3(40, 1, 0));
    element.DetermineSectorId();
    World::Instance().activeLevel = level;
    EXPECT_EQ(element.GetSectorId(), hallId);
}

TEST_F(LevelFrameTest, WithoutACollisionMeshNoSectorIsFound)
{
    AddSector("Hall", BoxAt(Vector3(0, 0, 0), 5.0f));
    FinishSettings();
    TestCollision collision;
    // A box the level's ray would meet: without a mesh the level does not cast.
    collision.SetPropHit(Vector3(0, -0.5f, -0.5f));
    Vector3 hit(1, 1, 1);
    Sector* sector = nullptr;
    EXPECT_FALSE(level->Intersect(Ray(Vector3(0, 1, 0), Vector3(0, -1, 0), 5.0f, false), hit, sector));
    EXPECT_EQ(sector, nullptr);
    EXPECT_EQ(level->GetSectorFromPosition(Vector3::ZERO), nullptr);
}

TEST_F(LevelFrameTest, TheIndicatorIsLookedUpOnlyWhenItMoved)
{
    Sector* hall = AddSector("Hall", BoxAt(Vector3(0, 0, 0), 5.0f));
    hall->AddCollisionModelName("floor");
    FinishSettings();
    TestCollision collision;
    collision.AddFloor("floor", AABB(Vector3(-5, -1, -5), Vector3(5, 0, 5)));
    StaticTriangleMesh* mesh = GiveCollisionMesh(collision);
    level->SetSectorIndicator(Vector3(1, 0, 1));
    EXPECT_EQ(level->FindActiveSector(), hall);
    level->SetSectorIndicator(Vector3(2, 0, 1));
    EXPECT_EQ(level->FindActiveSector(), hall);
    // Without the floor a new look-up finds nothing: an unmoved indicator is not looked up.
    Physics::Instance().RemoveStaticTriangleMesh(mesh);
    // The same position as before, so the remembered sector is returned although its floor is
    // gone. Moving by one unit forces a new look-up, which finds nothing and also replaces the
    // remembered sector with null.
    level->SetSectorIndicator(Vector3(2, 0, 1));
    EXPECT_EQ(level->FindActiveSector(), hall);
    level->SetSectorIndicator(Vector3(3, 0, 1));
    EXPECT_EQ(level->FindActiveSector(), nullptr);
}

// ---- End of the start loading --------------------------------------------------------------

TEST_F(LevelFrameTest, TheStartLoadingNeverEndsWhileNothingIsPreloaded)
{
    RecordingElement watcher("Watcher");
    // An empty list of preloaded sectors must not pass as one whose sectors are all ready, or the
    // loading would end before the loader has handed anything over.
    for (int i = 0; i < 3; ++i)
        level->CheckStartLoading(0.1f);
    EXPECT_FALSE(level->IsStartSectorLoadingFinished());
    EXPECT_EQ(FinishedEvents(watcher), 0);
}

TEST_F(LevelFrameTest, TheStartLoadingEndsWhenEveryPreloadedSectorHasItsTexturesAndStartElementsAreReady)
{
    Sector* hall = AddSector("Hall", BoxAt(Vector3(0, 0, 0), 1.0f));
    Sector* cellar = AddSector("Cellar", BoxAt(Vector3(5, 0, 0), 1.0f));
    FinishSettings();
    RecordingElement watcher("Watcher");
    // A prop of the level start whose model the loader has not delivered yet.
    PutOnDisc("data/wii/level001/statue.gimg", StreamedProps::Statue());
    StreamingTest::ResourceManagerScope resources;
    ModelElement statue;
    statue.SetName("Statue");
    statue.loadingType = ModelElement::LOADING_WITH_LEVEL;
    statue.modelName = "<CP>/Level001/Statue.gmdl";
    statue.Create();
    // Starts loading the props that belong to the level start. The statue then counts as loaded
    // but is not ready until the resource manager has delivered its model, and that gap is what
    // holds back the start loading.
    ModelElement::OnLevelLoaded();
    ASSERT_TRUE(statue.isLoaded);
    LoadingScreen::Instance().isActive = true;
    GameSettings::Instance().gamePaused = true;

    probes["Cellar"]->texturesReady = false;
    // The cellar is only preloaded and not visible, yet its missing textures keep the start
    // loading open. The preloaded list decides, not the visible one.
    HandOver({hall}, {hall, cellar});
    level->CheckStartLoading(0.1f);
    EXPECT_FALSE(level->IsStartSectorLoadingFinished());
    probes["Cellar"]->texturesReady = true;
    level->CheckStartLoading(0.1f);
    EXPECT_FALSE(level->IsStartSectorLoadingFinished()); // the statue is not ready
    EXPECT_EQ(FinishedEvents(watcher), 0);

    ASSERT_TRUE(StreamingTest::WaitUntil(
        [&]
        {
            // The resource manager has to be updated repeatedly while waiting, as the statue
            // becomes ready through these updates.
            ResourceManager::Instance().Update();
            return statue.IsReady();
        }));
    level->CheckStartLoading(0.1f);
    EXPECT_TRUE(level->IsStartSectorLoadingFinished());
    EXPECT_FLOAT_EQ(SoundEngine::Instance().masterVolume.GetRequestedValue(), 1.0f);
    EXPECT_FALSE(GameSettings::Instance().gamePaused);
    EXPECT_EQ(FinishedEvents(watcher), 1);

    level->CheckStartLoading(0.1f);
    EXPECT_EQ(FinishedEvents(watcher), 1); // once
}

TEST_F(LevelFrameTest, WithoutTheLoadingScreenTheGameStaysAsItWas)
{
    Sector* hall = AddSector("Hall", BoxAt(Vector3(0, 0, 0), 1.0f));
    FinishSettings();
    // The loading screen is inactive from SetUp. The loading still ends, but the pause is lifted
    // only together with an active loading screen, so a game paused for another reason stays
    // paused.
    GameSettings::Instance().gamePaused = true;
    HandOver({hall}, {hall});
    level->CheckStartLoading(0.1f);
    EXPECT_TRUE(level->IsStartSectorLoadingFinished());
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
}

// ---- Start sector --------------------------------------------------------------------------

struct StartCase
{
    const char* what;
    const char* startSector;
    bool withSectors;
    // The error text expected for the case. It differs depending on whether the level has any
    // sectors to search.
    const char* report;
};

TEST_F(LevelFrameTest, StartSectorsThatCannotBeFoundEndTheStartLoadingCompletely)
{
    const std::vector<StartCase> cases = {
        {"no start sector named", "", true, "Level has no start sector set"},
        {"an unknown name", "Nowhere", true, "activeSector is zero - searching for sector Nowhere"},
        {"an unknown name and no sectors", "Nowhere", false, "Start sector 'Nowhere' not found"},
        {"a named sector but no sectors", "Hall", false, "Start sector 'Hall' not found"},
    };
    for (const StartCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp once and will call TearDown once more after the
        // body. Taking the level down first and then setting it up keeps the calls paired and
        // gives each case a new level.
        TearDown();
        SetUp();
        if (c.withSectors)
            AddSector("Hall", BoxAt(Vector3(0, 0, 0), 1.0f));
        FinishSettings();
        RecordingElement watcher("Watcher");
        LoadingScreen::Instance().isActive = true;
        GameSettings::Instance().gamePaused = true;
        level->startPosition->SetStartSector(c.startSector);
        ScopedReportCapture reports;
        level->LoadStartSector(false);
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, c.report));
        // A start sector that cannot be found must still end the loading with everything that goes
        // with it: the event, the volume and the lifted pause. Otherwise the game would stay
        // paused behind the loading screen.
        EXPECT_TRUE(level->IsStartSectorLoadingFinished());
        EXPECT_EQ(level->activeSector, nullptr);
        EXPECT_EQ(FinishedEvents(watcher), 1);
        EXPECT_FLOAT_EQ(SoundEngine::Instance().masterVolume.GetRequestedValue(), 1.0f);
        EXPECT_FALSE(GameSettings::Instance().gamePaused);
    }
}

TEST_F(LevelFrameTest, AKnownStartSectorBecomesActiveAndIsAwaited)
{
    Sector* hall = AddSector("Hall", BoxAt(Vector3(0, 0, 0), 1.0f));
    FinishSettings();
    level->startPosition->SetStartSector("Hall");
    level->LoadStartSector(false);
    EXPECT_EQ(level->activeSector, hall);
    EXPECT_EQ(level->activeSectorId, level->pvs->GetID("Hall"));
    // The sector is active at once, but the loading stays open and pending until the sets arrive.
    // The hand-over clears the pending state.
    EXPECT_FALSE(level->IsStartSectorLoadingFinished());
    EXPECT_TRUE(level->IsSectorLoadPending()) << "until the loader hands the sets over";
    HandOver({hall}, {hall});
    EXPECT_FALSE(level->IsSectorLoadPending());
}

TEST_F(LevelFrameTest, ASavedIndicatorOverNoSectorFallsBackToTheStartPosition)
{
    Sector* hall = AddSector("Hall", BoxAt(Vector3(0, 0, 0), 1.0f));
    Sector* cellar = AddSector("Cellar", BoxAt(Vector3(9, 0, 0), 1.0f));
    cellar->AddCollisionModelName("cellar");
    FinishSettings();
    TestCollision collision;
    collision.AddFloor("cellar", AABB(Vector3(8, -1, -1), Vector3(10, 0, 1)));
    GiveCollisionMesh(collision);
    level->startPosition->SetStartSector("Hall");

    // With true, LoadStartSector looks for the sector under the indicator first. Here that is the
    // cellar, which wins over the hall named by the start position. At x = 50 there is no floor,
    // so a warning is reported and the named sector is used.
    level->SetSectorIndicator(Vector3(9, 0, 0));
    level->LoadStartSector(true);
    EXPECT_EQ(level->activeSector, cellar);

    level->SetSectorIndicator(Vector3(50, 0, 0));
    ScopedReportCapture reports;
    level->LoadStartSector(true);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Savegame contained invalid sectorIndicater"));
    EXPECT_EQ(level->activeSector, hall);
}

// ---- Fog -----------------------------------------------------------------------------------

TEST_F(LevelFrameTest, FadingToAFogProfileTakesModeAndColourAtOnceAndFadesTheDistances)
{
    level->fogProfileHandler->SetNumberOfProfiles(2);
    FogProfile* fog = level->fogProfileHandler->GetProfile(1);
    fog->fogModeWii = RenderStates::FOGMODE_EXP;
    fog->fogStartWii = 10.0f;
    fog->fogEndWii = 110.0f;
    fog->fogColorWii = Color::RED;
    level->fogStartFader.SetFade(0.0f);
    level->fogEndFader.SetFade(100.0f);
    level->FadeToFogProfile(1, 1.0f);
    EXPECT_EQ(level->fogModeWii, RenderStates::FOGMODE_EXP);
    EXPECT_EQ(level->fogColorWii, Color::RED);
    // Half of the one-second fade has passed, so both distances are half way: 0 to 10 gives 5 and
    // 100 to 110 gives 105.
    level->Update(0.5f);
    EXPECT_FLOAT_EQ(level->fogStartFader.GetValue(), 5.0f);
    EXPECT_FLOAT_EQ(level->fogEndFader.GetValue(), 105.0f);

    ScopedReportCapture reports;
    // With two profiles the valid indices are 0 and 1. One past the end and a negative index each
    // report an error and leave the current fog as it is.
    level->FadeToFogProfile(2, 1.0f);
    level->FadeToFogProfile(-1, 1.0f);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 2);
    EXPECT_EQ(level->fogModeWii, RenderStates::FOGMODE_EXP);
}

} // namespace
