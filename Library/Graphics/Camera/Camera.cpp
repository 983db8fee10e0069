/*
 * Drives a camera's matrices through two optional controllers and keeps a list of effects. Update
 * runs the view controller, refreshes the derived axes and then runs the projection controller;
 * effects act when ApplyCameraEffects is called, which Update does not do itself. The clip, field
 * of view and aspect queries ask the projection controller and fall back when it is not a
 * perspective one. Controllers and effects are plain pointers, so they must be detached before
 * they are deleted.
 */
#include "Library/Graphics/Camera/Camera.h"

#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Graphics/Camera/CameraEffect.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Main/Serializer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void Camera::Update(float deltaTime)
{
    BaseCamera::Update(deltaTime);
    if (viewController != nullptr)
    {
        viewController->Update(deltaTime, this);
        // The controller may write viewMatrix directly, so position and axes are refreshed before
        // the projection controller or a caller reads them.
        OnViewMatrixChanged();
    }
    if (projectionController != nullptr)
        projectionController->Update(deltaTime, this);
}

void Camera::OnActivated(Camera* previous)
{
    if (viewController != nullptr)
        viewController->OnActivated(previous);
    if (projectionController != nullptr)
        projectionController->OnActivated(previous);
}

void Camera::AddCameraEffect(CameraEffect* effect)
{
    // A second entry would apply the effect twice, while RemoveCameraEffect takes out just one.
    if (std::find(cameraEffects.begin(), cameraEffects.end(), effect) != cameraEffects.end())
    {
        Error("Tried to add CameraEffect which was already added!");
        return;
    }
    cameraEffects.push_back(effect);
}

void Camera::RemoveCameraEffect(CameraEffect* effect)
{
    const auto it = std::find(cameraEffects.begin(), cameraEffects.end(), effect);
    if (it == cameraEffects.end())
    {
        Error("Tried to remove CameraEffect which wasn't added!");
        return;
    }
    cameraEffects.erase(it);
}

bool Camera::ApplyCameraEffects(Vector3& eye, Vector3& upVector, Vector3& viewDirection)
{
    bool changed = false;
    // The call stands left of the ||, so an effect still runs after an earlier one has reported a
    // change.
    for (CameraEffect* effect : cameraEffects)
        changed = effect->Apply(this, eye, upVector, viewDirection) || changed;
    return changed;
}

bool Camera::ApplyCameraEffects(float& fov)
{
    bool changed = false;
    for (CameraEffect* effect : cameraEffects)
        changed = effect->Apply(this, fov) || changed;
    return changed;
}

const PerspectiveController* Camera::GetPerspective() const
{
    // Null both for no projection controller and for one of another type; the getters below rely
    // on this for their fallbacks.
    return dynamic_cast<const PerspectiveController*>(projectionController);
}

float Camera::GetNearDistance() const
{
    const PerspectiveController* perspective = GetPerspective();
    return perspective != nullptr ? perspective->nearClip : 0.1f;
}

Plane Camera::GetNearPlane() const
{
    const Vector3 point = position + direction * GetNearDistance();
    Plane plane;
    plane.SetNormal(direction);
    // Points on the plane satisfy normal . point + distance = 0: with the eye at the origin,
    // direction (0, 0, 1) and near clip 0.1, the distance is -0.1.
    plane.SetDistance(-direction.DotProduct(point));
    return plane;
}

void Camera::GetNearFarDistance(float& nearDistance, float& farDistance) const
{
    // Callers should preset both outputs, as without a perspective neither is written.
    if (const PerspectiveController* perspective = GetPerspective())
    {
        nearDistance = perspective->nearClip;
        farDistance = perspective->farClip;
    }
}

float Camera::GetFov() const
{
    const PerspectiveController* perspective = GetPerspective();
    return perspective != nullptr ? perspective->setFov : 0.0f;
}

float Camera::GetAspect() const
{
    const PerspectiveController* perspective = GetPerspective();
    return perspective != nullptr ? perspective->aspect : 0.0f;
}

void Camera::Reset()
{
    cameraEffects.clear();
}

void Camera::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Camera", name);
    if (viewController != nullptr)
        viewController->Serialize(serializer, "Camera Controller");
    if (projectionController != nullptr)
        projectionController->Serialize(serializer, "Camera Controller");
    serializer->SectionEnd();
}

void Camera::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Camera", name);
    // The count is stored as a float.
    float count = static_cast<float>(cameraEffects.size());
    serializer->Update("NumEffects", &count);
    char key[32];
    if (serializer->IsWriting())
    {
        for (size_t i = 0; i < cameraEffects.size(); ++i)
        {
            GameElementPointer pointer;
            // Stored by name, because a raw pointer would mean nothing in a later run.
            pointer = String(cameraEffects[i]->GetName());
            std::snprintf(key, sizeof(key), "Effect %d", static_cast<int>(i));
            serializer->Update(key, static_cast<Object*>(&pointer));
        }
    }
    else
    {
        // Outside data: a count that is no number or absurdly large reads nothing more.
        const int entries = std::isfinite(count) && count > 0.0f
                                ? static_cast<int>(std::ceil(std::min(count, static_cast<float>(MAX_SAVED_EFFECTS))))
                                : 0;
        // The count was clamped before the cast, since converting an oversized float to int is
        // undefined: 2.0 gives 2 entries, 2.4 gives 3 and 1000 gives 256.
        for (int i = 0; i < entries; ++i)
        {
            GameElementPointer pointer;
            std::snprintf(key, sizeof(key), "Effect %d", i);
            serializer->Update(key, static_cast<Object*>(&pointer));
            // The pointer has just been given a name, so it is resolved before its elements are
            // asked for.
            pointer.ResolveGameElements();
            CameraEffect* effect =
                pointer.GetCount() > 0 ? dynamic_cast<CameraEffect*>(pointer.GetGameElement(0)) : nullptr;
            if (effect == nullptr)
            {
                Error("Camera: Loaded Camera Effect was NULL or not a Camera Effect!");
                // One bad entry does not stop the rest, so fewer effects may be attached than were
                // saved.
                continue;
            }
            cameraEffects.push_back(effect);
        }
    }
    serializer->SectionEnd();
}
