#pragma once
// The text form of a level's world, from which the demo data build the
// level's geometry (`datatool level IN.txt OUTDIR`). It writes
//   OUTDIR/level.colbin             the collision file
//   OUTDIR/Meshes/<SECTOR>.gimg     per sector with drawn surfaces its drawn
//                                   world (version 2, a triangle tree per mesh)
//   OUTDIR/Meshes/gimgtimg.str      the textures each of those files uses
// One statement a line; '#' starts a comment that runs to the end of the
// line; a name is a word or a text in double quotes:
//
//   ambient R G B                  the light every surface gets (default 0.4 0.4 0.4)
//   light X Y Z colour R G B       a directional light shining along (X, Y, Z)
//                                  (default: straight down, 0.6 0.6 0.6)
//   material NAME [texture TEX] [tile S] [colour R G B]
//                                  TEX names a texture of the level's texture
//                                  folder (TEX.timg there); its coordinates
//                                  repeat every S units (default 4); colour is
//                                  the surface's own (default white)
//   sector NAME model MODEL        the surfaces that follow belong to sector NAME;
//                                  its collision triangles form the collision model
//                                  MODEL (the sector's "CollisionModelName")
//   model NAME                     the drawn surfaces that follow form the drawn
//                                  model NAME of the sector (until the next
//                                  `model` or `sector`; before any, "World")
//   floor X0 Z0 X1 Z1 at Y [grid G] [OPTIONS]
//                                  a rectangle at height Y, facing up, cut into
//                                  squares of G units (default: one piece)
//   wall X0 Z0 X1 Z1 from Y0 to Y1 [OPTIONS]
//                                  an upright rectangle from (X0, Z0) to (X1, Z1);
//                                  a wall running along +X faces +Z
//   block X0 Y0 Z0 X1 Y1 Z1 [OPTIONS]
//                                  a box's four sides and top, facing out (pillars,
//                                  door frames)
//   column X Z radius R from Y0 to Y1 sides N [OPTIONS]
//                                  an upright prism of N sides (even, 4 to 32)
//                                  around (X, Z) and its top, facing out
//
// OPTIONS, in any order: `ground G` (a ground name, `stone` is 224, or a
// byte; 0 when left out), `material M` (a material given before; a drawn
// surface without one is white and untextured, material "Default"), and the
// kind `drawn`, `collision` or `both` (the default). Every surface is one or
// more quads of two triangles. Names of models and materials hold no '|'.
//
// The collision file holds the collision quads sector by sector in line
// order, each sector's as one model (a sector with none has no model).
// A sector's GIMG file is named after the sector (characters other than
// letters, digits, '_' and '-' become '_'). It has one model per drawn model
// in the order they are first named, each with one mesh per material (named
// after the material, one batch) in the order the materials are given; the
// file's materials are those it uses, in that order. Each vertex has its
// position, its baked light as a colour (the material's colour times the
// ambient plus the light's colour by how squarely the surface faces it;
// static geometry has no light at run time) and texture coordinates: the
// quad's corners projected along the axis it faces most, divided by the tile.
//
//   material Stone texture floor tile 4
//   sector A model A_floor
//   floor -10 -10 10 10 at 0 grid 2 ground stone material Stone
//   model Trim
//   wall -10 10 -2 10 from 0 to 1 both
//   block -2 0 9.8 -1.6 5 10.2 drawn     # a door post

#include "tools/Builders/GimgTextureIndexWriter.h"
#include "tools/Builders/GimgWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ColbinMesh;

struct LevelGeometry
{
    enum Kind : uint8_t
    {
        DRAWN = 1,
        COLLISION = 2,
        BOTH = DRAWN | COLLISION,
    };
    using Rgb = std::array<float, 3>;
    struct Material
    {
        std::string name;
        std::string texture; // none when empty
        float tile = 4.0f;
        Rgb colour{1.0f, 1.0f, 1.0f};
    };
    struct Quad
    {
        // Counter-clockwise seen from the front.
        std::array<std::array<float, 3>, 4> corners{};
        uint8_t ground = 0;
        uint8_t kind = BOTH;
        uint16_t material = 0; // index into materials (drawn quads)
        uint16_t model = 0;    // index into the sector's models (drawn quads)
    };
    struct Sector
    {
        std::string name;
        std::string model;
        std::vector<Quad> quads;
        std::vector<std::string> models; // the drawn models
    };
    std::vector<Material> materials;
    Rgb ambient{0.4f, 0.4f, 0.4f};
    std::array<float, 3> lightDirection{0.0f, -1.0f, 0.0f}; // unit length
    Rgb lightColour{0.6f, 0.6f, 0.6f};
    std::vector<Sector> sectors;
};

// Parses `text` into `out`. False, with one "<fileName>:<line>: <what is
// wrong>" for each bad line (or "<fileName>: <what>" for the whole) in
// `errors`, when any is bad.
bool ParseLevelGeometryText(std::string_view text, const std::string& fileName, LevelGeometry& out,
                            std::vector<std::string>& errors);

// The collision file's mesh: each sector's collision quads as one model named
// after the sector's model, every vertex with its quad's ground.
ColbinMesh BuildLevelCollision(const LevelGeometry& level);

// A sector's drawn world: its file name ("A.gimg") and contents.
struct LevelMeshFile
{
    std::string file;
    GimgFileDesc gimg;
};

// One file per sector with drawn quads, in sector order.
std::vector<LevelMeshFile> BuildLevelMeshes(const LevelGeometry& level);

// The level's texture index of those files: each file's textures.
std::vector<GimgTextureIndexModel> BuildLevelTextureIndex(const std::vector<LevelMeshFile>& files);

// The GIMG file name of a sector.
std::string LevelMeshFileName(const std::string& sector);
