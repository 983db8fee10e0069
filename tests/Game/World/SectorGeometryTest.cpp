/*
 * Takes a sector geometry from its settings text through loading, attribute creation, updating,
 * drawing and unloading, using a small model file built in memory. The fixture starts a level and
 * puts that file on the test disc. ReadGeometry parses written settings into the level's cast, and
 * LoadModel reads the model at once, so most tests need no waiting. Results are read from the
 * geometry itself and from the call counters of its streaming model.
 */
#include "Game/World/SectorGeometry.h"

#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Graphics/3d/MaterialAttributes.h"
#include "Library/Graphics/3d/MaterialAttributesManager.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Quaternion.h"
#include "tests/Game/World/WorldTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Library/Streaming/StreamingTestSupport.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/GimgWriter.h"
#include "tools/Builders/LevelSettingsWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using SerializationTest::StringFile;

class SectorGeometryTest : public WorldTest::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        StartLevel();
        PutHall();
    }

    // The hall's model file: one model "Hall" of one quad "Rock" 2 high,
    // drawn with the material "Granite".
    void PutHall()
    {
        GimgFileDesc file;
        file.materials.push_back({"Granite", {}});
        GimgModelDesc model{"Hall", {GimgWriter::Quad("Rock", Vector3(-1, 0, -1), 2.0f, true, false)}};
        // Lifting one corner of the flat quad to y = 2 gives the model a height, which the
        // bounding box check relies on later.
        model.meshes[0].positions[2].y = 2.0f;
        file.models.push_back(model);
        const std::vector<uint8_t> bytes = GimgWriter::Write(file);
        hallFileSize = static_cast<unsigned>(bytes.size());
        // Lower case, platform folder and gimg ending: this is the form that the settings path
        // "<CP>/Level001/Hall.gmdl" is turned into, so both must be changed together.
        PutOnDisc("data/wii/level001/hall.gimg", bytes);
    }

    // A geometry read from the level files into the cast "Level".
    SectorGeometry* ReadGeometry(const char* name, const char* file, const char* textures,
                                 bool enabled = true)
    {
        // Goes the way of real settings: the text is written, parsed into the level's cast with a
        // creator that makes the object, and the result is looked up by name. Gives null if the
        // cast has no such member or if it is not a sector geometry.
        LevelSettingsWriter writer;
        writer.SectorGeometry(name, file, textures, enabled);
        StringFile text(writer.Text());
        WorldTest::ElementCreator creator;
        AsciiSerializer::ParseOpenFile(&text, "geometry.txt", LevelCast(), &creator, nullptr);
        CastMember* member = LevelCast()->FindMember(name, 0);
        return member != nullptr ? dynamic_cast<SectorGeometry*>(member->object) : nullptr;
    }

    // The geometry's model read at once from the disc (its material has no
    // textures to wait for).
    StreamingModel* LoadModel(SectorGeometry* geometry)
    {
        // False asks for the load at once; the tests that pass true leave the model to be
        // streamed.
        geometry->Load(false);
        return geometry->GetStreamingModel();
    }

    unsigned hallFileSize = 0;
};

TEST_F(SectorGeometryTest, AGeometryWithoutAModelPathIsReadyAtOnce)
{
    SectorGeometry* geometry = ReadGeometry("Hall|Geo", "", "");
    ASSERT_NE(geometry, nullptr);
    // With no model there is nothing that could arrive later, so the load has to count as finished
    // at once. Otherwise whoever waits for this geometry would wait forever.
    geometry->Load(true);
    EXPECT_TRUE(geometry->IsLoaded());
    EXPECT_EQ(geometry->GetStreamingModel(), nullptr);
    EXPECT_TRUE(geometry->IsDataReady());
    EXPECT_TRUE(geometry->AreTexturesReady());
    EXPECT_TRUE(geometry->IsReady());
    geometry->Update(0.1f); // nothing to update, and no model to touch
    EXPECT_EQ(geometry->GetStreamingModel(), nullptr);
}

TEST_F(SectorGeometryTest, PathsMoveToThePlatformFolderAndTheGimgForm)
{
    SectorGeometry* geometry = ReadGeometry("Hall|Geo", "<CP>/Level001/Hall.gmdl", "<CP>/Level001/Rock");
    ASSERT_NE(geometry, nullptr);
    // Three changes are checked together: the folder prefix becomes the platform's, the letters
    // become lower case and the ending changes from gmdl to gimg.
    EXPECT_STREQ(geometry->GetGimgFile().GetString().c_str(), "data/wii/level001/hall.gimg");
    EXPECT_TRUE(geometry->GetCommonFile().IsEmpty()); // only the path ids stay
    // The texture folder keeps its prefix and its case, unlike the model path, and gains the
    // closing slash.
    EXPECT_STREQ(geometry->GetTextureDirectory().c_str(), "<CP>/Level001/Rock/");
}

TEST_F(SectorGeometryTest, TheLevelDefaultTextureFolderIsNotKeptAndIsUsedForLoading)
{
    // The folder is written with a lower case prefix and backslashes, which must not keep it from
    // being recognised as the level's default.
    SectorGeometry* geometry =
        ReadGeometry("Hall|Geo", "<CP>/Level001/Hall.gmdl", "<cp>\\level001\\textures\\");
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(geometry->GetTextureDirectory().IsEmpty());
    geometry->Load(false);
    ASSERT_NE(geometry->GetStreamingModel(), nullptr);
    // The geometry's own folder is empty, so the path given to the model has to come from the
    // level.
    EXPECT_STREQ(geometry->GetStreamingModel()->texturePath.c_str(), level->defaultTexturePath.c_str());
}

TEST_F(SectorGeometryTest, TheMemoryNeededIsTheModelFilesLengthAndAMissingFileIsReported)
{
    SectorGeometry* hall = ReadGeometry("Hall|Geo", "<CP>/Level001/Hall.gmdl", "");
    ASSERT_NE(hall, nullptr);
    ASSERT_GT(hallFileSize, 0u);
    // The capture starts after the settings are read, so it counts only what the memory queries
    // report.
    ScopedReportCapture reports;
    EXPECT_EQ(hall->GetRequiredMemory(false), hallFileSize);
    EXPECT_EQ(reports.Count(), 0);

    // No cellar file was put on the disc. The settings still read normally; the gap shows only
    // when the size is asked for, as 0 with an error.
    SectorGeometry* cellar = ReadGeometry("Cellar|Geo", "<CP>/Level001/Cellar.gmdl", "");
    ASSERT_NE(cellar, nullptr);
    EXPECT_EQ(cellar->GetRequiredMemory(false), 0u);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "No geometry file found"));
}

TEST_F(SectorGeometryTest, TheLoadingParametersSetBeforeALoadGoToTheModelsRequest)
{
    SectorGeometry* geometry = ReadGeometry("Hall|Geo", "<CP>/Level001/Hall.gmdl", "");
    ASSERT_NE(geometry, nullptr);
    // No model exists yet, so the geometry has to keep these three values until Load makes one.
    geometry->SetLoadingParams(REQUEST_PRIORITY_LOW, 3, 5u);
    geometry->Load(false);
    StreamingModel* model = geometry->GetStreamingModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->priority, REQUEST_PRIORITY_LOW);
    EXPECT_EQ(model->heapId, 3);
    EXPECT_EQ(model->memAction, 5u);
    // Changed while loaded: handed on at once.
    geometry->SetLoadingParams(REQUEST_PRIORITY_NORMAL, 6, 9u);
    EXPECT_EQ(model->priority, REQUEST_PRIORITY_NORMAL);
    EXPECT_EQ(model->heapId, 6);
    EXPECT_EQ(model->memAction, 9u);
}

TEST_F(SectorGeometryTest, PathsThatLeaveTheDataRootAreIgnored)
{
    ScopedReportCapture reports;
    SectorGeometry* geometry = ReadGeometry("Hall|Geo", "../../secret/Hall.gmdl", "/tmp/textures");
    ASSERT_NE(geometry, nullptr);
    // One error for each path: the first climbs out with "..", the second is absolute.
    EXPECT_EQ(reports.Count(ReportLevel::Error), 2);
    EXPECT_TRUE(geometry->GetGimgFile().IsEmpty());
    EXPECT_TRUE(geometry->GetTextureDirectory().IsEmpty());
    // With its path dropped, the geometry acts like one without a model file, and the load makes
    // no model.
    geometry->Load(false);
    EXPECT_EQ(geometry->GetStreamingModel(), nullptr);
}

TEST_F(SectorGeometryTest, TheModelsDataMakeNamedAttributesAndTheOnLoadedCallbackRunsOnce)
{
    SectorGeometry* geometry = ReadGeometry("Hall|Geo", "<CP>/Level001/Hall.gmdl", "");
    struct Counter
    {
        int calls = 0;
        void Loaded() { ++calls; }
    } counter;
    // The delegate is bound to a local object, so the updates that may call it have to run inside
    // this test body.
    geometry->SetOnLoaded(Delegate<void, void>(&counter, &Counter::Loaded));
    StreamingModel* model = LoadModel(geometry);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(geometry->IsDataReady());

    ASSERT_EQ(geometry->GetMeshAttributes().size(), 1u);
    // Names are built from the geometry, the model and the mesh, joined by bars: "Hall|Geo" +
    // "Hall" + "Rock". The material's name adds "Granite" to that. Since they start with the
    // geometry's name, the attributes lie below it in the cast.
    EXPECT_STREQ(geometry->GetMeshAttributes()[0]->GetName(), "Hall|Geo|Hall|Rock");
    ASSERT_EQ(geometry->GetMaterialAttributes().size(), 1u);
    EXPECT_STREQ(geometry->GetMaterialAttributes()[0]->GetName(), "Hall|Geo|Hall|Rock|Granite");
    EXPECT_NE(LevelCast()->FindMember("Hall|Geo|Hall|Rock", 0), nullptr);
    EXPECT_FLOAT_EQ(geometry->GetBoundingBox().maxVertex.y, 2.0f);

    // The second update runs with the geometry still ready, which is where a callback not limited
    // to the first ready frame would show as a count of 2.
    geometry->Update(0.1f);
    geometry->Update(0.1f);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_TRUE(geometry->IsReadyFromUpdate());
    EXPECT_EQ(model->dataIsReadyCalls, 2);
    geometry->Render();
    EXPECT_EQ(model->renderCalls, 1);
}

TEST_F(SectorGeometryTest, OnTheFirstReadyFrameTheCallbackRunsBeforeTheModelIsUpdated)
{
    SectorGeometry* geometry = ReadGeometry("Hall|Geo", "<CP>/Level001/Hall.gmdl", "");
    struct Watcher
    {
        SectorGeometry* geometry = nullptr;
        // Starts at -1 so that a callback that never ran differs from one that ran before the
        // model's first update and saw 0.
        int updatesSeen = -1;
        void Loaded() { updatesSeen = geometry->GetStreamingModel()->updateCalls; }
    } watcher{geometry};
    geometry->SetOnLoaded(Delegate<void, void>(&watcher, &Watcher::Loaded));
    StreamingModel* model = LoadModel(geometry);
    ASSERT_NE(model, nullptr);
    geometry->Update(0.1f);
    EXPECT_EQ(watcher.updatesSeen, 0);
    EXPECT_EQ(model->updateCalls, 1);
    EXPECT_TRUE(geometry->IsReadyFromUpdate());
}

TEST_F(SectorGeometryTest, UnloadingWhileStreamingReleasesTheModelAndALaterLoadAsksAgain)
{
    SectorGeometry* geometry = ReadGeometry("Hall|Geo", "<CP>/Level001/Hall.gmdl", "");
    StreamingTest::ResourceManagerScope resources;
    // Unlike LoadModel, this streams, so the unload below comes while the request may still be
    // under way.
    geometry->Load(true);
    ASSERT_NE(geometry->GetStreamingModel(), nullptr);
    EXPECT_EQ(StreamingModelManager::Instance().GetModelCount(), 1u);
    geometry->Unload();
    // The geometry drops its pointer at once, though the manager may list the model for a while
    // longer.
    EXPECT_EQ(geometry->GetStreamingModel(), nullptr);
    EXPECT_FALSE(geometry->IsLoaded());
    // The released model goes (unlisted) once the resource manager lets go of it too.
    EXPECT_TRUE(StreamingTest::WaitUntil(
        []
        {
            // The manager is updated by hand on each try, since how many rounds it takes to let go
            // of the model is not fixed.
            ResourceManager::Instance().Update();
            return StreamingModelManager::Instance().GetModelCount() == 0;
        }));

    geometry->Load(true);
    EXPECT_NE(geometry->GetStreamingModel(), nullptr);
    // The list was empty before this load, so a count of 1 means that a new model was made.
    EXPECT_EQ(StreamingModelManager::Instance().GetModelCount(), 1u);
}

TEST_F(SectorGeometryTest, UnloadingUnbindsTheAttributesButKeepsThem)
{
    SectorGeometry* geometry = ReadGeometry("Hall|Geo", "<CP>/Level001/Hall.gmdl", "");
    LoadModel(geometry);
    // Both pointers are taken before the unload, to show afterwards that the same objects are
    // found again and not new ones.
    MeshAttributes* mesh = geometry->GetMeshAttributes()[0];
    MaterialAttributes* materialAttributes = geometry->GetMaterialAttributes()[0];
    ASSERT_NE(mesh->GetMesh(), nullptr);
    geometry->Unload();
    // The mesh and the material belong to the model that is being released, so attributes that
    // kept pointing at them would be left with stale pointers.
    EXPECT_EQ(mesh->GetMesh(), nullptr);
    EXPECT_EQ(materialAttributes->GetMaterial(), nullptr);
    EXPECT_EQ(geometry->GetMeshAttributes().size(), 1u);
    // Looked for again, they are found below the geometry in its cast.
    geometry->ParseChildren();
    // Still 1 and not 2: looking for the children again must not list the same attributes twice.
    ASSERT_EQ(geometry->GetMeshAttributes().size(), 1u);
    EXPECT_EQ(geometry->GetMeshAttributes()[0], mesh);
    ASSERT_EQ(geometry->GetMaterialAttributes().size(), 1u);
    EXPECT_EQ(geometry->GetMaterialAttributes()[0], materialAttributes);
}

TEST_F(SectorGeometryTest, OnlyASharedGeometryHandsItsPlaceToItsAttributes)
{
    SectorGeometry* geometry = ReadGeometry("Hall|Geo", "<CP>/Level001/Hall.gmdl", "");
    LoadModel(geometry);
    ASSERT_EQ(geometry->GetMeshAttributes().size(), 1u);
    MeshAttributes* mesh = geometry->GetMeshAttributes()[0];
    MaterialAttributes* material = geometry->GetMaterialAttributes()[0];
    geometry->SetPosition(Vector3(1, 2, 3));
    geometry->SetRotation(Quaternion(Matrix3::CreateRotationY(0.5f)));
    // A geometry that is not shared moves without giving its attributes a transform, so the
    // pointer stays null.
    EXPECT_EQ(mesh->transform, nullptr);
    EXPECT_EQ(material->transform, nullptr);

    // The flag is set only after the first move. The setters called from here on hand the place
    // over, so the values differ from the earlier ones.
    geometry->isShared = true;
    geometry->SetPosition(Vector3(-4, 5, 6));
    geometry->SetRotation(Quaternion(Matrix3::CreateRotationY(0.75f)));
    // The casts give both pointers one common type, which the braced list needs.
    for (BaseAttributes* attributes :
         {static_cast<BaseAttributes*>(mesh), static_cast<BaseAttributes*>(material)})
    {
        ASSERT_NE(attributes->transform, nullptr);
        EXPECT_EQ(attributes->transform->matrix.GetTranslation(), Vector3(-4, 5, 6));
        EXPECT_TRUE(attributes->transform->matrix.GetDir().Equals(geometry->GetMatrix().GetDir(), 1e-6f));
        // Turning by an angle a about Y gives a direction with x = sin(a). For 0.75 that is about
        // 0.682, while the earlier turn of 0.5 would leave about 0.479.
        EXPECT_NEAR(attributes->transform->matrix.GetDir().x, std::sin(0.75f), 1e-5f);
    }
}

TEST_F(SectorGeometryTest, ScalingASharedGeometryScalesItsSphereByTheXScaleOnly)
{
    SectorGeometry geometry;
    geometry.isShared = true;
    geometry.SetBoundingSphere(Sphere(Vector3(1, 0, 0), 3.0f));
    // With an x scale of 2 the radius goes from 3 to 6 and the centre from (1, 0, 0) to (2, 0, 0).
    geometry.SetScale(Vector3(2.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(geometry.GetBoundingSphere().radius, 6.0f);
    EXPECT_EQ(geometry.GetBoundingSphere().position, Vector3(2, 0, 0));
    // Each scale applies to the sphere as it was set, not to the last result: an x scale of 1
    // gives 3 again, where scaling the scaled sphere would leave 6. The y and z scales of 5 have
    // no effect.
    geometry.SetScale(Vector3(1.0f, 5.0f, 5.0f));
    EXPECT_FLOAT_EQ(geometry.GetBoundingSphere().radius, 3.0f);
}

TEST_F(SectorGeometryTest, ADisabledGeometryLoadsAndReportsButIsNeitherUpdatedNorDrawn)
{
    SectorGeometry* geometry = ReadGeometry("Hall|Geo", "<CP>/Level001/Hall.gmdl", "", false);
    ASSERT_NE(geometry, nullptr);
    EXPECT_FALSE(geometry->enabled);
    StreamingModel* model = LoadModel(geometry);
    ASSERT_NE(model, nullptr);
    // Being disabled must not hold back readiness, or a wait for this geometry would never end.
    EXPECT_TRUE(geometry->IsReady());
    geometry->Update(0.1f);
    geometry->Render();
    EXPECT_EQ(model->updateCalls, 0);
    EXPECT_EQ(model->renderCalls, 0);
}

TEST_F(SectorGeometryTest, ALateNoticeAfterAnUnloadBringsNothingBack)
{
    SectorGeometry* geometry = ReadGeometry("Hall|Geo", "<CP>/Level001/Hall.gmdl", "");
    StreamingModel* model = LoadModel(geometry);
    ASSERT_NE(model, nullptr);
    // This reference keeps the model alive past Unload, so that the pointer passed to the notice
    // below is still valid.
    model->AddReference(); // someone else still holds it
    geometry->Unload();
    // Counted after the unload, so a difference later can only come from the notice.
    const size_t attributes = geometry->GetMeshAttributes().size();
    // Called by hand to stand for a model whose data arrive after the geometry has let go of it.
    // The geometry must neither take the model back nor bind its meshes again.
    geometry->OnMemoryInterpreted(model);
    EXPECT_EQ(geometry->GetStreamingModel(), nullptr);
    EXPECT_EQ(geometry->GetMeshAttributes().size(), attributes);
    EXPECT_EQ(geometry->GetMeshAttributes()[0]->GetMesh(), nullptr);
    model->RemoveReference();
}

} // namespace
