// The text form of a level's world: the quads each line becomes, the
// collision mesh of the collision quads (one model per sector, grounds per
// vertex), each sector's GIMG file read back through the engine's importer,
// the texture index of those files, and how bad lines are refused.
#include "tests/Support/TriangleCounter.h"
#include "tools/Builders/LevelGeometryText.h"

#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/ModelStreaming/GimgImporter.h"
#include "Library/Graphics/ModelStreaming/GimgTextureInfo.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Math/TriangleTree.h"
#include "Library/Math/TriangleTreeCallback.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tools/Builders/ColbinWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{

using Corner = std::array<float, 3>;

// The cross product of the edges a-b and a-c. It is not scaled to unit length: its length is twice
// the triangle's area, which the area sum further down relies on. Swapping two corners flips its
// sign, so the tests can tell which way a surface faces.
Corner Normal(const Corner& a, const Corner& b, const Corner& c)
{
    const Corner u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Corner v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// Uses the first three corners only, which is enough for a flat quad; the fourth corner is not
// checked here.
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

// Read by the two tests below, whose counts depend on it. A has a surface of each kind, B a quoted
// name and a numeric ground, and C only drawn surfaces, so it must drop out of the collision mesh.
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
    // The name 'stone' is stored as the byte 224, while sector B's 'ground 7' is stored as it
    // stands.
    EXPECT_EQ(a.quads[0].ground, 224);
    // The floor line names no kind, and a surface without one is both drawn and collided with.
    EXPECT_EQ(a.quads[0].kind, LevelGeometry::BOTH);
    EXPECT_GT(Normal(a.quads[1])[2], 0.0f) << "a wall along +X faces +Z";
    EXPECT_EQ(a.quads[1].kind, LevelGeometry::COLLISION);
    // A surface without a 'ground' gets 0.
    EXPECT_EQ(a.quads[1].ground, 0);
    for (size_t i = 2; i < 7; ++i)
    {
        // Each side of the block faces away from its centre (5, 1.5, 5).
        const Corner n = Normal(a.quads[i]);
        const Corner c = Centre(a.quads[i]);
        // The dot product of the normal with the way from the block's centre to the side's centre
        // is positive only when the side faces outward. For the top, whose centre is (5, 3, 5),
        // that way is (0, 1.5, 0), so its normal must point up.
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
    // 'last' is inclusive: A's two collision quads give triangles 0 to 3, and the next model
    // starts at 4. The pillar is drawn only and adds nothing.
    EXPECT_EQ(mesh.models[0].last, 3u);
    EXPECT_EQ(mesh.models[1].name, "B_col");
    EXPECT_EQ(mesh.models[1].first, 4u);
    EXPECT_EQ(mesh.models[1].last, 5u);
    EXPECT_EQ(mesh.TriangleCount(), 6u);
    // The ground is kept per vertex, not per triangle. Each quad brings four vertices of its own,
    // so quad q starts at vertex 4q: A's floor at 0, its wall at 4, B's floor at 8. Sharing
    // vertices between quads would mix their grounds.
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
            // Three indices make a triangle, and each index stands for three floats in the vertex
            // array, hence the two factors of 3.
            const uint32_t index = mesh.indices[t * 3 + i];
            v[i] = {mesh.vertices[index * 3], mesh.vertices[index * 3 + 1], mesh.vertices[index * 3 + 2]};
            EXPECT_EQ(v[i][1], 0.5f);
        }
        EXPECT_GT(Normal(v[0], v[1], v[2])[1], 0.0f);
    }
    // The mesh must also be one the file writer accepts, not just one with the right counts.
    EXPECT_FALSE(BuildColbin(mesh).empty());
}

struct GeometryBadText
{
    const char* text;
    // The message without its 'w.txt:3: ' start, which the test puts in front.
    const char* message;
};

class LevelGeometryBadLine : public ::testing::TestWithParam<GeometryBadText>
{
};

TEST_P(LevelGeometryBadLine, IsRefusedWithFileLineAndReason)
{
    LevelGeometry level;
    std::vector<std::string> errors;
    const std::string text = std::string("sector A model A_floor\nfloor 0 0 1 1 at 0\n") + GetParam().text + "\n";
    EXPECT_FALSE(ParseLevelGeometryText(text, "w.txt", level, errors));
    // One bad line gives one message, with no follow-up errors.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::string("w.txt:3: ") + GetParam().message);
    EXPECT_TRUE(level.sectors.empty()) << "nothing is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LevelGeometryBadLine,
    ::testing::Values(
        GeometryBadText{"room A", "unknown statement 'room'"},
        GeometryBadText{"sector B", "expected 'sector NAME model MODEL'"},
        GeometryBadText{"sector A model X", "sector 'A' given twice"},
        GeometryBadText{"sector B model "
                "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
                "a model name has at most 75 characters"},
        GeometryBadText{"floor 0 0 1 at 0",
                "expected 'floor X0 Z0 X1 Z1 at Y [grid G] [ground G] [material M] [drawn|collision|both]'"},
        GeometryBadText{"floor 0 0 0 1 at 0", "the floor has no area"},
        GeometryBadText{"floor 0 0 1 1 at nan",
                "expected 'floor X0 Z0 X1 Z1 at Y [grid G] [ground G] [material M] [drawn|collision|both]'"},
        GeometryBadText{"wall 0 0 1 0 from 2 to 1", "the wall has no area (its ends are one point, or Y0 is not below Y1)"},
        GeometryBadText{"wall 0 0 1 0 2 1",
                "expected 'wall X0 Z0 X1 Z1 from Y0 to Y1 [ground G] [material M] [drawn|collision|both]'"},
        GeometryBadText{"block 0 0 0 1 1 0", "the block has no volume"},
        GeometryBadText{"floor 0 0 1 1 at 0 ground lava", "'ground' takes a ground name or a byte 0-255"},
        GeometryBadText{"floor 0 0 1 1 at 0 ground 300", "'ground' takes a ground name or a byte 0-255"},
        GeometryBadText{"floor 0 0 1 1 at 0 ground 1 ground 2", "'ground' given twice"},
        GeometryBadText{"floor 0 0 1 1 at 0 drawn both", "a second kind 'both'"},
        GeometryBadText{"floor 0 0 1 1 at 0 shiny", "unknown word 'shiny'"},
        GeometryBadText{"floor 0 0 1 1 at 0 \"x\"", "unexpected name 'x'"},
        GeometryBadText{"floor 0 0 1 1 at 0 material Rock", "unknown material 'Rock'"},
        GeometryBadText{"floor 0 0 1 1 at 0 grid 0", "'grid' takes a size above 0"},
        GeometryBadText{"floor 0 0 200 200 at 0 grid 1", "the grid cuts the floor into more than 16384 pieces"},
        GeometryBadText{"floor 0 0 128 128 at 0 grid 1",
                "the mesh of model 'World' and material 'Default' has more than 16384 quads"},
        GeometryBadText{"wall 0 0 1 0 from 0 to 1 grid 1", "unknown word 'grid'"},
        GeometryBadText{"column 0 0 1 from 0 to 2 sides 8",
                "expected 'column X Z radius R from Y0 to Y1 sides N [ground G] [material M] [drawn|collision|both]'"},
        GeometryBadText{"column 0 0 radius 0 from 0 to 2 sides 8", "the column has no volume"},
        GeometryBadText{"column 0 0 radius 1 from 0 to 2 sides 5", "a column has an even number of sides from 4 to 32"},
        GeometryBadText{"column 0 0 radius 1 from 0 to 2 sides 34", "a column has an even number of sides from 4 to 32"},
        GeometryBadText{"model", "expected 'model NAME'"},
        GeometryBadText{"model a|b", "a model name is not empty and holds no '|'"},
        GeometryBadText{"material", "expected 'material NAME [texture TEX] [tile S] [colour R G B]'"},
        GeometryBadText{"material a|b", "a material name is not empty and holds no '|'"},
        GeometryBadText{"material Default", "material 'Default' given twice"}, // the drawn floor above took it
        GeometryBadText{"material M texture a.tga", "'texture' takes a texture name without folder or extension"},
        GeometryBadText{"material M texture dir/a", "'texture' takes a texture name without folder or extension"},
        GeometryBadText{"material M tile 0", "'tile' takes a size above 0"},
        GeometryBadText{"material M tile 2 tile 3", "'tile' given twice"},
        GeometryBadText{"material M colour 1 2 0", "'colour' takes three numbers from 0 to 1"},
        GeometryBadText{"material M shiny", "unknown word 'shiny'"},
        GeometryBadText{"ambient 0.5 0.5", "expected 'ambient R G B' (numbers from 0 to 1)"},
        GeometryBadText{"ambient 2 0 0", "expected 'ambient R G B' (numbers from 0 to 1)"},
        GeometryBadText{"light 0 -1 0", "expected 'light X Y Z colour R G B' (colours from 0 to 1)"},
        GeometryBadText{"light 0 0 0 colour 1 1 1", "the light has no direction"}));

TEST(LevelGeometryTextTest, SurfacesNeedASectorAndSomeCollision)
{
    LevelGeometry level;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseLevelGeometryText("floor 0 0 1 1 at 0\n", "w.txt", level, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "w.txt:1: a surface before the first 'sector'");
    // The same 'errors' and 'level' are used again without clearing. One message afterwards shows
    // that the parser drops the messages of an earlier call.
    EXPECT_FALSE(ParseLevelGeometryText("sector A model M\nfloor 0 0 1 1 at 0 drawn\n", "w.txt", level, errors));
    ASSERT_EQ(errors.size(), 1u);
    // There is no line number because the lack of collision shows only once the whole text has
    // been read.
    EXPECT_EQ(errors[0], "w.txt: no collision surfaces");
}

TEST(LevelGeometryTextTest, SectorsWhoseMeshFilesWouldShareANameAreRefused)
{
    LevelGeometry level;
    std::vector<std::string> errors;
    // A space in a sector name becomes an underscore in its file name, so 'Hall 1' and 'Hall_1'
    // differ as names yet would both write Hall_1.gimg, one over the other.
    EXPECT_FALSE(ParseLevelGeometryText("sector \"Hall 1\" model M\nfloor 0 0 1 1 at 0\nsector Hall_1 model N\n", "w.txt",
                                        level, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "w.txt:3: sector 'Hall_1' has the mesh file name of sector 'Hall 1' (Hall_1.gimg)");
    EXPECT_FALSE(ParseLevelGeometryText("ambient 1 1 1\nlight 0 -1 0 colour 1 1 1\nambient 0 0 0\n"
                                        "light 0 -1 0 colour 1 1 1\n",
                                        "w.txt", level, errors));
    // Reading goes on after a bad line, so both repeats are listed in line order. The text has no
    // collision surface either, but that is not reported on top of the line errors.
    EXPECT_EQ(errors, (std::vector<std::string>{"w.txt:3: 'ambient' given twice", "w.txt:4: 'light' given twice"}));
}

// A world with light, materials, models, a floor grid and a column.
const char* const LIT_WORLD = "ambient 0.2 0.3 0.4\n"
                              "light 0 -2 0 colour 0.5 0.5 0.5      # straight down, any length\n"
                              "material Slabs texture floor tile 2\n"
                              "material Stone colour 0.5 1 1\n"
                              "sector Hall model Hall_col\n"
                              "floor 0 0 4 2 at 0 grid 1 ground stone material Slabs\n"
                              "model Trim\n"
                              "wall 4 0 0 0 from 0 to 1 material Stone        # faces -Z: unlit\n"
                              "column 2 1 radius 0.5 from 0 to 3 sides 8 material Stone drawn\n"
                              "model World\n"
                              "floor 0 2 4 3 at 0 drawn                     # the default material\n"
                              "sector Yard model Yard_col\n"
                              "floor 0 3 4 6 at 0 collision\n";

// Parses the world afresh for each test that calls it. It has to use EXPECT_TRUE, since the ASSERT
// macros return without a value and don't compile in a function that returns one.
LevelGeometry ParseLitWorld()
{
    LevelGeometry level;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseLevelGeometryText(LIT_WORLD, "lit.txt", level, errors)) << (errors.empty() ? "" : errors[0]);
    return level;
}

TEST(LevelGeometryTextTest, LightMaterialsModelsGridsAndColumnsAreRead)
{
    const LevelGeometry level = ParseLitWorld();
    EXPECT_EQ(level.ambient, (LevelGeometry::Rgb{0.2f, 0.3f, 0.4f}));
    // The text gives (0, -2, 0); the direction is scaled to length 1, so its length cannot change
    // the brightness.
    EXPECT_EQ(level.lightDirection, (std::array<float, 3>{0.0f, -1.0f, 0.0f})) << "unit length";
    // Two materials are declared, and the third is 'Default', added because a floor names no
    // material. It comes after the declared ones, at index 2.
    ASSERT_EQ(level.materials.size(), 3u);
    EXPECT_EQ(level.materials[0].texture, "floor");
    EXPECT_EQ(level.materials[0].tile, 2.0f);
    EXPECT_EQ(level.materials[1].colour, (LevelGeometry::Rgb{0.5f, 1.0f, 1.0f}));
    // A material without 'tile' gets a tile of 4.
    EXPECT_EQ(level.materials[1].tile, 4.0f);
    EXPECT_EQ(level.materials[2].name, "Default");
    EXPECT_TRUE(level.materials[2].texture.empty());

    ASSERT_EQ(level.sectors.size(), 2u);
    const LevelGeometry::Sector& hall = level.sectors[0];
    // 'World' is first although no 'model' line had named it yet when the Slabs floor was read;
    // naming it later does not add it again.
    EXPECT_EQ(hall.models, (std::vector<std::string>{"World", "Trim"})) << "surfaces before any model are World's";
    // Floor 4 x 2 in pieces of 1; a wall; the column's 8 sides and a top of 3; a floor in one piece.
    ASSERT_EQ(hall.quads.size(), 8u + 1u + 8u + 3u + 1u);
    // Corner 2 lies diagonally across from corner 0. The first piece spans (0, 0) to (1, 1) in x
    // and z, and the last of the eight starts at (3, 1).
    EXPECT_EQ(hall.quads[0].corners[2], (Corner{1, 0, 1}));
    EXPECT_EQ(hall.quads[7].corners[0], (Corner{3, 0, 1}));
    EXPECT_EQ(hall.quads[0].ground, 224);
    EXPECT_EQ(hall.quads[0].model, 0);
    // A quad holds positions, not names: 'model' counts within its sector's list, so 1 is Trim,
    // and 'material' within the level's list, so 1 is Stone.
    EXPECT_EQ(hall.quads[8].model, 1);
    EXPECT_EQ(hall.quads[8].material, 1);
    // The quads keep the order of the text: 0 to 7 are the floor's pieces, 8 the wall, 9 to 16 the
    // column's sides, 17 to 19 its top and 20 the last floor.
    for (size_t i = 9; i < 17; ++i)
    {
        // Each side faces away from the column's axis.
        const Corner n = Normal(hall.quads[i]);
        const Corner c = Centre(hall.quads[i]);
        // Measured from the axis at x 2, z 1. Height is left out because an upright side has no
        // vertical part in its normal, as the next check confirms to within rounding.
        EXPECT_GT(n[0] * (c[0] - 2.0f) + n[2] * (c[2] - 1.0f), 0.0f) << "side " << i;
        EXPECT_NEAR(n[1], 0.0f, 1e-5f);
        EXPECT_EQ(hall.quads[i].kind, LevelGeometry::DRAWN);
    }
    // An eight-sided top cuts into (8 - 2) / 2 = 3 quads. That comes out whole only for an even
    // number of sides, and an odd number is refused by the parser.
    for (size_t i = 17; i < 20; ++i)
    {
        EXPECT_GT(Normal(hall.quads[i])[1], 0.0f) << "the top faces up, piece " << i;
        for (const Corner& corner : hall.quads[i].corners)
            EXPECT_EQ(corner[1], 3.0f);
    }
    EXPECT_EQ(hall.quads[20].model, 0) << "back to World";
    EXPECT_EQ(hall.quads[20].material, 2);
}

TEST(LevelGeometryTextTest, TheCollisionModelsCoverEachSectorsCollisionTriangles)
{
    const LevelGeometry level = ParseLitWorld();
    const ColbinMesh mesh = BuildLevelCollision(level);
    ASSERT_EQ(mesh.models.size(), 2u);
    // Hall: the floor's 8 pieces and the wall (the column and the last floor are drawn only).
    EXPECT_EQ(mesh.models[0].name, "Hall_col");
    EXPECT_EQ(mesh.models[0].first, 0u);
    // Nine quads with two triangles each are triangles 0 to 17, so Yard's single floor takes 18
    // and 19.
    EXPECT_EQ(mesh.models[0].last, 17u);
    EXPECT_EQ(mesh.models[1].name, "Yard_col");
    EXPECT_EQ(mesh.models[1].first, 18u);
    EXPECT_EQ(mesh.models[1].last, 19u);
    // The floor's pieces cover it exactly: their areas add up to 4 x 2.
    float area = 0.0f;
    // The first 16 triangles are the floor's 8 pieces; the wall's two follow and are left out.
    for (uint32_t t = 0; t < 16; ++t)
    {
        Corner v[3];
        for (int i = 0; i < 3; ++i)
        {
            const uint32_t index = mesh.indices[t * 3 + i];
            v[i] = {mesh.vertices[index * 3], mesh.vertices[index * 3 + 1], mesh.vertices[index * 3 + 2]};
        }
        // For a level triangle the y part of the cross product is twice its area. It is signed, so
        // a piece that faced down would lower the sum instead of passing unnoticed. Here each
        // triangle adds 0.5, and 16 of them make 8.
        area += Normal(v[0], v[1], v[2])[1] / 2.0f;
    }
    EXPECT_FLOAT_EQ(area, 8.0f);
}

// Writes a mesh file to memory and reads it back through the engine's importer, so the tests see
// what the engine makes of the file rather than what the writer was given.
class LevelMeshesTest : public GraphicsFixture
{
protected:
    // Runs before each test of this fixture: first the base fixture, then the device, the render
    // state defaults and the vertex units, all in place before a test imports a model.
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        device.Init();
        RenderStatesCache::InitDefaults();
        VertexUnit::OneTimeInit();
    }

    // The importer works in place: the image lives as long as the model.
    std::unique_ptr<StreamingModel> Import(const GimgFileDesc& desc)
    {
        // A second import replaces this buffer, so a model from an earlier call must not be used
        // after it.
        image = GimgWriter::Write(desc);
        std::unique_ptr<StreamingModel> model(new StreamingModel("Hall.gimg"));
        EXPECT_TRUE(GimgImporter::Instance().InterpretMemoryAsModel(image.data(), static_cast<unsigned>(image.size()),
                                                                    model.get(), "tex/"));
        return model;
    }

    // Copies one attribute of every vertex into a vector. T must have the size of 'components'
    // values of 'type', since the stream writes through a bare pointer: two floats need an array
    // of two floats. If the stream is missing the test fails, but the result still has one zeroed
    // entry per vertex, so callers can index it.
    template <class T> static std::vector<T> Extract(Mesh* mesh, AttributeUsage usage, AttributeType type, int components)
    {
        std::vector<T> out(static_cast<size_t>(mesh->GetVertexUnit()->GetSize()));
        AttributeStream* stream = mesh->GetVertexUnit()->GetVertexStream(usage, 0);
        EXPECT_NE(stream, nullptr);
        if (stream != nullptr)
            stream->Extract(out.data(), AttributeDescription(usage, type, components, 0), 0, static_cast<int>(out.size()));
        return out;
    }

    // Holds the bytes an imported model works on. As a member it outlives the models, which are
    // locals of the test body.
    std::vector<uint8_t> image;
};

TEST_F(LevelMeshesTest, EachSectorsGimgReadsBackWithItsModelsMeshesMaterialsAndTrees)
{
    const std::vector<LevelMeshFile> files = BuildLevelMeshes(ParseLitWorld());
    ASSERT_EQ(files.size(), 1u) << "the yard has nothing drawn";
    // The file takes its name from the sector, not from the collision model 'Hall_col'.
    EXPECT_EQ(files[0].file, "Hall.gimg");
    std::unique_ptr<StreamingModel> model = Import(files[0].gimg);

    // The materials the file uses, in the order they were given, with their textures.
    ASSERT_EQ(model->materials.size(), 3u);
    EXPECT_STREQ(model->materials[0]->GetName(), "Slabs");
    EXPECT_STREQ(model->materials[1]->GetName(), "Stone");
    EXPECT_STREQ(model->materials[2]->GetName(), "Default");
    EXPECT_EQ(model->materials[0]->numReservedTextures, 1u);
    EXPECT_EQ(model->materials[1]->numReservedTextures, 0u);
    ASSERT_EQ(model->requestedTextures.size(), 1u);
    // The folder handed to the importer is put in front of the name stored in the file.
    EXPECT_STREQ(model->requestedTextures[0].c_str(), "tex/floor");

    // One model per drawn model, one mesh per material, one batch each, each with its tree.
    ASSERT_EQ(model->children.size(), 2u);
    // World's surfaces use Slabs and Default, so it has two meshes; Trim uses Stone alone and has
    // one.
    ASSERT_EQ(model->children[0]->meshes.size(), 2u);
    ASSERT_EQ(model->children[1]->meshes.size(), 1u);
    StreamingMesh* floor = model->children[0]->meshes[0];
    StreamingMesh* plain = model->children[0]->meshes[1];
    StreamingMesh* trim = model->children[1]->meshes[0];
    // A mesh is named after its model and material with '|' between them. The parser refuses '|'
    // inside either name, so the two parts can always be told apart.
    EXPECT_STREQ(floor->GetName(), "World|Slabs");
    EXPECT_STREQ(plain->GetName(), "World|Default");
    EXPECT_STREQ(trim->GetName(), "Trim|Stone");
    EXPECT_EQ(floor->GetBatchMaterial(0), model->materials[0]);
    EXPECT_EQ(trim->GetBatchMaterial(0), model->materials[1]);
    EXPECT_EQ(floor->GetBatchBag(0)->primitiveCount, 16);
    // Trim has the wall, the column's 8 sides and the 3 pieces of its top, 12 quads or 24
    // triangles. The wall counts as drawn because its line names no kind.
    EXPECT_EQ(trim->GetBatchBag(0)->primitiveCount, 2 * (1 + 8 + 3));
    EXPECT_EQ(floor->GetAABoundingBox().minVertex, Vector3(0, 0, 0));
    // The box ends at z 2: the plain floor from z 2 to 3 belongs to the other mesh of the same
    // model.
    EXPECT_EQ(floor->GetAABoundingBox().maxVertex, Vector3(4, 0, 2));
    for (StreamingMesh* mesh : {floor, plain, trim})
    {
        ASSERT_NE(mesh->GetTriangleTree(), nullptr) << mesh->GetName();
        TriangleCounter counter;
        // The query box encloses the whole hall, which spans 0 to 4 in x and 0 to 3 in y and z.
        // The tree must therefore hand out as many triangles as the batch draws.
        mesh->GetTriangleTree()->ProcessTriangles(&counter, AABB(Vector3(-1, -1, -1), Vector3(5, 4, 4)));
        EXPECT_EQ(counter.count, mesh->GetBatchBag(0)->primitiveCount) << mesh->GetName();
    }

    // The light baked into the colours: (int)(255 x colour x (ambient + light x facing)).
    const std::vector<uint32_t> floorColours = Extract<uint32_t>(floor, ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1);
    // Red is in the top byte and alpha, always full here, in the lowest. 255 x 0.7 = 178.5 is cut
    // to 178, or B2; 204 is CC; 229.5 is cut to 229, or E5. Rounding instead of cutting would give
    // B3 and E6.
    EXPECT_EQ(floorColours[0], 0xB2CCE5FFu) << "facing the light: 0.7, 0.8, 0.9";
    const std::vector<uint32_t> trimColours = Extract<uint32_t>(trim, ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1);
    EXPECT_EQ(trimColours[0], 0x194C66FFu) << "a wall the light does not reach: the ambient times (0.5, 1, 1)";
    // The last vertex belongs to the column's top, as the quads keep the order of the text. Its
    // red is 255 x 0.35 = 89.25, cut to 89, or 59.
    EXPECT_EQ(trimColours.back(), 0x59CCE5FFu) << "the column's top: (0.5, 1, 1) x (0.7, 0.8, 0.9)";

    // Texture coordinates: the floor seen from above, a tile of 2 a unit; the wall upright.
    const std::vector<std::array<float, 2>> floorUvs =
        Extract<std::array<float, 2>>(floor, ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2);
    EXPECT_EQ(floorUvs[2], (std::array<float, 2>{0.5f, 0.5f})) << "the corner (1, 0, 1)";
    const std::vector<std::array<float, 2>> trimUvs =
        Extract<std::array<float, 2>>(trim, ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2);
    // The wall runs from x 4 to x 0, yet u is 1 at its start: it follows the position in the
    // world, 4 / 4, not the distance along the wall. The minus sign on the zero makes no
    // difference to the comparison.
    EXPECT_EQ(trimUvs[0], (std::array<float, 2>{1.0f, -0.0f})) << "the wall's corner (4, 0, 0), tile 4";
    // v falls as the wall rises: a height of 1 with a tile of 4 gives -0.25.
    EXPECT_EQ(trimUvs[2], (std::array<float, 2>{0.0f, -0.25f})) << "its corner (0, 1, 0)";
}

TEST(LevelGeometryTextTest, TheTextureIndexListsEachFilesTexturesOnce)
{
    const char* const text = "material Slabs texture floor\n"
                             "material Brick texture wall\n"
                             "material Worn texture floor colour 0.5 0.5 0.5\n"
                             "sector A model A_col\n"
                             "floor 0 0 1 1 at 0 material Slabs\n"
                             "wall 0 0 1 0 from 0 to 1 material Brick\n"
                             "floor 0 1 1 2 at 0 material Worn\n"
                             "sector B model B_col\n"
                             "floor 0 2 1 3 at 0\n";
    LevelGeometry level;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseLevelGeometryText(text, "w.txt", level, errors));
    const std::vector<GimgTextureIndexModel> index = BuildLevelTextureIndex(BuildLevelMeshes(level));
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].file, "A.gimg");
    // Slabs and Worn are different materials with the same texture, so 'floor' is listed once. The
    // order is that of first use.
    EXPECT_EQ(index[0].textures, (std::vector<std::string>{"floor", "wall"}));
    EXPECT_EQ(index[1].file, "B.gimg");
    // A file without textures still has its entry, with an empty list.
    EXPECT_TRUE(index[1].textures.empty());

    // As the engine reads it, under any folder and case.
    const std::vector<uint8_t> file = GimgTextureIndexWriter::Write(index, false);
    GimgTextureInfo info;
    ASSERT_TRUE(info.LoadFromMemory(file.data(), static_cast<unsigned>(file.size()), "gimgtimg.str"));
    std::vector<const char*> names;
    std::vector<unsigned short*> slots;
    // Only the file name counts, in any case: this path must find the entry written as 'A.gimg'.
    info.GetTextures("<PP>\\Level001\\Meshes\\a.GIMG", names, slots);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0], "floor");
    EXPECT_STREQ(names[1], "wall");
    // Emptied first, so the check below can't be misled by the names of the previous lookup.
    names.clear();
    info.GetTextures("B.gimg", names, slots);
    EXPECT_TRUE(names.empty());
}

} // namespace
