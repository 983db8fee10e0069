#pragma once
// Level-of-detail names: a name longer than 5 characters whose last
// character is a digit preceded by "L" or "_LOD" (either case). Every name
// of one group gives the same id.

#include "Library/Util/String.h"

namespace LodName
{

bool IsLodName(const char* name);
// The id of the name's group, empty when it is no LOD name.
String GetLodId(const char* name, bool& isLodName);

} // namespace LodName
