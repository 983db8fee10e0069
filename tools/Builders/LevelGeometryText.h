#pragma once
// The text form of a level's world, from which the demo data build the
// level's geometry (`datatool level IN.txt OUTDIR`, which writes
// OUTDIR/level.colbin). One statement a line; '#' starts a comment that runs
// to the end of the line; a name is a word or a text in double quotes:
//
//   sector NAME model MODEL        the surfaces that follow belong to sector NAME;
//                                  its collision triangles form the collision model
//                                  MODEL (the sector's "CollisionModelName")
//   floor X0 Z0 X1 Z1 at Y [ground G] [KIND]
//                                  a rectangle at height Y, facing up
//   wall X0 Z0 X1 Z1 from Y0 to Y1 [ground G] [KIND]
//                                  an upright rectangle from (X0, Z0) to (X1, Z1);
//                                  a wall running along +X faces +Z
//   block X0 Y0 Z0 X1 Y1 Z1 [ground G] [KIND]
//                                  a box's four sides and top, facing out (pillars,
//                                  door frames)
//
// KIND is `drawn`, `collision` or `both` (the default). G is a ground name
// (`stone` is 224) or a byte, 0 when left out. Every surface is one or more
// quads of two triangles. The collision file holds the collision quads
// sector by sector in line order, each sector's as one model (a sector with
// none has no model). Drawn quads are kept apart for the level's meshes.
//
//   sector A model A_floor
//   floor -10 -10 10 10 at 0 ground stone
//   wall -10 10 -2 10 from 0 to 1 both
//   block -2 0 9.8 -1.6 5 10.2 drawn     # a door post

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
    struct Quad
    {
        // Counter-clockwise seen from the front.
        std::array<std::array<float, 3>, 4> corners{};
        uint8_t ground = 0;
        uint8_t kind = BOTH;
    };
    struct Sector
    {
        std::string name;
        std::string model;
        std::vector<Quad> quads;
    };
    std::vector<Sector> sectors;
};

// Parses `text` into `out`. False, with one "<fileName>:<line>: <what is
// wrong>" for each bad line in `errors`, when any line is bad.
bool ParseLevelGeometryText(std::string_view text, const std::string& fileName, LevelGeometry& out,
                            std::vector<std::string>& errors);

// The collision file's mesh: each sector's collision quads as one model named
// after the sector's model, every vertex with its quad's ground.
ColbinMesh BuildLevelCollision(const LevelGeometry& level);
