// The enemy settings file is outside input: any text read into the enemy
// settings must neither fault nor leave a type without its class table.
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    EnemySettings settings;
    settings.OneTimeInit();
    {
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        settings.Serialize(&reader, "Enemy|Enemy Settings");
    }
    for (int type = 0; type <= EnemySettings::ENEMY_UNKNOWN; ++type)
    {
        EnemyClassParameters* table = settings.GetClassParameters(static_cast<EnemySettings::EnemyType>(type));
        if (table == nullptr)
            std::abort();
        for (int slot = 0; slot < PARAM_CLASS_COUNT; ++slot)
            (void)table->GetFloat(slot);
        (void)table->GetRandomSymbolString();
    }
    (void)settings.DescribeChangedValues();
    settings.OneTimeExit();
    return 0;
}
