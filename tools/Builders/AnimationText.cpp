/*
 * Reads a line-based description of a rig, its box-built models and its clips, and turns it into
 * contents ready for the file writer. ParseAnimationText hands the words of each line to
 * Parser::Line, which picks the method for the statement; that method checks the line and appends
 * to the parser's lists. Every statement method returns an empty string on success and an error
 * text otherwise. Once all lines have passed, Finish builds one Content per model file and one per
 * clip. Order matters in the text: bones come before models, a model before clips, and boxes and
 * keys belong to the latest model or clip.
 */
#include "tools/Builders/AnimationText.h"

#include "tools/Builders/TextTokens.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>

namespace AnimText
{

using namespace AnimationFile;

// The engine's composite buffer holds this many bones.
constexpr size_t MAX_BONES = 256;
// 16-bit indices, 24 corners a box.
constexpr size_t MAX_BOXES = 0x10000 / 24;
// Counted over the whole text, not per clip or bone.
constexpr size_t MAX_KEYS = 100000;

// A box in the space of its bone, with min no greater than max on each axis. The bone and material
// are indices into the parser's lists.
struct BoxText
{
    int bone = 0;
    Vec3 min{};
    Vec3 max{};
    int material = 0;
};

// One skinned mesh of a model: the boxes given after its `mesh` line (the
// first, named after the model, takes those before any).
struct MeshText
{
    std::string name;
    std::vector<BoxText> boxes;
};

// A model may have no meshes at all; its file then holds the skeleton and the model alone. The box
// count runs over all its meshes together.
struct ModelText
{
    std::string name;
    std::string file;
    std::vector<MeshText> meshes;
    size_t boxCount = 0;
};

// The tracks are keyed by bone index, so they are written in bone order whatever order the keys
// came in.
struct ClipText
{
    std::string name;
    std::string file;
    float duration = 1.0f;
    // Per bone, in key order.
    std::map<int, Track> tracks;
};

struct MaterialText
{
    std::string name;
    std::array<float, 3> colour{};
};

// Folders separated by '/', each part of letters, digits, '_', '-' and '.',
// none "." or "..": a name never leaves the output folder.
bool ValidFileName(const std::string& name)
{
    if (name.empty() || name.size() > 200)
        return false;
    size_t start = 0;
    // The comparison includes the end so that a trailing slash is caught: for "a/" the second
    // round starts at 2, finds an empty part and refuses the name. A leading or doubled slash
    // fails the same way.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (char c : part)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.'))
                return false;
        start = end + 1;
    }
    return true;
}

// Checks the length only, so a quoted name may hold spaces. Where such a name doubles as a file
// name, ClaimFile applies the stricter check.
bool ValidName(const std::string& name)
{
    return !name.empty() && name.size() <= 100;
}

class Parser
{
public:
    // Needs at least one word in the line. The pointer kept here serves the statement methods
    // during this call only, as the words belong to the caller.
    std::string Line(const std::vector<WordToken>& t)
    {
        tokens = &t;
        const WordToken& first = t[0];
        if (IsWord(first, "skeleton"))
            return SkeletonLine();
        if (IsWord(first, "bone"))
            return BoneLine();
        if (IsWord(first, "material"))
            return MaterialLine();
        if (IsWord(first, "model"))
            return ModelLine();
        if (IsWord(first, "box"))
            return BoxLine();
        if (IsWord(first, "mesh"))
            return MeshLine();
        if (IsWord(first, "clip"))
            return ClipLine();
        if (IsWord(first, "key"))
            return KeyLine();
        return "unknown statement '" + first.text + "'";
    }

    // Call it after the last line. The checks all come before the first file is added, so an error
    // leaves the output as it was.
    std::string Finish(AnimationText& out) const
    {
        if (bones.empty())
            return "no bones";
        if (models.empty())
            return "no model";
        // Models naming one file share it, each with its mesh, in the order given.
        std::vector<std::string> done;
        for (const ModelText& model : models)
        {
            // MeshLine catches an empty mesh when another follows it; this catches the last mesh
            // of each model.
            for (const MeshText& mesh : model.meshes)
                if (mesh.boxes.empty())
                    return "mesh '" + mesh.name + "' has no boxes";
        }
        for (const ModelText& model : models)
        {
            if (std::find(done.begin(), done.end(), model.file) != done.end())
                continue;
            // The first model to name a file decides its place in the output and its source name.
            // Models A and B with file "x" give one "x.gr2" with both models over one skeleton.
            done.push_back(model.file);
            Content c;
            c.sourceName = model.name + ".txt";
            c.skeletons = {MakeSkeleton()};
            for (const ModelText& member : models)
                if (member.file == model.file)
                    AddModel(c, member);
            out.files.push_back({model.file + ".gr2", std::move(c)});
        }
        for (const ClipText& clip : clips)
            out.files.push_back({clip.file + ".gr2", BuildClip(clip)});
        return {};
    }

private:
    // Reads numbers from consecutive words. Too few words count as a failure, and entries before a
    // bad word have already been written, so callers drop the result on false.
    bool Floats(size_t from, size_t count, float* out) const
    {
        const std::vector<WordToken>& t = *tokens;
        if (from + count > t.size())
            return false;
        for (size_t i = 0; i < count; ++i)
            if (!TokenToFloat(t[from + i], out[i]))
                return false;
        return true;
    }

    // Gives the index of the bone, which boxes, tracks and parents store instead of the name.
    std::optional<int> Bone(const std::string& name) const
    {
        for (size_t i = 0; i < bones.size(); ++i)
            if (bones[i].name == name)
                return static_cast<int>(i);
        return std::nullopt;
    }

    // Handles the optional tail of a line: nothing, which makes the file take the given name, or
    // exactly "file F". The file name is not checked here; ClaimFile does that.
    std::string FileOption(size_t at, std::string& file, const std::string& name)
    {
        const std::vector<WordToken>& t = *tokens;
        file = name;
        if (at == t.size())
            return {};
        if (at + 2 != t.size() || !IsWord(t[at], "file"))
            return "expected 'file F' or the end of the line";
        file = t[at + 1].text;
        return {};
    }

    std::string ClaimFile(const std::string& file)
    {
        if (!ValidFileName(file))
            return "bad file name '" + file + "'";
        // Names are compared in lower case, so "Walk" and "walk" clash instead of overwriting each
        // other on a file system that ignores case. Models and clips share one set, since both end
        // in ".gr2".
        std::string lower = file;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        if (!fileNames.insert(lower).second)
            return "file '" + file + "' written twice";
        return {};
    }

    std::string SkeletonLine()
    {
        const std::vector<WordToken>& t = *tokens;
        if (t.size() != 2 || !ValidName(t[1].text))
            return "expected 'skeleton NAME'";
        if (!bones.empty())
            return "'skeleton' after the first bone";
        skeletonName = t[1].text;
        return {};
    }

    std::string BoneLine()
    {
        const std::vector<WordToken>& t = *tokens;
        float at[3];
        if ((t.size() != 6 && t.size() != 8) || !IsWord(t[2], "at") || !Floats(3, 3, at))
            return "expected 'bone NAME at X Y Z [parent P]'";
        if (!ValidName(t[1].text))
            return "bad bone name";
        if (Bone(t[1].text))
            return "bone '" + t[1].text + "' given twice";
        // The bone list is fixed from the first model or clip on, so all of them are built over
        // the same skeleton.
        if (!clips.empty() || !models.empty())
            return "a bone after the first model or clip";
        if (bones.size() >= MAX_BONES)
            return "more than " + std::to_string(MAX_BONES) + " bones";
        int parent = -1;
        if (t.size() == 8)
        {
            if (!IsWord(t[6], "parent"))
                return "expected 'parent P'";
            // A parent must already be in the list, so its index is smaller than the child's. That
            // rules out cycles and lets RestPosition end at the root.
            const std::optional<int> found = Bone(t[7].text);
            if (!found)
                return "unknown parent '" + t[7].text + "' (give it before)";
            parent = *found;
        }
        if (bones.empty() && parent >= 0)
            return "the first bone is the root and has no parent";
        // Together with the check above, this leaves exactly one root, at index 0.
        if (!bones.empty() && parent < 0)
            return "only the first bone has no parent";
        AnimationFile::Bone bone{t[1].text, parent, {}};
        bone.local.position = {at[0], at[1], at[2]};
        bones.push_back(bone);
        return {};
    }

    std::string MaterialLine()
    {
        const std::vector<WordToken>& t = *tokens;
        MaterialText material;
        if (t.size() != 6 || !IsWord(t[2], "colour") || !Floats(3, 3, material.colour.data()))
            return "expected 'material NAME colour R G B'";
        if (!ValidName(t[1].text))
            return "bad material name";
        // AddBox scales the channels to bytes by 255, so the range keeps them within 0 to 255.
        for (float c : material.colour)
            if (c < 0.0f || c > 1.0f)
                return "a colour channel lies outside 0 to 1";
        for (const MaterialText& m : materials)
            if (m.name == t[1].text)
                return "material '" + t[1].text + "' given twice";
        material.name = t[1].text;
        materials.push_back(material);
        return {};
    }

    std::string ModelLine()
    {
        const std::vector<WordToken>& t = *tokens;
        if (t.size() < 2 || !ValidName(t[1].text))
            return "expected 'model NAME [file F]'";
        if (bones.empty())
            return "a model before the first bone";
        for (const ModelText& m : models)
            if (m.name == t[1].text)
                return "model '" + t[1].text + "' given twice";
        ModelText model;
        model.name = t[1].text;
        if (std::string error = FileOption(2, model.file, model.name); !error.empty())
            return error;
        // A file name already used by a model, in the same spelling, is shared and must not be
        // claimed again. Spelled with other capitals it is not shared, and ClaimFile then refuses
        // it.
        const bool shared = std::any_of(models.begin(), models.end(),
                                        [&](const ModelText& m) { return m.file == model.file; });
        if (!shared)
            if (std::string error = ClaimFile(model.file); !error.empty())
                return error;
        models.push_back(model);
        // A model after a clip closes that clip: boxes are accepted again, and keys are not until
        // the next clip.
        inClip = false;
        return {};
    }

    std::string BoxLine()
    {
        const std::vector<WordToken>& t = *tokens;
        float corners[6];
        if (t.size() != 10 || !Floats(2, 6, corners) || !IsWord(t[8], "material"))
            return "expected 'box BONE X0 Y0 Z0 X1 Y1 Z1 material M'";
        if (models.empty() || inClip)
            return "a box outside a model";
        const std::optional<int> bone = Bone(t[1].text);
        if (!bone)
            return "unknown bone '" + t[1].text + "'";
        int material = -1;
        for (size_t i = 0; i < materials.size(); ++i)
            if (materials[i].name == t[9].text)
                material = static_cast<int>(i);
        if (material < 0)
            return "unknown material '" + t[9].text + "' (give it before)";
        ModelText& model = models.back();
        // The largest count is 65536 / 24 = 2730. Even with every box in one mesh the highest
        // vertex index is 2730 * 24 - 1 = 65519, which fits the default index size of two bytes.
        if (model.boxCount >= MAX_BOXES)
            return "more than " + std::to_string(MAX_BOXES) + " boxes in a model";
        BoxText box;
        box.bone = *bone;
        box.material = material;
        // The two corners may come in any order: x values 0.2 and -0.2 give min -0.2 and max 0.2.
        // AddBox needs them sorted, or its faces would point inwards.
        for (int k = 0; k < 3; ++k)
        {
            box.min[k] = std::min(corners[k], corners[k + 3]);
            box.max[k] = std::max(corners[k], corners[k + 3]);
        }
        // Boxes before any "mesh" line open a mesh with the model's name. That name is then taken,
        // so a later "mesh" line cannot use it.
        if (model.meshes.empty())
            model.meshes.push_back({model.name, {}});
        model.meshes.back().boxes.push_back(box);
        ++model.boxCount;
        return {};
    }

    std::string MeshLine()
    {
        const std::vector<WordToken>& t = *tokens;
        if (t.size() != 2 || !ValidName(t[1].text))
            return "expected 'mesh NAME'";
        if (models.empty() || inClip)
            return "a mesh outside a model";
        ModelText& model = models.back();
        if (!model.meshes.empty() && model.meshes.back().boxes.empty())
            return "mesh '" + model.meshes.back().name + "' has no boxes";
        for (const MeshText& m : model.meshes)
            if (m.name == t[1].text)
                return "mesh '" + t[1].text + "' given twice";
        model.meshes.push_back({t[1].text, {}});
        return {};
    }

    std::string ClipLine()
    {
        const std::vector<WordToken>& t = *tokens;
        float duration = 0.0f;
        if (t.size() < 4 || !ValidName(t[1].text) || !IsWord(t[2], "duration") || !Floats(3, 1, &duration))
            return "expected 'clip NAME duration D [file F]'";
        // Written as a negated comparison so that a NaN, which compares false with everything, is
        // refused too.
        if (!(duration > 0.0f) || duration > 3600.0f)
            return "a clip lasts above 0 and at most 3600 seconds";
        // BuildClip names its track group after the first model, so there has to be one.
        if (models.empty())
            return "a clip before the first model (the rig it fits)";
        for (const ClipText& c : clips)
            if (c.name == t[1].text)
                return "clip '" + t[1].text + "' given twice";
        ClipText clip;
        clip.name = t[1].text;
        clip.duration = duration;
        if (std::string error = FileOption(4, clip.file, clip.name); !error.empty())
            return error;
        if (std::string error = ClaimFile(clip.file); !error.empty())
            return error;
        clips.push_back(clip);
        inClip = true;
        return {};
    }

    std::string KeyLine()
    {
        const std::vector<WordToken>& t = *tokens;
        float time = 0.0f;
        if (t.size() < 3 || !Floats(2, 1, &time))
            return "expected 'key BONE T [position X Y Z] [turn AX AY AZ DEGREES]'";
        if (clips.empty() || !inClip)
            return "a key outside a clip";
        const std::optional<int> bone = Bone(t[1].text);
        if (!bone)
            return "unknown bone '" + t[1].text + "'";
        ClipText& clip = clips.back();
        // Both ends count as inside: a clip of 0.5 seconds accepts keys at 0 and at 0.5.
        if (time < 0.0f || time > clip.duration)
            return "a key time lies outside the clip";
        if (++keyCount > MAX_KEYS)
            return "more than " + std::to_string(MAX_KEYS) + " keys";
        std::optional<Vec3> position;
        std::optional<Quat> turn;
        size_t at = 3;
        // The two parts may come in either order, each once at most; a repeated word falls through
        // to the error. Each step skips the word and its numbers, 4 words for a position and 5 for
        // a turn.
        while (at < t.size())
        {
            if (IsWord(t[at], "position") && !position)
            {
                Vec3 p;
                if (!Floats(at + 1, 3, p.data()))
                    return "expected 'position X Y Z'";
                position = p;
                at += 4;
            }
            else if (IsWord(t[at], "turn") && !turn)
            {
                float a[4];
                if (!Floats(at + 1, 4, a))
                    return "expected 'turn AX AY AZ DEGREES'";
                const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
                // Guards the division by the length below; an axis of zeros has no direction to
                // turn about.
                if (!(length > 1e-6f))
                    return "a turn needs an axis";
                // Degrees times pi / 360 is half the angle in radians, as the quaternion needs.
                // Dividing by the axis length makes it a unit quaternion: axis (0, 2, 0) with 90
                // degrees gives s = 0.7071 / 2, so y and w are both 0.7071.
                const float half = a[3] * std::numbers::pi_v<float> / 360.0f;
                const float s = std::sin(half) / length;
                turn = Quat{a[0] * s, a[1] * s, a[2] * s, std::cos(half)};
                at += 5;
            }
            else
                return "expected 'position X Y Z' or 'turn AX AY AZ DEGREES'";
        }
        if (!position && !turn)
            return "a key without 'position' or 'turn'";
        // The lookup creates the track on the bone's first key, so it comes after the checks that
        // could refuse the whole key.
        Track& track = clip.tracks[*bone];
        track.boneName = bones[static_cast<size_t>(*bone)].name;
        if (position)
        {
            // Times must rise strictly, so a second position at the same time is refused.
            // Positions and turns are separate lists, and each is checked against its own last
            // key.
            if (!track.positions.empty() && !(time > track.positions.back().time))
                return "position key times of a bone must rise";
            track.positions.push_back({time, *position});
        }
        if (turn)
        {
            if (!track.orientations.empty() && !(time > track.orientations.back().time))
                return "turn key times of a bone must rise";
            track.orientations.push_back({time, *turn});
        }
        return {};
    }

    Skeleton MakeSkeleton() const
    {
        return Skeleton{skeletonName, bones};
    }

    // Rest position of a bone relative to the root's origin (bones do not turn at rest).
    Vec3 RestPosition(int bone) const
    {
        // Adds the offsets from the bone up to and including the root. With root, spine and head
        // at heights 0.9, 0.3 and 0.5, each over its parent, the head gives 1.7.
        Vec3 sum{0, 0, 0};
        for (int b = bone; b >= 0; b = bones[static_cast<size_t>(b)].parent)
            for (int k = 0; k < 3; ++k)
                sum[k] += bones[static_cast<size_t>(b)].local.position[k];
        return sum;
    }

    // Appends one model and its meshes to a content that may already hold other models. Mesh and
    // material numbers are therefore taken from the current sizes of the content's lists, not
    // counted from zero.
    void AddModel(Content& c, const ModelText& text) const
    {
        Model model;
        model.name = text.name;
        model.skeleton = 0;
        for (const MeshText& meshText : text.meshes)
        {
            Mesh mesh;
            mesh.name = meshText.name;
            mesh.deformable = true;
            mesh.vertexType = {{REAL32, "Position", 3, 0},
                               {REAL32, "Normal", 3, 0},
                               {UINT8, "BoneIndices", 4, 0},
                               {UINT8, "BoneWeights", 4, 0},
                               {UINT8, "DiffuseColor0", 4, 0}};
            // The bones the boxes use, in first use, and the materials likewise.
            std::vector<int> bindingOf(bones.size(), -1);
            // Maps a material of the text to its slot in this mesh, with -1 for not used yet;
            // bindingOf does the same for bones. Both start anew for each mesh, so two meshes with
            // the same material each add an entry to the file's table.
            std::vector<int> materialOf(materials.size(), -1);
            for (const BoxText& box : meshText.boxes)
            {
                if (bindingOf[static_cast<size_t>(box.bone)] < 0)
                {
                    // Vertices refer to this binding number, not to the bone's index. If the first
                    // box sits on bone 1 and the next on bone 2, their bindings are 0 and 1.
                    bindingOf[static_cast<size_t>(box.bone)] = static_cast<int>(mesh.boneBindings.size());
                    // The bounds stay in the bone's own space, unlike the vertices, which AddBox
                    // shifts to the rest position.
                    mesh.boneBindings.push_back({bones[static_cast<size_t>(box.bone)].name, box.min, box.max});
                }
                else
                {
                    BoneBinding& binding =
                        mesh.boneBindings[static_cast<size_t>(bindingOf[static_cast<size_t>(box.bone)])];
                    for (int k = 0; k < 3; ++k)
                    {
                        binding.boxMin[k] = std::min(binding.boxMin[k], box.min[k]);
                        binding.boxMax[k] = std::max(binding.boxMax[k], box.max[k]);
                    }
                }
                if (materialOf[static_cast<size_t>(box.material)] < 0)
                {
                    // The mesh's own group; the file's material table holds every mesh's.
                    materialOf[static_cast<size_t>(box.material)] = static_cast<int>(mesh.materials.size());
                    AnimationFile::Material material;
                    // Only the name goes into the material; the colour is carried by the vertices.
                    material.name = materials[static_cast<size_t>(box.material)].name;
                    mesh.materials.push_back(static_cast<int>(c.materials.size()));
                    c.materials.push_back(material);
                }
            }
            // One triangle group per material, in the order the materials are first used.
            for (size_t group = 0; group < mesh.materials.size(); ++group)
            {
                // A group must be one unbroken run of triangles, hence a pass over the boxes for
                // each material. A box adds 12 triangles, so two materials with one box each give
                // the runs 0 to 11 and 12 to 23.
                const int first = static_cast<int>(mesh.indices.size() / 3);
                for (const BoxText& box : meshText.boxes)
                    if (materialOf[static_cast<size_t>(box.material)] == static_cast<int>(group))
                        AddBox(mesh, box, bindingOf[static_cast<size_t>(box.bone)], RestPosition(box.bone));
                mesh.groups.push_back(
                    {static_cast<int>(group), first, static_cast<int>(mesh.indices.size() / 3) - first});
            }
            model.meshes.push_back(static_cast<int>(c.meshes.size()));
            c.meshes.push_back(std::move(mesh));
        }
        c.models.push_back(model);
    }

    // Adds 24 vertices and 36 indices: each face has four corners of its own, since corners shared
    // between faces would need different normals.
    void AddBox(Mesh& mesh, const BoxText& box, int binding, const Vec3& rest) const
    {
        const std::array<float, 3>& colour = materials[static_cast<size_t>(box.material)].colour;
        const float lo[3] = {rest[0] + box.min[0], rest[1] + box.min[1], rest[2] + box.min[2]};
        const float hi[3] = {rest[0] + box.max[0], rest[1] + box.max[1], rest[2] + box.max[2]};
        // Each face: its axis, its side and two in-plane axes ordered so that
        // the corners run counter-clockwise seen from outside.
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side)
            {
                // For the +x face u is y and v is z, and y cross z points along +x, outwards.
                // Swapping them on the low side turns the order round, so the -x face points
                // outwards as well.
                int u = (axis + 1) % 3;
                int v = (axis + 2) % 3;
                if (side == 0)
                    std::swap(u, v);
                const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
                const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (const auto& corner : corners)
                {
                    float p[3];
                    p[axis] = side ? hi[axis] : lo[axis];
                    p[u] = corner[0] > 0 ? hi[u] : lo[u];
                    p[v] = corner[1] > 0 ? hi[v] : lo[v];
                    float n[3] = {0, 0, 0};
                    n[axis] = side ? 1.0f : -1.0f;
                    std::vector<float> vertex{p[0], p[1], p[2], n[0], n[1], n[2]};
                    // The box follows its one bone rigidly: the first weight takes the full 255
                    // and the other three slots stay at zero. The order must match the vertex type
                    // set in AddModel, 18 numbers in all.
                    vertex.insert(vertex.end(), {static_cast<float>(binding), 0, 0, 0, 255, 0, 0, 0});
                    // Rounds to the nearest byte value, so 0.5 becomes 128; the fourth channel is
                    // fixed at 255.
                    for (float channel : colour)
                        vertex.push_back(std::round(255.0f * channel));
                    vertex.push_back(255);
                    mesh.vertices.push_back(std::move(vertex));
                }
                mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
    }

    // All clips go under the first model's name, whichever model stands before them in the text. A
    // clip without keys still becomes a file, with no tracks in its group.
    Content BuildClip(const ClipText& text) const
    {
        Content c;
        c.sourceName = text.name + ".txt";
        Animation animation;
        animation.name = text.name;
        animation.duration = text.duration;
        TrackGroup group;
        group.name = models.front().name;
        for (const auto& [bone, track] : text.tracks)
            group.tracks.push_back(track);
        animation.groups = {group};
        c.animations = {animation};
        return c;
    }

    const std::vector<WordToken>* tokens = nullptr;
    // Stays in use when the text has no "skeleton" line.
    std::string skeletonName = "Skeleton";
    std::vector<AnimationFile::Bone> bones;
    std::vector<MaterialText> materials;
    std::vector<ModelText> models;
    std::vector<ClipText> clips;
    // Claimed names in lower case and without extension.
    std::set<std::string> fileNames;
    size_t keyCount = 0;
    // True while the latest "clip" line is open; it decides whether keys or boxes and meshes are
    // accepted.
    bool inClip = false;
};

} // namespace AnimText

// Returns true only if every line and the final checks pass. The errors found by Finish concern
// the whole text, so they carry the file name but no line.
bool ParseAnimationText(std::string_view text, const std::string& fileName, AnimationText& out,
                        std::vector<std::string>& errors)
{
    AnimText::Parser parser;
    if (!ParseTextLines(text, fileName, errors,
                        [&](const std::vector<WordToken>& tokens, int) { return parser.Line(tokens); }))
        return false;
    AnimationText result;
    if (std::string error = parser.Finish(result); !error.empty())
    {
        errors.push_back(fileName + ": " + error);
        return false;
    }
    // The caller's object is replaced only here, so a failed parse leaves it untouched.
    out = std::move(result);
    return true;
}
