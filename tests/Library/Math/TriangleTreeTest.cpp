#include "Library/Math/TriangleTree.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Math/Math.h"
#include "Library/Math/Ray.h"
#include "Library/Math/TriangleIntersectRayCallback.h"
#include "Library/Platform/PlatformUtil.h"
#include "MathTestUtil.h"
#include "tools/Builders/TriangleTreeBuilder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace
{

// Records the triangles it is handed, by their first corner.
class Recorder : public TriangleTreeCallback
{
public:
    bool ProcessTriangle(Vector3* a, Vector3* b, Vector3* c) override
    {
        triangles.push_back({*a, *b, *c});
        return onTriangle ? onTriangle() : true;
    }

    std::vector<std::array<Vector3, 3>> triangles;
    std::function<bool()> onTriangle;
};

// Three triangles along x in the box 0..4 x 0..1 x 0..1: A in the lower half,
// B straddling the split at x = 2, C in the upper half.
const std::vector<Vector3> kVertices = {
    {0, 0, 0},    {1, 0, 0},    {0, 1, 0},    // A
    {1.5f, 0, 0}, {2.5f, 0, 0}, {2, 1, 0},    // B
    {3, 0, 1},    {4, 0, 1},    {3, 1, 1},    // C
    {1, 0, 0.5f}, {3, 0, 0.5f}, {2, 1, 0.5f}, // D, straddles from x = 1
};

const AABB kRoot(Vector3(0, 0, 0), Vector3(4, 1, 1));
const Vector3 kQuant(1000, 1000, 1000); // steps per unit

TriangleTreeLayout ThreeCells(std::vector<TriangleTreeTriangle> straddling)
{
    TriangleTreeLayout layout;
    layout.rootBox = kRoot;
    layout.quantization = kQuant;
    TriangleTreeCellDesc root;
    root.inner = true;
    root.axis = 0;
    root.lowerBound = 1000; // x = 1
    root.upperBound = 3000; // x = 3
    root.firstChild = 1;
    root.secondChild = 2;
    root.triangles = std::move(straddling);
    TriangleTreeCellDesc lower;
    lower.triangles = {{0, 1, 2}};
    TriangleTreeCellDesc upper;
    upper.triangles = {{6, 7, 8}};
    layout.cells = {root, lower, upper};
    return layout;
}

float FirstX(const std::array<Vector3, 3>& t)
{
    return t[0].x;
}

class TriangleTreeQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        blob = TriangleTreeBuilder::Write(ThreeCells({{3, 4, 5}}));
        ASSERT_FALSE(blob.empty());
        ASSERT_TRUE(tree.SetData(blob.data(), static_cast<unsigned int>(blob.size()), kVertices.data(),
                                 static_cast<unsigned int>(kVertices.size())));
    }

    std::vector<uint8_t> blob;
    TriangleTree tree;
};

TEST_F(TriangleTreeQueries, BoxQueryFindsOverlappingTriangles)
{
    Recorder all;
    EXPECT_TRUE(tree.ProcessTriangles(&all, kRoot));
    EXPECT_EQ(all.triangles.size(), 3u);

    Recorder upperOnly;
    EXPECT_TRUE(tree.ProcessTriangles(&upperOnly, AABB(Vector3(3.5f, 0, 0), Vector3(5, 1, 1))));
    ASSERT_EQ(upperOnly.triangles.size(), 1u);
    EXPECT_EQ(FirstX(upperOnly.triangles[0]), 3.0f);
}

TEST_F(TriangleTreeQueries, VisitsARootTouchedOnlyAtAFace)
{
    Recorder recorder;
    tree.ProcessTriangles(&recorder, AABB(Vector3(-1, -1, -1), Vector3(0, 0.5f, 0.5f)));
    ASSERT_EQ(recorder.triangles.size(), 1u);
    EXPECT_EQ(FirstX(recorder.triangles[0]), 0.0f);
}

TEST_F(TriangleTreeQueries, CallbackReturningFalseStopsTheQuery)
{
    Recorder box;
    box.onTriangle = [] { return false; };
    EXPECT_FALSE(tree.ProcessTriangles(&box, kRoot));
    EXPECT_EQ(box.triangles.size(), 1u);

    Recorder ray;
    ray.onTriangle = [] { return false; };
    EXPECT_FALSE(tree.ProcessTriangles(&ray, Ray(Vector3(-1, 0.2f, 0.5f), Vector3(1, 0, 0), 6, false)));
    EXPECT_EQ(ray.triangles.size(), 1u);
}

TEST_F(TriangleTreeQueries, MovedDataKeepsResults)
{
    Recorder before;
    tree.ProcessTriangles(&before, AABB(Vector3(1, 0, 0), Vector3(4, 1, 1)));

    std::vector<uint8_t> moved(blob.size() + 64, 0xEE);
    std::memcpy(moved.data(), blob.data(), blob.size());
    TriangleTree movable;
    ASSERT_TRUE(movable.SetData(moved.data(), static_cast<unsigned int>(blob.size()), kVertices.data(),
                                static_cast<unsigned int>(kVertices.size())));
    std::memmove(moved.data() + 64, moved.data(), blob.size());
    std::memset(moved.data(), 0xEE, 64);
    movable.OnDataMoved(64);

    Recorder after;
    movable.ProcessTriangles(&after, AABB(Vector3(1, 0, 0), Vector3(4, 1, 1)));
    ASSERT_EQ(after.triangles.size(), before.triangles.size());
    for (size_t i = 0; i < after.triangles.size(); ++i)
    {
        EXPECT_EQ(FirstX(after.triangles[i]), FirstX(before.triangles[i]));
    }
}

TEST_F(TriangleTreeQueries, RayQueryHandsOverWholeCells)
{
    // The segment runs through the lower leaf's box beside triangle A (A lies
    // at z = 0, the segment from z = 0.5 to 0.9): the leaf passes, so A is
    // handed over without a test of its own.
    Recorder recorder;
    EXPECT_TRUE(
        tree.ProcessTriangles(&recorder, Ray(Vector3(0.2f, 0.2f, 0.5f), Vector3(0, 0, 1), 0.4f, false)));
    ASSERT_EQ(recorder.triangles.size(), 1u);
    EXPECT_EQ(FirstX(recorder.triangles[0]), 0.0f);

    // The exact callback then keeps only real hits.
    const Ray through(Vector3(0.2f, 0.2f, -1), Vector3(0, 0, 1), 3, false);
    std::vector<Vector3> hits;
    TriangleIntersectRayCallback exact(through, &hits);
    tree.ProcessTriangles(&exact, through);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_TRUE(VectorNear(hits[0], Vector3(0.2f, 0.2f, 0), 1e-6f));

    Recorder missing;
    tree.ProcessTriangles(&missing, Ray(Vector3(0.5f, 5, 0.5f), Vector3(0, 1, 0), 3, false));
    EXPECT_TRUE(missing.triangles.empty());
}

TEST(TriangleTreeOwnership, OwnedBlobsAreFreedWhenReplacedOrDestroyed)
{
    // Leaks would show under the leak checker of the sanitizer build.
    const std::vector<uint8_t> bytes = TriangleTreeBuilder::Write(ThreeCells({{3, 4, 5}}));
    auto copy = [&]
    {
        unsigned char* blob = new unsigned char[bytes.size()];
        std::memcpy(blob, bytes.data(), bytes.size());
        return blob;
    };
    TriangleTree tree;
    ASSERT_TRUE(tree.SetData(copy(), static_cast<unsigned int>(bytes.size()), kVertices.data(), 9));
    tree.SetOwnsData(true);
    ASSERT_TRUE(tree.SetData(copy(), static_cast<unsigned int>(bytes.size()), kVertices.data(), 9));
    tree.SetOwnsData(true);
    Recorder recorder;
    tree.ProcessTriangles(&recorder, kRoot);
    EXPECT_EQ(recorder.triangles.size(), 3u);
}

TEST(TriangleTreeLists, EarlyStopOfTheBoxQueryReliesOnTheSort)
{
    // D (x from 1) and B (x from 1.5) both straddle; a box up to x = 1.2
    // overlaps D only.
    const AABB query(Vector3(0.9f, 0, 0), Vector3(1.2f, 1, 1));
    auto reportedOf = [&](std::vector<TriangleTreeTriangle> straddling)
    {
        const std::vector<uint8_t> blob = TriangleTreeBuilder::Write(ThreeCells(std::move(straddling)));
        TriangleTree tree;
        EXPECT_TRUE(tree.SetData(const_cast<uint8_t*>(blob.data()), static_cast<unsigned int>(blob.size()),
                                 kVertices.data(), static_cast<unsigned int>(kVertices.size())));
        Recorder recorder;
        tree.ProcessTriangles(&recorder, query);
        std::set<float> xs;
        for (const auto& t : recorder.triangles)
        {
            xs.insert(FirstX(t));
        }
        return xs;
    };
    // Sorted by lower bound: D is met before B ends the scan.
    EXPECT_EQ(reportedOf({{9, 10, 11}, {3, 4, 5}}), (std::set<float>{0.0f, 1.0f}));
    // Out of order, B (lower bound 1.5 above the box) ends the scan before D.
    EXPECT_EQ(reportedOf({{3, 4, 5}, {9, 10, 11}}), (std::set<float>{0.0f}));
}

TEST(TriangleTreeLists, EmptyCellsReportNothingButTheWalkGoesOn)
{
    TriangleTreeLayout layout;
    layout.rootBox = kRoot;
    layout.quantization = kQuant;
    TriangleTreeCellDesc root;
    root.inner = true;
    root.axis = 0;
    root.firstChild = 1;
    root.secondChild = 2;
    TriangleTreeCellDesc emptyLeaf;
    TriangleTreeCellDesc innerUpper;
    innerUpper.inner = true;
    innerUpper.axis = 0; // splits 2..4 at 3
    innerUpper.firstChild = 3;
    innerUpper.secondChild = 4;
    TriangleTreeCellDesc lowerOfUpper;
    TriangleTreeCellDesc upperOfUpper;
    upperOfUpper.triangles = {{6, 7, 8}};
    layout.cells = {root, emptyLeaf, innerUpper, lowerOfUpper, upperOfUpper};
    const std::vector<uint8_t> blob = TriangleTreeBuilder::Write(layout);
    TriangleTree tree;
    ASSERT_TRUE(tree.SetData(const_cast<uint8_t*>(blob.data()), static_cast<unsigned int>(blob.size()),
                             kVertices.data(), static_cast<unsigned int>(kVertices.size())));
    Recorder recorder;
    EXPECT_TRUE(tree.ProcessTriangles(&recorder, kRoot));
    ASSERT_EQ(recorder.triangles.size(), 1u);
    EXPECT_EQ(FirstX(recorder.triangles[0]), 3.0f);
    Recorder ray;
    EXPECT_TRUE(tree.ProcessTriangles(&ray, Ray(Vector3(-1, 0.2f, 1), Vector3(1, 0, 0), 10, false)));
    EXPECT_EQ(ray.triangles.size(), 1u);
}

TEST(TriangleTreeStream, ReadsPositionsFromAVertexUnit)
{
    // Interleaved: normal first, then position (a start offset of 12 bytes).
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    std::vector<float> buffer;
    for (const Vector3& v : kVertices)
    {
        buffer.insert(buffer.end(), {0.0f, 1.0f, 0.0f, v.x, v.y, v.z});
    }
    // Vertex streams hold the pipe's byte order.
    for (float& f : buffer)
        f = std::bit_cast<float>(FixEndian(std::bit_cast<uint32_t>(f)));
    VertexUnit unit({buffer.data()}, descriptor, static_cast<int>(kVertices.size()));
    unit.freeBufferHandles = false;
    AttributeStream* positions = unit.GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0);
    ASSERT_NE(positions, nullptr);
    ASSERT_EQ(positions->GetDescription().stride, 24);

    std::vector<uint8_t> blob = TriangleTreeBuilder::Write(ThreeCells({{3, 4, 5}}));
    TriangleTree tree;
    ASSERT_TRUE(tree.SetData(blob.data(), static_cast<unsigned int>(blob.size()), &unit));
    Recorder recorder;
    recorder.onTriangle = [&] { return positions->GetLockedData() != nullptr; };
    EXPECT_TRUE(tree.ProcessTriangles(&recorder, kRoot));
    ASSERT_EQ(recorder.triangles.size(), 3u);
    std::set<float> xs;
    for (const auto& t : recorder.triangles)
    {
        xs.insert(FirstX(t));
    }
    EXPECT_EQ(xs, (std::set<float>{0.0f, 1.5f, 3.0f}));
    EXPECT_EQ(positions->GetLockedData(), nullptr);
}

// A mesh of 2 x 8 x 8 triangles over a bumpy grid, split by the builder.
struct GridMesh
{
    GridMesh()
    {
        const int n = 8;
        for (int z = 0; z <= n; ++z)
        {
            for (int x = 0; x <= n; ++x)
            {
                vertices.emplace_back(static_cast<float>(x), static_cast<float>((x * 7 + z * 3) % 5) * 0.25f,
                                      static_cast<float>(z));
            }
        }
        for (int z = 0; z < n; ++z)
        {
            for (int x = 0; x < n; ++x)
            {
                const uint16_t i = static_cast<uint16_t>(z * (n + 1) + x);
                triangles.push_back({i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + n + 1)});
                triangles.push_back({static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + n + 2),
                                     static_cast<uint16_t>(i + n + 1)});
            }
        }
    }
    std::vector<Vector3> vertices;
    std::vector<TriangleTreeTriangle> triangles;
};

std::multiset<std::array<float, 9>> Keys(const std::vector<std::array<Vector3, 3>>& triangles)
{
    std::multiset<std::array<float, 9>> keys;
    for (const auto& t : triangles)
    {
        keys.insert({t[0].x, t[0].y, t[0].z, t[1].x, t[1].y, t[1].z, t[2].x, t[2].y, t[2].z});
    }
    return keys;
}

TEST(TriangleTreeBuilt, BoxQueriesMatchBruteForce)
{
    const GridMesh mesh;
    std::vector<uint8_t> blob = TriangleTreeBuilder::Build(mesh.vertices, mesh.triangles, 2);
    TriangleTree tree;
    ASSERT_TRUE(tree.SetData(blob.data(), static_cast<unsigned int>(blob.size()), mesh.vertices.data(),
                             static_cast<unsigned int>(mesh.vertices.size())));
    const AABB queries[] = {
        AABB(Vector3(0.5f, -1, 0.5f), Vector3(2.2f, 2, 3.1f)), AABB(Vector3(3, 0.4f, 3), Vector3(3, 0.6f, 3)),
        AABB(Vector3(-1, -1, -1), Vector3(9, 9, 9)), AABB(Vector3(7.9f, 0, 0), Vector3(12, 1, 0.1f))};
    for (const AABB& query : queries)
    {
        Recorder recorder;
        tree.ProcessTriangles(&recorder, query);
        std::vector<std::array<Vector3, 3>> expected;
        for (const TriangleTreeTriangle& t : mesh.triangles)
        {
            const Vector3& a = mesh.vertices[t[0]];
            const Vector3& b = mesh.vertices[t[1]];
            const Vector3& c = mesh.vertices[t[2]];
            if (AABB(a, b, c).Intersects(query))
            {
                expected.push_back({a, b, c});
            }
        }
        EXPECT_EQ(Keys(recorder.triangles), Keys(expected));
    }
}

TEST(TriangleTreeBuilt, RayQueriesFindEveryHit)
{
    const GridMesh mesh;
    std::vector<uint8_t> blob = TriangleTreeBuilder::Build(mesh.vertices, mesh.triangles, 2);
    TriangleTree tree;
    ASSERT_TRUE(tree.SetData(blob.data(), static_cast<unsigned int>(blob.size()), mesh.vertices.data(),
                             static_cast<unsigned int>(mesh.vertices.size())));
    for (const Ray& ray : {Ray(Vector3(2.3f, 5, 4.6f), Vector3(0, -1, 0), 10, false),
                           Ray(Vector3(-1, 0.5f, 0.3f), Vector3(9, -0.1f, 7), 20, true),
                           Ray(Vector3(7.7f, 3, 7.1f), Vector3(-0.2f, -1, -0.1f), 10, true)})
    {
        std::vector<Vector3> hits;
        TriangleIntersectRayCallback callback(ray, &hits);
        tree.ProcessTriangles(&callback, ray);
        size_t expected = 0;
        for (const TriangleTreeTriangle& t : mesh.triangles)
        {
            if (Math::TriangleRayIntersection(ray, mesh.vertices[t[0]], mesh.vertices[t[1]],
                                              mesh.vertices[t[2]], nullptr))
            {
                ++expected;
            }
        }
        EXPECT_GT(expected, 0u);
        EXPECT_EQ(hits.size(), expected);
    }
}

struct CorruptionCase
{
    const char* name;
    std::function<void(std::vector<uint8_t>&)> corrupt;
};

class TriangleTreeBadBlob : public ::testing::TestWithParam<CorruptionCase>
{
};

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v >> 24);
    b[at + 1] = static_cast<uint8_t>(v >> 16);
    b[at + 2] = static_cast<uint8_t>(v >> 8);
    b[at + 3] = static_cast<uint8_t>(v);
}

// Layout of ThreeCells({{3, 4, 5}}): header 0..63, root at 64 (15 + 6
// bytes), lower leaf at 85, upper leaf at 93, 101 bytes in all.
TEST_P(TriangleTreeBadBlob, IsReportedAndIgnored)
{
    std::vector<uint8_t> blob = TriangleTreeBuilder::Write(ThreeCells({{3, 4, 5}}));
    ASSERT_EQ(blob.size(), 101u);
    GetParam().corrupt(blob);
    CapturedReports reports;
    TriangleTree tree;
    EXPECT_FALSE(tree.SetData(blob.data(), static_cast<unsigned int>(blob.size()), kVertices.data(), 9))
        << GetParam().name;
    EXPECT_FALSE(tree.IsValid());
    EXPECT_EQ(reports.errors.size(), 1u) << GetParam().name;
    Recorder recorder;
    EXPECT_TRUE(tree.ProcessTriangles(&recorder, kRoot));
    EXPECT_TRUE(tree.ProcessTriangles(&recorder, Ray(Vector3(-1, 0.2f, 0.5f), Vector3(1, 0, 0), 6, false)));
    EXPECT_TRUE(recorder.triangles.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriangleTreeBadBlob,
    ::testing::Values(
        CorruptionCase{"shorter than the header", [](std::vector<uint8_t>& b) { b.resize(63); }},
        CorruptionCase{"root outside", [](std::vector<uint8_t>& b) { PutU32(b, 0, 101); }},
        CorruptionCase{"child past the end", [](std::vector<uint8_t>& b) { PutU32(b, 64 + 3, 100); }},
        CorruptionCase{"child before the blob",
                       [](std::vector<uint8_t>& b) { PutU32(b, 64 + 7, 0xFFFFFF00u); }},
        CorruptionCase{"child loops to its parent", [](std::vector<uint8_t>& b) { PutU32(b, 64 + 3, 0); }},
        CorruptionCase{"both children the same", [](std::vector<uint8_t>& b) { PutU32(b, 64 + 7, 21); }},
        CorruptionCase{"triangles run past the end", [](std::vector<uint8_t>& b) { b[94] = 2; }},
        CorruptionCase{"cut inside a triangle", [](std::vector<uint8_t>& b) { b.resize(99); }},
        CorruptionCase{"vertex index out of range", [](std::vector<uint8_t>& b) { b[85 + 2 + 1] = 9; }},
        CorruptionCase{"split axis 3", [](std::vector<uint8_t>& b) { b[64 + 2] = 3; }},
        CorruptionCase{"zero quantisation", [](std::vector<uint8_t>& b) { PutU32(b, 52, 0); }}),
    [](const ::testing::TestParamInfo<CorruptionCase>& p) { return std::to_string(p.index); });

} // namespace
