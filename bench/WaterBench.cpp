// The water technique's costs. The Fresnel update touches one vertex in four
// a frame with the fast inverse square root, against every vertex each frame
// with std::sqrt; a water batch on the software pipe (the frame copied for
// the refraction, six stages with two indirect reads) against the same mesh
// drawn with "ColorTechnique". Both reported as ratios.

#include "Console/GX/GX.h"
#include "Game/VisualFx/Shaders/WaterShader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"

#include "bench/BenchPipe.h"
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

// Must stay between 2 and 256: the grid divides by WATER_GRID - 1, and its 16-bit indices reach
// 65535 at 256 a side.
constexpr int WATER_GRID = 32; // vertices a side

// The 2D pipe with a camera looking down onto the pool.
struct WaterPipe
{
    WaterPipe()
    {
        CameraManager& cameras = CameraManager::Instance();
        // Starts from an empty manager, so the camera pushed below is the one that counts and not
        // one left by an earlier benchmark.
        cameras.Reset();
        camera.position = Vector3(0.0f, 5.0f, -10.0f);
        camera.direction = Vector3(0.0f, -0.4f, 1.0f);
        cameras.AddCamera(&camera, String("water"));
        cameras.PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f);
    }
    ~WaterPipe()
    {
        // The manager was given the address of the camera member, so it lets go of it here, before
        // the member is destroyed. The techniques go while the pipe still exists.
        CameraManager::Instance().Reset();
        Technique::DestroyAllTechniques();
    }
    Pipe2d pipe;
    Camera camera;
};

// Handed to the vertex unit as raw memory, so the fields must keep the order and sizes of the
// descriptor in WaterGrid: 12 bytes of position, 4 of colour and 8 of texture coordinates, 24 in
// all.
struct WaterVertex
{
    float x, y, z;
    uint32_t rgba;
    float u, v;
};

// A grid of WATER_GRID x WATER_GRID vertices over the screen rectangle
// (x0, y0)-(x1, y1) at depth 0.5, or over the ground around the origin.
std::unique_ptr<Mesh> WaterGrid(float x0, float y0, float x1, float y1)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0, 0);
    std::vector<WaterVertex> vertices;
    for (int j = 0; j < WATER_GRID; ++j)
        for (int i = 0; i < WATER_GRID; ++i)
        {
            // Dividing by WATER_GRID - 1 makes s and t reach exactly 1 at the last vertex, so the
            // grid covers the whole rectangle. From -8 to 8, i = 31 gives x = 8.
            const float s = static_cast<float>(i) / (WATER_GRID - 1), t = static_cast<float>(j) / (WATER_GRID - 1);
            // In the colour, the top byte 0x40 is the one the Fresnel update replaces. The low
            // byte, 128, is the alpha, which lies below the benchmark's limit of 200 and so
            // survives the clamp.
            vertices.push_back({x0 + (x1 - x0) * s, y0 + (y1 - y0) * t, 0.5f, 0x40808080u, s, t});
        }
    std::vector<uint16_t> indices;
    // Each cell becomes two triangles sharing a diagonal; cell (0, 0) gives 0, 1, 33 and 0, 33,
    // 32. The 31 x 31 cells make 5766 indices, or the 1922 triangles passed to AddBatch.
    for (int j = 0; j + 1 < WATER_GRID; ++j)
        for (int i = 0; i + 1 < WATER_GRID; ++i)
        {
            const auto at = [](int a, int b) { return static_cast<uint16_t>(b * WATER_GRID + a); };
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    const int count = WATER_GRID * WATER_GRID;
    VertexUnit* unit = graphics.CreateVertexUnit(descriptor, count);
    unit->Fill(vertices.data(), descriptor, 0, count, LOCKFLAG_SAFE);
    AttributeStream* stream = graphics.CreateIndexStream(ATTRIBUTETYPE_U16, static_cast<int>(indices.size()));
    stream->Fill(indices.data(), AttributeDescription(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0), 0,
                 static_cast<int>(indices.size()), LOCKFLAG_SAFE);
    auto mesh = std::make_unique<Mesh>(unit, stream);
    mesh->AddBatch(0, 0, count, 0, static_cast<int>(indices.size() / 3), nullptr, false, nullptr,
                   PRIMITIVETYPE_TRIANGLELIST, true);
    return mesh;
}

// What a plain update would do: every vertex, the term with std::sqrt.
void FresnelEveryVertex(Mesh& mesh, const Vector3& eye, float scale, float bias, unsigned char maxAlpha)
{
    VertexUnit* unit = mesh.GetVertexUnit();
    AttributeStream* positions = unit->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0);
    AttributeStream* colors = unit->GetVertexStream(ATTRIBUTEUSAGE_COLOR, 0);
    const AttributeDescription position(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0);
    const AttributeDescription colour(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0);
    for (int v = 0; v < unit->GetSize(); ++v)
    {
        Vector3 p;
        uint32_t c = 0;
        positions->Extract(&p, position, v, 1);
        colors->Extract(&c, colour, v, 1);
        const Vector3 d = eye - p;
        // The cosine of the angle between the direction to the eye and straight up. For the vertex
        // (-8, -8, 0.5) and the eye at (0, 5, -10), d is (8, 13, -10.5) and n about 0.70. The eye
        // must not coincide with a vertex, as that would divide 0 by 0.
        const float n = d.y / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float term = WaterShader::FresnelTerm(n, scale, bias);
        const uint32_t alpha = (c & 0xFFu) < maxAlpha ? (c & 0xFFu) : maxAlpha;
        // The term goes into the top byte, the two middle bytes are kept and the low byte is the
        // clamped alpha. A term of 0.5 turns 0x40808080 into 0x7F808080. The term has to lie in
        // 0..1 to fit the byte.
        c = (static_cast<uint32_t>(255.0f * term) << 24) | (c & 0x00FFFF00u) | alpha;
        colors->Fill(&c, colour, v, 1, LOCKFLAG_SAFE);
    }
}

void BM_FresnelSliceAgainstEveryVertexWithSqrt(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    WaterPipe pipe;
    std::unique_ptr<Mesh> grid = WaterGrid(-8.0f, -8.0f, 8.0f, 8.0f);
    // Kept outside the timed lambda, so it is not set back to 0 on each run.
    unsigned start = 0;
    // Both sides write into the same grid with the same scale, bias and alpha limit. Repeating the
    // update is harmless, because the term replaces the top byte and the clamp gives the same
    // alpha again.
    RunPair(
        state, [&] { WaterShader::CalcFresnelInVertexColor(grid.get(), start, 4, 0.9796f, 0.0204f, 200); },
        [&] { FresnelEveryVertex(*grid, pipe.camera.position, 0.9796f, 0.0204f, 200); });
}
BENCHMARK_PAIR(BM_FresnelSliceAgainstEveryVertexWithSqrt);

// An 8 x 8 RGBA8 texture of one colour.
struct WaterBenchTexture
{
    explicit WaterBenchTexture(GXColor colour) : handle(8, 8, FORMAT_A8R8G8B8, 1, true), texture("bench", 8, 8)
    {
        std::vector<uint8_t> rgba;
        // 64 texels are 8 x 8, written as plain rows of RGBA; the encoder then rearranges them
        // into GX's tiled layout inside the handle's buffer.
        for (int i = 0; i < 64; ++i)
            rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
        GXHostEncodeTexture(rgba.data(), 8, 8, GX_TF_RGBA8, handle.buffer, handle.CalcTotalBytes());
        texture.handle = &handle;
    }
    // The texture only borrows the handle member, so it is detached before either of them is
    // destroyed.
    ~WaterBenchTexture() { texture.handle = nullptr; }
    TextureHandle handle;
    Texture texture;
};

void DrawWith(Technique& technique, Mesh& mesh, Texture* texture)
{
    // The technique is given this buffer's address in Begin, so the buffer has to outlive End. The
    // textures are set between Begin and Render so that they are in place when the mesh is drawn.
    RenderStatesBuffer buffer;
    technique.Begin(&buffer);
    buffer.Set(RenderStates::TEXTURE, texture, 0);
    buffer.Set(RenderStates::TEXTURE, texture, 1);
    mesh.Render(&technique);
    technique.End();
    buffer.Reset();
}

void BM_WaterBatchAgainstColorTechnique(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    WaterPipe pipe;
    CameraManager::Instance().Reset(); // the screen mapping of the graphics manager
    GraphicsManager& graphics = GraphicsManager::Instance();
    const RenderTarget* frame = graphics.GetFramebufferRenderTarget();
    const float w = static_cast<float>(frame->GetWidth()), h = static_cast<float>(frame->GetHeight());
    // Turns pixel coordinates with y pointing down into centred ones with y pointing up. On a 640
    // x 480 target (0, 0) goes to (-320, 240) and (640, 480) to (320, -240), which the orthogonal
    // projection of the same size covers exactly.
    Matrix4 view = Matrix4::CreateScale(1.0f, -1.0f, 1.0f);
    view.SetTranslation(-w / 2.0f, h / 2.0f, 0.0f);
    Matrix4 projection;
    projection.BuildOrthogonal(w, h, 0.0f, 1.0f);
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
    graphics.SetMatrix(view, MATRIXSTACK_VIEW);
    graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
    VisualFxImageSpace& fx = VisualFxImageSpace::Instance();
    fx.CreateRenderTargets();
    WaterBenchTexture layer(GXColor{40, 120, 160, 255});
    WaterBenchTexture bump(GXColor{150, 110, 128, 255});
    // A static pointer to a texture on this stack frame, so it is cleared after the runs, before
    // bump goes out of scope.
    WaterShader::indirectTexture = &bump.texture;
    Technique* water = Technique::GetTechnique("WaterShader");
    Technique* colour = Technique::GetTechnique("ColorTechnique");
    // The pool is given in pixels, 80 in from the left and right edges and from y = 200 to 20
    // above the bottom. Both techniques draw this same mesh, so they cover the same area.
    std::unique_ptr<Mesh> pool = WaterGrid(80.0f, 200.0f, w - 80.0f, h - 20.0f);
    if (water == nullptr || colour == nullptr)
    {
        state.SkipWithError("techniques not registered");
        return;
    }
    // Gives the water a known picture to refract, and sets depth to 0xFFFFFF, the farthest 24-bit
    // value, so the pool starts in front of everything.
    GXHostFillEfb(GXColor{90, 80, 70, 255}, 0xFFFFFF);
    RunPair(
        state, [&] { DrawWith(*water, *pool, &layer.texture); }, [&] { DrawWith(*colour, *pool, &layer.texture); });
    WaterShader::indirectTexture = nullptr;
    GXHostTakeCopies();
    GXHostTakePrimitives();
    fx.DestroyRenderTargets();
}
BENCHMARK_PAIR(BM_WaterBatchAgainstColorTechnique);

} // namespace
