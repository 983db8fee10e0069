#pragma once
// Writes GIMG world-model files (big-endian) as the importer reads them:
// materials with texture names, models of meshes whose vertex arrays are
// interleaved or one per attribute (position, colour, texture coordinates), batches whose display lists the render
// device's own filling writes, and (version 2) a triangle tree per mesh.
//
// Every vertex array and display list is padded to start at a multiple of
// 32 bytes with at least 4 filler bytes before it: the device writes its
// draw token into that word. A pad count can be forced (tests of a pad
// count 0).

#include "Library/Math/AABB.h"
#include "Library/Math/Vector3.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct GimgMaterialDesc
{
    std::string name;
    std::vector<std::string> textures;
};

struct GimgBatchDesc
{
    uint32_t materialIndex = 0;
    std::vector<std::array<uint16_t, 3>> triangles;
    // Replaces the list made from the triangles (damaged-file tests).
    std::vector<uint8_t> rawDisplayList;
};

struct GimgMeshDesc
{
    std::string name;
    bool interleaved = true;
    std::vector<Vector3> positions;
    std::vector<uint32_t> colors; // RGBA words; none when empty
    std::vector<std::array<float, 2>> uvs; // texture coordinates; none when empty
    std::vector<GimgBatchDesc> batches;
    bool withTree = false; // version 2: a tree over all batches' triangles
};

struct GimgModelDesc
{
    std::string name;
    std::vector<GimgMeshDesc> meshes;
};

struct GimgFileDesc
{
    uint32_t version = 2; // 1 or 2
    std::vector<GimgMaterialDesc> materials;
    std::vector<GimgModelDesc> models;
    int forcedPadCount = -1; // >= 0: every pad count (misaligned data)
};

class GimgWriter
{
public:
    static std::vector<uint8_t> Write(const GimgFileDesc& file);
    // A mesh of the given quads (two triangles each), one batch of material 0.
    static GimgMeshDesc Quad(const std::string& name, const Vector3& origin, float size, bool interleaved,
                             bool withTree);
};
