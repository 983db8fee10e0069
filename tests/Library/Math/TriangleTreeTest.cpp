/*
 * Runs box and ray queries on a tree of cells split along one axis each, stored as a single byte
 * blob, and checks which triangles reach the callback. A layout written by hand or split by the
 * builder is turned into bytes and handed to SetData with its vertices, either an array or a
 * source locked during each query. Triangles crossing a split stay in the inner cell, so a query
 * looks at that cell's own list as well as its children. Results are compared with hand-picked
 * triangles or a scan of the whole mesh; damaged blobs must be refused.
 */
#include "Library/Math/TriangleTree.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Math/Math.h"
#include "Library/Math/PositionSource.h"
#include "Library/Math/Ray.h"
#include "Library/Math/TriangleIntersectRayCallback.h"
#include "Library/Platform/PlatformUtil.h"
#include "MathTestUtil.h"
#include "tools/Builders/TriangleTreeBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

// Records the triangles it is handed, by their first corner.
class Recorder : public TriangleTreeCallback
{
public:
    // Copies the corners, so the record stays usable whatever becomes of the pointers after the
    // call. The return value steers the query: false ends it, and without an onTriangle function
    // it goes on to the end.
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

// Builds a root split at x = 2 with A in its lower leaf and C in its upper one. The root's own
// list is the caller's, kept in the given order, so a test can also pass a badly sorted one.
TriangleTreeLayout ThreeCells(std::vector<TriangleTreeTriangle> straddling)
{
    TriangleTreeLayout layout;
    layout.rootBox = kRoot;
    layout.quantization = kQuant;
    TriangleTreeCellDesc root;
    root.inner = true;
    root.axis = 0;
    // The bounds are quantised steps from the root box's minimum along the split axis: 1000 steps
    // at 1000 per unit from 0 give 1. The band has to hold the whole extent of the listed
    // triangles; B covers 1.5 to 2.5 and D exactly 1 to 3.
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

// The first corner's x tells the triangles of kVertices apart: 0 for A, 1.5 for B, 3 for C and 1
// for D.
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

    // Declared before the tree, so it is destroyed after it; the tree goes on reading these bytes.
    std::vector<uint8_t> blob;
    TriangleTree tree;
};

TEST_F(TriangleTreeQueries, BoxQueryFindsOverlappingTriangles)
{
    Recorder all;
    EXPECT_TRUE(tree.ProcessTriangles(&all, kRoot));
    EXPECT_EQ(all.triangles.size(), 3u);

    Recorder upperOnly;
    // Only C reaches past x = 3.5; B ends at 2.5, so it must be dropped though it lies in the
    // root's list.
    EXPECT_TRUE(tree.ProcessTriangles(&upperOnly, AABB(Vector3(3.5f, 0, 0), Vector3(5, 1, 1))));
    ASSERT_EQ(upperOnly.triangles.size(), 1u);
    EXPECT_EQ(FirstX(upperOnly.triangles[0]), 3.0f);
}

TEST_F(TriangleTreeQueries, VisitsARootTouchedOnlyAtAFace)
{
    Recorder recorder;
    // The box ends at x = 0, where the root begins, and shares just that face with it. A has two
    // corners there, so touching must count as overlap for both the root and the triangle.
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
    // The blob is longer than the 64 bytes it moves by, so source and target overlap and memcpy
    // would not do.
    std::memmove(moved.data() + 64, moved.data(), blob.size());
    std::memset(moved.data(), 0xEE, 64);
    // The tree is told the shift in bytes before the next query, since it would otherwise go on
    // reading at the old place, which now holds filler.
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
    // The segment runs from z = -1 to z = 2 and crosses A's plane at (0.2, 0.2, 0), inside A
    // because 0.2 + 0.2 is below 1.
    TriangleIntersectRayCallback exact(through, &hits);
    tree.ProcessTriangles(&exact, through);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_TRUE(VectorNear(hits[0], Vector3(0.2f, 0.2f, 0), 1e-6f));

    Recorder missing;
    tree.ProcessTriangles(&missing, Ray(Vector3(0.5f, 5, 0.5f), Vector3(0, 1, 0), 3, false));
    EXPECT_TRUE(missing.triangles.empty());

    // A slope that leaves the root through its top before x = 1: its own box
    // overlaps the straddling band (x 1..3) but the segment does not, so B
    // stays out; only the lower leaf it starts in hands over A.
    Recorder slope;
    // From y = 0.5 with a slope of 2 the segment reaches the top at y = 1 when x is 0.75, short of
    // the band's start at 1.
    EXPECT_TRUE(
        tree.ProcessTriangles(&slope, Ray(Vector3(0.5f, 0.5f, 0.5f), Vector3(1, 2, 0), 3.0f * std::sqrt(5.0f), false)));
    ASSERT_EQ(slope.triangles.size(), 1u);
    EXPECT_EQ(FirstX(slope.triangles[0]), 0.0f);
}

TEST(TriangleTreeOwnership, OwnedBlobsAreFreedWhenReplacedOrDestroyed)
{
    // Leaks would show under the leak checker of the sanitizer build.
    const std::vector<uint8_t> bytes = TriangleTreeBuilder::Write(ThreeCells({{3, 4, 5}}));
    // Ownership means the tree frees the blob itself, so each SetData needs a fresh heap copy made
    // with new[].
    auto copy = [&]
    {
        unsigned char* blob = new unsigned char[bytes.size()];
        std::memcpy(blob, bytes.data(), bytes.size());
        return blob;
    };
    TriangleTree tree;
    ASSERT_TRUE(tree.SetData(copy(), static_cast<unsigned int>(bytes.size()), kVertices.data(), 9));
    // Ownership is claimed again after each SetData. The second SetData has to free the first
    // copy, and the destructor the second.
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
    // Returns the first x of each reported triangle as a set, so only membership counts and not
    // the order. A, which ends at x = 1, overlaps the query in either case.
    auto reportedOf = [&](std::vector<TriangleTreeTriangle> straddling)
    {
        const std::vector<uint8_t> blob = TriangleTreeBuilder::Write(ThreeCells(std::move(straddling)));
        TriangleTree tree;
        EXPECT_TRUE(tree.SetData(const_cast<uint8_t*>(blob.data()), static_cast<unsigned int>(blob.size()),
                                 kVertices.data(), static_cast<unsigned int>(kVertices.size())));
        Recorder recorder;
        // The scan of a cell's list stops at the first triangle that starts above the box. The box
        // ends at 1.2, D starts at 1 and B at 1.5, so whatever follows B in the list is never
        // looked at.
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
    // Positions 3 and 4 are the lower and upper half of 2..4. The leaf at 3 is left empty, so C is
    // reached only if the walk goes on past two empty leaves.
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
    // The ray lies in the face z = 1 of the root box, which is also the plane of C, so a ray that
    // merely runs along a boundary must still find the leaf.
    EXPECT_TRUE(tree.ProcessTriangles(&ray, Ray(Vector3(-1, 0.2f, 1), Vector3(1, 0, 0), 10, false)));
    EXPECT_EQ(ray.triangles.size(), 1u);
}

TEST(TriangleTreeStream, ReadsPositionsFromAVertexUnit)
{
    // Interleaved: normal first, then position (a start offset of 12 bytes).
    VertexDescriptor descriptor;
    // The order of the Add calls sets the layout: three normal floats take 12 bytes, so the
    // position starts right after them.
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
    // The memory belongs to the vector above, so the unit must not free it.
    unit.freeBufferHandles = false;
    AttributeStream* positions = unit.GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0);
    ASSERT_NE(positions, nullptr);
    ASSERT_EQ(positions->GetDescription().stride, 24);

    std::vector<uint8_t> blob = TriangleTreeBuilder::Write(ThreeCells({{3, 4, 5}}));
    TriangleTree tree;
    ASSERT_TRUE(tree.SetData(blob.data(), static_cast<unsigned int>(blob.size()), &unit));
    Recorder recorder;
    // Returns false when the stream is not locked, which would stop the query and fail the checks
    // below; so the lock must hold at each of the three calls.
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
    // Builds 9 x 9 vertices and two triangles for each of the 8 x 8 squares. Neighbouring
    // triangles share vertices, and the heights vary between 0 and 1 in steps of 0.25.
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
                // Rows are 9 vertices long. For x = 2, z = 1 the index is 11, its right neighbour
                // 12, and the two in the next row 20 and 21; the square is cut from 12 to 20.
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

// Makes two lists comparable regardless of the order the tree walks in. A multiset keeps repeats,
// so a triangle handed over twice is noticed, and the corners must still come in the same order.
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
    // An ordinary box, one without any width in x and z, one around the whole mesh, and one that
    // sticks out past the mesh's corner.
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
            // A box query reports by overlap with the triangle's bounding box, not with the
            // triangle, so the brute force uses the same measure.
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
        // The tree may hand over triangles the ray misses, since the callback tests each one
        // itself. A hit that is left out or handed over twice changes the count.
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

// Writes the high byte first, the order the blob's numbers use; 101 becomes 0, 0, 0, 101.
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
    // The header takes 64 bytes, the root 15 + 6 and each leaf 2 + 6, so 64 + 21 + 8 + 8. The
    // cases write to fixed positions, so a change in the format has to fail here first.
    ASSERT_EQ(blob.size(), 101u);
    GetParam().corrupt(blob);
    CapturedReports reports;
    TriangleTree tree;
    EXPECT_FALSE(tree.SetData(blob.data(), static_cast<unsigned int>(blob.size()), kVertices.data(), 9))
        << GetParam().name;
    EXPECT_FALSE(tree.IsValid());
    EXPECT_EQ(reports.errors.size(), 1u) << GetParam().name;
    Recorder recorder;
    // A refused tree counts as walked to the end: the queries return true and hand over nothing.
    EXPECT_TRUE(tree.ProcessTriangles(&recorder, kRoot));
    EXPECT_TRUE(tree.ProcessTriangles(&recorder, Ray(Vector3(-1, 0.2f, 0.5f), Vector3(1, 0, 0), 6, false)));
    EXPECT_TRUE(recorder.triangles.empty());
}

// Child links are offsets from their parent cell, so the good values are 85 - 64 = 21 and 93 - 64
// = 29; 0 leads back to the root and 100 to byte 164, past the end. Two triangles in the upper
// leaf would need 93 + 2 + 12 = 107 bytes. Index 9 is the first one not covered by nine vertices.
// The cases are named by number, since test names may not hold the spaces used in their labels.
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
        CorruptionCase{"zero quantisation", [](std::vector<uint8_t>& b) { PutU32(b, 52, 0); }},
        CorruptionCase{"infinite quantisation in y", [](std::vector<uint8_t>& b) { PutU32(b, 56, 0x7F800000u); }},
        CorruptionCase{"root box minimum z not a number",
                       [](std::vector<uint8_t>& b) { PutU32(b, 12, 0x7FC00000u); }},
        CorruptionCase{"root box maximum y infinite", [](std::vector<uint8_t>& b) { PutU32(b, 20, 0xFF800000u); }},
        CorruptionCase{"inner root cut inside its header", [](std::vector<uint8_t>& b) { b.resize(70); }}),
    [](const ::testing::TestParamInfo<CorruptionCase>& p) { return std::to_string(p.index); });

// A chain of inner cells, each with an empty leaf beside it, ending in a leaf
// holding A: levels inner cells deep plus that leaf.
std::vector<uint8_t> Chain(int innerCells)
{
    TriangleTreeLayout layout;
    layout.rootBox = kRoot;
    layout.quantization = kQuant;
    // Cells come in the order inner cells, filled leaf, empty leaves. With innerCells = 2, cells 0
    // and 1 are inner, 2 holds A, and 3 and 4 are the empty leaves; the last inner cell's first
    // child is then the filled leaf.
    for (int i = 0; i < innerCells; ++i)
    {
        TriangleTreeCellDesc inner;
        inner.inner = true;
        inner.axis = i % 3;
        inner.firstChild = i + 1;
        inner.secondChild = innerCells + 1 + i;
        layout.cells.push_back(inner);
    }
    TriangleTreeCellDesc last;
    last.triangles = {{0, 1, 2}};
    layout.cells.push_back(last);
    // Default-built cells are empty leaves, one for each inner cell's second child.
    layout.cells.resize(layout.cells.size() + static_cast<size_t>(innerCells));
    return TriangleTreeBuilder::Write(layout);
}

TEST(TriangleTreeLimits, AtMostMaxDepthLevelsAreAccepted)
{
    // The filled leaf is a level of its own, so MAX_DEPTH - 1 inner cells reach the limit exactly
    // and one more exceeds it.
    std::vector<uint8_t> deepest = Chain(TriangleTree::MAX_DEPTH - 1);
    TriangleTree tree;
    CapturedReports reports;
    ASSERT_TRUE(tree.SetData(deepest.data(), static_cast<unsigned int>(deepest.size()), kVertices.data(), 9));
    EXPECT_TRUE(reports.errors.empty());
    Recorder recorder;
    EXPECT_TRUE(tree.ProcessTriangles(&recorder, kRoot));
    ASSERT_EQ(recorder.triangles.size(), 1u);
    EXPECT_EQ(FirstX(recorder.triangles[0]), 0.0f);

    std::vector<uint8_t> tooDeep = Chain(TriangleTree::MAX_DEPTH);
    // This loads over a valid tree: the refusal must also drop the old data rather than keep it.
    EXPECT_FALSE(tree.SetData(tooDeep.data(), static_cast<unsigned int>(tooDeep.size()), kVertices.data(), 9));
    EXPECT_FALSE(tree.IsValid());
    ASSERT_EQ(reports.errors.size(), 1u);
    EXPECT_NE(reports.errors[0].find("deeper than 64 levels"), std::string::npos) << reports.errors[0];
}

TEST(TriangleTreeLimits, VertexCountsAreRequiredOfArrays)
{
    std::vector<uint8_t> blob = TriangleTreeBuilder::Write(ThreeCells({{3, 4, 5}}));
    const unsigned int size = static_cast<unsigned int>(blob.size());
    CapturedReports reports;
    TriangleTree tree;
    EXPECT_FALSE(tree.SetData(blob.data(), size, nullptr, 9));
    EXPECT_FALSE(tree.IsValid());
    ASSERT_EQ(reports.errors.size(), 1u);
    EXPECT_NE(reports.errors[0].find("no vertex array for 9 vertices"), std::string::npos) << reports.errors[0];
    // C's corner 8 is the highest index used: nine vertices are needed.
    EXPECT_FALSE(tree.SetData(blob.data(), size, kVertices.data(), 8));
    EXPECT_EQ(reports.errors.size(), 2u);
    // A tree that has refused data can be loaded again, and success adds no report.
    EXPECT_TRUE(tree.SetData(blob.data(), size, kVertices.data(), 9));
    EXPECT_EQ(reports.errors.size(), 2u);
}

// Positions in the pipe's byte order at a chosen stride, with a count of
// locks and unlocks.
class FakePositions : public PositionSource
{
public:
    FakePositions(int stride_, int count_) : stride(stride_), count(count_)
    {
        // The buffer has room for at least 12 bytes a vertex, so a source that reports a narrower
        // stride still has whole positions behind it.
        const int step = stride > 12 ? stride : 12;
        // Filler in the padding, so positions read at the wrong stride come out visibly wrong.
        bytes.assign(static_cast<size_t>(step) * kVertices.size(), 0xAB);
        for (size_t v = 0; v < kVertices.size(); ++v)
        {
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t bits = FixEndian(std::bit_cast<uint32_t>(kVertices[v][k]));
                std::memcpy(&bytes[v * static_cast<size_t>(step) + 4 * static_cast<size_t>(k)], &bits, 4);
            }
        }
    }
    int GetPositionCount() const override { return count; }
    int GetPositionStride() const override { return stride; }
    const unsigned char* LockPositions() override
    {
        ++locks;
        return lockFails ? nullptr : bytes.data();
    }
    void UnlockPositions() override { ++unlocks; }

    int stride;
    int count;
    bool lockFails = false;
    int locks = 0;
    int unlocks = 0;
    std::vector<unsigned char> bytes;
};

TEST(TriangleTreeStream, SourcesAreCheckedAndLockedAroundEachQuery)
{
    std::vector<uint8_t> blob = TriangleTreeBuilder::Write(ThreeCells({{3, 4, 5}}));
    const unsigned int size = static_cast<unsigned int>(blob.size());
    CapturedReports reports;
    TriangleTree tree;

    EXPECT_FALSE(tree.SetData(blob.data(), size, static_cast<PositionSource*>(nullptr)));
    ASSERT_EQ(reports.errors.size(), 1u);
    EXPECT_NE(reports.errors[0].find("no vertex positions"), std::string::npos) << reports.errors[0];

    // Too narrow a stride is the source's to report; too few vertices the tree's.
    FakePositions narrow(11, 9);
    EXPECT_FALSE(tree.SetData(blob.data(), size, &narrow));
    EXPECT_FALSE(tree.IsValid());
    EXPECT_EQ(reports.errors.size(), 1u);
    FakePositions few(16, 8);
    EXPECT_FALSE(tree.SetData(blob.data(), size, &few));
    EXPECT_EQ(reports.errors.size(), 2u);

    // Packed (12) and padded (20) strides read the same corners, once locked
    // and unlocked per query.
    for (const int stride : {12, 20})
    {
        FakePositions source(stride, 9);
        ASSERT_TRUE(tree.SetData(blob.data(), size, &source)) << stride;
        Recorder box;
        // Passes only while the source is locked for the first time and not yet released, which
        // also shows that SetData leaves no lock behind.
        box.onTriangle = [&] { return source.locks == 1 && source.unlocks == 0; };
        EXPECT_TRUE(tree.ProcessTriangles(&box, AABB(Vector3(1.2f, 0, 0), Vector3(1.6f, 1, 1)))) << stride;
        ASSERT_EQ(box.triangles.size(), 1u) << stride;
        EXPECT_TRUE(BitIdentical(box.triangles[0][0], kVertices[3])) << stride;
        EXPECT_TRUE(BitIdentical(box.triangles[0][1], kVertices[4])) << stride;
        EXPECT_TRUE(BitIdentical(box.triangles[0][2], kVertices[5])) << stride;
        Recorder ray;
        // x = 2.8 lies in the band 1 to 3 and in the upper half 2 to 4. B is handed over though it
        // ends at 2.5, and it comes before C because the root's own list is gone through before
        // the children.
        EXPECT_TRUE(tree.ProcessTriangles(&ray, Ray(Vector3(2.8f, 0.2f, -1), Vector3(0, 0, 1), 3, false)));
        ASSERT_EQ(ray.triangles.size(), 2u) << stride; // B in the band, C in the upper leaf
        EXPECT_EQ(FirstX(ray.triangles[0]), 1.5f) << stride;
        EXPECT_EQ(FirstX(ray.triangles[1]), 3.0f) << stride;
        EXPECT_EQ(source.locks, 2) << stride;
        EXPECT_EQ(source.unlocks, 2) << stride;
    }
    EXPECT_EQ(reports.errors.size(), 2u);

    // A source that cannot be locked gives nothing and is not unlocked.
    FakePositions locked(16, 9);
    ASSERT_TRUE(tree.SetData(blob.data(), size, &locked));
    // Set after SetData, which accepts the source without locking it.
    locked.lockFails = true;
    Recorder recorder;
    EXPECT_TRUE(tree.ProcessTriangles(&recorder, kRoot));
    EXPECT_TRUE(tree.ProcessTriangles(&recorder, Ray(Vector3(-1, 0.2f, 0.5f), Vector3(1, 0, 0), 6, false)));
    EXPECT_TRUE(recorder.triangles.empty());
    // Each query tries to lock once; as neither got a lock, neither may release one.
    EXPECT_EQ(locked.locks, 2);
    EXPECT_EQ(locked.unlocks, 0);
}

// Small triangles scattered through a box off the origin whose sides differ
// on every axis, so that the builder splits along all three, each with its
// own quantisation and root minimum.
struct Cloud
{
    Cloud()
    {
        uint32_t seed = 12345;
        auto next = [&seed](float lo, float hi)
        {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly, and dividing by 2^24 gives a fraction from 0 up
            // to but not including 1.
            return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (uint16_t t = 0; t < 90; ++t)
        {
            const Vector3 at(next(-7, 9), next(20, 33), next(-40, -29));
            vertices.push_back(at);
            // Offsets of at most 1.5 on any axis keep the triangles small against the box.
            vertices.push_back(at + Vector3(next(-1, 1), next(-0.5f, 0.5f), next(-1.5f, 1.5f)));
            vertices.push_back(at + Vector3(next(-0.5f, 0.5f), next(-1, 1), next(-1, 1)));
            triangles.push_back({static_cast<uint16_t>(3 * t), static_cast<uint16_t>(3 * t + 1),
                                 static_cast<uint16_t>(3 * t + 2)});
        }
    }
    std::vector<Vector3> vertices;
    std::vector<TriangleTreeTriangle> triangles;
};

TEST(TriangleTreeBuilt, QueriesOnEveryAxisMatchBruteForce)
{
    const Cloud mesh;
    const TriangleTreeLayout layout = TriangleTreeBuilder::Split(mesh.vertices, mesh.triangles, 2);
    std::set<int> axes;
    for (const TriangleTreeCellDesc& cell : layout.cells)
    {
        // Only inner cells with triangles of their own count, since just those have straddling
        // triangles to test against a band.
        if (cell.inner && !cell.triangles.empty())
        {
            axes.insert(cell.axis);
        }
    }
    ASSERT_EQ(axes, (std::set<int>{0, 1, 2})); // straddlers on every axis
    std::vector<uint8_t> blob = TriangleTreeBuilder::Write(layout);
    TriangleTree tree;
    ASSERT_TRUE(tree.SetData(blob.data(), static_cast<unsigned int>(blob.size()), mesh.vertices.data(),
                             static_cast<unsigned int>(mesh.vertices.size())));
    for (uint16_t t = 0; t < mesh.triangles.size(); t += 7)
    {
        // A thin box through the middle of every seventh triangle, and one
        // beside it.
        const Vector3& a = mesh.vertices[mesh.triangles[t][0]];
        const Vector3& b = mesh.vertices[mesh.triangles[t][1]];
        const Vector3& c = mesh.vertices[mesh.triangles[t][2]];
        // The mean of the corners lies on the triangle, so the first box below must overlap it and
        // the rays aimed here must hit it.
        const Vector3 centre = (a + b + c) * (1.0f / 3.0f);
        for (const AABB& query : {AABB(centre - Vector3(0.05f, 0.1f, 0.15f), centre + Vector3(0.1f, 0.05f, 0.02f)),
                                  AABB(centre + Vector3(0.7f, -0.9f, 0.4f), centre + Vector3(1.9f, -0.3f, 1.1f))})
        {
            Recorder recorder;
            EXPECT_TRUE(tree.ProcessTriangles(&recorder, query));
            std::vector<std::array<Vector3, 3>> expected;
            for (const TriangleTreeTriangle& e : mesh.triangles)
            {
                const Vector3& p = mesh.vertices[e[0]];
                const Vector3& q = mesh.vertices[e[1]];
                const Vector3& r = mesh.vertices[e[2]];
                if (AABB(p, q, r).Intersects(query))
                {
                    expected.push_back({p, q, r});
                }
            }
            EXPECT_EQ(Keys(recorder.triangles), Keys(expected)) << "triangle " << t;
        }
        // Rays into the centre along each axis and slanted.
        for (const Vector3& direction : {Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(-0.3f, 0.5f, -0.8f)})
        {
            const Vector3 unit = direction * (1.0f / direction.Length());
            // Starts 6 before the centre and ends 0.5 beyond it, so the ray goes through the
            // triangle and not just up to it.
            const Ray ray(centre - unit * 6.0f, unit, 6.5f, false);
            std::vector<Vector3> hits;
            TriangleIntersectRayCallback callback(ray, &hits);
            tree.ProcessTriangles(&callback, ray);
            size_t expected = 0;
            for (const TriangleTreeTriangle& e : mesh.triangles)
            {
                if (Math::TriangleRayIntersection(ray, mesh.vertices[e[0]], mesh.vertices[e[1]], mesh.vertices[e[2]],
                                                  nullptr))
                {
                    ++expected;
                }
            }
            EXPECT_GT(expected, 0u) << "triangle " << t;
            EXPECT_EQ(hits.size(), expected) << "triangle " << t;
        }
    }
}

} // namespace
