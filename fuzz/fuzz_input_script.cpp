// Input scripts come from the command line: parsing any text must not crash.
#include "Console/WPAD/InputScript.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputScript script;
    if (script.Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt"))
        (void)script.NextEventTime();
    else
        (void)script.ErrorText();
    return 0;
}
