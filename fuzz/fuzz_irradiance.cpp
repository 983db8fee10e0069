// A region's irradiance files (".pci" grid header, ".irv" probes) are outside
// input: any pair must be refused or taken without reading past either
// buffer, and the lookups of a volume read must stay within its probes and
// give colours within 0..1. The first byte is the grid header's length.
#include "Game/GameElements/IrradianceVolume.h"
#include "Library/Debug/Debug.h"
#include "Library/Math/Sphere.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

void QuietReports(ReportLevel, const char*, void*) {}

void CheckColor(const Color& color)
{
    for (float channel : {color.red, color.green, color.blue, color.alpha})
        if (!(channel >= 0.0f && channel <= 1.0f))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    SetReportSink(&QuietReports, nullptr);
    const size_t pciLength = data[0] < size - 1 ? data[0] : size - 1;
    // Exact-size copies, so that a read past either end is caught.
    const std::vector<unsigned char> pci(data + 1, data + 1 + pciLength);
    const std::vector<unsigned char> irv(data + 1 + pciLength, data + size);
    IrradianceVolume volume;
    volume.Load(pci.empty() ? nullptr : pci.data(), pci.size(), irv.empty() ? nullptr : irv.data(), irv.size(),
                "fuzz.pci");
    const Vector3 probes[] = {volume.origin, volume.GetPosition(), Vector3(0.0f, 0.0f, 0.0f),
                              Vector3(1e30f, -1e30f, 3.0f), volume.cornerPoint};
    for (const Vector3& point : probes)
    {
        CheckColor(IrradianceVolume::GetIrradiance(point));
        CheckColor(IrradianceVolume::GetIrradiance(Sphere(point, 2.0f)));
        CheckColor(volume.GetInterpolatedIrradiance(point));
    }
    return 0;
}
