#pragma once
// The baked light colour a prop keeps for itself: taken from the irradiance
// volumes at the prop's position once it is placed, or set by hand in the
// level data ("Override").

#include "Library/Util/Color.h"

class GameElement;
class Serializer;
class Vector3;

class IrradianceHelper
{
public:
    // The owner is not kept.
    explicit IrradianceHelper(GameElement* owner = nullptr);

    // Unless overridden, the colour becomes the irradiance at the position.
    void BakeIrradiance(const Vector3& position);
    // Section "Irradiance" with "Override" and "Color".
    void Serialize(Serializer* serializer, const char* name);

    bool overrideIrradiance = false;
    Color color = Color::WHITE;
};
