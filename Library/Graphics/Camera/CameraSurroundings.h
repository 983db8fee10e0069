#pragma once
// What the cameras read of the game around them: the player and the wind.
// The player and the wind belong to the game, which registers its view of
// them at start-up; until then there is no player and no wind.

#include "Library/Math/Vector3.h"

class GameElement;

class CameraSurroundings
{
public:
    struct Wind
    {
        float currentWindStrength = 0.0f;
        // The strength from which the wind moves the player and the camera.
        float windInfluenceStrength = 0.0f;
        bool windBarrierActive = false;
        Vector3 windBarrierDirection = Vector3::ZERO;
        Vector3 windDirection = Vector3::ZERO;
    };

    virtual ~CameraSurroundings() = default;

    // Null while there is no player.
    virtual GameElement* GetPlayer() const = 0;
    // The player's displacement in the current frame.
    virtual Vector3 GetPlayerMovementThisFrame() const = 0;
    virtual bool IsPlayerSensing() const = 0;
    virtual Wind GetWind() const = 0;

    // The registered view, or one with no player and no wind.
    static const CameraSurroundings& Get();
    // Null goes back to no player and no wind; returns the one it replaces.
    static const CameraSurroundings* Set(const CameraSurroundings* surroundings);
};
