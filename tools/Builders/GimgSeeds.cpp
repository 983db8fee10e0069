/*
 * Composes small world models and texture indexes from descriptions and has the matching writers
 * turn them into bytes. The samples vary version, vertex layout, trees and name records, so that
 * together they reach the different branches of the writers.
 */
#include "tools/Builders/GimgSeeds.h"

#include "tools/Builders/GimgTextureIndexWriter.h"
#include "tools/Builders/GimgWriter.h"

namespace
{

NamedBlob Blob(const char* name, const std::vector<uint8_t>& bytes) { return {name, {bytes.begin(), bytes.end()}}; }

} // namespace

std::vector<NamedBlob> MakeGimgSeeds()
{
    // The plain case: separate vertex arrays and no tree, which version 1 would not store anyway.
    GimgFileDesc v1;
    v1.version = 1;
    v1.materials = {{"Stone", {"stone"}}};
    v1.models = {{"Hall", {GimgWriter::Quad("Floor", Vector3(0, 0, 0), 2, false, false)}}};

    // Version 2: trees, colours, texture coordinates, two materials and models.
    GimgFileDesc v2;
    // The second material has no textures, so its texture count is 0.
    v2.materials = {{"Granite", {"rock_a", "rock_b"}}, {"Moss", {}}};
    GimgMeshDesc lit = GimgWriter::Quad("Lit", Vector3(5, 0, 0), 1, true, true);
    // Replaces the four corner colours of the quad by one, with one entry for each position as the
    // writer needs.
    lit.colors.assign(lit.positions.size(), 0x80C0FFFFu);
    // Counts through the corners of the unit square: (0,0), (1,0), (0,1), (1,1).
    for (size_t i = 0; i < lit.positions.size(); ++i)
        lit.uvs.push_back({static_cast<float>(i % 2), static_cast<float>(i / 2 % 2)});
    lit.batches[0].materialIndex = 1;
    v2.models = {{"Hall", {GimgWriter::Quad("Floor", Vector3(0, 0, 0), 2, true, true), lit}},
                 {"Tower", {GimgWriter::Quad("Top", Vector3(0, 9, 0), 1, false, true)}}};
    return {Blob("version1.gimg", GimgWriter::Write(v1)), Blob("version2.gimg", GimgWriter::Write(v2))};
}

std::vector<NamedBlob> MakeGimgTextureIndexSeeds()
{
    // Both towers and halls use "rock_b", so its name and counter are shared, and the last model
    // has no textures.
    const std::vector<GimgTextureIndexModel> models = {
        {"Hall.gimg", {"rock_a", "rock_b"}, {}}, {"Tower.gimg", {"rock_b"}, {}}, {"a.gimg", {}, {}}};
    return {Blob("named.str", GimgTextureIndexWriter::Write(models, false)),
            Blob("omitted.str", GimgTextureIndexWriter::Write(models, true))};
}
