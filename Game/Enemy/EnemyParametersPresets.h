#pragma once
// Named enemy parameter sets ("Enemyparameter Presets" of the "EnemySettings"
// cast) and the enemies that use them.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"

#include <utility>
#include <vector>

class EnemyParameters;
class GameElement;
template <class P, class S> class ParametersWithPresets;

class EnemyParametersPresets : public Singleton<EnemyParametersPresets>, public Object
{
public:
    using PresetUser = ParametersWithPresets<EnemyParameters, EnemyParametersPresets>;

    EnemyParametersPresets() { presetInstances.reserve(64); }
    const char* GetClassName() const override { return "EnemyParametersPresets"; }

    void RegisterInstance(GameElement* element, PresetUser* instance) { presetInstances.emplace_back(element, instance); }
    void UnregisterInstance(GameElement* element, PresetUser* instance)
    {
        for (auto it = presetInstances.begin(); it != presetInstances.end(); ++it)
            if (it->first == element && it->second == instance)
            {
                presetInstances.erase(it);
                return;
            }
    }

    // Not owned.
    std::vector<std::pair<GameElement*, PresetUser*>> presetInstances;
};
