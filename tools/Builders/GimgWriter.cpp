/*
 * Turns a description of materials, models and meshes into one big-endian stream, written front to
 * back without patching. Each mesh states its bounds and counts, then its vertex data, its batches
 * and, from version 2, its triangle tree. Padding depends on the current size of the stream, so
 * whatever is inserted earlier moves the data behind it. A vertex descriptor built alongside is
 * not stored itself, but the display lists are made from it and so it has to agree with the
 * attributes written.
 */
#include "tools/Builders/GimgWriter.h"

#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/RenderDevice.h"
#include "tools/Builders/BigEndianWriter.h"
#include "tools/Builders/TriangleTreeBuilder.h"

namespace
{

// Writes a count byte and then that many zeros. The count starts at 4 and grows until the data
// behind it starts at a multiple of 32, with the count byte itself included. At size 27 it stays
// 4, as 27 + 1 + 4 is 32; at size 28 it has to go on to 35, the largest it can reach. A forced
// count skips the alignment.
void Pad(BigEndianWriter& w, int forced)
{
    size_t count = 4;
    if (forced >= 0)
        count = static_cast<size_t>(forced);
    else
        while ((w.Size() + 1 + count) % 32 != 0)
            ++count;
    w.U8(static_cast<uint8_t>(count));
    w.Zeros(count);
}

// Six single bytes; the stride is the distance from one vertex to the next and must therefore stay
// below 256.
void AttributeDesc(BigEndianWriter& w, uint8_t usage, uint8_t type, uint8_t components, uint8_t usageIndex,
                   uint8_t frac, uint8_t stride)
{
    w.U8(usage).U8(type).U8(components).U8(usageIndex).U8(frac).U8(stride);
}

// Colours and texture coordinates must be empty or have as many entries as there are positions:
// the interleaved branch indexes them by vertex, and the other branch states the vertex count for
// every array.
void WriteMesh(BigEndianWriter& w, const GimgMeshDesc& mesh, uint32_t version, int forcedPad)
{
    const bool colors = !mesh.colors.empty();
    const bool uvs = !mesh.uvs.empty();
    const uint32_t vertexCount = static_cast<uint32_t>(mesh.positions.size());
    w.U8(mesh.interleaved ? 1 : 0);
    w.CString(mesh.name);
    AABB box;
    for (const Vector3& p : mesh.positions)
        box.AddVertex(p);
    w.F32(box.minVertex.x).F32(box.minVertex.y).F32(box.minVertex.z);
    w.F32(box.maxVertex.x).F32(box.maxVertex.y).F32(box.maxVertex.z);
    w.U32(vertexCount);
    // The position always counts, so the result is 1 to 3.
    w.U32(1u + (colors ? 1u : 0u) + (uvs ? 1u : 0u));
    VertexDescriptor descriptor;
    int buffer = 0;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    // Interleaved attributes share buffer 0. Otherwise the number goes up only for an attribute
    // that is present, so texture coordinates get buffer 2 after colours but buffer 1 without
    // them.
    if (colors)
        descriptor.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, mesh.interleaved ? 0 : ++buffer);
    if (uvs)
        descriptor.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0, mesh.interleaved ? 0 : ++buffer);
    if (mesh.interleaved)
    {
        // Three floats, one colour word and two floats: 24 bytes with everything present, 16 with
        // colours only.
        const uint8_t stride = static_cast<uint8_t>(12 + (colors ? 4 : 0) + (uvs ? 8 : 0));
        AttributeDesc(w, ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0, stride);
        if (colors)
            AttributeDesc(w, ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0, stride);
        if (uvs)
            AttributeDesc(w, ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0, 0, stride);
        // One pad is enough here, as all attributes share a single array. The descriptions
        // therefore stand together before it.
        Pad(w, forcedPad);
        for (size_t v = 0; v < mesh.positions.size(); ++v)
        {
            w.F32(mesh.positions[v].x).F32(mesh.positions[v].y).F32(mesh.positions[v].z);
            if (colors)
                w.U32(mesh.colors[v]);
            if (uvs)
                w.F32(mesh.uvs[v][0]).F32(mesh.uvs[v][1]);
        }
    }
    else
    {
        // In this layout each attribute is a unit of its own: description, vertex count, padding,
        // data. The stride is the size of that one attribute.
        AttributeDesc(w, ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0, 12);
        w.U32(vertexCount);
        Pad(w, forcedPad);
        for (const Vector3& p : mesh.positions)
            w.F32(p.x).F32(p.y).F32(p.z);
        if (colors)
        {
            AttributeDesc(w, ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0, 4);
            w.U32(vertexCount);
            Pad(w, forcedPad);
            for (uint32_t c : mesh.colors)
                w.U32(c);
        }
        if (uvs)
        {
            AttributeDesc(w, ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0, 0, 8);
            w.U32(vertexCount);
            Pad(w, forcedPad);
            for (const std::array<float, 2>& uv : mesh.uvs)
                w.F32(uv[0]).F32(uv[1]);
        }
    }
    w.U32(static_cast<uint32_t>(mesh.batches.size()));
    // Collects the triangles of the batches for the tree. A batch with a raw display list adds
    // none.
    std::vector<TriangleTreeTriangle> all;
    for (const GimgBatchDesc& batch : mesh.batches)
    {
        std::vector<uint8_t> list = batch.rawDisplayList;
        if (list.empty())
        {
            std::vector<uint8_t> indices;
            for (const std::array<uint16_t, 3>& t : batch.triangles)
            {
                all.push_back({t[0], t[1], t[2]});
                for (uint16_t i : t)
                {
                    // High byte first, whatever the host's byte order: index 258 becomes 1, 2.
                    indices.push_back(static_cast<uint8_t>(i >> 8));
                    indices.push_back(static_cast<uint8_t>(i));
                }
            }
            const int primitives = static_cast<int>(batch.triangles.size());
            // The length is asked for first, with the same descriptor, index size and primitive
            // count as the filling below, so the buffer fits what is written into it. Bytes the
            // filling leaves alone stay zero.
            const int length = RenderDevice::CalcLength(descriptor.GetDescriptionCount(), 2, primitives,
                                                        PRIMITIVETYPE_TRIANGLELIST);
            list.assign(static_cast<size_t>(length), 0);
            RenderDevice::FillDisplayList(list.data(), length, descriptor, indices.data(), 2,
                                          static_cast<int>(indices.size() / 2), 0, 0, primitives,
                                          PRIMITIVETYPE_TRIANGLELIST);
        }
        w.U32(batch.materialIndex);
        // Counts the described triangles even when a raw list takes the place of the generated
        // one.
        w.U32(static_cast<uint32_t>(batch.triangles.size()));
        AttributeDesc(w, ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0, 0, 2);
        w.U32(static_cast<uint32_t>(list.size()));
        // Comes after the list's size, directly before its bytes, so that the list itself is
        // aligned.
        Pad(w, forcedPad);
        w.Bytes(list.data(), list.size());
    }
    if (version >= 2)
    {
        std::vector<uint8_t> tree;
        if (mesh.withTree && !all.empty())
            tree = TriangleTreeBuilder::Build(mesh.positions, all);
        // The size is written even without a tree, as 0, so a version 2 mesh always ends with this
        // field.
        w.U32(static_cast<uint32_t>(tree.size()));
        w.Bytes(tree.data(), tree.size());
    }
}

} // namespace

std::vector<uint8_t> GimgWriter::Write(const GimgFileDesc& file)
{
    BigEndianWriter w;
    // Any version from 2 up gets the second word and anything lower the first, the same split that
    // decides on the trees.
    w.U32(file.version >= 2 ? 0xAFEF0002u : 0xAFEF0001u);
    w.U32(static_cast<uint32_t>(file.materials.size()));
    for (const GimgMaterialDesc& material : file.materials)
    {
        w.CString(material.name);
        w.U32(static_cast<uint32_t>(material.textures.size()));
        for (const std::string& texture : material.textures)
            w.CString(texture);
    }
    w.U32(static_cast<uint32_t>(file.models.size()));
    for (const GimgModelDesc& model : file.models)
    {
        w.CString(model.name);
        w.U32(static_cast<uint32_t>(model.meshes.size()));
        for (const GimgMeshDesc& mesh : model.meshes)
            WriteMesh(w, mesh, file.version, file.forcedPadCount);
    }
    return w.Take();
}

// Makes a square in the plane of constant y, with its origin as the corner of lowest x and z for a
// positive size. Colours are always filled in, so a caller who wants none has to clear them.
GimgMeshDesc GimgWriter::Quad(const std::string& name, const Vector3& origin, float size, bool interleaved,
                              bool withTree)
{
    GimgMeshDesc mesh;
    mesh.name = name;
    mesh.interleaved = interleaved;
    mesh.withTree = withTree;
    mesh.positions = {origin, origin + Vector3(size, 0, 0), origin + Vector3(size, 0, size),
                      origin + Vector3(0, 0, size)};
    mesh.colors = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu};
    GimgBatchDesc batch;
    // Both triangles share the diagonal from corner 0 to corner 2 and go round the square in the
    // same direction.
    batch.triangles = {{0, 1, 2}, {0, 2, 3}};
    mesh.batches.push_back(batch);
    return mesh;
}
