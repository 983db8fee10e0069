// The text form of a level's world: the quads each line becomes, the
// collision mesh of the collision quads (one model per sector, grounds per
// vertex), and how bad lines are refused.
#include "tools/Builders/LevelGeometryText.h"

#include "tools/Builders/ColbinWriter.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

using Corner = std::array<float, 3>;

Corner Normal(const Corner& a, const Corner& b, const Corner& c)
{
    const Corner u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Corner v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

Corner Normal(const LevelGeometry::Quad& quad)
{
    return Normal(quad.corners[0], quad.corners[1], quad.corners[2]);
}

Corner Centre(const LevelGeometry::Quad& quad)
{
    Corner centre{0, 0, 0};
    for (const Corner& corner : quad.corners)
        for (int i = 0; i < 3; ++i)
            centre[i] += corner[i] / 4.0f;
    return centre;
}

const char* const WORLD = "# a small world\n"
                          "sector A model A_floor\n"
                          "floor 0 0 10 10 at 0 ground stone\n"
                          "wall 0 10 10 10 from 0 to 2 collision   # along +X\n"
                          "block 4 0 4 6 3 6 drawn                 # a pillar\n"
                          "\n"
                          "sector \"B side\" model B_col\n"
                          "floor 0 10 10 20 at 0.5 both ground 7\n"
                          "sector C model C_none\n"
                          "floor 0 20 10 30 at 0 drawn\n";

TEST(LevelGeometryTextTest, SurfacesBecomeQuadsFacingAsDescribed)
{
    LevelGeometry level;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseLevelGeometryText(WORLD, "w.txt", level, errors)) << (errors.empty() ? "" : errors[0]);
    ASSERT_EQ(level.sectors.size(), 3u);
    const LevelGeometry::Sector& a = level.sectors[0];
    EXPECT_EQ(a.name, "A");
    EXPECT_EQ(a.model, "A_floor");
    ASSERT_EQ(a.quads.size(), 7u); // floor, wall, a block's four sides and top
    EXPECT_GT(Normal(a.quads[0])[1], 0.0f) << "a floor faces up";
    EXPECT_EQ(a.quads[0].ground, 224);
    EXPECT_EQ(a.quads[0].kind, LevelGeometry::BOTH);
    EXPECT_GT(Normal(a.quads[1])[2], 0.0f) << "a wall along +X faces +Z";
    EXPECT_EQ(a.quads[1].kind, LevelGeometry::COLLISION);
    EXPECT_EQ(a.quads[1].ground, 0);
    for (size_t i = 2; i < 7; ++i)
    {
        // Each side of the block faces away from its centre (5, 1.5, 5).
        const Corner n = Normal(a.quads[i]);
        const Corner c = Centre(a.quads[i]);
        EXPECT_GT(n[0] * (c[0] - 5.0f) + n[1] * (c[1] - 1.5f) + n[2] * (c[2] - 5.0f), 0.0f) << "side " << i;
        EXPECT_EQ(a.quads[i].kind, LevelGeometry::DRAWN);
    }
    EXPECT_EQ(level.sectors[1].name, "B side");
    EXPECT_EQ(level.sectors[1].quads[0].ground, 7);
}

TEST(LevelGeometryTextTest, TheCollisionMeshHoldsEachSectorsCollisionQuadsAsItsModel)
{
    LevelGeometry level;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseLevelGeometryText(WORLD, "w.txt", level, errors));
    const ColbinMesh mesh = BuildLevelCollision(level);
    // A: floor and wall; B: its floor; C draws only and has no model.
    ASSERT_EQ(mesh.models.size(), 2u);
    EXPECT_EQ(mesh.models[0].name, "A_floor");
    EXPECT_EQ(mesh.models[0].first, 0u);
    EXPECT_EQ(mesh.models[0].last, 3u);
    EXPECT_EQ(mesh.models[1].name, "B_col");
    EXPECT_EQ(mesh.models[1].first, 4u);
    EXPECT_EQ(mesh.models[1].last, 5u);
    EXPECT_EQ(mesh.TriangleCount(), 6u);
    ASSERT_EQ(mesh.attributes.size(), mesh.VertexCount());
    EXPECT_EQ(mesh.attributes[0], 224); // A's floor
    EXPECT_EQ(mesh.attributes[4], 0);   // A's wall
    EXPECT_EQ(mesh.attributes[8], 7);   // B's floor
    // B's floor triangles lie at its height and face up.
    for (uint32_t t = 4; t < 6; ++t)
    {
        Corner v[3];
        for (int i = 0; i < 3; ++i)
        {
            const uint32_t index = mesh.indices[t * 3 + i];
            v[i] = {mesh.vertices[index * 3], mesh.vertices[index * 3 + 1], mesh.vertices[index * 3 + 2]};
            EXPECT_EQ(v[i][1], 0.5f);
        }
        EXPECT_GT(Normal(v[0], v[1], v[2])[1], 0.0f);
    }
    EXPECT_FALSE(BuildColbin(mesh).empty());
}

struct BadLine
{
    const char* text;
    const char* message;
};

class LevelGeometryBadLine : public ::testing::TestWithParam<BadLine>
{
};

TEST_P(LevelGeometryBadLine, IsRefusedWithFileLineAndReason)
{
    LevelGeometry level;
    std::vector<std::string> errors;
    const std::string text = std::string("sector A model A_floor\nfloor 0 0 1 1 at 0\n") + GetParam().text + "\n";
    EXPECT_FALSE(ParseLevelGeometryText(text, "w.txt", level, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::string("w.txt:3: ") + GetParam().message);
    EXPECT_TRUE(level.sectors.empty()) << "nothing is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LevelGeometryBadLine,
    ::testing::Values(
        BadLine{"room A", "unknown statement 'room'"},
        BadLine{"sector B", "expected 'sector NAME model MODEL'"},
        BadLine{"sector A model X", "sector 'A' given twice"},
        BadLine{"sector B model "
                "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
                "a model name has at most 75 characters"},
        BadLine{"floor 0 0 1 at 0", "expected 'floor X0 Z0 X1 Z1 at Y [ground G] [drawn|collision|both]'"},
        BadLine{"floor 0 0 0 1 at 0", "the floor has no area"},
        BadLine{"floor 0 0 1 1 at nan", "expected 'floor X0 Z0 X1 Z1 at Y [ground G] [drawn|collision|both]'"},
        BadLine{"wall 0 0 1 0 from 2 to 1", "the wall has no area (its ends are one point, or Y0 is not below Y1)"},
        BadLine{"wall 0 0 1 0 2 1", "expected 'wall X0 Z0 X1 Z1 from Y0 to Y1 [ground G] [drawn|collision|both]'"},
        BadLine{"block 0 0 0 1 1 0", "the block has no volume"},
        BadLine{"floor 0 0 1 1 at 0 ground lava", "'ground' takes a ground name or a byte 0-255"},
        BadLine{"floor 0 0 1 1 at 0 ground 300", "'ground' takes a ground name or a byte 0-255"},
        BadLine{"floor 0 0 1 1 at 0 ground 1 ground 2", "'ground' given twice"},
        BadLine{"floor 0 0 1 1 at 0 drawn both", "a second kind 'both'"},
        BadLine{"floor 0 0 1 1 at 0 shiny", "unknown word 'shiny'"},
        BadLine{"floor 0 0 1 1 at 0 \"x\"", "unexpected name 'x'"}));

TEST(LevelGeometryTextTest, SurfacesNeedASectorAndSomeCollision)
{
    LevelGeometry level;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseLevelGeometryText("floor 0 0 1 1 at 0\n", "w.txt", level, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "w.txt:1: a surface before the first 'sector'");
    EXPECT_FALSE(ParseLevelGeometryText("sector A model M\nfloor 0 0 1 1 at 0 drawn\n", "w.txt", level, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "w.txt: no collision surfaces");
}

} // namespace
