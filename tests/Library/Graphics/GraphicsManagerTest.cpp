// The graphics manager on the recording pipe.
#include "Library/Graphics/GraphicsManager.h"

#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/Batch.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Math/Math.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/ReportCapture.h"

#include <cstring>

namespace
{

// Runs Init on the shared manager before each test and undoes afterwards what would leak into the
// next one, since the manager and the render state cache outlive a single test.
class GraphicsManagerTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        GraphicsManager& g = graphics();
        g.Init(nullptr);
        // Taken after Init, so these are the depths a test starts from and has to return to if it
        // pops entries.
        for (int stack = 0; stack < MATRIXSTACK_COUNT; ++stack)
            savedDepth[stack] = g.GetStack(static_cast<MatrixStack>(stack)).size();
    }
    void TearDown() override
    {
        GraphicsManager& g = graphics();
        g.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
        g.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_VIEW);
        // The cache holds plain pointers, and the textures bound by the tests are locals of the
        // test bodies. None may stay bound once they are gone.
        for (unsigned char stage = 0; stage < 8; ++stage)
            RenderStatesCache::Set(RenderStates::TEXTURE, static_cast<Texture*>(nullptr), stage);
        GraphicsFixture::TearDown();
    }
    static GraphicsManager& graphics() { return GraphicsManager::Instance(); }

    // A texture with a device handle of its own.
    struct TestTexture
    {
        // The texture only borrows the handles, which are members of the same struct. With
        // companion set it gets a second handle, which the device must place on a stage of its
        // own.
        explicit TestTexture(bool alpha, bool companion = false) : texture("t", 8, 8)
        {
            texture.handle = &handle;
            texture.useAlpha = alpha;
            if (companion)
                texture.additionalHandle = &extra;
        }
        // The handles belong to the test, not to the texture (which would destroy them).
        ~TestTexture() { texture.handle = texture.additionalHandle = nullptr; }
        // A copy's texture would point at the handles of the original. Arrays of TestTexture still
        // work, because their elements are built in place from the temporaries.
        TestTexture(const TestTexture&) = delete;
        // Declared before the texture, so the handles are built first and destroyed last.
        TextureHandle handle{8, 8, FORMAT_A8R8G8B8, 1, true};
        TextureHandle extra{8, 8, FORMAT_A8R8G8B8, 1, true};
        Texture texture;
    };

    // Entries on each matrix stack right after Init, indexed by MatrixStack.
    size_t savedDepth[MATRIXSTACK_COUNT] = {};
};

TEST_F(GraphicsManagerTest, InitSetsTheDefaultProjection)
{
    Matrix4 expected;
    // A field of view of 45 degrees, aspect 1.33, near plane 5 and far plane 10000.
    expected.BuildPerspective(Math::PI / 4.0f, 1.33f, 5.0f, 10000.0f, true);
    const Matrix4& projection = graphics().GetMatrix(MATRIXSTACK_PROJECTION);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(projection.entry[i], expected.entry[i]) << i;
    // The matrix reaches GX only through ApplyMatrices. A GX perspective matrix has -1 at [3][2],
    // which makes w the negated z.
    graphics().ApplyMatrices();
    EXPECT_EQ(GXHostGetState().projectionType, GX_PERSPECTIVE);
    EXPECT_FLOAT_EQ(GXHostGetState().projection[3][2], -1.0f);
}

TEST_F(GraphicsManagerTest, SettingOnlyTheWorldResendsTheViewInOneModelViewLoad)
{
    Matrix4 view;
    view.BuildLookAt(Vector3(0.0f, 2.0f, -10.0f), Vector3::ZERO, Vector3(0.0f, 1.0f, 0.0f));
    // The view is applied on its own first, so that the second ApplyMatrices finds only the world
    // changed and must still combine it with this older view.
    graphics().SetMatrix(view, MATRIXSTACK_VIEW);
    graphics().ApplyMatrices();
    Matrix4 world;
    world.BuildTranslation(1.0f, 2.0f, 3.0f);
    graphics().SetMatrix(world, MATRIXSTACK_WORLD);
    graphics().ApplyMatrices();
    // Vectors are rows here, so the world comes first in the product. GX wants three rows of four
    // for column vectors, which is the transpose: the translation in mv[3][0] is expected at
    // [0][3]. The z row also changes sign.
    const Matrix4 mv = world * view;
    const GXState& s = GXHostGetState();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(s.posMatrices[0][r][c], r == 2 ? -mv[c][r] : mv[c][r]) << r << "," << c;
    EXPECT_EQ(s.currentMatrix, GX_PNMTX0);
}

TEST_F(GraphicsManagerTest, AFrameAfterTheDeviceWasLostSendsEveryStateAgain)
{
    GraphicsManager& g = graphics();
    // The first frame brings the cache and GX into agreement. From then on the cache has no reason
    // of its own to send these states again.
    ASSERT_TRUE(g.BeginRender());
    g.EndRender();
    // Drawn behind the cache, as the home-button menu does.
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(0, GX_NEVER, 0);
    device.SetLost(true);
    // BeginRender must notice the lost mark, clear it and send the cached states, although the
    // cache saw no change: culling returns to back faces and the z compare comes back on.
    ASSERT_TRUE(g.BeginRender());
    EXPECT_EQ(GXHostGetState().cullMode, GX_CULL_BACK);
    EXPECT_TRUE(GXHostGetState().zCompare);
    EXPECT_FALSE(device.WasLost());
    g.EndRender();
}

TEST_F(GraphicsManagerTest, ResizeKeepsAtLeastOnePixel)
{
    // Zero and a negative size both end at 1, for width and height alike.
    graphics().Resize(0, -5);
    EXPECT_EQ(graphics().GetWindowWidth(), 1);
    EXPECT_EQ(graphics().GetWindowHeight(), 1);
    // Gives the shared manager a usable size again for the tests that follow.
    graphics().Resize(640, 456);
}

TEST_F(GraphicsManagerTest, InitAgainLeavesEveryStackAtOneIdentity)
{
    GraphicsManager& g = graphics();
    g.PushMatrix(MATRIXSTACK_WORLD);
    g.SetMatrix(Matrix4::CreateTranslation(1, 2, 3), MATRIXSTACK_WORLD);
    g.PushMatrix(MATRIXSTACK_VIEW);
    // World and view hold an extra entry at this point, and the world's top entry is a
    // translation. Init has to drop the extra entries and also reset the one that remains.
    g.Init(nullptr);
    for (int stack = 0; stack < MATRIXSTACK_COUNT; ++stack)
        EXPECT_EQ(g.GetStack(static_cast<MatrixStack>(stack)).size(), 1u) << stack;
    // Compares bytes, so the entries must match exactly; even -0.0 in place of 0.0 would fail.
    EXPECT_EQ(std::memcmp(g.GetMatrix(MATRIXSTACK_WORLD).entry, Matrix4::IDENTITY.entry, sizeof(Matrix4)), 0);
}

TEST_F(GraphicsManagerTest, PopWithoutPushKeepsTheLastEntry)
{
    ScopedReportCapture reports;
    GraphicsManager& g = graphics();
    // Pops down to the last entry without an error, which makes the next pop the one too many: it
    // must report once and leave the entry in place.
    while (g.GetStack(MATRIXSTACK_WORLD).size() > 1)
        g.PopMatrix(MATRIXSTACK_WORLD);
    g.PopMatrix(MATRIXSTACK_WORLD);
    EXPECT_EQ(g.GetStack(MATRIXSTACK_WORLD).size(), 1u);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
    // Pushes back what was popped above the first entry. With a starting depth of 1 the loop does
    // nothing.
    for (size_t i = 1; i < savedDepth[MATRIXSTACK_WORLD]; ++i)
        g.PushMatrix(MATRIXSTACK_WORLD);
}

TEST_F(GraphicsManagerTest, TheRenderMaskFiltersBatchesByTheirTexturesAlpha)
{
    unsigned char* list = static_cast<unsigned char*>(std::calloc(32, 1));
    Batch batch(list, 32, 32, false);
    struct Case
    {
        RenderMask mask;
        bool alphaTexture;
        bool bound;
        bool drawn;
    };
    // A batch with no texture bound counts as opaque, so the alpha-only mask skips it and the
    // opaque-only mask draws it. With an alpha texture bound the two masks swap roles. The last
    // case also leaves the shared manager's mask at RENDERMASK_ALL.
    const Case cases[] = {
        {RENDERMASK_ALPHA_ONLY, false, false, false}, {RENDERMASK_OPAQUE_ONLY, false, false, true},
        {RENDERMASK_ALPHA_ONLY, true, true, true},    {RENDERMASK_OPAQUE_ONLY, true, true, false},
        {RENDERMASK_ALL, true, true, true},
    };
    for (const Case& c : cases)
    {
        TestTexture texture(c.alphaTexture);
        RenderStatesCache::Set(RenderStates::TEXTURE, c.bound ? &texture.texture : nullptr, 0);
        graphics().renderMask = c.mask;
        // Zero marks the batch as not drawn; a token other than zero afterwards shows that
        // RenderBatch let it through.
        batch.renderToken = 0;
        graphics().RenderBatch(&batch);
        EXPECT_EQ(batch.renderToken != 0, c.drawn) << c.mask << " " << c.alphaTexture;
        // The texture dies at the end of this pass of the loop, so it is unbound and the change
        // flushed while it still exists.
        RenderStatesCache::Set(RenderStates::TEXTURE, static_cast<Texture*>(nullptr), 0);
        graphics().FlushRenderStates();
    }
    std::free(list);
}

TEST_F(GraphicsManagerTest, ACompanionHandleGoesToTheStageAfterTheLastSkippingStageFour)
{
    TestTexture plain[3] = {TestTexture(false), TestTexture(false), TestTexture(false)};
    TestTexture withCompanion(false, true);
    for (unsigned char stage = 0; stage < 3; ++stage)
        RenderStatesCache::Set(RenderStates::TEXTURE, &plain[stage].texture, stage);
    RenderStatesCache::Set(RenderStates::TEXTURE, &withCompanion.texture, 3);
    graphics().FlushRenderStates();
    // The last texture sits on stage 3, so its companion would come next on 4. That stage is
    // passed over and the companion lands on 5.
    EXPECT_EQ(device.GetActiveTextureHandle(3), &withCompanion.handle);
    EXPECT_EQ(device.GetActiveTextureHandle(5), &withCompanion.extra);
    EXPECT_EQ(device.GetActiveTextureHandle(4), device.nullTexture) << "stage 4 stays empty";
    EXPECT_EQ(device.GetActiveTextureHandle(6), device.nullTexture);
    EXPECT_EQ(device.GetActiveTextureHandle(7), device.nullTexture);
    // The device's record is not enough: the companion's buffer must also have been loaded into GX
    // texture map 5.
    EXPECT_EQ(GXHostGetState().texMaps[5].image, withCompanion.extra.buffer);
    // Unbound and flushed here because the textures and their handles are locals that end with
    // this test.
    for (unsigned char stage = 0; stage < 4; ++stage)
        RenderStatesCache::Set(RenderStates::TEXTURE, static_cast<Texture*>(nullptr), stage);
    graphics().FlushRenderStates();
}

} // namespace
