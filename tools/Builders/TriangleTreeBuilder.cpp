/*
 * Turns an indexed triangle mesh into a tree of cells and serialises such a tree as one big-endian
 * blob. Split measures the triangles, fixes the root box and its quantisation, then recurses
 * through SplitCell, which appends to one shared cell list. Write takes a cell list, split from a
 * mesh or described by hand, works out where each cell will start and only then emits bytes.
 * Failure travels as emptiness: a bad vertex index gives a layout without cells, and Write answers
 * that with an empty blob.
 */
#include "tools/Builders/TriangleTreeBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Big-endian writer over a growing byte vector (private until a shared one
// is on hand).
class BigEndianBytes
{
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    void U32(uint32_t v)
    {
        // The counter is signed because the loop ends when shift drops to -8. The highest byte
        // goes first, so 0x12345678 becomes 12 34 56 78.
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            bytes.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Float(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        U32(bits);
    }
    void Vector(const Vector3& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    size_t Size() const { return bytes.size(); }

    std::vector<uint8_t> bytes;
};

// The root offset (4 bytes) and five vectors of 12 bytes: 4 + 60 = 64. Write must emit exactly
// this much before the first cell, or its offsets are wrong.
constexpr size_t kHeaderSize = 64;
// The head word of a cell holds the triangle count in its low 15 bits, as the top bit marks an
// inner cell.
constexpr size_t kMaxCellTriangles = 0x7FFF;

// Must agree byte for byte with what Write emits. An inner cell has a 2-byte head, an axis byte,
// two 4-byte child offsets and two 2-byte bounds, so 15; a leaf has just the head. With 6 bytes
// per triangle, an inner cell with two of them takes 27.
size_t CellSize(const TriangleTreeCellDesc& cell)
{
    return (cell.inner ? 15u : 2u) + 6u * cell.triangles.size();
}

struct SplitState
{
    const std::vector<Vector3>& vertices;
    const std::vector<TriangleTreeTriangle>& triangles;
    // Parallel to triangles: entry m is the box of triangle m, and the member lists of SplitCell
    // hold such m.
    std::vector<AABB> triangleBoxes;
    TriangleTreeLayout layout;
    int maxLeaf;
    int maxDepth;
};

// Appends a cell for the members, then its subtree, and returns the cell's index. The cell takes
// its slot before its children do, so the root gets 0. At maxDepth a leaf takes whatever is left,
// even more than maxLeaf; this stop also bounds the recursion when triangles keep landing on the
// same side.
int SplitCell(SplitState& state, const AABB& box, std::vector<size_t> members, int depth)
{
    const int index = static_cast<int>(state.layout.cells.size());
    state.layout.cells.emplace_back();
    if (static_cast<int>(members.size()) <= state.maxLeaf || depth >= state.maxDepth)
    {
        for (size_t m : members)
        {
            state.layout.cells[index].triangles.push_back(state.triangles[m]);
        }
        return index;
    }

    const Vector3 size = box.GetDimension();
    int axis = 0;
    // Strict comparisons let the earlier axis win a tie: a 4 x 4 x 2 box is split along x.
    if (size.y > size[axis])
    {
        axis = 1;
    }
    if (size.z > size[axis])
    {
        axis = 2;
    }
    const float mid = 0.5f * (box.minVertex[axis] + box.maxVertex[axis]);
    std::vector<size_t> lower;
    std::vector<size_t> upper;
    std::vector<size_t> straddle;
    for (size_t m : members)
    {
        const AABB& t = state.triangleBoxes[m];
        // Touching the split plane does not count as straddling. A triangle lying flat in the
        // plane meets both tests and goes to the lower side, which is asked first.
        if (t.maxVertex[axis] <= mid)
        {
            lower.push_back(m);
        }
        else if (t.minVertex[axis] >= mid)
        {
            upper.push_back(m);
        }
        else
        {
            straddle.push_back(m);
        }
    }
    // A stable sort keeps triangles with equal lower bounds in mesh order.
    std::stable_sort(
        straddle.begin(), straddle.end(),
        [&](size_t a, size_t b)
        { return state.triangleBoxes[a].minVertex[axis] < state.triangleBoxes[b].minVertex[axis]; });

    const float rootMin = state.layout.rootBox.minVertex[axis];
    const float q = state.layout.quantization[axis];
    // Without straddling triangles the bounds close in around the split plane. For a root from 0
    // to 10, quantization is 6553.5 and mid is 5; the product 32767.5 gives 32767 and 32768.
    uint16_t lowerBound = TriangleTreeBuilder::QuantizeDown(mid, rootMin, q);
    uint16_t upperBound = TriangleTreeBuilder::QuantizeUp(mid, rootMin, q);
    if (!straddle.empty())
    {
        float lo = state.triangleBoxes[straddle[0]].minVertex[axis];
        float hi = state.triangleBoxes[straddle[0]].maxVertex[axis];
        for (size_t m : straddle)
        {
            lo = std::min(lo, state.triangleBoxes[m].minVertex[axis]);
            hi = std::max(hi, state.triangleBoxes[m].maxVertex[axis]);
        }
        lowerBound = TriangleTreeBuilder::QuantizeDown(lo, rootMin, q);
        upperBound = TriangleTreeBuilder::QuantizeUp(hi, rootMin, q);
    }

    {
        TriangleTreeCellDesc& cell = state.layout.cells[index];
        cell.inner = true;
        cell.axis = axis;
        cell.lowerBound = lowerBound;
        cell.upperBound = upperBound;
        for (size_t m : straddle)
        {
            cell.triangles.push_back(state.triangles[m]);
        }
    }
    // Both children are made even when a side is empty, since Write refuses an inner cell without
    // two valid child indices. Their boxes are plain halves, not fitted to the triangles.
    AABB lowerBox = box;
    lowerBox.maxVertex[axis] = mid;
    AABB upperBox = box;
    upperBox.minVertex[axis] = mid;
    // The vector of cells grows below: keep indices, not references.
    const int first = SplitCell(state, lowerBox, std::move(lower), depth + 1);
    const int second = SplitCell(state, upperBox, std::move(upper), depth + 1);
    state.layout.cells[index].firstChild = first;
    state.layout.cells[index].secondChild = second;
    return index;
}

} // namespace

// Needs two passes, because a child offset can point forward to a cell not written yet. An inner
// root without triangles, followed by two leaves of one triangle each, gives starts of 64, 79 and
// 87, so the root stores 15 and 23.
std::vector<uint8_t> TriangleTreeBuilder::Write(const TriangleTreeLayout& layout)
{
    const size_t count = layout.cells.size();
    // This also catches a layout with no cells, which is how Split reports a bad vertex index.
    if (layout.rootIndex < 0 || static_cast<size_t>(layout.rootIndex) >= count)
    {
        return {};
    }
    std::vector<size_t> offsets(count);
    size_t offset = kHeaderSize;
    for (size_t i = 0; i < count; ++i)
    {
        const TriangleTreeCellDesc& cell = layout.cells[i];
        if (cell.triangles.size() > kMaxCellTriangles)
        {
            return {};
        }
        if (cell.inner && (cell.firstChild < 0 || static_cast<size_t>(cell.firstChild) >= count ||
                           cell.secondChild < 0 || static_cast<size_t>(cell.secondChild) >= count))
        {
            return {};
        }
        offsets[i] = offset;
        offset += CellSize(cell);
    }

    BigEndianBytes out;
    // Unlike the child offsets, this one counts from the start of the blob.
    out.U32(static_cast<uint32_t>(offsets[static_cast<size_t>(layout.rootIndex)]));
    out.Vector(layout.rootBox.minVertex);
    out.Vector(layout.rootBox.maxVertex);
    // The quantisation frame is the root box.
    out.Vector(layout.rootBox.minVertex);
    out.Vector(layout.rootBox.maxVertex);
    out.Vector(layout.quantization);
    for (size_t i = 0; i < count; ++i)
    {
        const TriangleTreeCellDesc& cell = layout.cells[i];
        const uint16_t head = static_cast<uint16_t>((cell.inner ? 0x8000u : 0u) | cell.triangles.size());
        out.U16(head);
        if (cell.inner)
        {
            out.U8(static_cast<uint8_t>(cell.axis));
            // The difference is signed, since in a layout made by hand a child may stand before
            // its parent.
            out.I32(static_cast<int32_t>(offsets[static_cast<size_t>(cell.firstChild)]) -
                    static_cast<int32_t>(offsets[i]));
            out.I32(static_cast<int32_t>(offsets[static_cast<size_t>(cell.secondChild)]) -
                    static_cast<int32_t>(offsets[i]));
            out.U16(cell.lowerBound);
            out.U16(cell.upperBound);
        }
        for (const TriangleTreeTriangle& t : cell.triangles)
        {
            out.U16(t[0]);
            out.U16(t[1]);
            out.U16(t[2]);
        }
    }
    return std::move(out.bytes);
}

Vector3 TriangleTreeBuilder::QuantizationFor(const AABB& rootBox)
{
    Vector3 q;
    for (int i = 0; i < 3; ++i)
    {
        const float extent = rootBox.maxVertex[i] - rootBox.minVertex[i];
        // An extent of 10 gives 6553.5 steps per unit. A flat axis gets 1 instead of a division by
        // zero.
        q[i] = extent > 0.0f ? 65535.0f / extent : 1.0f;
    }
    return q;
}

// The reader decodes q as rootMin + q / quantization; a bound must stay on
// the safe side of the value after that rounding too.
uint16_t TriangleTreeBuilder::QuantizeDown(float value, float rootMin, float quantization)
{
    float q = std::clamp(std::floor((value - rootMin) * quantization), 0.0f, 65535.0f);
    // The division and addition round as well, so the floored step can still decode to slightly
    // more than value; one step down makes up for it. The test for q > 0 keeps the result from
    // going below the u16 range.
    if (q > 0.0f && rootMin + q / quantization > value)
    {
        q -= 1.0f;
    }
    return static_cast<uint16_t>(q);
}

uint16_t TriangleTreeBuilder::QuantizeUp(float value, float rootMin, float quantization)
{
    float q = std::clamp(std::ceil((value - rootMin) * quantization), 0.0f, 65535.0f);
    if (q < 65535.0f && rootMin + q / quantization < value)
    {
        q += 1.0f;
    }
    return static_cast<uint16_t>(q);
}

TriangleTreeLayout TriangleTreeBuilder::Split(const std::vector<Vector3>& vertices,
                                              const std::vector<TriangleTreeTriangle>& triangles,
                                              int maxLeafTriangles, int maxDepth)
{
    // A maxLeafTriangles below 1 counts as 1, and a negative maxDepth as 0, which leaves the whole
    // mesh in one leaf.
    SplitState state{vertices, triangles, {}, {}, std::max(1, maxLeafTriangles), std::max(0, maxDepth)};
    AABB root;
    for (const TriangleTreeTriangle& t : triangles)
    {
        if (t[0] >= vertices.size() || t[1] >= vertices.size() || t[2] >= vertices.size())
        {
            return {};
        }
        const AABB box(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
        state.triangleBoxes.push_back(box);
        root.AddAABB(box);
    }
    // No box has been added to root in this case, so a zero box is set. The result is a single
    // empty leaf, which Write turns into 64 + 2 = 66 bytes.
    if (triangles.empty())
    {
        root = AABB(Vector3::ZERO, Vector3::ZERO);
    }
    state.layout.rootBox = root;
    state.layout.quantization = QuantizationFor(root);
    std::vector<size_t> all(triangles.size());
    for (size_t i = 0; i < all.size(); ++i)
    {
        all[i] = i;
    }
    // The returned index can be dropped: the first cell is 0, which is the default rootIndex.
    SplitCell(state, root, std::move(all), 0);
    return std::move(state.layout);
}

std::vector<uint8_t> TriangleTreeBuilder::Build(const std::vector<Vector3>& vertices,
                                                const std::vector<TriangleTreeTriangle>& triangles,
                                                int maxLeafTriangles, int maxDepth)
{
    return Write(Split(vertices, triangles, maxLeafTriangles, maxDepth));
}
