#pragma once
// The player character, a game element that lives across levels. Least form
// until the player is built: the cameras given for its modes, a fixed
// position and direction.

#include "Library/Debug/CallTrace.h"
#include "Library/GameElements/GameElement.h"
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

    // Creates the player; ZavMain deletes it at the end of the run.
    static Player* CreatePlayer()
    {
        CallTrace::Record("Player::CreatePlayer");
        if (!singletonPointer)
            singletonPointer = new Player();
        return singletonPointer;
    }
    ~Player() override
    {
        if (singletonPointer == this)
            singletonPointer = nullptr;
    }
    const char* GetClassName() const override { return "Player"; }
    void Render() override {}
    void Update(float) override {}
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
    bool IsRegisteredCamera(const Camera* camera) const
    {
        for (Camera* c : cameras)
            if (c && c == camera)
                return true;
        return false;
    }
    Vector3 GetPosition() const override { return position; }
    Vector3 GetDirection() const { return direction; }
    // The player, or null before CreatePlayer.
    static inline Player* singletonPointer = nullptr;

    Vector3 position = Vector3::ZERO;
    Vector3 direction = Vector3::Z_AXIS;

private:
    Camera* cameras[CAMERA_MODE_COUNT] = {};
};
