// Footprints drawn on the software pipe: the dark pass multiplies the
// ground by one minus the print.
#include "Game/Player/PlayerFootstep.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <vector>

namespace
{

using namespace pixels;

class PlayerFootstepRenderTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        // Without an active camera the prints' projection is the identity:
        // positions are clip coordinates.
        CameraManager::Instance().Reset();
        SetCamera(Matrix4::IDENTITY, Matrix4::IDENTITY, Matrix4::IDENTITY);
        std::vector<uint8_t> texels;
        for (int i = 0; i < 8 * 8; ++i)
            texels.insert(texels.end(), {128, 64, 0, 255});
        ASSERT_TRUE(GXHostEncodeTexture(texels.data(), 8, 8, GX_TF_RGBA8, handle.buffer, handle.CalcTotalBytes()));
        atlas.handle = &handle;
        footstep = std::make_unique<PlayerFootstep>(nullptr);
        for (Texture*& texture : {std::ref(footstep->footprintTexture), std::ref(footstep->footprintTextureBright)})
        {
            if (texture != nullptr)
                texture->RemoveReference();
            atlas.AddReference(); // the footprints'
            texture = &atlas;
        }
        GXHostFillEfb(GROUND, 0xFFFFFF);
    }
    void TearDown() override
    {
        footstep.reset();
        atlas.handle = nullptr; // the handle is the test's
        PixelFixture::TearDown();
    }
    // A print over the middle of the frame, facing the viewer.
    void Print(GameSettings::GroundType ground)
    {
        PlayerFootstep::Footstep print;
        const float corners[4][2] = {{0.5f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
        for (int i = 0; i < 4; ++i)
        {
            print.positions[i] = Vector3(corners[i][0], corners[i][1], 0.5f);
            print.uvs[i] = Vector2(corners[i][0] + 0.5f, corners[i][1] + 0.5f);
        }
        print.groundType = ground;
        footstep->footsteps.push_back(print);
    }

    static constexpr GXColor GROUND{200, 100, 50, 255};
    TextureHandle handle{8, 8, FORMAT_A8R8G8B8, 1, true};
    Texture atlas{"footprints", 8, 8};
    std::unique_ptr<PlayerFootstep> footstep;
};

TEST_F(PlayerFootstepRenderTest, TheDarkPassMultipliesTheGroundByOneMinusThePrint)
{
    struct Case
    {
        GameSettings::GroundType ground;
        GXColor expected;
    };
    // (200, 100, 50) x (1 - (128, 64, 0) / 255); on ice the bright pass then
    // adds the bright atlas (the same texels here). Within 2 for the pipe's
    // 8-bit products.
    for (const Case& c : {Case{GameSettings::GROUND_STONE, GXColor{100, 75, 50, 255}},
                          Case{GameSettings::GROUND_ICE, GXColor{228, 139, 50, 255}}})
    {
        GXHostFillEfb(GROUND, 0xFFFFFF);
        footstep->footsteps.clear();
        Print(c.ground);
        footstep->Render();
        EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), c.expected, 2))
            << c.ground << ": " << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
        EXPECT_TRUE(Near(Pixel(4, 4), GROUND, 0)) << "the ground around the print stays";
    }
}

// Prints are already in world space: a world matrix left by what drew before
// does not move them, and both matrices it changes are given back.
TEST_F(PlayerFootstepRenderTest, AWorldMatrixLeftBeforeDoesNotMoveThePrintsAndIsGivenBack)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    Matrix4 moved = Matrix4::IDENTITY;
    moved.SetTranslation(0.75f, 0.6f, 0.0f);
    graphics.SetMatrix(moved, MATRIXSTACK_WORLD);
    const size_t worldDepth = graphics.GetStack(MATRIXSTACK_WORLD).size();
    const size_t projectionDepth = graphics.GetStack(MATRIXSTACK_PROJECTION).size();
    Print(GameSettings::GROUND_STONE);
    footstep->Render();
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), GXColor{100, 75, 50, 255}, 2))
        << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
    EXPECT_EQ(graphics.GetStack(MATRIXSTACK_WORLD).size(), worldDepth);
    EXPECT_EQ(graphics.GetStack(MATRIXSTACK_PROJECTION).size(), projectionDepth);
    EXPECT_EQ(graphics.GetMatrix(MATRIXSTACK_WORLD).GetTranslation(), Vector3(0.75f, 0.6f, 0.0f));
    const Matrix4& projection = graphics.GetMatrix(MATRIXSTACK_PROJECTION);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(projection[r][c], r == c ? 1.0f : 0.0f) << r << " " << c;
}

} // namespace
