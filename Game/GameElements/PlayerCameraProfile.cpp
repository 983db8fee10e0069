/*
 * Keeps every living camera profile in one static list, which the constructor joins and the
 * destructor leaves. Lookup by element name walks the list in construction order.
 */
#include "Game/GameElements/PlayerCameraProfile.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

#include <algorithm>
#include <cstring>

static FactoryRegister<GameElement, PlayerCameraProfile> registerPlayerCameraProfile("PlayerCameraProfile");

PlayerCameraProfile::PlayerCameraProfile()
{
    allProfiles.push_back(this);
}

PlayerCameraProfile::~PlayerCameraProfile()
{
    const auto found = std::find(allProfiles.begin(), allProfiles.end(), this);
    if (found != allProfiles.end())
        allProfiles.erase(found);
    // Swapping with an empty vector gives back the list's memory, which erasing the last entry
    // alone would keep.
    if (allProfiles.empty())
        std::vector<PlayerCameraProfile*>().swap(allProfiles);
}

void PlayerCameraProfile::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Profile", name);
    serializer->Update("Offset", &profile.offset);
    serializer->SectionEnd();
}

PlayerCameraProfile* PlayerCameraProfile::GetProfile(const char* name)
{
    // strcmp must not see a null pointer, so a null request ends here and unnamed profiles are
    // skipped below.
    if (name == nullptr)
        return nullptr;
    for (PlayerCameraProfile* candidate : allProfiles)
    {
        const char* own = candidate->GetNameOnly();
        if (own != nullptr && std::strcmp(own, name) == 0)
            return candidate;
    }
    return nullptr;
}

void PlayerCameraProfile::GetProfileNames(std::vector<String>& names)
{
    // Names are appended; what the caller's list already holds stays.
    names.reserve(names.size() + allProfiles.size());
    for (const PlayerCameraProfile* candidate : allProfiles)
        names.emplace_back(candidate->GetNameOnly());
}
