/*
 * Builds an empty file, a two-box level and that level cut 5 bytes short, using ShadowWriter for
 * the bytes.
 */
#include "tools/Builders/ShadowSeeds.h"

#include "tools/Builders/ShadowWriter.h"

#include <limits>

std::vector<NamedBlob> MakeShadowSeeds()
{
    std::vector<NamedBlob> out;
    const std::vector<uint8_t> empty = ShadowWriter().Build();
    out.emplace_back("empty.shadow", std::vector<unsigned char>(empty.begin(), empty.end()));

    ShadowWriter level;
    ShadowWriter::Box& hall = level.Add("Hall");
    hall.SetCentre(0, 1, 0);
    hall.scale = {4, 2, 4};
    ShadowWriter::Box& cave = level.Add("Cave mouth");
    cave.SetTurn(30);
    cave.SetCentre(2, 1, 0);
    cave.color = {0, 0, 0.1f, 0.5f};
    // Not a number, which ParseShadowText would refuse as a sample count, so it is set on the box
    // directly.
    cave.samples = std::numeric_limits<float>::quiet_NaN();
    const std::vector<uint8_t> bytes = level.Build();
    out.emplace_back("level.shadow", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    // The same cut short inside its last box.
    out.emplace_back("cut.shadow", std::vector<unsigned char>(bytes.begin(), bytes.end() - 5));
    return out;
}
