// The sky dome: layers found by name in any case (two layers may share a
// mesh), each turning at its own speed, drawn outer opaque and middle and
// inner blended without depth, with a projection of its own, around the
// camera; an empty file name builds nothing, and the states stay balanced.
#include "Game/GameElements/SkyDome.h"
#include "Library/Debug/RunAccount.h"

#include "Game/Assets/AssetManager.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/GameElements/AmbientModels.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/AnimationDisc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using R = RenderStates;

// A layer that notes the states and matrices it is drawn with.
class SkyRecordingMesh : public Mesh
{
public:
    // A copy of what was in force during one draw. It has to be taken inside the draw, because the
    // dome puts the states and matrices back before Render returns and nothing could be read
    // afterwards.
    struct Draw
    {
        std::string layer;
        unsigned alphaBlending;
        unsigned zTest;
        unsigned zWrite;
        unsigned fog;
        unsigned lighting;
        Matrix4 world;
        Matrix4 view;
        Matrix4 projection;
        // Culling, alpha test, then the combiner: stage 0 colour op and
        // argument, alpha op and argument, stage 1 colour and alpha ops.
        unsigned stages[8];
    };
    // The list is held by reference and shared by the three layers, so the order of its entries is
    // the order of drawing. It must outlive the meshes.
    SkyRecordingMesh(std::string name_, std::vector<Draw>& draws_) : name(std::move(name_)), draws(draws_) {}
    // Draws nothing and ignores the technique. The braces fill Draw by position, so the values
    // must stay in the order of its fields, and the last eight in the order the tests expect of
    // stages.
    void Render(Technique*) override
    {
        const GraphicsManager& graphics = GraphicsManager::Instance();
        draws.push_back({name, RenderStatesCache::Get(R::ALPHA_BLENDING), RenderStatesCache::Get(R::ZTEST),
                         RenderStatesCache::Get(R::ZWRITE), RenderStatesCache::Get(R::FOG), RenderStatesCache::Get(R::LIGHTING),
                         graphics.GetMatrix(MATRIXSTACK_WORLD), graphics.GetMatrix(MATRIXSTACK_VIEW),
                         graphics.GetMatrix(MATRIXSTACK_PROJECTION),
                         {RenderStatesCache::Get(R::CULLING), RenderStatesCache::Get(R::ALPHA_TEST),
                          RenderStatesCache::Get(R::COMBINER_COLOROP, 0), RenderStatesCache::Get(R::COMBINER_COLORARG1, 0),
                          RenderStatesCache::Get(R::COMBINER_ALPHAOP, 0), RenderStatesCache::Get(R::COMBINER_ALPHAARG1, 0),
                          RenderStatesCache::Get(R::COMBINER_COLOROP, 1), RenderStatesCache::Get(R::COMBINER_ALPHAOP, 1)}});
    }

    std::string name;
    std::vector<Draw>& draws;
};

class SkyDomeTest : public ::testing::Test
{
protected:
    // Puts the model where the dome's file name will look for it and makes a camera of its own the
    // active one. The depth of each matrix stack is noted last, as the level to which drawing must
    // return.
    SkyDomeTest()
    {
        disc.Put("Data/Common/Sky/Meshes/skydome.gr2", AmbientModels::SkyDome());
        camera = std::make_unique<Camera>();
        camera->SetProjectionController(&perspective);
        CameraManager::Instance().AddCamera(camera.get(), String("SkyTestCamera"));
        CameraManager::Instance().PushCameraAndSetActive(camera.get(), false, 0.0f, 10, 0.0f);
        PlaceCamera(Vector3(0, 2, 0), Vector3(0, 0, 1));
        GraphicsManager& graphics = GraphicsManager::Instance();
        for (int stack = 0; stack < MATRIXSTACK_COUNT; ++stack)
            depth[stack] = graphics.GetStack(static_cast<MatrixStack>(stack)).size();
    }
    // The manager has to let go of the camera before the member that owns it is destroyed, which
    // happens after this body. The Reset keeps the next test from starting with this one's
    // cameras.
    ~SkyDomeTest() override
    {
        CameraManager::Instance().RemoveCamera(camera.get());
        CameraManager::Instance().Reset();
    }
    // The view goes both to the camera and to the current view matrix, so the two agree whichever
    // of them the drawing reads.
    void PlaceCamera(const Vector3& at, const Vector3& direction)
    {
        Matrix4 view;
        view.BuildLookDir(at, direction, Vector3::Y_AXIS);
        camera->SetViewMatrix(view);
        GraphicsManager::Instance().SetMatrix(view, MATRIXSTACK_VIEW);
    }
    // Sets recording meshes straight into the layers, without Create, so drawing can be tested
    // with no file name and no model.
    void RecordLayers(SkyDome& dome)
    {
        dome.outerSkydome = new SkyRecordingMesh("outer", draws);
        dome.middleSkydome = new SkyRecordingMesh("middle", draws);
        dome.innerSkydome = new SkyRecordingMesh("inner", draws);
    }
    // Checks that each matrix stack is as deep as at the fixture's start and that no saved render
    // state is left over. A push without its pop during drawing would show up here.
    void ExpectBalanced()
    {
        const GraphicsManager& graphics = GraphicsManager::Instance();
        for (int stack = 0; stack < MATRIXSTACK_COUNT; ++stack)
            EXPECT_EQ(graphics.GetStack(static_cast<MatrixStack>(stack)).size(), depth[stack]) << stack;
        EXPECT_EQ(RenderStatesStack::GetDepth(), 0);
    }

    AnimationDisc disc;
    // The near and far planes of 0.5 and 100 differ on purpose from the sky's 2 and 15000, so a
    // sky drawn with the scene's own projection would be noticed.
    PerspectiveController perspective{Math::PI / 4.0f, 4.0f / 3.0f, 0.5f, 100.0f};
    std::unique_ptr<Camera> camera;
    std::vector<SkyRecordingMesh::Draw> draws;
    size_t depth[MATRIXSTACK_COUNT] = {};
};

TEST_F(SkyDomeTest, LayerNamesMatchInAnyCaseAndTwoLayersMayShareAMesh)
{
    SkyDome dome;
    // The <CP> prefix stands for Data/Common here: the fixture put the model at
    // Data/Common/Sky/Meshes/skydome.gr2.
    dome.filename = "<CP>/Sky/Meshes/skydome.gr2";
    dome.outerMeshName = "sky_outer";
    dome.middleMeshName = "SKY_MIDDLE";
    // The middle and inner names differ just in case and so pick the same mesh of the file. The
    // two layers must still be separate objects.
    dome.innerMeshName = "Sky_Middle";
    dome.Create();
    ASSERT_NE(dome.outerSkydome, nullptr);
    ASSERT_NE(dome.middleSkydome, nullptr);
    ASSERT_NE(dome.innerSkydome, nullptr);
    EXPECT_NE(dome.middleSkydome, dome.innerSkydome) << "each layer has its own mesh";
    EXPECT_EQ(dome.outerSkydome->GetBatchCount(), 1u);

    dome.innerMeshName = "Sky_Nowhere";
    // The old layers are dropped before building anew, so an empty inner layer comes from the
    // unmatched name while the middle one is found again.
    dome.Destroy();
    dome.Create();
    EXPECT_EQ(dome.innerSkydome, nullptr) << "a name matching no mesh leaves the layer empty";
    EXPECT_NE(dome.middleSkydome, nullptr);
}

// The run's account names the layer each setting built, "none" for a name
// that matched no mesh.
TEST_F(SkyDomeTest, TheAccountNotesTheMeshEachLayerWasBuiltFrom)
{
    // The account is shared by the whole run, so it is emptied and switched on before Create,
    // which makes the note, and switched off and emptied again at the end.
    RunAccount::Instance().Reset();
    RunAccount::Instance().Enable(true);
    SkyDome dome;
    dome.filename = "<CP>/Sky/Meshes/skydome.gr2";
    dome.outerMeshName = "sky_outer";
    dome.middleMeshName = "Sky_Inner";
    dome.innerMeshName = "Sky_Nowhere";
    dome.Create();
    std::string note;
    // Looks for the note by its first nine characters, the length of "sky dome " with its space,
    // and keeps the last match. The names in it are spelled as in the settings, and the unmatched
    // one becomes "none".
    for (const RunAccount::Event& event : RunAccount::Instance().GetEvents())
        if (event.what.compare(0, 9, "sky dome ") == 0)
            note = event.what;
    EXPECT_EQ(note, "sky dome <CP>/Sky/Meshes/skydome.gr2: outer sky_outer, middle Sky_Inner, inner none");
    RunAccount::Instance().Enable(false);
    RunAccount::Instance().Reset();
}

TEST_F(SkyDomeTest, ReadingTheSettingsRebuildsTheLayersAndLevelExitEmptiesThem)
{
    SkyDome source;
    source.filename = "<CP>/Sky/Meshes/skydome.gr2";
    source.outerMeshName = "Sky_Outer";
    source.nearClip = 3.0f;
    SerializationTest::StringFile file;
    {
        AsciiSerializer writer(&file, true);
        source.Serialize(&writer, "Sky dome");
    }
    SerializationTest::StringFile readFrom(file.text);
    AsciiSerializer reader(&readFrom, false);
    SkyDome dome;
    // Reading alone must build the layers: the test doesn't call Create. The source named no
    // middle mesh, so that layer stays empty although the file holds one.
    dome.Serialize(&reader, "Sky dome");
    EXPECT_NE(dome.outerSkydome, nullptr);
    EXPECT_EQ(dome.middleSkydome, nullptr);
    EXPECT_FLOAT_EQ(dome.nearClip, 3.0f);
    // Leaving the level drops the built layers and the names as well, so nothing remains from
    // which the old sky could be built again.
    dome.OnLevelExit();
    EXPECT_EQ(dome.outerSkydome, nullptr);
    EXPECT_TRUE(dome.filename.IsEmpty());
    EXPECT_TRUE(dome.outerMeshName.IsEmpty());
}

TEST_F(SkyDomeTest, ASpeedOnXTurnsOnlyTheOuterLayer)
{
    SkyDome dome;
    dome.beginningRotation = Vector3(0.5f, 0.25f, 0.0f);
    // X belongs to the outer layer, Y to the middle and Z to the inner. Ten updates of 0.5 s at
    // 0.1 a second add 0.5 to the outer layer's starting 0.5, and the other two stay at their own
    // starting yaws.
    dome.rotationSpeed = Vector3(0.1f, 0.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
        dome.Update(0.5f);
    EXPECT_NEAR(dome.GetLayerYaw(SkyDome::LAYER_OUTER), 0.5f + 0.5f, 1e-5f) << "0.1 a second for 5 s";
    EXPECT_FLOAT_EQ(dome.GetLayerYaw(SkyDome::LAYER_MIDDLE), 0.25f);
    EXPECT_FLOAT_EQ(dome.GetLayerYaw(SkyDome::LAYER_INNER), 0.0f);
}

// Each layer turns by its own component of the speed and is drawn scaled,
// turned by its own yaw and moved by the translation.
TEST_F(SkyDomeTest, EachLayerTurnsAtItsOwnSpeedAndIsDrawnAtItsOwnYaw)
{
    SkyDome dome;
    RecordLayers(dome);
    dome.beginningRotation = Vector3(0.5f, 0.25f, -0.5f);
    dome.rotationSpeed = Vector3(0.1f, 0.2f, 0.3f);
    dome.translation = Vector3(1, 2, 3);
    dome.scaling = Vector3(2, 3, 4);
    dome.fogInnerSkydome = false;
    // Four updates of 0.5 s make 2 s, so the speeds of 0.1, 0.2 and 0.3 add 0.2, 0.4 and 0.6. The
    // yaws end at 0.7, 0.65 and 0.1, which are different enough to show a mix-up of layers.
    for (int i = 0; i < 4; ++i)
        dome.Update(0.5f);
    dome.Render();
    ASSERT_EQ(draws.size(), 3u);
    const SkyDome::Layer layers[] = {SkyDome::LAYER_OUTER, SkyDome::LAYER_MIDDLE, SkyDome::LAYER_INNER};
    const float yaws[] = {0.5f + 0.2f, 0.25f + 0.4f, -0.5f + 0.6f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(dome.GetLayerYaw(layers[i]), yaws[i], 1e-5f) << i;
        Matrix4 turn;
        turn.BuildRotationY(yaws[i]);
        // The order of the product counts. The scale differs between X and Z, so scaling after the
        // turn would give another matrix and the comparison would fail.
        const Matrix4 expected =
            Matrix4::CreateScale(Vector3(2, 3, 4)) * turn * Matrix4::CreateTranslation(Vector3(1, 2, 3));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(draws[i].world[r][c], expected[r][c], 1e-5f) << draws[i].layer;
    }
    EXPECT_EQ(draws[1].fog, 1u);
    EXPECT_EQ(draws[2].fog, 0u) << "the inner layer's own switch";
}

TEST_F(SkyDomeTest, TheOuterLayerIsOpaqueTheOthersBlendWithoutDepthAndWithTheSkysOwnProjection)
{
    SkyDome dome;
    RecordLayers(dome);
    dome.fogMiddleSkydome = false;
    // Taken before drawing and compared after it: the sky changes both states while it draws and
    // has to hand them back as it found them.
    const unsigned blendBefore = RenderStatesCache::Get(R::ALPHA_BLENDING);
    const unsigned zTestBefore = RenderStatesCache::Get(R::ZTEST);
    dome.Render();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].layer, "outer");
    EXPECT_EQ(draws[1].layer, "middle");
    EXPECT_EQ(draws[2].layer, "inner");
    EXPECT_EQ(draws[0].alphaBlending, 0u);
    EXPECT_EQ(draws[1].alphaBlending, 1u);
    EXPECT_EQ(draws[2].alphaBlending, 1u);
    EXPECT_EQ(draws[0].fog, 1u);
    EXPECT_EQ(draws[1].fog, 0u);
    Matrix4 expected;
    // The field of view and aspect are the camera's, so the sky matches the scene's perspective,
    // while the near and far planes are the dome's defaults of 2 and 15000.
    expected.BuildPerspective(camera->GetFov(), camera->GetAspect(), 2.0f, 15000.0f, true);
    for (const SkyRecordingMesh::Draw& draw : draws)
    {
        // The outer layer is opaque but, like the other two, neither tests nor writes depth. What
        // is drawn later can therefore cover the sky wherever it stands, and the layers rely on
        // their drawing order alone.
        EXPECT_EQ(draw.zTest, 0u) << draw.layer;
        EXPECT_EQ(draw.zWrite, 0u) << draw.layer;
        EXPECT_EQ(draw.lighting, 0u) << draw.layer;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_FLOAT_EQ(draw.projection[i][j], expected[i][j]) << draw.layer;
    }
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING), blendBefore);
    EXPECT_EQ(RenderStatesCache::Get(R::ZTEST), zTestBefore);
    ExpectBalanced();
}

TEST_F(SkyDomeTest, MovingTheCameraLeavesTheDomeTurningItTurnsIt)
{
    SkyDome dome;
    RecordLayers(dome);
    dome.Render();
    // First the camera just moves, with its direction unchanged, and then it turns on the spot.
    // This separates the two effects.
    PlaceCamera(Vector3(50, 7, -20), Vector3(0, 0, 1));
    dome.Render();
    PlaceCamera(Vector3(50, 7, -20), Vector3(1, 0, 0));
    dome.Render();
    ASSERT_EQ(draws.size(), 9u);
    const Vector3 point(0, 10, 30);
    // Three layers are drawn per Render, so entries 0, 3 and 6 are the outer layer of the three
    // calls. The same point goes through each view: moving must not shift it, while the quarter
    // turn moves it by about 42 units.
    const Vector3 first = draws[0].view * point;
    const Vector3 moved = draws[3].view * point;
    const Vector3 turned = draws[6].view * point;
    EXPECT_NEAR((first - moved).Length(), 0.0f, 1e-4f) << "the dome stays around the eye";
    EXPECT_GT((first - turned).Length(), 1.0f) << "a turn of the camera turns the dome";
    // The view used for the sky has no translation although the camera stands at (50, 7, -20), and
    // this is what keeps the dome centred on the eye.
    EXPECT_NEAR(draws[6].view.GetTranslation().Length(), 0.0f, 1e-5f);
    ExpectBalanced();
}

TEST_F(SkyDomeTest, AnEmptyFileNameBuildsAndDrawsNothingWithTheStatesBalanced)
{
    SkyDome dome;
    // A mesh name without a file must not build a layer. Render then runs with all three layers
    // empty and still has to leave stacks and states balanced.
    dome.outerMeshName = "Sky_Outer";
    dome.Create();
    EXPECT_EQ(dome.outerSkydome, nullptr);
    dome.Render();
    EXPECT_TRUE(draws.empty());
    ExpectBalanced();
}

// Every setting comes back in its own field, and the level's end frees every
// name.
TEST_F(SkyDomeTest, EverySettingReadsBackIntoItsOwnFieldAndTheLevelsEndFreesEveryName)
{
    SkyDome source;
    source.filename = "<CP>/Sky/Meshes/skydome.gr2";
    source.outerMeshName = "Sky_Outer";
    source.middleMeshName = "Sky_Middle";
    source.innerMeshName = "Sky_Inner";
    // The values differ from one field to the next, so two settings read into each other's place
    // would be noticed.
    source.translation = Vector3(1, -2, 3);
    source.beginningRotation = Vector3(0.1f, 0.2f, 0.3f);
    source.rotationSpeed = Vector3(0.01f, 0.02f, 0.03f);
    source.scaling = Vector3(2, 3, 4);
    source.fogOuterSkydome = false;
    source.fogMiddleSkydome = true;
    source.fogInnerSkydome = false;
    source.nearClip = 1.5f;
    source.farClip = 9000.0f;
    SerializationTest::StringFile file;
    {
        AsciiSerializer writer(&file, true);
        source.Serialize(&writer, "Sky dome");
    }
    SkyDome dome;
    // The three fog switches start out opposite to the ones written: true, false, true against
    // false, true, false. One that was not read would keep its starting value and fail.
    dome.fogMiddleSkydome = false;
    dome.fogOuterSkydome = dome.fogInnerSkydome = true;
    SerializationTest::StringFile readFrom(file.text);
    AsciiSerializer reader(&readFrom, false);
    dome.Serialize(&reader, "Sky dome");
    EXPECT_STREQ(dome.filename.c_str(), "<CP>/Sky/Meshes/skydome.gr2");
    EXPECT_STREQ(dome.outerMeshName.c_str(), "Sky_Outer");
    EXPECT_STREQ(dome.middleMeshName.c_str(), "Sky_Middle");
    EXPECT_STREQ(dome.innerMeshName.c_str(), "Sky_Inner");
    EXPECT_EQ(dome.translation, Vector3(1, -2, 3));
    EXPECT_EQ(dome.beginningRotation, Vector3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(dome.rotationSpeed, Vector3(0.01f, 0.02f, 0.03f));
    EXPECT_EQ(dome.scaling, Vector3(2, 3, 4));
    EXPECT_FALSE(dome.fogOuterSkydome);
    EXPECT_TRUE(dome.fogMiddleSkydome);
    EXPECT_FALSE(dome.fogInnerSkydome);
    EXPECT_FLOAT_EQ(dome.nearClip, 1.5f);
    EXPECT_FLOAT_EQ(dome.farClip, 9000.0f);
    dome.OnLevelExit();
    EXPECT_TRUE(dome.filename.IsEmpty());
    EXPECT_TRUE(dome.outerMeshName.IsEmpty());
    EXPECT_TRUE(dome.middleMeshName.IsEmpty());
    EXPECT_TRUE(dome.innerMeshName.IsEmpty());
}

// Every layer shows its texture's colour and alpha unlit: no culling, no
// alpha test, stage 0 selecting the texture, stage 1 off.
TEST_F(SkyDomeTest, EveryLayerShowsItsTexturesColourAndAlphaWithTheSecondStageOff)
{
    SkyDome dome;
    RecordLayers(dome);
    // A second stage left on by what drew before is turned off for the sky.
    const RsValue colorBefore = RenderStatesCache::Get(R::COMBINER_COLOROP, 1);
    const RsValue alphaBefore = RenderStatesCache::Get(R::COMBINER_ALPHAOP, 1);
    // Stage 1 is switched on beforehand. If it were off already, the test would pass even with a
    // dome that never touches that stage.
    RenderStatesCache::Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 1);
    RenderStatesCache::Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_MODULATE), 1);
    dome.Render();
    // The earlier values are put back before the first ASSERT, which would leave the test at once
    // on a failure and let the changed states reach later tests.
    RenderStatesCache::SetRaw(R::COMBINER_COLOROP, colorBefore, 1);
    RenderStatesCache::SetRaw(R::COMBINER_ALPHAOP, alphaBefore, 1);
    ASSERT_EQ(draws.size(), 3u);
    // In the order of Draw::stages: culling and alpha test off, stage 0 taking colour and alpha
    // straight from the texture, and both operations of stage 1 disabled.
    const unsigned expected[8] = {0u,
                                  0u,
                                  static_cast<unsigned>(R::COMBINEROP_SELECTARG1),
                                  static_cast<unsigned>(R::COMBINERARG_TEXTURE),
                                  static_cast<unsigned>(R::COMBINEROP_SELECTARG1),
                                  static_cast<unsigned>(R::COMBINERARG_TEXTURE),
                                  static_cast<unsigned>(R::COMBINEROP_DISABLE),
                                  static_cast<unsigned>(R::COMBINEROP_DISABLE)};
    for (const SkyRecordingMesh::Draw& draw : draws)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(draw.stages[i], expected[i]) << draw.layer << " " << i;
    ExpectBalanced();
}

} // namespace
