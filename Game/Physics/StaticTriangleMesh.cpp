/*
 * Builds a collision object around a Bullet triangle mesh, either from a big-endian file image or
 * from arrays handed over by the caller. The file path checks each count against the bytes left
 * before allocating or reading, then both paths meet in CreateShape, which attaches the stored
 * bounding-box tree if it passes its checks and otherwise has Bullet build one. Bullet works
 * directly on the vertex and index arrays, so they must outlive the shape, and Release tears
 * things down in that order. A refused input logs an error and leaves an object without shape or
 * triangles. The remaining methods answer queries by triangle number.
 */
#include "Game/Physics/StaticTriangleMesh.h"

#include "Game/Physics/BulletMemory.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Math/AABB.h"
#include "Library/Platform/Platform.h"

#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t TREE_ALIGNMENT = 16;
// A leaf of Bullet's quantized tree packs a part number above the triangle number in 31 bits. With
// 10 part bits, the lower 21 hold the triangle.
constexpr int TRIANGLE_BITS = 31 - MAX_NUM_PARTS_IN_BITS;

// Bounds-checked big-endian reads over the file image.
class Reader
{
public:
    Reader(const unsigned char* data_, size_t size_) : data(data_), size(size_) {}

    // Subtracting from size, rather than adding n to position, cannot overflow for a huge n. This
    // relies on position never passing size, so Skip, which checks nothing, may only follow a
    // check of the same bytes.
    bool Has(size_t n) const { return n <= size - position; }
    size_t Left() const { return size - position; }
    const unsigned char* Here() const { return data + position; }
    void Skip(size_t n) { position += n; }

    // On failure both the output and the position stay as they were.
    bool U32(uint32_t& out)
    {
        if (!Has(4))
            return false;
        out = Decode(data + position);
        position += 4;
        return true;
    }

    // Each byte is widened to unsigned before its shift, so a high first byte never lands in a
    // sign bit. The bytes 00 00 01 02 give 258 on any host. The caller must have checked that four
    // bytes are there.
    static uint32_t Decode(const unsigned char* p)
    {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }

    static float DecodeFloat(const unsigned char* p)
    {
        const uint32_t bits = Decode(p);
        float value;
        // Copying the bits avoids reading an integer through a float pointer; 3F 80 00 00 becomes
        // 1.0.
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

private:
    const unsigned char* data;
    size_t size;
    size_t position = 0;
};

// Where Bullet's tree header keeps its fields: the image is a host object
// image, so the offsets are those of this build of the library.
struct TreeLayout : public btQuantizedBvh
{
    size_t aabbMin = 0;
    size_t aabbMax = 0;
    size_t quantization = 0;
    size_t nodeCount = 0;
    size_t useQuantization = 0;
    size_t traversalMode = 0;
    size_t subtreeHeaderCount = 0;

    TreeLayout()
    {
        const unsigned char* base = reinterpret_cast<const unsigned char*>(static_cast<const btQuantizedBvh*>(this));
        const auto offset = [base](const void* field)
        { return static_cast<size_t>(static_cast<const unsigned char*>(field) - base); };
        aabbMin = offset(&m_bvhAabbMin);
        aabbMax = offset(&m_bvhAabbMax);
        quantization = offset(&m_bvhQuantization);
        nodeCount = offset(&m_curNodeIndex);
        useQuantization = offset(&m_useQuantization);
        traversalMode = offset(&m_traversalMode);
        subtreeHeaderCount = offset(&m_subtreeHeaderCount);
    }

    static const TreeLayout& Get()
    {
        // Built on the first call and shared afterwards, since the offsets do not change while the
        // program runs.
        static const TreeLayout layout;
        return layout;
    }
};

bool Finite3(const float v[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void ReadVector(const unsigned char* p, float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = Reader::DecodeFloat(p + 4 * i);
}

} // namespace

StaticTriangleMesh::StaticTriangleMesh(const char* fileName) : CollisionObject(nullptr, true, false)
{
    File* file = FileSystem::Instance().OpenRead(fileName, FileSystem::OPEN_STANDARD);
    if (file == nullptr)
    {
        Error("Collision file %s: cannot be opened\n", fileName);
        return;
    }
    std::vector<unsigned char> image(file->Length());
    // An empty file skips the read and passes the size comparison below; Load then refuses it for
    // lacking a model count.
    const unsigned read = image.empty() ? 0 : file->Read(image.data(), static_cast<unsigned>(image.size()));
    FileSystem::Instance().Close(file);
    if (read != image.size())
    {
        Error("Collision file %s: cannot be read\n", fileName);
        return;
    }
    Load(image.data(), image.size(), fileName);
}

StaticTriangleMesh::StaticTriangleMesh(const unsigned char* data, size_t size, const char* name)
    : CollisionObject(nullptr, true, false)
{
    Load(data, size, name);
}

// Takes ownership of all three arrays, even when they are refused: Release frees them with
// delete[], so they must come from new[]. The attributes may be null, otherwise they need one byte
// per vertex.
StaticTriangleMesh::StaticTriangleMesh(float* vertices_, uint32_t* indices_, unsigned char* attributes,
                                       unsigned long numVertices_, unsigned long numIndices_)
    : CollisionObject(nullptr, true, false), vertices(vertices_), indices(indices_), vertexAttribute(attributes),
      numVertices(static_cast<uint32_t>(numVertices_)), numIndices(static_cast<uint32_t>(numIndices_))
{
    bool sound = vertices != nullptr && indices != nullptr && numIndices_ % 3 == 0 && numIndices_ > 0 &&
                 numIndices_ / 3 <= MAX_TRIANGLES && numVertices_ <= 0xFFFFFFFFul;
    // The loop reads the indices only if the earlier checks held, and stops at the first one out
    // of range. Later lookups can then use a stored index without reaching past the vertices.
    for (uint32_t i = 0; sound && i < numIndices; ++i)
        sound = indices[i] < numVertices;
    if (!sound)
    {
        Error("StaticTriangleMesh: the arrays do not make a mesh\n");
        Release();
        return;
    }
    CreateShape(nullptr, 0, "StaticTriangleMesh");
}

StaticTriangleMesh::~StaticTriangleMesh()
{
    Release();
}

// Also serves as the cleanup after a refused load, when only some members are set. Pointers are
// nulled as they are freed, so the destructor can run it again.
void StaticTriangleMesh::Release()
{
    // The object lets go of the shape before it is deleted, and the shape goes before the vertex
    // array and the raw arrays it reads.
    object->setCollisionShape(nullptr);
    BoundsChanged();
    delete bulletMesh;
    bulletMesh = nullptr;
    delete indexVertexArray;
    indexVertexArray = nullptr;
    delete[] vertexAttribute;
    vertexAttribute = nullptr;
    delete[] vertices;
    vertices = nullptr;
    delete[] indices;
    indices = nullptr;
    numVertices = 0;
    numIndices = 0;
    // The shape does not own a tree given to it through setOptimizedBvh, so the block is freed
    // here, after the shape that used it. The tree was constructed in place at the block's start,
    // hence the explicit destructor call.
    if (bvhBufferToFree != nullptr)
    {
        // The tree lives in the block and owns none of its arrays.
        static_cast<btQuantizedBvh*>(bvhBufferToFree)->~btQuantizedBvh();
        btAlignedFree(bvhBufferToFree);
        bvhBufferToFree = nullptr;
    }
    treeInPlace = false;
    modelInfos.clear();
}

void StaticTriangleMesh::Load(const unsigned char* data, size_t size, const char* name)
{
    Reader in(data, size);
    // Frees whatever has been read so far, so a refusal at any step leaves the same empty mesh.
    const auto refuse = [this, name](const char* what)
    {
        Error("Collision file %s: %s\n", name, what);
        Release();
    };
    BeginAllocGroup(ALLOCGROUP_COLLISION_GEOMETRY);
    // Closes the allocation group on every way out, including the many early returns.
    struct GroupEnd
    {
        ~GroupEnd() { EndAllocGroup(); }
    } groupEnd;

    uint32_t modelCount = 0;
    if (!in.U32(modelCount))
        return refuse("cut short in the model count");
    // A record takes at least its terminator and two triangle numbers.
    if (modelCount > in.Left() / 9)
        return refuse("cut short in the model records");
    modelInfos.reserve(modelCount);
    for (uint32_t m = 0; m < modelCount; ++m)
    {
        const unsigned char* text = in.Here();
        // The search covers the longest allowed name plus its terminator, but never runs past the
        // end of the image.
        const size_t limit = std::min(in.Left(), MAX_MODEL_NAME + 1);
        const void* end = std::memchr(text, 0, limit);
        if (end == nullptr)
            return refuse(limit == in.Left() ? "cut short in a model name" : "a model name is longer than 75 characters");
        const size_t length = static_cast<size_t>(static_cast<const unsigned char*>(end) - text);
        ModelInfo info;
        info.index = m;
        info.name = String(std::string(reinterpret_cast<const char*>(text), length).c_str());
        in.Skip(length + 1);
        if (!in.U32(info.startTriIdx) || !in.U32(info.endTriIdx))
            return refuse("cut short in a model's triangle range");
        modelInfos.push_back(info);
    }

    uint32_t vertexCount = 0;
    // Three 4-byte floats take 12 bytes per vertex. Dividing the bytes left avoids the overflow
    // that multiplying the count could cause, and covers all the unchecked reads in the loop
    // below.
    if (!in.U32(vertexCount) || vertexCount > in.Left() / 12)
        return refuse("cut short in the vertices");
    PushHint(HEAPHINT_MEM2);
    vertices = new float[size_t(vertexCount) * 3];
    PopHint();
    numVertices = vertexCount;
    for (size_t i = 0; i < size_t(vertexCount) * 3; ++i)
    {
        vertices[i] = Reader::DecodeFloat(in.Here());
        in.Skip(4);
        if (!std::isfinite(vertices[i]))
            return refuse("a vertex is not a finite number");
    }

    uint32_t indexCount = 0;
    if (!in.U32(indexCount) || indexCount > in.Left() / 4)
        return refuse("cut short in the indices");
    if (indexCount % 3 != 0)
        return refuse("the index count is not a multiple of 3");
    if (indexCount == 0)
        return refuse("no triangles");
    if (indexCount / 3 > MAX_TRIANGLES)
        return refuse("more triangles than the tree can number");
    PushHint(HEAPHINT_MEM2);
    indices = new uint32_t[indexCount];
    PopHint();
    numIndices = indexCount;
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        // The result can be ignored because the count was already checked against the bytes left.
        in.U32(indices[i]);
        if (indices[i] >= vertexCount)
            return refuse("an index names a vertex the file does not have");
    }

    uint32_t treeSize = 0;
    if (!in.U32(treeSize) || treeSize > in.Left())
        return refuse("cut short in the collision tree");
    const unsigned char* tree = in.Here();
    in.Skip(treeSize);

    // Files written before the ground was marked end at the tree, or carry
    // another word there: their ground is unmarked.
    uint32_t marker = 0;
    if (in.U32(marker) && marker == ATTRIBUTE_MARKER)
    {
        uint32_t attributeSize = 0;
        if (!in.U32(attributeSize))
            return refuse("cut short in the attribute size");
        // Zero is accepted and leaves the attribute array null, which the queries treat as
        // unmarked ground. Otherwise there is one byte per vertex, so a vertex index also indexes
        // the attributes.
        if (attributeSize != 0 && attributeSize != vertexCount)
            return refuse("the attribute size is neither 0 nor the vertex count");
        if (attributeSize > in.Left())
            return refuse("cut short in the attribute bytes");
        if (attributeSize != 0)
        {
            vertexAttribute = new unsigned char[attributeSize];
            std::memcpy(vertexAttribute, in.Here(), attributeSize);
        }
    }
    CreateShape(tree, treeSize, name);
}

void StaticTriangleMesh::CreateShape(const unsigned char* tree, uint32_t treeSize, const char* name)
{
    InstallBulletAllocator();
    BeginAllocGroup(ALLOCGROUP_COLLISION_GEOMETRY);
    indexVertexArray = new btTriangleIndexVertexArray(static_cast<int>(numIndices / 3), reinterpret_cast<int*>(indices),
                                                      3 * sizeof(uint32_t), static_cast<int>(numVertices), vertices,
                                                      3 * sizeof(float));
    // The last argument holds back Bullet's own tree build, leaving the place free for the stored
    // tree; UseTreeImage needs this shape to attach it to.
    bulletMesh = new btBvhTriangleMeshShape(indexVertexArray, true, false);
    if (tree == nullptr || !UseTreeImage(tree, treeSize, name))
    {
        if (tree != nullptr)
            Warning("Collision file %s: its collision tree does not fit the mesh; it is rebuilt\n", name);
        bulletMesh->buildOptimizedBvh();
    }
    object->setCollisionShape(bulletMesh);
    BoundsChanged();
    EndAllocGroup();
}

// Returns false without touching the shape when the tree is unusable, so the caller can still
// build a new one. The header is checked in the raw image first, and the nodes only after Bullet
// has unpacked them.
bool StaticTriangleMesh::UseTreeImage(const unsigned char* tree, uint32_t treeSize, const char* name)
{
    (void)name;
    const TreeLayout& layout = TreeLayout::Get();
    // The header fields are read at fixed offsets below, so a whole header must be present first.
    if (treeSize < sizeof(btQuantizedBvh))
        return false;
    const int32_t nodeCount = static_cast<int32_t>(Reader::Decode(tree + layout.nodeCount));
    const int32_t subtreeCount = static_cast<int32_t>(Reader::Decode(tree + layout.subtreeHeaderCount));
    const int32_t traversal = static_cast<int32_t>(Reader::Decode(tree + layout.traversalMode));
    const uint32_t triangles = numIndices / 3;
    // A binary tree with one triangle per leaf has 2n - 1 nodes: 199 for 100 triangles, within the
    // limit of 200.
    if (tree[layout.useQuantization] != 1 || nodeCount < 1 || static_cast<uint64_t>(nodeCount) > 2ull * triangles ||
        subtreeCount < 0 || subtreeCount > nodeCount ||
        (traversal != btQuantizedBvh::TRAVERSAL_STACKLESS &&
         traversal != btQuantizedBvh::TRAVERSAL_STACKLESS_CACHE_FRIENDLY))
        return false;
    // Summed in 64 bits so that large counts cannot wrap around to a small size that passes.
    const uint64_t needed = sizeof(btQuantizedBvh) + btQuantizedBvh::getAlignmentSerializationPadding() +
                            uint64_t(subtreeCount) * sizeof(btBvhSubtreeInfo) +
                            uint64_t(nodeCount) * sizeof(btQuantizedBvhNode);
    if (needed > treeSize)
        return false;
    float boundsMin[3];
    float boundsMax[3];
    float quantization[3];
    ReadVector(tree + layout.aabbMin, boundsMin);
    ReadVector(tree + layout.aabbMax, boundsMax);
    ReadVector(tree + layout.quantization, quantization);
    // This must precede the comparisons below: a NaN bound makes each of them false and would slip
    // through.
    if (!Finite3(boundsMin) || !Finite3(boundsMax) || !Finite3(quantization))
        return false;
    for (int axis = 0; axis < 3; ++axis)
        if (!(quantization[axis] > 0.0f) || boundsMin[axis] > boundsMax[axis])
            return false;
    // A vertex outside the tree's box shows that the tree was not built for this geometry; queries
    // guided by it could miss triangles.
    for (uint32_t v = 0; v < numVertices; ++v)
        for (int axis = 0; axis < 3; ++axis)
            if (vertices[3 * v + axis] < boundsMin[axis] || vertices[3 * v + axis] > boundsMax[axis])
                return false;

    // The header holds: Bullet's own reader only checks the size it computes.
    const size_t blockSize = treeSize + btQuantizedBvh::getAlignmentSerializationPadding() + TREE_ALIGNMENT;
    void* block = btAlignedAlloc(blockSize, TREE_ALIGNMENT);
    // The tree needs its own copy because Bullet rewrites it in place and keeps using it, while
    // the file image is gone once the constructor returns.
    std::memcpy(block, tree, treeSize);
    // Bullet's reader makes a plain tree; the shape takes it as its optimized kind.
    btQuantizedBvh* bvh = btQuantizedBvh::deSerializeInPlace(block, treeSize, true);
    bool sound = bvh != nullptr;
    if (sound)
    {
        const QuantizedNodeArray& nodes = bvh->getQuantizedNodeArray();
        for (int i = 0; sound && i < nodeCount; ++i)
        {
            const int value = nodes[i].m_escapeIndexOrTriangleIndex;
            // A leaf must name part 0, the only part this mesh has, and an existing triangle.
            if (value >= 0)
                sound = (value >> TRIANGLE_BITS) == 0 && static_cast<uint32_t>(value) < triangles;
            else
                sound = value != INT32_MIN && -value >= 1 && int64_t(i) - value <= nodeCount;
        }
        const BvhSubtreeInfoArray& subtrees = bvh->getSubtreeInfoArray();
        for (int i = 0; sound && i < subtreeCount; ++i)
            sound = subtrees[i].m_rootNodeIndex >= 0 && subtrees[i].m_subtreeSize >= 1 &&
                    int64_t(subtrees[i].m_rootNodeIndex) + subtrees[i].m_subtreeSize <= nodeCount;
    }
    if (!sound)
    {
        if (bvh != nullptr)
            bvh->~btQuantizedBvh();
        btAlignedFree(block);
        return false;
    }
    bvhBufferToFree = block;
    bulletMesh->setOptimizedBvh(reinterpret_cast<btOptimizedBvh*>(bvh));
    treeInPlace = true;
    return true;
}

const StaticTriangleMesh::ModelInfo* StaticTriangleMesh::GetModelInfo(unsigned long triangle) const
{
    // Both ends of a range count: 10 to 19 includes triangle 19. If ranges overlap the first
    // record wins, and a triangle in none gives null. The pointer is into modelInfos, so it does
    // not survive Release.
    for (const ModelInfo& info : modelInfos)
        if (info.startTriIdx <= triangle && triangle <= info.endTriIdx)
            return &info;
    return nullptr;
}

bool StaticTriangleMesh::GetCollisionAttributeBytes(unsigned long triangle, unsigned char& a, unsigned char& b,
                                                    unsigned char& c) const
{
    // Unmarked ground returns here without an error being logged, unlike a bad triangle number. In
    // both cases the outputs are left alone.
    if (vertexAttribute == nullptr)
        return false;
    unsigned int i0 = 0;
    unsigned int i1 = 0;
    unsigned int i2 = 0;
    if (!GetTriangleIndices(triangle, i0, i1, i2))
        return false;
    a = vertexAttribute[i0];
    b = vertexAttribute[i1];
    c = vertexAttribute[i2];
    return true;
}

bool StaticTriangleMesh::GetTriangleIndices(unsigned long triangle, unsigned int& index0, unsigned int& index1,
                                            unsigned int& index2) const
{
    if (triangle >= GetTriangleCount())
    {
        Error("StaticTriangleMesh: no triangle %lu (of %u)\n", triangle, GetTriangleCount());
        return false;
    }
    // Three indices per triangle: triangle 4 uses entries 12, 13 and 14.
    index0 = indices[3 * triangle];
    index1 = indices[3 * triangle + 1];
    index2 = indices[3 * triangle + 2];
    return true;
}

bool StaticTriangleMesh::GetVertex(unsigned int index, Vector3& out) const
{
    if (index >= numVertices)
    {
        Error("StaticTriangleMesh: no vertex %u (of %u)\n", index, numVertices);
        return false;
    }
    out.Set(vertices[3 * index], vertices[3 * index + 1], vertices[3 * index + 2]);
    return true;
}

bool StaticTriangleMesh::GetTriangleCorners(unsigned long triangle, Vector3& corner0, Vector3& corner1,
                                            Vector3& corner2) const
{
    unsigned int i0 = 0;
    unsigned int i1 = 0;
    unsigned int i2 = 0;
    // The chain stops at the first failure, so a bad triangle number leaves all corners unwritten.
    return GetTriangleIndices(triangle, i0, i1, i2) && GetVertex(i0, corner0) && GetVertex(i1, corner1) &&
           GetVertex(i2, corner2);
}

Vector3 StaticTriangleMesh::GetTriangleNormal(unsigned long triangle) const
{
    Vector3 c0;
    Vector3 c1;
    Vector3 c2;
    if (!GetTriangleCorners(triangle, c0, c1, c2))
        return Vector3::ZERO;
    // The side the normal points to follows the order of the corners; swapping two of them flips
    // it.
    return (c1 - c0).UnitCrossProduct(c2 - c0);
}

void StaticTriangleMesh::EnumTriangles(btTriangleCallback* callback, const AABB& box) const
{
    if (bulletMesh == nullptr || callback == nullptr)
        return;
    // The box is in the mesh's own space, as the shape knows nothing of the object's transform.
    bulletMesh->processAllTriangles(callback, btVector3(box.minVertex.x, box.minVertex.y, box.minVertex.z),
                                    btVector3(box.maxVertex.x, box.maxVertex.y, box.maxVertex.z));
}
