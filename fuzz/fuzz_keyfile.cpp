// Key files are outside input: loading and querying any bytes must not fault.
#include "Library/File/MemFile.h"
#include "Library/Util/Settings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Wraps a copy of the input in an in-memory file, loads it once, then queries that one Settings
// object whatever the load made of the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    Settings settings;
    settings.LoadFromFile(&file);
    (void)settings.GetFloat("spacingX", nullptr);
    (void)settings.GetString("name", "Chars");
    (void)settings.GetBool("A", "chars");
    String line;
    // Starts at -1 so that an index below zero is asked for too.
    for (int i = -1; i < 4; ++i)
        (void)settings.GetLine(line, "Chars", i);
    return 0;
}
