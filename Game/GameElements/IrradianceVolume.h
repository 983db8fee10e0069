#pragma once
// Baked light of a region. Least form until the props are built: the
// irradiance settings' default ambient and light direction, and the light
// set-up the render queue uses for model elements' global lighting.

#include "Library/Debug/CallTrace.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"

class Light;

class IrradianceVolume
{
public:
    static void OneTimeInit() { CallTrace::Record("IrradianceVolume::OneTimeInit"); }
    static void AddParametersToLevelCast()
    {
        CallTrace::Record("IrradianceVolume::AddParametersToLevelCast");
    }
    static void ResetAllVolumes() { CallTrace::Record("IrradianceVolume::ResetAllVolumes"); }
    // An enabled directional light: diffuse = colour, ambient = (the given
    // ambient or the default) x colour, along the settings' light direction.
    static void ConfigureLight(Light& light, const Color& color, const Color* ambient);

    // Least form until the props are built: white light and the default ambient everywhere.
    static void GetIrradiance(const Vector3&, Color& color, Color& second)
    {
        color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        second = defaultAmbient;
    }

    static inline Color defaultAmbient = Color(0.3f, 0.3f, 0.3f, 1.0f);
    static inline Vector3 lightDirection = Vector3(0.0f, -1.0f, 0.0f);
};
