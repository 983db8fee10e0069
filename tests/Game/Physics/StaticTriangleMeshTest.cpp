// The level collision file and the mesh's triangle queries.
#include "Library/Math/AABB.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Support/ReportCapture.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using PhysicsTest::WorldFixture;

namespace {

// Builds level collision files in memory, loads them into StaticTriangleMesh, and checks what is
// accepted, what is refused and what the triangle queries answer. Most tests go from TwoModels
// through BuildColbin, with or without ColbinFaults, to Load; the resulting mesh belongs to the
// test and never enters the physics world. Only the rebuilt-tree test goes through the fixture's
// AddMesh, because it needs a raycast through the world. Where reports are checked, the
// ScopedReportCapture must exist before the call that is expected to report.
class StaticTriangleMeshTest : public WorldFixture
{
protected:
    // Two floors side by side: triangles 0 and 1 lie at height 0 for x from -5 to 0, triangles 2
    // and 3 at height 1 for x from 0 to 5. That makes 4 triangles, 12 indices and 8 vertices, and
    // the limits used in the tests below follow from these counts.
    static ColbinMesh TwoModels()
    {
        ColbinMesh mesh;
        mesh.models.push_back({"first", 0, 1});
        mesh.models.push_back({"second", 1, 3});
        mesh.AddFloor(-5, -5, 0, 5, 0, 224);
        mesh.AddFloor(0, -5, 5, 5, 1, 28);
        // Attribute bytes are kept per vertex. Changing only vertex 0 makes the corners of
        // triangle 0 differ, so a mix-up in corner order shows.
        mesh.attributes[0] = 0;
        return mesh;
    }

    // Callers often pass a temporary that is gone once the statement ends, so the tests rely on
    // the mesh not reading the buffer after construction. The name given here is what the tests
    // look for in error reports.
    static std::unique_ptr<StaticTriangleMesh> Load(const std::vector<uint8_t>& file)
    {
        return std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "Level/level.colbin");
    }
};

} // namespace

TEST_F(StaticTriangleMeshTest, ModelNamesUpTo75CharactersLoad)
{
    // The last length that fits and the first that does not.
    for (size_t length : {size_t(75), size_t(76)})
    {
        ColbinMesh mesh = TwoModels();
        mesh.models[0].name = std::string(length, 'n');
        ScopedReportCapture reports;
        std::unique_ptr<StaticTriangleMesh> loaded = Load(BuildColbin(mesh));
        EXPECT_EQ(loaded->IsLoaded(), length == 75) << length;
        if (length == 75)
            EXPECT_EQ(std::string(loaded->GetModelInfos()[0].name.c_str()), mesh.models[0].name);
        else
            EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Level/level.colbin"));
    }
}

TEST_F(StaticTriangleMeshTest, ModelsTrianglesAndAttributeBytes)
{
    std::unique_ptr<StaticTriangleMesh> mesh = Load(BuildColbin(TwoModels()));
    ASSERT_TRUE(mesh->IsLoaded());
    EXPECT_TRUE(mesh->IsTreeInPlace());
    ASSERT_EQ(mesh->GetModelInfos().size(), 2u);
    EXPECT_EQ(mesh->GetModelInfos()[1].index, 1u);
    // Triangle 1 is in both ranges: the earlier record wins.
    EXPECT_STREQ(mesh->GetModelInfo(1)->name.c_str(), "first");
    // Both ends of a model's range are inclusive: "second" runs from 1 to 3, so triangle 3 is its
    // last and triangle 4 belongs to no model.
    EXPECT_STREQ(mesh->GetModelInfo(3)->name.c_str(), "second");
    EXPECT_EQ(mesh->GetModelInfo(4), nullptr);
    unsigned char a, b, c;
    // The first corner of triangle 0 is vertex 0, whose byte was set to 0; its second corner keeps
    // the floor's 224.
    ASSERT_TRUE(mesh->GetCollisionAttributeBytes(0, a, b, c));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 224);
    ASSERT_TRUE(mesh->GetCollisionAttributeBytes(2, a, b, c));
    EXPECT_EQ(a, 28);
    Vector3 c0, c1, c2;
    ASSERT_TRUE(mesh->GetTriangleCorners(2, c0, c1, c2));
    EXPECT_EQ(c0, Vector3(0, 1, -5));
    EXPECT_EQ(mesh->GetTriangleNormal(2), Vector3(0, 1, 0));
}

TEST_F(StaticTriangleMeshTest, QueriesOutOfRangeAnswerNothingAndReport)
{
    std::unique_ptr<StaticTriangleMesh> mesh = Load(BuildColbin(TwoModels()));
    ScopedReportCapture reports;
    unsigned char a, b, c;
    unsigned i0, i1, i2;
    Vector3 v;
    // Triangle 4 and vertex 8 are the first numbers past the end, which catches a bound that is
    // off by one.
    EXPECT_FALSE(mesh->GetCollisionAttributeBytes(4, a, b, c));
    EXPECT_FALSE(mesh->GetTriangleIndices(4, i0, i1, i2));
    EXPECT_FALSE(mesh->GetTriangleCorners(99, v, v, v));
    // The normal has no success flag, so the zero vector stands for no answer.
    EXPECT_EQ(mesh->GetTriangleNormal(4), Vector3::ZERO);
    EXPECT_FALSE(mesh->GetVertex(8, v));
    // Five failed queries, one error each: a query that calls another one inside must not report
    // twice.
    EXPECT_EQ(reports.Count(ReportLevel::Error), 5);
}

TEST_F(StaticTriangleMeshTest, WithoutTheMarkerOrItsBytesTheGroundIsUnmarkedAndTheTrianglesTheSame)
{
    const ColbinMesh mesh = TwoModels();
    const std::vector<uint8_t> marked = BuildColbin(mesh);
    std::unique_ptr<StaticTriangleMesh> full = Load(marked);
    ASSERT_TRUE(full->IsLoaded());
    ASSERT_TRUE(full->HasAttributeBytes());
    ColbinMesh bare = mesh;
    bare.attributes.clear();
    const std::vector<uint8_t> endsAtTree = BuildColbin(mesh, ColbinFaults{.noMarker = true});
    // The unmarked file ends exactly where the tree does, so its size gives the marker's offset in
    // the full file. Two more bytes keep half of the four-byte marker word.
    std::vector<uint8_t> partMarker(marked.begin(), marked.begin() + static_cast<std::ptrdiff_t>(endsAtTree.size() + 2));
    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
    } rows[] = {
        {"attribute size 0", BuildColbin(bare)},
        {"another marker", BuildColbin(mesh, ColbinFaults{.otherMarker = true})},
        {"ends after the tree", endsAtTree},
        {"ends inside the marker word", partMarker},
    };
    for (const auto& row : rows)
    {
        ScopedReportCapture reports;
        std::unique_ptr<StaticTriangleMesh> loaded = Load(row.file);
        ASSERT_TRUE(loaded->IsLoaded()) << row.what;
        // Missing attribute bytes are a valid form of the file, so loading must not raise an
        // error.
        EXPECT_EQ(reports.Count(ReportLevel::Error), 0) << row.what;
        EXPECT_TRUE(loaded->IsTreeInPlace()) << row.what;
        unsigned char a, b, c;
        EXPECT_FALSE(loaded->HasAttributeBytes()) << row.what;
        EXPECT_FALSE(loaded->GetCollisionAttributeBytes(0, a, b, c)) << row.what;
        ASSERT_EQ(loaded->GetTriangleCount(), full->GetTriangleCount()) << row.what;
        ASSERT_EQ(loaded->GetModelInfos().size(), full->GetModelInfos().size()) << row.what;
        // The file that has its attributes serves as the reference: corners and model names must
        // match it triangle by triangle, which shows that the missing tail shifts nothing before
        // it.
        for (uint32_t t = 0; t < full->GetTriangleCount(); ++t)
        {
            Vector3 expected[3], got[3];
            ASSERT_TRUE(full->GetTriangleCorners(t, expected[0], expected[1], expected[2]));
            ASSERT_TRUE(loaded->GetTriangleCorners(t, got[0], got[1], got[2])) << row.what;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(got[k], expected[k]) << row.what << " triangle " << t;
            EXPECT_STREQ(loaded->GetModelInfo(t)->name.c_str(), full->GetModelInfo(t)->name.c_str()) << row.what;
        }
    }
}

TEST_F(StaticTriangleMeshTest, ACorruptTreeIsRebuiltAndRaysStayRight)
{
    ColbinFaults leaf;
    leaf.leafPastCount = true;
    ColbinFaults shortTree;
    shortTree.treeShortBy = 16;
    ColbinFaults noTree;
    noTree.noTree = true;
    // A leaf naming a triangle that does not exist, a tree cut 16 short, and no tree. The
    // triangles themselves are sound, so the mesh loads with a warning instead of being refused.
    for (const ColbinFaults& faults : {leaf, shortTree, noTree})
    {
        ScopedReportCapture reports;
        StaticTriangleMesh* mesh = AddMesh(TwoModels(), faults);
        ASSERT_TRUE(mesh->IsLoaded());
        EXPECT_FALSE(mesh->IsTreeInPlace());
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "test.colbin"));
        RaycastResult hit;
        // The ray drops at x = 3, where only the upper floor lies, so it must hit at height 1 on
        // triangle 2 or 3.
        ASSERT_TRUE(Physics::Instance().FindFirstIntersection(Vector3(3, 5, 0), Vector3(3, -5, 0), hit,
                                                              Physics::COLLISION_FILTER_STATIC));
        EXPECT_NEAR(hit.collisionPoint.y, 1.0f, 1e-5f);
        EXPECT_GE(hit.triangleIndex, 2);
        // Without this the next round's ray could hit the mesh of this round and hide a bad
        // rebuild. The fixture still owns the mesh and calls the removal again in TearDown.
        Physics::Instance().RemoveStaticTriangleMesh(mesh);
    }
}

TEST_F(StaticTriangleMeshTest, AFileCutInsideAFieldIsRefusedNamingIt)
{
    const std::vector<uint8_t> file = BuildColbin(TwoModels());
    const size_t treeEnd = BuildColbin(TwoModels(), ColbinFaults{.noMarker = true}).size();
    // Tries each shorter length, down to an empty file. From treeEnd + 4 on the marker is whole
    // and promises attribute data, so a cut there is refused again.
    for (size_t length = 0; length < file.size(); ++length)
    {
        // Up to a whole marker word after the tree the file is one without attribute bytes.
        if (length >= treeEnd && length < treeEnd + 4)
            continue;
        ScopedReportCapture reports;
        std::unique_ptr<StaticTriangleMesh> mesh = Load(std::vector<uint8_t>(file.begin(), file.begin() + length));
        EXPECT_FALSE(mesh->IsLoaded()) << length;
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Level/level.colbin")) << length;
    }
}

TEST_F(StaticTriangleMeshTest, UnsoundFilesAreRefused)
{
    struct Row
    {
        const char* what;
        ColbinMesh mesh;
        ColbinFaults faults;
    };
    ColbinMesh badIndex = TwoModels();
    // Valid indices are 0 to 7; entry 4 is the middle corner of triangle 1.
    badIndex.indices[4] = 8;
    ColbinMesh nan = TwoModels();
    nan.vertices[5] = std::numeric_limits<float>::quiet_NaN();
    ColbinMesh inf = TwoModels();
    inf.vertices[0] = std::numeric_limits<float>::infinity();
    ColbinFaults notTriples;
    notTriples.indexCount = 11;
    ColbinFaults attributeSize;
    attributeSize.attributeSize = 3;
    ColbinFaults manyVertices;
    // At 12 bytes a vertex this is 0x300000000 bytes, which wraps to 0 in 32 bits, so a size check
    // done in 32 bits would let it through.
    manyVertices.vertexCount = 0x40000000;
    const Row rows[] = {
        {"index past the vertices", badIndex, {}},
        {"NaN vertex", nan, {}},
        {"infinite vertex", inf, {}},
        {"index count not a multiple of 3", TwoModels(), notTriples},
        {"attribute size neither 0 nor V", TwoModels(), attributeSize},
        {"vertex count past the file", TwoModels(), manyVertices},
    };
    for (const Row& row : rows)
    {
        ScopedReportCapture reports;
        std::unique_ptr<StaticTriangleMesh> mesh = Load(BuildColbin(row.mesh, row.faults));
        EXPECT_FALSE(mesh->IsLoaded()) << row.what;
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Level/level.colbin")) << row.what;
    }
}

TEST_F(StaticTriangleMeshTest, AMeshFromArraysHasNoModels)
{
    float* vertices = new float[9]{0, 0, 0, 0, 0, 1, 1, 0, 0};
    uint32_t* indices = new uint32_t[3]{0, 1, 2};
    StaticTriangleMesh mesh(vertices, indices, nullptr, 3, 3);
    ASSERT_TRUE(mesh.IsLoaded());
    EXPECT_EQ(mesh.GetModelInfo(0), nullptr);
    EXPECT_FALSE(mesh.HasAttributeBytes());
    // The winding decides the side: edge (0, 0, 1) cross edge (1, 0, 0) gives (0, 1, 0), so the
    // triangle faces up.
    EXPECT_EQ(mesh.GetTriangleNormal(0), Vector3(0, 1, 0));
}

namespace {

// Collects the triangle numbers passed to the callback and ignores the corners; part must be 0 for
// a mesh kept as a single part.
struct TriangleList : public btTriangleCallback
{
    void processTriangle(btVector3*, int part, int triangle) override
    {
        EXPECT_EQ(part, 0);
        triangles.push_back(triangle);
    }
    std::vector<int> triangles;
};

} // namespace

TEST_F(StaticTriangleMeshTest, EnumTrianglesReportsThoseInTheBoxOnly)
{
    std::unique_ptr<StaticTriangleMesh> mesh = Load(BuildColbin(TwoModels()));
    TriangleList high;
    // The box spans heights 0.5 to 1.5 and so leaves out the floor at 0. Both upper triangles are
    // expected, since the bounds of either one cover the whole floor.
    mesh->EnumTriangles(&high, AABB(Vector3(1, 0.5f, -1), Vector3(2, 1.5f, 1)));
    // The order in which the tree is walked is not part of the contract, so the numbers are sorted
    // before comparing.
    std::sort(high.triangles.begin(), high.triangles.end());
    EXPECT_EQ(high.triangles, (std::vector<int>{2, 3}));
    TriangleList none;
    mesh->EnumTriangles(&none, AABB(Vector3(20, 0, 20), Vector3(21, 1, 21)));
    EXPECT_TRUE(none.triangles.empty());
}
