// Motion classifier files are outside input: loading any bytes must not crash.
#include "Console/Kits/Motion/MotionKit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LMLoadResult result{};
    LMClassifier* classifier = LMCreateClassifierFromBytes(data, static_cast<uint32_t>(size), &result);
    if (classifier)
    {
        const uint16_t count = LMGetGestureCount(classifier);
        for (uint16_t i = 0; i < count; ++i)
            (void)LMGetGestureName(classifier, LMGetGestureId(classifier, i));
        LMDeleteClassifier(classifier);
    }
    return 0;
}
