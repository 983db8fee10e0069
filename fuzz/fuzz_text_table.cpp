// Text tables are outside input: any bytes parse without reading or writing
// past a buffer, and every id read answers its variants.
#include "Library/Text/TextManager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextManager& manager = TextManager::Instance();
    manager.AddTextData(reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    for (const auto& entry : manager.text)
        manager.GetText(entry.first, 0);
    manager.GetText(-1, 0);
    manager.HasText(0, 3);
    manager.Exit();
    return 0;
}
