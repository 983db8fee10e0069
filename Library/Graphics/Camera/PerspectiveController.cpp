/*
 * Rebuilds the projection matrix at each update from the window size, the configured field of view
 * and the letterbox setting.
 */
#include "Library/Graphics/Camera/PerspectiveController.h"

#include "Library/CommonSettings.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/Serializer.h"

#include <algorithm>

void PerspectiveController::Update(float, Camera* camera)
{
    const GraphicsManager& graphics = GraphicsManager::Instance();
    const int height = graphics.GetWindowHeight();
    // A window without height gives an aspect of 1 instead of a division by zero.
    aspect = height > 0 ? static_cast<float>(graphics.GetWindowWidth()) / static_cast<float>(height) : 1.0f;

    // A letterboxed picture is narrower than the window: the view opens up by
    // the ratio of the two aspects.
    float scale = 1.0f;
    const CommonSettings& settings = CommonSettings::Instance();
    // Larger over smaller keeps the scale at 1 or above: 1.5 against 2.0 gives 1.333, whichever of
    // the two is the window.
    if (settings.letterBox && aspect > 0.0f && settings.letterBoxAspect > 0.0f)
        scale = std::max(aspect, settings.letterBoxAspect) / std::min(aspect, settings.letterBoxAspect);

    // Starting again from fov keeps the effects of successive frames from adding up.
    setFov = fov;
    if (camera == nullptr)
        return;
    camera->ApplyCameraEffects(setFov);
    camera->projectionMatrix.BuildPerspective(setFov * scale, aspect, nearClip, PROJECTION_FAR_PLANE, true);
}

void PerspectiveController::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("PerspectiveController", name);
    serializer->Update("FOV", &fov);
    serializer->Update("Near Clip", &nearClip);
    serializer->SectionEnd();
    if (serializer->IsReading())
        setFov = fov;
}
