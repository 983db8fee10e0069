/*
 * Keeps a level's fog profiles in a vector, hands them out by checked index and serializes the
 * count before the profiles, because the count decides how many keyed entries follow.
 */
#include "Game/Gameplay/FogProfileHandler.h"

#include "Library/Debug/Debug.h"
#include "Library/Main/Serializer.h"
#include "Library/Platform/Platform.h"

#include <cstdio>

const FogProfile* FogProfileHandler::GetProfile(int index) const
{
    if (index < 0 || index >= GetNumberOfProfiles())
    {
        Error("FogProfileHandler: there is no fog profile %d (of %d)\n", index, GetNumberOfProfiles());
        return nullptr;
    }
    // The pointer goes into the vector's storage, so a later resize or Exit can leave it dangling.
    return &fogProfiles[static_cast<size_t>(index)];
}

FogProfile* FogProfileHandler::GetProfile(int index)
{
    return const_cast<FogProfile*>(static_cast<const FogProfileHandler*>(this)->GetProfile(index));
}

void FogProfileHandler::SetNumberOfProfiles(int number)
{
    fogProfiles.resize(static_cast<size_t>(number < 0 ? 0 : number));
}

void FogProfileHandler::Exit()
{
    FreeVector(fogProfiles);
}

void FogProfileHandler::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("FogProfileHandler", name);

    const int before = GetNumberOfProfiles();
    int number = before;
    serializer->Update("Number of Profiles", &number);
    // Checked before the resize, so a corrupt count never reaches the allocation. The list then
    // keeps its old size, and that many profiles are still serialized below.
    if (number < 0 || number > MAX_PROFILES)
    {
        Error("FogProfileHandler '%s': %d fog profiles is not a valid number\n", name != nullptr ? name : "",
              number);
        number = before;
    }
    if (number != before)
        serializer->Hint("Number of Profiles", "changed");
    SetNumberOfProfiles(number);

    char key[32];
    for (int i = 0; i < number; ++i)
    {
        // The longest key under the limit, "Fog Profile 255", takes 16 bytes with its terminator.
        std::snprintf(key, sizeof(key), "Fog Profile %d", i);
        serializer->Hint(key, "popup");
        serializer->Update(key, &fogProfiles[static_cast<size_t>(i)]);
    }

    serializer->SectionEnd();
}
