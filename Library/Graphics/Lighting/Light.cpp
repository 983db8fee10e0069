/*
 * Gives a light its starting values and passes its fields through a serializer by address, so one
 * routine serves both reading and writing.
 */
#include "Library/Graphics/Lighting/Light.h"

#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"

// Starts as a disabled white directional light pointing straight down, with constant attenuation
// only and an outer angle of a quarter turn.
Light::Light()
    : position(0.0f, 0.0f, 0.0f), direction(0.0f, -1.0f, 0.0f), attenuation(1.0f, 0.0f, 0.0f),
      outerAngle(Math::PI / 2.0f), ambient(Color::BLACK), diffuse(Color::WHITE), specular(Color::BLACK)
{
}

void Light::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Light", name);
    serializer->Update("Enabled", &enabled);
    // The enum travels through an int; preloading it with the current type means a missing key
    // writes the same value back.
    int lightType = type;
    serializer->Hint("Type", "combobox [Directional][Point][Spot]");
    serializer->Update("Type", &lightType);
    type = static_cast<LightType>(lightType);
    serializer->Update("Position", &position);
    serializer->Update("Direction", &direction);
    serializer->Update("Ambient", &ambient);
    serializer->Update("Diffuse", &diffuse);
    serializer->Update("Specular", &specular);
    serializer->Update("Range", &maxRange);
    serializer->Update("Attenuation", &attenuation);
    serializer->Update("OuterAngle", &outerAngle);
    serializer->Update("InnerAngle", &innerAngle);
    serializer->Update("FallOff", &fallOff);
    serializer->SectionEnd();
}
