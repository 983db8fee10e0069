#include "Game/VisualFx/Shaders/DecalShader.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Math/Matrix4.h"

Matrix4 DecalShader::BuildDepthBiasProj(float offset)
{
    Matrix4 projection = Matrix4::IDENTITY;
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    if (camera == nullptr)
        return projection;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    camera->GetNearFarDistance(nearDistance, farDistance);
    const GraphicsManager& graphics = GraphicsManager::Instance();
    const float aspect =
        static_cast<float>(graphics.GetWindowWidth()) / static_cast<float>(graphics.GetWindowHeight());
    projection.BuildPerspective(camera->GetFov(), aspect, nearDistance + offset, farDistance, true);
    return projection;
}
