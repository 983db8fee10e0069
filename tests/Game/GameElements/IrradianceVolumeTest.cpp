// The light set-up the render queue uses for model elements' global lighting.
#include "Game/GameElements/IrradianceVolume.h"
#include "Library/Graphics/Lighting/Light.h"

#include <gtest/gtest.h>

namespace
{

TEST(IrradianceVolumeTest, ConfigureLightMakesADirectionalLightTintedByTheColour)
{
    Light light;
    IrradianceVolume::lightDirection = Vector3(0.0f, -2.0f, 0.0f);
    const Color ambient(0.5f, 0.5f, 1.0f, 1.0f);
    IrradianceVolume::ConfigureLight(light, Color(1.0f, 0.5f, 0.0f, 1.0f), &ambient);
    EXPECT_TRUE(light.enabled);
    EXPECT_EQ(light.type, Light::LIGHTTYPE_DIRECTIONAL);
    EXPECT_EQ(light.diffuse, Color(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(light.ambient, Color(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(light.direction, Vector3(0.0f, -1.0f, 0.0f)) << "normalised";

    IrradianceVolume::ConfigureLight(light, Color::WHITE, nullptr);
    EXPECT_EQ(light.ambient, IrradianceVolume::defaultAmbient);
}

} // namespace
