/*
 * Supplies a neutral effect: both Apply overloads leave their arguments alone and return false, so
 * a subclass overrides just the one it affects. Serialisation nests the GameElement data in its
 * own section.
 */
#include "Library/Graphics/Camera/CameraEffect.h"

#include "Library/Main/Serializer.h"

CameraEffect::CameraEffect()
{
    ClearStatus(STATUS_RENDER_FRUSTUM_TEST, true);
}

CameraEffect::~CameraEffect() = default;

void CameraEffect::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CameraEffect", name);
    GameElement::Serialize(serializer, name);
    serializer->SectionEnd();
}

bool CameraEffect::Apply(Camera*, Vector3&, Vector3&, Vector3&)
{
    return false;
}

bool CameraEffect::Apply(Camera*, float&)
{
    return false;
}
