/*
 * Answers the cameras' questions about player and wind by reading the game's singletons at the
 * moment of each call, so it keeps no state of its own.
 */
#include "Game/Camera/GameCameraSurroundings.h"

#include "Game/Gameplay/WindSystem.h"
#include "Game/Player/Player.h"

namespace
{

const GameCameraSurroundings surroundings;
// The comma expression runs Set during static initialisation; the value true only gives the
// constant something to hold. surroundings is declared above it and is therefore constructed
// first.
[[maybe_unused]] const bool registered = (CameraSurroundings::Set(&surroundings), true);

} // namespace

GameElement* GameCameraSurroundings::GetPlayer() const
{
    return Player::singletonPointer;
}

Vector3 GameCameraSurroundings::GetPlayerMovementThisFrame() const
{
    const Player* player = Player::singletonPointer;
    // Without a player, the movement is reported as zero.
    return player != nullptr ? player->movementVectorThisFrame : Vector3::ZERO;
}

bool GameCameraSurroundings::IsPlayerSensing() const
{
    const Player* player = Player::singletonPointer;
    return player != nullptr && player->IsSensing();
}

CameraSurroundings::Wind GameCameraSurroundings::GetWind() const
{
    const WindSystem& windSystem = WindSystem::Instance();
    Wind wind;
    wind.currentWindStrength = windSystem.currentWindStrength;
    wind.windInfluenceStrength = windSystem.windInfluenceStrength;
    wind.windBarrierActive = windSystem.windBarrierActive;
    wind.windBarrierDirection = windSystem.windBarrierDirectionAsVector3;
    wind.windDirection = windSystem.windDirectionAsVector3;
    return wind;
}
