#pragma once
// Writes level collision files ("level.colbin"): model records, vertices,
// indices, the quantized tree Bullet builds for the mesh (its in-place image,
// big-endian like the other fields; an image of this host's Bullet, so the
// game must run the same build of it), the marker and one attribute byte per
// vertex. Faults can be asked for, so that tests and seeds show how the game
// takes a bad file.
//
// Text form (`datatool colbin`), one item per line, '#' starts a comment:
//   model NAME FIRST LAST      a named model over triangles FIRST..LAST (inclusive)
//   vertex X Y Z [GROUND]      GROUND: a byte 0-255 or a ground name (see GroundByte)
//   triangle A B C             three vertex numbers, from 0
// Either every vertex has a ground or none has (then there are no attribute bytes).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ColbinMesh
{
    struct Model
    {
        std::string name;
        uint32_t first = 0;
        uint32_t last = 0;
    };

    std::vector<Model> models;
    std::vector<float> vertices; // x, y, z per vertex
    std::vector<uint32_t> indices;
    std::vector<uint8_t> attributes; // empty: none

    uint32_t VertexCount() const { return static_cast<uint32_t>(vertices.size() / 3); }
    uint32_t AddVertex(float x, float y, float z);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Two triangles over the rectangle at height y (normal up), with one attribute each corner when given.
    void AddFloor(float minX, float minZ, float maxX, float maxZ, float y, std::optional<uint8_t> attribute = {});
    uint32_t TriangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }
};

struct ColbinFaults
{
    bool noTree = false;           // tree size 0
    bool leafPastCount = false;    // a leaf names a triangle past the count
    uint32_t treeShortBy = 0;      // the tree block this many bytes shorter than Bullet computes
    bool noMarker = false;         // the file ends after the tree
    bool otherMarker = false;      // another value where the marker belongs
    std::optional<uint32_t> attributeSize;
    std::optional<uint32_t> indexCount;  // written instead of the real count (the indices stay)
    std::optional<uint32_t> vertexCount; // likewise
    std::optional<uint32_t> modelCount;  // likewise
};

std::vector<uint8_t> BuildColbin(const ColbinMesh& mesh, const ColbinFaults& faults = {});

// The byte of a ground name ("stone" is 224), or of a number 0-255.
std::optional<uint8_t> GroundByte(const std::string& text);

// Reads the text form; errors name the source and line ("NAME:LINE: ...").
bool ParseColbinText(const std::string& text, const std::string& sourceName, ColbinMesh& mesh,
                     std::vector<std::string>& errors);

// Small files covering the format and its faults: the collision-file fuzz corpus.
struct ColbinSeed
{
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<ColbinSeed> MakeColbinSeeds();
