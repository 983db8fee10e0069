// The settings file comes from the flash: any bytes must neither fault nor
// leave a volume or the gamma outside 0 to 1.
#include "Game/GameSettings.h"
#include "Game/SaveGame/GameOptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    GameSettings& settings = GameSettings::Instance();
    GameOptions::Instance().LoadSettings(bytes.data(), static_cast<unsigned>(bytes.size()));
    auto share = [](float v) { return v >= 0.0f && v <= 1.0f; };
    if (!share(settings.volumeSfx) || !share(settings.volumeMusic) || !share(settings.gammaValue))
        std::abort();
    return 0;
}
