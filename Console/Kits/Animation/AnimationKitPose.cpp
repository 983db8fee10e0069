// Model instances, animation controls, sampling, layering and poses.
#include "Console/Kits/Animation/AnimationKitInternal.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace AnimationKit;
namespace L = GrannyLayout;

namespace {
// Turns the clocks and weights of animation controls into bone poses and matrices. A caller
// instantiates a model, attaches controls with the Begin, target and End calls, advances the
// clocks, and then samples: each contributing control is read at its own local time and blended by
// weight into a local pose. World matrices follow from that pose, parents before children, and the
// composite buffer adds the inverse rest matrices for skinning. Controls hang in a list on their
// instance, while the matching of tracks to bones by name is cached in a global, use-counted list
// guarded by BindingLock.
void ReleaseBinding(GrannyAnimationBinding* binding);
} // namespace

namespace {

const float IDENTITY_MATRIX[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// ---- Clocks.

float Duration(const granny_control* c) { return c->duration > 0.0f ? c->duration : 0.0f; }

// The raw clock limited to the loops.
double ClampedClock(const granny_control* c, double raw)
{
    // A loopCount of 0 means endless looping, and the clock is then left alone. With 3 loops of 2
    // seconds the end is 6: a raw clock of 7 gives 6 and -1 gives 0.
    const double end = static_cast<double>(c->loopCount) * Duration(c);
    if (c->loopCount > 0)
        return raw < 0.0 ? 0.0 : (raw > end ? end : raw);
    return raw;
}

double LoopIndexAt(const granny_control* c, double raw)
{
    const double d = Duration(c);
    if (!(d > 0.0) || !std::isfinite(raw))
        return 0.0;
    const double clock = ClampedClock(c, raw);
    // floor, not truncation, so that an endless control running backwards counts properly: -0.5
    // with a duration of 2 is in loop -1, not loop 0.
    double index = std::floor(clock / d);
    if (c->loopCount > 0)
        index = index < 0.0 ? 0.0 : (index > c->loopCount - 1 ? c->loopCount - 1 : index);
    return index;
}

float SampleTimeAt(const granny_control* c, double raw)
{
    const double d = Duration(c);
    if (!(d > 0.0) || !std::isfinite(raw))
        return 0.0f;
    if (c->loopCount > 0)
        return static_cast<float>(ClampedClock(c, raw) - LoopIndexAt(c, raw) * d);
    // fmod keeps the sign of the raw clock, so a negative remainder is moved up by one duration:
    // -0.5 with a duration of 2 samples at 1.5.
    double t = std::fmod(raw, d);
    if (t < 0.0)
        t += d;
    // Adding d to a tiny negative remainder can round to d itself; that counts as the start of the
    // loop, keeping the result below the duration.
    return static_cast<float>(t >= d ? 0.0 : t);
}

// Cubic Bezier over the two times in curve[0] and curve[1], with four control values after them.
// With times 0 and 1 and values 0, 0, 1, 1, clock 0.5 gives 0.375 + 0.125 = 0.5.
float Ease(const float* curve, float clock)
{
    const float t0 = curve[0], t1 = curve[1];
    if (clock <= t0)
        return curve[2];
    // Also catches an end time at or before the start time, which turns the curve into a step and
    // keeps the division below from meeting zero.
    if (clock >= t1 || !(t1 > t0))
        return curve[5];
    const float u = (clock - t0) / (t1 - t0);
    const float v = 1.0f - u;
    return v * v * v * curve[2] + 3.0f * v * v * u * curve[3] + 3.0f * v * u * u * curve[4] + u * u * u * curve[5];
}

float EffectiveWeight(const granny_control* c)
{
    float weight = c->weight;
    if (c->easeIn)
        weight *= Ease(c->easeInCurve, c->lastClock);
    if (c->easeOut)
        weight *= Ease(c->easeOutCurve, c->lastClock);
    return weight;
}

// The gate before any use of a control's tracks. They're null once the instance has been freed, or
// when it has no bones.
bool Contributes(const granny_control* c) { return c->active && c->tracks != nullptr && EffectiveWeight(c) > 0.0f; }

// ---- Keys.

// The index of the last key at or before t (0 when t is before the first).
uint32_t KeyBefore(const unsigned char* keys, uint32_t count, uint32_t size, float t)
{
    // Needs count of at least 1 and keys in ascending time. Key lo is at or before t unless it's
    // 0, and hi is count or a key after t. For times 0, 1, 2, 3 and t = 1.5, mid 2 lowers hi to 2,
    // mid 1 raises lo to 1, and 1 is returned.
    uint32_t lo = 0, hi = count;
    while (hi - lo > 1)
    {
        const uint32_t mid = (lo + hi) / 2;
        if (F32(keys + mid * size) <= t)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// A key is a float time followed by three floats, hence the offset of 4. Serves both positions and
// scales.
void SampleLinear(const unsigned char* keys, uint32_t count, uint32_t size, float t, float* out)
{
    const uint32_t i = KeyBefore(keys, count, size, t);
    const unsigned char* a = keys + i * size;
    // Before the first key, on a key, or past the last one there's nothing to interpolate; the
    // key's own value is held.
    if (i + 1 >= count || t <= F32(a))
    {
        for (int k = 0; k < 3; ++k)
            out[k] = F32(a + 4 + 4 * k);
        return;
    }
    const unsigned char* b = a + size;
    const float ta = F32(a), tb = F32(b);
    const float u = tb > ta ? (t - ta) / (tb - ta) : 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float va = F32(a + 4 + 4 * k);
        // Between a key at 1.0 with value 10 and one at 2.0 with value 20, t = 1.25 gives u = 0.25
        // and 12.5.
        out[k] = va + (F32(b + 4 + 4 * k) - va) * u;
    }
}

void SampleOrientation(const unsigned char* keys, uint32_t count, float t, float* out)
{
    const uint32_t size = L::ORIENTATION_KEY_SIZE;
    const uint32_t i = KeyBefore(keys, count, size, t);
    const unsigned char* a = keys + i * size;
    float qa[4];
    for (int k = 0; k < 4; ++k)
        qa[k] = F32(a + 4 + 4 * k);
    // Each key is normalised before use, so the held result and both inputs of Slerp don't depend
    // on how exactly the file stored them.
    NormalizeQuaternion(qa);
    if (i + 1 >= count || t <= F32(a))
    {
        for (int k = 0; k < 4; ++k)
            out[k] = qa[k];
        return;
    }
    const unsigned char* b = a + size;
    float qb[4];
    for (int k = 0; k < 4; ++k)
        qb[k] = F32(b + 4 + 4 * k);
    NormalizeQuaternion(qb);
    const float ta = F32(a), tb = F32(b);
    Slerp(qa, qb, tb > ta ? (t - ta) / (tb - ta) : 0.0f, out);
}

void SampleTrack(const GrannyBoneTrack& track, float t, const Transform& rest, Transform& out)
{
    // Starting from the rest transform means a channel without keys keeps its rest value. The key
    // functions must not be called with a count of 0, so each is tested first.
    out = rest;
    if (track.positionCount > 0)
        SampleLinear(track.position, track.positionCount, L::POSITION_KEY_SIZE, t, out.p);
    if (track.orientationCount > 0)
        SampleOrientation(track.orientation, track.orientationCount, t, out.q);
    if (track.scaleCount > 0)
        SampleLinear(track.scale, track.scaleCount, L::SCALE_KEY_SIZE, t, out.s);
}

// The control's transform of a bone at its current clock.
void SampleControlBone(const granny_control* c, int32_t bone, const Transform& rest, Transform& out)
{
    // With accumulation on, the root bone stays at its time-0 transform, because
    // GrannyUpdateModelMatrix delivers its movement as a change of the model matrix. Sampling it
    // here as well would apply the travel twice.
    const bool held = bone == 0 && c->accumulation != GrannyNoAccumulation;
    SampleTrack(c->tracks[bone], held ? 0.0f : SampleTimeAt(c, c->rawLocalClock), rest, out);
}

// Weighted sums of transforms for one bone. Start from a fresh object, Add each contribution with
// the same reference quaternion, then call Finish once.
struct Blend
{
    float p[3] = {0, 0, 0};
    float q[4] = {0, 0, 0, 0};
    float s[3] = {0, 0, 0};
    float total = 0.0f;

    void Add(const Transform& t, float w, const float* reference)
    {
        // q and -q are the same rotation but would cancel in a sum. Each quaternion is flipped, if
        // need be, into the half-space of the common reference.
        const float d = t.q[0] * reference[0] + t.q[1] * reference[1] + t.q[2] * reference[2] + t.q[3] * reference[3];
        const float sign = d < 0.0f ? -1.0f : 1.0f;
        for (int k = 0; k < 3; ++k)
        {
            p[k] += w * t.p[k];
            s[k] += w * t.s[k];
        }
        for (int k = 0; k < 4; ++k)
            q[k] += sign * w * t.q[k];
        total += w;
    }

    void Finish(const Transform& rest, Transform& out)
    {
        // Missing weight goes to the rest transform, so a lone control fades in from rest. At
        // weight 0.25, a position of 10 over a rest of 2 gives 2.5 + 1.5 = 4. A total above 1 gets
        // no rest share and becomes an average.
        if (total < 1.0f)
            Add(rest, 1.0f - total, rest.q);
        for (int k = 0; k < 3; ++k)
        {
            out.p[k] = p[k] / total;
            out.s[k] = s[k] / total;
        }
        // Not divided by the total, since normalising removes the length anyway.
        for (int k = 0; k < 4; ++k)
            out.q[k] = q[k];
        NormalizeQuaternion(out.q);
    }
};

int32_t PoseRange(const granny_model_instance* instance, int32_t first, int32_t count, int32_t poseBones,
                  int32_t& end)
{
    if (first < 0)
    {
        // The part of the range below bone 0 is cut off: first -2 with count 5 becomes bones 0 to
        // 2.
        count += first;
        first = 0;
    }
    // end is exclusive and may fall below the returned first once it's limited to the instance and
    // the pose; the caller's loop then does nothing.
    end = first + (count > 0 ? count : 0);
    if (end > instance->boneCount)
        end = instance->boneCount;
    if (end > poseBones)
        end = poseBones;
    return first;
}

// Root travel of one control over [a, b] of raw local clock.
void RootPositionAt(const granny_control* c, double raw, const Transform& rest, float* out)
{
    Transform t;
    SampleTrack(c->tracks[0], SampleTimeAt(c, raw), rest, t);
    // Unrolls the loops so that the position goes on growing across the wrap. If the root moves 3
    // units in a 2-second loop, raw clock 5 samples at time 1 and adds 2 * 3. Without this, a step
    // over the loop boundary would throw the model back to the start.
    const double loops = LoopIndexAt(c, raw);
    if (loops != 0.0)
    {
        Transform first, last;
        SampleTrack(c->tracks[0], 0.0f, rest, first);
        SampleTrack(c->tracks[0], Duration(c), rest, last);
        for (int k = 0; k < 3; ++k)
            t.p[k] += static_cast<float>(loops * (last.p[k] - first.p[k]));
    }
    for (int k = 0; k < 3; ++k)
        out[k] = t.p[k];
}

} // namespace

// ---- Instances.

granny_model_instance* GrannyInstantiateModel(const granny_model* model)
{
    const granny_skeleton* skeleton = GrannyGetModelSkeleton(model);
    if (model == nullptr)
        return nullptr;
    auto* instance = New<granny_model_instance>();
    if (instance == nullptr)
        return nullptr;
    instance->model = model;
    instance->skeleton = skeleton;
    const int32_t count = GrannyGetSkeletonBoneCount(skeleton);
    const auto* bones = reinterpret_cast<const unsigned char*>(GrannyGetSkeletonBones(skeleton));
    // A skeleton without bones still yields an instance, one whose bone count isn't set here.
    if (count > 0 && bones != nullptr)
    {
        instance->rest = static_cast<Transform*>(Alloc(sizeof(Transform) * count));
        instance->parents = static_cast<int32_t*>(Alloc(sizeof(int32_t) * count));
        instance->inverseWorld = static_cast<float*>(Alloc(sizeof(float) * 16 * count));
        // If any one of the three allocations fails, whatever the others got is released before
        // giving up.
        if (instance->rest == nullptr || instance->parents == nullptr || instance->inverseWorld == nullptr)
        {
            Free(instance->rest);
            Free(instance->parents);
            Free(instance->inverseWorld);
            Delete(instance);
            return nullptr;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            const unsigned char* bone = bones + static_cast<size_t>(i) * L::BONE_SIZE;
            // Rest transforms, parents and inverse matrices are copied into arrays the instance
            // owns, so sampling doesn't decode bone records. The model and skeleton are kept as
            // plain pointers and not freed with the instance.
            ReadTransform(bone + L::BONE_LOCAL_TRANSFORM, instance->rest[i]);
            instance->parents[i] = S32(bone + L::BONE_PARENT);
            for (int k = 0; k < 16; ++k)
                instance->inverseWorld[16 * i + k] = F32(bone + L::BONE_INVERSE_WORLD + 4 * k);
        }
        instance->boneCount = count;
    }
    Count(Counter::Instances, 1);
    return instance;
}

void GrannyFreeModelInstance(granny_model_instance* instance)
{
    if (instance == nullptr)
        return;
    // Detaches the controls without deleting them: their handles remain the caller's to pass to
    // GrannyFreeControl. next is saved first because the link is cleared on the way.
    for (granny_control* c = instance->controls; c != nullptr;)
    {
        granny_control* next = c->next;
        // GrannyFreeControl searches the list of a non-null instance, so this keeps it away from
        // the memory freed below.
        c->instance = nullptr;
        c->next = nullptr;
        if (c->binding != nullptr)
            ReleaseBinding(c->binding);
        // Cleared so GrannyFreeControl doesn't give up the same use twice. Null tracks also stop
        // the control from contributing.
        c->binding = nullptr;
        c->tracks = nullptr;
        c = next;
    }
    Free(instance->rest);
    Free(instance->parents);
    Free(instance->inverseWorld);
    Delete(instance);
    Count(Counter::Instances, -1);
}

const granny_model* GrannyGetSourceModel(const granny_model_instance* instance)
{
    return instance != nullptr ? instance->model : nullptr;
}

const granny_skeleton* GrannyGetSourceSkeleton(const granny_model_instance* instance)
{
    return instance != nullptr ? instance->skeleton : nullptr;
}

void GrannySetModelClock(granny_model_instance* instance, granny_real32 clock)
{
    if (instance == nullptr)
        return;
    for (granny_control* c = instance->controls; c != nullptr; c = c->next)
        GrannySetControlClock(c, clock);
}

// Works out the root's movement during the last secondsElapsed, blended over the controls, and
// puts it in front of the model matrix. The clocks must already stand at the end of the step, so
// call this after GrannySetModelClock.
void GrannyUpdateModelMatrix(granny_model_instance* instance, granny_real32 secondsElapsed,
                             const granny_real32* modelMatrix16, granny_real32* result16, bool inverse)
{
    if (result16 == nullptr)
        return;
    Transform delta;
    Identity(delta);
    if (instance != nullptr && instance->boneCount > 0)
    {
        const Transform& rest = instance->rest[0];
        Blend blend;
        Transform none;
        Identity(none);
        for (const granny_control* c = instance->controls; c != nullptr; c = c->next)
        {
            if (!Contributes(c))
                continue;
            Transform change;
            Identity(change);
            if (c->accumulation != GrannyNoAccumulation)
            {
                const double b = c->rawLocalClock;
                // Goes back from the current local clock to where the step began: at speed 2, 0.5
                // seconds before local clock 3 is 2. Changing the speed between setting the clock
                // and this call would give a different start.
                const double a = b - static_cast<double>(c->speed) * secondsElapsed;
                float pa[3], pb[3];
                RootPositionAt(c, a, rest, pa);
                RootPositionAt(c, b, rest, pb);
                Transform ta, tb;
                SampleTrack(c->tracks[0], SampleTimeAt(c, a), rest, ta);
                SampleTrack(c->tracks[0], SampleTimeAt(c, b), rest, tb);
                // The conjugate, with w last, is the inverse of a unit quaternion. The product
                // below is the rotation that leads from the start orientation to the end one.
                const float inverseA[4] = {-ta.q[0], -ta.q[1], -ta.q[2], ta.q[3]};
                QuaternionMultiply(tb.q, inverseA, change.q);
                NormalizeQuaternion(change.q);
                for (int k = 0; k < 3; ++k)
                    change.p[k] = pb[k] - pa[k];
            }
            // Controls without accumulation take part with an identity change, so they hold the
            // motion back: a walk that moves 4 units at weight 0.5, blended with such a control at
            // 0.5, moves the model 2.
            blend.Add(change, EffectiveWeight(c), none.q);
        }
        if (blend.total > 0.0f)
        {
            // Weight short of 1 is filled with the identity, meaning no movement, not with the
            // root's rest transform.
            blend.Finish(none, delta);
            for (int k = 0; k < 3; ++k)
                delta.s[k] = 1.0f;
        }
    }
    if (inverse)
        InvertTransform(delta, delta);
    float change[16];
    TransformToMatrix(delta, change);
    // The change is the first operand, so it applies in the model's own space before the model
    // matrix places it in the world.
    MultiplyMatrices(result16, change, modelMatrix16 != nullptr ? modelMatrix16 : IDENTITY_MATRIX);
}

// ---- Controls.

granny_controlled_animation_builder* GrannyBeginControlledAnimation(granny_real32 startClock,
                                                                    const granny_animation* animation)
{
    if (animation == nullptr)
        return nullptr;
    // The builder only collects settings. GrannyEndControlledAnimation consumes it, so it must not
    // be used after that call.
    auto* builder = New<granny_controlled_animation_builder>();
    if (builder != nullptr)
    {
        builder->animation = animation;
        builder->startClock = startClock;
    }
    return builder;
}

void GrannySetTrackGroupTarget(granny_controlled_animation_builder* builder, granny_int32 trackGroupIndex,
                               granny_model_instance* instance)
{
    if (builder == nullptr)
        return;
    // The builder holds one track group and one target; a second call replaces the first.
    builder->trackGroup = trackGroupIndex;
    builder->target = instance;
}

void GrannySetTrackGroupAccumulation(granny_controlled_animation_builder* builder, granny_int32 trackGroupIndex,
                                     granny_accumulation_mode mode)
{
    // A mode for any group other than the current one is ignored, so set the target group first.
    if (builder != nullptr && trackGroupIndex == builder->trackGroup)
        builder->accumulation = mode;
}

namespace {

std::mutex& BindingLock()
{
    // Allocated and never destroyed, so the lock still works if controls are freed while static
    // objects are being torn down.
    static std::mutex* const lock = new std::mutex;
    return *lock;
}
// Returns the head of the list by reference so that callers can relink it. Hold BindingLock while
// using it.
GrannyAnimationBinding*& Bindings()
{
    static GrannyAnimationBinding* first = nullptr;
    return first;
}

// Frees the memory only. The binding must already be out of the list, or never have been in it.
void FreeBinding(GrannyAnimationBinding* binding)
{
    Free(binding->tracks);
    Delete(binding);
    Count(Counter::AnimationBindings, -1);
}

// The group's tracks for each bone of the skeleton, by bone name.
GrannyAnimationBinding* BuildBinding(const granny_track_group* group, const granny_model_instance* target)
{
    GrannyAnimationBinding* binding = New<GrannyAnimationBinding>();
    if (binding == nullptr)
        return nullptr;
    binding->group = group;
    binding->skeleton = target->skeleton;
    binding->boneCount = target->boneCount;
    if (target->boneCount > 0)
    {
        binding->tracks = static_cast<GrannyBoneTrack*>(Alloc(sizeof(GrannyBoneTrack) * target->boneCount));
        if (binding->tracks == nullptr)
        {
            Delete(binding);
            return nullptr;
        }
        const auto* g = reinterpret_cast<const unsigned char*>(group);
        const int32_t trackCount = GrannyGetTransformTrackCount(group);
        // When the track array can't be resolved, each bone gets an empty track and so keeps its
        // rest transform.
        const unsigned char* tracks = trackCount > 0 ? ResolveFrom(g, U32(g + 8), trackCount * L::TRACK_SIZE)
                                                     : nullptr;
        for (int32_t b = 0; b < target->boneCount; ++b)
        {
            GrannyBoneTrack& bt = binding->tracks[b];
            // The array is raw memory from Alloc, so every entry is set to empty before the
            // search; bones without a matching track stay that way.
            bt = GrannyBoneTrack{};
            const char* bone = GrannyGetBoneName(target->skeleton, b);
            for (int32_t t = 0; tracks != nullptr && bone != nullptr && t < trackCount; ++t)
            {
                const unsigned char* track = tracks + t * L::TRACK_SIZE;
                const char* name = StringAt(track, U32(track));
                if (name == nullptr || std::strcmp(name, bone) != 0)
                    continue;
                bt.positionCount = U32(track + 4);
                // Key arrays are resolved relative to the track record itself, with their full
                // byte size.
                bt.position = ResolveFrom(track, U32(track + 8), bt.positionCount * L::POSITION_KEY_SIZE);
                bt.orientationCount = U32(track + 12);
                bt.orientation = ResolveFrom(track, U32(track + 16), bt.orientationCount * L::ORIENTATION_KEY_SIZE);
                bt.scaleCount = U32(track + 20);
                bt.scale = ResolveFrom(track, U32(track + 24), bt.scaleCount * L::SCALE_KEY_SIZE);
                // A channel whose keys didn't resolve is given a count of 0, because SampleTrack
                // tests the count and not the pointer.
                if (bt.position == nullptr)
                    bt.positionCount = 0;
                if (bt.orientation == nullptr)
                    bt.orientationCount = 0;
                if (bt.scale == nullptr)
                    bt.scaleCount = 0;
                // The first track bearing the bone's name is used.
                break;
            }
        }
    }
    Count(Counter::AnimationBindings, 1);
    return binding;
}

// The caller holds BindingLock. Detached bindings have a null group and can't match, since
// GrannyEndControlledAnimation refuses a null group before asking.
GrannyAnimationBinding* FindBindingLocked(const granny_track_group* group, const granny_model_instance* target)
{
    GrannyAnimationBinding* binding = Bindings();
    while (binding != nullptr &&
           (binding->group != group || binding->skeleton != target->skeleton || binding->boneCount != target->boneCount))
        binding = binding->next;
    return binding;
}

// The cached binding of the group on the target's skeleton, made when there
// is none; one more user. Made outside the lock: resolving the tracks takes
// the spaces' lock, which is held while bindings into a stale space go.
GrannyAnimationBinding* AcquireBinding(const granny_track_group* group, const granny_model_instance* target)
{
    {
        std::lock_guard<std::mutex> guard(BindingLock());
        if (GrannyAnimationBinding* binding = FindBindingLocked(group, target))
        {
            ++binding->users;
            return binding;
        }
    }
    GrannyAnimationBinding* made = BuildBinding(group, target);
    if (made == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(BindingLock());
    // Searched a second time because the lock was let go while building, and another thread may
    // have added the same binding.
    GrannyAnimationBinding* binding = FindBindingLocked(group, target);
    if (binding != nullptr)
        FreeBinding(made); // made meanwhile by another thread
    else
    {
        binding = made;
        binding->next = Bindings();
        Bindings() = binding;
    }
    // Counted under the lock before the binding is handed out, so a flush can't free it in
    // between.
    ++binding->users;
    return binding;
}

void ReleaseBinding(GrannyAnimationBinding* binding)
{
    std::lock_guard<std::mutex> guard(BindingLock());
    // A binding without users stays cached while its group is set, ready for the next control.
    // GrannyFlushAllUnusedAnimationBindings or ForgetBindingsIn removes it later.
    if (--binding->users > 0 || binding->group != nullptr)
        return;
    // Its file went while it was in use: nothing can find it again.
    for (GrannyAnimationBinding** link = &Bindings(); *link != nullptr; link = &(*link)->next)
        if (*link == binding)
        {
            *link = binding->next;
            break;
        }
    FreeBinding(binding);
}

// Segment ranges include their first byte and exclude the one past the end. A null address lies in
// none of them, so a binding already detached isn't matched again.
bool InSpace(const Space* space, const void* address)
{
    const auto* at = static_cast<const unsigned char*>(address);
    for (int32_t i = 0; i < space->count; ++i)
    {
        const Segment& segment = space->segments[i];
        if (segment.data != nullptr && at >= segment.data && at < segment.data + segment.size)
            return true;
    }
    return false;
}

} // namespace

namespace AnimationKit {

void ForgetBindingsIn(const Space* space)
{
    std::lock_guard<std::mutex> guard(BindingLock());
    for (GrannyAnimationBinding** link = &Bindings(); *link != nullptr;)
    {
        GrannyAnimationBinding* binding = *link;
        if (!InSpace(space, binding->group) && !InSpace(space, binding->skeleton))
        {
            link = &binding->next;
            continue;
        }
        // A binding still in use can't be freed yet. Clearing both pointers makes it impossible to
        // find, and the last ReleaseBinding then unlinks and frees it.
        if (binding->users > 0)
        {
            binding->group = nullptr;
            binding->skeleton = nullptr;
            link = &binding->next;
            continue;
        }
        *link = binding->next;
        FreeBinding(binding);
    }
}

} // namespace AnimationKit

// Consumes the builder on success and on failure alike. Null comes back when the group or target
// is missing or memory runs out.
granny_control* GrannyEndControlledAnimation(granny_controlled_animation_builder* builder)
{
    if (builder == nullptr)
        return nullptr;
    granny_control* control = nullptr;
    const granny_track_group* group = GrannyGetTrackGroup(builder->animation, builder->trackGroup);
    granny_model_instance* target = builder->target;
    if (group == nullptr || target == nullptr)
        Log(GrannyErrorLogMessage, GrannyAnimationLogMessage, "Controlled animation has no track group or target");
    else if ((control = New<granny_control>()) != nullptr)
    {
        control->duration = GrannyGetAnimationDuration(builder->animation);
        // The first GrannySetControlClock measures from here: with a start of 10, speed 1 and a
        // clock of 10.5, the local clock moves on by 0.5.
        control->lastClock = builder->startClock;
        control->accumulation = builder->accumulation;
        control->boneCount = target->boneCount;
        if (target->boneCount > 0)
        {
            // Acquired before the control is linked to the instance, so a failure needs no
            // unlinking.
            control->binding = AcquireBinding(group, target);
            if (control->binding == nullptr)
            {
                Delete(control);
                Delete(builder);
                return nullptr;
            }
            // Borrowed from the shared binding; valid only as long as this control keeps its use
            // of it.
            control->tracks = control->binding->tracks;
        }
        control->instance = target;
        control->next = target->controls;
        target->controls = control;
        Count(Counter::Controls, 1);
    }
    Delete(builder);
    return control;
}

void GrannyFreeControl(granny_control* control)
{
    if (control == nullptr)
        return;
    if (granny_model_instance* instance = control->instance)
    {
        // link points at whichever pointer leads to the current control, so removing the first one
        // needs no special case.
        for (granny_control** link = &instance->controls; *link != nullptr; link = &(*link)->next)
            if (*link == control)
            {
                *link = control->next;
                break;
            }
    }
    // Null when the instance was freed first, since that already gave up the use.
    if (control->binding != nullptr)
        ReleaseBinding(control->binding);
    Delete(control);
    Count(Counter::Controls, -1);
}

void GrannyFlushAllUnusedAnimationBindings()
{
    std::lock_guard<std::mutex> guard(BindingLock());
    for (GrannyAnimationBinding** link = &Bindings(); *link != nullptr;)
    {
        GrannyAnimationBinding* binding = *link;
        // Bindings in use stay, and link moves past them. After a removal link stays put, as it
        // already points at the next entry.
        if (binding->users > 0)
        {
            link = &binding->next;
            continue;
        }
        *link = binding->next;
        FreeBinding(binding);
    }
}

void GrannySetControlActive(granny_control* control, bool active)
{
    if (control != nullptr)
        control->active = active;
}
bool GrannyControlIsActive(const granny_control* control) { return control != nullptr && control->active; }

void GrannySetControlClock(granny_control* control, granny_real32 clock)
{
    if (control == nullptr)
        return;
    // Adds only the time since the last call, scaled by speed: from 10 to 10.5 at speed 2 the
    // local clock gains 1. A new speed therefore affects just the time still to come, and
    // lastClock moves on even at speed 0, so resuming doesn't jump.
    control->rawLocalClock += control->speed * (clock - control->lastClock);
    control->lastClock = clock;
}

void GrannySetControlLoopCount(granny_control* control, granny_int32 count)
{
    if (control != nullptr)
        control->loopCount = count < 0 ? 0 : count;
}
granny_int32 GrannyGetControlLoopCount(const granny_control* control)
{
    return control != nullptr ? control->loopCount : 0;
}

void GrannySetControlLoopIndex(granny_control* control, granny_int32 index)
{
    if (control == nullptr)
        return;
    // Keeps the place within the loop and changes only the loop: with a duration of 2, raw clock 5
    // and index 0, the time in the loop is 1 and the new raw clock is 1.
    const double inLoop = SampleTimeAt(control, control->rawLocalClock);
    control->rawLocalClock = static_cast<float>(static_cast<double>(index) * Duration(control) + inLoop);
}
granny_int32 GrannyGetControlLoopIndex(const granny_control* control)
{
    if (control == nullptr)
        return 0;
    const double index = LoopIndexAt(control, control->rawLocalClock);
    // Limited before the cast, because an endless control can run past what a 32-bit integer holds
    // and converting such a double is undefined.
    return index > 2e9 ? 2000000000 : (index < -2e9 ? -2000000000 : static_cast<int32_t>(index));
}

void GrannySetControlSpeed(granny_control* control, granny_real32 speed)
{
    if (control != nullptr)
        control->speed = speed;
}
granny_real32 GrannyGetControlSpeed(const granny_control* control) { return control != nullptr ? control->speed : 0; }

void GrannySetControlWeight(granny_control* control, granny_real32 weight)
{
    if (control != nullptr)
        control->weight = weight;
}
granny_real32 GrannyGetControlWeight(const granny_control* control)
{
    return control != nullptr ? control->weight : 0.0f;
}
granny_real32 GrannyGetControlEffectiveWeight(const granny_control* control)
{
    return control != nullptr ? EffectiveWeight(control) : 0.0f;
}

// Length of one loop in local time, neither divided by speed nor multiplied by the loop count.
granny_real32 GrannyGetControlLocalDuration(const granny_control* control)
{
    return control != nullptr ? Duration(control) : 0.0f;
}

granny_real32 GrannyGetControlDurationLeft(const granny_control* control)
{
    if (control == nullptr)
        return 0.0f;
    // An endless control has no end, which is reported as FLT_MAX.
    if (control->loopCount == 0)
        return FLT_MAX;
    const double end = static_cast<double>(control->loopCount) * Duration(control);
    const double clock = control->rawLocalClock;
    double left;
    if (control->speed > 0.0f)
        left = (end - clock) / control->speed;
    else if (control->speed < 0.0f)
        left = clock / -control->speed;
    else
        left = clock > 0.0 && clock < end ? FLT_MAX : 0.0;
    return left > 0.0 ? static_cast<float>(left < FLT_MAX ? left : FLT_MAX) : 0.0f;
}

granny_real32 GrannyGetControlRawLocalClock(const granny_control* control)
{
    return control != nullptr ? control->rawLocalClock : 0.0f;
}
void GrannySetControlRawLocalClock(granny_control* control, granny_real32 clock)
{
    // lastClock is left alone, so the next GrannySetControlClock adds its step to this new value.
    if (control != nullptr)
        control->rawLocalClock = clock;
}

void GrannySetControlEaseIn(granny_control* control, bool on)
{
    if (control != nullptr)
        control->easeIn = on;
}
void GrannySetControlEaseOut(granny_control* control, bool on)
{
    if (control != nullptr)
        control->easeOut = on;
}

namespace {
void SetCurve(float* curve, float t0, float t1, float v0, float v1, float v2, float v3)
{
    // The order must match what Ease reads: the two times first, then the four values from start
    // to end.
    const float values[6] = {t0, t1, v0, v1, v2, v3};
    for (int k = 0; k < 6; ++k)
        curve[k] = values[k];
}
} // namespace

// The two tangent arguments are used by Ease as the inner Bezier control values, not as slopes.
// For a straight ramp from 0 to 1 they're 1/3 and 2/3.
void GrannySetControlEaseInCurve(granny_control* control, granny_real32 startClock, granny_real32 endClock,
                                 granny_real32 startValue, granny_real32 startTangent, granny_real32 endTangent,
                                 granny_real32 endValue)
{
    if (control != nullptr)
        SetCurve(control->easeInCurve, startClock, endClock, startValue, startTangent, endTangent, endValue);
}
void GrannySetControlEaseOutCurve(granny_control* control, granny_real32 startClock, granny_real32 endClock,
                                  granny_real32 startValue, granny_real32 startTangent, granny_real32 endTangent,
                                  granny_real32 endValue)
{
    if (control != nullptr)
        SetCurve(control->easeOutCurve, startClock, endClock, startValue, startTangent, endTangent, endValue);
}

// ---- Poses.

granny_local_pose* GrannyNewLocalPose(granny_int32 boneCount)
{
    auto* pose = New<granny_local_pose>();
    if (pose == nullptr)
        return nullptr;
    // A count of zero or less still gives a valid, empty pose.
    if (boneCount > 0)
    {
        pose->transforms = static_cast<granny_transform*>(Alloc(sizeof(granny_transform) * boneCount));
        if (pose->transforms == nullptr)
        {
            Delete(pose);
            return nullptr;
        }
        // Every transform starts as the identity, so bones that are never sampled hold a usable
        // value.
        for (int32_t i = 0; i < boneCount; ++i)
            GrannyMakeIdentity(&pose->transforms[i]);
        pose->boneCount = boneCount;
    }
    Count(Counter::LocalPoses, 1);
    return pose;
}

void GrannyFreeLocalPose(granny_local_pose* pose)
{
    if (pose == nullptr)
        return;
    Free(pose->transforms);
    Delete(pose);
    Count(Counter::LocalPoses, -1);
}

granny_int32 GrannyGetLocalPoseBoneCount(const granny_local_pose* pose) { return pose != nullptr ? pose->boneCount : 0; }

// Returns null for a bone out of range, whereas GrannyGetWorldPose4x4 hands out an identity
// matrix. The pointer leads into the pose and ends with it.
granny_transform* GrannyGetLocalPoseTransform(granny_local_pose* pose, granny_int32 bone)
{
    return pose != nullptr && bone >= 0 && bone < pose->boneCount ? &pose->transforms[bone] : nullptr;
}

granny_world_pose* GrannyNewWorldPoseNoComposite(granny_int32 boneCount)
{
    auto* pose = New<granny_world_pose>();
    if (pose == nullptr)
        return nullptr;
    if (boneCount > 0)
    {
        pose->matrices = static_cast<float*>(Alloc(sizeof(float) * 16 * boneCount));
        if (pose->matrices == nullptr)
        {
            Delete(pose);
            return nullptr;
        }
        for (int32_t i = 0; i < boneCount; ++i)
            IdentityMatrix(pose->matrices + 16 * i);
        pose->boneCount = boneCount;
    }
    Count(Counter::WorldPoses, 1);
    return pose;
}

void GrannyFreeWorldPose(granny_world_pose* pose)
{
    if (pose == nullptr)
        return;
    Free(pose->matrices);
    Delete(pose);
    Count(Counter::WorldPoses, -1);
}

granny_int32 GrannyGetWorldPoseBoneCount(const granny_world_pose* pose) { return pose != nullptr ? pose->boneCount : 0; }

granny_real32* GrannyGetWorldPose4x4(granny_world_pose* pose, granny_int32 bone)
{
    // One buffer serves all invalid requests, so callers always get a matrix, though not a private
    // one.
    static float identity[16];
    if (pose != nullptr && bone >= 0 && bone < pose->boneCount)
        return pose->matrices + 16 * bone;
    IdentityMatrix(identity); // restored in case a caller wrote to it
    return identity;
}

// Writes bones at their own indices in result, leaving those outside the range untouched.
void GrannySampleModelAnimations(granny_model_instance* instance, granny_int32 firstBone, granny_int32 boneCount,
                                 granny_local_pose* result)
{
    if (instance == nullptr || result == nullptr)
        return;
    int32_t end;
    const int32_t first = PoseRange(instance, firstBone, boneCount, result->boneCount, end);
    for (int32_t b = first; b < end; ++b)
    {
        const Transform& rest = instance->rest[b];
        Blend blend;
        for (const granny_control* c = instance->controls; c != nullptr; c = c->next)
        {
            // tracks has one entry for each bone the control was built for, so a higher bone index
            // must not reach it.
            if (!Contributes(c) || b >= c->boneCount)
                continue;
            Transform sampled;
            SampleControlBone(c, b, rest, sampled);
            // The rest orientation is the common reference for all controls, so the choice of sign
            // doesn't depend on their order in the list.
            blend.Add(sampled, EffectiveWeight(c), rest.q);
        }
        // With no contributing control the bone takes its rest transform.
        Transform out = rest;
        if (blend.total > 0.0f)
            blend.Finish(rest, out);
        ToGranny(out, result->transforms[b]);
    }
}

// Fills world matrices from local transforms in ascending bone order. When firstBone is above 0,
// result must already hold the matrices of parents before it.
void GrannyBuildWorldPoseNoComposite(const granny_skeleton* skeleton, granny_int32 firstBone,
                                     granny_int32 boneCount, const granny_local_pose* localPose,
                                     const granny_real32* offset4x4, granny_world_pose* result)
{
    const auto* bones = reinterpret_cast<const unsigned char*>(GrannyGetSkeletonBones(skeleton));
    if (bones == nullptr || localPose == nullptr || result == nullptr)
        return;
    int32_t end = firstBone + boneCount;
    // The range is cut to the smallest of the three, since each is indexed by the same bone
    // number.
    const int32_t limits[3] = {GrannyGetSkeletonBoneCount(skeleton), localPose->boneCount, result->boneCount};
    for (int32_t limit : limits)
        end = end < limit ? end : limit;
    for (int32_t b = firstBone < 0 ? 0 : firstBone; b < end; ++b)
    {
        Transform local;
        FromGranny(localPose->transforms[b], local);
        float matrix[16];
        TransformToMatrix(local, matrix);
        const int32_t parent = S32(bones + static_cast<size_t>(b) * L::BONE_SIZE + L::BONE_PARENT);
        // Only a parent with a lower index has its matrix ready. Any other value marks the bone as
        // a root, which takes the offset matrix, or the identity without one.
        const float* parentMatrix = parent >= 0 && parent < b ? result->matrices + 16 * parent
                                                              : (offset4x4 != nullptr ? offset4x4 : IDENTITY_MATRIX);
        MultiplyMatrices(result->matrices + 16 * b, matrix, parentMatrix);
    }
}

void GrannySampleModelAnimationsAccelerated(granny_model_instance* instance, granny_int32 boneCount,
                                            const granny_real32* offset4x4, granny_local_pose* scratch,
                                            granny_world_pose* result)
{
    if (instance == nullptr)
        return;
    // scratch ends up holding the local pose, which the second call reads, so the order can't
    // change.
    GrannySampleModelAnimations(instance, 0, boneCount, scratch);
    GrannyBuildWorldPoseNoComposite(instance->skeleton, 0, boneCount, scratch, offset4x4, result);
}

// Combines inverse rest and world matrices: a vertex in rest position goes into the bone's space
// and out again to where the bone now is. This is the form GrannyDeformVertices takes as
// matrixBuffer.
void GrannyBuildCompositeBuffer(const granny_skeleton* skeleton, granny_int32 firstBone, granny_int32 boneCount,
                                const granny_world_pose* pose, granny_real32* buffer)
{
    const auto* bones = reinterpret_cast<const unsigned char*>(GrannyGetSkeletonBones(skeleton));
    if (bones == nullptr || pose == nullptr || buffer == nullptr)
        return;
    int32_t end = firstBone + boneCount;
    const int32_t limits[2] = {GrannyGetSkeletonBoneCount(skeleton), pose->boneCount};
    for (int32_t limit : limits)
        end = end < limit ? end : limit;
    for (int32_t b = firstBone < 0 ? 0 : firstBone; b < end; ++b)
    {
        float inverseRest[16];
        for (int k = 0; k < 16; ++k)
            inverseRest[k] = F32(bones + static_cast<size_t>(b) * L::BONE_SIZE + L::BONE_INVERSE_WORLD + 4 * k);
        // The buffer starts at firstBone, not at bone 0: with firstBone 5, bone 5 lands in slot 0.
        // Indices into the buffer have to allow for that.
        MultiplyMatrices(buffer + 16 * (b - firstBone), inverseRest, pose->matrices + 16 * b);
    }
}

// ---- Track masks and layering.

granny_track_mask* GrannyNewTrackMask(granny_real32 defaultWeight, granny_int32 boneCount)
{
    auto* mask = New<granny_track_mask>();
    if (mask == nullptr)
        return nullptr;
    if (boneCount > 0)
    {
        mask->weights = static_cast<float*>(Alloc(sizeof(float) * boneCount));
        if (mask->weights == nullptr)
        {
            Delete(mask);
            return nullptr;
        }
        // Bones keep this weight until GrannySetTrackMaskBoneWeight changes them.
        for (int32_t i = 0; i < boneCount; ++i)
            mask->weights[i] = defaultWeight;
        mask->boneCount = boneCount;
    }
    Count(Counter::TrackMasks, 1);
    return mask;
}

void GrannySetTrackMaskBoneWeight(granny_track_mask* mask, granny_int32 bone, granny_real32 weight)
{
    if (mask != nullptr && bone >= 0 && bone < mask->boneCount)
        mask->weights[bone] = weight;
}

granny_real32 GrannyGetTrackMaskBoneWeight(const granny_track_mask* mask, granny_int32 bone)
{
    // No mask means full weight for each bone, while a bone outside an existing mask gets 0.
    if (mask == nullptr)
        return 1.0f;
    return bone >= 0 && bone < mask->boneCount ? mask->weights[bone] : 0.0f;
}

void GrannyFreeTrackMask(granny_track_mask* mask)
{
    if (mask == nullptr)
        return;
    Free(mask->weights);
    Delete(mask);
    Count(Counter::TrackMasks, -1);
}

// Blends composite into base in place. The mask slides each bone between the two weights, so
// weightNone applies where the mask is 0 and weightAll where it is 1.
void GrannyModulationCompositeLocalPose(granny_local_pose* base, granny_real32 weightNone, granny_real32 weightAll,
                                        const granny_track_mask* mask, const granny_local_pose* composite)
{
    if (base == nullptr || composite == nullptr)
        return;
    // Bones that only one of the poses has are left as they are.
    const int32_t count = base->boneCount < composite->boneCount ? base->boneCount : composite->boneCount;
    for (int32_t b = 0; b < count; ++b)
    {
        // With weightNone 0.2, weightAll 1.0 and a mask of 0.5, w is 0.2 + 0.8 * 0.5 = 0.6. The
        // result isn't limited to 0..1.
        const float w = weightNone + (weightAll - weightNone) * GrannyGetTrackMaskBoneWeight(mask, b);
        Transform to, from;
        FromGranny(base->transforms[b], to);
        FromGranny(composite->transforms[b], from);
        BlendTransforms(to, from, w);
        ToGranny(to, base->transforms[b]);
    }
}
