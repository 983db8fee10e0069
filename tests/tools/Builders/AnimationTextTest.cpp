// The text form of an animated figure: the files it names, the skinned mesh
// its boxes become (corners at the bone's rest place, every vertex wholly on
// its bone, the material's colour), the clips' tracks, and how bad lines are
// refused with their line numbers.
#include "tools/Builders/AnimationText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

// The figure shared by the first three tests; their counts, indices and positions depend on its
// lines and their order. It has a quoted name with a space, a trailing # remark, a model without
// boxes, a model with its own file path, and a box whose corners are given high to low.
const char* const FIGURE = R"(skeleton Rig
bone root at 0 0.9 0
bone spine at 0 0.3 0 parent root   # the chest
bone head at 0 0.5 0 parent spine
material Skin colour 1 0.5 0
material "Coat Blue" colour 0 0 1
model rig
model body file Meshes/body_mesh
box head -0.1 0 -0.1 0.1 0.2 0.1 material Skin
box spine 0.2 0.3 0.1 -0.2 -0.3 -0.1 material "Coat Blue"
box root -0.1 -0.9 -0.1 0.1 0 0.1 material Skin
clip walk duration 1
key root 0 position 0 0.9 0
key root 1 position 0 0.9 1.4
key head 0.5 turn 0 0 2 90
)";

// For texts that should parse. Each parser message becomes a test failure, and the result is
// returned even then, so callers check sizes with ASSERT before they index into it.
AnimationText Parse(const char* text)
{
    AnimationText out;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseAnimationText(text, "figure.txt", out, errors));
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
    return out;
}

TEST(AnimationText, AModelFileHoldsTheSkeletonAndTheBoxesAsOneSkinnedMesh)
{
    const AnimationText figure = Parse(FIGURE);
    // One file for each model and one for the clip. A statement without a file path uses its own
    // name, and ".gr2" is added in both cases.
    ASSERT_EQ(figure.files.size(), 3u);
    EXPECT_EQ(figure.files[0].name, "rig.gr2");
    EXPECT_EQ(figure.files[1].name, "Meshes/body_mesh.gr2");
    EXPECT_EQ(figure.files[2].name, "walk.gr2");

    const AnimationFile::Content& rig = figure.files[0].content;
    ASSERT_EQ(rig.skeletons.size(), 1u);
    EXPECT_EQ(rig.skeletons[0].name, "Rig");
    ASSERT_EQ(rig.skeletons[0].bones.size(), 3u);
    // Parents are indices into the bone list: 1 is the spine. The local position stays relative to
    // the parent, so it is 0.5 and not the summed height.
    EXPECT_EQ(rig.skeletons[0].bones[2].parent, 1);
    EXPECT_FLOAT_EQ(rig.skeletons[0].bones[2].local.position[1], 0.5f);
    ASSERT_EQ(rig.models.size(), 1u);
    EXPECT_EQ(rig.models[0].name, "rig");
    // This model has no boxes, so its file carries the skeleton alone.
    EXPECT_TRUE(rig.models[0].meshes.empty());

    const AnimationFile::Content& body = figure.files[1].content;
    ASSERT_EQ(body.meshes.size(), 1u);
    const AnimationFile::Mesh& mesh = body.meshes[0];
    EXPECT_TRUE(mesh.deformable);
    EXPECT_EQ(body.models[0].name, "body");
    // Each of a box's six faces has four vertices of its own, since normals differ between faces:
    // 24 vertices, and 6 x 2 triangles x 3 = 36 indices.
    ASSERT_EQ(mesh.vertices.size(), 3u * 24u);
    ASSERT_EQ(mesh.indices.size(), 3u * 36u);
    // Bindings in first use; materials likewise, one triangle group each.
    ASSERT_EQ(mesh.boneBindings.size(), 3u);
    EXPECT_EQ(mesh.boneBindings[0].boneName, "head");
    EXPECT_EQ(mesh.boneBindings[1].boneName, "spine");
    EXPECT_FLOAT_EQ(mesh.boneBindings[1].boxMin[0], -0.2f); // corners sorted
    ASSERT_EQ(body.materials.size(), 2u);
    EXPECT_EQ(body.materials[0].name, "Skin");
    // -1 stands for no texture; the text gives this material just a colour.
    EXPECT_EQ(body.materials[0].texture, -1);
    ASSERT_EQ(mesh.groups.size(), 2u);
    // Triangles are gathered by material, not by the order of the boxes. Head and root are both
    // Skin, 2 x 12 = 24 triangles, although the spine box stands between them in the text.
    EXPECT_EQ(mesh.groups[0].triangleCount, 24); // head and root boxes
    EXPECT_EQ(mesh.groups[1].firstTriangle, 24);
    EXPECT_EQ(mesh.groups[1].triangleCount, 12);

    // Every vertex: position, normal, bone (binding index, full weight), colour.
    float minY = 1e9f, maxY = -1e9f;
    for (size_t v = 0; v < 24; ++v) // the head box, first in the Skin group
    {
        // Of the 18 floats, position starts at 0, normal at 3, binding index at 6, weight at 10
        // and colour at 14. Weights and colours run from 0 to 255, so the green of 0.5 becomes
        // 127.5 and is stored as 128.
        const std::vector<float>& vertex = mesh.vertices[v];
        ASSERT_EQ(vertex.size(), 18u);
        minY = std::min(minY, vertex[1]);
        maxY = std::max(maxY, vertex[1]);
        EXPECT_EQ(vertex[6], 0.0f);
        EXPECT_EQ(vertex[10], 255.0f);
        EXPECT_EQ(vertex[14], 255.0f);
        EXPECT_EQ(vertex[15], 128.0f);
        EXPECT_EQ(vertex[16], 0.0f);
    }
    // The head rests at 0.9 + 0.3 + 0.5.
    EXPECT_NEAR(minY, 1.7f, 1e-6f);
    // The box reaches 0.2 above its bone: 1.7 + 0.2.
    EXPECT_NEAR(maxY, 1.9f, 1e-6f);
    // Vertices follow the same grouping as the triangles: two Skin boxes of 24 come first, so the
    // spine box starts at 48.
    EXPECT_EQ(mesh.vertices[48][6], 1.0f);  // the spine box, after both Skin boxes
    EXPECT_EQ(mesh.vertices[48][16], 255.0f); // blue
}

TEST(AnimationText, FacesRunCounterClockwiseSeenFromOutside)
{
    const AnimationText figure = Parse(FIGURE);
    const AnimationFile::Mesh& mesh = figure.files[1].content.meshes[0];
    // The cross product of two edges points to the side from which the corners run
    // counter-clockwise. Its dot product with the stored normal of the first corner is positive
    // when winding and normal agree.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
    {
        const std::vector<float>& a = mesh.vertices[mesh.indices[t]];
        const std::vector<float>& b = mesh.vertices[mesh.indices[t + 1]];
        const std::vector<float>& c = mesh.vertices[mesh.indices[t + 2]];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // Only the sign matters, as the cross product is not of unit length. A triangle without
        // area would give 0 and fail as well.
        EXPECT_GT(n[0] * a[3] + n[1] * a[4] + n[2] * a[5], 0.0f) << "triangle " << t / 3;
    }
}

TEST(AnimationText, ClipsKeepTheirKeysPerBoneAndFitTheRig)
{
    const AnimationText figure = Parse(FIGURE);
    const AnimationFile::Content& walk = figure.files[2].content;
    ASSERT_EQ(walk.animations.size(), 1u);
    const AnimationFile::Animation& animation = walk.animations[0];
    EXPECT_EQ(animation.name, "walk");
    EXPECT_FLOAT_EQ(animation.duration, 1.0f);
    ASSERT_EQ(animation.groups.size(), 1u);
    // The track group carries the name of the model "rig", not that of the skeleton "Rig".
    EXPECT_EQ(animation.groups[0].name, "rig");
    // The spine has no keys in the clip and so gets no track.
    ASSERT_EQ(animation.groups[0].tracks.size(), 2u);
    const AnimationFile::Track& root = animation.groups[0].tracks[0];
    EXPECT_EQ(root.boneName, "root");
    ASSERT_EQ(root.positions.size(), 2u);
    EXPECT_FLOAT_EQ(root.positions[1].value[2], 1.4f);
    // Positions and turns are separate key lists, and a bone with just one kind leaves the other
    // empty.
    EXPECT_TRUE(root.orientations.empty());
    const AnimationFile::Track& head = animation.groups[0].tracks[1];
    ASSERT_EQ(head.orientations.size(), 1u);
    // A quarter turn about Z (the axis need not be of unit length).
    EXPECT_NEAR(head.orientations[0].value[2], std::sqrt(0.5f), 1e-6f);
    // A quaternion stored as x, y, z, w holds half the angle: for 90 degrees, z is sin 45 and w is
    // cos 45, both the root of 0.5. The axis 0 0 2 has to be scaled to length 1 first, or z would
    // come out twice as large.
    EXPECT_NEAR(head.orientations[0].value[3], std::sqrt(0.5f), 1e-6f);
}

// A figure whose parts move apart (a body and its loose blades) keeps each
// part a mesh of its own in one model, in the order given, each with only
// its boxes and its own materials.
TEST(AnimationText, MeshLinesSplitAModelIntoMeshesInTheirOrder)
{
    const AnimationText figure = Parse(R"(bone root at 0 1 0
bone blade at 1 0 0 parent root
material Body colour 1 0 0
material Blade colour 0 1 0
model rig
model boss
box root -0.5 0 -0.5 0.5 1 0.5 material Body
box root -0.2 1 -0.2 0.2 1.4 0.2 material Body
mesh blade1
box blade -0.3 0 -0.3 0.3 0.05 0.3 material Blade
mesh blade2
box blade -0.1 0 -0.1 0.1 0.05 0.1 material Blade
)");
    ASSERT_EQ(figure.files.size(), 2u);
    const AnimationFile::Content& boss = figure.files[1].content;
    ASSERT_EQ(boss.meshes.size(), 3u);
    ASSERT_EQ(boss.models.size(), 1u);
    EXPECT_EQ(boss.models[0].meshes, (std::vector<int>{0, 1, 2}));
    // Boxes given before the first mesh line form a mesh that takes the model's name.
    EXPECT_EQ(boss.meshes[0].name, "boss");
    EXPECT_EQ(boss.meshes[1].name, "blade1");
    EXPECT_EQ(boss.meshes[2].name, "blade2");
    EXPECT_EQ(boss.meshes[0].vertices.size(), 2u * 24u);
    EXPECT_EQ(boss.meshes[1].vertices.size(), 24u);
    ASSERT_EQ(boss.meshes[2].boneBindings.size(), 1u);
    EXPECT_EQ(boss.meshes[2].boneBindings[0].boneName, "blade");
    EXPECT_FLOAT_EQ(boss.meshes[2].boneBindings[0].boxMax[0], 0.1f);
    // The index counts within the mesh's own bindings. The blade is bone 1 of the skeleton but
    // binding 0 here.
    EXPECT_EQ(boss.meshes[2].vertices[0][6], 0.0f) << "bound to its own first binding";
    ASSERT_EQ(boss.meshes[1].materials.size(), 1u);
    // A mesh lists its materials as indices into the file's list, so the name is reached through
    // boss.materials.
    EXPECT_EQ(boss.materials[static_cast<size_t>(boss.meshes[1].materials[0])].name, "Blade");
}

// Models naming one file share it: one skeleton, each model with its own
// mesh and materials in the order given; the file's name is claimed once,
// so a clip or a model naming it in another case is still refused.
TEST(AnimationText, ModelsNamingOneFileShareItEachWithItsMesh)
{
    const AnimationText kit = Parse(R"(bone root at 0 0 0
material Red colour 1 0 0
material Blue colour 0 0 1
model first file Meshes/frames
box root 0 0 0 1 1 1 material Red
model alone
box root 0 0 0 1 1 1 material Red
model second file Meshes/frames
box root 0 0 0 1 2 1 material Blue
box root 0 0 0 2 1 1 material Red
)");
    ASSERT_EQ(kit.files.size(), 2u);
    // The shared file stands where it was first named, ahead of "alone", even though its second
    // model comes after that one.
    EXPECT_EQ(kit.files[0].name, "Meshes/frames.gr2");
    EXPECT_EQ(kit.files[1].name, "alone.gr2");
    const AnimationFile::Content& frames = kit.files[0].content;
    ASSERT_EQ(frames.skeletons.size(), 1u);
    ASSERT_EQ(frames.models.size(), 2u);
    ASSERT_EQ(frames.meshes.size(), 2u);
    EXPECT_EQ(frames.models[0].name, "first");
    EXPECT_EQ(frames.models[1].name, "second");
    EXPECT_EQ(frames.models[0].meshes, std::vector<int>{0});
    EXPECT_EQ(frames.models[1].meshes, std::vector<int>{1});
    EXPECT_EQ(frames.meshes[0].name, "first");
    EXPECT_EQ(frames.meshes[1].name, "second");
    EXPECT_EQ(frames.meshes[0].vertices.size(), 24u);
    ASSERT_EQ(frames.meshes[1].vertices.size(), 48u);
    // Each mesh's materials index the file's list, its groups its own list:
    // the second mesh's first group is its blue box, its second the red.
    ASSERT_EQ(frames.materials.size(), 3u);
    // Materials are stored per mesh and not merged across models. Red is at 0 for the first mesh
    // and again at 2 for the second, after Blue at 1, which makes three.
    EXPECT_EQ(frames.meshes[0].materials, std::vector<int>{0});
    EXPECT_EQ(frames.meshes[1].materials, (std::vector<int>{1, 2}));
    EXPECT_EQ(frames.materials[1].name, "Blue");
    EXPECT_EQ(frames.materials[2].name, "Red");
    ASSERT_EQ(frames.meshes[1].groups.size(), 2u);
    // Two steps lead to the colour: group 0 has index 0 in the mesh's list {1, 2}, which gives
    // material 1 of the file, Blue.
    EXPECT_EQ(frames.meshes[1].groups[0].materialIndex, 0);
    EXPECT_EQ(frames.meshes[1].groups[0].triangleCount, 12);
    EXPECT_EQ(frames.meshes[1].groups[1].firstTriangle, 12);
    EXPECT_EQ(frames.meshes[1].vertices[0][16], 255.0f) << "the blue box first";
    EXPECT_EQ(kit.files[1].content.models.size(), 1u);

    // A clip cannot join a model's file, and "F" clashes with "f" because names are compared
    // without case. Only models that spell the file the same way share it.
    for (const char* text : {"bone root at 0 0 0\nmodel a file f\nclip c duration 1 file f\n",
                             "bone root at 0 0 0\nmodel a file f\nmodel b file F\n"})
    {
        AnimationText out;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseAnimationText(text, "f.txt", out, errors)) << text;
        ASSERT_FALSE(errors.empty()) << text;
        EXPECT_NE(errors[0].find("written twice"), std::string::npos) << errors[0];
    }
}

TEST(AnimationText, BadLinesAreReportedWithTheirLineNumbers)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"bone root at 0 0 0\nbone arm at 1 0 0 parent leg\nmodel m\n", "f.txt:2: unknown parent 'leg' (give it before)"},
        {"bone root at 0 0 0\nbone arm at 1 0 0\nmodel m\n", "f.txt:2: only the first bone has no parent"},
        {"bone root at 0 0 0\nmodel m\nbox root 0 0 0 1 1 1 material x\n", "f.txt:3: unknown material 'x' (give it before)"},
        {"bone root at 0 0 0\nmaterial m colour 2 0 0\nmodel m\n", "f.txt:2: a colour channel lies outside 0 to 1"},
        {"bone root at 0 0 0\nmodel m\nclip c duration 0\n", "f.txt:3: a clip lasts above 0 and at most 3600 seconds"},
        {"bone root at 0 0 0\nmodel m\nclip c duration 1\nkey root 2 position 0 0 0\n",
         "f.txt:4: a key time lies outside the clip"},
        {"bone root at 0 0 0\nmodel m\nclip c duration 1\nkey root 0.5 position 0 0 0\nkey root 0.5 position 1 0 0\n",
         "f.txt:5: position key times of a bone must rise"},
        {"bone root at 0 0 0\nmodel m\nclip c duration 1\nkey root 0 turn 0 0 0 90\n", "f.txt:4: a turn needs an axis"},
        {"bone root at 0 0 0\nmodel m\nmodel M\n", "f.txt:3: file 'M' written twice"},
        {"bone root at 0 0 0\nmodel m file ../up\n", "f.txt:2: bad file name '../up'"},
        {"bone root at 0 0 0\nmodel m file Meshes//m\n", "f.txt:2: bad file name 'Meshes//m'"},
        {"bone root at 0 0 0\nkey root 0 position 0 0 0\nmodel m\n", "f.txt:2: a key outside a clip"},
        {"bone root at 0 0 nan\nmodel m\n", "f.txt:1: expected 'bone NAME at X Y Z [parent P]'"},
        {"bone root at 0 0 0\n", "f.txt: no model"},
        {"wobble\n", "f.txt:1: unknown statement 'wobble'"},
        {"bone root at 0 0 0\nmesh a\n", "f.txt:2: a mesh outside a model"},
        {"bone root at 0 0 0\nmodel m\nmesh a\nmesh b\n", "f.txt:4: mesh 'a' has no boxes"},
        {"bone root at 0 0 0\nmaterial s colour 1 1 1\nmodel m\nmesh a\nbox root 0 0 0 1 1 1 material s\nmesh a\n",
         "f.txt:6: mesh 'a' given twice"},
        {"bone root at 0 0 0\nmaterial s colour 1 1 1\nmodel m\nbox root 0 0 0 1 1 1 material s\nmesh b\n",
         "f.txt: mesh 'b' has no boxes"},
    };
    for (const Case& c : cases)
    {
        AnimationText out;
        // An entry put in beforehand shows whether a failed parse clears the output or adds to it.
        out.files.push_back({"kept.gr2", {}});
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseAnimationText(c.text, "f.txt", out, errors)) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        // Just the first message is compared, so a text may lead to further ones.
        EXPECT_EQ(errors[0], c.error);
        EXPECT_EQ(out.files.size(), 1u) << "the output is left alone";
    }
}

TEST(AnimationText, ABoneBeyondTheEnginesLimitIsRefused)
{
    std::string text = "bone b0 at 0 0 0\n";
    for (int i = 1; i <= 256; ++i)
        text += "bone b" + std::to_string(i) + " at 0 0 0 parent b" + std::to_string(i - 1) + "\n";
    AnimationText out;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseAnimationText(text, "f.txt", out, errors));
    // The text has no model either, but that must not add a second message.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "f.txt:257: more than 256 bones");
}

} // namespace
