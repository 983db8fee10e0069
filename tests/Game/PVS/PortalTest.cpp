/*
 * Checks a portal: an oriented box between sectors that can be read from level text, tested
 * against a camera and drawn as debug lines. The box and its bounding sphere are derived from
 * position, rotation and scale, so a change to these has to reach the box before IsVisible is
 * asked. The reading tests parse text made by LevelSettingsWriter into a Cast and inspect the
 * portal found there; the mesh tests read vertices back, and the drawing test looks at the pixels
 * of a rendered frame.
 */
#include "Game/PVS/Portal.h"

#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/MeshGenerator.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "tests/Game/World/WorldTestSupport.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tools/Builders/LevelSettingsWriter.h"

#include <gtest/gtest.h>

namespace
{

using SerializationTest::StringFile;

// The default frustum is the cube -1..1; a portal of size 0.5 at the origin
// is inside it, its forward axis along +Z.
Portal* SmallPortal(Portal& portal, const Quaternion& rotation)
{
    portal.SetPosition(Vector3::ZERO);
    portal.SetRotation(rotation);
    // Comes last because SetScale also refreshes the box, so no UpdateBox call is needed here. The
    // depth passed is ignored and stays 0.2.
    portal.SetScale(Vector3(0.5f, 0.5f, 1.0f));
    return &portal;
}

TEST(PortalTest, ReadingTheSizeKeepsWidthAndHeightAndFixesTheDepth)
{
    LevelSettingsWriter writer;
    writer.Portal("Door", Vector3(1, 2, 3), Quaternion::IDENTITY, Vector3(4, 3, 1));
    Cast cast(String("Level"), String(""), Cast::GROUP_GAMESTATE);
    WorldTest::ElementCreator creator;
    StringFile file(writer.Text());
    AsciiSerializer::ParseOpenFile(&file, "portals.txt", &cast, &creator, nullptr);
    ASSERT_EQ(cast.GetMemberCount(), 1u);
    Portal* portal = dynamic_cast<Portal*>(cast.GetMember(0)->object);
    ASSERT_NE(portal, nullptr);
    // The text gives a depth of 1, but only width and height are taken from it.
    EXPECT_EQ(portal->GetScale(), Vector3(4.0f, 3.0f, 0.2f));
    EXPECT_EQ(portal->GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(portal->GetBox().matrix.GetTranslation(), Vector3(1, 2, 3));
    // The sphere reaches the box's corners: the square root of 16 + 9 + 0.04 is about 5.004.
    EXPECT_FLOAT_EQ(portal->GetBoundingSphere().radius, Vector3(4.0f, 3.0f, 0.2f).Length());
    cast.Clear(true);
}

TEST(PortalTest, ReadingTheRotationTurnsTheBox)
{
    LevelSettingsWriter writer;
    const Quaternion turned(Matrix3::CreateRotationY(Math::PI / 2.0f));
    writer.Portal("Arch", Vector3(-6, 8, 2), turned, Vector3(3, 5, 1));
    Cast cast(String("Level"), String(""), Cast::GROUP_GAMESTATE);
    WorldTest::ElementCreator creator;
    StringFile file(writer.Text());
    AsciiSerializer::ParseOpenFile(&file, "portals.txt", &cast, &creator, nullptr);
    ASSERT_EQ(cast.GetMemberCount(), 1u);
    Portal* portal = dynamic_cast<Portal*>(cast.GetMember(0)->object);
    ASSERT_NE(portal, nullptr);
    // A quarter turn about Y sends the forward axis from +Z to +X.
    const Vector3 forward = portal->GetBox().matrix.GetDir();
    // Compared with a tolerance because the sine and cosine of the turn are rounded.
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    EXPECT_EQ(portal->GetBox().matrix.GetTranslation(), Vector3(-6, 8, 2));
    // The extent is measured along the box's own axes, so the turn leaves it as it was; only the
    // matrix changes.
    EXPECT_EQ(portal->GetBox().extent, Vector3(3.0f, 5.0f, 0.2f));
    cast.Clear(true);
}

TEST(PortalTest, ANewPortalIsLevelDrawnGreyAndItsBoxIsReady)
{
    Portal portal;
    EXPECT_TRUE(portal.HasStatus(GameElement::STATUS_SKIP_CONTAINER));
    EXPECT_TRUE(portal.HasStartStatus(GameElement::STATUS_SKIP_CONTAINER));
    EXPECT_EQ(portal.GetRenderColor(), Color(180, 180, 180));
    // Expected without any UpdateBox call, so the constructor has to leave box and sphere ready
    // for use.
    EXPECT_EQ(portal.GetBox().extent, Vector3(5.0f, 5.0f, 0.2f));
    EXPECT_FLOAT_EQ(portal.GetBoundingSphere().radius, Vector3(5.0f, 5.0f, 0.2f).Length());
}

TEST(PortalTest, SetScaleChangesWidthAndHeightOnly)
{
    Portal portal;
    EXPECT_EQ(portal.GetScale(), Vector3(5.0f, 5.0f, 0.2f));
    portal.SetScale(Vector3(2.0f, 7.0f, 9.0f));
    EXPECT_EQ(portal.GetScale(), Vector3(2.0f, 7.0f, 0.2f));
    EXPECT_EQ(portal.GetBox().extent, Vector3(2.0f, 7.0f, 0.2f));
}

TEST(PortalTest, APortalIsSeenOnlyByACameraLookingThroughItAlongItsForwardAxis)
{
    // The camera position is passed apart from the frustum, which stays the same cube around the
    // portal. Only the side the camera is on can change the answers below.
    const Frustum frustum;
    Portal portal;
    SmallPortal(portal, Quaternion::IDENTITY);
    // Behind the portal, looking the way it faces: (camera -> centre) . forward = 1.
    EXPECT_TRUE(portal.IsVisible(frustum, Vector3(0, 0, -5)));
    // In front of it: its forward axis points toward the camera.
    EXPECT_FALSE(portal.IsVisible(frustum, Vector3(0, 0, 5)));
    // Beside it the product is 0, which still counts.
    EXPECT_TRUE(portal.IsVisible(frustum, Vector3(5, 0, 0)));

    // Turned around, the same cameras see the opposite.
    SmallPortal(portal, Quaternion(Matrix3::CreateRotationY(Math::PI)));
    // The forward axis now points along -Z, so the product for this camera is -1 instead of 1.
    EXPECT_FALSE(portal.IsVisible(frustum, Vector3(0, 0, -5)));
    EXPECT_TRUE(portal.IsVisible(frustum, Vector3(0, 0, 5)));
}

TEST(PortalTest, APortalOutsideTheFrustumIsNotSeen)
{
    const Frustum frustum;
    Portal portal;
    SmallPortal(portal, Quaternion::IDENTITY);
    // With a half width of 0.5 the portal spans x from 9.5 to 10.5, well outside the cube that
    // ends at 1.
    portal.SetPosition(Vector3(10.0f, 0.0f, 0.0f));
    // Brings the box to the new position before the visibility test uses it.
    portal.UpdateBox();
    // The camera is moved along with the portal and stands behind it, so the direction test would
    // pass and only the frustum can refuse.
    EXPECT_FALSE(portal.IsVisible(frustum, Vector3(10.0f, 0.0f, -5.0f)));
}

TEST(PortalTest, TheDebugMeshesAreAUnitOutlineAndAnArrowOfFourSegments)
{
    Portal portal;
    ASSERT_NE(portal.GetBoxMesh(), nullptr);
    EXPECT_EQ(portal.GetBoxMesh()->GetVertexUnit()->GetSize(), 8);
    // A line list takes two indices an edge, 12 * 2 = 24, while the eight corners are shared.
    EXPECT_EQ(portal.GetBoxMesh()->GetIndexStream()->GetSize(), 24); // twelve edges
    ASSERT_NE(portal.GetArrowMesh(), nullptr);
    EXPECT_EQ(portal.GetArrowMesh()->GetVertexUnit()->GetSize(), 8);
    // Four segments of two points each; unlike the outline, the arrow has a vertex of its own for
    // every segment end.
    EXPECT_EQ(portal.GetArrowMesh()->GetIndexStream()->GetSize(), 8);
    ASSERT_EQ(portal.GetArrowMesh()->GetBatchCount(), 1u);
    EXPECT_EQ(portal.GetArrowMesh()->GetBatchBag(0)->primitiveCount, 4);
    Vector3 positions[8];
    ASSERT_TRUE(portal.GetArrowMesh()->GetVertexUnit()->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0)->Extract(
        positions, AttributeDescription(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0), 0, 8));
    // The shaft runs along the forward axis to the arrow's length.
    EXPECT_EQ(positions[1], Vector3(0.0f, 0.0f, 10.0f));
}

TEST(PortalTest, TheArrowsCornersComeFromItsLengthWidthAndDepth)
{
    // Head starts a fifth of the depth before the tip; the bars are half the width either side.
    struct Case
    {
        const Mesh* mesh;
        float tip, head, half;
    };
    Portal portal;
    // Length, width, height and depth all differ, so a mix-up of two of them would show. The
    // height of 7 appears in no expected corner, as the arrow lies flat in the XZ plane. The test
    // owns this mesh and deletes it at the end.
    Mesh* odd = Portal::CreateArrowMesh(6.0f, Vector3(3.0f, 7.0f, 5.0f), Color(20, 90, 200));
    // For the second mesh the head starts at 6 - 5 / 5 = 5 and the half width is 3 / 2 = 1.5. The
    // first has its head at 8 = 10 - 10 / 5, which means a depth of 10, and a width of 1.
    const Case cases[] = {{portal.GetArrowMesh(), 10.0f, 8.0f, 0.5f}, {odd, 6.0f, 5.0f, 1.5f}};
    for (const Case& c : cases)
    {
        Vector3 positions[8];
        ASSERT_TRUE(c.mesh->GetVertexUnit()
                        ->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0)
                        ->Extract(positions,
                                  AttributeDescription(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0), 0,
                                  8));
        // The corners come in pairs, one for each segment: the shaft, the two sides of the head,
        // and the bar across the tail.
        const Vector3 expected[8] = {Vector3(0, 0, 0),       Vector3(0, 0, c.tip),
                                     Vector3(0, 0, c.tip),   Vector3(-c.half, 0, c.head),
                                     Vector3(0, 0, c.tip),   Vector3(c.half, 0, c.head),
                                     Vector3(-c.half, 0, 0), Vector3(c.half, 0, 0)};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(positions[i], expected[i]) << c.tip << " corner " << i;
    }
    uint32_t colors[8] = {};
    ASSERT_TRUE(
        odd->GetVertexUnit()
            ->GetVertexStream(ATTRIBUTEUSAGE_COLOR, 0)
            ->Extract(colors, AttributeDescription(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0), 0, 8));
    // The colour is stored in each vertex, so all eight are checked against the packed form.
    for (uint32_t color : colors)
        EXPECT_EQ(color, MeshGenerator::ColorBytes(Color(20, 90, 200)));
    delete odd;
}

// Adds nothing to PixelFixture and only gives the drawing test a suite name of its own.
class PortalDrawTest : public PixelFixture
{
};

TEST_F(PortalDrawTest, TheOutlineAndArrowAreDrawnInTheRenderColourAndTheWorldMatrixIsGivenBack)
{
    Matrix4 view;
    // The camera stands 20 units back on -Z, between the near plane at 1 and the far plane at 100.
    view.BuildLookAt(Vector3(0.0f, 0.0f, -20.0f), Vector3::ZERO, Vector3::Y_AXIS);
    Matrix4 projection;
    projection.BuildPerspective(Math::PI / 4.0f, static_cast<float>(pixels::WIDTH) / pixels::HEIGHT, 1.0f, 100.0f,
                                true);
    SetCamera(Matrix4::IDENTITY, view, projection);
    // Two colours, so that a fixed drawing colour would fail in at least one pass.
    const struct
    {
        Color color;
        GXColor expected;
    } cases[] = {{Color::GREEN, GXColor{0, 255, 0, 255}}, {Color::RED, GXColor{255, 0, 0, 255}}};
    for (const auto& c : cases)
    {
        // Each pass starts from a black frame, so any other pixel comes from this portal.
        GXHostFillEfb(pixels::BLACK, 0xFFFFFF);
        Portal portal;
        // Away from the origin, so a world matrix left behind by Render would have a translation
        // other than zero at the end of the pass.
        portal.SetPosition(Vector3(1.5f, -0.5f, 0.0f));
        portal.SetRenderColor(c.color);
        portal.Render();
        int lit = 0;
        int other = 0;
        for (const GXColor& p : pixels::Frame())
        {
            if (pixels::Near(p, pixels::BLACK, 0))
                continue;
            ++lit;
            // Counts lit pixels that differ from the expected colour by more than the small
            // tolerance; one of them is enough to fail the test.
            other += pixels::Near(p, c.expected, 2) ? 0 : 1;
        }
        EXPECT_GT(lit, 100) << "the outline's lines are drawn";
        EXPECT_EQ(other, 0) << "every line in the render colour";
        EXPECT_EQ(GraphicsManager::Instance().GetMatrix(MATRIXSTACK_WORLD).GetTranslation(), Vector3::ZERO);
    }
}

} // namespace
