#pragma once
// Writes triangle-tree blobs in the big-endian layout TriangleTree reads.
//
// Two ways in: describe the cells by hand (TriangleTreeLayout), so that a
// fixture shows exactly what it holds, or let Build split a mesh: each cell
// halves its box along its longest axis, keeps the triangles that straddle
// the split (listed by their lower bound along the axis) and passes the rest
// to its two children.

#include "Library/Math/AABB.h"
#include "Library/Math/Vector3.h"

#include <array>
#include <cstdint>
#include <vector>

using TriangleTreeTriangle = std::array<uint16_t, 3>;

struct TriangleTreeCellDesc
{
    bool inner = false;
    int axis = 0;            // inner: 0 x, 1 y, 2 z
    uint16_t lowerBound = 0; // inner: quantised bounds of the straddling triangles
    uint16_t upperBound = 0;
    int firstChild = -1; // inner: indices into the layout's cells
    int secondChild = -1;
    std::vector<TriangleTreeTriangle> triangles;
};

struct TriangleTreeLayout
{
    AABB rootBox;
    Vector3 quantization; // steps per unit
    // Written in this order after the header; cells[rootIndex] is the root.
    std::vector<TriangleTreeCellDesc> cells;
    int rootIndex = 0;
};

class TriangleTreeBuilder
{
public:
    // The header, then the cells in order; child offsets are taken from
    // the cell's start. Empty when the layout cannot be written (a child
    // index out of range, or more than 32767 triangles in a cell).
    static std::vector<uint8_t> Write(const TriangleTreeLayout& layout);

    // The quantisation that spans the root box with the full u16 range.
    static Vector3 QuantizationFor(const AABB& rootBox);
    // Quantised lower (rounded down) and upper (rounded up) bounds.
    static uint16_t QuantizeDown(float value, float rootMin, float quantization);
    static uint16_t QuantizeUp(float value, float rootMin, float quantization);

    // Splits a mesh into cells of at most maxLeafTriangles leaf triangles
    // (or maxDepth levels). No cells when an index is out of range.
    static TriangleTreeLayout Split(const std::vector<Vector3>& vertices,
                                    const std::vector<TriangleTreeTriangle>& triangles,
                                    int maxLeafTriangles = 4, int maxDepth = 24);
    static std::vector<uint8_t> Build(const std::vector<Vector3>& vertices,
                                      const std::vector<TriangleTreeTriangle>& triangles,
                                      int maxLeafTriangles = 4, int maxDepth = 24);
};
