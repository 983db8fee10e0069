// Mesh bindings and the skinning deformer.
#include "Console/Kits/Animation/AnimationKitInternal.h"

#include <cmath>
#include <cstring>

using namespace AnimationKit;

namespace {

// Maps a mesh's bone bindings onto a skeleton by name, and skins vertices from one memory layout
// into another. GrannyNewMeshDeformer walks the source and target type definitions once and keeps,
// for each target member, whether the blended matrix moves it, a source member of the same name
// supplies it, or it becomes zero. GrannyDeformVertices then picks the cheapest way to fill each
// member and runs over the vertices, blending up to four matrices for each. The index array of a
// binding can serve as its matrixIndices, where -1 stands for a bone that was not found. Deforming
// only reads the deformer.
constexpr int MAX_MESH_MEMBERS = 64;
// Sizes the index and weight arrays of one vertex in GrannyDeformVertices; influences stored
// beyond the fourth are ignored.
constexpr int MAX_INFLUENCES = 4;

// The order matters: ChannelCount returns how many channels from the front are deformed, and
// CHANNEL_NAMES is indexed by these values. A new channel has to go before CHANNEL_COUNT, with its
// name at the same place in the array.
enum Channel
{
    CHANNEL_POSITION,
    CHANNEL_NORMAL,
    CHANNEL_TANGENT,
    CHANNEL_BINORMAL,
    CHANNEL_COUNT,
    CHANNEL_NONE = -1,
};
const char* const CHANNEL_NAMES[CHANNEL_COUNT] = {"Position", "Normal", "Tangent", "Binormal"};

// A member located in a vertex.
struct Slot
{
    // -1 means the member was not found. Numeric rejects such a slot, so a default Slot doubles as
    // "no source" or "not deformed".
    int32_t offset = -1;
    granny_member_type type = GrannyEndMember;
    int32_t width = 0;
    // Number of binary fraction bits of a fixed-point integer member; ScaleOf turns it into a
    // divisor for reading and a factor for writing.
    int32_t fraction = 0;
};

// Every member of a target vertex and where its value comes from.
struct TargetMember
{
    Slot slot;
    int channel = CHANNEL_NONE; // deformed channel, or
    Slot source;                // copied from the source member of its name (offset -1: zero)
};

} // namespace

// The plan built once by GrannyNewMeshDeformer. Offsets are relative to the start of a vertex, and
// the strides step from one vertex to the next, so nothing here points into the type definitions
// after construction.
struct granny_mesh_deformer
{
    granny_deformation_type deformation = GrannyDeformPosition;
    int32_t sourceStride = 0;
    int32_t targetStride = 0;
    // Source slots of the channels to be moved. A channel the deformation type leaves out, or one
    // the source lacks, stays an empty Slot.
    Slot channels[CHANNEL_COUNT];
    Slot boneIndices;
    Slot boneWeights;
    int32_t targetCount = 0;
    TargetMember targets[MAX_MESH_MEMBERS];
};

namespace {

// The fraction bits of a member: its first extra field.
Slot Locate(const granny_data_type_definition* type, const char* name, int32_t* strideOut)
{
    // The walk adds up member sizes, so each member's offset is the sum of the sizes before it:
    // after a Position of three 4-byte floats the next member lies at 12. A null type gives an
    // empty slot and a stride of 0.
    Slot found;
    int32_t offset = 0;
    for (int i = 0; type != nullptr && i < MAX_MESH_MEMBERS && GrannyGetMemberType(type) != GrannyEndMember; ++i, ++type)
    {
        // The first member of the name wins, since a found slot has an offset of 0 or more. The
        // loop still runs on after a match, because the stride needs the sizes of the members that
        // follow.
        if (found.offset < 0 && name != nullptr && std::strcmp(GrannyGetMemberName(type), name) == 0)
            found = Slot{offset, GrannyGetMemberType(type), GrannyGetMemberArrayWidth(type), GrannyGetMemberExtra(type, 0)};
        offset += GrannyGetMemberTypeSize(type);
    }
    if (strideOut != nullptr)
        *strideOut = offset;
    return found;
}

float ScaleOf(int32_t fraction)
{
    // A fraction of 8 gives 256, so a stored 384 reads as 1.5. Zero, negative and 31 or larger
    // give 1, which leaves the integer unscaled and keeps the shift within the width of the type.
    return fraction > 0 && fraction < 31 ? static_cast<float>(1u << fraction) : 1.0f;
}

float ReadComponent(const Slot& slot, const unsigned char* vertex, int k)
{
    const unsigned char* at = vertex + slot.offset;
    // The scale applies to the plain integer types alone. Floats are returned as they are, and the
    // normalised types divide by their own maximum, so a byte of 255 becomes 1.0 whatever the
    // fraction says.
    const float scale = ScaleOf(slot.fraction);
    switch (slot.type)
    {
    case GrannyReal32Member: return F32(at + 4 * k);
    case GrannyInt8Member: return static_cast<int8_t>(at[k]) / scale;
    case GrannyUInt8Member: return at[k] / scale;
    case GrannyNormalUInt8Member: return at[k] / 255.0f;
    case GrannyInt16Member: return static_cast<int16_t>(U16(at + 2 * k)) / scale;
    case GrannyUInt16Member: return U16(at + 2 * k) / scale;
    case GrannyNormalUInt16Member: return U16(at + 2 * k) / 65535.0f;
    case GrannyInt32Member: return static_cast<float>(S32(at + 4 * k)) / scale;
    case GrannyUInt32Member: return static_cast<float>(U32(at + 4 * k)) / scale;
    default: return 0.0f;
    }
}

// Must run before the integer casts in WriteComponent: converting a floating value outside the
// range of the integer type is undefined in C++.
double Limit(double value, double low, double high)
{
    // Only NaN differs from itself. It passes both range comparisons below unchanged, so it has to
    // be caught here.
    if (!(value == value))
        return 0.0;
    return value < low ? low : (value > high ? high : value);
}

void WriteComponent(const Slot& slot, unsigned char* vertex, int k, float value)
{
    unsigned char* at = vertex + slot.offset;
    // Done in double because a float can't hold every 32-bit integer, such as 2147483647.
    // nearbyint follows the current rounding mode, by default to nearest with ties to even: 1.5
    // with 8 fraction bits is stored as 384, and a scaled 2.5 becomes 2.
    const double scaled = std::nearbyint(static_cast<double>(value) * ScaleOf(slot.fraction));
    switch (slot.type)
    {
    case GrannyReal32Member: PutF32(at + 4 * k, value); break;
    case GrannyInt8Member: at[k] = static_cast<unsigned char>(static_cast<int8_t>(Limit(scaled, -128, 127))); break;
    case GrannyUInt8Member: at[k] = static_cast<unsigned char>(Limit(scaled, 0, 255)); break;
    // The normalised types ignore the fraction and work from the unscaled value: 0.5 times 255 is
    // 127.5, which rounds to the even 128, and a value above 1.0 is held at 255.
    case GrannyNormalUInt8Member: at[k] = static_cast<unsigned char>(Limit(std::nearbyint(value * 255.0), 0, 255)); break;
    case GrannyInt16Member:
        PutU16(at + 2 * k, static_cast<uint16_t>(static_cast<int16_t>(Limit(scaled, -32768, 32767))));
        break;
    case GrannyUInt16Member: PutU16(at + 2 * k, static_cast<uint16_t>(Limit(scaled, 0, 65535))); break;
    case GrannyNormalUInt16Member:
        PutU16(at + 2 * k, static_cast<uint16_t>(Limit(std::nearbyint(value * 65535.0), 0, 65535)));
        break;
    case GrannyInt32Member:
        PutU32(at + 4 * k, static_cast<uint32_t>(static_cast<int32_t>(Limit(scaled, -2147483648.0, 2147483647.0))));
        break;
    case GrannyUInt32Member: PutU32(at + 4 * k, static_cast<uint32_t>(Limit(scaled, 0, 4294967295.0))); break;
    default: break;
    }
}

// Integer components (bone indices and weights) as stored.
int32_t ReadInteger(const Slot& slot, const unsigned char* vertex, int k)
{
    // Neither fraction nor normalisation is applied, unlike in ReadComponent: a weight byte of 255
    // comes back as 255, and the deformer does the division itself.
    const unsigned char* at = vertex + slot.offset;
    switch (slot.type)
    {
    case GrannyInt8Member: return static_cast<int8_t>(at[k]);
    case GrannyUInt8Member:
    case GrannyNormalUInt8Member: return at[k];
    case GrannyInt16Member: return static_cast<int16_t>(U16(at + 2 * k));
    case GrannyUInt16Member:
    case GrannyNormalUInt16Member: return U16(at + 2 * k);
    case GrannyInt32Member:
    case GrannyUInt32Member: return S32(at + 4 * k);
    default: return 0;
    }
}

// Four colour bytes into one 32-bit member keep their order: the stored
// word reads R, G, B, A from its high byte down, as the pipe takes a colour.
bool IsPackedColour(const Slot& source, const Slot& target)
{
    // GrannyDeformVertices copies such a pair as four raw bytes. Going through the components
    // instead would turn only the first byte into a number and drop the other three.
    return (source.type == GrannyUInt8Member || source.type == GrannyNormalUInt8Member) && source.width == 4 &&
           target.type == GrannyUInt32Member && target.width == 1;
}

// Size of one component, not of the whole member; the caller multiplies by the width. Types not
// named here count as four bytes, which covers the 32-bit floats and integers.
size_t ComponentBytes(granny_member_type type)
{
    switch (type)
    {
    case GrannyInt8Member:
    case GrannyUInt8Member:
    case GrannyNormalUInt8Member: return 1;
    case GrannyInt16Member:
    case GrannyUInt16Member:
    case GrannyNormalUInt16Member: return 2;
    default: return 4;
    }
}

// Guards the component readers and writers, which add the offset to a vertex pointer without
// checking it.
bool Numeric(const Slot& slot) { return slot.offset >= 0 && slot.type != GrannyStringMember && slot.width > 0; }

// The deformed channels are the first ones in Channel order: 2 means Position and Normal. The
// default of 1 makes an unlisted type deform the position alone.
int ChannelCount(granny_deformation_type deformation)
{
    switch (deformation)
    {
    case GrannyDeformPositionNormal: return 2;
    case GrannyDeformPositionNormalTangent: return 3;
    case GrannyDeformPositionNormalTangentBinormal: return 4;
    default: return 1;
    }
}

} // namespace

// ---- Bindings.

granny_mesh_binding* GrannyNewMeshBinding(const granny_mesh* mesh, const granny_skeleton*,
                                          const granny_skeleton* toSkeleton)
{
    // The skeleton being bound from is unnamed in the parameters because it has no part in the
    // result; only the mesh's bone names and the target skeleton decide it.
    if (mesh == nullptr || toSkeleton == nullptr)
        return nullptr;
    auto* binding = New<granny_mesh_binding>();
    if (binding == nullptr)
        return nullptr;
    const int32_t count = GrannyGetMeshBoneBindingCount(mesh);
    if (count > 0)
    {
        binding->boneIndices = static_cast<int32_t*>(Alloc(sizeof(int32_t) * count));
        if (binding->boneIndices == nullptr)
        {
            Delete(binding);
            return nullptr;
        }
        const int32_t bones = GrannyGetSkeletonBoneCount(toSkeleton);
        for (int32_t i = 0; i < count; ++i)
        {
            // Stays -1 when the binding has no name or no bone carries it. GrannyDeformVertices
            // treats a negative entry as the identity matrix.
            binding->boneIndices[i] = -1;
            const char* name = GrannyGetMeshBoneBindingName(mesh, i);
            for (int32_t b = 0; name != nullptr && b < bones; ++b)
            {
                const char* bone = GrannyGetBoneName(toSkeleton, b);
                // Names are compared exactly, case included, and the first matching bone ends the
                // search.
                if (bone != nullptr && std::strcmp(bone, name) == 0)
                {
                    binding->boneIndices[i] = b;
                    break;
                }
            }
        }
        // Set only after the whole array is filled, so the count and the array agree.
        binding->count = count;
    }
    Count(Counter::Bindings, 1);
    return binding;
}

// Accepts null. The counter moves only for a real binding, matching the one step up in
// GrannyNewMeshBinding.
void GrannyFreeMeshBinding(granny_mesh_binding* binding)
{
    if (binding == nullptr)
        return;
    Free(binding->boneIndices);
    Delete(binding);
    Count(Counter::Bindings, -1);
}

granny_int32 GrannyGetMeshBindingBoneCount(const granny_mesh_binding* binding)
{
    return binding != nullptr ? binding->count : 0;
}
const granny_int32* GrannyGetMeshBindingFromBoneIndices(const granny_mesh_binding* binding)
{
    return binding != nullptr ? binding->boneIndices : nullptr;
}
// Returns the same array as GrannyGetMeshBindingFromBoneIndices. The binding owns it, so it ends
// with GrannyFreeMeshBinding.
const granny_int32* GrannyGetMeshBindingToBoneIndices(const granny_mesh_binding* binding)
{
    return binding != nullptr ? binding->boneIndices : nullptr;
}

// ---- Deformer.

granny_mesh_deformer* GrannyNewMeshDeformer(const granny_data_type_definition* sourceType,
                                            const granny_data_type_definition* targetType,
                                            granny_deformation_type deformation, granny_deformer_tail_flags)
{
    int32_t sourceStride = 0, targetStride = 0;
    const Slot sourcePosition = Locate(sourceType, "Position", &sourceStride);
    const Slot targetPosition = Locate(targetType, "Position", &targetStride);
    // Checked before allocating. Position has to exist on both sides with at least three
    // components, because the channel code reads and writes components 0 to 2 without looking at
    // the width again.
    if (!Numeric(sourcePosition) || sourcePosition.width < 3 || !Numeric(targetPosition) || targetPosition.width < 3)
    {
        Log(GrannyErrorLogMessage, GrannyMeshLogMessage, "Deformer types need a Position of 3 numbers");
        return nullptr;
    }
    auto* deformer = New<granny_mesh_deformer>();
    if (deformer == nullptr)
        return nullptr;
    deformer->deformation = deformation;
    deformer->sourceStride = sourceStride;
    deformer->targetStride = targetStride;
    const int deformed = ChannelCount(deformation);
    for (int c = 0; c < CHANNEL_COUNT; ++c)
    {
        const Slot slot = Locate(sourceType, CHANNEL_NAMES[c], nullptr);
        // With GrannyDeformPositionNormal, ChannelCount gives 2, so Tangent (index 2) gets an
        // empty Slot here. A Tangent in the target is then copied from the source by name,
        // unmoved.
        deformer->channels[c] = Numeric(slot) && slot.width >= 3 && c < deformed ? slot : Slot{};
    }
    deformer->boneIndices = Locate(sourceType, "BoneIndices", nullptr);
    deformer->boneWeights = Locate(sourceType, "BoneWeights", nullptr);
    int32_t offset = 0;
    const granny_data_type_definition* member = targetType;
    // Uses the same member limit as Locate, which also keeps targetCount within the targets array.
    for (int i = 0; i < MAX_MESH_MEMBERS && GrannyGetMemberType(member) != GrannyEndMember; ++i, ++member)
    {
        TargetMember& target = deformer->targets[deformer->targetCount++];
        target.slot = Slot{offset, GrannyGetMemberType(member), GrannyGetMemberArrayWidth(member),
                           GrannyGetMemberExtra(member, 0)};
        offset += GrannyGetMemberTypeSize(member);
        // A target member joins a channel only if the source side was accepted above and it has
        // room for three numbers itself; otherwise it falls through to the search by name.
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            if (std::strcmp(GrannyGetMemberName(member), CHANNEL_NAMES[c]) == 0 && deformer->channels[c].offset >= 0 &&
                Numeric(target.slot) && target.slot.width >= 3)
                target.channel = c;
        if (target.channel == CHANNEL_NONE)
        {
            const Slot source = Locate(sourceType, GrannyGetMemberName(member), nullptr);
            // When either side isn't numeric, the source stays empty and the components of the
            // target are written as zero.
            if (Numeric(source) && Numeric(target.slot))
                target.source = source;
        }
    }
    Count(Counter::Deformers, 1);
    return deformer;
}

void GrannyFreeMeshDeformer(granny_mesh_deformer* deformer)
{
    if (deformer == nullptr)
        return;
    Delete(deformer);
    Count(Counter::Deformers, -1);
}

granny_deformation_type GrannyGetMeshDeformerType(const granny_mesh_deformer* deformer)
{
    return deformer != nullptr ? deformer->deformation : GrannyDeformPosition;
}

namespace {

// Components 0..count - 1 as ReadInteger reads them, bytes (the usual
// indices and weights) without a choice of type a component.
[[gnu::always_inline]] inline void ReadIntegers(const Slot& slot, const unsigned char* vertex, int count, int32_t* out)
{
    const unsigned char* at = vertex + slot.offset;
    // The type is tested once outside the loop, so byte members, signed ones excepted, read
    // without a switch for each component. Other types go through ReadInteger and give the same
    // values it would.
    if (slot.type == GrannyUInt8Member || slot.type == GrannyNormalUInt8Member)
        for (int k = 0; k < count; ++k)
            out[k] = at[k];
    else
        for (int k = 0; k < count; ++k)
            out[k] = ReadInteger(slot, vertex, k);
}

// A row of the blended matrix: its four elements worked out side by side,
// each lane with its own element's products and sums in the scalar order.
typedef float Row4 __attribute__((vector_size(16)));

Row4 LoadRow(const float* m)
{
    // memcpy lets the source be any float array; loading through a Row4 pointer would demand
    // 16-byte alignment, which the caller's matrix buffer needn't have.
    Row4 row;
    std::memcpy(&row, m, sizeof row);
    return row;
}

// A vertex's influences blended into one matrix, row by row: for each
// element, the weighted elements of the influences added in order.
struct Blended
{
    Row4 rows[4];

    // Element e in row-major order, as in a flat 16-float matrix: 13 is row 3, column 1, the y
    // part of the translation.
    float operator[](int e) const { return rows[e / 4][e % 4]; }
};

// Three floats of a channel moved by the blended matrix, as the general
// path reads, works out and writes them (the same products and sums in the
// same order, three lanes at once; a float is written as it is).
void DeformReals(const unsigned char* from, unsigned char* to, bool position, const Blended& blended)
{
    const float x = F32(from), y = F32(from + 4), z = F32(from + 8);
    // Vertices are row vectors, so the translation sits in row 3. A w of 1 adds it to positions; 0
    // keeps directions such as normals free of it.
    const float w = position ? 1.0f : 0.0f;
    const Row4 moved = x * blended.rows[0] + y * blended.rows[1] + z * blended.rows[2] + w * blended.rows[3];
    // The fourth lane is dropped. Just 12 bytes are written, which is why GrannyDeformVertices
    // sends only targets exactly three wide this way.
    for (int k = 0; k < 3; ++k)
        PutF32(to + 4 * k, moved[k]);
}

} // namespace

void GrannyDeformVertices(const granny_mesh_deformer* deformer, const granny_int32* matrixIndices,
                          granny_int32 bindingCount, const granny_real32* matrixBuffer, granny_int32 vertexCount,
                          const void* sourceVertices, void* targetVertices)
{
    // The source and target buffers must not overlap: members of a vertex are written while others
    // are still to be read, and memcpy needs separate ranges. matrixIndices may be null, in which
    // case each influence uses the identity.
    if (deformer == nullptr || matrixBuffer == nullptr || sourceVertices == nullptr || targetVertices == nullptr)
        return;
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const auto* source = static_cast<const unsigned char*>(sourceVertices);
    auto* target = static_cast<unsigned char*>(targetVertices);
    // How each target member is filled, worked out once for all the
    // vertices: three floats moved by the matrix, the source's bytes as
    // they are, or component by component.
    enum Way : uint8_t
    {
        kReals,
        kCopy,
        kComponents,
    };
    Way ways[MAX_MESH_MEMBERS];
    size_t copyBytes[MAX_MESH_MEMBERS] = {};
    for (int t = 0; t < deformer->targetCount; ++t)
    {
        const TargetMember& member = deformer->targets[t];
        // The general way is the fallback; the tests below only replace it where a shortcut gives
        // the same result.
        ways[t] = kComponents;
        if (member.channel != CHANNEL_NONE)
        {
            const Slot& from = deformer->channels[member.channel];
            // The source may be wider than three, since only its first three floats are read. A
            // four-wide target needs the general path, which also fills the component after z.
            if (from.type == GrannyReal32Member && member.slot.type == GrannyReal32Member && member.slot.width == 3)
                ways[t] = kReals;
        }
        else if (member.source.offset >= 0 &&
                 ((member.source.type == member.slot.type && member.source.width == member.slot.width &&
                   member.source.fraction == member.slot.fraction) ||
                  IsPackedColour(member.source, member.slot)))
        {
            ways[t] = kCopy;
            // For packed colours the target is one 32-bit member, so this is 1 * 4 = 4 bytes, the
            // same as the four source bytes.
            copyBytes[t] = static_cast<size_t>(member.slot.width) * ComponentBytes(member.slot.type);
        }
    }
    for (int32_t v = 0; v < vertexCount; ++v)
    {
        // Widened to size_t before multiplying, so the byte offset isn't computed in 32-bit int.
        const unsigned char* in = source + static_cast<size_t>(v) * deformer->sourceStride;
        unsigned char* out = target + static_cast<size_t>(v) * deformer->targetStride;
        // The blended matrix of the vertex's influences.
        int32_t indices[MAX_INFLUENCES] = {0, 0, 0, 0};
        // The defaults give the first influence full weight. They hold when the source has no
        // weights, and without bone indices the vertex follows entry 0 of the binding.
        int32_t weights[MAX_INFLUENCES] = {255, 0, 0, 0};
        if (deformer->boneIndices.offset >= 0)
        {
            const int n = deformer->boneIndices.width < MAX_INFLUENCES ? deformer->boneIndices.width : MAX_INFLUENCES;
            ReadIntegers(deformer->boneIndices, in, n, indices);
            if (deformer->boneWeights.offset >= 0)
            {
                // No more weights are read than there are indices, so a weight can't pair with a
                // bone index that wasn't stored.
                const int m = deformer->boneWeights.width < n ? deformer->boneWeights.width : n;
                // Clears the default 255 first; weights the source doesn't store then count as
                // zero.
                for (int k = 0; k < MAX_INFLUENCES; ++k)
                    weights[k] = 0;
                ReadIntegers(deformer->boneWeights, in, m, weights);
            }
        }
        // Must start at zero, since the influences are summed into it.
        Blended blended{};
        for (int k = 0; k < MAX_INFLUENCES; ++k)
        {
            if (weights[k] <= 0)
                continue;
            const float* m = identity;
            // An index outside the binding, or one bound to -1, falls back to the identity, so
            // that share of the vertex stays where it is. The matrix index itself has no upper
            // check: matrixBuffer must hold 16 floats for each index the binding can give.
            if (indices[k] >= 0 && indices[k] < bindingCount && matrixIndices != nullptr && matrixIndices[indices[k]] >= 0)
                m = matrixBuffer + 16 * matrixIndices[indices[k]];
            // Weights count in 255ths and aren't normalised again: 128 and 127 give about 0.502
            // and 0.498, which sum to 1. Other sums scale the result.
            const float w = weights[k] / 255.0f;
            for (int r = 0; r < 4; ++r)
                blended.rows[r] += w * LoadRow(m + 4 * r);
        }
        for (int t = 0; t < deformer->targetCount; ++t)
        {
            const TargetMember& member = deformer->targets[t];
            if (ways[t] == kReals)
            {
                const Slot& from = deformer->channels[member.channel];
                DeformReals(in + from.offset, out + member.slot.offset, member.channel == CHANNEL_POSITION, blended);
            }
            else if (ways[t] == kCopy)
            {
                const unsigned char* from = in + member.source.offset;
                unsigned char* to = out + member.slot.offset;
                // The usual sizes copied as words, not through the library.
                switch (copyBytes[t])
                {
                case 4: std::memcpy(to, from, 4); break;
                case 8: std::memcpy(to, from, 8); break;
                case 12: std::memcpy(to, from, 12); break;
                case 16: std::memcpy(to, from, 16); break;
                default: std::memcpy(to, from, copyBytes[t]); break;
                }
            }
            else if (member.channel != CHANNEL_NONE)
            {
                const Slot& from = deformer->channels[member.channel];
                const float x = ReadComponent(from, in, 0), y = ReadComponent(from, in, 1), z = ReadComponent(from, in, 2);
                const float w = member.channel == CHANNEL_POSITION ? 1.0f : 0.0f;
                // The same row-vector product as DeformReals, with conversion on both ends. x, y
                // and z were read beforehand, so all three outputs use the undeformed values.
                for (int k = 0; k < 3; ++k)
                    WriteComponent(member.slot, out, k,
                                   x * blended[k] + y * blended[4 + k] + z * blended[8 + k] + w * blended[12 + k]);
                // Components after z aren't moved by the matrix. They're carried over where the
                // source has them; a four-wide target fed from a three-wide source gets 0 in the
                // last.
                for (int k = 3; k < member.slot.width; ++k)
                    WriteComponent(member.slot, out, k, k < from.width ? ReadComponent(from, in, k) : 0.0f);
            }
            else
            {
                // Converts between differing numeric types or widths. A two-wide source feeding a
                // three-wide target fills components 0 and 1 and writes 0 to the third.
                for (int k = 0; k < member.slot.width; ++k)
                    WriteComponent(member.slot, out, k,
                                   member.source.offset >= 0 && k < member.source.width
                                       ? ReadComponent(member.source, in, k)
                                       : 0.0f);
            }
        }
    }
}
