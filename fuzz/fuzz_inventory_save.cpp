// The inventory's save section ("PlayerInventory") comes from the flash: any
// bytes, in the text or the binary form, must neither fault nor leave more
// entries than there are items, an entry without its table row or one with a
// count of 0 or less.
#include "Game/Player/PlayerInventory.h"
#include "Library/Debug/Debug.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

void QuietInventorySave(ReportLevel, const char*, void*) {}

void CheckInventory(const PlayerInventory& inventory)
{
    if (inventory.GetItems().size() > static_cast<size_t>(PlayerInventory::MAX_SAVED_ITEMS) ||
        inventory.GetMissionCount() > PlayerInventory::MAX_SAVED_MISSIONS)
        std::abort();
    for (const PlayerInventory::GameItem& item : inventory.GetItems())
        if (item.data == nullptr || item.count <= 0)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    SetReportSink(&QuietInventorySave, nullptr);
    std::vector<unsigned char> bytes(data, data + size);
    PlayerInventory& inventory = PlayerInventory::Instance();
    {
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        inventory.SerializeSaveData(&reader, "Inventory");
        CheckInventory(inventory);
    }
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        inventory.SerializeSaveData(&reader, "Inventory");
        CheckInventory(inventory);
    }
    return 0;
}
