// A material's technique parameters are outside input: any parameter text
// ("name=value;" pairs) given to the game's techniques, then a batch set up
// and taken back on the recording pipe, must neither fault nor put a value
// outside its register into the pipe. The first byte picks the technique.
#include "Library/Graphics/Technique.h"
#include "Library/Util/Parameters.h"
#include "fuzz/MenuFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
const char* const TECHNIQUES[] = {"DefaultTechnique", "GhostShader", "AuraShader", "BlendShader"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = MenuFuzz::Start(); // the recording pipe
    (void)started;
    if (size == 0 || size > 1 << 12)
        return 0;
    Technique* technique = Technique::GetTechnique(TECHNIQUES[data[0] % 4]);
    if (technique == nullptr)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<Parameters::Parameter> parsed;
    technique->parameters.ParseParameters(text.c_str(), parsed);
    for (const Parameters::Parameter& one : parsed)
        technique->parameters.SetParameter(&one, Parameters::FORCE_VALUE_IN_USE);
    Parameters::DestroyParameters(parsed);
    technique->blendWeight = static_cast<float>(data[0]) / 200.0f;
    RenderStatesBuffer buffer;
    if (technique->Begin(&buffer))
    {
        technique->PreRender(&buffer);
        technique->PostRender();
        technique->End();
    }
    buffer.Reset();
    technique->blendWeight = 1.0f;
    return 0;
}
