// Sectioned files, memory images, the check of their content and the
// accessors of file content.
#include "Console/Kits/Animation/AnimationKitInternal.h"

#include <cmath>
#include <set>

using namespace AnimationKit;
namespace L = GrannyLayout;

namespace {

// Upper limit, 16,777,216, for array, vertex and index counts read from content. Byte sizes are
// still computed in 64 bits, because a count within the limit times a large record size can pass
// 32 bits.
constexpr uint32_t MAX_ARRAY_COUNT = 1u << 24;
// Counts the end member too, so a list can hold at most 255 real members before its end.
constexpr uint32_t MAX_MEMBERS = 256;
// Together with MAX_MEMBERS this keeps the object size that Members adds up far below the 32-bit
// limit.
constexpr int32_t MAX_MEMBER_WIDTH = 64;

// Walks content from the file info down through its references and stops at the first fault, which
// it logs; every caller passes the false straight up. The accessors at the end of the file read
// the same byte offsets without repeating these checks, so a change of layout has to be made in
// both places. One Checker serves one run, since `seen` is never cleared.
class Checker
{
public:
    explicit Checker(const Space* space_) : space(space_) {}

    // The magic is tested first because every later offset is meaningless if the root is not a
    // file info. The seven {count, ref} arrays then follow one another, 8 bytes apart, from
    // FILE_INFO_ARRAYS.
    bool FileInfo(const unsigned char* info)
    {
        if (U32(info) != GRANNY_IMAGE_MAGIC)
            return Fail("the content does not start with the file info");
        if (!String(U32(info + 4)))
            return false;
        // The order here is the order of the arrays in the file info, and the kind numbers passed
        // to InfoArray index the same order: 0 is textures, 4 is meshes, 6 is animations.
        bool (Checker::*const kinds[7])(uint32_t) = {&Checker::Texture, &Checker::Material, &Checker::Skeleton,
                                                      &Checker::VertexData, &Checker::Mesh, &Checker::Model,
                                                      &Checker::Animation};
        for (int i = 0; i < 7; ++i)
            if (!RefArray(info + L::FILE_INFO_ARRAYS + 8 * i, kinds[i]))
                return false;
        return true;
    }

private:
    // Returns false so that a check can log and refuse in one return statement.
    bool Fail(const char* what)
    {
        Log(GrannyErrorLogMessage, GrannyFileReadingLogMessage, "Damaged content: %s", what);
        return false;
    }

    // Whether the record was checked already as this kind (shared records,
    // cycles of materials).
    bool Seen(uint32_t ref, int kind)
    {
        // insert reports false in `second` when the key was already there, so the first call for a
        // record answers false and marks it. The kind sits in the upper 32 bits: reference 0x40 as
        // kind 2 gives the key 0x200000040. The same bytes reached as another kind are therefore
        // checked again under that kind's rules.
        return !seen.insert((static_cast<uint64_t>(kind) << 32) | ref).second;
    }

    // Resolves a reference to `bytes` readable bytes, or null. It takes 64 bits so that callers
    // can multiply count by size without wrapping; a size that does not fit 32 bits is refused
    // before the narrowing cast. It logs nothing, so the caller names the fault.
    const unsigned char* Need(uint32_t ref, uint64_t bytes)
    {
        if (bytes > 0xFFFFFFFFull)
            return nullptr;
        return Resolve(space, ref, static_cast<uint32_t>(bytes));
    }

    // Accepts a null reference as an absent string. Otherwise the terminating zero must be found
    // in the same segment the string starts in, so a later strcmp or strlen cannot run off the end
    // of that segment.
    bool String(uint32_t ref)
    {
        if (ref == 0)
            return true;
        for (int32_t i = 0; i < space->count; ++i)
        {
            const Segment& s = space->segments[i];
            // Testing ref >= base first keeps the unsigned subtraction from wrapping. With base
            // 100 and size 50, references 100 to 149 match. A segment whose data is not loaded is
            // passed over, and the string then counts as outside.
            if (ref >= s.base && ref - s.base < s.size && s.data != nullptr)
            {
                const uint32_t at = ref - s.base;
                if (std::memchr(s.data + at, 0, s.size - at) != nullptr)
                    return true;
                return Fail("a string runs past its buffer");
            }
        }
        return Fail("a string lies outside the buffer");
    }

    // {count, ref} of records of `size` bytes; null for an empty array.
    bool Array(const unsigned char* field, uint32_t size, const unsigned char*& records, uint32_t& count)
    {
        count = U32(field);
        const uint32_t ref = U32(field + 4);
        records = nullptr;
        // Either half being zero means an empty array. The count is forced to 0 so that a caller's
        // loop does not run over null records; CountOf likewise reports 0 for a null reference.
        if (count == 0 || ref == 0)
        {
            count = 0;
            return true;
        }
        if (count > MAX_ARRAY_COUNT)
            return Fail("an array count is too large");
        records = Need(ref, static_cast<uint64_t>(count) * size);
        return records != nullptr || Fail("an array lies outside the buffer");
    }

    // Runs one check over an array of 4-byte references. Null entries pass, because the record
    // checks accept reference 0.
    bool RefArray(const unsigned char* field, bool (Checker::*kind)(uint32_t))
    {
        const unsigned char* refs;
        uint32_t count;
        if (!Array(field, 4, refs, count))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!(this->*kind)(U32(refs + 4 * i)))
                return false;
        return true;
    }

    // Has three outcomes: false for a bad reference, true with a record to check, and true with
    // null when there is nothing more to do. Null covers both an absent record and one seen
    // before, so callers must test for it before reading.
    bool Record(uint32_t ref, uint32_t size, int kind, const unsigned char*& record)
    {
        record = nullptr;
        // The record is marked before its content is read, which is what ends a cycle: a material
        // whose map leads back to itself finds itself seen and returns. A seen record cannot be
        // one that failed, since the first failure ends the whole run.
        if (ref == 0 || Seen(ref, kind))
            return true;
        record = Need(ref, size);
        return record != nullptr || Fail("a reference points outside the buffer");
    }

    // Also called from Material, so a texture that is listed in the file info and used by
    // materials is read once.
    bool Texture(uint32_t ref)
    {
        const unsigned char* r;
        if (!Record(ref, L::TEXTURE_SIZE, 1, r))
            return false;
        return r == nullptr || String(U32(r));
    }

    // Walks a member list up to its end member, adding up the size of one object and noting
    // whether it holds strings. Material and VertexData use the size to bound the data that the
    // list describes. A null list is accepted and gives size 0.
    bool Members(uint32_t ref, uint32_t* objectSize, bool* hasStrings)
    {
        *objectSize = 0;
        *hasStrings = false;
        if (ref == 0)
            return true;
        for (uint32_t i = 0; i < MAX_MEMBERS; ++i)
        {
            const unsigned char* m = Need(ref + i * L::MEMBER_SIZE, L::MEMBER_SIZE);
            // The second test catches the 32-bit sum wrapping round to a low address, where the
            // bytes might resolve but would not belong to this list.
            if (m == nullptr || ref + i * L::MEMBER_SIZE < ref)
                return Fail("a member list runs past its buffer");
            const auto* member = reinterpret_cast<const granny_data_type_definition*>(m);
            const uint32_t type = U32(member->typeBytes);
            if (type >= GrannyMemberTypeCount)
                return Fail("a member has an unknown type");
            // The name is a fixed-size field, so its terminator must lie inside it. The end member
            // has to pass this test as well, since it comes before the test for the end.
            if (std::memchr(member->name, 0, sizeof member->name) == nullptr)
                return Fail("a member name has no end");
            if (type == GrannyEndMember)
                return true;
            // The width and size helpers are called after the type is known to be in range and not
            // the end member.
            const int32_t width = GrannyGetMemberArrayWidth(member);
            if (width < 1 || width > MAX_MEMBER_WIDTH)
                return Fail("a member has a bad array width");
            *objectSize += static_cast<uint32_t>(GrannyGetMemberTypeSize(member));
            *hasStrings = *hasStrings || type == GrannyStringMember;
        }
        return Fail("a member list has no end");
    }

    // Checks the name, the maps with the materials they lead to, the texture, and then the
    // extended data described by a member list. Maps lead back into this method, and Record is
    // what stops the recursion on shared or circular materials.
    bool Material(uint32_t ref)
    {
        const unsigned char* r;
        if (!Record(ref, L::MATERIAL_SIZE, 2, r))
            return false;
        if (r == nullptr)
            return true;
        if (!String(U32(r)))
            return false;
        const unsigned char* maps;
        uint32_t count;
        if (!Array(r + 4, L::MATERIAL_MAP_SIZE, maps, count))
            return false;
        // A map is a usage string followed by a material reference, 8 bytes in all.
        for (uint32_t i = 0; i < count; ++i)
            if (!String(U32(maps + 8 * i)) || !Material(U32(maps + 8 * i + 4)))
                return false;
        if (!Texture(U32(r + 12)))
            return false;
        uint32_t objectSize;
        bool hasStrings;
        const uint32_t typeRef = U32(r + 16);
        const uint32_t objectRef = U32(r + 20);
        if (!Members(typeRef, &objectSize, &hasStrings))
            return false;
        // A type without an object, or an object without a type, is accepted; there is no data to
        // measure then.
        if (typeRef == 0 || objectRef == 0)
            return true;
        const unsigned char* object = Need(objectRef, objectSize);
        if (object == nullptr)
            return Fail("extended data runs past its buffer");
        // The object was measured as a block above; string members are references in their own
        // right and need a check each. The second walk over the list can do without a limit
        // because Members has already found its end.
        if (hasStrings)
        {
            const auto* member = reinterpret_cast<const granny_data_type_definition*>(Need(typeRef, L::MEMBER_SIZE));
            for (const unsigned char* at = object; GrannyGetMemberType(member) != GrannyEndMember; ++member)
            {
                // A string member with an array width holds that many 4-byte references side by
                // side, so width 3 means strings at offsets 0, 4 and 8 from the member.
                if (GrannyGetMemberType(member) == GrannyStringMember)
                    for (int32_t k = 0; k < GrannyGetMemberArrayWidth(member); ++k)
                        if (!String(U32(at + 4 * k)))
                            return false;
                // Moves on by the whole member, array width included, to stay in step with the
                // list. If the first member takes 12 bytes, the second is read at object + 12.
                at += GrannyGetMemberTypeSize(member);
            }
        }
        return true;
    }

    bool Skeleton(uint32_t ref)
    {
        const unsigned char* r;
        if (!Record(ref, L::SKELETON_SIZE, 3, r))
            return false;
        if (r == nullptr)
            return true;
        const unsigned char* bones;
        uint32_t count;
        if (!String(U32(r)) || !Array(r + 4, L::BONE_SIZE, bones, count))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            const unsigned char* bone = bones + i * L::BONE_SIZE;
            const int32_t parent = S32(bone + L::BONE_PARENT);
            if (!String(U32(bone)))
                return false;
            // A parent must have a lower index than its child, or be -1 for a root. Bone 3 may
            // have -1, 0, 1 or 2, and bone 0 can only be a root. This rules out cycles and lets a
            // single pass in index order find every parent done before its children.
            if (parent < -1 || parent >= static_cast<int32_t>(i))
                return Fail("a bone's parent does not come before it");
        }
        return true;
    }

    // The stride comes from the member list, so the vertex block can be measured only after the
    // list has passed.
    bool VertexData(uint32_t ref)
    {
        const unsigned char* r;
        if (!Record(ref, L::VERTEX_DATA_SIZE, 4, r))
            return false;
        if (r == nullptr)
            return true;
        uint32_t stride;
        bool hasStrings;
        if (!Members(U32(r), &stride, &hasStrings))
            return false;
        // Strings in vertices would need a check per vertex, so a vertex type that has them is
        // refused as a whole.
        if (hasStrings)
            return Fail("vertices hold strings");
        const uint32_t count = U32(r + 4);
        if (count > MAX_ARRAY_COUNT)
            return Fail("a vertex count is too large");
        // Without a type or without data there is nothing to measure. With both, the product is
        // taken in 64 bits: 1,000 vertices of 32 bytes need 32,000 readable bytes.
        if (U32(r + 8) != 0 && U32(r) != 0 && Need(U32(r + 8), static_cast<uint64_t>(count) * stride) == nullptr)
            return Fail("vertices run past their buffer");
        return true;
    }

    // Checks what the mesh refers to first, then its own index data: index width, index block,
    // triangle groups, and last every index against the vertex count. The later steps depend on
    // the width and count tests before them.
    bool Mesh(uint32_t ref)
    {
        const unsigned char* r;
        if (!Record(ref, L::MESH_SIZE, 5, r))
            return false;
        if (r == nullptr)
            return true;
        if (!String(U32(r)) || !VertexData(U32(r + 4)) || !RefArray(r + 8, &Checker::Material))
            return false;
        const unsigned char* bindings;
        uint32_t count;
        if (!Array(r + 16, L::BONE_BINDING_SIZE, bindings, count))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!String(U32(bindings + i * L::BONE_BINDING_SIZE)))
                return false;
        const uint32_t bytesPerIndex = U32(r + 24);
        // Checked before the width is used as a factor and before the index loop, which treats any
        // width other than 1 or 2 as 4.
        if (bytesPerIndex != 1 && bytesPerIndex != 2 && bytesPerIndex != 4)
            return Fail("indices are not 1, 2 or 4 bytes");
        // At most 2^24 indices of 4 bytes make 2^26 bytes, which is why GrannyGetMeshIndices can
        // multiply in 32 bits.
        const uint32_t indexCount = U32(r + 28);
        if (indexCount > MAX_ARRAY_COUNT)
            return Fail("an index count is too large");
        const unsigned char* indices = nullptr;
        if (U32(r + 32) != 0)
        {
            indices = Need(U32(r + 32), static_cast<uint64_t>(indexCount) * bytesPerIndex);
            if (indices == nullptr)
                return Fail("indices run past their buffer");
        }
        const unsigned char* groups;
        if (!Array(r + 36, L::TRIANGLE_GROUP_SIZE, groups, count))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            const int32_t first = S32(groups + 12 * i + 4);
            const int32_t triangles = S32(groups + 12 * i + 8);
            // Groups count in triangles, so their end is multiplied by 3 to compare with indices:
            // first 2 with 4 triangles needs (2 + 4) * 3 = 18 indices. The sum is widened to 64
            // bits because two large int32 values would overflow.
            if (first < 0 || triangles < 0 ||
                (static_cast<int64_t>(first) + triangles) * 3 > static_cast<int64_t>(indexCount))
                return Fail("a triangle group lies outside the indices");
        }
        // Indices stay inside the vertices (when both are there).
        const unsigned char* vertexData = Need(U32(r + 4), L::VERTEX_DATA_SIZE);
        // The vertex data is resolved again here because VertexData returns no record, and it may
        // have been seen through another mesh.
        if (indices != nullptr && vertexData != nullptr && U32(vertexData + 8) != 0 && U32(vertexData) != 0)
        {
            const uint32_t vertexCount = U32(vertexData + 4);
            for (uint32_t i = 0; i < indexCount; ++i)
            {
                const unsigned char* at = indices + i * bytesPerIndex;
                const uint32_t index = bytesPerIndex == 1 ? *at : bytesPerIndex == 2 ? U16(at) : U32(at);
                // With 24 vertices the highest index allowed is 23. This lets code that draws or
                // skins the mesh use an index without testing it.
                if (index >= vertexCount)
                    return Fail("an index lies past the vertices");
            }
        }
        return true;
    }

    bool Model(uint32_t ref)
    {
        const unsigned char* r;
        if (!Record(ref, L::MODEL_SIZE, 6, r))
            return false;
        if (r == nullptr)
            return true;
        // The 68 bytes between the skeleton reference at 4 and the mesh array at 76 hold the
        // initial placement, which is plain numbers and is not examined here.
        return String(U32(r)) && Skeleton(U32(r + 4)) && RefArray(r + 76, &Checker::Mesh);
    }

    // Each key record starts with its time as a float, whatever kind of key it is, so one method
    // serves all three key arrays with different record sizes.
    bool Keys(const unsigned char* field, uint32_t size)
    {
        const unsigned char* keys;
        uint32_t count;
        if (!Array(field, size, keys, count))
            return false;
        // Starts below any finite time so that the first key passes, even with a negative time.
        float last = -INFINITY;
        for (uint32_t i = 0; i < count; ++i)
        {
            const float t = F32(keys + i * size);
            // The finite test is needed for NaN, since NaN < last is false and would slip through.
            // Equal times are allowed: 0, 0.5, 0.5, 1 passes, while 0, 0.5, 0.4 is refused.
            if (!std::isfinite(t) || t < last)
                return Fail("key times do not rise");
            last = t;
        }
        return true;
    }

    bool TrackGroup(uint32_t ref)
    {
        const unsigned char* r;
        if (!Record(ref, L::TRACK_GROUP_SIZE, 7, r))
            return false;
        if (r == nullptr)
            return true;
        const unsigned char* tracks;
        uint32_t count;
        if (!String(U32(r)) || !Array(r + 4, L::TRACK_SIZE, tracks, count))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            // A track holds its name, then the position, orientation and scale keys as {count,
            // ref} pairs at 4, 12 and 20.
            const unsigned char* t = tracks + i * L::TRACK_SIZE;
            if (!String(U32(t)) || !Keys(t + 4, L::POSITION_KEY_SIZE) || !Keys(t + 12, L::ORIENTATION_KEY_SIZE) ||
                !Keys(t + 20, L::SCALE_KEY_SIZE))
                return false;
        }
        return true;
    }

    bool Animation(uint32_t ref)
    {
        const unsigned char* r;
        if (!Record(ref, L::ANIMATION_SIZE, 8, r))
            return false;
        if (r == nullptr)
            return true;
        const float duration = F32(r + 4);
        // A duration of zero is accepted; NaN, infinity and negative values are not.
        if (!std::isfinite(duration) || duration < 0.0f)
            return Fail("an animation's duration is not a time");
        return String(U32(r)) && RefArray(r + 12, &Checker::TrackGroup);
    }

    // Borrowed from the caller of ValidateContent and not freed here.
    const Space* space;
    std::set<uint64_t> seen;
};

// Treats a null file and a file without state alike, so public functions need one test for both.
granny_file_state* StateOf(granny_file* file) { return file != nullptr ? file->State : nullptr; }

// Copies the section addresses into the space and registers it again. It must follow every change
// to SectionData, or references would be resolved against old addresses. The file must have a
// state; callers test that first.
void SyncSpace(granny_file* file)
{
    granny_file_state* state = StateOf(file);
    for (int32_t i = 0; i < file->SectionCount; ++i)
        state->space.segments[i].data = static_cast<unsigned char*>(file->SectionData[i]);
    RegisterSpace(&state->space);
}

// Record of file content: `size` bytes at reference `ref` seen from `from`.
const unsigned char* At(const void* from, uint32_t ref, uint32_t size) { return ResolveFrom(from, ref, size); }

const unsigned char* Bytes(const void* handle) { return static_cast<const unsigned char*>(handle); }

// Element i of a {count, ref} array of records of `size` bytes at `field`.
const unsigned char* Element(const unsigned char* field, int32_t index, uint32_t size)
{
    // The index is compared as unsigned only after negative values are turned away, so index ==
    // count and beyond give null.
    if (field == nullptr || index < 0 || static_cast<uint32_t>(index) >= U32(field))
        return nullptr;
    // The whole array must resolve, not just the one element. The 32-bit product relies on content
    // that passed Checker::Array, which refuses arrays of more than 32 bits of bytes.
    const unsigned char* records = At(field, U32(field + 4), U32(field) * size);
    return records != nullptr ? records + static_cast<uint32_t>(index) * size : nullptr;
}

// Probes one byte of the array so that the count is 0 when its records cannot be reached, for
// example because their section is not loaded. Loops over the count then do not start.
int32_t CountOf(const unsigned char* field)
{
    if (field == nullptr || U32(field + 4) == 0 || At(field, U32(field + 4), 1) == nullptr)
        return 0;
    return static_cast<int32_t>(U32(field));
}

// Element i of a {count, ref} array of references, resolved to `size` bytes.
const unsigned char* Referenced(const unsigned char* field, int32_t index, uint32_t size)
{
    const unsigned char* slot = Element(field, index, 4);
    // The reference is resolved from the slot's own address, which tells which file or image it
    // belongs to; no file handle is passed along.
    return slot != nullptr ? At(slot, U32(slot), size) : nullptr;
}

// Kinds follow the order of the table in Checker::FileInfo, with 8 bytes per array: meshes, kind
// 4, start 32 bytes after FILE_INFO_ARRAYS.
const unsigned char* InfoArray(const granny_file_info* info, int kind)
{
    return info != nullptr ? Bytes(info) + L::FILE_INFO_ARRAYS + 8 * kind : nullptr;
}

} // namespace

namespace AnimationKit {

// Shared by sectioned files and memory images. The null test covers a root that did not resolve.
bool ValidateContent(const Space* space, const unsigned char* info)
{
    if (info == nullptr)
    {
        Log(GrannyErrorLogMessage, GrannyFileReadingLogMessage, "Damaged content: no file info");
        return false;
    }
    return Checker(space).FileInfo(info);
}

} // namespace AnimationKit

const granny_uint32 GrannyGRNFileMV_ThisPlatform = GRANNY_GRN_MAGIC_THIS_PLATFORM;

// ---- Sectioned files.

granny_file* GrannyReadPartialFileFromReader(granny_file_reader* reader)
{
    unsigned char header[GRANNY_GRN_HEADER_SIZE];
    if (GrannyReadAtMost(reader, 0, sizeof header, header) != static_cast<int32_t>(sizeof header))
    {
        Log(GrannyErrorLogMessage, GrannyFileReadingLogMessage, "File is too short for a header");
        return nullptr;
    }
    const uint32_t magic = U32(header);
    const uint32_t count = U32(header + 8);
    if (magic != GRANNY_GRN_MAGIC_THIS_PLATFORM || U32(header + 4) != GRANNY_GRN_VERSION)
    {
        Log(GrannyErrorLogMessage, GrannyFileReadingLogMessage, "File is not a sectioned file of this platform");
        return nullptr;
    }
    // The upper limit keeps the table read below inside its fixed stack buffer. The root section
    // index is checked here, while the root offset is not tested until GrannyGetFileInfo resolves
    // it.
    if (count == 0 || count > static_cast<uint32_t>(GRANNY_MAX_SECTIONS) || U32(header + 12) >= count)
    {
        Log(GrannyErrorLogMessage, GrannyFileReadingLogMessage, "File has a bad section count");
        return nullptr;
    }
    unsigned char table[GRANNY_MAX_SECTIONS * GRANNY_GRN_SECTION_RECORD_SIZE];
    const int32_t tableSize = static_cast<int32_t>(count * GRANNY_GRN_SECTION_RECORD_SIZE);
    if (GrannyReadAtMost(reader, GRANNY_GRN_HEADER_SIZE, tableSize, table) != tableSize)
    {
        Log(GrannyErrorLogMessage, GrannyFileReadingLogMessage, "File is too short for its section table");
        return nullptr;
    }
    auto* file = New<granny_file>();
    auto* state = New<granny_file_state>();
    auto* sections = static_cast<granny_grn_section*>(Alloc(sizeof(granny_grn_section) * count));
    auto* data = static_cast<void**>(Alloc(sizeof(void*) * count));
    if (file == nullptr || state == nullptr || sections == nullptr || data == nullptr)
    {
        Delete(file);
        Delete(state);
        Free(sections);
        Free(data);
        return nullptr;
    }
    // Sections get consecutive ranges in one 32-bit address space, so a plain 32-bit reference can
    // name a byte in any of them. With sizes 100 and 50, the second section starts 100 above the
    // first. Ranges are fixed now and stay the same whether or not a section is loaded.
    uint64_t base = GRANNY_GRN_SECTION_BASE;
    for (uint32_t i = 0; i < count; ++i)
    {
        const unsigned char* record = table + i * GRANNY_GRN_SECTION_RECORD_SIZE;
        sections[i] = granny_grn_section{U32(record), U32(record + 4), U32(record + 8), U32(record + 12),
                                         U32(record + 16)};
        data[i] = nullptr;
        state->space.segments[i] = Segment{nullptr, sections[i].DataSize, static_cast<uint32_t>(base)};
        base += sections[i].DataSize;
    }
    // The sum is kept in 64 bits so that this test can see an overflow. Bases that were cut to 32
    // bits in the loop do no harm, because the whole file is dropped here.
    if (base > 0xFFFFFFFFull)
    {
        Log(GrannyErrorLogMessage, GrannyFileReadingLogMessage, "File sections are too large");
        Delete(file);
        Delete(state);
        Free(sections);
        Free(data);
        return nullptr;
    }
    state->space.count = static_cast<int32_t>(count);
    state->rootSection = U32(header + 12);
    state->rootOffset = U32(header + 16);
    file->MagicValue = magic;
    file->SectionCount = static_cast<int32_t>(count);
    file->Sections = sections;
    file->SectionData = data;
    file->State = state;
    // Counted only once nothing can fail any more; GrannyFreeFile takes it back.
    Count(Counter::Files, 1);
    return file;
}

// Loads one section and makes it reachable. Calling it again for a loaded section does nothing,
// and an empty section succeeds but keeps null data. The bytes arrive with their references not
// yet set, so phase 2 has to run on the section afterwards.
bool GrannyReadFileSection(granny_file_reader* reader, granny_file* file, granny_int32 index)
{
    if (StateOf(file) == nullptr || index < 0 || index >= file->SectionCount)
        return false;
    const granny_grn_section& section = file->Sections[index];
    if (file->SectionData[index] != nullptr)
        return true;
    if (section.DataSize == 0)
        return true;
    // The reader takes signed 32-bit offsets, so the end of the section must not pass 0x7FFFFFFF.
    // Subtracting instead of adding avoids a wrap: at offset 0x7FFFFF00 at most 0xFF bytes are
    // accepted.
    if (section.DataOffset > 0x7FFFFFFFu || section.DataSize > 0x7FFFFFFFu - section.DataOffset)
    {
        Log(GrannyErrorLogMessage, GrannyFileReadingLogMessage, "Section %d lies outside the file", index);
        return false;
    }
    size_t alignment = section.Alignment;
    // Falls back to 16 unless the value is a power of two from 16 to 4096. A power of two shares
    // no bit with itself minus one: 64 & 63 is 0, but 48 & 47 is 32, so 48 becomes 16.
    if (alignment < 16 || alignment > 4096 || (alignment & (alignment - 1)) != 0)
        alignment = 16;
    auto* bytes = static_cast<unsigned char*>(Alloc(section.DataSize, alignment));
    if (bytes == nullptr)
        return false;
    uint32_t done = 0;
    // The reader may deliver less than asked, so reading goes on from `done`. Zero or a negative
    // result ends the attempt, and the section stays unloaded.
    while (done < section.DataSize)
    {
        const int32_t read = GrannyReadAtMost(reader, static_cast<int32_t>(section.DataOffset + done),
                                              static_cast<int32_t>(section.DataSize - done), bytes + done);
        if (read <= 0)
        {
            Log(GrannyErrorLogMessage, GrannyFileReadingLogMessage, "Section %d is cut short", index);
            Free(bytes);
            return false;
        }
        done += static_cast<uint32_t>(read);
    }
    // Stored only after the complete read, so SectionData never points at a half-filled buffer.
    file->SectionData[index] = bytes;
    SyncSpace(file);
    return true;
}

// Checks the fix-ups without writing to the section, so a bad list is found before any field has
// changed. A section that is not loaded has nothing to fix and succeeds.
bool GrannyFixupFileSectionPhase1(granny_file* file, granny_int32 index, const granny_grn_pointer_fixup* fixups,
                                  granny_int32 count)
{
    granny_file_state* state = StateOf(file);
    if (state == nullptr || index < 0 || index >= file->SectionCount || count < 0 ||
        (count > 0 && fixups == nullptr))
        return false;
    if (file->SectionData[index] == nullptr)
        return true;
    for (int32_t i = 0; i < count; ++i)
    {
        const unsigned char* f = fixups[i].bytes;
        const uint32_t field = U32(f);
        const uint32_t target = U32(f + 4);
        const uint32_t offset = U32(f + 8);
        // Needs four bytes from the field to the section's end. With a size of 100, field 96
        // passes and 97 does not; comparing first keeps the subtraction from wrapping.
        const bool fieldOk = field <= file->Sections[index].DataSize && file->Sections[index].DataSize - field >= 4;
        const bool targetOk = target < static_cast<uint32_t>(file->SectionCount) &&
                              offset < file->Sections[target].DataSize;
        if (!fieldOk || !targetOk)
        {
            Log(GrannyErrorLogMessage, GrannyFileReadingLogMessage, "Section %d has a fix-up (%d) pointing outside the file", index, i);
            // Marks the file for good: nothing here clears the flag, and both phase 2 and
            // GrannyGetFileInfo refuse the file from then on.
            state->fixupsBad = true;
            return false;
        }
    }
    return true;
}

// Writes the references: each named field gets the target section's base plus the offset, a number
// in the file's address space and not a machine pointer. Load every section that is needed before
// this step.
bool GrannyFixupFileSectionPhase2(granny_file* file, granny_int32 index, const granny_grn_pointer_fixup* fixups,
                                  granny_int32 count)
{
    granny_file_state* state = StateOf(file);
    if (state == nullptr || state->fixupsBad || index < 0 || index >= file->SectionCount || count < 0)
        return false;
    auto* bytes = static_cast<unsigned char*>(file->SectionData[index]);
    if (bytes == nullptr)
        return true;
    for (int32_t i = 0; i < count; ++i)
    {
        const unsigned char* f = fixups[i].bytes;
        const uint32_t field = U32(f);
        const uint32_t target = U32(f + 4);
        if (field > file->Sections[index].DataSize || file->Sections[index].DataSize - field < 4 ||
            target >= static_cast<uint32_t>(file->SectionCount))
            return false; // phase 1 refused it already
        const bool loaded = file->SectionData[target] != nullptr;
        // A target that is not loaded becomes a null reference, which the checks and accessors
        // treat as absent. Loading that section later does not bring the reference back; this
        // phase must run again. If the target's base is 0x1000 and the offset 0x20, the field gets
        // 0x1020.
        PutU32(bytes + field, loaded ? state->space.segments[target].base + U32(f + 8) : 0);
    }
    // References have changed, so an earlier verdict no longer counts and the next
    // GrannyGetFileInfo checks the content again.
    state->validated = false;
    return true;
}

// References elsewhere into this section keep their value, but its segment now has null data.
// Pointers handed out into the section are dangling after this call.
void GrannyFreeFileSection(granny_file* file, granny_int32 index)
{
    if (StateOf(file) == nullptr || index < 0 || index >= file->SectionCount || file->SectionData[index] == nullptr)
        return;
    Free(file->SectionData[index]);
    file->SectionData[index] = nullptr;
    SyncSpace(file);
}

void GrannyFreeFile(granny_file* file)
{
    granny_file_state* state = StateOf(file);
    if (state == nullptr)
        return;
    // Taken out of the table before the memory goes, so that no lookup can find a space over freed
    // sections. Every pointer obtained from the file ends here too.
    UnregisterSpace(&state->space);
    for (int32_t i = 0; i < file->SectionCount; ++i)
        Free(file->SectionData[i]);
    Free(file->SectionData);
    Free(file->Sections);
    Delete(state);
    Delete(file);
    Count(Counter::Files, -1);
}

// Gives the root of the content, but only after the whole content has passed its check. The result
// points into section memory and is not a copy.
granny_file_info* GrannyGetFileInfo(granny_file* file)
{
    granny_file_state* state = StateOf(file);
    if (state == nullptr || state->fixupsBad)
        return nullptr;
    const uint32_t root = state->rootSection < static_cast<uint32_t>(file->SectionCount)
                              ? state->space.segments[state->rootSection].base + state->rootOffset
                              : 0;
    const unsigned char* info = Resolve(&state->space, root, L::FILE_INFO_SIZE);
    // The check walks all content, so its verdict, good or bad, is kept until phase 2 clears it.
    // Asking before the sections are loaded and fixed up would store a refusal.
    if (!state->validated)
    {
        state->valid = ValidateContent(&state->space, info);
        state->validated = true;
    }
    return state->valid ? reinterpret_cast<granny_file_info*>(const_cast<unsigned char*>(info)) : nullptr;
}

// ---- Memory images.

bool GrannyRebasePointers(const granny_data_type_definition* type, void* data, intptr_t size, void* base, bool)
{
    // Accepts only a complete image whose root type is the file info and whose base is its own
    // start. The size must fit a positive 32-bit number.
    if (type != GrannyFileInfoType || data == nullptr || base != data || size < L::FILE_INFO_SIZE ||
        size > 0x7FFFFFFF)
    {
        Log(GrannyErrorLogMessage, GrannyFileReadingLogMessage, "Cannot rebase: not a whole file image");
        return false;
    }
    // Rebased images own their space; it goes with GrannyForgetRebasedPointers.
    auto* image = New<Space>();
    if (image == nullptr)
        return false;
    image->count = 1;
    // One segment with base 0 covers the image, so its references are byte offsets from the start.
    // This function does not rewrite them and does not take over `data`; the caller keeps that
    // memory alive until it calls GrannyForgetRebasedPointers.
    image->segments[0] = Segment{static_cast<unsigned char*>(data), static_cast<uint32_t>(size), 0};
    image->ownedByTable = true;
    RegisterSpace(image);
    // On a refusal the registration is undone, so a failed call leaves nothing to forget.
    if (!ValidateContent(image, static_cast<unsigned char*>(data)))
    {
        UnregisterSpace(image);
        Delete(image);
        return false;
    }
    Count(Counter::Images, 1);
    return true;
}

// Ends what GrannyRebasePointers began, and should come before the caller frees the image. Only
// the exact start address of an image works; an address in its middle, or a space not marked as
// owned by the table, is ignored.
void GrannyForgetRebasedPointers(void* data)
{
    Space* space = FindSpace(data);
    if (space == nullptr || !space->ownedByTable || space->segments[0].data != data)
        return;
    UnregisterSpace(space);
    Delete(space);
    Count(Counter::Images, -1);
}

// ---- File content.

granny_int32 GrannyGetTextureCount(const granny_file_info* info) { return CountOf(InfoArray(info, 0)); }
// Like the other getters by index, returns a pointer into the file's own memory, or null for a bad
// index or an unresolved reference.
granny_texture* GrannyGetTexture(const granny_file_info* info, granny_int32 index)
{
    return (granny_texture*)Referenced(InfoArray(info, 0), index, L::TEXTURE_SIZE);
}
granny_int32 GrannyGetMaterialCount(const granny_file_info* info) { return CountOf(InfoArray(info, 1)); }
granny_material* GrannyGetMaterial(const granny_file_info* info, granny_int32 index)
{
    return (granny_material*)Referenced(InfoArray(info, 1), index, L::MATERIAL_SIZE);
}
granny_int32 GrannyGetSkeletonCount(const granny_file_info* info) { return CountOf(InfoArray(info, 2)); }
granny_skeleton* GrannyGetSkeleton(const granny_file_info* info, granny_int32 index)
{
    return (granny_skeleton*)Referenced(InfoArray(info, 2), index, L::SKELETON_SIZE);
}
// Kind 4, because kind 3 is the vertex data, which is reached through its mesh.
granny_int32 GrannyGetMeshCount(const granny_file_info* info) { return CountOf(InfoArray(info, 4)); }
granny_mesh* GrannyGetMesh(const granny_file_info* info, granny_int32 index)
{
    return (granny_mesh*)Referenced(InfoArray(info, 4), index, L::MESH_SIZE);
}
granny_int32 GrannyGetModelCount(const granny_file_info* info) { return CountOf(InfoArray(info, 5)); }
granny_model* GrannyGetModel(const granny_file_info* info, granny_int32 index)
{
    return (granny_model*)Referenced(InfoArray(info, 5), index, L::MODEL_SIZE);
}
granny_int32 GrannyGetAnimationCount(const granny_file_info* info) { return CountOf(InfoArray(info, 6)); }
granny_animation* GrannyGetAnimation(const granny_file_info* info, granny_int32 index)
{
    return (granny_animation*)Referenced(InfoArray(info, 6), index, L::ANIMATION_SIZE);
}

const char* GrannyGetTextureFileName(const granny_texture* texture)
{
    return texture != nullptr ? StringAt(texture, U32(Bytes(texture))) : nullptr;
}
granny_int32 GrannyGetTextureImageCount(const granny_texture* texture)
{
    // The top bit is masked off so that the result cannot be negative: 0x80000001 gives 1.
    return texture != nullptr ? static_cast<int32_t>(U32(Bytes(texture) + 12) & 0x7FFFFFFF) : 0;
}

const char* GrannyGetMaterialName(const granny_material* material)
{
    return material != nullptr ? StringAt(material, U32(Bytes(material))) : nullptr;
}
granny_int32 GrannyGetMaterialMapCount(const granny_material* material)
{
    return material != nullptr ? CountOf(Bytes(material) + 4) : 0;
}
const char* GrannyGetMaterialMapUsage(const granny_material* material, granny_int32 index)
{
    const unsigned char* map = material != nullptr ? Element(Bytes(material) + 4, index, L::MATERIAL_MAP_SIZE)
                                                   : nullptr;
    return map != nullptr ? StringAt(map, U32(map)) : nullptr;
}
granny_material* GrannyGetMaterialMapMaterial(const granny_material* material, granny_int32 index)
{
    const unsigned char* map = material != nullptr ? Element(Bytes(material) + 4, index, L::MATERIAL_MAP_SIZE)
                                                   : nullptr;
    return map != nullptr ? (granny_material*)At(map, U32(map + 4), L::MATERIAL_SIZE) : nullptr;
}
granny_texture* GrannyGetMaterialTexture(const granny_material* material)
{
    return material != nullptr ? (granny_texture*)At(material, U32(Bytes(material) + 12), L::TEXTURE_SIZE)
                               : nullptr;
}
const granny_data_type_definition* GrannyGetMaterialExtendedType(const granny_material* material)
{
    return material != nullptr
               ? (const granny_data_type_definition*)At(material, U32(Bytes(material) + 16), L::MEMBER_SIZE)
               : nullptr;
}
// The size comes from the type, so an object without a type cannot be returned.
const void* GrannyGetMaterialExtendedObject(const granny_material* material)
{
    const granny_data_type_definition* type = GrannyGetMaterialExtendedType(material);
    if (type == nullptr)
        return nullptr;
    const int32_t size = GrannyGetTotalObjectSize(type);
    // Asks for at least one byte, so that the reference is still tested when the type adds up to
    // nothing.
    return At(material, U32(Bytes(material) + 20), static_cast<uint32_t>(size > 0 ? size : 1));
}

const char* GrannyGetSkeletonName(const granny_skeleton* skeleton)
{
    return skeleton != nullptr ? StringAt(skeleton, U32(Bytes(skeleton))) : nullptr;
}
granny_int32 GrannyGetSkeletonBoneCount(const granny_skeleton* skeleton)
{
    return skeleton != nullptr ? CountOf(Bytes(skeleton) + 4) : 0;
}
const granny_bone* GrannyGetSkeletonBones(const granny_skeleton* skeleton)
{
    return skeleton != nullptr ? (const granny_bone*)Element(Bytes(skeleton) + 4, 0, L::BONE_SIZE) : nullptr;
}
const char* GrannyGetBoneName(const granny_skeleton* skeleton, granny_int32 bone)
{
    const unsigned char* b = skeleton != nullptr ? Element(Bytes(skeleton) + 4, bone, L::BONE_SIZE) : nullptr;
    return b != nullptr ? StringAt(b, U32(b)) : nullptr;
}
// Returns -1 both for a root and for a bone that does not exist; compare with the bone count to
// tell them apart.
granny_int32 GrannyGetBoneParent(const granny_skeleton* skeleton, granny_int32 bone)
{
    const unsigned char* b = skeleton != nullptr ? Element(Bytes(skeleton) + 4, bone, L::BONE_SIZE) : nullptr;
    return b != nullptr ? S32(b + L::BONE_PARENT) : -1;
}
// A missing bone yields the identity transform, so `result` is filled in either way unless it is
// null.
void GrannyGetBoneLocalTransform(const granny_skeleton* skeleton, granny_int32 bone, granny_transform* result)
{
    const unsigned char* b = skeleton != nullptr ? Element(Bytes(skeleton) + 4, bone, L::BONE_SIZE) : nullptr;
    Transform t;
    Identity(t);
    if (b != nullptr)
        ReadTransform(b + L::BONE_LOCAL_TRANSFORM, t);
    if (result != nullptr)
        ToGranny(t, *result);
}

const char* GrannyGetModelName(const granny_model* model)
{
    return model != nullptr ? StringAt(model, U32(Bytes(model))) : nullptr;
}
granny_skeleton* GrannyGetModelSkeleton(const granny_model* model)
{
    return model != nullptr ? (granny_skeleton*)At(model, U32(Bytes(model) + 4), L::SKELETON_SIZE) : nullptr;
}
// A null model gives the matrix of the identity transform.
void GrannyGetModelInitialPlacement4x4(const granny_model* model, granny_real32* matrix16)
{
    Transform t;
    Identity(t);
    if (model != nullptr)
        ReadTransform(Bytes(model) + 8, t);
    TransformToMatrix(t, matrix16);
}
granny_int32 GrannyGetModelMeshBindingCount(const granny_model* model)
{
    return model != nullptr ? CountOf(Bytes(model) + 76) : 0;
}
granny_mesh* GrannyGetModelMeshBinding(const granny_model* model, granny_int32 index)
{
    return model != nullptr ? (granny_mesh*)Referenced(Bytes(model) + 76, index, L::MESH_SIZE) : nullptr;
}

namespace {
const unsigned char* VertexDataOf(const granny_mesh* mesh)
{
    return mesh != nullptr ? At(mesh, U32(Bytes(mesh) + 4), L::VERTEX_DATA_SIZE) : nullptr;
}
} // namespace

const char* GrannyGetMeshName(const granny_mesh* mesh)
{
    return mesh != nullptr ? StringAt(mesh, U32(Bytes(mesh))) : nullptr;
}
const granny_data_type_definition* GrannyGetMeshVertexType(const granny_mesh* mesh)
{
    const unsigned char* vd = VertexDataOf(mesh);
    return vd != nullptr ? (const granny_data_type_definition*)At(vd, U32(vd), L::MEMBER_SIZE) : nullptr;
}
// Tied to GrannyGetMeshVertices so that a count above zero always comes with a usable pointer.
granny_int32 GrannyGetMeshVertexCount(const granny_mesh* mesh)
{
    return GrannyGetMeshVertices(mesh) != nullptr ? static_cast<int32_t>(U32(VertexDataOf(mesh) + 4)) : 0;
}
const void* GrannyGetMeshVertices(const granny_mesh* mesh)
{
    const unsigned char* vd = VertexDataOf(mesh);
    const granny_data_type_definition* type = GrannyGetMeshVertexType(mesh);
    if (vd == nullptr || type == nullptr)
        return nullptr;
    // Multiplied in 64 bits and refused above 32 bits. A mesh with zero vertices asks for one
    // byte, so its pointer can still be non-null while the count is 0.
    const uint64_t bytes = static_cast<uint64_t>(U32(vd + 4)) * GrannyGetTotalObjectSize(type);
    return bytes <= 0xFFFFFFFFull ? At(vd, U32(vd + 8), static_cast<uint32_t>(bytes > 0 ? bytes : 1)) : nullptr;
}
granny_int32 GrannyGetMeshBytesPerIndex(const granny_mesh* mesh)
{
    // A missing mesh reports 2, so the result can be used as an index width or divisor without a
    // test for zero.
    return mesh != nullptr ? static_cast<int32_t>(U32(Bytes(mesh) + 24)) : 2;
}
granny_int32 GrannyGetMeshIndexCount(const granny_mesh* mesh)
{
    // As with vertices, the count is 0 when the index block cannot be reached.
    return GrannyGetMeshIndices(mesh) != nullptr ? static_cast<int32_t>(U32(Bytes(mesh) + 28)) : 0;
}
const void* GrannyGetMeshIndices(const granny_mesh* mesh)
{
    if (mesh == nullptr)
        return nullptr;
    const uint32_t bytes = U32(Bytes(mesh) + 28) * U32(Bytes(mesh) + 24);
    return At(mesh, U32(Bytes(mesh) + 32), bytes > 0 ? bytes : 1);
}
granny_int32 GrannyGetMeshTriangleGroupCount(const granny_mesh* mesh)
{
    return mesh != nullptr ? CountOf(Bytes(mesh) + 36) : 0;
}
// Start and length are in triangles, not indices: a start of 2 means index 6. `result` is left
// untouched on failure.
bool GrannyGetMeshTriangleGroup(const granny_mesh* mesh, granny_int32 index, granny_tri_material_group* result)
{
    const unsigned char* g = mesh != nullptr ? Element(Bytes(mesh) + 36, index, L::TRIANGLE_GROUP_SIZE) : nullptr;
    if (g == nullptr || result == nullptr)
        return false;
    *result = granny_tri_material_group{S32(g), S32(g + 4), S32(g + 8)};
    return true;
}
granny_int32 GrannyGetMeshMaterialBindingCount(const granny_mesh* mesh)
{
    return mesh != nullptr ? CountOf(Bytes(mesh) + 8) : 0;
}
granny_material* GrannyGetMeshMaterialBinding(const granny_mesh* mesh, granny_int32 index)
{
    return mesh != nullptr ? (granny_material*)Referenced(Bytes(mesh) + 8, index, L::MATERIAL_SIZE) : nullptr;
}
granny_int32 GrannyGetMeshBoneBindingCount(const granny_mesh* mesh)
{
    return mesh != nullptr ? CountOf(Bytes(mesh) + 16) : 0;
}
const char* GrannyGetMeshBoneBindingName(const granny_mesh* mesh, granny_int32 index)
{
    const unsigned char* b = mesh != nullptr ? Element(Bytes(mesh) + 16, index, L::BONE_BINDING_SIZE) : nullptr;
    return b != nullptr ? StringAt(b, U32(b)) : nullptr;
}
// The box is two float triples, the minimum at 4 and the maximum at 16 in the binding. Either
// output may be null, and a missing binding gives zeros.
void GrannyGetMeshBoneBindingOBB(const granny_mesh* mesh, granny_int32 index, granny_real32* min3,
                                 granny_real32* max3)
{
    const unsigned char* b = mesh != nullptr ? Element(Bytes(mesh) + 16, index, L::BONE_BINDING_SIZE) : nullptr;
    for (int k = 0; k < 3; ++k)
    {
        if (min3 != nullptr)
            min3[k] = b != nullptr ? F32(b + 4 + 4 * k) : 0.0f;
        if (max3 != nullptr)
            max3[k] = b != nullptr ? F32(b + 16 + 4 * k) : 0.0f;
    }
}
// A mesh without bindings counts as rigid, and so does a null mesh, whose binding count is 0.
bool GrannyMeshIsRigid(const granny_mesh* mesh) { return GrannyGetMeshBoneBindingCount(mesh) <= 1; }

const char* GrannyGetAnimationName(const granny_animation* animation)
{
    return animation != nullptr ? StringAt(animation, U32(Bytes(animation))) : nullptr;
}
granny_real32 GrannyGetAnimationDuration(const granny_animation* animation)
{
    return animation != nullptr ? F32(Bytes(animation) + 4) : 0.0f;
}
granny_int32 GrannyGetTrackGroupCount(const granny_animation* animation)
{
    return animation != nullptr ? CountOf(Bytes(animation) + 12) : 0;
}
granny_track_group* GrannyGetTrackGroup(const granny_animation* animation, granny_int32 index)
{
    return animation != nullptr ? (granny_track_group*)Referenced(Bytes(animation) + 12, index, L::TRACK_GROUP_SIZE)
                                : nullptr;
}
const char* GrannyGetTrackGroupName(const granny_track_group* group)
{
    return group != nullptr ? StringAt(group, U32(Bytes(group))) : nullptr;
}
granny_int32 GrannyGetTransformTrackCount(const granny_track_group* group)
{
    return group != nullptr ? CountOf(Bytes(group) + 4) : 0;
}
// Compares names exactly, including case, and takes the first match. Without a match,
// `trackGroupIndex` keeps its old value, so test the return value first. A null animation has no
// groups and gives false.
bool GrannyFindTrackGroupForModel(const granny_animation* animation, const char* modelName,
                                  granny_int32* trackGroupIndex)
{
    if (modelName == nullptr)
        return false;
    const int32_t count = GrannyGetTrackGroupCount(animation);
    for (int32_t i = 0; i < count; ++i)
    {
        const char* name = GrannyGetTrackGroupName(GrannyGetTrackGroup(animation, i));
        if (name != nullptr && std::strcmp(name, modelName) == 0)
        {
            if (trackGroupIndex != nullptr)
                *trackGroupIndex = i;
            return true;
        }
    }
    return false;
}
