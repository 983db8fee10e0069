#pragma once
// Places the 3D listener of the sound engine once per frame: on the active
// camera (gliding over 0.75 s when that camera changes), on the player, on
// the camera of a camera element or on any element.

#include "Library/Base/Singleton.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Fader.h"

class Camera;
class CameraElement;
class GameElement;

class SoundListenerController : public Singleton<SoundListenerController>
{
public:
    enum ListenerType
    {
        LISTENER_ACTIVE_CAMERA = 0,
        LISTENER_PLAYER = 1,
        LISTENER_CAMERA = 2,
        LISTENER_GAMEELEMENT = 3,
        LISTENER_DIRECT_POSITION = 4,
    };

    static constexpr float CAMERA_BLEND_TIME = 0.75f;
    static constexpr float PLAYER_EAR_HEIGHT = 1.8f;

    void Init() {}
    void Exit();
    void SetListener(ListenerType newType, const GameElement* element);
    void SetListener(const CameraElement* cameraElement);
    void Update(float dt);

    ListenerType type = LISTENER_PLAYER;
    const GameElement* listenerElement = nullptr;
    const CameraElement* listenerCameraElement = nullptr;
    Camera* listenerCamera = nullptr;
    Fader fader{1.0f};
    Vector3 oldListenerPosition = Vector3::ZERO;
    Vector3 targetListenerPosition = Vector3::ZERO;
    Vector3 oldListenerDirection = Vector3::ZERO;
    Vector3 targetListenerDirection = Vector3::ZERO;
};
