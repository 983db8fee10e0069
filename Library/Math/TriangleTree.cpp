/*
 * Checks a triangle tree blob once, then answers box and ray queries straight from its bytes.
 * SetData reads the header, validates every cell reachable from the root and only then sets root,
 * which the queries take as proof that offsets and indices are in range. A query fills a Walk,
 * obtains the vertex positions, descends recursively from the root box and releases the positions
 * at the end. Cell boxes aren't stored but derived on the way down, and a false from the callback
 * unwinds the whole descent.
 */
#include "Library/Math/TriangleTree.h"

#include "Library/Debug/Debug.h"
#include "Library/Math/PositionSource.h"
#include "Library/Math/Ray.h"
#include "Library/Math/TriangleTreeCallback.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace
{

// Big-endian fields read in place; the caller has checked the bounds.
uint16_t ReadU16(const unsigned char* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t ReadU32(const unsigned char* p)
{
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

int32_t ReadI32(const unsigned char* p)
{
    return static_cast<int32_t>(ReadU32(p));
}

float ReadFloat(const unsigned char* p)
{
    const uint32_t bits = ReadU32(p);
    float f;
    // The bits are assembled as an integer first, so the result doesn't depend on the host's byte
    // order, and copied because a cast pointer would break the aliasing rules.
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

Vector3 ReadVector3(const unsigned char* p)
{
    return Vector3(ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8));
}

constexpr uint16_t kInnerFlag = 0x8000;
constexpr uint16_t kCountMask = 0x7FFF;
constexpr unsigned int kLeafHeaderSize = 2;
// The u16 head, the u8 axis, two i32 child offsets and two u16 bounds: 2 + 1 + 8 + 4. The fields
// are packed, so they are read byte by byte and not through a struct.
constexpr unsigned int kInnerHeaderSize = 15;
constexpr unsigned int kTriangleSize = 6;

} // namespace

// One cell decoded from the blob. The child offsets count from the cell's own start and may be
// negative, while trianglesOffset counts from the start of the blob. The axis, children and bounds
// keep their zeros in a leaf.
struct TriangleTree::Cell
{
    bool inner = false;
    unsigned int numTriangles = 0;
    int axis = 0;
    int32_t firstChild = 0;
    int32_t secondChild = 0;
    uint16_t lowerBound = 0;
    uint16_t upperBound = 0;
    unsigned int trianglesOffset = 0;
};

// What one query carries down the recursion unchanged. It lives on the stack of ProcessTriangles,
// and its positions pointer is used only between BeginPositions and EndPositions.
struct TriangleTree::Walk
{
    TriangleTreeCallback* callback = nullptr;
    // The query box, or for a ray the bounds of its segment.
    AABB box;
    // Set by the ray query only; VisitBox doesn't read it.
    const Ray* ray = nullptr;
    const unsigned char* positions = nullptr;
    // Vertex streams hold the pipe's byte order; caller arrays the host's.
    bool pipeOrder = false;
};

TriangleTree::~TriangleTree()
{
    if (ownsData)
    {
        delete[] treeData;
    }
}

// Makes the queries report nothing, since they test root first. The blob pointer and its ownership
// stay, so an owned blob is still deleted later.
void TriangleTree::Clear()
{
    root = nullptr;
    rootOffset = 0;
    rootAABB.Reset();
}

// Takes over the new blob and decodes its header. A blob owned until now is deleted first, unless
// the same pointer is being set again. Root stays null here, on success too: SetData sets it after
// Validate.
bool TriangleTree::ReadHeader(unsigned char* data, unsigned int size)
{
    if (ownsData && treeData != data)
    {
        delete[] treeData;
    }
    ownsData = false;
    treeData = data;
    treeSize = size;
    Clear();
    if (!data || size < HEADER_SIZE)
    {
        Error("Triangle tree: blob of %u bytes is shorter than its %u-byte header\n", size, HEADER_SIZE);
        return false;
    }
    rootOffset = ReadU32(data);
    rootAABB.minVertex = ReadVector3(data + 4);
    rootAABB.maxVertex = ReadVector3(data + 16);
    quantAabbMin = ReadVector3(data + 28);
    quantAabbMax = ReadVector3(data + 40);
    bvhQuantization = ReadVector3(data + 52);
    for (int i = 0; i < 3; ++i)
    {
        // The visits divide by the quantisation, so zero, negative and non-finite values are
        // refused here, before any query can use them.
        if (!std::isfinite(bvhQuantization[i]) || !(bvhQuantization[i] > 0.0f) ||
            !std::isfinite(rootAABB.minVertex[i]) || !std::isfinite(rootAABB.maxVertex[i]))
        {
            Error("Triangle tree: root box or quantisation is not a finite positive frame\n");
            return false;
        }
    }
    // Size is at least HEADER_SIZE here, so the subtraction can't wrap, whereas adding to an
    // offset from the blob could.
    if (rootOffset > size - kLeafHeaderSize)
    {
        Error("Triangle tree: root cell offset %u lies outside the blob of %u bytes\n", rootOffset, size);
        return false;
    }
    return true;
}

// Does no bounds check of its own: Validate makes sure the header fits before calling it, and the
// visits reach only cells that Validate has passed.
TriangleTree::Cell TriangleTree::ReadCell(unsigned int offset) const
{
    const unsigned char* p = treeData + offset;
    const uint16_t head = ReadU16(p);
    Cell cell;
    cell.inner = (head & kInnerFlag) != 0;
    cell.numTriangles = head & kCountMask;
    if (cell.inner)
    {
        cell.axis = p[2];
        cell.firstChild = ReadI32(p + 3);
        cell.secondChild = ReadI32(p + 7);
        cell.lowerBound = ReadU16(p + 11);
        cell.upperBound = ReadU16(p + 13);
        cell.trianglesOffset = offset + kInnerHeaderSize;
    }
    else
    {
        cell.trianglesOffset = offset + kLeafHeaderSize;
    }
    return cell;
}

// Walks the tree with an explicit stack, so that a malformed blob can't exhaust the call stack.
// The depth limit enforced here also bounds the recursion of VisitBox and VisitRay, which don't
// count levels.
bool TriangleTree::Validate(unsigned int vertexCount) const
{
    // Every cell once: a cell reached twice would be shared or a loop.
    std::vector<bool> visited(treeSize, false);
    std::vector<std::pair<unsigned int, int>> pending{{rootOffset, 1}};
    // ReadHeader has checked that the root offset lies inside the blob, so this index is in range.
    visited[rootOffset] = true;
    while (!pending.empty())
    {
        const auto [offset, depth] = pending.back();
        pending.pop_back();
        if (depth > MAX_DEPTH)
        {
            Error("Triangle tree: deeper than %d levels\n", MAX_DEPTH);
            return false;
        }
        // Summed in 64 bits, as a 32-bit sum could wrap round and pass the test.
        if (static_cast<uint64_t>(offset) + kLeafHeaderSize > treeSize)
        {
            Error("Triangle tree: cell at %u runs past the blob of %u bytes\n", offset, treeSize);
            return false;
        }
        // The flag is read on its own first, because ReadCell reads 15 bytes for an inner cell and
        // only 2 are known to be there.
        const bool inner = (ReadU16(treeData + offset) & kInnerFlag) != 0;
        if (inner && static_cast<uint64_t>(offset) + kInnerHeaderSize > treeSize)
        {
            Error("Triangle tree: cell at %u runs past the blob of %u bytes\n", offset, treeSize);
            return false;
        }
        const Cell cell = ReadCell(offset);
        const uint64_t end = static_cast<uint64_t>(cell.trianglesOffset) +
                             static_cast<uint64_t>(cell.numTriangles) * kTriangleSize;
        if (end > treeSize)
        {
            Error("Triangle tree: %u triangles of the cell at %u run past the blob of %u bytes\n",
                  cell.numTriangles, offset, treeSize);
            return false;
        }
        // Three indices of two bytes for each triangle. Checking them here lets ReadCorners index
        // the positions without a test.
        for (unsigned int i = 0; i < cell.numTriangles * 3; ++i)
        {
            const unsigned int index = ReadU16(treeData + cell.trianglesOffset + 2 * i);
            if (index >= vertexCount)
            {
                Error("Triangle tree: vertex index %u of the cell at %u is not below the vertex count %u\n",
                      index, offset, vertexCount);
                return false;
            }
        }
        if (!cell.inner)
        {
            continue;
        }
        // The axis indexes the three components of the box vectors in the visits.
        if (cell.axis > 2)
        {
            Error("Triangle tree: cell at %u splits along axis %d\n", offset, cell.axis);
            return false;
        }
        for (const int32_t relative : {cell.firstChild, cell.secondChild})
        {
            const int64_t child = static_cast<int64_t>(offset) + relative;
            if (child < 0 || child + kLeafHeaderSize > treeSize)
            {
                Error("Triangle tree: child offset %d of the cell at %u leaves the blob of %u bytes\n",
                      relative, offset, treeSize);
                return false;
            }
            const unsigned int childOffset = static_cast<unsigned int>(child);
            if (visited[childOffset])
            {
                Error("Triangle tree: cell at %u is reached twice (shared or looping)\n", childOffset);
                return false;
            }
            // Marked when queued and not when taken off the stack, so two parents naming the same
            // child are caught, and no cell is queued twice.
            visited[childOffset] = true;
            pending.emplace_back(childOffset, depth + 1);
        }
    }
    return true;
}

bool TriangleTree::SetData(unsigned char* data, unsigned int size, const Vector3* vertices_,
                           unsigned int vertexCount)
{
    vertices = vertices_;
    positionStream = nullptr;
    positionStride = static_cast<int>(sizeof(Vector3));
    if (!ReadHeader(data, size))
    {
        return false;
    }
    // A null array passes with a count of 0, but then Validate accepts only a tree without
    // triangles, since no index is below 0.
    if (!vertices && vertexCount > 0)
    {
        Error("Triangle tree: no vertex array for %u vertices\n", vertexCount);
        Clear();
        return false;
    }
    if (!Validate(vertexCount))
    {
        Clear();
        return false;
    }
    // Set last, so a non-null root means that the header and all reachable cells have passed.
    root = treeData + rootOffset;
    return true;
}

bool TriangleTree::SetData(unsigned char* data, unsigned int size, PositionSource* positions)
{
    vertices = nullptr;
    positionStream = positions;
    positionStride = positions ? positions->GetPositionStride() : 0;
    if (!ReadHeader(data, size))
    {
        return false;
    }
    if (!positionStream)
    {
        Error("Triangle tree: no vertex positions\n");
        Clear();
        return false;
    }
    // A position is three floats, 12 bytes; with a smaller stride the entries would overlap.
    if (positionStride < 12)
    {
        Clear();
        return false;
    }
    const int count = positionStream->GetPositionCount();
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge limit
    // that lets every index through.
    if (!Validate(count > 0 ? static_cast<unsigned int>(count) : 0u))
    {
        Clear();
        return false;
    }
    root = treeData + rootOffset;
    return true;
}

// Everything inside the blob is an offset, so only the two pointers into it need to change. An
// invalid tree keeps its null root, and the vertex positions are not touched.
void TriangleTree::OnDataMoved(std::ptrdiff_t delta)
{
    if (!treeData)
    {
        return;
    }
    treeData += delta;
    if (root)
    {
        root = treeData + rootOffset;
    }
}

// Finds the positions for one query; a plain array is preferred to a stream. The stream is locked
// here, so a true return must be paired with EndPositions. On false the queries return without
// calling it.
bool TriangleTree::BeginPositions(Walk& walk) const
{
    if (vertices)
    {
        walk.positions = reinterpret_cast<const unsigned char*>(vertices);
        walk.pipeOrder = false;
        return true;
    }
    if (!positionStream)
    {
        return false;
    }
    walk.positions = positionStream->LockPositions();
    walk.pipeOrder = true;
    return walk.positions != nullptr;
}

void TriangleTree::EndPositions() const
{
    if (!vertices && positionStream)
    {
        positionStream->UnlockPositions();
    }
}

namespace
{

// Copies the three corners of one triangle, so the callback gets copies and not the mesh's data.
// The indices are big-endian in either case; only the positions vary in byte order. Index 5 with a
// stride of 32 starts at byte 160.
void ReadCorners(const unsigned char* positions, int stride, bool pipeOrder, const unsigned char* triangle,
                 Vector3* corners)
{
    for (int k = 0; k < 3; ++k)
    {
        const unsigned int index = ReadU16(triangle + 2 * k);
        const unsigned char* p = positions + static_cast<size_t>(index) * static_cast<size_t>(stride);
        if (pipeOrder)
            corners[k] = ReadVector3(p);
        else
            std::memcpy(&corners[k], p, sizeof(Vector3));
    }
}

} // namespace

// Returns true to go on and false once the callback has ended the query; a cell that misses the
// box is therefore true. The caller supplies the cell's box, which must be the one derived from
// its parent.
bool TriangleTree::VisitBox(const Walk& walk, unsigned int offset, const AABB& cellBox) const
{
    if (!cellBox.Intersects(walk.box))
    {
        return true;
    }
    const Cell cell = ReadCell(offset);
    const unsigned char* triangle = treeData + cell.trianglesOffset;
    Vector3 corners[3];
    if (!cell.inner)
    {
        // A leaf tests all its triangles; the early stop below relies on the sorted list of an
        // inner cell.
        for (unsigned int i = 0; i < cell.numTriangles; ++i, triangle += kTriangleSize)
        {
            ReadCorners(walk.positions, positionStride, walk.pipeOrder, triangle, corners);
            if (AABB(corners[0], corners[1], corners[2]).Intersects(walk.box) &&
                !walk.callback->ProcessTriangle(&corners[0], &corners[1], &corners[2]))
            {
                return false;
            }
        }
        return true;
    }

    const int a = cell.axis;
    AABB straddle = cellBox;
    // The slab that holds the straddling triangles: the cell's box with its split axis replaced by
    // the stored bounds. They count in steps from the root box's minimum, not the cell's: with a
    // minimum of -10 and 4 steps per unit, a bound of 20 lies at -5.
    straddle.minVertex[a] = rootAABB.minVertex[a] + static_cast<float>(cell.lowerBound) / bvhQuantization[a];
    straddle.maxVertex[a] = rootAABB.minVertex[a] + static_cast<float>(cell.upperBound) / bvhQuantization[a];
    if (straddle.Intersects(walk.box))
    {
        for (unsigned int i = 0; i < cell.numTriangles; ++i, triangle += kTriangleSize)
        {
            ReadCorners(walk.positions, positionStride, walk.pipeOrder, triangle, corners);
            const AABB triangleBox(corners[0], corners[1], corners[2]);
            if (triangleBox.Intersects(walk.box))
            {
                if (!walk.callback->ProcessTriangle(&corners[0], &corners[1], &corners[2]))
                {
                    return false;
                }
            }
            else if (walk.box.maxVertex[a] < triangleBox.minVertex[a])
            {
                // Listed by their lower bound: no later triangle can reach the box.
                break;
            }
        }
    }

    // The children's boxes meet at the middle: 0 to 8 becomes 0 to 4 and 4 to 8. A query box
    // touching both halves descends into both.
    const float mid = 0.5f * (cellBox.minVertex[a] + cellBox.maxVertex[a]);
    AABB lower = cellBox;
    lower.maxVertex[a] = mid;
    AABB upper = cellBox;
    upper.minVertex[a] = mid;
    // The short circuit skips the upper child once the callback has stopped the query in the lower
    // one. The sum is signed and 64 bits wide because a child may lie before its parent.
    return VisitBox(walk, static_cast<unsigned int>(static_cast<int64_t>(offset) + cell.firstChild), lower) &&
           VisitBox(walk, static_cast<unsigned int>(static_cast<int64_t>(offset) + cell.secondChild), upper);
}

// Same descent and return value as VisitBox, but a cell must meet both the bounds of the segment
// and the ray itself. A long diagonal ray has wide bounds, which alone would let in many cells far
// from it.
bool TriangleTree::VisitRay(const Walk& walk, unsigned int offset, const AABB& cellBox) const
{
    if (!cellBox.Intersects(walk.box) || !cellBox.Intersects(*walk.ray))
    {
        return true;
    }
    const Cell cell = ReadCell(offset);
    // Stays true for a leaf, whose box has just passed both tests. For an inner cell it covers the
    // straddling triangles only, and the children are visited even when it is false.
    bool reportAll = true;
    if (cell.inner)
    {
        const int a = cell.axis;
        AABB straddle = cellBox;
        straddle.minVertex[a] =
            rootAABB.minVertex[a] + static_cast<float>(cell.lowerBound) / bvhQuantization[a];
        straddle.maxVertex[a] =
            rootAABB.minVertex[a] + static_cast<float>(cell.upperBound) / bvhQuantization[a];
        reportAll = straddle.Intersects(walk.box) && straddle.Intersects(*walk.ray);
    }
    if (reportAll)
    {
        const unsigned char* triangle = treeData + cell.trianglesOffset;
        Vector3 corners[3];
        for (unsigned int i = 0; i < cell.numTriangles; ++i, triangle += kTriangleSize)
        {
            ReadCorners(walk.positions, positionStride, walk.pipeOrder, triangle, corners);
            if (!walk.callback->ProcessTriangle(&corners[0], &corners[1], &corners[2]))
            {
                return false;
            }
        }
    }
    if (!cell.inner)
    {
        return true;
    }
    const int a = cell.axis;
    const float mid = 0.5f * (cellBox.minVertex[a] + cellBox.maxVertex[a]);
    AABB lower = cellBox;
    lower.maxVertex[a] = mid;
    AABB upper = cellBox;
    upper.minVertex[a] = mid;
    return VisitRay(walk, static_cast<unsigned int>(static_cast<int64_t>(offset) + cell.firstChild), lower) &&
           VisitRay(walk, static_cast<unsigned int>(static_cast<int64_t>(offset) + cell.secondChild), upper);
}

bool TriangleTree::ProcessTriangles(TriangleTreeCallback* callback, const AABB& box) const
{
    if (!root || !callback)
    {
        return true;
    }
    Walk walk;
    walk.callback = callback;
    walk.box = box;
    // Without positions the query ends as if nothing had been found, and true still means only
    // that the callback didn't stop it.
    if (!BeginPositions(walk))
    {
        return true;
    }
    const bool result = VisitBox(walk, rootOffset, rootAABB);
    // Reached after an early stop too, as the visits return normally, so a locked stream is always
    // released.
    EndPositions();
    return result;
}

bool TriangleTree::ProcessTriangles(TriangleTreeCallback* callback, const Ray& ray) const
{
    if (!root || !callback)
    {
        return true;
    }
    Walk walk;
    walk.callback = callback;
    walk.ray = &ray;
    walk.box.Reset();
    walk.box.AddVertex(ray.origin);
    // The far end takes the length into account, so cells beyond the end of the segment are
    // rejected by the bounds.
    walk.box.AddVertex(ray.origin + ray.direction * ray.length);
    if (!BeginPositions(walk))
    {
        return true;
    }
    const bool result = VisitRay(walk, rootOffset, rootAABB);
    EndPositions();
    return result;
}
