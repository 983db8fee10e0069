/*
 * Pins down the byte layout, refusals, quantisation and splitting of TriangleTreeBuilder. The
 * write tests fill a TriangleTreeLayout by hand and read the bytes back through the big-endian
 * helpers U16, U32 and F32, so an error in Split cannot hide one in Write. The split test runs
 * generated geometry through Split and finishes by handing its layout to Write.
 */
#include "tools/Builders/TriangleTreeBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace
{

uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return (static_cast<uint32_t>(b[at]) << 24) | (static_cast<uint32_t>(b[at + 1]) << 16) |
           (static_cast<uint32_t>(b[at + 2]) << 8) | b[at + 3];
}

float F32(const std::vector<uint8_t>& b, size_t at)
{
    const uint32_t bits = U32(b, at);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

TEST(TriangleTreeBuilderWrite, LaysOutHeaderAndCellsBigEndian)
{
    TriangleTreeLayout layout;
    layout.rootBox = AABB(Vector3(-1, 0, 2), Vector3(3, 4, 6));
    layout.quantization = Vector3(100, 200, 300);
    TriangleTreeCellDesc leafA;
    leafA.triangles = {{1, 2, 3}};
    TriangleTreeCellDesc root;
    root.inner = true;
    root.axis = 2;
    root.lowerBound = 0x1234;
    root.upperBound = 0xABCD;
    root.firstChild = 0;
    root.secondChild = 2;
    root.triangles = {{4, 5, 0x0106}};
    TriangleTreeCellDesc leafB;
    layout.cells = {leafA, root, leafB};
    layout.rootIndex = 1;

    const std::vector<uint8_t> b = TriangleTreeBuilder::Write(layout);
    // Cells from 64: leafA (8 bytes) at 64, root (21) at 72, leafB (2) at 93.
    ASSERT_EQ(b.size(), 95u);
    EXPECT_EQ(U32(b, 0), 72u);
    EXPECT_EQ(F32(b, 4), -1.0f);
    EXPECT_EQ(F32(b, 24), 6.0f);
    EXPECT_EQ(F32(b, 28), -1.0f); // quantisation frame = root box
    EXPECT_EQ(F32(b, 52), 100.0f);
    EXPECT_EQ(F32(b, 60), 300.0f);

    EXPECT_EQ(U16(b, 64), 0x0001); // leaf, one triangle
    EXPECT_EQ(U16(b, 66), 1);
    EXPECT_EQ(U16(b, 70), 3);

    // The top bit marks an inner cell and the low 15 bits hold the triangle count, so 0x8001 is
    // inner with one triangle.
    EXPECT_EQ(U16(b, 72), 0x8001); // inner, one straddling triangle
    EXPECT_EQ(b[74], 2);
    // These offsets are signed, as a child may lie before its parent: leafA gives -8 and leafB
    // gives 21.
    EXPECT_EQ(static_cast<int32_t>(U32(b, 75)), 64 - 72); // children from the cell's start
    EXPECT_EQ(static_cast<int32_t>(U32(b, 79)), 93 - 72);
    EXPECT_EQ(U16(b, 83), 0x1234);
    EXPECT_EQ(U16(b, 85), 0xABCD);
    EXPECT_EQ(U16(b, 91), 0x0106);

    EXPECT_EQ(U16(b, 93), 0x0000);
}

TEST(TriangleTreeBuilderWrite, RefusesLayoutsItCannotWrite)
{
    TriangleTreeLayout layout;
    layout.quantization = Vector3(1, 1, 1);
    TriangleTreeCellDesc inner;
    inner.inner = true;
    inner.firstChild = 0;
    inner.secondChild = 5;
    layout.cells = {inner};
    EXPECT_TRUE(TriangleTreeBuilder::Write(layout).empty());

    TriangleTreeCellDesc crowded;
    // 0x8000 triangles would spill into the inner flag; 0x7FFF is the largest count 15 bits can
    // hold.
    crowded.triangles.resize(0x8000);
    layout.cells = {crowded};
    EXPECT_TRUE(TriangleTreeBuilder::Write(layout).empty());
}

TEST(TriangleTreeBuilderQuantize, BoundsStayOnTheSafeSide)
{
    const float rootMin = -3.0f;
    // Stretches the root range -3..4 over 0..65535. For v = 0 the exact position is 3 * 65535 / 7
    // = 28086.43, so the lower bound has to be 28086 or less and the upper bound 28087 or more.
    const float q = 65535.0f / 7.0f;
    for (float v : {-3.0f, -2.123f, 0.0f, 0.3333f, 3.9999f, 4.0f})
    {
        const uint16_t lo = TriangleTreeBuilder::QuantizeDown(v, rootMin, q);
        const uint16_t hi = TriangleTreeBuilder::QuantizeUp(v, rootMin, q);
        EXPECT_LE(rootMin + static_cast<float>(lo) / q, v);
        EXPECT_GE(rootMin + static_cast<float>(hi) / q, v);
        // Keeps the bounds tight: without it, 0 and 65535 would pass both checks above.
        EXPECT_LE(hi - lo, 2);
    }
}

TEST(TriangleTreeBuilderSplit, EveryTriangleOnceAndStraddlersSortedByLowerBound)
{
    std::vector<Vector3> vertices;
    std::vector<TriangleTreeTriangle> triangles;
    // Strips at increasing x, some of them long enough to straddle splits.
    for (int i = 0; i < 40; ++i)
    {
        // 37 and 40 share no factor, so i * 37 % 40 visits each of 0..39 once and the strips
        // arrive out of order along x.
        const float x = static_cast<float>((i * 37) % 40) * 0.25f;
        const float length = (i % 3 == 0) ? 4.0f : 0.2f;
        // Each triangle owns three vertices, so its first index identifies it. That vertex is also
        // its lowest corner on every axis, which lets the order check below compare first vertices
        // only.
        const uint16_t base = static_cast<uint16_t>(vertices.size());
        vertices.emplace_back(x, 0.0f, 0.0f);
        vertices.emplace_back(x + length, 0.0f, 0.1f);
        vertices.emplace_back(x, 1.0f, 0.0f);
        triangles.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
    }
    const TriangleTreeLayout layout = TriangleTreeBuilder::Split(vertices, triangles, 3);
    std::multiset<uint16_t> seen;
    bool sawStraddlers = false;
    for (const TriangleTreeCellDesc& cell : layout.cells)
    {
        for (size_t i = 0; i < cell.triangles.size(); ++i)
        {
            seen.insert(cell.triangles[i][0]);
            if (cell.inner && i > 0)
            {
                sawStraddlers = true;
                const float previous = vertices[cell.triangles[i - 1][0]][cell.axis];
                const float current = vertices[cell.triangles[i][0]][cell.axis];
                EXPECT_LE(previous, current);
            }
        }
        if (cell.inner)
        {
            EXPECT_LE(cell.triangles.size(), triangles.size());
        }
        else
        {
            EXPECT_LE(cell.triangles.size(), 3u);
        }
    }
    // Without an inner cell holding two or more triangles, the order check would never have run.
    EXPECT_TRUE(sawStraddlers);
    // Both counts are needed: one lost and one doubled triangle would still give 40 entries here,
    // but only 39 distinct ones below.
    EXPECT_EQ(seen.size(), triangles.size());
    EXPECT_EQ(std::set<uint16_t>(seen.begin(), seen.end()).size(), triangles.size());
    EXPECT_FALSE(TriangleTreeBuilder::Write(layout).empty());
}

TEST(TriangleTreeBuilderSplit, RefusesIndicesOutsideTheVertices)
{
    const std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_TRUE(TriangleTreeBuilder::Split(vertices, {{0, 1, 3}}).cells.empty());
    EXPECT_TRUE(TriangleTreeBuilder::Build(vertices, {{0, 1, 3}}).empty());
}

} // namespace
