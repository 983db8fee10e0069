/*
 * Gives a prop its light colour, either looked up in the irradiance volumes or kept from the level
 * data when the override is set.
 */
#include "Game/GameElements/IrradianceHelper.h"

#include "Game/GameElements/IrradianceVolume.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Vector3.h"

IrradianceHelper::IrradianceHelper(GameElement*) {}

void IrradianceHelper::BakeIrradiance(const Vector3& position)
{
    if (!overrideIrradiance)
        color = IrradianceVolume::GetIrradiance(position);
}

void IrradianceHelper::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Irradiance", name);
    // The old value is kept because Update may change the flag, and the "changed" hint is given
    // only when it did.
    const bool overrideBefore = overrideIrradiance;
    serializer->Update("Override", &overrideIrradiance);
    // For the level editor: show the colour only while it overrides.
    if (overrideIrradiance != overrideBefore)
        serializer->Hint("Override", "changed");
    if (!overrideIrradiance)
        serializer->Hint("Color", "hide");
    serializer->Update("Color", &color);
    serializer->SectionEnd();
}
