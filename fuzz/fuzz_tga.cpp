// TGA pictures are outside input: any bytes are refused or decoded without
// reading past the buffer.
#include "Library/Graphics/Image.h"
#include "Library/Graphics/TGALoader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    delete TGALoader::Instance().ReadImage(bytes.data(), static_cast<unsigned>(bytes.size()));
    return 0;
}
