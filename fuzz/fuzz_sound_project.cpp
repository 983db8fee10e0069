// The event project file (".fev") is outside input: the sound kit checks it
// whole before it builds anything, so any bytes must be refused or, once
// accepted, give records that stay inside the buffer.
#include "Console/Kits/Sound/SoundProjectFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // An exact-size copy, so that a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    SndProjectView view;
    char reason[200];
    if (!view.Check(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()), reason,
                    sizeof reason))
        return 0;
    size_t sum = std::strlen(view.ProjectName());
    for (uint32_t i = 0; i < view.CategoryCount(); ++i)
        sum += std::strlen(view.Category(i).name);
    for (uint32_t i = 0; i < view.ReverbCount(); ++i)
        sum += std::strlen(view.Reverb(i).name);
    for (uint32_t i = 0; i < view.GroupCount(); ++i)
        sum += std::strlen(view.Group(i).name);
    for (uint32_t i = 0; i < view.EventCount(); ++i)
    {
        const SndEventRecord e = view.Event(i);
        sum += std::strlen(e.name) + std::strlen(view.Group(e.group).name) +
               std::strlen(view.Category(e.category).name);
        for (uint32_t p = 0; p < e.parameterCount; ++p)
            sum += std::strlen(view.Parameter(e.firstParameter + p).name);
    }
    return sum == 0 ? 0 : 0;
}
