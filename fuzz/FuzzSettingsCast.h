#pragma once
// The cast the settings fuzz targets read into: the seed objects, and a
// creator for dynamic members.

#include "Library/Main/Cast.h"
#include "tools/Builders/SettingsSeeds.h"

struct FuzzSettingsCast
{
    Cast cast{String("Fuzz"), String(""), Cast::GROUP_PERSISTENT};
    SeedSettings main;
    SeedSettings child;
    SeedChild extra;
    SeedCreator creator;

    FuzzSettingsCast() { AddSeedMembers(&cast, &main, &child, &extra); }
    // Deletes the members made while reading, keeps the three above.
    ~FuzzSettingsCast() { cast.Clear(true); }
};
