/*
 * Checks how a sector reads and writes its collision model names, and how it gathers, loads, shows
 * and drops the objects below it in the cast. The settings tests need no level; the others use the
 * level fixture with probes that count calls and whose readiness is set by hand. Load only makes a
 * request: the sector counts as loaded from the first Update that finds its data ready, whereas
 * Unload hides it at once.
 */
#include "Game/World/Sector.h"

#include "Game/World/Level.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Game/World/WorldTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/LevelSettingsWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using SerializationTest::StringFile;
using WorldTest::ProbeObject;
using Names = std::vector<std::string>;

Names NamesOf(const Sector& sector)
{
    Names out;
    for (const String& name : sector.GetCollisionModelNames())
        out.push_back(name.c_str());
    return out;
}

// Reads the text into a fresh sector of the given name.
void ReadSector(Sector& sector, const std::string& text)
{
    StringFile file(text);
    Cast cast(String("Read"), String(""), Cast::GROUP_GAMESTATE);
    // The parser gets no creator, so the sector has to be in the cast under the name that the text
    // uses before parsing starts.
    cast.AddMember(&sector, "Hall", false, false);
    AsciiSerializer::ParseOpenFile(&file, "sectors.txt", &cast, nullptr, nullptr);
    // The sector belongs to the caller's stack, so the cast has to let go of it without deleting
    // it.
    cast.Clear(false);
}

TEST(SectorSettingsTest, EmptyCollisionModelNamesAreSkipped)
{
    LevelSettingsWriter writer;
    // The count of 3 includes the empty name: three entries are read and two are kept.
    writer.Sector("Hall", {"hall_floor", "", "Hall_Walls"}, 3);
    Sector sector;
    ReadSector(sector, writer.Text());
    EXPECT_EQ(NamesOf(sector), (Names{"hall_floor", "Hall_Walls"}));
}

TEST(SectorSettingsTest, WritingAddsOneToTheCountAndAnEmptyLastName)
{
    Sector sector;
    sector.SetName("Hall");
    sector.AddCollisionModelName("floor");
    sector.AddCollisionModelName("walls");
    StringFile file;
    AsciiSerializer writer(&file, true);
    writer.Update("Hall", &sector);
    // Two names give a count of 3, with indices 0 to 2, and the last entry is the empty one.
    EXPECT_NE(file.text.find("\"ColModelCount\" 3\n"), std::string::npos) << file.text;
    EXPECT_NE(file.text.find("\"CollisionModelName 1\" \"walls\"\n"), std::string::npos);
    EXPECT_NE(file.text.find("\"CollisionModelName 2\" \"\"\n"), std::string::npos);

    Sector copy;
    // The written text lacks the opening line that the parser expects, so it is put in front.
    // Because empty names are skipped on reading, the extra entry vanishes again and the list does
    // not grow with each round trip.
    ReadSector(copy, "OBJECT START\n" + file.text);
    EXPECT_EQ(NamesOf(copy), (Names{"floor", "walls"}));
}

TEST(SectorSettingsTest, ACountOutsideTheLimitReadsNoNames)
{
    // One value below zero and the first one above the limit.
    for (int count : {-5, Sector::MAX_COLLISION_MODELS + 1})
    {
        LevelSettingsWriter writer;
        // The text does hold a name, so an empty list shows that the count was refused and not
        // that there was nothing to read.
        writer.Sector("Hall", {"floor"}, count);
        Sector sector;
        ScopedReportCapture reports;
        ReadSector(sector, writer.Text());
        EXPECT_TRUE(sector.GetCollisionModelNames().empty()) << count;
        EXPECT_EQ(reports.Count(ReportLevel::Error), 1) << count;
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Sector Hall: ")) << count;
    }
    // None at all is no fault.
    LevelSettingsWriter writer;
    writer.Sector("Hall", {}, 0);
    Sector sector;
    ScopedReportCapture reports;
    ReadSector(sector, writer.Text());
    EXPECT_TRUE(sector.GetCollisionModelNames().empty());
    EXPECT_EQ(reports.Count(ReportLevel::Error), 0);
}

TEST(SectorSettingsTest, ReadingReplacesTheNamesASectorHad)
{
    LevelSettingsWriter writer;
    writer.Sector("Hall", {"cellar_floor"}, 1);
    Sector sector;
    sector.AddCollisionModelName("old_floor");
    sector.AddCollisionModelName("old_walls");
    ReadSector(sector, writer.Text());
    // One name is read over two old ones. Overwriting entry by entry would leave "old_walls"
    // behind, so the old list has to be emptied first.
    EXPECT_EQ(NamesOf(sector), (Names{"cellar_floor"}));
}

TEST(SectorSettingsTest, CollisionModelsMatchTheirLowerCasedNames)
{
    Sector sector;
    sector.AddCollisionModelName("Hall_Floor");
    EXPECT_TRUE(sector.ContainsCollisionModel(String("hall_floor")));
    EXPECT_FALSE(sector.ContainsCollisionModel(String("Hall_Floor"))); // the caller lowers
    // The whole name has to match; a beginning is not enough.
    EXPECT_FALSE(sector.ContainsCollisionModel(String("hall")));
}

class SectorTest : public WorldTest::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        StartLevel();
    }
};

TEST_F(SectorTest, ParseChildrenFindsTheObjectsAndModelAttributesBelowTheSector)
{
    Sector* hall = AddSector("Hall", AABB(Vector3(0, 0, 0), Vector3(10, 2, 10)));
    // This box reaches past the hall's own on the low x side, so the sector's box has to grow from
    // 0 to -5 there while its upper corner stays at (10, 2, 10).
    ProbeObject* extra = new ProbeObject(nullptr, AABB(Vector3(-5, 0, 0), Vector3(0, 1, 1)));
    LevelCast()->AddMember(extra, "Hall|Deep|Extra", true, false);
    ModelAttributes* model = new ModelAttributes();
    LevelCast()->AddMember(model, "Hall|Model", true, false);
    // "Hallway" begins with the letters of "Hall" but is not below it, so a plain prefix match
    // would wrongly take this probe in. Its far box would then also show in the sector's bounds.
    ProbeObject* elsewhere = new ProbeObject(nullptr, AABB(Vector3(50, 0, 0), Vector3(60, 1, 1)));
    LevelCast()->AddMember(elsewhere, "Hallway|Probe", true, false);

    std::vector<ModelAttributes*> models;
    hall->ParseChildren(models);
    EXPECT_EQ(models, std::vector<ModelAttributes*>{model});
    EXPECT_EQ(hall->GetSectorObjects(), (std::vector<SectorObject*>{probes["Hall"], extra}));
    EXPECT_EQ(probes["Hall"]->GetSector(), hall);
    EXPECT_EQ(elsewhere->GetSector(), nullptr);
    EXPECT_EQ(hall->boundingBox.minVertex, Vector3(-5, 0, 0));
    EXPECT_EQ(hall->boundingBox.maxVertex, Vector3(10, 2, 10));

    // Parsed again: the same objects, once each.
    models.clear();
    hall->ParseChildren(models);
    EXPECT_EQ(hall->GetSectorObjects(), (std::vector<SectorObject*>{probes["Hall"], extra}));
    EXPECT_EQ(hall->GetChildren().size(), 2u);
}

TEST_F(SectorTest, ASectorWithoutObjectsIsDrawnFromTheFirstUpdateAfterLoad)
{
    Sector* empty = new Sector();
    LevelCast()->AddMember(empty, "Empty", true, false);
    std::vector<ModelAttributes*> models;
    empty->ParseChildren(models);
    // With no objects there is nothing to wait for, so the data count as ready even before the
    // load.
    EXPECT_TRUE(empty->IsDataReady());
    empty->Load(true);
    // Even so, Load itself does not switch the sector on; that is left to the next Update.
    EXPECT_FALSE(empty->IsLoaded());
    EXPECT_TRUE(empty->IsRequested());
    empty->Update(0.1f);
    EXPECT_TRUE(empty->IsLoaded());
}

TEST_F(SectorTest, LoadingTwiceRequestsTheObjectsOnce)
{
    Sector* hall = AddSector("Hall", AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    FinishSettings();
    hall->Load(true);
    hall->Load(true);
    // The probe counts calls, so a request passed on twice would show as 2. The second Unload
    // likewise finds nothing left to release.
    EXPECT_EQ(probes["Hall"]->loadCalls.load(), 1);
    hall->Unload();
    hall->Unload();
    EXPECT_EQ(probes["Hall"]->unloadCalls.load(), 1);
}

TEST_F(SectorTest, ASectorIsDrawnOnlyOnceItsDataAreReadyAndItsChildrenRunOnlyThen)
{
    Sector* hall = AddSector("Hall", AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    FinishSettings();
    ProbeObject* probe = probes["Hall"];
    probe->dataReady = false;
    hall->Load(true);
    hall->Update(0.1f);
    hall->Render();
    EXPECT_FALSE(hall->IsLoaded());
    EXPECT_EQ(probe->updates, 0);
    EXPECT_EQ(probe->renders, 0);
    probe->dataReady = true;
    hall->Update(0.1f); // the data are ready: drawn from here on
    EXPECT_TRUE(hall->IsLoaded());
    // Of the three updates only this one reaches the probe: the first finds the data missing, and
    // the second merely switches the sector on.
    hall->Update(0.1f);
    hall->Render();
    EXPECT_EQ(probe->updates, 1);
    EXPECT_EQ(probe->renders, 1);
}

TEST_F(SectorTest, UnloadingWhileALoadIsPendingHidesTheSectorAtOnceAndForGood)
{
    Sector* hall = AddSector("Hall", AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    FinishSettings();
    ProbeObject* probe = probes["Hall"];
    probe->dataReady = false;
    hall->Load(true);
    hall->Unload();
    EXPECT_FALSE(hall->IsLoaded());
    // The sector is hidden at once, but the change stays pending until the next Update settles it.
    EXPECT_TRUE(hall->IsChangePending());
    // The data of the cancelled load become ready only now. The update must clear the pending
    // change without showing the sector.
    probe->dataReady = true;
    hall->Update(0.1f);
    EXPECT_FALSE(hall->IsLoaded());
    EXPECT_FALSE(hall->IsChangePending());

    // A loaded sector also disappears the moment it is unloaded.
    hall->Load(true);
    hall->Update(0.1f);
    ASSERT_TRUE(hall->IsLoaded());
    hall->Unload();
    EXPECT_FALSE(hall->IsLoaded());
}

TEST_F(SectorTest, ReadinessOfDataAndTexturesNeedsEveryObject)
{
    Sector* hall = AddSector("Hall", AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    ProbeObject* second = new ProbeObject(nullptr, AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    LevelCast()->AddMember(second, "Hall|Second", true, false);
    FinishSettings();
    // Data and textures are asked for separately: one object without its textures fails only the
    // texture check, and the data check fails once its data are missing too.
    second->texturesReady = false;
    EXPECT_TRUE(hall->IsDataReady());
    EXPECT_FALSE(hall->AreTexturesReady());
    second->dataReady = false;
    EXPECT_FALSE(hall->IsDataReady());
}

TEST_F(SectorTest, DeletingAnObjectTakesItOutOfItsSector)
{
    Sector* hall = AddSector("Hall", AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    FinishSettings();
    ProbeObject* probe = probes["Hall"];
    // The object leaves the cast before it is deleted, so that the cast keeps no pointer to freed
    // memory. The sector's two lists must not keep one either.
    LevelCast()->RemoveMember(probe);
    delete probe;
    EXPECT_TRUE(hall->GetSectorObjects().empty());
    EXPECT_TRUE(hall->GetChildren().empty());

    // Of two, the other stays in both lists.
    ProbeObject* first = new ProbeObject(nullptr, AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    LevelCast()->AddMember(first, "Hall|First", true, false);
    ProbeObject* second = new ProbeObject(nullptr, AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    LevelCast()->AddMember(second, "Hall|Second", true, false);
    std::vector<ModelAttributes*> models;
    // The settings were finished before these two objects were added, so the sector has to be
    // parsed again to find them.
    hall->ParseChildren(models);
    ASSERT_EQ(hall->GetSectorObjects().size(), 2u);
    LevelCast()->RemoveMember(second);
    delete second;
    EXPECT_EQ(hall->GetSectorObjects(), std::vector<SectorObject*>{first});
    ASSERT_EQ(hall->GetChildren().size(), 1u);
    EXPECT_EQ(hall->GetChildren()[0], static_cast<RenderObject*>(first));
}

TEST_F(SectorTest, TheMostDetailedMemberOfALodGroupIsItsLod0Sector)
{
    // A sector that has not been through the level's grouping has no LOD 0 sector yet.
    const Sector unsorted;
    EXPECT_EQ(unsorted.lod0Sector, nullptr);
    Sector* alone = AddSector("Hall", AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    Sector* near = AddSector("Tower_L0", AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    Sector* far = AddSector("Tower_L1", AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    Sector* farther = AddSector("Tower_L2", AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    // Adds a model to a sector's branch of the cast with the near and far distances of one LOD
    // step.
    auto lodModel = [this](const char* name, float nearDist, float farDist)
    {
        ModelAttributes* model = new ModelAttributes();
        model->visibilityFlag = BaseAttributes::VF_VISIBLE_LOD;
        model->originalLodMinDist = nearDist;
        model->originalLodMaxDist = farDist;
        LevelCast()->AddMember(model, name, true, false);
    };
    // The steps join up: each far distance is the next near distance, 50 to 100, 100 to 300, then
    // 300 and beyond.
    lodModel("Tower_L0|Model", 50.0f, 100.0f);
    lodModel("Tower_L1|Model", 100.0f, 300.0f);
    lodModel("Tower_L2|Model", 300.0f, -1.0f);
    // The models have to be in the cast before this point for their distances to count in the
    // grouping.
    FinishSettings();

    // A sector outside any group is its own LOD 0 sector, so after grouping the pointer is not
    // null here either.
    EXPECT_EQ(alone->lod0Sector, alone);
    std::vector<Level::LodItem> group;
    // Asked for through the middle sector, the group still has all three members, with the
    // farthest one last.
    level->GetLodGroup(far, group);
    ASSERT_EQ(group.size(), 3u);
    EXPECT_FLOAT_EQ(group[2].maxDist, 3.40282347e38f); // a negative far distance is unbounded
    // The smallest near distance wins.
    EXPECT_EQ(near->lod0Sector, near);
    EXPECT_EQ(far->lod0Sector, near);
    EXPECT_EQ(farther->lod0Sector, near);
}

} // namespace
