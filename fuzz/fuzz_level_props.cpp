// The pickups, the shrine, smashable props and doors read their level data
// from text and bns files and their state from the flash: any bytes read
// into any of them (the shrine's section also as a smashable prop), then a
// few frames, must neither fault nor read past the buffer.
#include "Game/GameElements/Door.h"
#include "Game/GameElements/HealthShrine.h"
#include "Game/GameElements/IncenseStick.h"
#include "Game/GameElements/PickItem.h"
#include "Game/GameElements/SmashableProp.h"
#include "Library/File/MemFile.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

std::unique_ptr<GameElement> MakeProp(uint8_t which)
{
    switch (which % 8)
    {
    case 0: return std::make_unique<PickItem>();
    case 1: return std::make_unique<DamagePowerUp>();
    case 2: return std::make_unique<HealthPowerUp>();
    case 3: return std::make_unique<OxygenBottle>();
    case 4: return std::make_unique<IncenseStick>();
    case 5: return std::make_unique<HealthShrine>();
    case 6: return std::make_unique<SmashableProp>();
    default: return std::make_unique<Door>();
    }
}

void Read(GameElement& prop, std::vector<unsigned char>& bytes, bool binary, bool saveData)
{
    if (binary)
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        if (saveData)
            prop.SerializeSaveData(&reader, "Prop");
        else
            prop.Serialize(&reader, "Prop");
        return;
    }
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    AsciiSerializer reader(&file, false);
    if (saveData)
        prop.SerializeSaveData(&reader, "Prop");
    else
        prop.Serialize(&reader, "Prop");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 16)
        return 0;
    static const bool started = (SmashableProp::OneTimeInit(), HealthShrine::OneTimeInit(), true);
    (void)started;
    const uint8_t which = data[0];
    const bool binary = (data[1] & 1) != 0;
    std::vector<unsigned char> bytes(data + 2, data + size);
    std::unique_ptr<GameElement> prop = MakeProp(which);
    prop->SetName("Prop");
    Read(*prop, bytes, binary, false);
    Read(*prop, bytes, binary, true);
    prop->OnEvent(GameEvent(GameEvent::TYPE_INIT));
    for (int frame = 0; frame < 3; ++frame)
        prop->Update(0.5f);
    prop->Reset();
    prop->Update(0.1f);
    return 0;
}
