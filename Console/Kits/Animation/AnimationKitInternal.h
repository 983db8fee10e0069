#pragma once
// Shared by the parts of the animation kit stand-in; not for its users.

#include "Console/Kits/Animation/AnimationKit.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace AnimationKit {

// ---- Memory and messages.

void* Alloc(size_t size, size_t alignment = 16);
void Free(void* block);
// Kit objects: constructed in kit memory; null when memory runs out.
template <typename T, typename... Args> T* New(Args&&... args)
{
    void* block = Alloc(sizeof(T), alignof(T) > 16 ? alignof(T) : 16);
    return block != nullptr ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}
template <typename T> void Delete(T* object)
{
    if (object != nullptr)
    {
        object->~T();
        Free(object);
    }
}
void Log(granny_log_message_type type, granny_log_message_origin origin, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

enum class Counter
{
    Files,
    Images,
    Instances,
    Controls,
    LocalPoses,
    WorldPoses,
    Deformers,
    Bindings,
    TrackMasks,
    AnimationBindings,
};
void Count(Counter counter, int delta);
// A read through a reader after the injected read limit.
int32_t LimitRead(int32_t count);

// ---- Big-endian access.

inline uint32_t U32(const void* p)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}
inline uint16_t U16(const void* p)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
inline int32_t S32(const void* p) { return static_cast<int32_t>(U32(p)); }
inline float F32(const void* p)
{
    const uint32_t bits = U32(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}
// One swap and one store: the skinning writes every vertex's floats so.
inline void PutU32(void* p, uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}
inline void PutU16(void* p, uint16_t v)
{
    unsigned char* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v >> 8);
    b[1] = static_cast<unsigned char>(v);
}
inline void PutF32(void* p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(p, bits);
}

// ---- Readable content: images and sections, found by address.

// One stretch of content: `size` bytes at `data`, standing for image offsets
// [base, base + size).
struct Segment
{
    unsigned char* data = nullptr;
    uint32_t size = 0;
    uint32_t base = 0;
};
struct Space
{
    Segment segments[GRANNY_MAX_SECTIONS];
    int32_t count = 0;
    bool ownedByTable = false; // a rebased image's: freed when forgotten or overwritten
};
// Makes the space's segments known (a space already known is replaced;
// stale spaces that overlap it are forgotten).
void RegisterSpace(Space* space);
void UnregisterSpace(Space* space);
// Bindings into a space that goes: the unused are freed, the used are never
// found again (freed with their last control).
void ForgetBindingsIn(const Space* space);
// The space holding the address, or null.
Space* FindSpace(const void* address);
// The bytes of image offset `ref`, `needed` of them, in the space of `from`;
// null for 0, a reference outside the space or into a section not read.
const unsigned char* Resolve(const Space* space, uint32_t ref, uint32_t needed);
const unsigned char* ResolveFrom(const void* from, uint32_t ref, uint32_t needed);
// A string reference of a record.
const char* StringAt(const void* from, uint32_t ref);
// Whether the content reached from the file info at `info` is whole: every
// reference, string, array and key inside the space. Logs what is wrong.
bool ValidateContent(const Space* space, const unsigned char* info);

// ---- Math.

struct Transform
{
    float p[3];
    float q[4];
    float s[3];
};
void Identity(Transform& t);
// From the 68 big-endian bytes of a file transform.
void ReadTransform(const unsigned char* bytes, Transform& t);
void ToGranny(const Transform& t, granny_transform& g);
void FromGranny(const granny_transform& g, Transform& t);
void ComposeTransforms(Transform& r, const Transform& a, const Transform& b); // a after b
void InvertTransform(Transform& r, const Transform& t);
void TransformToMatrix(const Transform& t, float* m);
void MultiplyMatrices(float* r, const float* a, const float* b); // r = a b (r may alias neither)
void IdentityMatrix(float* m);
void InvertMatrix(float* r, const float* m); // general; the identity when singular
void RotateVector(const float* q, const float* v, float* out);
void QuaternionMultiply(const float* a, const float* b, float* out);
void NormalizeQuaternion(float* q);
void Slerp(const float* a, const float* b, float t, float* out);
void BlendTransforms(Transform& base, const Transform& other, float weight);

} // namespace AnimationKit

// Run-time objects.

struct granny_file_state
{
    AnimationKit::Space space;
    bool fixupsBad = false;
    bool validated = false;
    bool valid = false;
    uint32_t rootSection = 0;
    uint32_t rootOffset = 0;
};

struct granny_local_pose
{
    int32_t boneCount = 0;
    granny_transform* transforms = nullptr;
};

struct granny_world_pose
{
    int32_t boneCount = 0;
    float* matrices = nullptr; // 16 per bone
};

struct granny_track_mask
{
    int32_t boneCount = 0;
    float* weights = nullptr;
};

// Keys of one bone for one control: big-endian arrays inside the content.
struct GrannyBoneTrack
{
    const unsigned char* position = nullptr;
    const unsigned char* orientation = nullptr;
    const unsigned char* scale = nullptr;
    uint32_t positionCount = 0;
    uint32_t orientationCount = 0;
    uint32_t scaleCount = 0;
};

// An animation's track group mapped onto a skeleton's bones, shared by the
// controls that play it on that skeleton and kept cached after the last of
// them is freed, until GrannyFlushAllUnusedAnimationBindings.
struct GrannyAnimationBinding
{
    const granny_track_group* group = nullptr; // null once its file is gone
    const granny_skeleton* skeleton = nullptr;
    int32_t boneCount = 0;
    GrannyBoneTrack* tracks = nullptr; // one per bone of the skeleton
    int32_t users = 0;
    GrannyAnimationBinding* next = nullptr;
};

struct granny_control
{
    granny_model_instance* instance = nullptr;
    granny_control* next = nullptr; // in the instance's list
    GrannyAnimationBinding* binding = nullptr;
    int32_t boneCount = 0;
    GrannyBoneTrack* tracks = nullptr; // the binding's
    float duration = 0.0f;
    float lastClock = 0.0f;
    float rawLocalClock = 0.0f;
    float speed = 1.0f;
    float weight = 1.0f;
    int32_t loopCount = 1;
    bool active = true;
    bool easeIn = false;
    bool easeOut = false;
    float easeInCurve[6] = {0, 0, 1, 1, 1, 1};
    float easeOutCurve[6] = {0, 0, 1, 1, 1, 1};
    granny_accumulation_mode accumulation = GrannyNoAccumulation;
};

struct granny_model_instance
{
    const granny_model* model = nullptr;
    const granny_skeleton* skeleton = nullptr;
    int32_t boneCount = 0;
    AnimationKit::Transform* rest = nullptr; // the bones' local rest transforms
    int32_t* parents = nullptr;
    float* inverseWorld = nullptr;           // 16 per bone
    granny_control* controls = nullptr;
};

struct granny_controlled_animation_builder
{
    const granny_animation* animation = nullptr;
    float startClock = 0.0f;
    int32_t trackGroup = -1;
    granny_model_instance* target = nullptr;
    granny_accumulation_mode accumulation = GrannyNoAccumulation;
};

struct granny_mesh_binding
{
    int32_t count = 0;
    int32_t* boneIndices = nullptr;
};
