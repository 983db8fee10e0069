#include "tools/Builders/LevelGeometryText.h"

#include "tools/Builders/ColbinWriter.h"
#include "tools/Builders/TextTokens.h"

#include <algorithm>
#include <set>

namespace
{

using Quad = LevelGeometry::Quad;
using Corner = std::array<float, 3>;

Quad MakeQuad(const Corner& a, const Corner& b, const Corner& c, const Corner& d)
{
    Quad quad;
    quad.corners = {a, b, c, d};
    return quad;
}

// An upright quad from (x0, z0) to (x1, z1); running along +X it faces +Z.
Quad Wall(float x0, float z0, float x1, float z1, float y0, float y1)
{
    return MakeQuad({x0, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z0});
}

// A rectangle at height y facing up.
Quad Floor(float x0, float z0, float x1, float z1, float y)
{
    const float minX = std::min(x0, x1), maxX = std::max(x0, x1);
    const float minZ = std::min(z0, z1), maxZ = std::max(z0, z1);
    return MakeQuad({minX, y, minZ}, {minX, y, maxZ}, {maxX, y, maxZ}, {maxX, y, minZ});
}

class SurfaceLine
{
public:
    explicit SurfaceLine(const std::vector<TextToken>& tokens_) : tokens(tokens_) {}

    // The quads of a floor, wall or block line.
    std::string Parse(std::vector<Quad>& quads)
    {
        const std::string& what = tokens[0].text;
        float v[6] = {};
        if (what == "floor")
        {
            if (!Numbers(v, 4) || !Word("at") || !Numbers(v + 4, 1))
                return "expected 'floor X0 Z0 X1 Z1 at Y [ground G] [drawn|collision|both]'";
            if (v[0] == v[2] || v[1] == v[3])
                return "the floor has no area";
            quads.push_back(Floor(v[0], v[1], v[2], v[3], v[4]));
        }
        else if (what == "wall")
        {
            if (!Numbers(v, 4) || !Word("from") || !Numbers(v + 4, 1) || !Word("to") || !Numbers(v + 5, 1))
                return "expected 'wall X0 Z0 X1 Z1 from Y0 to Y1 [ground G] [drawn|collision|both]'";
            if ((v[0] == v[2] && v[1] == v[3]) || v[4] >= v[5])
                return "the wall has no area (its ends are one point, or Y0 is not below Y1)";
            quads.push_back(Wall(v[0], v[1], v[2], v[3], v[4], v[5]));
        }
        else
        {
            if (!Numbers(v, 6))
                return "expected 'block X0 Y0 Z0 X1 Y1 Z1 [ground G] [drawn|collision|both]'";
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
        uint8_t ground = 0;
        uint8_t kind = LevelGeometry::BOTH;
        bool groundGiven = false;
        bool kindGiven = false;
        while (next < tokens.size())
        {
            const TextToken& word = tokens[next++];
            if (word.quoted)
                return "unexpected name '" + word.text + "'";
            if (word.text == "ground")
            {
                const auto byte = next < tokens.size() && !tokens[next].quoted ? GroundByte(tokens[next].text)
                                                                              : std::nullopt;
                if (!byte)
                    return "'ground' takes a ground name or a byte 0-255";
                if (groundGiven)
                    return "'ground' given twice";
                groundGiven = true;
                ground = *byte;
                ++next;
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
        for (Quad& quad : quads)
        {
            quad.ground = ground;
            quad.kind = kind;
        }
        return {};
    }

private:
    bool Numbers(float* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i, ++next)
            if (next >= tokens.size() || !TokenToFloat(tokens[next], out[i]))
                return false;
        return true;
    }
    bool Word(const char* word)
    {
        if (next >= tokens.size() || !IsWord(tokens[next], word))
            return false;
        ++next;
        return true;
    }

    const std::vector<TextToken>& tokens;
    size_t next = 1;
};

} // namespace

bool ParseLevelGeometryText(std::string_view text, const std::string& fileName, LevelGeometry& out,
                            std::vector<std::string>& errors)
{
    LevelGeometry level;
    std::set<std::string> names;
    const bool parsed = ParseTextLines(
        text, fileName, errors,
        [&](const std::vector<TextToken>& tokens, int) -> std::string
        {
            const TextToken& first = tokens[0];
            if (IsWord(first, "sector"))
            {
                if (tokens.size() != 4 || !IsWord(tokens[2], "model"))
                    return "expected 'sector NAME model MODEL'";
                if (!names.insert(tokens[1].text).second)
                    return "sector '" + tokens[1].text + "' given twice";
                if (tokens[3].text.size() > 75)
                    return "a model name has at most 75 characters";
                level.sectors.push_back(LevelGeometry::Sector{tokens[1].text, tokens[3].text, {}});
                return {};
            }
            if (!IsWord(first, "floor") && !IsWord(first, "wall") && !IsWord(first, "block"))
                return "unknown statement '" + first.text + "'";
            if (level.sectors.empty())
                return "a surface before the first 'sector'";
            std::vector<Quad> quads;
            std::string error = SurfaceLine(tokens).Parse(quads);
            if (error.empty())
                level.sectors.back().quads.insert(level.sectors.back().quads.end(), quads.begin(), quads.end());
            return error;
        });
    if (!parsed)
        return false;
    const bool anyCollision = std::any_of(level.sectors.begin(), level.sectors.end(), [](const auto& sector) {
        return std::any_of(sector.quads.begin(), sector.quads.end(),
                           [](const Quad& quad) { return (quad.kind & LevelGeometry::COLLISION) != 0; });
    });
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
            if ((quad.kind & LevelGeometry::COLLISION) == 0)
                continue;
            uint32_t v[4];
            for (int i = 0; i < 4; ++i)
                v[i] = mesh.AddVertex(quad.corners[i][0], quad.corners[i][1], quad.corners[i][2]);
            mesh.attributes.insert(mesh.attributes.end(), 4, quad.ground);
            mesh.AddTriangle(v[0], v[1], v[2]);
            mesh.AddTriangle(v[0], v[2], v[3]);
        }
        if (mesh.TriangleCount() > first)
            mesh.models.push_back({sector.model, first, mesh.TriangleCount() - 1});
    }
    return mesh;
}
