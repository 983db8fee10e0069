#pragma once
// A static collision object over a triangle mesh with a bounding-volume tree:
// the level's collision mesh, read from its collision file, or a small mesh a
// barrier builds from its own arrays. It also answers what the game asks of
// its triangles: source model, corner attribute bytes, corners and normals.

#include "Game/Physics/CollisionObject.h"
#include "Library/Util/String.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class AABB;
class btBvhTriangleMeshShape;
class btTriangleCallback;
class btTriangleIndexVertexArray;

class StaticTriangleMesh : public CollisionObject
{
public:
    struct ModelInfo
    {
        uint32_t index = 0;
        String name;
        // Both inclusive.
        uint32_t startTriIdx = 0;
        uint32_t endTriIdx = 0;
    };

    // Follows the tree image and comes before the attribute bytes.
    static constexpr uint32_t ATTRIBUTE_MARKER = 0xABCDEF02;
    static constexpr size_t MAX_MODEL_NAME = 75;
    // The quantized tree numbers triangles in 21 bits.
    static constexpr uint32_t MAX_TRIANGLES = 1u << 21;

    // Loads the level collision file. A file that is not sound is refused
    // with an error naming it: the mesh is then empty (IsLoaded false).
    explicit StaticTriangleMesh(const char* fileName);
    // Host addition: the same from a file image in memory (name for reports).
    StaticTriangleMesh(const unsigned char* data, size_t size, const char* name);
    // Takes the arrays (array new; attributes may be null) and builds the tree.
    StaticTriangleMesh(float* vertices, uint32_t* indices, unsigned char* attributes, unsigned long numVertices,
                       unsigned long numIndices);
    ~StaticTriangleMesh() override;

    bool IsLoaded() const { return bulletMesh != nullptr; }

    // The first model whose range holds the triangle, or null.
    const ModelInfo* GetModelInfo(unsigned long triangle) const;
    // False without attribute bytes or for a triangle the mesh does not have.
    bool GetCollisionAttributeBytes(unsigned long triangle, unsigned char& a, unsigned char& b,
                                    unsigned char& c) const;
    // The queries below report a number out of range and answer false or zero.
    bool GetTriangleCorners(unsigned long triangle, Vector3& corner0, Vector3& corner1, Vector3& corner2) const;
    bool GetTriangleIndices(unsigned long triangle, unsigned int& index0, unsigned int& index1,
                            unsigned int& index2) const;
    Vector3 GetTriangleNormal(unsigned long triangle) const;
    bool GetVertex(unsigned int index, Vector3& out) const;
    // Every triangle overlapping the box, with its part and number.
    void EnumTriangles(btTriangleCallback* callback, const AABB& box) const;

    const std::vector<ModelInfo>& GetModelInfos() const { return modelInfos; }
    uint32_t GetTriangleCount() const { return numIndices / 3; }
    uint32_t GetVertexCount() const { return numVertices; }
    bool HasAttributeBytes() const { return vertexAttribute != nullptr; }
    // Whether the tree is the file's own image, used in place (not rebuilt).
    bool IsTreeInPlace() const { return treeInPlace; }
    btBvhTriangleMeshShape* GetBulletMesh() const { return bulletMesh; }

private:
    void Load(const unsigned char* data, size_t size, const char* name);
    // Builds the shape over the arrays; uses the tree image when it checks out.
    void CreateShape(const unsigned char* tree, uint32_t treeSize, const char* name);
    bool UseTreeImage(const unsigned char* tree, uint32_t treeSize, const char* name);
    void Release();

    btTriangleIndexVertexArray* indexVertexArray = nullptr;
    btBvhTriangleMeshShape* bulletMesh = nullptr;
    float* vertices = nullptr;
    uint32_t* indices = nullptr;
    unsigned char* vertexAttribute = nullptr;
    uint32_t numVertices = 0;
    uint32_t numIndices = 0;
    std::vector<ModelInfo> modelInfos;
    void* bvhBufferToFree = nullptr;
    bool treeInPlace = false;
};
