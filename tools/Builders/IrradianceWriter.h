#pragma once
// Writes a region's irradiance files, the one little-endian format of the
// game: the 152-byte grid header ".pci" (origin, the three axes, the probe
// spacing, the probe counts along the axes and in all, the box matrix rows
// 0-3 and the box's half sizes) and the probe file ".irv" (a u32 that is not
// used, one palette index a probe with x fastest, then 256 RGB bytes).
//
//   IrradianceWriter volume;
//   volume.counts = {3, 3, 3};
//   volume.SetColor(1, 255, 200, 150);
//   volume.Fill(1);
//   std::vector<uint8_t> pci = volume.BuildPci(), irv = volume.BuildIrv();

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class IrradianceWriter
{
public:
    // Probes along an axis that lookups use for a stored count (odd).
    static uint32_t GridSize(uint32_t count) { return 2 * (count / 2) + 1; }

    // Probes the grid needs: the product of the grid sizes.
    uint64_t ProbesNeeded() const;
    // Every probe not yet listed gets the palette index.
    void Fill(uint8_t index);
    void SetColor(int index, uint8_t red, uint8_t green, uint8_t blue);
    // Box and grid axes turned about the vertical axis (degrees).
    void SetTurn(float degrees);
    void SetBoxCentre(float x, float y, float z);

    std::vector<uint8_t> BuildPci() const;
    std::vector<uint8_t> BuildIrv() const;

    std::array<float, 3> origin = {0, 0, 0};
    std::array<float, 3> axisX = {1, 0, 0};
    std::array<float, 3> axisY = {0, 1, 0};
    std::array<float, 3> axisZ = {0, 0, 1};
    std::array<float, 3> spacing = {1, 1, 1};
    std::array<uint32_t, 3> counts = {1, 1, 1};
    std::array<float, 16> box = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 3> extent = {1, 1, 1};
    std::vector<uint8_t> probes;
    std::array<uint8_t, 768> palette = {};
    // The header's probe count; the number of probes listed when unset.
    std::optional<uint32_t> storedCount;
};
