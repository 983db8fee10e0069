// Shadows on the software pipe: a caster drawn into its map, and the map
// projected onto a receiver through the shadow manager. Each check names its
// tolerance.
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/3d/Render3d.h"
#include "Library/Graphics/Lighting/ProjectiveShadow.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Graphics/Lighting/TriangleInShadowCallback.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Math/Vector4.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <cmath>
#include <vector>

namespace
{

using namespace pixels;

// The caster: a flat rectangle off the light's axis, so that a map turned
// or mirrored shows.
constexpr float CASTER_X0 = -0.5f, CASTER_X1 = 0.25f, CASTER_Z0 = -0.25f, CASTER_Z1 = 0.75f;

// Centred on x = -0.125 and z = 0.25 with sides of 0.75 and 1, so flipping or swapping the axes
// moves or reshapes the result.
void DrawCaster(float y)
{
    const Vector3 corners[4] = {Vector3(CASTER_X0, y, CASTER_Z1), Vector3(CASTER_X1, y, CASTER_Z1),
                                Vector3(CASTER_X1, y, CASTER_Z0), Vector3(CASTER_X0, y, CASTER_Z0)};
    Render3d::RenderQuad(corners, nullptr, nullptr, Color::WHITE, true, true);
}

// The map's texels as intensities, row by row.
std::vector<uint8_t> ReadMap(const ProjectiveShadow& shadow)
{
    const auto* handle = static_cast<const TextureHandle*>(shadow.GetShadowTexture()->handle);
    const int w = shadow.GetWidth(), h = shadow.GetHeight();
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    // Decoding undoes the tiled layout of the texture. A failure is only noted here, as gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(GXHostDecodeTexture(handle->buffer, handle->CalcTotalBytes(), GX_TF_I8, static_cast<uint16_t>(w),
                                    static_cast<uint16_t>(h), nullptr, 0, 0, rgba.data()));
    std::vector<uint8_t> texels;
    // An I8 texel spreads its intensity over the channels, so red alone is enough.
    for (size_t i = 0; i < rgba.size(); i += 4)
        texels.push_back(rgba[i]);
    return texels;
}

class ShadowPixelTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        // The shared shadow resources come after the graphics are up and go, in TearDown, before
        // they are shut down.
        ProjectiveShadow::OneTimeInit();
    }
    void TearDown() override
    {
        ProjectiveShadow::OneTimeExit();
        PixelFixture::TearDown();
    }
};

TEST_F(ShadowPixelTest, ACasterLeavesFullIntensityWhereItStandsAndNoneAround)
{
    ProjectiveShadow shadow(32, 32);
    ASSERT_NE(shadow.GetShadowTexture(), nullptr);
    shadow.SetLightData(Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f));
    Matrix4 projection;
    // 2 units across 32 texels make 16 texels a unit, and the caster, 5 units from the light, lies
    // between the near and far planes.
    projection.BuildOrthogonal(2.0f, 2.0f, 0.1f, 10.0f);
    shadow.SetProjectionMatrix(projection);
    // Whatever is drawn between BeginCreate and EndCreate ends up in the map.
    shadow.BeginCreate();
    DrawCaster(0.0f);
    // With one sample and a factor of 1 the edge stays hard, so each texel can be expected to be
    // exactly 0 or 255.
    shadow.EndCreate(1, 1.0f);

    // Where the caster's corners fall in the map, through the light's view.
    const Matrix4 viewProjection = shadow.GetViewMatrix() * projection;
    // Starts inside out, so the first corner sets all four limits. Taking the least and the
    // greatest keeps this right whichever way the light's view turns the axes.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const float x : {CASTER_X0, CASTER_X1})
        for (const float z : {CASTER_Z0, CASTER_Z1})
        {
            const Vector4 clip = viewProjection * Vector4(x, 0.0f, z, 1.0f);
            // Maps -1 to 1 onto 0 to 32: a clip x of 0.5 gives 1.5 x 16 = 24. The y axis is
            // flipped because rows run downwards.
            const float u = (clip.x / clip.w + 1.0f) * 16.0f, v = (1.0f - clip.y / clip.w) * 16.0f;
            left = std::min(left, u), right = std::max(right, u);
            top = std::min(top, v), bottom = std::max(bottom, v);
        }
    const std::vector<uint8_t> map = ReadMap(shadow);
    int lit = 0;
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // Texel centres are tested. The limits fall on whole texels, such as 0.5 x 16 = 8, so
            // no centre lies on an edge.
            const bool under = x + 0.5f > left && x + 0.5f < right && y + 0.5f > top && y + 0.5f < bottom;
            lit += under;
            const uint8_t texel = map[static_cast<size_t>(y * 32 + x)];
            // The count goes up at every mismatch, but only the first five are described.
            if (texel != (under ? 255 : 0) && wrong++ < 5)
                ADD_FAILURE() << x << ", " << y << ": " << static_cast<int>(texel);
        }
    // Guards against limits that cover nothing, with which an empty map would pass.
    EXPECT_EQ(lit, 12 * 16) << "0.75 x 1 units at 16 texels a unit";
    EXPECT_EQ(wrong, 0) << "exact";
}

// An element that draws the caster rectangle at its height.
class CasterElement : public GameElement
{
public:
    explicit CasterElement(const Vector3& position) { SetPosition(position); }
    const char* GetClassName() const override { return "CasterElement"; }
    // Only the height is taken from the position; x and z stay those of the constants.
    void Render() override { DrawCaster(GetPosition().y); }
    void Update(float) override {}
};

// A floor of two triangles at y = 0 facing up, sent as receivers do.
class FloorElement : public GameElement
{
public:
    static constexpr float HALF = 2.0f;
    const char* GetClassName() const override { return "FloorElement"; }
    void Render() override {}
    void Update(float) override {}
    void GetShadowTriangles(const Box& box, const Vector3& lightDir, bool useClipPlane, Plane* plane) override
    {
        TriangleInShadowCallback callback(box, lightDir, nullptr);
        // The plane counts only when it is asked for and given.
        if (useClipPlane && plane != nullptr)
            callback.SetAdditionalClipPlane(*plane);
        // Both triangles are wound so that the cross product of their edges points to +Y, towards
        // the light.
        Vector3 corners[2][3] = {{Vector3(-HALF, 0, -HALF), Vector3(-HALF, 0, HALF), Vector3(HALF, 0, -HALF)},
                                 {Vector3(HALF, 0, -HALF), Vector3(-HALF, 0, HALF), Vector3(HALF, 0, HALF)}};
        for (Vector3* t : corners)
            callback.ProcessTriangle(&t[0], &t[1], &t[2]);
        // Adds up over all calls, so it tells how many triangles went out for all shadows
        // together.
        sent += callback.trianglesSent;
    }
    unsigned sent = 0;
};

TEST_F(ShadowPixelTest, AProjectedMapDarkensOnlyTheReceiverUnderTheCaster)
{
    ShadowManager& manager = ShadowManager::Instance();
    manager.OnLevelExit();
    manager.defaultLightDirection = Vector3(0.0f, -1.0f, 0.0f);
    // One sample keeps the shadow's edge narrow enough for the margin used below.
    manager.defaultFilterSamples = 1;
    const float alpha = 0.5f;
    manager.defaultShadowColor = Color(0.0f, 0.0f, 0.0f, alpha);
    // One unit above the floor. The light falls straight down, so the shadow keeps the caster's x
    // and z.
    CasterElement caster(Vector3(0.0f, 1.0f, 0.0f));
    FloorElement floor;
    manager.AddCaster(&caster, 32);
    manager.AddReceiver(&floor);

    // Looking straight down on the floor, 64 pixels a unit, +Z up the screen.
    Matrix4 view;
    view.BuildLookAt(Vector3(0.0f, 10.0f, 0.0f), Vector3::ZERO, Vector3::Z_AXIS);
    Matrix4 projection;
    projection.BuildOrthogonal(WIDTH / 64.0f, HEIGHT / 64.0f, 1.0f, 20.0f);
    SetCamera(Matrix4::IDENTITY, view, projection);

    // The maps are drawn before the frame buffer is filled, so the picture compared below starts
    // from black whatever this step leaves there.
    manager.UpdateShadowMaps();
    GXHostFillEfb(BLACK, 0xFFFFFF);
    const float h = FloorElement::HALF;
    const Vector3 floorCorners[4] = {Vector3(-h, 0, h), Vector3(h, 0, h), Vector3(h, 0, -h), Vector3(-h, 0, -h)};
    // Drawn here by hand because FloorElement renders nothing itself.
    Render3d::RenderQuad(floorCorners, nullptr, nullptr, Color(0.8f, 0.6f, 0.4f, 1.0f), false, false);
    // Taken between the floor and the shadow, so the projection is the only difference from the
    // second picture.
    const std::vector<GXColor> before = Frame();
    manager.RenderShadow();
    EXPECT_EQ(floor.sent, 2u);
    const std::vector<GXColor> after = Frame();

    // A texel is 4 pixels; filtering blends across one at the shadow's edge.
    const float margin = 6.0f;
    // The shadow spans 32 pixels left to 16 right of the middle and, as rows run downwards, 48
    // above to 16 below it.
    const float x0 = WIDTH / 2.0f + 64.0f * CASTER_X0, x1 = WIDTH / 2.0f + 64.0f * CASTER_X1;
    const float y0 = HEIGHT / 2.0f - 64.0f * CASTER_Z1, y1 = HEIGHT / 2.0f - 64.0f * CASTER_Z0;
    // The alpha is cut to whole steps of 255: floor(127.5) = 127, so 1 - 127 / 255 = 0.502 of the
    // colour remains. A red of 204 becomes 102.
    const float keep = 1.0f - std::floor(255.0f * alpha) / 255.0f;
    int darkened = 0;
    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
        {
            const float cx = x + 0.5f, cy = y + 0.5f;
            // Pixels within the margin of an edge are neither inside nor outside and go unchecked.
            const bool inside = cx > x0 + margin && cx < x1 - margin && cy > y0 + margin && cy < y1 - margin;
            const bool outside = cx < x0 - margin || cx > x1 + margin || cy < y0 - margin || cy > y1 + margin;
            const GXColor was = before[static_cast<size_t>(y * WIDTH + x)];
            const GXColor is = after[static_cast<size_t>(y * WIDTH + x)];
            if (inside)
            {
                ++darkened;
                const GXColor expected{static_cast<uint8_t>(std::lround(was.r * keep)),
                                       static_cast<uint8_t>(std::lround(was.g * keep)),
                                       static_cast<uint8_t>(std::lround(was.b * keep)), 255};
                if (!Near(is, expected, 1) && wrong++ < 5)
                    ADD_FAILURE() << x << ", " << y << ": " << Describe(is) << " for " << Describe(expected);
            }
            else if (outside && !Near(is, was, 0) && wrong++ < 5)
                ADD_FAILURE() << x << ", " << y << ": " << Describe(is) << " was " << Describe(was);
        }
    // The area inside the margins is 36 x 52 = 1872 pixels, so this fails if the loop hardly
    // tested any.
    EXPECT_GT(darkened, 1000);
    // Shows that the floor was drawn, as 0.8 x 255 = 204. On a black screen darkening would change
    // nothing and the comparison would pass.
    EXPECT_TRUE(Near(before[static_cast<size_t>(HEIGHT / 2 * WIDTH + WIDTH / 2)], GXColor{204, 153, 102, 255}, 1));
    EXPECT_EQ(wrong, 0) << "under the caster within 1, elsewhere exact";
    // The caster and the floor are locals, so the manager has to let go of them before they end.
    manager.OnLevelExit();
}

} // namespace
