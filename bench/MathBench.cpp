// Math library costs: frustum culling of many volumes, the 4x4 product and
// inverse, and triangle-tree ray queries against a brute-force loop over the
// same triangles.

#include "Library/Math/AABB.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Sphere.h"
#include "Library/Math/TriangleIntersectRayCallback.h"
#include "Library/Math/TriangleTree.h"
#include "tools/Builders/TriangleTreeBuilder.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

// Deterministic numbers in [0, 1).
class Sequence
{
public:
    // The state is a 32-bit linear congruential generator that starts at the same seed in each new
    // Sequence, so a scene built from a fresh one comes out the same on every run of the program.
    float Next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed state
        // would overflow with undefined behaviour.
        state = state * 1103515245u + 12345u;
        // Drops the low 8 bits, the least random ones of such a generator, and keeps 24, which a
        // float holds exactly. Dividing by 2^24 gives at most 16777215/16777216, so 1 is never
        // returned. The first call turns 12345 into 3554416254, hence 13884438 after the shift and
        // about 0.8276.
        return static_cast<float>((state >> 8) & 0xFFFFFF) / 16777216.0f;
    }
    // Maps the next number linearly from lo upwards: 0.8276 in Range(-150, 150) gives about 98.3.
    // Each call advances the state, so adding or removing one changes all the numbers after it.
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

private:
    uint32_t state = 12345;
};

// Both culling benchmarks use this one view. The eye is at z = -60 looking towards +z, while the
// volumes' centres spread from z = -100 to 200, so some of them lie behind it.
Frustum CameraFrustum()
{
    Matrix4 view;
    view.BuildLookAt(Vector3(0, 5, -60), Vector3(0, 0, 0), Vector3::Y_AXIS);
    Matrix4 projection;
    projection.BuildPerspective(1.0f, 16.0f / 9.0f, 1.0f, 200.0f, true);
    Frustum frustum;
    frustum.FromMatrix4(view * projection);
    // The plain sphere loop compares a plane distance with a radius, which holds only for normals
    // of unit length. The box loop needs just the sign and would work at any scale.
    frustum.Normalize();
    return frustum;
}

// Also the multiplier for the item counts below, so the reported rates are per volume and not per
// pass over the whole set.
constexpr int kVolumes = 10000;

std::vector<AABB> RandomBoxes()
{
    Sequence random;
    std::vector<AABB> boxes;
    for (int i = 0; i < kVolumes; ++i)
    {
        const Vector3 centre(random.Range(-150, 150), random.Range(-20, 20), random.Range(-100, 200));
        // Half sizes of at least 0.5 keep minVertex below maxVertex on each axis, which the corner
        // selection in the plain loop depends on.
        const Vector3 half(random.Range(0.5f, 4), random.Range(0.5f, 4), random.Range(0.5f, 4));
        boxes.emplace_back(centre - half, centre + half);
    }
    return boxes;
}

// The frustum's test against a plain loop over the same planes: a box is
// outside when its corner farthest along a plane's normal is behind it.
void BM_FrustumCullBoxes_vs_PlainLoop(benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the containers below have released their
    // storage.
    BenchMemory memory(BenchMemory::HOST);
    const std::vector<AABB> boxes = RandomBoxes();
    const Frustum frustum = CameraFrustum();
    // Both counts live outside the lambdas because they are compared after the runs. Each lambda
    // resets its own, so what remains is the count of one pass and not a sum over iterations.
    int visible = 0;
    int plainVisible = 0;
    RunPair(
        state,
        [&]
        {
            visible = 0;
            for (const AABB& box : boxes)
                visible += frustum.Intersects(box) != Frustum::INTERSECT_OUTSIDE ? 1 : 0;
            benchmark::DoNotOptimize(visible);
        },
        [&]
        {
            plainVisible = 0;
            for (const AABB& box : boxes)
            {
                bool outside = false;
                for (const Plane& p : frustum.planes)
                {
                    // The sign of each normal component picks the corner. For normal (0, 0, 1) and
                    // distance -10, a box from z = 2 to 4 is tested at z = 4, giving -6, outside;
                    // one from 8 to 12 gives 2 and is kept.
                    const float x = p.normal.x >= 0 ? box.maxVertex.x : box.minVertex.x;
                    const float y = p.normal.y >= 0 ? box.maxVertex.y : box.minVertex.y;
                    const float z = p.normal.z >= 0 ? box.maxVertex.z : box.minVertex.z;
                    // Normals point into the frustum, so a negative value is behind the plane. The
                    // comparison is strict: a box that just touches a plane still counts as
                    // visible.
                    if (p.normal.x * x + p.normal.y * y + p.normal.z * z + p.distance < 0.0f)
                    {
                        // One plane with the whole box behind it settles the matter, so the
                        // remaining planes are skipped.
                        outside = true;
                        break;
                    }
                }
                plainVisible += outside ? 0 : 1;
            }
            benchmark::DoNotOptimize(plainVisible);
        });
    // A speed comparison means nothing if the two sides give different answers, so a mismatch
    // marks the benchmark as failed. Only the totals are compared, not the verdict for each box.
    if (visible != plainVisible)
        state.SkipWithError("the two tests disagree");
    state.SetItemsProcessed(state.iterations() * kVolumes);
}
BENCHMARK_PAIR(BM_FrustumCullBoxes_vs_PlainLoop);

void BM_FrustumCullSpheres_vs_PlainLoop(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    Sequence random;
    std::vector<Sphere> spheres;
    for (int i = 0; i < kVolumes; ++i)
    {
        spheres.emplace_back(Vector3(random.Range(-150, 150), random.Range(-20, 20), random.Range(-100, 200)),
                             random.Range(0.5f, 5));
    }
    const Frustum frustum = CameraFrustum();
    RunPair(
        state,
        [&]
        {
            int visible = 0;
            for (const Sphere& sphere : spheres)
                visible += frustum.Intersects(sphere) != Frustum::INTERSECT_OUTSIDE ? 1 : 0;
            benchmark::DoNotOptimize(visible);
        },
        [&]
        {
            int visible = 0;
            for (const Sphere& sphere : spheres)
            {
                bool outside = false;
                for (const Plane& p : frustum.planes)
                {
                    // The left side is the signed distance of the centre from the plane. With
                    // radius 2, a centre at -1.5 still reaches across and is kept, while one at
                    // -2.5 is wholly behind.
                    if (p.normal.DotProduct(sphere.position) + p.distance < -sphere.radius)
                    {
                        outside = true;
                        break;
                    }
                }
                visible += outside ? 0 : 1;
            }
            benchmark::DoNotOptimize(visible);
        });
    state.SetItemsProcessed(state.iterations() * kVolumes);
}
BENCHMARK_PAIR(BM_FrustumCullSpheres_vs_PlainLoop);

constexpr int kProducts = 10000;

// Chained products against a plain triple loop over float arrays.
void BM_Matrix4Multiply_vs_PlainLoop(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    // Multiplying again and again by a pure rotation keeps the entries bounded, so thousands of
    // chained products neither overflow nor fade into denormals, which would distort the timing.
    const Matrix4 start = Matrix4::CreateRotationY(0.3f) * Matrix4::CreateTranslation(1, 2, 3);
    const Matrix4 b = Matrix4::CreateRotationX(0.01f);
    float plainB[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            plainB[r][c] = b.entry[4 * r + c];
    RunPair(
        state,
        [&]
        {
            // Each run restarts from the same matrix, and the reference below makes the same copy
            // inside its timed part.
            Matrix4 a = start;
            for (int i = 0; i < kProducts; ++i)
            {
                a = a * b;
                // Forces each intermediate product to be really produced, since only the chain's
                // last value would otherwise matter, and nothing reads even that.
                benchmark::DoNotOptimize(a);
            }
        },
        [&]
        {
            float a[4][4];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    a[r][c] = start.entry[4 * r + c];
            for (int i = 0; i < kProducts; ++i)
            {
                // The result needs its own array: a[r][0] is still read for columns 1 to 3 after
                // column 0 has been computed, so writing straight into a would spoil the row.
                float product[4][4];
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        product[r][c] = a[r][0] * plainB[0][c] + a[r][1] * plainB[1][c] +
                                        a[r][2] * plainB[2][c] + a[r][3] * plainB[3][c];
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        a[r][c] = product[r][c];
                benchmark::DoNotOptimize(a);
            }
        });
    state.SetItemsProcessed(state.iterations() * kProducts);
}
BENCHMARK_PAIR(BM_Matrix4Multiply_vs_PlainLoop);

// A general 4 x 4 inverse by cofactors, as a user would write it.
void PlainInverse(const float* m, float* out)
{
    // Collects the transposed cofactors, still unscaled. Since out is written only in the final
    // loop, m and out may be the same array.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first four entries of m, whose cofactors sit in inv[0], inv[4], inv[8] and
    // inv[12]. For a diagonal of 2, 2, 2, 1, inv[0] is 4 and det is 8, so out[0] becomes 4 / 8 =
    // 0.5.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // A determinant of exactly zero yields an all-zero matrix instead of a division by zero.
    const float scale = det != 0.0f ? 1.0f / det : 0.0f;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] * scale;
}

void BM_Matrix4Inverse_vs_PlainCofactors(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    constexpr int kInverses = 256; // one is too short to time
    Matrix4 m =
        Matrix4::CreateRotationY(0.3f) * Matrix4::CreateRotationX(0.2f) * Matrix4::CreateTranslation(1, 2, 3);
    float plain[16];
    RunPair(
        state,
        [&]
        {
            for (int i = 0; i < kInverses; ++i)
            {
                // Makes the compiler assume m may have changed, so it cannot compute the inverse
                // once and reuse it for all 256 rounds. This is why m is not const.
                benchmark::DoNotOptimize(m);
                Matrix4 inverse = m.Inverse();
                benchmark::DoNotOptimize(inverse);
            }
        },
        [&]
        {
            for (int i = 0; i < kInverses; ++i)
            {
                benchmark::DoNotOptimize(m);
                PlainInverse(m.entry, plain);
                benchmark::DoNotOptimize(plain);
            }
        });
}
BENCHMARK_PAIR(BM_Matrix4Inverse_vs_PlainCofactors);

// A bumpy 128 x 128 grid (32768 triangles) and short downward and slanted rays.
struct Terrain
{
    Terrain()
    {
        // Gives 129 x 129 = 16641 vertices, so the highest index, 16640, fits the 16-bit triangle
        // indices. A grid of 256 cells a side would not fit.
        constexpr int n = 128;
        Sequence random;
        for (int z = 0; z <= n; ++z)
        {
            for (int x = 0; x <= n; ++x)
            {
                vertices.emplace_back(static_cast<float>(x), random.Range(0, 2), static_cast<float>(z));
            }
        }
        for (int z = 0; z < n; ++z)
        {
            for (int x = 0; x < n; ++x)
            {
                // Rows are n + 1 vertices long. Cell x = 1, z = 2 has i = 2 * 129 + 1 = 259 and
                // gives the triangles (259, 260, 388) and (260, 389, 388), which share the edge
                // 260 to 388.
                const uint16_t i = static_cast<uint16_t>(z * (n + 1) + x);
                triangles.push_back({i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + n + 1)});
                triangles.push_back({static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + n + 2),
                                     static_cast<uint16_t>(i + n + 1)});
            }
        }
        blob = TriangleTreeBuilder::Build(vertices, triangles, 4);
        tree.SetData(blob.data(), static_cast<unsigned int>(blob.size()), vertices.data(),
                     static_cast<unsigned int>(vertices.size()));
        for (int i = 0; i < 256; ++i)
        {
            // Rays start at height 10, above the ground's 0 to 2. Falling to 0 moves them at most
            // 3 sideways on each axis, so one starting close to the border can leave the grid and
            // miss.
            const Vector3 origin(random.Range(2, 126), 10, random.Range(2, 126));
            const Vector3 direction(random.Range(-0.3f, 0.3f), -1, random.Range(-0.3f, 0.3f));
            rays.emplace_back(origin, direction, 15.0f, true);
        }
    }

    // The vertices and the blob are declared before the tree that is set up from them, so they are
    // destroyed after it.
    std::vector<Vector3> vertices;
    std::vector<TriangleTreeTriangle> triangles;
    std::vector<uint8_t> blob;
    TriangleTree tree;
    std::vector<Ray> rays;
};

// The triangle tree against testing every triangle.
void BM_RayQueryTriangleTree_vs_BruteForce(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    // Built before the timed pair, so generating the grid and building the tree count towards
    // neither side.
    const Terrain terrain;
    std::vector<Vector3> hits;
    size_t found = 0;
    RunPair(
        state,
        [&]
        {
            for (const Ray& ray : terrain.rays)
            {
                TriangleIntersectRayCallback callback(ray, &hits);
                terrain.tree.ProcessTriangles(&callback, ray);
                found += hits.size();
            }
        },
        [&]
        {
            for (const Ray& ray : terrain.rays)
            {
                // The vector is shared by all rays, so it is emptied for each one, or earlier hits
                // would be counted again. Its capacity stays, which avoids a new allocation per
                // ray.
                hits.clear();
                for (const TriangleTreeTriangle& t : terrain.triangles)
                {
                    Vector3 hit;
                    // Keeps every hit, not just the nearest, and never stops early: 256 rays times
                    // 32768 triangles make 8,388,608 tests in each run.
                    if (Math::TriangleRayIntersection(ray, terrain.vertices[t[0]], terrain.vertices[t[1]],
                                                      terrain.vertices[t[2]], &hit))
                        hits.push_back(hit);
                }
                found += hits.size();
            }
        });
    // Uses the total so that the compiler cannot discard the counting, and with it the queries.
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(terrain.rays.size()));
}
BENCHMARK_PAIR(BM_RayQueryTriangleTree_vs_BruteForce);

} // namespace
