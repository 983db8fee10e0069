// Animated models: skinning a 5,000-vertex mesh of 4 influences through the
// kit's deformer (big-endian in and out, member types read from the file)
// against a plain host-endian loop; and a 64-bone model's update with two
// blended animations and a delta layer against a plain loop sampling the
// same keys.

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "tools/Builders/AnimationFileWriter.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace AnimationFile;

constexpr int VERTICES = 5000;
// Bone indices are stored as single bytes in both the file's vertices and HostVertex, so this must
// not exceed 256.
constexpr int BONES = 64;

// Appends rather than "b" + to_string(): the optimiser's overlap check warns
// falsely on a literal prefixed to a temporary string.
std::string BoneName(int bone)
{
    std::string name = "b";
    name += std::to_string(bone);
    return name;
}

// A fixed function of its arguments, so the kit and the plain loop skin the same positions, each
// coordinate between -1 and 1.
float Wave(int i, int k)
{
    return std::sin(0.37f * static_cast<float>(i) + 1.3f * static_cast<float>(k));
}

// 64 matrices: small rotations about Z with offsets.
std::vector<float> CompositeBuffer()
{
    std::vector<float> m(BONES * 16, 0.0f);
    for (int b = 0; b < BONES; ++b)
    {
        const float a = 0.01f * static_cast<float>(b);
        float* r = &m[static_cast<size_t>(b) * 16];
        // Row-vector layout: the rotation fills the upper left and the translation starts at
        // element 12. Bone 10, for example, is turned by 0.1 radians and moved by 1.0 along x.
        r[0] = std::cos(a), r[1] = std::sin(a), r[4] = -std::sin(a), r[5] = std::cos(a), r[10] = 1.0f;
        r[12] = 0.1f * static_cast<float>(b), r[15] = 1.0f;
    }
    return m;
}

// ---- Skinning.

struct HostVertex
{
    float position[3];
    float normal[3];
    uint8_t indices[4];
    uint8_t weights[4];
};

// The mesh as it lies in a file: a kit image with one mesh, deformed by the kit.
class SkinKit
{
public:
    SkinKit()
    {
        Content content;
        Skeleton skeleton;
        skeleton.name = "S";
        // Each bone's parent is the one before it; the first gets -1 and so has none.
        for (int b = 0; b < BONES; ++b)
            skeleton.bones.push_back(Bone{BoneName(b), b - 1, {}});
        content.skeletons = {skeleton};
        AnimationFile::Mesh mesh;
        mesh.name = "M";
        mesh.deformable = true;
        // The order and counts here must match the numbers pushed per vertex below: 3 + 3 + 4 + 4
        // = 14.
        mesh.vertexType = {{REAL32, "Position", 3, 0},
                           {REAL32, "Normal", 3, 0},
                           {UINT8, "BoneIndices", 4, 0},
                           {UINT8, "BoneWeights", 4, 0}};
        for (int b = 0; b < BONES; ++b)
            mesh.boneBindings.push_back(BoneBinding{BoneName(b), {}, {}});
        // The four weights add up to 255, the full byte range. The influences wrap around the bone
        // count: vertex 60 uses bones 60, 61, 3 and 9.
        for (int i = 0; i < VERTICES; ++i)
            mesh.vertices.push_back({Wave(i, 0), Wave(i, 1), Wave(i, 2), 0, 0, 1,
                                     static_cast<float>(i % BONES), static_cast<float>((i + 1) % BONES),
                                     static_cast<float>((i + 7) % BONES),
                                     static_cast<float>((i + 13) % BONES), 100, 80, 50, 25});
        content.meshes = {mesh};
        image = WriteImage(content);
        // On failure the deformer stays null, which Ready reports, and the destructor has nothing
        // to undo. From here on kitMesh points into the image, so the vector must not be resized
        // or reassigned.
        if (!GrannyRebasePointers(GrannyFileInfoType, image.data(), static_cast<intptr_t>(image.size()),
                                  image.data(), true))
            return;
        rebased = true;
        kitMesh = GrannyGetMesh(reinterpret_cast<granny_file_info*>(image.data()), 0);
        // The output is six floats a vertex, 24 bytes, which is the stride that sizes the out
        // buffer. The end member closes the list.
        granny_data_type_definition target[3];
        GrannySetMember(&target[0], GrannyReal32Member, "Position", 3);
        GrannySetMember(&target[1], GrannyReal32Member, "Normal", 3);
        GrannySetMember(&target[2], GrannyEndMember, nullptr, 0);
        deformer = GrannyNewMeshDeformer(GrannyGetMeshVertexType(kitMesh), target, GrannyDeformPositionNormal,
                                         GrannyDontAllowUncopiedTail);
        // Bindings were added in bone order, so binding b maps to matrix b.
        for (int b = 0; b < BONES; ++b)
            indices[static_cast<size_t>(b)] = b;
    }
    ~SkinKit()
    {
        // The deformer goes first and the image is forgotten while its memory is still held; the
        // vector itself is freed only after this body.
        if (deformer)
            GrannyFreeMeshDeformer(deformer);
        if (rebased)
            GrannyForgetRebasedPointers(image.data());
    }
    bool Ready() const { return deformer != nullptr; }
    void Run()
    {
        GrannyDeformVertices(deformer, indices.data(), BONES, buffer.data(), VERTICES,
                             GrannyGetMeshVertices(kitMesh), out.data());
        // Makes the result count as used, so the optimiser cannot drop the work being timed.
        benchmark::DoNotOptimize(out.data());
    }

private:
    std::vector<uint8_t> image;
    bool rebased = false;
    const granny_mesh* kitMesh = nullptr;
    granny_mesh_deformer* deformer = nullptr;
    std::vector<granny_int32> indices = std::vector<granny_int32>(BONES);
    const std::vector<float> buffer = CompositeBuffer();
    std::vector<uint8_t> out = std::vector<uint8_t>(static_cast<size_t>(VERTICES) * 24);
};

// The same skinning on host arrays.
class SkinPlain
{
public:
    SkinPlain()
    {
        // These values must stay equal to the ones SkinKit writes into its mesh, or the two sides
        // no longer do the same work.
        for (int i = 0; i < VERTICES; ++i)
            in[static_cast<size_t>(i)] =
                HostVertex{{Wave(i, 0), Wave(i, 1), Wave(i, 2)},
                           {0, 0, 1},
                           {static_cast<uint8_t>(i % BONES), static_cast<uint8_t>((i + 1) % BONES),
                            static_cast<uint8_t>((i + 7) % BONES), static_cast<uint8_t>((i + 13) % BONES)},
                           {100, 80, 50, 25}};
    }
    void Run()
    {
        for (int v = 0; v < VERTICES; ++v)
        {
            const HostVertex& vertex = in[static_cast<size_t>(v)];
            // The four bone matrices are blended into one first, so the position and the normal
            // are each transformed just once.
            float m[16] = {};
            for (int k = 0; k < 4; ++k)
            {
                // Bytes become fractions of 255: 100, 80, 50 and 25 give about 0.39, 0.31, 0.20
                // and 0.10. They sum to 1, so the blended matrix needs no rescaling.
                const float w = vertex.weights[k] / 255.0f;
                const float* bone = &buffer[static_cast<size_t>(vertex.indices[k]) * 16];
                for (int e = 0; e < 16; ++e)
                    m[e] += w * bone[e];
            }
            float* o = &out[static_cast<size_t>(v) * 6];
            const float* p = vertex.position;
            const float* n = vertex.normal;
            for (int c = 0; c < 3; ++c)
            {
                // Only the position takes the translation in elements 12 to 14; a normal is a
                // direction and is just rotated. It is not brought back to unit length after the
                // blend.
                o[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
                o[3 + c] = n[0] * m[c] + n[1] * m[4 + c] + n[2] * m[8 + c];
            }
        }
        benchmark::DoNotOptimize(out.data());
    }

private:
    std::vector<HostVertex> in = std::vector<HostVertex>(VERTICES);
    const std::vector<float> buffer = CompositeBuffer();
    std::vector<float> out = std::vector<float>(static_cast<size_t>(VERTICES) * 6);
};

void BM_Skin_KitDeformer_vs_PlainHostLoop(benchmark::State& state)
{
    // Declared before both contenders, so it is destroyed after them and spans their allocations
    // and frees.
    BenchMemory memory(BenchMemory::HOST);
    SkinKit kit;
    SkinPlain plain;
    if (!kit.Ready())
    {
        state.SkipWithError("image refused");
        return;
    }
    RunPair(
        state, [&] { kit.Run(); }, [&] { plain.Run(); });
    // Counts vertices as items, so the reported rate is per vertex and not per whole mesh.
    state.SetItemsProcessed(state.iterations() * VERTICES);
}
BENCHMARK_PAIR(BM_Skin_KitDeformer_vs_PlainHostLoop);

// ---- Model update.

constexpr int KEYS = 16;
constexpr float DURATION = 2.0f;

// Makes one bone's keys for both contenders. The phase shifts the curves, so animations with
// different phases get different poses.
Track BoneTrack(int bone, float phase)
{
    Track t;
    t.boneName = BoneName(bone);
    for (int k = 0; k < KEYS; ++k)
    {
        // Dividing by KEYS - 1 puts the first key at 0 and the last exactly at DURATION; the 16
        // keys stand 2/15, about 0.133 seconds, apart.
        const float time = DURATION * static_cast<float>(k) / (KEYS - 1);
        const float angle = 0.2f * std::sin(phase + static_cast<float>(k));
        t.positions.push_back({time, {0.0f, 1.0f + 0.1f * std::sin(phase * k), 0.0f}});
        // A unit quaternion (x, y, z, w) for a turn about Y, hence the half angles. The angle
        // stays within 0.2 radians, which keeps w close to 1 in every key.
        t.orientations.push_back({time, {0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2)}});
    }
    return t;
}

Content Chain()
{
    Content c;
    Skeleton s;
    s.name = "Chain";
    for (int b = 0; b < BONES; ++b)
    {
        Bone bone{BoneName(b), b - 1, {}};
        bone.local.position = {0, 1, 0};
        s.bones.push_back(bone);
    }
    c.skeletons = {s};
    AnimationFile::Model m;
    m.name = "Chain";
    c.models = {m};
    // The order matters: both contenders treat the third animation as the delta layer and the
    // first two as the blended pair.
    for (const char* name : {"a", "b", "d"})
    {
        Animation a;
        a.name = name;
        a.duration = DURATION;
        TrackGroup group{"Chain", {}};
        // The name's character code serves as the phase, 97 for "a" and 98 for "b", so the
        // animations differ while the bones within one share the same curve.
        for (int b = 0; b < BONES; ++b)
            group.tracks.push_back(BoneTrack(b, static_cast<float>(name[0])));
        a.groups = {group};
        c.animations.push_back(a);
    }
    return c;
}

// The engine's model with two blended animations and a delta layer.
class ModelUpdate
{
public:
    ModelUpdate() : image(WriteImage(Chain()))
    {
        // An early return leaves model null, so Ready is false and the benchmark is skipped.
        if (!GrannyRebasePointers(GrannyFileInfoType, image.data(), static_cast<intptr_t>(image.size()),
                                  image.data(), true))
            return;
        rebased = true;
        const auto* info = reinterpret_cast<granny_file_info*>(image.data());
        modelTemplate = std::make_unique<GrannyModelTemplate>(GrannyGetModel(info, 0), &scene);
        for (int i = 0; i < 3; ++i)
        {
            animations.push_back(std::make_unique<GrannyAnimation>(GrannyGetAnimation(info, i), &scene));
            // Repeats the names and order that Chain gave the animations; index 2 alone is marked
            // as a delta.
            animations.back()->SetName(i == 0 ? "a" : i == 1 ? "b" : "d");
            animations.back()->SetDelta(i == 2);
            modelTemplate->AddAnimation(animations.back().get());
        }
        model.reset(modelTemplate->InstantiateModel());
        for (unsigned i = 0; i < 3; ++i)
        {
            AnimationTracker* tracker = model->GetAnimationTracker(i);
            tracker->SetLoopCount(0);
            tracker->StartForward();
            // The blended pair weighs 1 and 0.5, which the plain loop mirrors with its factor 0.5
            // and its division by 1.5. Change both together.
            tracker->SetWeight(i == 1 ? 0.5f : 1.0f);
        }
    }
    ~ModelUpdate()
    {
        // Users go before what they use: the model, its template, then the animations whose raw
        // pointers the template was given, and last the image's registration. Plain member order
        // would destroy the animations before the template.
        model.reset();
        modelTemplate.reset();
        animations.clear();
        if (rebased)
            GrannyForgetRebasedPointers(image.data());
    }
    bool Ready() const { return model != nullptr; }
    void Run()
    {
        model->Update(1.0f / 60.0f);
        // The pose stays inside the model, so this makes the compiler assume that memory is read
        // and keep the writes.
        benchmark::ClobberMemory();
    }

private:
    std::vector<uint8_t> image;
    bool rebased = false;
    GrannyScene scene;
    std::unique_ptr<GrannyModelTemplate> modelTemplate;
    std::vector<std::unique_ptr<GrannyAnimation>> animations;
    std::unique_ptr<GrannyModel> model;
};

// The same work on host arrays: per bone two samples blended, a delta added
// (sampled twice, as the layer is), the world matrices chained.
struct HostKeys
{
    // Parallel arrays: key k has times[k], three floats from positions[3k] and four from
    // rotations[4k].
    std::vector<float> times;
    std::vector<float> positions; // 3 per key
    std::vector<float> rotations; // 4 per key
};

// Finds the last key at or before t by bisection, then interpolates towards the next. With keys
// 2/15 apart and t = 0.5, lo ends at 3 (0.4), next is 4 (0.533) and u is 0.75. There must be at
// least one key, with times ascending.
void SampleHost(const HostKeys& keys, float t, float* p, float* q)
{
    size_t lo = 0, hi = keys.times.size();
    while (hi - lo > 1)
    {
        const size_t mid = (lo + hi) / 2;
        (keys.times[mid] <= t ? lo : hi) = mid;
    }
    // On the last key next equals lo, so the span is 0 and u becomes 0: the last pose is held
    // without a division by zero.
    const size_t next = lo + 1 < keys.times.size() ? lo + 1 : lo;
    const float span = keys.times[next] - keys.times[lo];
    const float u = span > 0.0f ? (t - keys.times[lo]) / span : 0.0f;
    for (int c = 0; c < 3; ++c)
        p[c] = keys.positions[lo * 3 + c] + u * (keys.positions[next * 3 + c] - keys.positions[lo * 3 + c]);
    float length = 0.0f;
    for (int c = 0; c < 4; ++c)
    {
        // A straight blend of the components, normalised below. It relies on neighbouring
        // quaternions having the same sign, which holds for these small turns, and this also keeps
        // the length away from zero.
        q[c] = keys.rotations[lo * 4 + c] + u * (keys.rotations[next * 4 + c] - keys.rotations[lo * 4 + c]);
        length += q[c] * q[c];
    }
    length = 1.0f / std::sqrt(length);
    for (int c = 0; c < 4; ++c)
        q[c] *= length;
}

class ModelUpdatePlain
{
public:
    ModelUpdatePlain()
    {
        const Content chain = Chain();
        for (size_t a = 0; a < 3; ++a)
            for (int b = 0; b < BONES; ++b)
            {
                const Track& track = chain.animations[a].groups[0].tracks[static_cast<size_t>(b)];
                HostKeys& keys = animations[a][static_cast<size_t>(b)];
                // One index serves both lists because BoneTrack adds a position and an orientation
                // at the same time for each key.
                for (size_t k = 0; k < track.positions.size(); ++k)
                {
                    keys.times.push_back(track.positions[k].time);
                    keys.positions.insert(keys.positions.end(), track.positions[k].value.begin(),
                                          track.positions[k].value.end());
                    keys.rotations.insert(keys.rotations.end(), track.orientations[k].value.begin(),
                                          track.orientations[k].value.end());
                }
            }
    }
    void Run()
    {
        // Advances by the same step as ModelUpdate and wraps at the end, so the clock stays at or
        // above 0 and below DURATION.
        clock = std::fmod(clock + 1.0f / 60.0f, DURATION);
        for (int b = 0; b < BONES; ++b)
        {
            float p[3][3], q[3][4], reference[3], referenceQ[4];
            for (size_t a = 0; a < 3; ++a)
                SampleHost(animations[a][static_cast<size_t>(b)], clock, p[a], q[a]);
            // The delta layer counts relative to its own pose at time 0, so that pose is sampled
            // as well and subtracted below.
            SampleHost(animations[2][static_cast<size_t>(b)], 0.0f, reference, referenceQ);
            float position[3], rotation[4];
            // The weighted mean of the pair plus the delta's offset: heights of 1.0 and 1.06 blend
            // to (1.0 + 0.53) / 1.5 = 1.02 before the offset is added.
            for (int c = 0; c < 3; ++c)
                position[c] = (p[0][c] + 0.5f * p[1][c]) / 1.5f + (p[2][c] - reference[c]);
            float length = 0.0f;
            for (int c = 0; c < 4; ++c)
            {
                rotation[c] = (q[0][c] + 0.5f * q[1][c]) / 1.5f;
                length += rotation[c] * rotation[c];
            }
            length = 1.0f / std::sqrt(length);
            for (float& c : rotation)
                c *= length;
            const float x = rotation[0], y = rotation[1], z = rotation[2], w = rotation[3];
            // The unit quaternion as a row-vector matrix with the translation in the last row, the
            // same layout as CompositeBuffer. The formula needs the normalisation above.
            float local[16] = {1 - 2 * (y * y + z * z),
                               2 * (x * y + w * z),
                               2 * (x * z - w * y),
                               0,
                               2 * (x * y - w * z),
                               1 - 2 * (x * x + z * z),
                               2 * (y * z + w * x),
                               0,
                               2 * (x * z + w * y),
                               2 * (y * z - w * x),
                               1 - 2 * (x * x + y * y),
                               0,
                               position[0],
                               position[1],
                               position[2],
                               1};
            float* out = &world[static_cast<size_t>(b) * 16];
            if (b == 0)
                std::memcpy(out, local, sizeof local);
            else
            {
                // The parent is always the previous bone, whose world matrix this pass has already
                // written; going through the bones in another order would read stale values.
                const float* parent = &world[static_cast<size_t>(b - 1) * 16];
                // Local times parent, in that order for row vectors. With no rotation, a child one
                // unit above a root at height 1 ends up at height 2.
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        out[4 * i + j] = local[4 * i] * parent[j] + local[4 * i + 1] * parent[4 + j] +
                                         local[4 * i + 2] * parent[8 + j] + local[4 * i + 3] * parent[12 + j];
            }
        }
        benchmark::DoNotOptimize(world.data());
    }

private:
    // Indexed by animation, then by bone, in the order in which Chain lists them.
    std::vector<std::vector<HostKeys>> animations =
        std::vector<std::vector<HostKeys>>(3, std::vector<HostKeys>(BONES));
    std::vector<float> world = std::vector<float>(static_cast<size_t>(BONES) * 16);
    float clock = 0.0f;
};

void BM_ModelUpdateTwoBlendsAndADeltaLayer_vs_PlainLoop(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    ModelUpdate ours;
    ModelUpdatePlain plain;
    if (!ours.Ready())
    {
        state.SkipWithError("image refused");
        return;
    }
    RunPair(
        state, [&] { ours.Run(); }, [&] { plain.Run(); });
    // Here an item is one bone, so the rate can be compared across bone counts.
    state.SetItemsProcessed(state.iterations() * BONES);
}
BENCHMARK_PAIR(BM_ModelUpdateTwoBlendsAndADeltaLayer_vs_PlainLoop);

} // namespace
