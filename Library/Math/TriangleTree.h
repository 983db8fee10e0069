#pragma once
// Finds the triangles of a mesh that touch a box, and those a ray may cross,
// by walking a tree stored as a big-endian blob next to the mesh's vertex
// data and used in place.
//
// Blob: a 64-byte header (u32 root cell offset; root box min and max;
// quantisation box min and max; quantisation steps per unit; all floats in
// three components), then cells anywhere in the blob. A cell starts with a
// u16 whose bit 15 marks an inner cell and whose low 15 bits count its
// triangles. An inner cell follows with its split axis (u8), the i32 offsets
// of its lower and upper child from the cell's start, and the u16 quantised
// lower and upper bound along the split axis of the triangles that straddle
// its split, listed by their lower bound. Triangles are three u16 vertex
// indices. A child's box is its parent's box halved along the split axis.
//
// The blob is outside data: it is checked once when set (every cell, offset,
// count and vertex index, no shared cells or loops, at most MAX_DEPTH levels)
// and a bad one is reported and ignored (queries then report nothing).

#include "Library/Math/AABB.h"
#include "Library/Math/Vector3.h"

#include <cstddef>

class Ray;
class PositionSource;
class TriangleTreeCallback;

class TriangleTree
{
public:
    static constexpr unsigned int HEADER_SIZE = 64;
    static constexpr int MAX_DEPTH = 64;

    TriangleTree() = default;
    ~TriangleTree();
    TriangleTree(const TriangleTree&) = delete;
    TriangleTree& operator=(const TriangleTree&) = delete;

    // Positions from a plain array of vertexCount entries.
    bool SetData(unsigned char* data, unsigned int size, const Vector3* vertices, unsigned int vertexCount);
    // Positions from a buffer that stays the caller's (a vertex unit's positions).
    bool SetData(unsigned char* data, unsigned int size, PositionSource* positions);
    // The tree deletes the blob (delete[]) when destroyed or given another;
    // SetData clears the flag, so set it after SetData.
    void SetOwnsData(bool owns) { ownsData = owns; }
    // The blob has moved by delta bytes (movable memory; a host distance
    // between blocks may exceed 32 bits).
    void OnDataMoved(std::ptrdiff_t delta);

    bool IsValid() const { return root != nullptr; }
    const AABB& GetRootAABB() const { return rootAABB; }

    // Triangles whose own box overlaps the query box. False when the
    // callback ended the query.
    bool ProcessTriangles(TriangleTreeCallback* callback, const AABB& box) const;
    // Every triangle of each cell whose box the ray's segment meets (no
    // per-triangle test). False when the callback ended the query.
    bool ProcessTriangles(TriangleTreeCallback* callback, const Ray& ray) const;

private:
    struct Cell;
    struct Walk;

    bool ReadHeader(unsigned char* data, unsigned int size);
    bool Validate(unsigned int vertexCount) const;
    void Clear();
    Cell ReadCell(unsigned int offset) const;
    bool BeginPositions(Walk& walk) const;
    void EndPositions() const;
    bool VisitBox(const Walk& walk, unsigned int offset, const AABB& cellBox) const;
    bool VisitRay(const Walk& walk, unsigned int offset, const AABB& cellBox) const;

    unsigned char* treeData = nullptr;
    unsigned int treeSize = 0;
    bool ownsData = false;
    const unsigned char* root = nullptr;
    AABB rootAABB;
    unsigned int rootOffset = 0;

    const Vector3* vertices = nullptr;
    PositionSource* positionStream = nullptr;
    int positionStride = 0;

    Vector3 quantAabbMin;
    Vector3 quantAabbMax;
    Vector3 bvhQuantization;
};
