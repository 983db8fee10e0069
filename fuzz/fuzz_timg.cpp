// TIMG files are outside input: any bytes are refused or give images whose
// palettes and pixels lie inside the buffer.
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/TimgLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

void Quiet(ReportLevel, const char*, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetReportSink(&Quiet, nullptr);
    // An exact-size copy, so that a read past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    std::vector<Image*> images;
    int groups = 0;
    if (TimgLoader::Instance().InterpretImages(bytes.data(), static_cast<unsigned>(bytes.size()), images, groups, "fuzz.timg"))
    {
        for (Image* image : images)
        {
            const unsigned char* end = bytes.data() + bytes.size();
            if (image->pixels + image->pixelLength > end || (image->palette && image->palette + image->paletteLength > end))
                std::abort();
            delete image->Clone(true);
        }
    }
    for (Image* image : images)
        delete image;
    SetReportSink(nullptr, nullptr);
    return 0;
}
