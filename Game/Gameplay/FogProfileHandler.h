#pragma once
// The numbered fog profiles of a level.

#include "Game/Gameplay/FogProfile.h"
#include "Library/Base/Object.h"

#include <vector>

class FogProfileHandler : public Object
{
public:
    // A handler read with more profiles than this is taken as corrupt data.
    static constexpr int MAX_PROFILES = 256;

    const char* GetClassName() const override { return "FogProfileHandler"; }
    // "Number of Profiles", then each profile as "Fog Profile %d"; reading
    // grows the list with default profiles or shrinks it to that number.
    void Serialize(Serializer* serializer, const char* name) override;

    int GetNumberOfProfiles() const { return static_cast<int>(fogProfiles.size()); }
    // Null (with a report) for an index outside the list.
    const FogProfile* GetProfile(int index) const;
    FogProfile* GetProfile(int index);
    void SetNumberOfProfiles(int number);
    // Empties the list.
    void Exit();

private:
    std::vector<FogProfile> fogProfiles;
};
