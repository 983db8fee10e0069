#pragma once
// The text form of a level's visibility sets, from which the demo data build
// "level.pvs" (`datatool pvs IN.txt OUT.pvs`). One statement a line; '#'
// starts a comment that runs to the end of the line:
//
//   sector NAME...             name records of sectors
//   portal NAME...             name records of portals
//   FROM sees TARGET           TARGET is visible from FROM (flags 1)
//   FROM sees TARGET through P ... seen through the portal P (flags 1|4)
//   FROM preloads TARGET       TARGET is kept loaded, not seen (flags 2)
//
// FROM and TARGET are sectors. A name is a word or a text in double quotes
// ("Sector 01"); every name is declared before it is used, once. Ids follow
// the declarations from 1 (sectors and portals share them). Each sector that
// has statements gets one set record, in the order of its first statement,
// holding its entries in statement order.
//
//   sector A B C
//   portal Door
//   A sees B through Door
//   B preloads C

#include <string>
#include <string_view>
#include <vector>

class PvsWriter;

// Parses `text` into `out`. False, with one "<fileName>:<line>: <what is
// wrong>" for each bad line in `errors` and nothing added to `out`, when any
// line is bad.
bool ParsePvsText(std::string_view text, const std::string& fileName, PvsWriter& out,
                  std::vector<std::string>& errors);
