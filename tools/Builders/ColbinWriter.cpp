/*
 * Turns a collision mesh into the bytes of a level file and reads the text form of such a mesh.
 * ParseColbinText fills a ColbinMesh line by line, with GroundByte for the ground words;
 * BuildColbin writes a mesh in file order and calls BuildTree for the tree in between.
 * MakeColbinSeeds runs BuildColbin over one small mesh with different faults. BuildColbin does not
 * check the mesh, so its indices must already name existing vertices, which holds after the parser
 * has returned true.
 */
#include "tools/Builders/ColbinWriter.h"

#include "tools/Builders/BigEndianWriter.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr uint32_t MARKER = 0xABCDEF02;

struct Ground
{
    const char* name;
    uint8_t byte;
};

constexpr Ground GROUNDS[] = {
    {"carpet", 240}, {"mud", 128},          {"wood", 28}, {"gravel", 252}, {"stone", 224},
    {"snow_deep", 3}, {"snow_compact", 31}, {"ice", 255}, {"nowalk", 0},   {"climb", 26},
};

// Returns no bytes for a mesh without vertices or triangles; BuildColbin then writes tree size 0.
std::vector<uint8_t> BuildTree(const ColbinMesh& mesh, const ColbinFaults& faults)
{
    if (mesh.indices.empty() || mesh.vertices.empty())
        return {};
    // Bullet takes non-const pointers and keeps them without copying the data, so these copies
    // have to outlive the shape.
    std::vector<float> vertices = mesh.vertices;
    std::vector<uint32_t> indices = mesh.indices;
    btTriangleIndexVertexArray array(static_cast<int>(indices.size() / 3), reinterpret_cast<int*>(indices.data()),
                                     3 * sizeof(uint32_t), static_cast<int>(vertices.size() / 3), vertices.data(),
                                     3 * sizeof(float));
    btBvhTriangleMeshShape shape(&array, true, true);
    btOptimizedBvh* bvh = shape.getOptimizedBvh();
    if (faults.leafPastCount)
    {
        QuantizedNodeArray& nodes = bvh->getQuantizedNodeArray();
        for (int i = 0; i < nodes.size(); ++i)
            if (nodes[i].isLeafNode())
            {
                // A leaf holds its triangle number in this field, and valid numbers end at the
                // count less one. In the four-triangle seed mesh the first leaf gets 4, one past
                // the last.
                nodes[i].m_escapeIndexOrTriangleIndex = static_cast<int>(mesh.TriangleCount());
                break;
            }
    }
    const unsigned size = bvh->calculateSerializeBufferSize();
    void* block = btAlignedAlloc(size, 16);
    // Zeroed first so that bytes the serialization does not write, such as padding, hold no
    // leftover heap data.
    std::memset(block, 0, size);
    bvh->serializeInPlace(block, size, true);
    std::vector<uint8_t> image(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    btAlignedFree(block);
    return image;
}

} // namespace

uint32_t ColbinMesh::AddVertex(float x, float y, float z)
{
    vertices.insert(vertices.end(), {x, y, z});
    return VertexCount() - 1;
}

void ColbinMesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    indices.insert(indices.end(), {a, b, c});
}

void ColbinMesh::AddFloor(float minX, float minZ, float maxX, float maxZ, float y, std::optional<uint8_t> attribute)
{
    const uint32_t v0 = AddVertex(minX, y, minZ);
    const uint32_t v1 = AddVertex(minX, y, maxZ);
    const uint32_t v2 = AddVertex(maxX, y, maxZ);
    const uint32_t v3 = AddVertex(maxX, y, minZ);
    // Counter-clockwise seen from above: the normal is +Y.
    AddTriangle(v0, v1, v2);
    AddTriangle(v0, v2, v3);
    if (attribute)
        attributes.insert(attributes.end(), 4, *attribute);
}

std::vector<uint8_t> BuildColbin(const ColbinMesh& mesh, const ColbinFaults& faults)
{
    BigEndianWriter out;
    // An override replaces the number alone; the records behind it are still written in full, so a
    // reader going by a smaller count takes leftover records for the next field.
    out.U32(faults.modelCount.value_or(static_cast<uint32_t>(mesh.models.size())));
    for (const ColbinMesh::Model& model : mesh.models)
        out.CString(model.name).U32(model.first).U32(model.last);
    out.U32(faults.vertexCount.value_or(mesh.VertexCount()));
    for (float v : mesh.vertices)
        out.F32(v);
    out.U32(faults.indexCount.value_or(static_cast<uint32_t>(mesh.indices.size())));
    for (uint32_t i : mesh.indices)
        out.U32(i);
    std::vector<uint8_t> tree = faults.noTree ? std::vector<uint8_t>() : BuildTree(mesh, faults);
    // Cuts from the end and by no more than there is, so a large treeShortBy empties the tree. The
    // size written next is the shortened one, so the fields after the tree still line up.
    if (faults.treeShortBy != 0)
        tree.erase(tree.end() - static_cast<std::ptrdiff_t>(std::min<size_t>(faults.treeShortBy, tree.size())), tree.end());
    out.U32(static_cast<uint32_t>(tree.size()));
    out.Bytes(tree.data(), tree.size());
    if (faults.noMarker)
        return out.Take();
    out.U32(faults.otherMarker ? MARKER + 1 : MARKER);
    if (faults.otherMarker)
        return out.Take();
    out.U32(faults.attributeSize.value_or(static_cast<uint32_t>(mesh.attributes.size())));
    out.Bytes(mesh.attributes.data(), mesh.attributes.size());
    return out.Take();
}

// Names are tried before numbers. strtoul gives 0 for an empty text and stops at the first
// character that is no digit, so the checks after it reject "", "12x" and "256", while "224" gives
// the same byte as "stone".
std::optional<uint8_t> GroundByte(const std::string& text)
{
    for (const Ground& ground : GROUNDS)
        if (text == ground.name)
            return ground.byte;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value > 255)
        return std::nullopt;
    return static_cast<uint8_t>(value);
}

// Reading goes on after a bad line, so one run can report several. The result is true when errors
// is empty at the end, so entries left from an earlier call make it false too. On failure the mesh
// keeps what was read.
bool ParseColbinText(const std::string& text, const std::string& sourceName, ColbinMesh& mesh,
                     std::vector<std::string>& errors)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    int withGround = 0;
    int withoutGround = 0;
    const auto fail = [&](const std::string& what)
    { errors.push_back(sourceName + ":" + std::to_string(number) + ": " + what); };
    while (std::getline(lines, line))
    {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword))
            continue;
        std::string rest;
        if (keyword == "model")
        {
            ColbinMesh::Model model;
            if (!(words >> model.name >> model.first >> model.last) || (words >> rest))
                fail("expected: model NAME FIRST LAST");
            else if (model.name.size() > 75)
                fail("a model name has at most 75 characters");
            else if (model.first > model.last)
                fail("the first triangle comes after the last");
            else
                mesh.models.push_back(model);
        }
        else if (keyword == "vertex")
        {
            float x, y, z;
            if (!(words >> x >> y >> z))
            {
                fail("expected: vertex X Y Z [GROUND]");
                continue;
            }
            mesh.AddVertex(x, y, z);
            std::string ground;
            if (words >> ground)
            {
                const std::optional<uint8_t> byte = GroundByte(ground);
                if (!byte || (words >> rest))
                    fail("not a ground name or byte: " + ground);
                else
                    mesh.attributes.push_back(*byte);
                // Counted even when the ground was rejected, so a misspelt name does not also
                // bring up the complaint about mixed vertices.
                ++withGround;
            }
            else
                ++withoutGround;
        }
        else if (keyword == "triangle")
        {
            uint32_t a, b, c;
            if (!(words >> a >> b >> c) || (words >> rest))
                fail("expected: triangle A B C");
            else
                mesh.AddTriangle(a, b, c);
        }
        else
            fail("unknown item: " + keyword);
    }
    number = 0;
    if (withGround != 0 && withoutGround != 0)
        fail("either every vertex has a ground or none has");
    for (uint32_t index : mesh.indices)
        if (index >= mesh.VertexCount())
        {
            fail("a triangle names vertex " + std::to_string(index) + " of " + std::to_string(mesh.VertexCount()));
            break;
        }
    if (mesh.indices.empty())
        fail("no triangles");
    return errors.empty();
}

// The mesh has 8 vertices, 4 triangles and 12 indices: a floor with attribute 224 and a smaller
// one above it with 0.
std::vector<ColbinSeed> MakeColbinSeeds()
{
    ColbinMesh mesh;
    mesh.models.push_back({"floor", 0, 1});
    mesh.models.push_back({"step", 2, 3});
    mesh.AddFloor(-2, -2, 2, 2, 0, 224);
    mesh.AddFloor(0, 0, 1, 1, 0.3f, 0);
    ColbinMesh bare = mesh;
    bare.attributes.clear();
    std::vector<ColbinSeed> seeds;
    seeds.push_back({"good.colbin", BuildColbin(mesh)});
    seeds.push_back({"no_attributes.colbin", BuildColbin(bare)});
    seeds.push_back({"no_marker.colbin", BuildColbin(mesh, ColbinFaults{.noMarker = true})});
    seeds.push_back({"no_tree.colbin", BuildColbin(mesh, ColbinFaults{.noTree = true})});
    seeds.push_back({"leaf_past_count.colbin", BuildColbin(mesh, ColbinFaults{.leafPastCount = true})});
    seeds.push_back({"tree_short.colbin", BuildColbin(mesh, ColbinFaults{.treeShortBy = 16})});
    ColbinFaults badIndex;
    // With 5 in place of 12, the sixth index, a 3, sits where a reader going by the count expects
    // the tree size.
    badIndex.indexCount = 5;
    seeds.push_back({"index_count.colbin", BuildColbin(mesh, badIndex)});
    return seeds;
}
