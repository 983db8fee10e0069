// TPL files are outside input: any bytes are refused or bound with every
// descriptor inside the buffer.
#include "Console/GX/TPL.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/TplLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

// Swallows the reports that refused files would otherwise print on run after run.
void Quiet(ReportLevel, const char*, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetReportSink(&Quiet, nullptr);
    std::vector<unsigned char> bytes(data, data + size);
    TPLPalette palette;
    if (TPLBind(&palette, bytes.data(), static_cast<uint32_t>(bytes.size())))
    {
        const unsigned char* end = bytes.data() + bytes.size();
        for (uint32_t i = 0; i < palette.numDescriptors; ++i)
        {
            const TPLDescriptor* descriptor = TPLGet(&palette, i);
            // A range may end exactly at the buffer's end, as end is one past the last byte.
            if (descriptor->textureHeader->data + descriptor->textureHeader->dataSize > end)
                std::abort();
            // The palette header is optional. Each entry takes two bytes, so 256 entries need 512
            // bytes from data on.
            if (descriptor->CLUTHeader && descriptor->CLUTHeader->data + descriptor->CLUTHeader->numEntries * 2 > end)
                std::abort();
        }
    }
    // The loader gets the same buffer that TPLBind has already worked on, not a fresh copy.
    // Deleting a null result does nothing.
    delete TplLoader::Instance().ReadImage(bytes.data(), static_cast<unsigned>(bytes.size()), "fuzz.tpl");
    SetReportSink(nullptr, nullptr);
    return 0;
}
