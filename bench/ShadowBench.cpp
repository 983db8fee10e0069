// Shadows: the receiver callback (facing and separating-axis tests) over a
// 20,000-triangle tree against a filter that sends every triangle whose
// bounds meet the shadow box's bounds ("extra" counts the triangles the
// plain filter lets through besides ours); and 100 frames of 8 casters with
// pooled maps against maps created and freed every frame.

#include "Console/GX/GX.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Lighting/ProjectiveShadow.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Graphics/Lighting/TriangleInShadowCallback.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Math/TriangleTree.h"
#include "Library/Math/TriangleTreeCallback.h"
#include "tools/Builders/TriangleTreeBuilder.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// A clean pipe with a device of its own for the graphics manager.
struct ShadowPipe
{
    // The device goes into the manager before Render2d and ProjectiveShadow are set up. The
    // destructor shuts both down first and only then puts the old pointer back, so the device is
    // in place for as long as they are.
    ShadowPipe()
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        RenderStatesCache::InitDefaults();
        GraphicsManager& graphics = GraphicsManager::Instance();
        // The device is a member of this object, so the manager must get its earlier pointer back
        // before the object dies, or it would keep a dangling one.
        saved = graphics.renderDevice;
        graphics.renderDevice = &device;
        Render2d::Instance().Init();
        ProjectiveShadow::OneTimeInit();
        // BoundsFilter sends bare positions and sets no format of its own, so it relies on this
        // one.
        RenderImmediate::SetVertexFormat(Vertex3f);
    }
    ~ShadowPipe()
    {
        ProjectiveShadow::OneTimeExit();
        Render2d::Instance().Exit();
        GraphicsManager::Instance().renderDevice = saved;
        GXHostReset();
    }
    // GXInit gets this buffer by pointer. The destructor body calls GXHostReset before the members
    // are freed.
    std::vector<uint8_t> fifo = std::vector<uint8_t>(1 << 16);
    RenderDevice device;
    RenderDevice* saved = nullptr;
};

// A bumpy floor (facing up) under a ceiling (facing down), 10,000 triangles each.
struct Level
{
    Level()
    {
        const int columns = 100;
        const int rows = 50;
        for (int layer = 0; layer < 2; ++layer)
        {
            // Indices of the second layer start after the first layer's 101 * 51 = 5151 vertices.
            // Both layers make 10,302, which fits 16 bits.
            const uint16_t base = static_cast<uint16_t>(vertices.size());
            // The bounds are inclusive because 100 by 50 cells need 101 by 51 corners.
            for (int z = 0; z <= rows; ++z)
                for (int x = 0; x <= columns; ++x)
                    vertices.emplace_back(0.5f * static_cast<float>(x),
                                          layer * 4.0f + 0.3f * std::sin(0.9f * static_cast<float>(x + z)),
                                          0.5f * static_cast<float>(z));
            for (int z = 0; z < rows; ++z)
                for (int x = 0; x < columns; ++x)
                {
                    // For example, the ceiling cell x = 2, z = 1 gives i = 5151 + 101 + 2 = 5254,
                    // right 5255, below 5355 and across 5356.
                    const uint16_t i = static_cast<uint16_t>(base + z * (columns + 1) + x);
                    const uint16_t right = static_cast<uint16_t>(i + 1);
                    const uint16_t below = static_cast<uint16_t>(i + columns + 1);
                    const uint16_t across = static_cast<uint16_t>(i + columns + 2);
                    // The floor faces up, the ceiling down.
                    if (layer == 0)
                    {
                        // The winding sets the facing: the edges from i run along +z and then +x,
                        // and their cross product points to +y. The ceiling swaps the last two
                        // corners, which turns it to -y.
                        triangles.push_back({i, below, right});
                        triangles.push_back({right, below, across});
                    }
                    else
                    {
                        triangles.push_back({i, right, below});
                        triangles.push_back({right, across, below});
                    }
                }
        }
        blob = TriangleTreeBuilder::Build(vertices, triangles, 4);
        // The tree is handed raw pointers, so blob and vertices must not grow or change after
        // this. They are declared before the tree and so are destroyed after it.
        tree.SetData(blob.data(), static_cast<unsigned>(blob.size()), vertices.data(),
                     static_cast<unsigned>(vertices.size()));
        // A caster's box: turned a quarter about the vertical, reaching from
        // above the floor through the ceiling layer along the light.
        for (int i = 0; i < 16; ++i)
        {
            // The sizes given to the box are half extents. Its long axis is vertical, so it spans
            // y = 2 - 3 = -1 to 2 + 3 = 5 and crosses both layers. The quarter-turned 3 by 3
            // cross-section needs bounds about 4.24 wide, twice its area, and triangles in those
            // spare corners are what the plain filter lets through.
            Matrix4 matrix;
            matrix.BuildRotationX(1.5707963f); // its z axis points down
            Matrix4 turn;
            turn.BuildRotationY(0.785398f);
            matrix = matrix * turn;
            // The centres run from x = 5 to 42.5 at mid-depth of the 50 by 25 level, so no box
            // hangs over an edge.
            matrix.SetTranslation(5.0f + 2.5f * static_cast<float>(i), 2.0f, 12.5f);
            boxes.emplace_back(matrix, Vector3(1.5f, 1.5f, 3.0f));
        }
    }

    std::vector<Vector3> vertices;
    std::vector<TriangleTreeTriangle> triangles;
    std::vector<uint8_t> blob;
    TriangleTree tree;
    std::vector<Box> boxes;
};

// Sends every triangle whose bounds meet the box's bounds.
class BoundsFilter : public TriangleTreeCallback
{
public:
    explicit BoundsFilter(const AABB& bounds_) : bounds(bounds_) {}
    bool ProcessTriangle(Vector3* a, Vector3* b, Vector3* c) override
    {
        if (!bounds.Intersects(AABB(*a, *b, *c)))
            return true;
        ++sent;
        // Begin announces three vertices, so exactly three positions must follow before End.
        RenderImmediate::Begin(PRIMITIVETYPE_TRIANGLELIST, 0, 3);
        GXPosition3f32(a->x, a->y, a->z);
        GXPosition3f32(b->x, b->y, b->z);
        GXPosition3f32(c->x, c->y, c->z);
        RenderImmediate::End();
        return true;
    }
    AABB bounds;
    unsigned sent = 0;
};

void BM_ShadowReceiverTriangles(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    ShadowPipe pipe;
    // Being static, the level is built on the first call and reused whenever the function is
    // entered again.
    static const Level level;
    const Vector3 down(0.0f, -1.0f, 0.0f);
    double ours = 0;
    double plain = 0;
    RunPair(
        state,
        [&] {
            for (const Box& box : level.boxes)
            {
                TriangleInShadowCallback callback(box, down, nullptr);
                AABB bounds;
                bounds.AddBox(box);
                // Both sides walk the tree with the same bounds, so the counts differ only by what
                // each callback rejects.
                level.tree.ProcessTriangles(&callback, bounds);
                ours += callback.trianglesSent;
            }
            GXHostTakePrimitives();
        },
        [&] {
            for (const Box& box : level.boxes)
            {
                AABB bounds;
                bounds.AddBox(box);
                BoundsFilter filter(bounds);
                level.tree.ProcessTriangles(&filter, bounds);
                plain += filter.sent;
            }
            GXHostTakePrimitives();
        });
    // The totals cover all iterations and 16 boxes, so 10 iterations divide by 160 and the
    // counters read as triangles per box. This relies on each side running once per iteration.
    const double runs = static_cast<double>(state.iterations()) * static_cast<double>(level.boxes.size());
    state.counters["sent"] = ours / runs;
    state.counters["extra"] = (plain - ours) / runs;
}
BENCHMARK_PAIR(BM_ShadowReceiverTriangles);

class Caster : public GameElement
{
public:
    explicit Caster(float x) { SetPosition(Vector3(x, 0.0f, 0.0f)); }
    const char* GetClassName() const override { return "BenchCaster"; }
    // Drawing nothing keeps the casters' own cost out of the comparison, leaving the handling of
    // the maps.
    void Render() override {}
    void Update(float) override {}
};

void BM_ShadowMapsOf8CastersOver100Frames(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    ShadowPipe pipe;
    ShadowManager& manager = ShadowManager::Instance();
    std::vector<Caster*> casters;
    for (int i = 0; i < 8; ++i)
        casters.push_back(new Caster(static_cast<float>(i)));
    RunPair(
        state,
        [&] {
            // Casters are added again in each run because the run ends with OnLevelExit, but only
            // once for its 100 frames.
            for (Caster* caster : casters)
                manager.AddCaster(caster, 64);
            for (int frame = 0; frame < 100; ++frame)
                manager.UpdateShadowMaps();
            manager.OnLevelExit();
            GXHostTakePrimitives();
            GXHostTakeCopies();
        },
        [&] {
            for (int frame = 0; frame < 100; ++frame)
                for (Caster* caster : casters)
                {
                    // The shadow is local to the loop body, so it is built and destroyed for each
                    // caster in each frame, 800 times a run.
                    ProjectiveShadow shadow(64, 64);
                    shadow.SetLightData(caster->GetPosition() + Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f));
                    shadow.BeginCreate();
                    caster->Render();
                    shadow.EndCreate(3, 1.0f);
                }
            GXHostTakePrimitives();
            GXHostTakeCopies();
        });
    // The casters are owned here and both lambdas use them, so they are freed only after RunPair
    // returns.
    for (Caster* caster : casters)
        delete caster;
}
BENCHMARK_PAIR(BM_ShadowMapsOf8CastersOver100Frames);

} // namespace
