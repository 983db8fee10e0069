/*
 * Gathers a probe grid, a box and a palette in public fields and serialises them into two byte
 * buffers, one for the header and one for the probes. Set the counts before calling Fill, which
 * sizes the list from them. The Build methods only read the fields, so they can run in either
 * order and more than once.
 */
#include "tools/Builders/IrradianceWriter.h"

#include "tools/Builders/LittleEndianBytes.h"

#include <cmath>

namespace
{
void PutLeFloats(std::vector<uint8_t>& out, const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        PutLeFloat(out, values[i]);
}
} // namespace

uint64_t IrradianceWriter::ProbesNeeded() const
{
    // GridSize rounds an even count up to the next odd one, so counts 2, 3 and 4 need 3 x 3 x 5 =
    // 45 probes. The cast makes the product 64-bit.
    return static_cast<uint64_t>(GridSize(counts[0])) * GridSize(counts[1]) * GridSize(counts[2]);
}

void IrradianceWriter::Fill(uint8_t index)
{
    // Only grows the list: indices already there keep their values.
    if (probes.size() < ProbesNeeded())
        probes.resize(static_cast<size_t>(ProbesNeeded()), index);
}

void IrradianceWriter::SetColor(int index, uint8_t red, uint8_t green, uint8_t blue)
{
    if (index < 0 || index > 255)
        return;
    palette[3 * index] = red;
    palette[3 * index + 1] = green;
    palette[3 * index + 2] = blue;
}

void IrradianceWriter::SetTurn(float degrees)
{
    const float a = degrees * 3.14159265358979323846f / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    // Rows right, up, forward of a turn about Y (row vectors).
    axisX = {c, 0, 0.0f - s};
    axisY = {0, 1, 0};
    axisZ = {s, 0, c};
    const std::array<float, 3>* rows[3] = {&axisX, &axisY, &axisZ};
    // Writes only the 3x3 part of the box, so the centre in 12 to 14 survives whichever setter
    // runs first.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            box[4 * row + column] = (*rows[row])[column];
}

void IrradianceWriter::SetBoxCentre(float x, float y, float z)
{
    box[12] = x;
    box[13] = y;
    box[14] = z;
}

std::vector<uint8_t> IrradianceWriter::BuildPci() const
{
    std::vector<uint8_t> out;
    PutLeFloats(out, origin.data(), 3);
    PutLeFloats(out, axisX.data(), 3);
    PutLeFloats(out, axisY.data(), 3);
    PutLeFloats(out, axisZ.data(), 3);
    PutLeFloats(out, spacing.data(), 3);
    for (uint32_t count : counts)
        PutLeU32(out, count);
    // An override changes only this number, not the probes that BuildIrv writes.
    PutLeU32(out, storedCount.value_or(static_cast<uint32_t>(probes.size())));
    PutLeFloats(out, box.data(), 16);
    PutLeFloats(out, extent.data(), 3);
    return out;
}

std::vector<uint8_t> IrradianceWriter::BuildIrv() const
{
    // Sized once: GCC's bounds check misreads an insert after a short append.
    std::vector<uint8_t> out;
    out.reserve(4 + probes.size() + palette.size());
    PutLeU32(out, 0);
    out.insert(out.end(), probes.begin(), probes.end());
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}
