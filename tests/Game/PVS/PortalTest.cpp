#include "Game/PVS/Portal.h"

#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "tests/Game/World/WorldTestSupport.h"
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
    EXPECT_EQ(portal->GetScale(), Vector3(4.0f, 3.0f, 0.2f));
    EXPECT_EQ(portal->GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(portal->GetBox().matrix.GetTranslation(), Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(portal->GetBoundingSphere().radius, Vector3(4.0f, 3.0f, 0.2f).Length());
    cast.Clear(true);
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
    EXPECT_FALSE(portal.IsVisible(frustum, Vector3(0, 0, -5)));
    EXPECT_TRUE(portal.IsVisible(frustum, Vector3(0, 0, 5)));
}

TEST(PortalTest, APortalOutsideTheFrustumIsNotSeen)
{
    const Frustum frustum;
    Portal portal;
    SmallPortal(portal, Quaternion::IDENTITY);
    portal.SetPosition(Vector3(10.0f, 0.0f, 0.0f));
    portal.UpdateBox();
    EXPECT_FALSE(portal.IsVisible(frustum, Vector3(10.0f, 0.0f, -5.0f)));
}

TEST(PortalTest, TheDebugMeshesAreAUnitOutlineAndAnArrowOfFourSegments)
{
    Portal portal;
    ASSERT_NE(portal.GetBoxMesh(), nullptr);
    EXPECT_EQ(portal.GetBoxMesh()->GetVertexUnit()->GetSize(), 8);
    EXPECT_EQ(portal.GetBoxMesh()->GetIndexStream()->GetSize(), 24); // twelve edges
    ASSERT_NE(portal.GetArrowMesh(), nullptr);
    EXPECT_EQ(portal.GetArrowMesh()->GetVertexUnit()->GetSize(), 8);
    EXPECT_EQ(portal.GetArrowMesh()->GetIndexStream()->GetSize(), 8);
    ASSERT_EQ(portal.GetArrowMesh()->GetBatchCount(), 1u);
    EXPECT_EQ(portal.GetArrowMesh()->GetBatchBag(0)->primitiveCount, 4);
    Vector3 positions[8];
    ASSERT_TRUE(portal.GetArrowMesh()->GetVertexUnit()->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0)->Extract(
        positions, AttributeDescription(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0), 0, 8));
    // The shaft runs along the forward axis to the arrow's length.
    EXPECT_EQ(positions[1], Vector3(0.0f, 0.0f, 10.0f));
}

} // namespace
