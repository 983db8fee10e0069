/*
 * Builds three visibility files with PvsWriter: one with both tables empty, one whose sets cover
 * visible, portal and preload entries, and that one cut short.
 */
#include "tools/Builders/PvsSeeds.h"

#include "tools/Builders/PvsWriter.h"

std::vector<NamedBlob> MakePvsSeeds()
{
    std::vector<NamedBlob> out;
    // Both counts are 0, so the file is 8 bytes.
    const std::vector<uint8_t> empty = PvsWriter().Build();
    out.emplace_back("empty.pvs", std::vector<unsigned char>(empty.begin(), empty.end()));

    PvsWriter level;
    level.Name("Hall", 1).Name("Cellar", 2).Name("Attic", 3).Name("Door", 10);
    level.Set(1).Visible(2, 10).Preload(3).Entry(1, 0, PvsWriter::FLAG_VISIBLE);
    // The last entry has the portal flag without the visible one.
    level.Set(2).Visible(1).Entry(3, 10, PvsWriter::FLAG_PORTAL);
    level.Set(1).Preload(2); // a second record of one sector
    const std::vector<uint8_t> bytes = level.Build();
    out.emplace_back("level.pvs", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    // The same cut short inside its last set.
    out.emplace_back("cut.pvs", std::vector<unsigned char>(bytes.begin(), bytes.end() - 5));
    return out;
}
