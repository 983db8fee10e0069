#pragma once
// The level's visibility sets. Only the naming of sectors by id is here so
// far.

#include "Library/Util/String.h"

#include <vector>

class PVS
{
public:
    // The id of the name; an unknown name gets a new id.
    unsigned GetID(const char* objectName);

private:
    // Name of id i + 1 (ids start at 1; 0 is no sector).
    std::vector<String> idToName;
};
