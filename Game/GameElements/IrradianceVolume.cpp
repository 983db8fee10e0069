#include "Game/GameElements/IrradianceVolume.h"

#include "Library/Graphics/Lighting/Light.h"

void IrradianceVolume::ConfigureLight(Light& light, const Color& color, const Color* ambient)
{
    const Color base = ambient != nullptr ? *ambient : defaultAmbient;
    light.Enable(true);
    light.SetType(Light::LIGHTTYPE_DIRECTIONAL);
    light.SetDiffuse(color);
    light.SetAmbient(Color(base.red * color.red, base.green * color.green, base.blue * color.blue,
                           base.alpha * color.alpha));
    Vector3 direction = lightDirection;
    direction.Normalize();
    light.direction = direction;
}
