#pragma once
// The text form of one region's irradiance files, from which the demo data
// build "NAME.pci" and "NAME.irv" (`datatool irradiance IN.txt OUT`). One
// statement a line; '#' starts a comment that runs to the end of the line:
//
//   grid CX CY CZ spacing SX SY SZ at X Y Z [turn DEGREES]
//   box at X Y Z size X Y Z
//   color INDEX R G B
//   probes INDEX INDEX ...
//   fill INDEX
//
// `grid` gives the probe counts stored along the axes (an even count is used
// as one more), the spacing and the grid's centre; `turn` turns the grid and
// the box about the vertical axis. `box` gives the box's centre and half
// sizes. `color` sets a palette entry (channels 0-255). `probes` appends
// palette indices, x fastest, then y, then z; `fill` gives every probe not
// listed that index (0 when left out). `grid` and `box` are required once.
//
//   grid 3 1 3 spacing 2 2 2 at 0 1 10
//   box at 0 1 10 size 3 2 3
//   color 1 255 220 180
//   fill 1

#include <string>
#include <string_view>
#include <vector>

class IrradianceWriter;

// Parses `text` into `out`. False, with one "<fileName>:<line>: <what is
// wrong>" for each bad line (or "<fileName>: ..." for what is missing) in
// `errors`, when the text is bad.
bool ParseIrradianceText(std::string_view text, const std::string& fileName, IrradianceWriter& out,
                         std::vector<std::string>& errors);
