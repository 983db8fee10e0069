// The engine drawing on the software pipe: meshes, 2D passes, render states
// and copies through the graphics manager, read back as pixels. Each check
// names its tolerance.
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/MeshGenerator.h"
#include "Library/Graphics/3d/Render3d.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/Lighting/Light.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/StandardTechniques.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Math/Math.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/IRect.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using R = RenderStates;
using namespace pixels;

// The memory layout is the contract with BuildMesh: three floats of position, three of normal and
// a colour, 28 bytes in the order the descriptor lists them.
struct MeshVertex
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t rgba;
};

// A triangle-list mesh of positions, normals and colours, as a model's would be.
std::unique_ptr<Mesh> BuildMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices)
{
    // Fill reads the vertices as raw memory by the descriptor, so padding or a new field would
    // shift every vertex after the first.
    static_assert(sizeof(MeshVertex) == 28, "packed as the descriptor says");
    GraphicsManager& graphics = GraphicsManager::Instance();
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0);
    const int count = static_cast<int>(vertices.size());
    VertexUnit* unit = graphics.CreateVertexUnit(descriptor, count);
    unit->Fill(vertices.data(), descriptor, 0, count, LOCKFLAG_SAFE);
    AttributeStream* stream = graphics.CreateIndexStream(ATTRIBUTETYPE_U16, static_cast<int>(indices.size()));
    stream->Fill(indices.data(), AttributeDescription(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0), 0,
                 static_cast<int>(indices.size()), LOCKFLAG_SAFE);
    auto mesh = std::make_unique<Mesh>(unit, stream);
    // One batch covers the whole mesh. The count is in triangles, so indices beyond a multiple of
    // three are dropped: 7 give 2.
    mesh->AddBatch(0, 0, count, 0, static_cast<int>(indices.size()) / 3, nullptr, false, nullptr,
                   PRIMITIVETYPE_TRIANGLELIST, true);
    return mesh;
}

class PipePixelTest : public PixelFixture
{
protected:
    // A vertical opening of 45 degrees at the frame's aspect. The sphere test works out its disc
    // from the same angle, with tan(pi / 8), and has to change with it.
    static Matrix4 Perspective(float nearZ, float farZ)
    {
        Matrix4 projection;
        projection.BuildPerspective(Math::PI / 4.0f, static_cast<float>(WIDTH) / HEIGHT, nearZ, farZ, true);
        return projection;
    }
};

// ---- Meshes, culling and depth ------------------------------------------------------------

TEST_F(PipePixelTest, AFadeTechniqueBlendsAMeshInByItsWeightAndLeavesTheStatesAsTheyWere)
{
    std::unique_ptr<Mesh> sphere(MeshGenerator::Instance().CreateSphere(1.0f, 6, 6, Color::WHITE));
    ASSERT_NE(sphere, nullptr);
    Matrix4 view;
    view.BuildLookAt(Vector3(0.0f, 0.0f, -5.0f), Vector3::ZERO, Vector3::Y_AXIS);
    SetCamera(Matrix4::IDENTITY, view, Perspective(1.0f, 100.0f));
    const struct
    {
        float weight;
        // The weight times 255, rounded: 0.5 gives 127.5 and so 128, 0.25 gives 63.75 and so 64.
        // The check allows 1 either way.
        uint8_t grey; // white over black
    } cases[] = {{1.0f, 255}, {0.5f, 128}, {0.25f, 64}, {0.0f, 0}};
    const RsValue blendingBefore = RenderStatesCache::Get(R::ALPHA_BLENDING);
    for (const auto& c : cases)
    {
        // Colour and depth start afresh for each weight; otherwise the sphere would blend over the
        // one drawn before it.
        GXHostFillEfb(BLACK, 0xFFFFFF);
        AlphaFadeTechnique fade;
        fade.blendWeight = c.weight;
        sphere->Render(&fade);
        const GXColor centre = Pixel(WIDTH / 2, HEIGHT / 2);
        EXPECT_TRUE(Near(centre, GXColor{c.grey, c.grey, c.grey, 255}, 1)) << c.weight << ": " << Describe(centre);
        EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING), blendingBefore) << "put back after the batch";
        EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_COLOROP, 1), static_cast<RsValue>(R::COMBINEROP_DISABLE));
    }
}



TEST_F(PipePixelTest, ASphereCoversItsDiscFromOutsideAndNothingFromItsCentre)
{
    std::unique_ptr<Mesh> sphere(MeshGenerator::Instance().CreateSphere(1.0f, 6, 6, Color::WHITE));
    ASSERT_NE(sphere, nullptr);
    Matrix4 view;
    view.BuildLookAt(Vector3(0.0f, 0.0f, -5.0f), Vector3::ZERO, Vector3::Y_AXIS);
    SetCamera(Matrix4::IDENTITY, view, Perspective(1.0f, 100.0f));
    sphere->Render(nullptr);
    // The unit sphere at distance 5 spans asin(1/5) from the axis: 112 pixels.
    // Its 6 x 6 polygon holds at least 0.82 of that; nothing lies outside it.
    const float radius = std::tan(std::asin(0.2f)) / std::tan(Math::PI / 8.0f) * (HEIGHT / 2.0f);
    int inside = 0;
    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
        {
            const float d = std::hypot(x + 0.5f - WIDTH / 2.0f, y + 0.5f - HEIGHT / 2.0f);
            // Between 0.75 of the radius and the full radius plus a pixel nothing is checked: the
            // polygon's flat edges run there. The lower limit stays below the 0.82 that the
            // polygon is sure to fill.
            if (d < 0.75f * radius)
            {
                ++inside;
                wrong += !Near(Pixel(x, y), WHITE, 0);
            }
            else if (d > radius + 1.0f)
                wrong += !Near(Pixel(x, y), BLACK, 0);
        }
    // Guards against a disc too small to prove anything: 0.75 * 112 = 84 pixels of radius make
    // about 22000 pixels.
    EXPECT_GT(inside, 10000);
    EXPECT_EQ(wrong, 0) << "exact: a flat colour inside the disc, nothing outside";

    // From its centre every face turns its back: nothing with the default
    // culling, the whole frame without culling.
    GXHostFillEfb(BLACK, 0xFFFFFF);
    view.BuildLookAt(Vector3::ZERO, Vector3(0.0f, 0.0f, 1.0f), Vector3::Y_AXIS);
    // The near plane comes in from 1 to 0.1, since no wall is farther from the eye than 1 and the
    // earlier plane would clip them away.
    SetCamera(Matrix4::IDENTITY, view, Perspective(0.1f, 100.0f));
    sphere->Render(nullptr);
    const std::vector<GXColor> culled = Frame();
    EXPECT_EQ(std::count_if(culled.begin(), culled.end(), [](GXColor c) { return !Near(c, BLACK, 0); }), 0);
    {
        RenderState noCulling(R::CULLING, 0);
        sphere->Render(nullptr);
    }
    const std::vector<GXColor> unculled = Frame();
    EXPECT_EQ(std::count_if(unculled.begin(), unculled.end(), [](GXColor c) { return !Near(c, WHITE, 0); }), 0);
}

TEST_F(PipePixelTest, TheDefaultProjectionPutsTheNearPlaneAtDepthZeroAndTheFarAtTheLargest)
{
    // Graphics manager start-up: near 5, far 10000, the camera at the origin.
    // Depth is 1 + z / w scaled to 0xFFFFFF: (far / (far - near)) (1 - near / z),
    // 0 at the near plane and 0xFFFFFF at the far one. A quad on the near
    // plane itself is as likely clipped as not (the last bit decides), so the
    // nearest lies a hundred-thousandth behind it (depth 168). Within 3: the
    // projection's last bits weigh most near the near plane.
    const double nearZ = 5.0, farZ = 10000.0;
    const float distances[] = {5.00005f, 5.0005f, 5.5f, 50.0f, 2000.0f, 10000.0f};
    GXHostFillEfb(BLACK, 0u);
    // The depth buffer was filled with 0, the nearest value, so an ordinary nearer-wins comparison
    // would reject the quads. The fill also means that a first quad whose depth is not written
    // shows up as a wrong value.
    RenderState always(R::ZCOMPARE, static_cast<int>(R::COMPARE_ALWAYS));
    for (const float z : distances)
    {
        // Grows with the distance, so each quad covers the same part of the frame.
        const float half = z * 0.2f; // covers the frame's centre
        const Vector3 corners[4] = {Vector3(-half, half, z), Vector3(half, half, z), Vector3(half, -half, z),
                                    Vector3(-half, -half, z)};
        Render3d::RenderQuad(corners, nullptr, nullptr, Color::WHITE, true, true);
        // At z = 50 this is 10000 / 9995 * 0.9, about 0.9005 of the range: most depth values go to
        // the space near the camera.
        const double expected = farZ / (farZ - nearZ) * (1.0 - nearZ / z) * 0xFFFFFF;
        EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), WHITE, 0)) << z;
        EXPECT_NEAR(static_cast<double>(Depth(WIDTH / 2, HEIGHT / 2)), expected, 3.0) << "within 3, at z " << z;
    }
    EXPECT_LE(Depth(WIDTH / 2, HEIGHT / 2), 0xFFFFFFu);
}

TEST_F(PipePixelTest, ColorRegionWithBothClearFlagsFillsColourAndTheFarthestDepthButOne)
{
    struct Case
    {
        bool color;
        bool depth;
    };
    const Case cases[] = {{true, true}, {true, false}, {false, true}};
    const GXColor before{10, 20, 30, 255};
    GraphicsManager& graphics = GraphicsManager::Instance();
    for (const Case& c : cases)
    {
        // Refilled for each case with a colour and depth that the clear does not write, so that
        // whatever a flag leaves alone can be told apart.
        GXHostFillEfb(before, 0x123456);
        graphics.renderDevice->SetClearFlags(c.color, c.depth);
        graphics.ColorRegion(IRect(8, 4, 32, 16), Color(1.0f, 0.5f, 0.0f, 1.0f));
        const GXColor expected = c.color ? GXColor{255, 127, 0, 255} : before;
        // The region is x, y, width, height: its first pixel is (8, 4) and its last (39, 19), from
        // 8 + 32 - 1 and 4 + 16 - 1. The third point lies inside.
        for (const auto& [x, y] : {std::pair{8, 4}, std::pair{39, 19}, std::pair{20, 10}})
        {
            EXPECT_TRUE(Near(Pixel(x, y), expected, 0)) << "exact: " << Describe(Pixel(x, y)) << " " << c.color;
            if (c.depth)
                EXPECT_NEAR(static_cast<double>(Depth(x, y)), 0xFFFFFD, 2) << "within 2";
            else
                EXPECT_EQ(Depth(x, y), 0x123456u);
        }
        // Column 40 is the first to the right of the region, and row 20 in the next check is the
        // first under it.
        EXPECT_TRUE(Near(Pixel(40, 10), before, 0)) << "outside the region";
        EXPECT_EQ(Depth(8, 20), 0x123456u);
    }
}

// ---- Render states ------------------------------------------------------------------------

TEST_F(PipePixelTest, DefaultStatesShowTheVertexColours)
{
    // Screen-space triangle at depth 0.5 through an orthographic camera: a
    // pixel's colour is the barycentric mix of the corners'.
    Matrix4 view = Matrix4::CreateScale(1.0f, -1.0f, 1.0f);
    // With y mirrored, this makes world units pixels counted from the top left: (0, 0) goes to
    // (-WIDTH / 2, HEIGHT / 2), the upper left of the orthographic view.
    view.SetTranslation(-WIDTH / 2.0f, HEIGHT / 2.0f, 0.0f);
    Matrix4 projection;
    projection.BuildOrthogonal(static_cast<float>(WIDTH), static_cast<float>(HEIGHT), 0.0f, 1.0f);
    SetCamera(Matrix4::IDENTITY, view, projection);
    const float corners[3][2] = {{4, 4}, {60, 4}, {4, 60}};
    const uint32_t colors[3] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu};
    std::vector<MeshVertex> vertices;
    for (int i = 0; i < 3; ++i)
        vertices.push_back({corners[i][0], corners[i][1], 0.5f, 0, 0, -1, colors[i]});
    std::unique_ptr<Mesh> mesh = BuildMesh(vertices, {0, 1, 2});
    // Mirroring y turns the triangle's winding round; without culling the test does not depend on
    // which side shows.
    RenderState noCulling(R::CULLING, 0);
    mesh->Render(nullptr);
    int inside = 0;
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const float cx = x + 0.5f, cy = y + 0.5f;
            // The legs are 56 long, from 4 to 60. Pixel (17, 17) gives b = c = 13.5 / 56 = 0.241
            // and a = 0.518, so the colour is (132, 61, 61).
            const float b = (cx - 4) / 56, c = (cy - 4) / 56, a = 1 - b - c;
            if (a < 0.02f || b < 0.02f || c < 0.02f)
                continue; // edges: coverage is another test's
            ++inside;
            const GXColor expected{static_cast<uint8_t>(std::lround(255 * a)), static_cast<uint8_t>(std::lround(255 * b)),
                                   static_cast<uint8_t>(std::lround(255 * c)), 255};
            if (!Near(Pixel(x, y), expected, 1))
            {
                ++wrong;
                ADD_FAILURE() << x << ", " << y << ": " << Describe(Pixel(x, y)) << " for " << Describe(expected);
                if (wrong > 5)
                    return;
            }
        }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(wrong, 0) << "within 1";
}

TEST_F(PipePixelTest, YawingViewAndSceneTogetherChangesNothing)
{
    // Two lit spheres, a directional and a point light, seen from above and behind.
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    const int slices = 16, stacks = 12;
    // Both loops include their end, giving 17 columns of 13 vertices, so the index loop can reach
    // for the next column and row without wrapping.
    for (int i = 0; i <= slices; ++i)
        for (int j = 0; j <= stacks; ++j)
        {
            const float phi = Math::DOUBLE_PI * i / slices, theta = Math::PI * j / stacks;
            const float nx = std::sin(phi) * std::sin(theta), ny = std::cos(theta), nz = std::cos(phi) * std::sin(theta);
            // On a unit sphere round the origin the normal equals the position.
            vertices.push_back({nx, ny, nz, nx, ny, nz, 0xFFFFFFFFu});
        }
    for (int i = 0; i < slices; ++i)
        for (int j = 0; j < stacks; ++j)
        {
            // b is the same ring in the next column, 13 further on. For i = 1, j = 2: a = 15 and b
            // = 28, and the triangles are 15 28 16 and 16 28 29.
            const int a = i * (stacks + 1) + j, b = a + stacks + 1;
            for (int k : {a, b, a + 1, a + 1, b, b + 1})
                indices.push_back(static_cast<uint16_t>(k));
        }
    std::unique_ptr<Mesh> sphere = BuildMesh(vertices, indices);

    Light sun;
    sun.Enable(true);
    sun.SetDiffuse(Color(0.6f, 0.5f, 0.4f, 1.0f));
    sun.SetAmbient(Color(0.1f, 0.1f, 0.15f, 1.0f));
    Light lamp;
    lamp.Enable(true);
    lamp.SetType(Light::LIGHTTYPE_POINT);
    lamp.SetDiffuse(Color(0.2f, 0.4f, 0.6f, 1.0f));
    GraphicsManager& graphics = GraphicsManager::Instance();
    RenderState lit(R::LIGHTING, 1);

    auto render = [&](float yaw)
    {
        Matrix4 turn;
        // One turn about y goes into the spheres, both lights, the eye and its target. The up
        // vector lies on that axis and needs none, so the picture must come out the same.
        turn.BuildRotationY(yaw);
        sun.direction = turn.GetRotation() * Vector3(0.4f, -0.8f, 0.45f);
        lamp.position = turn * Vector3(-3.0f, 2.0f, 1.0f);
        Matrix4 view;
        view.BuildLookAt(turn * Vector3(1.0f, 3.0f, -6.0f), turn * Vector3(0.5f, 0.0f, 0.0f), Vector3::Y_AXIS);
        GXHostFillEfb(BLACK, 0xFFFFFF);
        // As a frame sets its lights after its camera.
        graphics.SetActiveLight(0, &sun);
        graphics.SetActiveLight(1, &lamp);
        for (const Vector3& at : {Vector3(-0.6f, 0.0f, 0.3f), Vector3(1.5f, 0.2f, -0.4f)})
        {
            // Moved first, then turned, so the sphere's place swings round the axis with the
            // camera. In the other order it would only spin where it stands.
            SetCamera(Matrix4::CreateTranslation(at) * turn, view, Perspective(1.0f, 50.0f));
            sphere->Render(nullptr);
        }
        return Frame();
    };
    const std::vector<GXColor> straight = render(0.0f);
    const std::vector<GXColor> turned = render(1.1f);
    int shown = 0;
    int differing = 0;
    for (size_t i = 0; i < straight.size(); ++i)
    {
        shown += !Near(straight[i], BLACK, 0);
        differing += !Near(straight[i], turned[i], 1);
    }
    // Two black frames would match as well, so the first must show the spheres.
    EXPECT_GT(shown, 5000);
    // Pixels on the silhouette may flip with the last bit of a coordinate.
    EXPECT_LE(differing, 20) << "within 1 a channel";
}

// ---- 2D passes ----------------------------------------------------------------------------

TEST_F(PipePixelTest, NoiseOfHalfIntensityHalvesTheFrameUnderABlackTexel)
{
    TextureHandle handle(8, 8, FORMAT_A8R8G8B8, 1, true);
    std::vector<uint8_t> black(8 * 8 * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4)
        black[i] = 255;
    // The pipe reads textures as tiles, not rows, so the pixels are encoded straight into the
    // handle's buffer.
    ASSERT_TRUE(GXHostEncodeTexture(black.data(), 8, 8, GX_TF_RGBA8, handle.buffer, handle.CalcTotalBytes()));
    Texture noise("noise", 8, 8);
    noise.handle = &handle;

    const GXColor grey{200, 200, 200, 255};
    GXHostFillEfb(grey, 0xFFFFFF);
    // Half of the grey and half of the black texel: 200 * 0.5 + 0 * 0.5 = 100. Columns 0 to 31 are
    // covered, so 32 keeps its grey.
    Render2d::Instance().RenderNoise(&noise, FRect(0, 0, 32, 32), 0.5f, 1.0f, 1, false, 0.0f, 1.0f);
    noise.handle = nullptr; // the handle is the test's
    EXPECT_TRUE(Near(Pixel(5, 5), GXColor{100, 100, 100, 255}, 1)) << "within 1: " << Describe(Pixel(5, 5));
    EXPECT_TRUE(Near(Pixel(31, 31), GXColor{100, 100, 100, 255}, 1)) << "within 1: " << Describe(Pixel(31, 31));
    EXPECT_TRUE(Near(Pixel(32, 5), grey, 0)) << "outside the rectangle";
}

// ---- Copies -------------------------------------------------------------------------------

TEST_F(PipePixelTest, AWholeFrameCopiedIntoAnRgba8TargetReadsBackExact)
{
    // A frame of coloured blocks and a shaded quad, then the loading screen's copy.
    Render2d& render2d = Render2d::Instance();
    render2d.Begin(false);
    for (int i = 0; i < 12; ++i)
        render2d.RenderQuad(FRect(static_cast<float>(i * 53), static_cast<float>(i * 37), 90, 70),
                            Color(i / 11.0f, 1.0f - i / 11.0f, (i % 3) / 2.0f, 1.0f));
    const Vector2 corners[4] = {Vector2(100, 300), Vector2(600, 280), Vector2(620, 450), Vector2(80, 440)};
    const Color shades[4] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 1)};
    render2d.RenderQuad(corners, nullptr, shades, nullptr, false, nullptr);
    render2d.End();

    RenderTarget target;
    // The size of the frame, so the copy is not scaled and can be compared pixel by pixel.
    target.Create(WIDTH, HEIGHT, FORMAT_A8R8G8B8);
    ASSERT_NE(target.GetTexture(), nullptr);
    const auto* handle = static_cast<const TextureHandle*>(target.GetTexture()->handle);
    ASSERT_NE(handle, nullptr);
    GraphicsManager& graphics = GraphicsManager::Instance();
    // Copies after End, when the frame is complete. The frame is read again below, so the copy
    // must leave it uncleared.
    graphics.CopyToRenderTarget(&target, IRect(0, 0, WIDTH, HEIGHT), Vector2(0.0f, 0.0f), false, false,
                                Color::BLACK);
    std::vector<uint8_t> rgba(WIDTH * HEIGHT * 4);
    // Turns the tiles back into rows of four bytes a pixel, the order in which the loop below
    // reads them.
    ASSERT_TRUE(GXHostDecodeTexture(handle->buffer, handle->CalcTotalBytes(), GX_TF_RGBA8, WIDTH, HEIGHT, nullptr, 0,
                                    0, rgba.data()));
    int wrong = 0;
    int coloured = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
        {
            const uint8_t* texel = &rgba[static_cast<size_t>((y * WIDTH + x) * 4)];
            const GXColor p = Pixel(x, y);
            coloured += !Near(p, BLACK, 0);
            // Alpha is held to 255 and not to the frame's value; a pixel counts once however many
            // channels differ.
            wrong += texel[0] != p.r || texel[1] != p.g || texel[2] != p.b || texel[3] != 255;
        }
    // Black against black would match everywhere, so more than an eighth of the frame must hold
    // colour.
    EXPECT_GT(coloured, WIDTH * HEIGHT / 8);
    EXPECT_EQ(wrong, 0) << "exact";
}

} // namespace
