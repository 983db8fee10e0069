#pragma once
// The game's player and wind as the cameras see them; registered with the
// cameras when the game is linked in.

#include "Library/Graphics/Camera/CameraSurroundings.h"

class GameCameraSurroundings : public CameraSurroundings
{
public:
    GameElement* GetPlayer() const override;
    Vector3 GetPlayerMovementThisFrame() const override;
    bool IsPlayerSensing() const override;
    Wind GetWind() const override;
};
