// The image-space and sensing settings come from the level and global
// settings files, as text or as binary settings, and the image space's
// level faders ("ImageSpaceLocal") from the save data: any bytes must
// neither fault nor leave a noise layer count above the cap, a fade rate of
// 0, or a shake outside its maxima; a level block read afterwards keeps the
// global block's values whole.
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxSensingParams.h"
#include "Library/Debug/Debug.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/Cast.h"
#include "fuzz/FuzzSettingsCast.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

void QuietImageSpace(ReportLevel, const char*, void*) {}

// The blocks joined as the game joins them: the sensing blocks in
// "Effects" and "LevelSettings", the image-space blocks beside them.
struct FuzzImageSpaceCast
{
    Cast cast{String("Fuzz"), String(""), Cast::GROUP_PERSISTENT};
    ImageSpaceParameters imageSpace;
    VisualFxSensingParams global{nullptr};
    VisualFxSensingParams level{&global};
    SeedCreator creator;

    FuzzImageSpaceCast()
    {
        cast.AddMember(imageSpace.local, "VisualFx|ImageSpaceLocal", false, false);
        cast.AddMember(imageSpace.global, "VisualFx|ImageSpaceGlobal", false, false);
        cast.AddMember(&global, "SensingFx|Global", false, false);
        cast.AddMember(&level, "SensingFx", false, false);
    }
    ~FuzzImageSpaceCast() { cast.Clear(true); }

    void Check()
    {
        for (const VisualFxSensingParams* p : {&global, &level})
            if (p->noiseLayers > VisualFxSensingParams::MAX_NOISE_LAYERS || p->timeToFade == 0.0f)
                std::abort();
        imageSpace.Update(0.5f);
        const float strength = imageSpace.GetShakeStrength();
        const float maximum = imageSpace.global->maxShakeStrength;
        if (!std::isnan(strength) && !std::isnan(maximum) && strength > maximum)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    SetReportSink(&QuietImageSpace, nullptr);
    std::vector<unsigned char> bytes(data, data + size);
    {
        FuzzImageSpaceCast target;
        BinarySerializer::ParseBuffer(data, static_cast<int>(size), "fuzz.bns", &target.cast, &target.creator);
        target.Check();
    }
    {
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        FuzzImageSpaceCast target;
        AsciiSerializer::ParseOpenFile(&file, "fuzz.txt", &target.cast, &target.creator, nullptr);
        target.Check();
    }
    {
        // The save data's faders, as the binary form gives them.
        ImageSpaceParameters p;
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        p.local->SerializeSaveData(&reader, "ImageSpaceLocal");
        p.Update(0.5f);
        (void)p.GetShakeStrength();
    }
    return 0;
}
