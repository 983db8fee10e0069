#pragma once
// Named enemy parameter sets, the member "Enemyparameter Presets" of the
// enemies' settings cast. Every enemy's table registers here, so that an edit
// of a preset reaches the enemies that use it.

#include "Game/Enemy/EnemyParameters.h"
#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/String.h"

#include <utility>
#include <vector>

class GameElement;
class PresetParameters;

class EnemyParametersPresets : public Singleton<EnemyParametersPresets>, public Object
{
public:
    using PresetUser = EnemyParametersWithPresets;
    static constexpr unsigned INSTANCES_RESERVE = 64;
    // More presets than a file may ask for.
    static constexpr int MAX_PRESETS = 256;

    EnemyParametersPresets();
    ~EnemyParametersPresets() override;
    EnemyParametersPresets(const EnemyParametersPresets&) = delete;
    EnemyParametersPresets& operator=(const EnemyParametersPresets&) = delete;

    const char* GetClassName() const override { return "EnemyParametersPresets"; }
    void Serialize(Serializer* serializer, const char* name) override;

    int GetPresetsCount() const { return static_cast<int>(presets.size()); }
    // Null out of range.
    PresetParameters* GetPresets(int index) const;
    // The first preset of that name, or null.
    PresetParameters* GetPresets(const String& name) const;
    void RegisterInstance(GameElement* element, EnemyParametersWithPresets* instance);
    void UnregisterInstance(GameElement* element, EnemyParametersWithPresets* instance);
    // Every instance that used oldName takes the preset's values and its current name.
    void UpdatePresetInstances(PresetParameters* preset, const String& oldName);
    // The editor button "Create New Set".
    static bool OnCreateNewSet(Object* store, int);
    void DeletePresets();

    std::vector<PresetParameters*> presets; // owned
    String currentPresets;
    std::vector<std::pair<GameElement*, EnemyParametersWithPresets*>> presetInstances; // not owned
};
