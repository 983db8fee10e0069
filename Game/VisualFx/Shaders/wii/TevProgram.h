#pragma once
// Short forms of the direct texture-environment calls the material
// techniques make, and the hand-back to the render-state cache after them.

#include "Console/GX/GX.h"

namespace TevProgram
{

// (stage, coordinate set, texture map, colour channel); -1 reads none.
void Order(int stage, int coord, int map, GXChannelID channel = GX_COLOR_NULL);
// out = d + (1 - c) a + c b, scaled, clamped, into the register.
void TevColor(int stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d,
              GXTevRegID out = GX_TEVPREV, GXTevScale scale = GX_CS_SCALE_1);
void TevAlpha(int stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d,
              GXTevRegID out = GX_TEVPREV, GXTevScale scale = GX_CS_SCALE_1);
// Coordinate set from a vertex source: texture set n (GX_TG_TEX0 + n) or
// the position, through the texture matrix of a stage (-1: untransformed);
// projected sets take the 3 x 4 matrix.
void Coords(int coord, GXTexGenSrc source, int matrixStage, bool projected = false);
// An indirect stage reading a map at a coordinate set, with its scale.
void IndirectStage(int indStage, int coord, int map, GXIndTexScale scale);
// The matrix ((m, 0, 0), (0, m, 0)).
void IndirectMatrix(GXIndTexMtxID matrix, float m, int8_t exponent);
// The render device sends what the cache holds for the first stages again
// (swap tables and indirect stages back to their defaults when asked).
void GiveBack(int stages, bool swapTables, bool indirect);

} // namespace TevProgram
