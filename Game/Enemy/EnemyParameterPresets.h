#pragma once
// Named enemy parameter sets ("Enemyparameter Presets" of the "EnemySettings"
// cast). Least form until the enemies are built.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"

class EnemyParameterPresets : public Singleton<EnemyParameterPresets>, public Object
{
public:
    const char* GetClassName() const override { return "EnemyParameterPresets"; }
};
