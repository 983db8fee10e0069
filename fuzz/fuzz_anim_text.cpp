// The text form of animated figures (`datatool anim`) is outside input: any
// bytes are refused with messages or become files the animation kit reads
// back without faults.
#include "tools/Builders/AnimationFileWriter.h"
#include "tools/Builders/AnimationText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    AnimationText figure;
    std::vector<std::string> errors;
    if (!ParseAnimationText(text, "fuzz.txt", figure, errors))
    {
        if (errors.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    for (const AnimationText::File& file : figure.files)
        if (AnimationFile::WriteSectioned(file.content).empty())
            __builtin_trap();
    return 0;
}
