#pragma once
// Baked light of a region. Least form until the props are built.

#include "Library/Debug/CallTrace.h"

class IrradianceVolume
{
public:
    static void OneTimeInit() { CallTrace::Record("IrradianceVolume::OneTimeInit"); }
    static void AddParametersToLevelCast()
    {
        CallTrace::Record("IrradianceVolume::AddParametersToLevelCast");
    }
    static void ResetAllVolumes() { CallTrace::Record("IrradianceVolume::ResetAllVolumes"); }
};
