/*
 * Tests how a shield shows the hits it takes: each impact takes a slot, ages with Update, is drawn
 * as an additive flash turned to face the hit, and frees its slot once past its lifetime. Most
 * tests run on a fixture that swaps the shield's mesh for a recorder, so Render yields a list of
 * the states, matrices and scale in force at each draw. The last two tests work without the
 * fixture, since they check what Init does with a mesh on the disc and with none. Asset manager,
 * render states and casts are shared singletons, so setup and teardown order matters throughout.
 */
#include "Game/Assets/AssetManager.h"
#include "Game/Enemy/Shield.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using SerializationTest::StringFile;

namespace
{

// What the render states, the texture matrix of stage 1 and the placement
// were when the shield drew its mesh.
struct Draw
{
    // The digit ending a name is the combiner stage it was read from. The fields are filled by
    // position in RecordingModel::Render, and as these all share one type, a swapped pair would
    // still compile and make the tests compare the wrong states.
    RsValue zTest, zWrite, culling, blending, source, destination, constant;
    RsValue colorOp0, colorArg1_0, colorArg2_0, alphaOp1, alphaArg2_1, transform1, coordinates1, colorOp2;
    RsValue alphaOp0, alphaArg1_0, alphaArg2_0, colorOp1, colorArg1_1, alphaArg1_1, alphaOp2;
    Matrix4 texture;
    Matrix4 placement;
    Vector3 scale;
    int stackDepth;
};

// Stands in for the mesh: it draws nothing and notes what it would have been drawn with. The
// values must be read inside Render, because the shield puts its states back before its own Render
// returns.
class RecordingModel : public GrannyModel
{
public:
    void Render() override
    {
        using C = RenderStatesCache;
        draws.push_back({C::Get(RenderStates::ZTEST), C::Get(RenderStates::ZWRITE), C::Get(RenderStates::CULLING),
                         C::Get(RenderStates::ALPHA_BLENDING), C::Get(RenderStates::SOURCE_BLEND),
                         C::Get(RenderStates::DESTINATION_BLEND), C::Get(RenderStates::COMBINER_CONSTANT, 0),
                         C::Get(RenderStates::COMBINER_COLOROP, 0), C::Get(RenderStates::COMBINER_COLORARG1, 0),
                         C::Get(RenderStates::COMBINER_COLORARG2, 0), C::Get(RenderStates::COMBINER_ALPHAOP, 1),
                         C::Get(RenderStates::COMBINER_ALPHAARG2, 1), C::Get(RenderStates::COMBINER_TRANSFORM, 1),
                         C::Get(RenderStates::COMBINER_TEXCOORDSOURCE, 1), C::Get(RenderStates::COMBINER_COLOROP, 2),
                         C::Get(RenderStates::COMBINER_ALPHAOP, 0), C::Get(RenderStates::COMBINER_ALPHAARG1, 0),
                         C::Get(RenderStates::COMBINER_ALPHAARG2, 0), C::Get(RenderStates::COMBINER_COLOROP, 1),
                         C::Get(RenderStates::COMBINER_COLORARG1, 1), C::Get(RenderStates::COMBINER_ALPHAARG1, 1),
                         C::Get(RenderStates::COMBINER_ALPHAOP, 2),
                         GraphicsManager::Instance().textureMatrix[1], GetMatrix(), GetScale(),
                         RenderStatesStack::GetDepth()});
    }
    // Only counted, so that a test can tell that the shield passed the call on to its model.
    void FreeVertexUnit() override { ++freed; }

    // Nothing empties this list during a test, so the sizes the tests expect are running totals
    // over every Render so far.
    std::vector<Draw> draws;
    int freed = 0;
};

// Every render state slot, to see that a draw leaves them as it found them.
std::vector<RsValue> AllStates()
{
    std::vector<RsValue> values;
    // States below SIMPLE_COUNT have a single value, read at stage 0; the others hold one per
    // combiner stage. Two results can be compared whole because the order of the walk is fixed.
    for (int state = 0; state < RenderStates::STATE_COUNT; ++state)
        for (int stage = 0; stage < (state < RenderStates::SIMPLE_COUNT ? 1 : RenderStates::STAGE_COUNT); ++stage)
            values.push_back(RenderStatesCache::Get(static_cast<RenderStates::State>(state),
                                                    static_cast<unsigned char>(stage)));
    return values;
}

class ShieldTest : public ::testing::Test
{
protected:
    // The caches are reset before the shield is set up, so each test starts from the same render
    // states and stack, whatever ran earlier in the process.
    ShieldTest()
    {
        AssetManager::Instance().Init();
        RenderStatesCache::ResetForTests();
        RenderStatesStack::ResetForTests();
        {
            // The disc holds no shield mesh, so Init reports an error; the capture takes it in,
            // and its scope ends here so that later reports are not swallowed.
            ScopedReportCapture noMesh;
            shield.Init();
        }
        // Set after Init, which would otherwise decide the model itself. The fixture keeps the
        // pointer only to read the records and never deletes it.
        model = new RecordingModel();
        shield.SetModel(model);
    }
    ~ShieldTest() override
    {
        // The shield lets go of its model and its cast entry while the asset manager is still up;
        // the loaded Granny files go next and the manager last.
        shield.Exit();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
    }

    // Position, normal and scale are fixed, so tests that check the placement can expect (1, 2,
    // 3), a look vector of (0, 0, 1) and a scale of 2.
    void Add(float lifetime, const Color& color = Color(1.0f, 0.5f, 0.25f, 1.0f))
    {
        shield.AddImpact(Vector3(1, 2, 3), Vector3(0, 0, -1), Vector3(2, 2, 2), lifetime, color);
    }

    // Declared before the shield, so it is built first and destroyed last.
    AnimationDisc disc; // without a shield mesh
    Shield shield;
    RecordingModel* model = nullptr;
};

TEST_F(ShieldTest, AThirtyThirdImpactIsIgnored)
{
    for (int i = 0; i < 33; ++i)
        Add(1.0f);
    EXPECT_EQ(shield.GetActiveImpacts(), 32);
    // Two seconds is past the one-second lifetime of all 32 impacts, so every slot is free again
    // and the next impact lands in slot 0.
    shield.Update(2.0f);
    EXPECT_EQ(shield.GetActiveImpacts(), 0);
    Add(1.0f);
    EXPECT_EQ(shield.GetActiveImpacts(), 1);
    EXPECT_TRUE(shield.GetImpacts()[0].isActive);
}

TEST_F(ShieldTest, AnImpactWithoutLifetimeIsDrawnOnceBeforeTheNextUpdate)
{
    Add(0.0f);
    shield.Render();
    EXPECT_EQ(model->draws.size(), 1u);
    // An impact ends only when its age exceeds its lifetime. With a lifetime of 0, a step of 0
    // leaves 0 > 0 false and the impact stays, while 0.001 ends it.
    shield.Update(0.0f);
    EXPECT_EQ(shield.GetActiveImpacts(), 1);
    shield.Update(0.001f);
    EXPECT_EQ(shield.GetActiveImpacts(), 0);
    shield.Render();
    EXPECT_EQ(model->draws.size(), 1u);
}

TEST_F(ShieldTest, TheMeshFacesTheHitAndTakesXAsUpAlongTheVertical)
{
    const Matrix4 level = Shield::BuildImpactMatrix(Vector3(1, 2, 3), Vector3(0, 0, 1));
    EXPECT_EQ(level.GetTranslation(), Vector3(1, 2, 3));
    const Matrix3 rotation = level.GetRotation();
    EXPECT_EQ(rotation.GetLookVector(), Vector3(0, 0, 1));
    EXPECT_NEAR(rotation.GetUpVector().y, 1.0f, 1e-6f);
    // With Y as the up reference, a straight vertical direction would give a zero cross product
    // and no right vector. Taking X instead, (0.1, 0.995, 0) gives a right of (0, 0, -1) and an up
    // of about (0.995, -0.1, 0), hence the tolerance of 0.1 on x.
    for (const Vector3& down : {Vector3(0, -1, 0), Vector3(0.1f, 0.995f, 0.0f)})
    {
        Vector3 direction = down;
        direction.Normalize();
        const Matrix3 steep = Shield::BuildImpactMatrix(Vector3::ZERO, direction).GetRotation();
        EXPECT_TRUE(std::isfinite(steep.GetRightVector().x));
        EXPECT_NEAR(steep.GetRightVector().Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(steep.GetUpVector().DotProduct(direction), 0.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(steep.GetUpVector().x), 1.0f, 0.1f); // from X, not Y
    }
}

TEST_F(ShieldTest, TheImpactFrameIsRightDirectionCrossUpAndUpRightCrossDirection)
{
    // R = unit(D x U), U = unit(R x D): a frame that keeps the mesh unmirrored.
    const float h = std::sqrt(0.5f);
    struct Case
    {
        Vector3 direction, right, up;
    };
    // Worked for direction (1, 0, 0): crossed with Y it gives a right of (0, 0, 1), and that
    // crossed with the direction gives (0, 1, 0) as up. For (0, -1, 0) the cross is with X, which
    // gives right (0, 0, 1) and up (1, 0, 0).
    const Case cases[] = {
        {Vector3(0, 0, 1), Vector3(-1, 0, 0), Vector3(0, 1, 0)},
        {Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0)},
        {Vector3(h, 0, h), Vector3(-h, 0, h), Vector3(0, 1, 0)},
        {Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(1, 0, 0)}, // X as the up reference
        {Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.direction.x << " " << c.direction.y << " " << c.direction.z);
        const Matrix3 r = Shield::BuildImpactMatrix(Vector3::ZERO, c.direction).GetRotation();
        for (const auto& [got, want] : {std::pair{r.GetRightVector(), c.right}, std::pair{r.GetUpVector(), c.up},
                                        std::pair{r.GetLookVector(), c.direction}})
        {
            EXPECT_NEAR(got.x, want.x, 1e-5f);
            EXPECT_NEAR(got.y, want.y, 1e-5f);
            EXPECT_NEAR(got.z, want.z, 1e-5f);
        }
    }
}

TEST_F(ShieldTest, ImpactsAgeApartAndAFreedSlotIsTheFirstTakenAgain)
{
    const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    shield.AddImpact(Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3::ONE, 1.0f, red);
    shield.AddImpact(Vector3(2, 0, 0), Vector3(0, 0, -1), Vector3::ONE, 0.5f, green);
    shield.AddImpact(Vector3(3, 0, 0), Vector3(0, 0, -1), Vector3::ONE, 1.0f, blue);
    // The green impact is exactly at its lifetime here and survives; the next 0.01 s takes it to
    // 0.51 and frees slot 1, leaving its neighbours in their places.
    shield.Update(0.5f);
    EXPECT_EQ(shield.GetActiveImpacts(), 3) << "0.5 s is not past a lifetime of 0.5";
    shield.Update(0.01f);
    EXPECT_EQ(shield.GetActiveImpacts(), 2);
    EXPECT_FALSE(shield.GetImpacts()[1].isActive);
    // Progress is age over lifetime: 0.51 s of 1 s.
    EXPECT_FLOAT_EQ(shield.GetImpacts()[0].progress, 0.51f);
    shield.AddImpact(Vector3(4, 0, 0), Vector3(0, 0, -1), Vector3::ONE, 1.0f, green);
    EXPECT_EQ(shield.GetActiveImpacts(), 3);
    EXPECT_EQ(shield.GetImpacts()[1].position, Vector3(4, 0, 0)) << "the freed slot";
    EXPECT_FLOAT_EQ(shield.GetImpacts()[1].progress, 0.0f);
    shield.Render();
    ASSERT_EQ(model->draws.size(), 3u);
    const Color order[] = {red, green, blue};
    // Drawing follows the slots, not the order of arrival: the newest impact, at x = 4, took slot
    // 1 and so is drawn between the two older ones.
    const float x[] = {1, 4, 3};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(model->draws[i].constant, RenderStates::PackColor(order[i])) << i;
        EXPECT_EQ(model->draws[i].placement.GetTranslation().x, x[i]) << i;
    }
    EXPECT_NEAR(model->draws[1].texture.GetTranslation().y, 0.0f, 1e-6f) << "a new impact's texture has not slid";
    EXPECT_NEAR(model->draws[0].texture.GetTranslation().y, -0.95f * 0.51f, 1e-6f);
}

TEST_F(ShieldTest, WithoutImpactsRenderTouchesNoState)
{
    // Compares the full state table and the stack depth, so even a push left without its pop would
    // show.
    const std::vector<RsValue> before = AllStates();
    const int depth = RenderStatesStack::GetDepth();
    shield.Render();
    EXPECT_TRUE(model->draws.empty());
    EXPECT_EQ(AllStates(), before);
    EXPECT_EQ(RenderStatesStack::GetDepth(), depth);
}

TEST_F(ShieldTest, AnImpactIsDrawnAdditivelyInItsColourAndEveryStateComesBack)
{
    // The impact's rotation is random; the seed makes the run repeatable, and the checks below
    // read the rotation back rather than expect a fixed number.
    Random::Seed(3);
    const Color color(1.0f, 0.5f, 0.25f, 0.75f);
    Add(2.0f, color);
    shield.Update(0.5f);
    const std::vector<RsValue> before = AllStates();
    const int depth = RenderStatesStack::GetDepth();
    shield.Render();
    ASSERT_EQ(model->draws.size(), 1u);
    const Draw& draw = model->draws[0];
    EXPECT_EQ(draw.zTest, 1u);
    EXPECT_EQ(draw.zWrite, 0u);
    EXPECT_EQ(draw.culling, 0u);
    EXPECT_EQ(draw.blending, 1u);
    // Source alpha with a destination factor of one adds the flash, weighted by its alpha, to what
    // is already on the screen. With depth writes off, it does not hide what is drawn behind it
    // later.
    EXPECT_EQ(draw.source, RsValue(RenderStates::BLEND_SOURCEALPHA));
    EXPECT_EQ(draw.destination, RsValue(RenderStates::BLEND_ONE));
    EXPECT_EQ(draw.constant, RenderStates::PackColor(color));
    EXPECT_EQ(draw.colorOp0, RsValue(RenderStates::COMBINEROP_MODULATE));
    EXPECT_EQ(draw.colorArg1_0, RsValue(RenderStates::COMBINERARG_TEXTURE));
    EXPECT_EQ(draw.colorArg2_0, RsValue(RenderStates::COMBINERARG_CONSTANT));
    EXPECT_EQ(draw.alphaOp1, RsValue(RenderStates::COMBINEROP_MODULATE));
    EXPECT_EQ(draw.alphaArg2_1, RsValue(RenderStates::COMBINERARG_TEXTURE));
    EXPECT_EQ(draw.transform1, 1u);
    EXPECT_EQ(draw.coordinates1, 1u);
    EXPECT_EQ(draw.colorOp2, RsValue(RenderStates::COMBINEROP_DISABLE));
    // The constant is pushed above the pass's states.
    EXPECT_GT(draw.stackDepth, depth);

    // Half a second of a two-second lifetime. The second texture slides by 0.95 times the
    // progress, so it has moved by -0.2375 on both axes, with the random rotation added on x only.
    const float p = 0.25f;
    const float rotation = shield.GetImpacts()[0].rotation;
    EXPECT_GE(rotation, 0.0f);
    EXPECT_LE(rotation, 1.0f);
    EXPECT_NEAR(draw.texture.GetTranslation().x, rotation - 0.95f * p, 1e-6f);
    EXPECT_NEAR(draw.texture.GetTranslation().y, -0.95f * p, 1e-6f);
    EXPECT_EQ(draw.placement.GetTranslation(), Vector3(1, 2, 3));
    EXPECT_EQ(draw.placement.GetRotation().GetLookVector(), Vector3(0, 0, 1)); // the negated normal
    EXPECT_EQ(draw.scale, Vector3(2, 2, 2));

    EXPECT_EQ(AllStates(), before);
    EXPECT_EQ(RenderStatesStack::GetDepth(), depth);
}

TEST_F(ShieldTest, TheFlashsAlphaIsTheConstantsTimesTheVertexColourAndTheSecondTexturesOverIt)
{
    Add(1.0f);
    shield.Render();
    ASSERT_EQ(model->draws.size(), 1u);
    const Draw& draw = model->draws[0];
    using R = RenderStates;
    // Stage 0 multiplies the constant's alpha by the vertex colour's, and stage 1 multiplies that
    // by its texture's alpha while passing the colour through unchanged. Alphas of 0.75, 0.5 and
    // 0.5 would come out as 0.1875.
    EXPECT_EQ(draw.alphaOp0, RsValue(R::COMBINEROP_MODULATE));
    EXPECT_EQ(draw.alphaArg1_0, RsValue(R::COMBINERARG_CONSTANT));
    EXPECT_EQ(draw.alphaArg2_0, RsValue(R::COMBINERARG_COLOR));
    EXPECT_EQ(draw.colorOp1, RsValue(R::COMBINEROP_SELECTARG1));
    EXPECT_EQ(draw.colorArg1_1, RsValue(R::COMBINERARG_CURRENT));
    EXPECT_EQ(draw.alphaArg1_1, RsValue(R::COMBINERARG_CURRENT));
    EXPECT_EQ(draw.alphaOp2, RsValue(R::COMBINEROP_DISABLE));
}

TEST_F(ShieldTest, ReadingSaveDataAndResettingEndEveryImpact)
{
    Add(5.0f);
    Add(5.0f);
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        shield.SerializeSaveData(&writer, "Shield");
    }
    // Writing leaves the impacts running; only reading ends them, as the next block shows.
    EXPECT_EQ(shield.GetActiveImpacts(), 2);
    file.pos = 0;
    // Taken just before the read, so that only calls made by the read are counted.
    const int freed = model->freed;
    {
        AsciiSerializer reader(&file, false);
        shield.SerializeSaveData(&reader, "Shield");
    }
    EXPECT_EQ(shield.GetActiveImpacts(), 0);
    EXPECT_FALSE(shield.GetImpacts()[0].isActive);
    EXPECT_EQ(model->freed, freed + 1);
}

TEST(ShieldInit, TheMeshIsAGlobalAssetAndTheShieldAMemberOfTheGlobalCast)
{
    AnimationDisc disc;
    AssetManager& assets = AssetManager::Instance();
    assets.Init();
    disc.Put("Data/Common/Props/Meshes/SHLD_01.gr2", AnimationFixtures::RigModel());
    CastManager& casts = CastManager::Instance();
    // The cast manager outlives this test, so the global cast is made only if absent, and is
    // destroyed at the end only if it was made here.
    const bool madeGlobal = casts.GetCast(String("Global")) == nullptr;
    Cast* global = madeGlobal ? casts.CreateCast(String("Global"), String(""), Cast::GROUP_PERSISTENT)
                              : casts.GetCast(String("Global"));
    {
        Shield shield;
        // Made while a level loads, it still goes to the global scene.
        const int globalFiles = assets.GetGlobalScene()->GetFileCount();
        // Init has to switch to the global asset type by itself and then restore the caller's: the
        // level type must still be current afterwards, while the global scene has gained one file.
        assets.PushAssetType(AssetManager::AT_LEVEL);
        shield.Init();
        EXPECT_EQ(assets.GetCurrentAssetType(), AssetManager::AT_LEVEL);
        assets.PopAssetType();
        ASSERT_NE(shield.GetModel(), nullptr);
        EXPECT_EQ(assets.GetGlobalScene()->GetFileCount(), globalFiles + 1);
        CastMember* member = global->FindMember("Shield", 0);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->object, &shield);
        EXPECT_EQ(shield.GetImpacts().size(), static_cast<size_t>(Shield::MAX_IMPACTS));
        // Exit must take the shield out of the cast, whose member entry points straight at this
        // local object; the cast itself outlives the inner block.
        shield.Exit();
        EXPECT_EQ(global->FindMember("Shield", 0), nullptr);
        EXPECT_EQ(shield.GetModel(), nullptr);
    }
    if (madeGlobal)
        casts.DestroyCast(String("Global"));
    Granny::Instance().UnloadAll();
    assets.Exit();
}

TEST(ShieldInit, AMissingMeshIsReportedOnceAndImpactsStillAge)
{
    AnimationDisc disc;
    AssetManager& assets = AssetManager::Instance();
    assets.Init();
    Shield shield;
    ScopedReportCapture reports;
    shield.Init();
    EXPECT_EQ(shield.GetModel(), nullptr);
    // The count after Init is the baseline. Adding, drawing, resetting and updating without a
    // model must not raise it, or a missing mesh would be reported again during play.
    const int reported = reports.Count(ReportLevel::Error);
    EXPECT_GE(reported, 1);
    EXPECT_TRUE(reports.Contains("SHLD_01.gr2"));
    shield.AddImpact(Vector3::ZERO, Vector3::Y_AXIS, Vector3::ONE, 1.0f, Color::WHITE);
    shield.Render();
    shield.Reset();
    shield.AddImpact(Vector3::ZERO, Vector3::Y_AXIS, Vector3::ONE, 1.0f, Color::WHITE);
    shield.Render();
    // Ageing does not depend on the model: 2 s is past the lifetime of 1 s, so the impact ends
    // although there was no mesh to draw.
    shield.Update(2.0f);
    EXPECT_EQ(shield.GetActiveImpacts(), 0);
    EXPECT_EQ(reports.Count(ReportLevel::Error), reported);
    shield.Exit();
    Granny::Instance().UnloadAll();
    assets.Exit();
}

} // namespace
