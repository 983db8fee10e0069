#pragma once
// The enemies' shared tuning ("Enemy|Enemy Settings" of the "EnemySettings"
// cast). Least form until the enemies are built.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class EnemySettings : public Singleton<EnemySettings>, public Object
{
public:
    const char* GetClassName() const override { return "EnemySettings"; }

    void OneTimeInit() { CallTrace::Record("EnemySettings::OneTimeInit"); }
    void OneTimeExit() { CallTrace::Record("EnemySettings::OneTimeExit"); }
};
