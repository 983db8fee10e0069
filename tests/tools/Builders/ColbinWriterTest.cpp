// The collision file's text form and the seeds written for the fuzzer.
#include "tools/Builders/ColbinWriter.h"

#include <gtest/gtest.h>

TEST(ColbinTextTest, ModelsVerticesWithGroundsAndTriangles)
{
    // A ground may be a name or a byte, and a # starts a comment even after an item. The model's
    // range counts its last triangle too: 0 0 covers the single triangle 0.
    const std::string text = "# a floor\n"
                             "model Floor 0 0\n"
                             "vertex 0 0 0 stone\n"
                             "vertex 0 0 1 224  # the same as a byte\n"
                             "vertex 1 0 0 ice\n"
                             "triangle 0 1 2\n";
    ColbinMesh mesh;
    std::vector<std::string> errors;
    // The message is evaluated only on failure, and it must not index an empty error list.
    ASSERT_TRUE(ParseColbinText(text, "floor.txt", mesh, errors)) << (errors.empty() ? "" : errors[0]);
    ASSERT_EQ(mesh.models.size(), 1u);
    EXPECT_EQ(mesh.models[0].name, "Floor");
    EXPECT_EQ(mesh.attributes, (std::vector<uint8_t>{224, 224, 255}));
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FALSE(BuildColbin(mesh).empty());
}

TEST(ColbinTextTest, ErrorsNameTheSourceAndLine)
{
    struct Row
    {
        const char* text;
        const char* error;
    };
    // The match is on part of a message, so rows without a source and line do not pin one. In the
    // model row the range runs from 2 to 1, which is refused on its own line.
    const Row rows[] = {
        {"vertex 0 0 0 granite\ntriangle 0 0 0\n", "floor.txt:1: not a ground name or byte: granite"},
        {"vertex 0 0 0\ntriangle 0 1 0\n", "a triangle names vertex 1 of 1"},
        {"vertex 0 0 0 stone\nvertex 1 0 0\ntriangle 0 1 0\n", "either every vertex has a ground or none has"},
        {"model m 2 1\nvertex 0 0 0\ntriangle 0 0 0\n", "floor.txt:1: the first triangle comes after the last"},
        {"wall 1 2 3\n", "floor.txt:1: unknown item: wall"},
        {"vertex 0 0 0\n", "no triangles"},
    };
    for (const Row& row : rows)
    {
        ColbinMesh mesh;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseColbinText(row.text, "floor.txt", mesh, errors)) << row.text;
        ASSERT_FALSE(errors.empty()) << row.text;
        // Later errors are not compared; the expected one has to come first.
        EXPECT_NE(errors[0].find(row.error), std::string::npos) << errors[0];
    }
}

TEST(ColbinTextTest, GroundNamesAndBytes)
{
    EXPECT_EQ(GroundByte("stone"), 224);
    EXPECT_EQ(GroundByte("carpet"), 240);
    EXPECT_EQ(GroundByte("26"), 26);
    // 255 is the largest byte, so 256 gives no value rather than wrapping to 0.
    EXPECT_EQ(GroundByte("256"), std::nullopt);
    EXPECT_EQ(GroundByte(""), std::nullopt);
}
