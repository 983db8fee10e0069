#pragma once
// The text form of a level's shadow boxes, from which the demo data build
// "level.shadow" (`datatool shadow IN.txt OUT`). One box a line; '#' starts a
// comment that runs to the end of the line:
//
//   box NAME at X Y Z size X Y Z [turn DEGREES] [color R G B A]
//       [direction X Y Z] [border F] [samples N] [blur F]
//
// NAME is a word or a text in double quotes ("Cave mouth"); `at` is the
// centre, `size` the half sizes along the box's axes, `turn` turns the box
// about the vertical axis. The colour's channels run 0..1. Left out: turn 0,
// opaque black, direction 0 -1 0, border 0.2, samples 3, blur 1. Boxes are
// written in the order of their lines.
//
//   box "Cave mouth" at 0 2 10 size 4 3 2 color 0 0 0.1 0.6 border 0.5
//   box Hall at 0 1 0 size 8 2 8 turn 45 direction 1 -1 0 samples 5

#include <string>
#include <string_view>
#include <vector>

class ShadowWriter;

// Parses `text` into `out`. False, with one "<fileName>:<line>: <what is
// wrong>" for each bad line in `errors` and nothing added to `out`, when any
// line is bad.
bool ParseShadowText(std::string_view text, const std::string& fileName, ShadowWriter& out,
                     std::vector<std::string>& errors);
