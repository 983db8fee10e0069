#pragma once
// The player character, a game element that lives across levels. Least form
// until the player is built: the cameras given for its modes (pushing a mode
// pushes its camera onto the camera stack), a position, rotation and
// movement that others set, the wind-protection count, and a state machine
// that stays in the movement state.

#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/HitEffect.h"
#include "Game/Player/PlayerParameters.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Library/Debug/CallTrace.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Vector3.h"

class Camera;

class Player : public GameElement
{
public:
    enum CameraMode
    {
        CAMERA_DEFAULT = 0,
        CAMERA_COMBAT,
        CAMERA_SENSING,
        CAMERA_ENEMY_GRABBED,
        CAMERA_FREE,
        CAMERA_CLIMB_UP,
        CAMERA_CLIMB_DOWN,
        CAMERA_MODE_COUNT,
    };

    enum WeaponType
    {
        WEAPON_PICK_AXE = 0,
        WEAPON_ROCKET_LAUNCHER = 1,
        WEAPON_SHOTGUN = 2,
        WEAPON_GUN = 3,
        WEAPON_GRABBER = 4,
        WEAPON_COUNT = 5,
    };

    // Creates the player; ZavMain deletes it at the end of the run.
    static Player* CreatePlayer()
    {
        CallTrace::Record("Player::CreatePlayer");
        if (!singletonPointer)
            singletonPointer = new Player();
        return singletonPointer;
    }
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player() override
    {
        delete characterController;
        delete stateMachine;
        delete hitEffect;
        if (singletonPointer == this)
            singletonPointer = nullptr;
    }
    const char* GetClassName() const override { return "Player"; }
    void Render() override {}
    void Update(float) override {}
    Parameters* GetParameters() override { return &parameters; }
    // Least form: any known weapon becomes the current one.
    void SetCurrentWeaponType(WeaponType type)
    {
        if (type >= 0 && type < WEAPON_COUNT)
            activeWeaponIndex = type;
    }
    // The power-up's time, paused until it is activated.
    void AddDamagePowerUp()
    {
        damagePowerUpTime = parameters.GetFloat(PlayerParameters::PARAM_DAMAGE_POWERUP_TIME);
        isDamagePowerUpActive = false;
    }
    // The capsule takes the table's new values where the player stands.
    void OnParametersChanged()
    {
        if (characterController != nullptr)
            parameters.InitCharacterController(*characterController, GetPosition());
    }
    void OnLevelInit(unsigned) { CallTrace::Record("Player::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("Player::OnLevelExit"); }
    void SetToLevelStart() { CallTrace::Record("Player::SetToLevelStart"); }
    void Reset() override
    {
        CallTrace::Record("Player::Reset");
        GameElement::Reset();
    }
    void SetCameraForMode(Camera* camera, CameraMode mode)
    {
        if (mode >= 0 && mode < CAMERA_MODE_COUNT)
            cameras[mode] = camera;
    }
    Camera* GetCameraForMode(CameraMode mode) const
    {
        return mode >= 0 && mode < CAMERA_MODE_COUNT ? cameras[mode] : nullptr;
    }
    // Pushes the mode's camera (nothing for a mode without one).
    void PushCamera(CameraMode mode, bool animatedTransition, float animationTime, int importance)
    {
        CallTrace::Record("Player::PushCamera");
        CameraManager::Instance().PushCameraAndSetActive(GetCameraForMode(mode), animatedTransition, animationTime,
                                                         importance, 360.0f);
    }
    // The active camera (a running blend counts as its own) is one of the player's.
    bool IsRegisteredCameraActive() const
    {
        return IsRegisteredCamera(CameraManager::Instance().GetActiveCamera(false));
    }
    bool IsCameraActive(CameraMode mode) const
    {
        const Camera* camera = GetCameraForMode(mode);
        return camera != nullptr && CameraManager::Instance().GetActiveCamera(false) == camera;
    }
    void RenderFootsteps() { CallTrace::Record("Player::RenderFootsteps"); }
    void CheckUnlock() { CallTrace::Record("Player::CheckUnlock"); }
    bool IsRegisteredCamera(const Camera* camera) const
    {
        for (Camera* c : cameras)
            if (c && c == camera)
                return true;
        return false;
    }
    Vector3 GetPosition() const override { return position; }
    Quaternion GetRotation() const override { return rotation; }
    Vector3 GetDirection() const { return direction; }
    // The facing angle about the vertical axis the player turns to.
    float GetTargetAngleY() const { return targetAngleY; }
    void SetTargetAngleY(float angle) { targetAngleY = angle; }
    bool IsSensing() const { return sensing; }
    // Wind-safe zones nest: protected while at least one is entered.
    void EnterWindProtection() { ++windProtectionCounter; }
    void LeaveWindProtection()
    {
        if (windProtectionCounter > 0)
            --windProtectionCounter;
    }
    bool IsProtectedFromWind() const { return windProtectionCounter > 0; }
    // Ground the player may stand on: no corner attribute bytes, or none of the three zero.
    static bool IsTriangleWalkable(class StaticTriangleMesh* mesh, unsigned long triangle);
    // The player, or null before CreatePlayer.
    static inline Player* singletonPointer = nullptr;

    Vector3 position = Vector3::ZERO;
    Quaternion rotation = Quaternion::IDENTITY;
    Vector3 direction = Vector3::Z_AXIS;
    float targetAngleY = 0.0f;
    WeaponType activeWeaponIndex = WEAPON_PICK_AXE;
    bool isDamagePowerUpActive = false;
    float damagePowerUpTime = 0.0f;
    // Playback speed of the player's animations.
    float speedFactor = 1.0f;
    // The displacement of the current frame.
    Vector3 movementVectorThisFrame = Vector3::ZERO;
    bool sensing = false;
    // Player parameters the ghost entities read; the full player keeps them in its table.
    bool showRipSymbolsAlways = false;
    float maxRipRange = 20.0f;
    unsigned windProtectionCounter = 0;
    PlayerParameters parameters;
    // Owned; pointers as the full player keeps them.
    CharacterController* characterController = nullptr;
    PlayerStateMachine* stateMachine = new PlayerStateMachine();
    HitEffect* hitEffect = new HitEffect();

private:
    Camera* cameras[CAMERA_MODE_COUNT] = {};
};
