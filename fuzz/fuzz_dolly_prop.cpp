// A dolly prop reads its level data from text and bns files and its state
// from the flash: any bytes read into it, in each of its movement modes,
// then a few frames and a draw, must neither fault nor read past the buffer.
#include "Game/GameElements/DollyProp.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

void ReadDolly(DollyProp& dolly, std::vector<unsigned char>& bytes, bool binary, bool saveData)
{
    if (binary)
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        if (saveData)
            dolly.SerializeSaveData(&reader, "Dolly");
        else
            dolly.Serialize(&reader, "Dolly");
        return;
    }
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    AsciiSerializer reader(&file, false);
    if (saveData)
        dolly.SerializeSaveData(&reader, "Dolly");
    else
        dolly.Serialize(&reader, "Dolly");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const uint8_t how = data[0];
    std::vector<unsigned char> bytes(data + 1, data + size);
    DollyProp dolly;
    // The data's own mode first, then the one the first byte names.
    dolly.movementMode = how % 9;
    ReadDolly(dolly, bytes, (how & 0x10) != 0, false);
    dolly.movementMode = how % 9;
    dolly.InitializeMovement();
    for (int frame = 0; frame < 3; ++frame)
        dolly.Update(0.1f);
    dolly.Render();
    ReadDolly(dolly, bytes, (how & 0x20) != 0, true);
    dolly.Update(0.1f);
    for (unsigned i = 0; i < dolly.GetNumPositionableSubObjects(); ++i)
        dolly.SetSubPosition(dolly.GetSubPosition(i), i);
    return 0;
}
