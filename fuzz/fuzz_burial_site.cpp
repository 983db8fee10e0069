// The sky-burial scene comes from level files (text and bns) and its save
// data from the flash: any bytes read into it must neither fault nor leave
// the scene unable to run its frames.
#include "Game/GameElements/BurialSiteEvent.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const uint8_t how = data[0];
    std::vector<unsigned char> bytes(data + 1, data + size);
    BurialSiteEvent burial;
    if ((how & 1) != 0)
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        burial.Serialize(&reader, "B");
    }
    else
    {
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        burial.Serialize(&reader, "B");
    }
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        burial.SerializeSaveData(&reader, "B");
    }
    burial.parameters.SetValue(BurialSiteEvent::PARAM_START_BURIAL, true);
    for (int frame = 0; frame < 3; ++frame)
        burial.Update(0.1f);
    return 0;
}
