// The level's shadow-box file ("level.shadow") is outside input: any bytes
// must be refused or taken without reading past the buffer, and the boxes
// read must answer where a caster stands without crashing.
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Lighting/ShadowBox.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Util/Color.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

void Quiet(ReportLevel, const char*, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetReportSink(&Quiet, nullptr);
    // An exact-size copy, so that a read past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    ShadowManager& shadows = ShadowManager::Instance();
    shadows.DestroyShadowBoxes();
    shadows.OnDataLoaded(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned>(bytes.size()));
    for (const ShadowBox* box : shadows.GetShadowBoxes())
    {
        Color color;
        Vector3 direction;
        unsigned samples = 0;
        float blur = 0.0f;
        float fade = 0.0f;
        box->GetInterpolationData(Vector3(0.0f, 0.0f, 0.0f), color, direction, samples, blur, fade);
    }
    shadows.DestroyShadowBoxes();
    return 0;
}
