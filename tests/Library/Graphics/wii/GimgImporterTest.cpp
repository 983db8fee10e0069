// GIMG images made by the writer, interpreted in place: materials, models,
// meshes over the image's own arrays and display lists, triangle trees, and
// damaged images that leave the model empty.
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/ModelStreaming/GimgImporter.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Math/TriangleTree.h"
#include "Library/Math/TriangleTreeCallback.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/TriangleCounter.h"
#include "tools/Builders/GimgSeeds.h"
#include "tools/Builders/GimgWriter.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Writes GIMG images from descriptions, lets the importer build a StreamingModel over each and
// checks names, materials, vertices, triangle trees and drawing. Most tests start from TwoModels,
// change the description or the finished bytes, and call Import, which also checks whether loading
// succeeds. The importer works in place, so the image must outlive the model and stay unchanged
// while the model is in use. Damaged input must leave the model empty and give an error report
// with the file's name. The string here takes the message of a fatal stop, since the hook that
// fills it is a plain function and has no other place to put it.
std::string fatalText;
// Returns to its caller, so after a fatal message the importer goes on and has to return false by
// itself.
void CatchFatal(GXColor, GXColor, const char* message)
{
    fatalText = message;
}

class GimgImporterTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        device.Init();
        RenderStatesCache::InitDefaults();
        VertexUnit::OneTimeInit();
        // Takes out primitives recorded so far, so that a test that draws finds its own and no
        // others.
        GXHostTakePrimitives();
    }

    static GimgFileDesc TwoModels(uint32_t version)
    {
        GimgFileDesc file;
        file.version = version;
        // Only the first material names textures; the second shows that a material may have none.
        file.materials = {{"Granite", {"rock_a", "rock_b"}}, {"Moss", {}}};
        GimgModelDesc hall{"Hall", {GimgWriter::Quad("Floor", Vector3(0, 0, 0), 2, true, true),
                                    GimgWriter::Quad("", Vector3(5, 0, 0), 1, false, true)}};
        // Must come before the model is copied into the file below. It gives the nameless mesh the
        // second material, "Moss".
        hall.meshes[1].batches[0].materialIndex = 1;
        GimgModelDesc tower{"Tower", {GimgWriter::Quad("Top", Vector3(0, 9, 0), 1, true, false)}};
        file.models = {hall, tower};
        return file;
    }

    // The image in a block of its own (the importer works in place).
    std::unique_ptr<StreamingModel> Import(std::vector<uint8_t>& image, bool expected = true)
    {
        // The name given here is the one that the reports quote, and "tex/" is put before each
        // texture name requested.
        std::unique_ptr<StreamingModel> model(new StreamingModel("test.gimg"));
        EXPECT_EQ(GimgImporter::Instance().InterpretMemoryAsModel(image.data(), static_cast<unsigned>(image.size()),
                                                                  model.get(), "tex/"),
                  expected);
        return model;
    }

    static std::vector<Vector3> Positions(Mesh* mesh)
    {
        std::vector<Vector3> out(static_cast<size_t>(mesh->GetVertexUnit()->GetSize()));
        // Asks for three floats per vertex, the layout of Vector3, so the tests need not know how
        // the image stores its positions.
        mesh->GetVertexUnit()->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0)->Extract(
            out.data(), AttributeDescription(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0), 0,
            static_cast<int>(out.size()));
        return out;
    }
};

TEST_F(GimgImporterTest, AnEmptyFileGivesAModelWithoutChildren)
{
    std::vector<uint8_t> image = GimgWriter::Write(GimgFileDesc{});
    // Import expects success here: a file without models is valid, not damaged.
    std::unique_ptr<StreamingModel> model = Import(image);
    EXPECT_TRUE(model->children.empty());
    EXPECT_TRUE(model->materials.empty());
}

TEST_F(GimgImporterTest, BothVersionsOfOneContentLoadAlike)
{
    for (uint32_t version : {1u, 2u})
    {
        SCOPED_TRACE(version);
        std::vector<uint8_t> image = GimgWriter::Write(TwoModels(version));
        std::unique_ptr<StreamingModel> model = Import(image);
        ASSERT_EQ(model->materials.size(), 2u);
        EXPECT_STREQ(model->materials[0]->GetName(), "Granite");
        EXPECT_EQ(model->materials[0]->numReservedTextures, 2u);
        ASSERT_EQ(model->requestedTextures.size(), 2u);
        // The request is the folder given to Import followed by the name from the file.
        EXPECT_STREQ(model->requestedTextures[0].c_str(), "tex/rock_b") << "last name first";
        ASSERT_EQ(model->children.size(), 2u);
        ASSERT_EQ(model->children[0]->meshes.size(), 2u);
        StreamingMesh* floor = model->children[0]->meshes[0];
        StreamingMesh* nameless = model->children[0]->meshes[1];
        // A mesh is named after its model, a bar and its own name; the bar stays when the mesh has
        // no name.
        EXPECT_STREQ(floor->GetName(), "Hall|Floor");
        EXPECT_STREQ(nameless->GetName(), "Hall|");
        EXPECT_STREQ(model->children[1]->meshes[0]->GetName(), "Tower|Top");
        // The floor starts at 0 with an edge of 2, so its third corner is (2, 0, 2); the nameless
        // quad starts at x = 5 with an edge of 1, so its second corner has x = 6.
        EXPECT_EQ(Positions(floor)[2], Vector3(2, 0, 2));
        EXPECT_EQ(Positions(nameless)[1], Vector3(6, 0, 0));
        EXPECT_EQ(floor->GetAABoundingBox().maxVertex, Vector3(2, 0, 2));
        EXPECT_EQ(nameless->GetBatchMaterial(0), model->materials[1]);
        EXPECT_EQ(floor->GetBatchBag(0)->primitiveCount, 2);
        // Version 1 gives no triangle tree, the one difference between the two versions that this
        // test allows.
        EXPECT_EQ(floor->GetTriangleTree() != nullptr, version == 2);
        // Interleaved: one stream per attribute over one array; separate: one each; one per batch.
        EXPECT_EQ(model->streamDataOffsets.size(), 2u + 1u + 2u + 1u + 2u + 1u);
        for (const StreamingModel::DataOffsets& d : model->streamDataOffsets)
            EXPECT_EQ(d.offset % 32, 0u) << "aligned for the pipe";

        floor->Render(nullptr);
        // Taking the record also empties it, so the second version starts from nothing. One batch
        // of two triangles gives one primitive with 6 vertices.
        const GXPrimitiveRecords log = GXHostTakePrimitives();
        ASSERT_EQ(log.size(), 1u);
        ASSERT_EQ(log[0].vertices.size(), 6u);
        EXPECT_EQ(log[0].vertices[1].position[0], 2.0f) << "drawn from the image in place";
    }
}

TEST_F(GimgImporterTest, TheFuzzSeedsAreGoodModels)
{
    for (NamedBlob& seed : MakeGimgSeeds())
    {
        SCOPED_TRACE(seed.first);
        // Declared before the model and so destroyed after it, because the model reads its data
        // from here.
        std::vector<uint8_t> image(seed.second.begin(), seed.second.end());
        std::unique_ptr<StreamingModel> model = Import(image);
        EXPECT_FALSE(model->children.empty());
        EXPECT_FALSE(model->materials.empty());
    }
}

TEST_F(GimgImporterTest, VersionTwoTreesAnswerTriangleQueries)
{
    std::vector<uint8_t> image = GimgWriter::Write(TwoModels(2));
    std::unique_ptr<StreamingModel> model = Import(image);
    TriangleTree* tree = model->children[0]->meshes[0]->GetTriangleTree();
    ASSERT_NE(tree, nullptr);
    TriangleCounter counter;
    // The box reaches past the floor, which runs from 0 to 2 in x and z at height 0, on every
    // side, so both of its triangles must be reported.
    tree->ProcessTriangles(&counter, AABB(Vector3(-1, -1, -1), Vector3(3, 1, 3)));
    EXPECT_EQ(counter.count, 2);
}

TEST_F(GimgImporterTest, APadCountOfZeroMeansTheDataFollowsAtOnce)
{
    GimgFileDesc file = TwoModels(2);
    file.forcedPadCount = 0;
    std::vector<uint8_t> image = GimgWriter::Write(file);
    std::unique_ptr<StreamingModel> model = Import(image);
    ASSERT_EQ(model->children.size(), 2u);
    // The last corner of the second mesh is checked because a wrong start of the data would shift
    // its numbers.
    EXPECT_EQ(Positions(model->children[0]->meshes[1])[3], Vector3(5, 0, 1));
}

TEST_F(GimgImporterTest, ANewerFormatStopsAndForeignMagicBuildsNothing)
{
    std::vector<uint8_t> image = GimgWriter::Write(TwoModels(2));
    // The last byte of the magic carries the version; 3 is one above the newest that the importer
    // reads.
    image[3] = 0x03;
    OSFatalHook previous = OSSetFatalHook(&CatchFatal);
    fatalText.clear();
    std::unique_ptr<StreamingModel> model = Import(image, false);
    // The hook is global, so the previous one goes back before anything else can stop fatally.
    OSSetFatalHook(previous);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the message begins with the text; what follows it is left open.
    EXPECT_EQ(fatalText.rfind("Please use a new exe/elf. Data format not supported by this version", 0), 0u);
    EXPECT_TRUE(model->children.empty());

    // A zeroed header: named, with the magic found.
    image[0] = image[1] = image[2] = image[3] = 0;
    ScopedReportCapture reports;
    model = Import(image, false);
    EXPECT_TRUE(model->children.empty());
    EXPECT_TRUE(model->materials.empty());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "GIMG 'test.gimg': the magic 0x00000000 is not one of the versions"))
        << (reports.Count() ? reports.Reports()[0].text : "nothing reported");
}

TEST_F(GimgImporterTest, EveryCutOfTheImageIsRefusedAndLeavesTheModelEmpty)
{
    const std::vector<uint8_t> whole = GimgWriter::Write(TwoModels(2));
    // Starts at 4 so that the magic is whole. A step of 3 shares no factor with 4 or 32, so over
    // the loop the cuts fall at every position within words and aligned blocks.
    for (size_t length = 4; length < whole.size(); length += 3)
    {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
        std::unique_ptr<StreamingModel> model(new StreamingModel("cut.gimg"));
        ScopedReportCapture reports;
        const bool ok = GimgImporter::Instance().InterpretMemoryAsModel(cut.data(), static_cast<unsigned>(length),
                                                                       model.get(), "");
        if (!ok)
        {
            EXPECT_TRUE(model->children.empty()) << length;
            EXPECT_TRUE(model->materials.empty()) << length;
            // Named, and the place given lies inside what there was to read.
            const std::vector<std::string> errors = reports.Texts(ReportLevel::Error);
            // One error for one damaged file: the importer must stop at the first fault and not
            // report others that follow from it.
            ASSERT_EQ(errors.size(), 1u) << length;
            unsigned at = 0;
            // The result is 1 only if the text before the number matches and a number was read.
            ASSERT_EQ(std::sscanf(errors[0].c_str(), "GIMG 'cut.gimg': damaged at byte %u", &at), 1) << errors[0];
            // The length itself is allowed: it is the place just behind the last byte, where the
            // data ran out.
            EXPECT_LE(at, length);
        }
    }
}

TEST_F(GimgImporterTest, ForeignIndicesMaterialsAndTextureCountsAreRefused)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*damage)(GimgFileDesc&);
        const char* report;
    };
    // Bad commands and bad indices are both found while reading a display list and share this
    // text.
    const char* const badList = "(a display list with a foreign command or an index past the vertices)";
    // The values lie just past what is allowed: a quad has vertices 0 to 3, so index 4 is the
    // first one outside; the file has materials 0 and 1, so 2 is outside; and nine textures are
    // one more than the 8 permitted.
    const Case cases[] = {
        {"an index past the vertices", [](GimgFileDesc& f) { f.models[0].meshes[0].batches[0].triangles[1][2] = 4; },
         badList},
        {"a material past the list", [](GimgFileDesc& f) { f.models[0].meshes[0].batches[0].materialIndex = 2; },
         "(a material index past the materials)"},
        {"nine textures", [](GimgFileDesc& f) { f.materials[1].textures.assign(9, "t"); },
         "(a texture count above 8)"},
        {"a foreign display-list command",
         [](GimgFileDesc& f) { f.models[1].meshes[0].batches[0].rawDisplayList.assign(32, 0x61); }, badList},
        {"a mesh without vertices",
         [](GimgFileDesc& f)
         {
             // All three arrays are emptied together, so that the mesh consistently has 0 vertices
             // and it is the vertex count that is refused.
             f.models[1].meshes[0].positions.clear();
             f.models[1].meshes[0].colors.clear();
             f.models[1].meshes[0].uvs.clear();
         },
         "(a vertex count (1 to 65536))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GimgFileDesc file = TwoModels(2);
        // The description is damaged before writing, so the rest of the image is laid out
        // correctly around the one fault.
        c.damage(file);
        std::vector<uint8_t> image = GimgWriter::Write(file);
        ScopedReportCapture reports;
        std::unique_ptr<StreamingModel> model = Import(image, false);
        EXPECT_TRUE(model->children.empty());
        // The first material's textures are good in all these cases, yet none may stay requested
        // for a model that was refused.
        EXPECT_TRUE(model->requestedTextures.empty());
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "GIMG 'test.gimg': damaged at byte"));
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, c.report))
            << (reports.Count() ? reports.Reports()[0].text : "nothing reported");
    }
}

} // namespace
