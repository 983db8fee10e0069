/*
 * Sways a camera's eye along a sine or cosine per axis and rolls its up vector in step with the
 * sideways motion. Apply derives the motion from the accumulated timer alone, so it keeps no other
 * state between frames.
 */
#include "Library/Graphics/Camera/CameraWaverEffect.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"

#include <cmath>

static FactoryRegister<GameElement, CameraWaverEffect> registerCameraWaverEffect("CameraWaverEffect");

void CameraWaverEffect::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CameraWaverEffect", name);
    CameraEffect::Serialize(serializer, name);
    serializer->Section("Waver Variables", "Unknown");
    // The settings hold degrees and the field radians; converting both ways around the exchange
    // serves loading and saving alike.
    float degrees = Math::ToDegrees(waverMaxTilt);
    serializer->Update("Max Tilt", &degrees);
    waverMaxTilt = Math::ToRadians(degrees);
    serializer->Update("Extend", &waverExtend);
    serializer->Update("Speed", &waverSpeed);
    serializer->SectionEnd();
    serializer->SectionEnd();
}

bool CameraWaverEffect::Apply(Camera* camera, Vector3& position, Vector3& up, Vector3& direction)
{
    if (waverSpeed == Vector3::ZERO)
        return false;
    const Vector3 phase = waverSpeed * waverTimer;
    // Y uses the cosine, so at timer 0 the offset is (0, waverExtend.y, 0) and not zero.
    const Vector3 offset(waverExtend.x * std::sin(phase.x), waverExtend.y * std::cos(phase.y),
                         waverExtend.z * std::sin(phase.z));
    const Matrix3 rotation = camera->viewMatrix.GetRotation();
    // Dividing by the extent leaves the bare sine, so the roll stays within plus or minus
    // waverMaxTilt. The test also keeps a zero extent out of the division.
    if (waverExtend.x > 0.0f)
        up.RotateAbout(direction, waverMaxTilt * offset.x / waverExtend.x);
    position += rotation * offset;
    return true;
}
