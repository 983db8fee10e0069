// The enemy parameter presets and an enemy's own parameter section come from
// settings and level files: any text or binary values read into them must
// neither fault nor leave more presets than a file may ask for, and an enemy
// naming a preset must read it whole.
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyParametersPresets.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Util/PresetParameters.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void CheckStore(EnemyParametersPresets& store)
{
    if (store.GetPresetsCount() > EnemyParametersPresets::MAX_PRESETS)
        std::abort();
    for (int i = 0; i < store.GetPresetsCount(); ++i)
        for (int slot = 0; slot < EnemyParameters::SLOT_COUNT; ++slot)
            (void)store.GetPresets(i)->GetFloat(slot);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    EnemyParametersPresets& store = EnemyParametersPresets::Instance();
    store.DeletePresets();
    {
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        store.Serialize(&reader, "Enemyparameter Presets");
    }
    CheckStore(store);
    {
        EnemyParametersWithPresets instance(new EnemyParameters(nullptr), nullptr);
        store.RegisterInstance(nullptr, &instance);
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        instance.Serialize(&reader, "Enemy");
        if (PresetParameters* preset = store.GetPresets(0))
            store.UpdatePresetInstances(preset, instance.usePresetName);
        (void)instance.parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE);
    }
    if (!store.presetInstances.empty())
        std::abort();
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        store.Serialize(&reader, "Enemyparameter Presets");
    }
    CheckStore(store);
    EnemyParametersPresets::OnCreateNewSet(&store, 0);
    store.DeletePresets();
    return 0;
}
