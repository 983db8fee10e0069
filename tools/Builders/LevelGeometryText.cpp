/*
 * Turns the text form of a level into quads and those quads into collision and drawn meshes. The
 * parser handles one line at a time and appends to a LevelGeometry, keeping the current sector,
 * the current model and the quad counts between lines, so statements depend on the ones before
 * them. The builders then read the finished level without changing it, and rely on limits the
 * parser has enforced, above all the number of quads in a mesh. The texture index is built last,
 * from the mesh files.
 */
#include "tools/Builders/LevelGeometryText.h"

#include "tools/Builders/ColbinWriter.h"
#include "tools/Builders/TextTokens.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>

namespace
{

using Quad = LevelGeometry::Quad;
using Corner = std::array<float, 3>;

// 65536 / 4 = 16384 quads, whose corners take the indices 0 to 65535 exactly.
constexpr size_t MAX_MESH_QUADS = 0x10000 / 4; // 16-bit indices, four corners a quad
constexpr const char* DEFAULT_MATERIAL = "Default";
constexpr const char* DEFAULT_MODEL = "World";

Quad MakeQuad(const Corner& a, const Corner& b, const Corner& c, const Corner& d)
{
    Quad quad;
    quad.corners = {a, b, c, d};
    return quad;
}

// An upright quad from (x0, z0) to (x1, z1); running along +X it faces +Z.
Quad Wall(float x0, float z0, float x1, float z1, float y0, float y1)
{
    // The corners run along the bottom and back along the top. Swapping the two end points turns
    // the wall to face the other way, which the block sides depend on.
    return MakeQuad({x0, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z0});
}

// A rectangle at height y facing up.
Quad Floor(float x0, float z0, float x1, float z1, float y)
{
    // Sorting the bounds keeps the winding, and so the upward normal, the same whichever opposite
    // corners the caller gives.
    const float minX = std::min(x0, x1), maxX = std::max(x0, x1);
    const float minZ = std::min(z0, z1), maxZ = std::max(z0, z1);
    return MakeQuad({minX, y, minZ}, {minX, y, maxZ}, {maxX, y, maxZ}, {maxX, y, minZ});
}

// Cuts [from, to) into pieces of at most `step` (the last may be shorter).
std::vector<float> Cuts(float from, float to, float step)
{
    std::vector<float> cuts{from};
    // Cutting 0 to 5 by 2 gives 0, 2, 4, 5. Each cut is computed from the start, so rounding
    // errors do not add up, and a cut within a thousandth of a step of the end is dropped so that
    // no sliver is left there. A step of 0 means one piece.
    if (step > 0.0f)
        for (int i = 1; from + step * static_cast<float>(i) < to - step * 1e-3f; ++i)
            cuts.push_back(from + step * static_cast<float>(i));
    cuts.push_back(to);
    return cuts;
}

bool IsFileCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

Corner Cross(const Corner& u, const Corner& v)
{
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

Corner UnitNormal(const Quad& quad)
{
    const Corner& a = quad.corners[0];
    const Corner& b = quad.corners[1];
    const Corner& c = quad.corners[2];
    // The cross product of two edges from the first corner points towards the side from which the
    // corners run counter-clockwise. Three corners are enough because the quads made here are
    // flat.
    Corner n = Cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]});
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A quad without area keeps the zero vector instead of being divided by zero.
    if (length > 0.0f)
        for (float& v : n)
            v /= length;
    return n;
}

// The colour word (RGBA) of a channel triple, each channel (int)(255 x c).
uint32_t ColourWord(const LevelGeometry::Rgb& c)
{
    uint32_t word = 0;
    // Clamping matters because ambient plus light can exceed 1, and a larger value would spill
    // into the neighbouring channel's bits. {1, 0.5, 0} becomes 0xFF7F00FF: the fraction of 127.5
    // is cut off, and the last byte is the opaque alpha.
    for (float channel : c)
        word = word << 8 | static_cast<uint32_t>(255.0f * std::clamp(channel, 0.0f, 1.0f));
    return word << 8 | 0xFFu;
}

// Reads one statement per call to Line and keeps what later statements need. The handlers return
// an empty string for an accepted line and the error message otherwise. A rejected line may leave
// the level partly changed, which does no harm because the caller drops the whole level after an
// error.
class Parser
{
public:
    explicit Parser(LevelGeometry& level_) : level(level_) {}

    std::string Line(const std::vector<WordToken>& tokens_)
    {
        tokens = &tokens_;
        next = 1;
        // The line must have at least one token. Reading of the arguments starts at index 1, after
        // the statement word.
        const WordToken& first = tokens_[0];
        if (IsWord(first, "sector"))
            return Sector();
        if (IsWord(first, "model"))
            return Model();
        if (IsWord(first, "material"))
            return MaterialLine();
        if (IsWord(first, "ambient"))
            return Ambient();
        if (IsWord(first, "light"))
            return Light();
        if (!IsWord(first, "floor") && !IsWord(first, "wall") && !IsWord(first, "block") && !IsWord(first, "column"))
            return "unknown statement '" + first.text + "'";
        // Surfaces are stored in the last sector, so one must exist before Surface or ModelIndex
        // calls back() on the list.
        if (level.sectors.empty())
            return "a surface before the first 'sector'";
        return Surface();
    }

private:
    std::string Sector()
    {
        const std::vector<WordToken>& t = *tokens;
        if (t.size() != 4 || !IsWord(t[2], "model"))
            return "expected 'sector NAME model MODEL'";
        if (!sectorNames.insert(t[1].text).second)
            return "sector '" + t[1].text + "' given twice";
        if (t[3].text.size() > 75)
            return "a model name has at most 75 characters";
        const std::string file = LevelMeshFileName(t[1].text);
        // Different sector names can give the same file: "Hall 1" and "Hall_1" both become
        // Hall_1.gimg, and one mesh file would replace the other. The map remembers which sector
        // took the name first, for the message.
        const auto [at, added] = fileNames.emplace(file, t[1].text);
        if (!added)
            return "sector '" + t[1].text + "' has the mesh file name of sector '" + at->second + "' (" + file + ")";
        level.sectors.push_back(LevelGeometry::Sector{t[1].text, t[3].text, {}, {}});
        // The index counts within the previous sector's models and means nothing in the new one.
        currentModel.reset();
        return {};
    }

    std::string Model()
    {
        const std::vector<WordToken>& t = *tokens;
        if (t.size() != 2)
            return "expected 'model NAME'";
        if (level.sectors.empty())
            return "a model before the first 'sector'";
        if (!ValidName(t[1].text))
            return "a model name is not empty and holds no '|'";
        // Naming an earlier model of the sector again goes back to it, so its surfaces need not
        // stand together. The model is listed even if nothing drawn follows; BuildLevelMeshes
        // leaves such a model out.
        currentModel = ModelIndex(t[1].text);
        return {};
    }

    std::string MaterialLine()
    {
        const std::vector<WordToken>& t = *tokens;
        static const std::string usage = "expected 'material NAME [texture TEX] [tile S] [colour R G B]'";
        if (t.size() < 2)
            return usage;
        LevelGeometry::Material material;
        material.name = t[1].text;
        if (!ValidName(material.name))
            return "a material name is not empty and holds no '|'";
        if (FindMaterial(material.name))
            return "material '" + material.name + "' given twice";
        // Catches a repeated option whatever its value, before its arguments are read.
        std::set<std::string> given;
        next = 2;
        while (next < t.size())
        {
            const WordToken& word = t[next++];
            if (word.quoted)
                return "unexpected name '" + word.text + "'";
            if (!given.insert(word.text).second)
                return "'" + word.text + "' given twice";
            if (word.text == "texture")
            {
                if (next >= t.size() || !ValidName(t[next].text) || t[next].text.find('.') != std::string::npos)
                    return "'texture' takes a texture name without folder or extension";
                material.texture = t[next++].text;
                if (material.texture.find_first_of("/\\") != std::string::npos)
                    return "'texture' takes a texture name without folder or extension";
            }
            else if (word.text == "tile")
            {
                float tile = 0.0f;
                if (!Numbers(&tile, 1) || tile <= 0.0f)
                    return "'tile' takes a size above 0";
                material.tile = tile;
            }
            else if (word.text == "colour")
            {
                if (!Colour(material.colour))
                    return "'colour' takes three numbers from 0 to 1";
            }
            else
            {
                return "unknown word '" + word.text + "'";
            }
        }
        // Added only once the whole line is accepted, so surfaces that name a material from a bad
        // line are reported as well.
        level.materials.push_back(material);
        return {};
    }

    std::string Ambient()
    {
        if (ambientGiven)
            return "'ambient' given twice";
        // The check against the token count refuses anything left over after the three numbers.
        if (!Colour(level.ambient) || next != tokens->size())
            return "expected 'ambient R G B' (numbers from 0 to 1)";
        ambientGiven = true;
        return {};
    }

    std::string Light()
    {
        if (lightGiven)
            return "'light' given twice";
        std::array<float, 3> d{};
        if (!Numbers(d.data(), 3) || !Word("colour") || !Colour(level.lightColour) || next != tokens->size())
            return "expected 'light X Y Z colour R G B' (colours from 0 to 1)";
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Written as a negated comparison so that a length that is not a number is refused too.
        // The direction must have unit length because BakedLight uses its dot product with the
        // normal directly as a factor: 0 -2 0 is stored as 0 -1 0.
        if (!(length > 1e-6f))
            return "the light has no direction";
        for (float& v : d)
            v /= length;
        level.lightDirection = d;
        lightGiven = true;
        return {};
    }

    // Works in three stages: the shape's numbers are read and checked, then the options in any
    // order, and last the quads get their common properties and join the sector. The meaning of
    // the slots in v depends on the statement, as its usage text lists them.
    std::string Surface()
    {
        const std::string& what = (*tokens)[0].text;
        std::vector<Quad> quads;
        float v[6] = {};
        float grid = 0.0f;
        if (what == "floor")
        {
            if (!Numbers(v, 4) || !Word("at") || !Numbers(v + 4, 1))
                return "expected 'floor X0 Z0 X1 Z1 at Y [grid G] [ground G] [material M] [drawn|collision|both]'";
            // Only the extent is checked here. The floor's quads are made after the options, since
            // the grid size may still follow.
            if (v[0] == v[2] || v[1] == v[3])
                return "the floor has no area";
        }
        else if (what == "wall")
        {
            if (!Numbers(v, 4) || !Word("from") || !Numbers(v + 4, 1) || !Word("to") || !Numbers(v + 5, 1))
                return "expected 'wall X0 Z0 X1 Z1 from Y0 to Y1 [ground G] [material M] [drawn|collision|both]'";
            if ((v[0] == v[2] && v[1] == v[3]) || v[4] >= v[5])
                return "the wall has no area (its ends are one point, or Y0 is not below Y1)";
            quads.push_back(Wall(v[0], v[1], v[2], v[3], v[4], v[5]));
        }
        else if (what == "block")
        {
            if (!Numbers(v, 6))
                return "expected 'block X0 Y0 Z0 X1 Y1 Z1 [ground G] [material M] [drawn|collision|both]'";
            // Sorted bounds let the block be given by any two opposite corners; the side walls
            // below face outwards only if x0 < x1 and z0 < z1.
            const float x0 = std::min(v[0], v[3]), x1 = std::max(v[0], v[3]);
            const float y0 = std::min(v[1], v[4]), y1 = std::max(v[1], v[4]);
            const float z0 = std::min(v[2], v[5]), z1 = std::max(v[2], v[5]);
            if (x0 == x1 || y0 == y1 || z0 == z1)
                return "the block has no volume";
            quads.push_back(Wall(x1, z0, x0, z0, y0, y1)); // faces -Z
            quads.push_back(Wall(x0, z1, x1, z1, y0, y1)); // faces +Z
            quads.push_back(Wall(x1, z1, x1, z0, y0, y1)); // faces +X
            quads.push_back(Wall(x0, z0, x0, z1, y0, y1)); // faces -X
            quads.push_back(Floor(x0, z0, x1, z1, y1));
        }
        else
        {
            static const std::string usage =
                "expected 'column X Z radius R from Y0 to Y1 sides N [ground G] [material M] [drawn|collision|both]'";
            if (!Numbers(v, 2) || !Word("radius") || !Numbers(v + 2, 1) || !Word("from") || !Numbers(v + 3, 1) ||
                !Word("to") || !Numbers(v + 4, 1) || !Word("sides") || !Numbers(v + 5, 1))
                return usage;
            const float sides = v[5];
            if (v[2] <= 0.0f || v[3] >= v[4])
                return "the column has no volume";
            // The sides must be even because the top is cut into quads, which use up the ring two
            // corners at a time. The range is tested before the cast to int.
            if (sides < 4.0f || sides > 32.0f || sides != std::floor(sides) || static_cast<int>(sides) % 2 != 0)
                return "a column has an even number of sides from 4 to 32";
            Column(v[0], v[1], v[2], v[3], v[4], static_cast<int>(sides), quads);
        }

        uint8_t ground = 0;
        uint8_t kind = LevelGeometry::BOTH;
        std::optional<uint16_t> material;
        bool groundGiven = false;
        bool kindGiven = false;
        const std::vector<WordToken>& t = *tokens;
        while (next < t.size())
        {
            const WordToken& word = t[next++];
            if (word.quoted)
                return "unexpected name '" + word.text + "'";
            if (word.text == "ground")
            {
                // The position moves on only after the value is accepted. A quoted value is
                // refused even if its text would be a valid ground.
                const auto byte = next < t.size() && !t[next].quoted ? GroundByte(t[next].text) : std::nullopt;
                if (!byte)
                    return "'ground' takes a ground name or a byte 0-255";
                if (groundGiven)
                    return "'ground' given twice";
                groundGiven = true;
                ground = *byte;
                ++next;
                continue;
            }
            if (word.text == "material")
            {
                // The optional doubles as the "already given" mark, which is why the default
                // material is filled in only after this loop.
                if (material)
                    return "'material' given twice";
                if (next >= t.size())
                    return "'material' takes the name of a material given before";
                material = FindMaterial(t[next].text);
                if (!material)
                    return "unknown material '" + t[next].text + "'";
                ++next;
                continue;
            }
            // On other shapes the word falls through to the unknown word error. A grid above 0
            // also marks the option as given, as accepted sizes are above 0.
            if (word.text == "grid" && what == "floor")
            {
                if (grid > 0.0f)
                    return "'grid' given twice";
                if (!Numbers(&grid, 1) || grid <= 0.0f)
                    return "'grid' takes a size above 0";
                continue;
            }
            if (word.text != "drawn" && word.text != "collision" && word.text != "both")
                return "unknown word '" + word.text + "'";
            if (kindGiven)
                return "a second kind '" + word.text + "'";
            kindGiven = true;
            kind = word.text == "drawn" ? LevelGeometry::DRAWN
                   : word.text == "collision" ? LevelGeometry::COLLISION
                                              : LevelGeometry::BOTH;
        }
        if (what == "floor")
        {
            // A floor from -10 to 10 both ways with grid 2 gets 11 cuts per axis and so 10 x 10 =
            // 100 quads. Without a grid there are two cuts per axis and one quad.
            const std::vector<float> xs = Cuts(std::min(v[0], v[2]), std::max(v[0], v[2]), grid);
            const std::vector<float> zs = Cuts(std::min(v[1], v[3]), std::max(v[1], v[3]), grid);
            if ((xs.size() - 1) * (zs.size() - 1) > MAX_MESH_QUADS)
                return "the grid cuts the floor into more than " + std::to_string(MAX_MESH_QUADS) + " pieces";
            for (size_t i = 0; i + 1 < xs.size(); ++i)
                for (size_t j = 0; j + 1 < zs.size(); ++j)
                    quads.push_back(Floor(xs[i], zs[j], xs[i + 1], zs[j + 1], v[4]));
        }
        uint16_t model = 0;
        // Only drawn surfaces need a material and a model. A collision surface creates neither, so
        // it adds no "Default" or "World" entry; its indices may stay 0 without such an entry
        // existing, because the mesh builder skips it before looking at them.
        if ((kind & LevelGeometry::DRAWN) != 0)
        {
            if (!material)
                material = DefaultMaterial();
            // The default model stays current for the surfaces that follow, until the next model
            // or sector line.
            if (!currentModel)
                currentModel = ModelIndex(DEFAULT_MODEL);
            model = *currentModel;
            // Counts by sector, model and material, the same split by which BuildLevelMeshes makes
            // its meshes. The total runs over all lines, so many small surfaces can reach the
            // limit together.
            size_t& count = meshQuads[{level.sectors.size() - 1, model, *material}];
            count += quads.size();
            if (count > MAX_MESH_QUADS)
                return "the mesh of model '" + level.sectors.back().models[model] + "' and material '" +
                       level.materials[*material].name + "' has more than " + std::to_string(MAX_MESH_QUADS) +
                       " quads";
        }
        for (Quad& quad : quads)
        {
            quad.ground = ground;
            quad.kind = kind;
            quad.material = material.value_or(0);
            quad.model = model;
        }
        std::vector<Quad>& all = level.sectors.back().quads;
        all.insert(all.end(), quads.begin(), quads.end());
        return {};
    }

    // Sides by falling angle face out, and so does the top: its corners run
    // the same way seen from above, cut into quads fanning from the first.
    static void Column(float x, float z, float radius, float y0, float y1, int sides, std::vector<Quad>& quads)
    {
        std::vector<std::array<float, 2>> ring;
        for (int i = 0; i < sides; ++i)
        {
            // The negative angle makes the ring run so that each wall faces away from the centre.
            // With 4 sides the first runs from (x + r, z) to (x, z - r) and faces +X and -Z.
            const double angle = -2.0 * std::numbers::pi * i / sides;
            ring.push_back({x + radius * static_cast<float>(std::cos(angle)),
                            z + radius * static_cast<float>(std::sin(angle))});
        }
        for (int i = 0; i < sides; ++i)
        {
            const std::array<float, 2>& a = ring[static_cast<size_t>(i)];
            // The modulo joins the last side to the first corner.
            const std::array<float, 2>& b = ring[static_cast<size_t>((i + 1) % sides)];
            quads.push_back(Wall(a[0], a[1], b[0], b[1], y0, y1));
        }
        auto top = [&](int i) { return Corner{ring[static_cast<size_t>(i)][0], y1, ring[static_cast<size_t>(i)][1]}; };
        // Each quad takes two new corners and shares corner 0 and the last corner of the one
        // before. Six sides give 0 1 2 3 and 0 3 4 5, (6 - 2) / 2 = 2 quads.
        for (int i = 1; i + 2 < sides; i += 2)
            quads.push_back(MakeQuad(top(0), top(i), top(i + 1), top((i + 2) % sides)));
    }

    static bool ValidName(const std::string& name) { return !name.empty() && name.find('|') == std::string::npos; }

    std::optional<uint16_t> FindMaterial(const std::string& name) const
    {
        for (size_t i = 0; i < level.materials.size(); ++i)
            if (level.materials[i].name == name)
                return static_cast<uint16_t>(i);
        return std::nullopt;
    }

    // Uses a material the text itself named "Default" if there is one. Otherwise one is added on
    // first need, after the materials given so far, and a later line that defines "Default" is
    // then refused as given twice.
    uint16_t DefaultMaterial()
    {
        if (std::optional<uint16_t> found = FindMaterial(DEFAULT_MATERIAL))
            return *found;
        level.materials.push_back(LevelGeometry::Material{DEFAULT_MATERIAL, {}, 4.0f, {1.0f, 1.0f, 1.0f}});
        return static_cast<uint16_t>(level.materials.size() - 1);
    }

    // Finds or adds the name in the last sector's list. Indices are never reordered, so the ones
    // stored in quads stay valid as the list grows.
    uint16_t ModelIndex(const std::string& name)
    {
        std::vector<std::string>& models = level.sectors.back().models;
        const auto found = std::find(models.begin(), models.end(), name);
        if (found != models.end())
            return static_cast<uint16_t>(found - models.begin());
        models.push_back(name);
        return static_cast<uint16_t>(models.size() - 1);
    }

    // Reads count numbers from the current position and moves past them. On failure it stops at
    // the bad token, and numbers read before it have already been written to out.
    bool Numbers(float* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i, ++next)
            if (next >= tokens->size() || !TokenToFloat((*tokens)[next], out[i]))
                return false;
        return true;
    }

    bool Colour(LevelGeometry::Rgb& out)
    {
        // Collected in a local first, so out changes only if all three channels are present and in
        // range.
        LevelGeometry::Rgb c{};
        if (!Numbers(c.data(), 3))
            return false;
        for (float channel : c)
            if (channel < 0.0f || channel > 1.0f)
                return false;
        out = c;
        return true;
    }

    // Moves on only if the word matches.
    bool Word(const char* word)
    {
        if (next >= tokens->size() || !IsWord((*tokens)[next], word))
            return false;
        ++next;
        return true;
    }

    LevelGeometry& level;
    // Points at the caller's list, so it is valid only during a call to Line.
    const std::vector<WordToken>* tokens = nullptr;
    size_t next = 1;
    std::set<std::string> sectorNames;
    // Mesh file name to the sector that claimed it.
    std::map<std::string, std::string> fileNames;
    // Index into the last sector's models; empty until a model line or the first drawn surface
    // sets it.
    std::optional<uint16_t> currentModel;
    std::map<std::array<size_t, 3>, size_t> meshQuads;
    bool ambientGiven = false;
    bool lightGiven = false;
};

// Texture coordinates of a corner: projected along the axis the quad faces
// most, a unit of the tile apart; upright faces keep the texture's top up.
std::array<float, 2> TextureCoordinates(const Corner& p, const Corner& normal, float tile)
{
    // Uses positions in the level, not within the quad, so the pieces of a cut floor continue one
    // another's texture. With tile 4 a floor corner at x = 2 gets 0.5. On upright faces the height
    // is negated, because the second coordinate grows downwards in the image. A tie goes to the
    // horizontal projection first, then to the X axis.
    const float ax = std::abs(normal[0]), ay = std::abs(normal[1]), az = std::abs(normal[2]);
    if (ay >= ax && ay >= az)
        return {p[0] / tile, p[2] / tile};
    if (ax >= az)
        return {p[2] / tile, -p[1] / tile};
    return {p[0] / tile, -p[1] / tile};
}

LevelGeometry::Rgb BakedLight(const LevelGeometry& level, const LevelGeometry::Material& material,
                              const Corner& normal)
{
    const std::array<float, 3>& d = level.lightDirection;
    // The light direction points away from the source, so the dot product is negated: a surface
    // facing the light gets 1, and one turned away gets 0 instead of a negative amount. With the
    // default light a floor gets 0.4 + 0.6 = 1 and a wall only the ambient 0.4.
    const float facing = std::max(0.0f, -(d[0] * normal[0] + d[1] * normal[1] + d[2] * normal[2]));
    LevelGeometry::Rgb c{};
    for (size_t i = 0; i < 3; ++i)
        c[i] = material.colour[i] * (level.ambient[i] + level.lightColour[i] * facing);
    return c;
}

} // namespace

std::string LevelMeshFileName(const std::string& sector)
{
    std::string file = sector;
    // Replaces one character for one, so a dot or a slash in the name cannot add an extension or a
    // folder: "Hall/2" becomes Hall_2.gimg.
    for (char& c : file)
        if (!IsFileCharacter(c))
            c = '_';
    return file + ".gimg";
}

bool ParseLevelGeometryText(std::string_view text, const std::string& fileName, LevelGeometry& out,
                            std::vector<std::string>& errors)
{
    // Parsed into a local level that is moved to out only at the very end, so out keeps its old
    // contents on any failure.
    LevelGeometry level;
    Parser parser(level);
    const bool parsed = ParseTextLines(text, fileName, errors,
                                       [&](const std::vector<WordToken>& tokens, int) { return parser.Line(tokens); });
    if (!parsed)
        return false;
    const bool anyCollision = std::any_of(level.sectors.begin(), level.sectors.end(), [](const auto& sector) {
        return std::any_of(sector.quads.begin(), sector.quads.end(),
                           [](const Quad& quad) { return (quad.kind & LevelGeometry::COLLISION) != 0; });
    });
    // Checked only after every line has parsed, so this message does not appear beside errors that
    // could have caused it.
    if (!anyCollision)
    {
        errors.push_back(fileName + ": no collision surfaces");
        return false;
    }
    out = std::move(level);
    return true;
}

ColbinMesh BuildLevelCollision(const LevelGeometry& level)
{
    ColbinMesh mesh;
    for (const LevelGeometry::Sector& sector : level.sectors)
    {
        const uint32_t first = mesh.TriangleCount();
        for (const Quad& quad : sector.quads)
        {
            // Tests the bit, not the value, so surfaces of kind both pass here as well as in the
            // mesh builder.
            if ((quad.kind & LevelGeometry::COLLISION) == 0)
                continue;
            uint32_t v[4];
            for (int i = 0; i < 4; ++i)
                v[i] = mesh.AddVertex(quad.corners[i][0], quad.corners[i][1], quad.corners[i][2]);
            // Four entries to go with the four vertices just added; the attributes must stay in
            // step with the vertices.
            mesh.attributes.insert(mesh.attributes.end(), 4, quad.ground);
            // Both triangles start at the first corner and keep the quad's winding, so they face
            // the same way as the quad.
            mesh.AddTriangle(v[0], v[1], v[2]);
            mesh.AddTriangle(v[0], v[2], v[3]);
        }
        // The last index is inclusive: two quads after 10 triangles give the range 10 to 13. A
        // sector that added nothing is skipped, as its last index would come before its first.
        if (mesh.TriangleCount() > first)
            mesh.models.push_back({sector.model, first, mesh.TriangleCount() - 1});
    }
    return mesh;
}

// First finds the materials a sector draws with and numbers them for its file, then collects the
// quads of each pair of model and material into one mesh. Sectors without drawn quads give no
// file, and pairs without quads give no mesh.
std::vector<LevelMeshFile> BuildLevelMeshes(const LevelGeometry& level)
{
    std::vector<LevelMeshFile> files;
    for (const LevelGeometry::Sector& sector : level.sectors)
    {
        // The materials the sector draws with, in the order they were given.
        std::vector<bool> used(level.materials.size(), false);
        bool drawn = false;
        for (const Quad& quad : sector.quads)
        {
            if ((quad.kind & LevelGeometry::DRAWN) != 0)
            {
                used[quad.material] = true;
                drawn = true;
            }
        }
        if (!drawn)
            continue;
        LevelMeshFile file;
        file.file = LevelMeshFileName(sector.name);
        file.gimg.version = 2;
        // Maps a level material to its place in this file. If materials 0 and 2 of the level are
        // used, they become 0 and 1. Unused ones keep 0, which is never written because their
        // meshes stay empty.
        std::vector<uint32_t> fileIndex(level.materials.size(), 0);
        for (size_t m = 0; m < level.materials.size(); ++m)
        {
            if (!used[m])
                continue;
            fileIndex[m] = static_cast<uint32_t>(file.gimg.materials.size());
            GimgMaterialDesc material;
            material.name = level.materials[m].name;
            if (!level.materials[m].texture.empty())
                material.textures.push_back(level.materials[m].texture);
            file.gimg.materials.push_back(material);
        }
        for (size_t model = 0; model < sector.models.size(); ++model)
        {
            GimgModelDesc desc;
            desc.name = sector.models[model];
            for (size_t m = 0; m < level.materials.size(); ++m)
            {
                const LevelGeometry::Material& material = level.materials[m];
                GimgMeshDesc mesh;
                mesh.name = material.name;
                mesh.interleaved = true;
                mesh.withTree = true;
                GimgBatchDesc batch;
                batch.materialIndex = fileIndex[m];
                for (const Quad& quad : sector.quads)
                {
                    if ((quad.kind & LevelGeometry::DRAWN) == 0 || quad.model != model || quad.material != m)
                        continue;
                    const Corner normal = UnitNormal(quad);
                    const uint32_t colour = ColourWord(BakedLight(level, material, normal));
                    // Fits 16 bits thanks to the parser's limit: the last of 16384 quads starts at
                    // vertex 65532. A level filled in by other means must keep to that limit too.
                    const uint16_t first = static_cast<uint16_t>(mesh.positions.size());
                    // Quads do not share vertices, even where they touch, since colour and texture
                    // projection follow from each quad's own normal. This keeps the edges of a
                    // block sharp.
                    for (const Corner& corner : quad.corners)
                    {
                        mesh.positions.emplace_back(corner[0], corner[1], corner[2]);
                        mesh.colors.push_back(colour);
                        mesh.uvs.push_back(TextureCoordinates(corner, normal, material.tile));
                    }
                    batch.triangles.push_back({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
                    batch.triangles.push_back({first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)});
                }
                if (batch.triangles.empty())
                    continue;
                mesh.batches.push_back(batch);
                desc.meshes.push_back(std::move(mesh));
            }
            // Dropping a model without meshes shifts the later ones, so a quad's model index is
            // not its place in the file.
            if (!desc.meshes.empty())
                file.gimg.models.push_back(std::move(desc));
        }
        files.push_back(std::move(file));
    }
    return files;
}

std::vector<GimgTextureIndexModel> BuildLevelTextureIndex(const std::vector<LevelMeshFile>& files)
{
    std::vector<GimgTextureIndexModel> index;
    for (const LevelMeshFile& file : files)
    {
        GimgTextureIndexModel model;
        model.file = file.file;
        // Lists a texture once per file, in order of first use, even if several materials share
        // it. A file without textures still gets an entry, with an empty list.
        for (const GimgMaterialDesc& material : file.gimg.materials)
            for (const std::string& texture : material.textures)
                if (std::find(model.textures.begin(), model.textures.end(), texture) == model.textures.end())
                    model.textures.push_back(texture);
        index.push_back(std::move(model));
    }
    return index;
}
