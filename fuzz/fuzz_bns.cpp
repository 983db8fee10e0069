// Binary settings files are outside input: any bytes must read without a
// fault and without reading past the buffer, and the scripts read run once.
#include "Library/Main/BinarySerializer.h"
#include "fuzz/FuzzSettingsCast.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSettingsCast target;
    BinarySerializer::ParseBuffer(data, static_cast<int>(size), "fuzz.bns", &target.cast, &target.creator);
    target.RunScripts();
    return 0;
}
