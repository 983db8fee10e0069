// Binary XML files are outside input: every offset and count is checked, so
// any bytes must read without a fault, a read past the buffer or a walk
// without end.
#include "Library/Main/BinaryXmlSerializer.h"
#include "Library/Xml/BinaryXml.h"
#include "fuzz/FuzzSettingsCast.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BinaryXml document;
    if (!document.ReadFromMemory(data, static_cast<uint32_t>(size)))
        return 0;
    FuzzSettingsCast target;
    BinaryXmlSerializer::CreateDelegate create(&target.creator, &SeedCreator::Create);
    BinaryXmlSerializer::ParseDocument(document, "fuzz.binxml", &target.cast, &create);
    return 0;
}
