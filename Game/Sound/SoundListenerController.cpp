/*
 * Keeps a target position and direction for the listener, refreshed on each update from the source
 * chosen by type, and sends the engine a mix of that target and an older pair. The fader is the
 * weight of the target: at 1 the old pair has no effect, at 0 only the old pair counts. A source
 * that is absent leaves its target values as they were, so the listener stays put instead of
 * jumping to the origin.
 */
#include "Game/Sound/SoundListenerController.h"

#include "Game/Player/Player.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Sound/SoundEngine.h"

// With listenerCamera null, the next active camera is adopted without a blend.
void SoundListenerController::Exit()
{
    type = LISTENER_ACTIVE_CAMERA;
    listenerElement = nullptr;
    listenerCameraElement = nullptr;
    listenerCamera = nullptr;
}

// The element is kept as a plain pointer and read on later updates, so it must outlive its use
// here or be replaced first.
void SoundListenerController::SetListener(ListenerType newType, const GameElement* element)
{
    type = newType;
    listenerElement = element;
}

void SoundListenerController::SetListener(const CameraElement* cameraElement)
{
    type = LISTENER_CAMERA;
    listenerCameraElement = cameraElement;
}

void SoundListenerController::Update(float dt)
{
    fader.Update(dt);
    CameraManager& cameras = CameraManager::Instance();
    // Position is left to the caller. Remembering the camera here means a later return to
    // LISTENER_ACTIVE_CAMERA compares against a recent one.
    auto lookAlongActiveCamera = [&]()
    {
        listenerCamera = cameras.GetActiveCamera(true);
        if (const Camera* current = cameras.GetActiveCamera(false))
            targetListenerDirection = current->direction;
    };
    switch (type)
    {
    case LISTENER_ACTIVE_CAMERA:
    {
        Camera* top = cameras.GetActiveCamera(true);
        // The old pair must be taken before the targets are overwritten below, as they still hold
        // the previous camera's values. A change during a running blend starts no second one: the
        // start point stays and the target moves to the new camera.
        if (top != listenerCamera && listenerCamera && !fader.IsFading())
        {
            oldListenerPosition = targetListenerPosition;
            oldListenerDirection = targetListenerDirection;
            fader.SetFade(0.0f);
            fader.FadeTo(1.0f, CAMERA_BLEND_TIME);
        }
        listenerCamera = top;
        if (const Camera* current = cameras.GetActiveCamera(false))
        {
            targetListenerPosition = current->position;
            targetListenerDirection = current->direction;
        }
        break;
    }
    case LISTENER_PLAYER:
        if (Player::singletonPointer)
            targetListenerPosition =
                Player::singletonPointer->GetPosition() + Vector3(0.0f, PLAYER_EAR_HEIGHT, 0.0f);
        lookAlongActiveCamera();
        break;
    case LISTENER_CAMERA:
        if (const Camera* camera = listenerCameraElement ? listenerCameraElement->GetCamera() : nullptr)
        {
            targetListenerPosition = camera->position;
            targetListenerDirection = camera->direction;
        }
        break;
    case LISTENER_GAMEELEMENT:
        if (listenerElement)
            targetListenerPosition = listenerElement->GetPosition();
        lookAlongActiveCamera();
        break;
    // The target values are used as they stand.
    case LISTENER_DIRECT_POSITION:
        break;
    }

    const float f = fader.GetValue();
    SoundEngine& engine = SoundEngine::Instance();
    // Halfway, at f = 0.5, an old x of 0 and a target x of 10 give 5.
    engine.SetListenerPosition(oldListenerPosition * (1.0f - f) + targetListenerPosition * f);
    Vector3 direction = oldListenerDirection * (1.0f - f) + targetListenerDirection * f;
    // Mixing two unit vectors shortens them: halfway between two at right angles the length is
    // about 0.71.
    direction.Normalize();
    engine.SetListenerRotation(direction);
    engine.SetListenerVelocity(Vector3::ZERO);
}
