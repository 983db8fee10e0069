// Wind profiles come from the global settings, as text or as binary
// settings: any bytes read into the stored profiles, the after-blow profile
// and the wind system, then some seconds of wind on each stored profile,
// must neither fault nor give a strength outside 0..1.
#include "Game/Gameplay/WindSystem.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/Cast.h"
#include "fuzz/FuzzSettingsCast.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The wind's members joined as the game's Init joins them.
struct FuzzWindCast
{
    Cast cast{String("Global"), String(""), Cast::GROUP_PERSISTENT};
    WindSystem wind;
    SeedCreator creator;

    FuzzWindCast()
    {
        for (int i = 0; i < WindSystem::PROFILE_COUNT; ++i)
            cast.AddMember(wind.GetProfile(i), (std::string("WindProfiles|") + WindSystem::windProfileNames[i]).c_str(),
                           false, false);
        cast.AddMember(&wind.strongBlowProfile, "WindProfiles|After Blow", false, false);
        cast.AddMember(&wind, "WindSystem|WindSystem", false, false);
    }
    ~FuzzWindCast()
    {
        cast.Clear(true);
        wind.OnLevelExit();
    }
};

void Blow(WindSystem& wind)
{
    for (int i = 0; i < WindSystem::PROFILE_COUNT; ++i)
    {
        const auto profile = static_cast<WindSystem::WindProfiles>(i);
        wind.SetWindDirection(Vector2(1.0f, 0.5f));
        if (i % 2 == 0)
            wind.FadeToProfile(profile, static_cast<float>(i) * 0.5f);
        else
            wind.ForceLoadProfile(profile);
        wind.strongBlowMechanicActive = i == WindSystem::PROFILE_HAZARDOUS_WIND;
        for (int frame = 0; frame < 40; ++frame)
        {
            wind.Update(0.1f);
            if (!(wind.currentWindStrength >= 0.0f && wind.currentWindStrength <= 1.0f))
                std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    {
        FuzzWindCast target;
        BinarySerializer::ParseBuffer(data, static_cast<int>(size), "fuzz.bns", &target.cast, &target.creator);
        Blow(target.wind);
    }
    {
        std::vector<unsigned char> bytes(data, data + size);
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        FuzzWindCast target;
        AsciiSerializer::ParseOpenFile(&file, "fuzz.txt", &target.cast, &target.creator, nullptr);
        Blow(target.wind);
    }
    return 0;
}
