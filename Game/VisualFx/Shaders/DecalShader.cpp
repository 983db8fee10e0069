#include "Game/VisualFx/Shaders/DecalShader.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Matrix4.h"

Matrix4 DecalShader::BuildDepthBiasProj(float offset)
{
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    if (camera == nullptr)
        return Matrix4::IDENTITY;
    // The camera's own projection, so that what is drawn with the bias lies
    // where the rest of the frame does: only its near distance moves. Its
    // depth terms are s f / (f - n) and -n f / (f - n), s the handedness.
    Matrix4 projection = camera->projectionMatrix;
    const float handedness = projection.entry[11];
    const float a = projection.entry[10] * handedness;
    const float b = projection.entry[14];
    if (handedness == 0.0f || a == 0.0f)
        return projection; // not a perspective
    const float nearDistance = -b / a;
    const float biasedNear = nearDistance + offset;
    if (a <= 1.0f)
    {
        // No far plane.
        projection.entry[14] = -biasedNear;
        return projection;
    }
    const float farDistance = a * nearDistance / (a - 1.0f);
    projection.entry[10] = handedness * farDistance / (farDistance - biasedNear);
    projection.entry[14] = -biasedNear * farDistance / (farDistance - biasedNear);
    return projection;
}
