/*
 * Builds coloured line and triangle meshes from vertex and index arrays computed on the CPU. Each
 * shape packs its colour into one word, lists its corners and indices, and hands both to
 * BuildMesh, which copies them into graphics streams and wraps them in a Mesh with a single batch.
 * The temporary arrays die with the call, and the new mesh is left to the caller.
 */
#include "Library/Graphics/3d/MeshGenerator.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Math/Math.h"
#include "Library/Platform/Platform.h"

#include <cmath>
#include <vector>

namespace
{

// The memory layout must agree with PositionColor: three floats, then the colour word, with no
// padding.
struct ColoredVertex
{
    float x, y, z;
    uint32_t color;
};

VertexDescriptor PositionColor()
{
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0);
    return descriptor;
}

// The primitive count must suit the type: two indices each for a line list, three for a triangle
// list.
Mesh* BuildMesh(const std::vector<ColoredVertex>& vertices, const std::vector<uint16_t>& indices, int primitives,
                PrimitiveType type)
{
    static_assert(sizeof(ColoredVertex) == 16, "position and colour word, packed");
    GraphicsManager& graphics = GraphicsManager::Instance();
    const VertexDescriptor descriptor = PositionColor();
    const int vertexCount = static_cast<int>(vertices.size());
    VertexUnit* unit = graphics.CreateVertexUnit(descriptor, vertexCount);
    unit->Fill(vertices.data(), descriptor, 0, vertexCount, LOCKFLAG_SAFE);
    AttributeStream* stream = graphics.CreateIndexStream(ATTRIBUTETYPE_U16, static_cast<int>(indices.size()));
    const AttributeDescription index(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0);
    stream->Fill(indices.data(), index, 0, static_cast<int>(indices.size()), LOCKFLAG_SAFE);
    // The mesh takes over the unit and the stream reference, so neither is released here.
    Mesh* mesh = new Mesh(unit, stream);
    // The null stream makes AddBatch use the mesh's own index stream, and the null material means
    // no material states are applied.
    mesh->AddBatch(0, 0, vertexCount, 0, primitives, nullptr, false, nullptr, type, true);
    return mesh;
}

} // namespace

uint32_t MeshGenerator::ColorBytes(const Color& color)
{
    // Truncated, not rounded: 0.5 gives 127. Out-of-range channels are held
    // to 0..1 so that no byte spills into its neighbour.
    auto byte = [](float v)
    {
        // A NaN fails the first comparison and becomes 0, so the integer cast never receives it.
        const float held = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        return static_cast<uint32_t>(static_cast<int>(255.0f * held));
    };
    // Red 1, green 0.5, blue 0 and alpha 1 give 0xFF7F00FF.
    return (byte(color.red) << 24) | (byte(color.green) << 16) | (byte(color.blue) << 8) | byte(color.alpha);
}

Mesh* MeshGenerator::CreateBoxOutlines(const Vector3& halfSize, const Color& color)
{
    const uint32_t c = ColorBytes(color);
    const float x = halfSize.x;
    const float y = halfSize.y;
    const float z = halfSize.z;
    // The first four corners circle the top face and the next four the bottom in the same order,
    // so corner i + 4 lies directly below corner i.
    const std::vector<ColoredVertex> vertices = {
        {-x, y, -z, c},  {-x, y, z, c},  {x, y, z, c},  {x, y, -z, c},
        {-x, -y, -z, c}, {-x, -y, z, c}, {x, -y, z, c}, {x, -y, -z, c},
    };
    // Four top edges, four bottom edges, then four uprights: 24 indices for 12 lines.
    const std::vector<uint16_t> indices = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    return BuildMesh(vertices, indices, 12, PRIMITIVETYPE_LINELIST);
}

Mesh* MeshGenerator::CreateSphere(float radius, int slices, int stacks, const Color& color)
{
    // At least two stacks keep the division by stacks - 1 below valid, and 65536 vertices is the
    // limit because the highest index is then 65535.
    if (slices < 1 || stacks < 2 || static_cast<long>(slices) * stacks > 0x10000)
    {
        Error("MeshGenerator: no sphere of %d slices and %d stacks\n", slices, stacks);
        return nullptr;
    }
    const uint32_t c = ColorBytes(color);
    const int vertexCount = slices * stacks;
    PushHint(HEAPHINT_MEM1_TEMP);
    std::vector<ColoredVertex> vertices;
    // Both arrays are reserved at their exact final size while the hint is active, so filling them
    // later allocates nothing more.
    vertices.reserve(static_cast<size_t>(vertexCount));
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>((stacks - 1) * slices * 6));
    PopHint();
    const float dPhi = Math::DOUBLE_PI / static_cast<float>(slices);
    // Theta takes in both poles, hence stacks - 1 steps, while phi stops one step short of a full
    // turn because the last slice joins the first.
    const float dTheta = Math::PI / static_cast<float>(stacks - 1);
    int n = 0;
    for (int i = 0; i < slices; ++i)
    {
        for (int j = 0; j < stacks; ++j, ++n)
        {
            const float phi = static_cast<float>(i) * dPhi;
            const float theta = static_cast<float>(j) * dTheta;
            // The last stack has no row beneath it, so it adds vertices but no triangles.
            if (j != stacks - 1)
            {
                // The last slice closes onto slice 0.
                const int next = n >= vertexCount - stacks ? n + stacks - vertexCount : n + stacks;
                // Vertex n is i * stacks + j, and each quad is split along the edge from n to next
                // + 1, both halves winding the same way. With 4 slices and 3 stacks, n = 9 gets
                // next = 9 + 3 - 12 = 0.
                for (int k : {next, n, next + 1, next + 1, n, n + 1})
                    indices.push_back(static_cast<uint16_t>(k));
            }
            vertices.push_back(ColoredVertex{radius * std::sin(phi) * std::sin(theta), radius * std::cos(theta),
                                             radius * std::cos(phi) * std::sin(theta), c});
        }
    }
    return BuildMesh(vertices, indices, static_cast<int>(indices.size()) / 3, PRIMITIVETYPE_TRIANGLELIST);
}
