// Receiver triangles: which ones the shadow callback sends to the pipe, and
// how they get there.
#include "Library/Graphics/Lighting/TriangleInShadowCallback.h"

#include "Library/Graphics/RenderImmediate.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <gtest/gtest.h>

namespace
{

const Vector3 DOWN(0.0f, -1.0f, 0.0f);

// A box of half size 1 around (0, 0, 0).
Box UnitBox()
{
    return Box(Matrix4::IDENTITY, Vector3(1.0f, 1.0f, 1.0f));
}

struct TriangleCase
{
    const char* name;
    Vector3 a, b, c;
    bool sent;
};

// Corners in counter-clockwise order seen from above face up: n . down < 0.
const TriangleCase CASES[] = {
    {"facing the light, inside", {-0.5f, 0, -0.5f}, {0, 0, 0.5f}, {0.5f, 0, -0.5f}, true},
    {"facing away", {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}, false},
    {"perpendicular", {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}, false},
    {"degenerate", {0, 0, 0}, {0.5f, 0, 0}, {1.0f, 0, 0}, false},
    // Every corner outside the box, the triangle through it.
    {"crossing with every corner outside", {-5, 0, -5}, {0, 0, 5}, {5, 0, -5}, true},
    {"beside the box", {2, 0, 2}, {2.5f, 0, 3}, {3, 0, 2}, false},
    // Its bounds hold the box's corner region but the triangle misses it.
    {"bounds overlap, triangle misses", {0.9f, 0, 3.0f}, {3.0f, 0, 3.0f}, {3.0f, 0, 0.9f}, false},
};

TEST(TriangleInShadowCallbackTest, FacingAndSeparatingAxisTestsDecide)
{
    TriangleInShadowCallback callback(UnitBox(), DOWN, nullptr);
    for (const TriangleCase& c : CASES)
        EXPECT_EQ(callback.Accepts(c.a, c.b, c.c), c.sent) << c.name;
}

TEST(TriangleInShadowCallbackTest, TheBoxMayBeTurnedAndMoved)
{
    Matrix4 matrix;
    matrix.BuildRotationY(0.78539816f);
    matrix.SetTranslation(10.0f, 0.0f, 0.0f);
    TriangleInShadowCallback callback(Box(matrix, Vector3(1.0f, 1.0f, 1.0f)), DOWN, nullptr);
    // Near the turned box's corner along x: inside once turned (reach sqrt 2).
    EXPECT_TRUE(callback.Accepts({11.2f, 0, -0.1f}, {11.2f, 0, 0.1f}, {11.35f, 0, 0.0f}));
    // The same triangle at the origin is far from the box.
    EXPECT_FALSE(callback.Accepts({1.2f, 0, -0.1f}, {1.2f, 0, 0.1f}, {1.35f, 0, 0.0f}));
}

TEST(TriangleInShadowCallbackTest, AClipPlaneDropsOnlyTrianglesWhollyBehindIt)
{
    TriangleInShadowCallback callback(UnitBox(), DOWN, nullptr);
    // Keeps y >= 0.2.
    callback.SetAdditionalClipPlane(Plane(Vector3(0.0f, 1.0f, 0.0f), -0.2f));
    EXPECT_FALSE(callback.Accepts({-0.5f, 0, -0.5f}, {0, 0, 0.5f}, {0.5f, 0, -0.5f}));
    // One corner on the positive side: still goes to the box test.
    EXPECT_TRUE(callback.Accepts({-0.5f, 0, -0.5f}, {0, 0.5f, 0.5f}, {0.5f, 0, -0.5f}));
    EXPECT_FALSE(callback.Accepts({4.5f, 0, -0.5f}, {5, 0.5f, 0.5f}, {5.5f, 0, -0.5f}));
}

class TriangleInShadowPipeTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        RenderImmediate::SetVertexFormat(Vertex3f);
        GXHostTakePrimitives();
    }
};

TEST_F(TriangleInShadowPipeTest, SentTrianglesArePositionsInTheImmediateSlotMovedByTheTransform)
{
    Matrix4 transform;
    transform.BuildTranslation(0.0f, 2.0f, 0.0f);
    TriangleInShadowCallback callback(UnitBox(), DOWN, &transform);
    for (const TriangleCase& c : CASES)
    {
        Vector3 a = c.a, b = c.b, d = c.c;
        EXPECT_TRUE(callback.ProcessTriangle(&a, &b, &d)); // the visit goes on
    }
    const GXPrimitiveRecords primitives = GXHostTakePrimitives();
    ASSERT_EQ(primitives.size(), 2u);
    EXPECT_EQ(callback.trianglesSent, 2u);
    const GXPrimitiveRecord& first = primitives[0];
    EXPECT_EQ(first.type, GX_TRIANGLES);
    EXPECT_TRUE(first.immediate);
    EXPECT_EQ(first.vtxFmt, static_cast<uint8_t>(RenderImmediate::vertexFmt));
    ASSERT_EQ(first.vertices.size(), 3u);
    // The box test sees the corners as given; the pipe gets them moved.
    EXPECT_FLOAT_EQ(first.vertices[0].position[0], -0.5f);
    EXPECT_FLOAT_EQ(first.vertices[0].position[1], 2.0f);
    EXPECT_FLOAT_EQ(first.vertices[1].position[2], 0.5f);
}

TEST_F(TriangleInShadowPipeTest, BulletsTriangleCallbackGivesTheSameAnswers)
{
    TriangleInShadowCallback tree(UnitBox(), DOWN, nullptr);
    TriangleInShadowCallback bullet(UnitBox(), DOWN, nullptr);
    for (const TriangleCase& c : CASES)
    {
        Vector3 a = c.a, b = c.b, d = c.c;
        tree.ProcessTriangle(&a, &b, &d);
        btVector3 corners[3] = {btVector3(c.a.x, c.a.y, c.a.z), btVector3(c.b.x, c.b.y, c.b.z),
                                btVector3(c.c.x, c.c.y, c.c.z)};
        static_cast<btTriangleCallback&>(bullet).processTriangle(corners, 0, 0);
        EXPECT_EQ(bullet.trianglesSent, tree.trianglesSent) << c.name;
    }
}

} // namespace
