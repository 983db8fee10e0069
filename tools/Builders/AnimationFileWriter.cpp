/*
 * Serialises a Content into a big-endian animation file. Build fills the section buffers of a
 * Builder: it reserves zeroed records in the main section, patches their fields, and notes each
 * reference as a fix-up, since final positions are unknown until all sections are complete.
 * WriteImage then joins the sections and turns the fix-ups into offsets from the start of the
 * image; WritePacked compresses that image. WriteSectioned instead keeps the fix-ups in the file,
 * next to each section's data, for the reader to apply. A reference that is not set stays zero in
 * both forms.
 */
#include "tools/Builders/AnimationFileWriter.h"

#include "tools/Builders/BigEndianWriter.h"
#include "tools/Builders/PackFileWriter.h"

#include <cmath>
#include <cstring>
#include <map>

namespace AnimationFile {

namespace {

constexpr int SECTIONS = 8;
constexpr uint32_t IMAGE_MAGIC = 0x5A414E49u; // "ZANI"
constexpr uint32_t MEMBER_NAME_SIZE = 28;

// The values index Builder::sections and also go into the file as the target numbers of
// WriteSectioned, so renumbering them changes the format.
enum Section
{
    MAIN = 0,
    RIGID_VERTICES = 1,
    RIGID_INDICES = 2,
    DEFORMABLE_VERTICES = 3,
    DEFORMABLE_INDICES = 4,
    TEXTURE_DATA = 5,
    MEMBER_TYPES = 6,
};

using Matrix = std::array<float, 16>;

// Expects a unit quaternion in x, y, z, w order and builds a matrix for row vectors, with the
// translation in the last row. A quarter turn about z has z = w = 0.7071, so row 0 becomes 0, 1,
// 0: the x axis turns into y.
Matrix MatrixOf(const Transform& t)
{
    const float x = t.orientation[0], y = t.orientation[1], z = t.orientation[2], w = t.orientation[3];
    // Rows are the rotated, scaled axes.
    const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                           {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                           {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[4 * i + j] = r[i][j] * t.scale[i];
    m[12] = t.position[0];
    m[13] = t.position[1];
    m[14] = t.position[2];
    m[15] = 1;
    return m;
}

// With row vectors the product applies a first and then b, which is why RestWorldMatrix puts the
// parent on the right.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return r;
}

// Gauss-Jordan elimination on m with an identity matrix beside it; once the left half is the
// identity, the right half holds the inverse. A singular matrix, for example from a bone with zero
// scale, gives the identity instead of a division by zero.
Matrix Inverse(const Matrix& m)
{
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j)
            a[i][j] = j < 4 ? m[4 * i + j] : (j - 4 == i ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c)
    {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-12)
            return Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int j = 0; j < 8; ++j)
            std::swap(a[c][j], a[pivot][j]);
        // Copied first because the loop overwrites a[c][c] when j reaches c; f below is copied for
        // the same reason.
        const double d = a[c][c];
        for (int j = 0; j < 8; ++j)
            a[c][j] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c)
            {
                const double f = a[r][c];
                for (int j = 0; j < 8; ++j)
                    a[r][j] -= f * a[c][j];
            }
    }
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = static_cast<float>(a[i][4 + j]);
    return r;
}

// Bytes one member takes in a vertex, for example 3 * 4 = 12 for three 4-byte components. The
// table is indexed by type number, so it must follow the order of the member types. Unknown types
// and widths below 1 give 0, and Build then writes nothing for them.
uint32_t MemberSize(const Member& m)
{
    static const uint32_t sizes[11] = {0, 4, 4, 1, 1, 1, 2, 2, 2, 4, 4};
    return m.type < 11 && m.width > 0 ? sizes[m.type] * static_cast<uint32_t>(m.width) : 0;
}

void WriteComponent(BigEndianWriter& w, const Member& m, float value)
{
    // For the plain integer types extra0 is a count of fraction bits: with 8, the value 1.5 is
    // stored as 384. Outside 1..30 the value is only rounded. Callers must keep the result within
    // the target type, as the casts below cut off higher bits.
    const float scale = m.extra0 > 0 && m.extra0 < 31 ? static_cast<float>(1u << m.extra0) : 1.0f;
    const long long v = std::llround(static_cast<double>(value) * scale);
    switch (m.type)
    {
    case REAL32: w.F32(value); break;
    case INT8: w.S8(static_cast<int8_t>(v)); break;
    case UINT8: w.U8(static_cast<uint8_t>(v)); break;
    // Normalised types map 0..1 to the full range and ignore extra0: 0.5 becomes 127.5 and rounds
    // to 128.
    case NORMAL_UINT8: w.U8(static_cast<uint8_t>(std::llround(value * 255.0))); break;
    case INT16: w.S16(static_cast<int16_t>(v)); break;
    case UINT16: w.U16(static_cast<uint16_t>(v)); break;
    case NORMAL_UINT16: w.U16(static_cast<uint16_t>(std::llround(value * 65535.0))); break;
    case INT32: w.S32(static_cast<int32_t>(v)); break;
    case UINT32: w.U32(static_cast<uint32_t>(v)); break;
    default: w.U32(0); break;
    }
}

// Content split into sections; references are recorded as fix-ups.
class Builder
{
public:
    // Says that the 4 bytes at field in section must point to offset in target, both counted from
    // the start of their own section.
    struct Fixup
    {
        int section;
        uint32_t field;
        int target;
        uint32_t offset;
    };

    BigEndianWriter sections[SECTIONS];
    std::vector<Fixup> fixups;

    // Returns an offset, not a pointer, because the buffer keeps growing. The alignment is needed
    // after strings, which end at any byte, and the zeros serve as the default of fields that are
    // not patched later.
    uint32_t Reserve(int section, uint32_t size)
    {
        BigEndianWriter& w = sections[section];
        w.Align(4);
        const uint32_t at = static_cast<uint32_t>(w.Size());
        w.Zeros(size);
        return at;
    }

    void Ref(int section, uint32_t field, int target, uint32_t offset)
    {
        fixups.push_back(Fixup{section, field, target, offset});
    }

    // A string in the main section (shared by text).
    uint32_t String(const std::string& text)
    {
        // A repeated text reuses the first copy; its offset stays right because the section only
        // grows at its end.
        auto found = strings.find(text);
        if (found != strings.end())
            return found->second;
        const uint32_t at = static_cast<uint32_t>(sections[MAIN].Size());
        sections[MAIN].CString(text);
        strings[text] = at;
        return at;
    }

    void StringField(uint32_t field, const std::string& text) { Ref(MAIN, field, MAIN, String(text)); }

    void Patch(uint32_t at, uint32_t value) { sections[MAIN].PatchU32(at, value); }
    void PatchF(uint32_t at, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        sections[MAIN].PatchU32(at, bits);
    }

    // Fills 68 bytes: flags at 0, position at 4, orientation at 16 and a 3 x 3 matrix at 32 that
    // carries the scale on its diagonal. Records that embed a transform rely on this size: a bone
    // has it at 8, so its next field lies at 76.
    void TransformAt(uint32_t at, const Transform& t)
    {
        Patch(at, t.flags);
        for (int k = 0; k < 3; ++k)
            PatchF(at + 4 + 4 * k, t.position[k]);
        for (int k = 0; k < 4; ++k)
            PatchF(at + 16 + 4 * k, t.orientation[k]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                PatchF(at + 32 + 12 * i + 4 * j, i == j ? t.scale[i] : 0.0f);
    }

    // A member list in the member-type section; its offset there.
    uint32_t Members(const std::vector<Member>& members)
    {
        // A member takes five words and a 28-byte name, 48 bytes in all. Lists are not shared, so
        // two meshes with equal vertex types get a copy each.
        BigEndianWriter& w = sections[MEMBER_TYPES];
        w.Align(4);
        const uint32_t at = static_cast<uint32_t>(w.Size());
        for (const Member& m : members)
            w.U32(m.type).S32(m.width).S32(m.extra0).U32(0).U32(0).PaddedString(m.name, MEMBER_NAME_SIZE);
        // No count is stored with the list, so this END record is what marks where it stops.
        w.U32(END).U32(0).U32(0).U32(0).U32(0).Zeros(MEMBER_NAME_SIZE);
        return at;
    }

private:
    std::map<std::string, uint32_t> strings;
};

void Build(const Content& c, Builder& b)
{
    using std::size_t;
    // Must be the first reservation: it puts the info record at offset 0, so an image from
    // WriteImage starts with the magic. Two words and seven arrays of 8 bytes use 64 of the 68;
    // the last word stays zero.
    const uint32_t info = b.Reserve(MAIN, 68);
    auto reserveAll = [&](size_t count, uint32_t size) {
        std::vector<uint32_t> at;
        for (size_t i = 0; i < count; ++i)
            at.push_back(b.Reserve(MAIN, size));
        return at;
    };
    // These records get their offsets before any is filled, so a reference may point ahead, for
    // example from a material map to a later material. Vertex data has one record per mesh, at the
    // same index.
    const auto textures = reserveAll(c.textures.size(), 16);
    const auto materials = reserveAll(c.materials.size(), 24);
    const auto skeletons = reserveAll(c.skeletons.size(), 12);
    const auto vertexData = reserveAll(c.meshes.size(), 12);
    const auto meshes = reserveAll(c.meshes.size(), 44);
    const auto models = reserveAll(c.models.size(), 84);
    const auto animations = reserveAll(c.animations.size(), 20);

    // An array of references {count, ref} at `field` to records at `targets`.
    auto refArray = [&](uint32_t field, const std::vector<uint32_t>& targets) {
        b.Patch(field, static_cast<uint32_t>(targets.size()));
        if (targets.empty())
            return;
        const uint32_t list = b.Reserve(MAIN, static_cast<uint32_t>(4 * targets.size()));
        b.Ref(MAIN, field + 4, MAIN, list);
        for (size_t i = 0; i < targets.size(); ++i)
            b.Ref(MAIN, list + static_cast<uint32_t>(4 * i), MAIN, targets[i]);
    };
    auto pick = [](const std::vector<uint32_t>& all, const std::vector<int>& indices) {
        // An index out of range keeps its slot, with 0x7FFFFFF0 as its target, so the entries
        // after it do not move.
        std::vector<uint32_t> out;
        for (int i : indices)
            out.push_back(i >= 0 && static_cast<size_t>(i) < all.size() ? all[static_cast<size_t>(i)] : 0x7FFFFFF0u);
        return out;
    };

    b.Patch(info, IMAGE_MAGIC);
    b.StringField(info + 4, c.sourceName);
    refArray(info + 8, textures);
    refArray(info + 16, materials);
    refArray(info + 24, skeletons);
    refArray(info + 32, vertexData);
    refArray(info + 40, meshes);
    refArray(info + 48, models);
    refArray(info + 56, animations);

    for (size_t i = 0; i < c.textures.size(); ++i)
    {
        const Texture& t = c.textures[i];
        b.StringField(textures[i], t.fileName);
        b.Patch(textures[i] + 4, t.width);
        b.Patch(textures[i] + 8, t.height);
        b.Patch(textures[i] + 12, t.imageCount);
    }

    for (size_t i = 0; i < c.materials.size(); ++i)
    {
        const Material& m = c.materials[i];
        const uint32_t at = materials[i];
        b.StringField(at, m.name);
        b.Patch(at + 4, static_cast<uint32_t>(m.maps.size()));
        if (!m.maps.empty())
        {
            const uint32_t maps = b.Reserve(MAIN, static_cast<uint32_t>(8 * m.maps.size()));
            b.Ref(MAIN, at + 8, MAIN, maps);
            for (size_t k = 0; k < m.maps.size(); ++k)
            {
                b.StringField(maps + static_cast<uint32_t>(8 * k), m.maps[k].usage);
                // An index out of range, such as -1, records no fix-up and leaves the reference
                // zero.
                const int target = m.maps[k].material;
                if (target >= 0 && static_cast<size_t>(target) < materials.size())
                    b.Ref(MAIN, maps + static_cast<uint32_t>(8 * k + 4), MAIN, materials[static_cast<size_t>(target)]);
            }
        }
        if (m.texture >= 0 && static_cast<size_t>(m.texture) < textures.size())
            b.Ref(MAIN, at + 12, MAIN, textures[static_cast<size_t>(m.texture)]);
        if (!m.extendedStrings.empty())
        {
            // Describes the strings as an object with one STRING member per entry. Type and object
            // are written in the same order, because the position alone ties a name to its text.
            std::vector<Member> type;
            for (const auto& [name, text] : m.extendedStrings)
                type.push_back(Member{STRING, name, 1, 0});
            b.Ref(MAIN, at + 16, MEMBER_TYPES, b.Members(type));
            const uint32_t object = b.Reserve(MAIN, static_cast<uint32_t>(4 * m.extendedStrings.size()));
            b.Ref(MAIN, at + 20, MAIN, object);
            for (size_t k = 0; k < m.extendedStrings.size(); ++k)
                b.StringField(object + static_cast<uint32_t>(4 * k), m.extendedStrings[k].second);
        }
    }

    for (size_t i = 0; i < c.skeletons.size(); ++i)
    {
        const Skeleton& s = c.skeletons[i];
        b.StringField(skeletons[i], s.name);
        b.Patch(skeletons[i] + 4, static_cast<uint32_t>(s.bones.size()));
        if (s.bones.empty())
            continue;
        const uint32_t bones = b.Reserve(MAIN, static_cast<uint32_t>(152 * s.bones.size()));
        b.Ref(MAIN, skeletons[i] + 8, MAIN, bones);
        for (size_t k = 0; k < s.bones.size(); ++k)
        {
            const uint32_t at = bones + static_cast<uint32_t>(152 * k);
            b.StringField(at, s.bones[k].name);
            b.Patch(at + 4, static_cast<uint32_t>(s.bones[k].parent));
            b.TransformAt(at + 8, s.bones[k].local);
            // Takes model space back to the bone at rest: an unrotated, unscaled bone resting 2
            // units along x gets -2 in the translation row.
            const Matrix inverse = Inverse(RestWorldMatrix(s, static_cast<int>(k)));
            for (int e = 0; e < 16; ++e)
                b.PatchF(at + 76 + 4 * static_cast<uint32_t>(e), inverse[static_cast<size_t>(e)]);
        }
    }

    for (size_t i = 0; i < c.meshes.size(); ++i)
    {
        const Mesh& m = c.meshes[i];
        const int vertexSection = m.deformable ? DEFORMABLE_VERTICES : RIGID_VERTICES;
        const int indexSection = m.deformable ? DEFORMABLE_INDICES : RIGID_INDICES;
        // Vertex data.
        const uint32_t vd = vertexData[i];
        b.Ref(MAIN, vd, MEMBER_TYPES, b.Members(m.vertexType));
        b.Patch(vd + 4, static_cast<uint32_t>(m.vertices.size()));
        if (!m.vertices.empty())
        {
            BigEndianWriter& w = b.sections[vertexSection];
            // Both writers start this section on a multiple of 32 as well, so the data stays
            // 32-byte aligned in the finished file.
            w.Align(32);
            const uint32_t at = static_cast<uint32_t>(w.Size());
            for (const std::vector<float>& vertex : m.vertices)
            {
                // k runs across all members of the vertex, so its floats must follow the order of
                // vertexType. A short vertex is filled up with zeros and surplus values are
                // dropped.
                size_t k = 0;
                for (const Member& member : m.vertexType)
                    for (int32_t e = 0; e < member.width && MemberSize(member) > 0; ++e)
                        WriteComponent(w, member, k < vertex.size() ? vertex[k++] : 0.0f);
            }
            b.Ref(MAIN, vd + 8, vertexSection, at);
        }
        // Mesh.
        const uint32_t at = meshes[i];
        b.StringField(at, m.name);
        b.Ref(MAIN, at + 4, MAIN, vd);
        refArray(at + 8, pick(materials, m.materials));
        b.Patch(at + 16, static_cast<uint32_t>(m.boneBindings.size()));
        if (!m.boneBindings.empty())
        {
            const uint32_t bindings = b.Reserve(MAIN, static_cast<uint32_t>(28 * m.boneBindings.size()));
            b.Ref(MAIN, at + 20, MAIN, bindings);
            for (size_t k = 0; k < m.boneBindings.size(); ++k)
            {
                const uint32_t bb = bindings + static_cast<uint32_t>(28 * k);
                b.StringField(bb, m.boneBindings[k].boneName);
                for (int e = 0; e < 3; ++e)
                {
                    b.PatchF(bb + 4 + 4 * static_cast<uint32_t>(e), m.boneBindings[k].boxMin[static_cast<size_t>(e)]);
                    b.PatchF(bb + 16 + 4 * static_cast<uint32_t>(e), m.boneBindings[k].boxMax[static_cast<size_t>(e)]);
                }
            }
        }
        b.Patch(at + 24, m.bytesPerIndex);
        b.Patch(at + 28, static_cast<uint32_t>(m.indices.size()));
        if (!m.indices.empty())
        {
            BigEndianWriter& w = b.sections[indexSection];
            w.Align(32);
            const uint32_t indices = static_cast<uint32_t>(w.Size());
            for (uint32_t index : m.indices)
            {
                if (m.bytesPerIndex == 1)
                    w.U8(static_cast<uint8_t>(index));
                else if (m.bytesPerIndex == 4)
                    w.U32(index);
                else
                    w.U16(static_cast<uint16_t>(index));
            }
            b.Ref(MAIN, at + 32, indexSection, indices);
        }
        b.Patch(at + 36, static_cast<uint32_t>(m.groups.size()));
        if (!m.groups.empty())
        {
            const uint32_t groups = b.Reserve(MAIN, static_cast<uint32_t>(12 * m.groups.size()));
            b.Ref(MAIN, at + 40, MAIN, groups);
            for (size_t k = 0; k < m.groups.size(); ++k)
            {
                const uint32_t g = groups + static_cast<uint32_t>(12 * k);
                b.Patch(g, static_cast<uint32_t>(m.groups[k].materialIndex));
                b.Patch(g + 4, static_cast<uint32_t>(m.groups[k].firstTriangle));
                b.Patch(g + 8, static_cast<uint32_t>(m.groups[k].triangleCount));
            }
        }
    }

    for (size_t i = 0; i < c.models.size(); ++i)
    {
        const Model& m = c.models[i];
        const uint32_t at = models[i];
        b.StringField(at, m.name);
        if (m.skeleton >= 0 && static_cast<size_t>(m.skeleton) < skeletons.size())
            b.Ref(MAIN, at + 4, MAIN, skeletons[static_cast<size_t>(m.skeleton)]);
        b.TransformAt(at + 8, m.placement);
        refArray(at + 76, pick(meshes, m.meshes));
    }

    for (size_t i = 0; i < c.animations.size(); ++i)
    {
        const Animation& a = c.animations[i];
        const uint32_t at = animations[i];
        b.StringField(at, a.name);
        b.PatchF(at + 4, a.duration);
        b.PatchF(at + 8, a.timeStep);
        std::vector<uint32_t> groups;
        for (const TrackGroup& g : a.groups)
        {
            const uint32_t group = b.Reserve(MAIN, 12);
            // Added before the check for tracks, so a group without tracks is still listed.
            groups.push_back(group);
            b.StringField(group, g.name);
            b.Patch(group + 4, static_cast<uint32_t>(g.tracks.size()));
            if (g.tracks.empty())
                continue;
            const uint32_t tracks = b.Reserve(MAIN, static_cast<uint32_t>(28 * g.tracks.size()));
            b.Ref(MAIN, group + 8, MAIN, tracks);
            for (size_t k = 0; k < g.tracks.size(); ++k)
            {
                const Track& t = g.tracks[k];
                const uint32_t track = tracks + static_cast<uint32_t>(28 * k);
                b.StringField(track, t.boneName);
                // Writes one key array of a track: the count at field, the reference at field + 4
                // and the keys in a block of their own. The write callback receives the offset and
                // index of each key. Position and scale keys take 16 bytes, time plus three
                // floats; orientation keys take 20.
                auto keys = [&](uint32_t field, size_t count, uint32_t size, auto write) {
                    b.Patch(field, static_cast<uint32_t>(count));
                    if (count == 0)
                        return;
                    const uint32_t at2 = b.Reserve(MAIN, static_cast<uint32_t>(size * count));
                    b.Ref(MAIN, field + 4, MAIN, at2);
                    for (size_t e = 0; e < count; ++e)
                        write(at2 + static_cast<uint32_t>(size * e), e);
                };
                keys(track + 4, t.positions.size(), 16, [&](uint32_t k2, size_t e) {
                    b.PatchF(k2, t.positions[e].time);
                    for (int v = 0; v < 3; ++v)
                        b.PatchF(k2 + 4 + 4 * static_cast<uint32_t>(v), t.positions[e].value[static_cast<size_t>(v)]);
                });
                keys(track + 12, t.orientations.size(), 20, [&](uint32_t k2, size_t e) {
                    b.PatchF(k2, t.orientations[e].time);
                    for (int v = 0; v < 4; ++v)
                        b.PatchF(k2 + 4 + 4 * static_cast<uint32_t>(v), t.orientations[e].value[static_cast<size_t>(v)]);
                });
                keys(track + 20, t.scales.size(), 16, [&](uint32_t k2, size_t e) {
                    b.PatchF(k2, t.scales[e].time);
                    for (int v = 0; v < 3; ++v)
                        b.PatchF(k2 + 4 + 4 * static_cast<uint32_t>(v), t.scales[e].value[static_cast<size_t>(v)]);
                });
            }
        }
        refArray(at + 12, groups);
    }

    b.sections[TEXTURE_DATA].Bytes(c.textureData.data(), c.textureData.size());
}

} // namespace

std::array<float, 16> RestWorldMatrix(const Skeleton& skeleton, int bone)
{
    Matrix world{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Walks from the bone to its root, multiplying each parent on the right. A bone index out of
    // range gives the identity.
    for (int b = bone; b >= 0 && static_cast<size_t>(b) < skeleton.bones.size();)
    {
        world = Multiply(world, MatrixOf(skeleton.bones[static_cast<size_t>(b)].local));
        const int parent = skeleton.bones[static_cast<size_t>(b)].parent;
        // A parent must have a lower index than its child; anything else ends the walk, so a cycle
        // cannot loop forever.
        b = parent < b ? parent : -1;
    }
    return world;
}

std::vector<uint8_t> WriteImage(const Content& content)
{
    Builder b;
    Build(content, b);
    uint32_t base[SECTIONS];
    BigEndianWriter image;
    // Every base must be known before the first fix-up is applied, since a reference may point to
    // a later section.
    for (int s = 0; s < SECTIONS; ++s)
    {
        image.Align(s == 0 ? 1 : 32);
        base[s] = static_cast<uint32_t>(image.Size());
        image.Bytes(b.sections[s].Data().data(), b.sections[s].Size());
    }
    // With a 100-byte main section, section 1 starts at 128; a fix-up to offset 64 in it writes
    // 192.
    for (const Builder::Fixup& f : b.fixups)
        image.PatchU32(base[f.section] + f.field, base[f.target] + f.offset);
    return image.Take();
}

std::vector<uint8_t> WritePacked(const Content& content) { return BuildPackFile(WriteImage(content)); }

std::vector<uint8_t> WriteSectioned(const Content& content, const SectionedOptions& options)
{
    Builder b;
    Build(content, b);
    // Build works on eight buffers, so a smaller request is raised to 8; larger ones add empty
    // sections.
    const uint32_t count = options.sectionCount < SECTIONS ? SECTIONS : options.sectionCount;
    std::vector<std::vector<Builder::Fixup>> perSection(count);
    for (const Builder::Fixup& f : b.fixups)
        perSection[static_cast<size_t>(f.section)].push_back(f);
    BigEndianWriter out;
    // Header of 32 bytes, then 20 bytes per section; the table is reserved now and patched below,
    // when the offsets are known.
    out.U32(options.magic).U32(1).U32(count).U32(0).U32(0).Zeros(12);
    const size_t table = out.Size();
    out.Zeros(20 * count);
    for (uint32_t s = 0; s < count; ++s)
    {
        out.Align(32);
        const uint32_t dataOffset = static_cast<uint32_t>(out.Size());
        const BigEndianWriter* section = s < SECTIONS ? &b.sections[s] : nullptr;
        const uint32_t size = section != nullptr ? static_cast<uint32_t>(section->Size()) : 0;
        if (section != nullptr)
            out.Bytes(section->Data().data(), size);
        const uint32_t fixupOffset = static_cast<uint32_t>(out.Size());
        // Section data keeps zeros in its reference fields; each of these 12-byte entries tells
        // the reader which field to fill and from which section and offset.
        for (const Builder::Fixup& f : perSection[s])
            out.U32(f.field).U32(static_cast<uint32_t>(f.target)).U32(f.offset);
        const size_t record = table + 20 * s;
        out.PatchU32(record, dataOffset);
        out.PatchU32(record + 4, size);
        out.PatchU32(record + 8, fixupOffset);
        out.PatchU32(record + 12, static_cast<uint32_t>(perSection[s].size()));
        out.PatchU32(record + 16, 32);
    }
    return out.Take();
}

} // namespace AnimationFile
