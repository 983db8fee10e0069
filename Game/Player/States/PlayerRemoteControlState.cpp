/*
 * Lets scripts drive the player: the switch info decides at Init whether idle is requested each
 * frame; without info it is not.
 */
#include "Game/Player/States/PlayerRemoteControlState.h"

#include "Game/Player/PlayerStateSwitchInfo.h"

void PlayerRemoteControlState::Init(StateSwitchParameters parameters)
{
    const auto* info = dynamic_cast<const PlayerRemoteControlSwitchInfo*>(parameters.info);
    playIdleAnim = info ? info->playIdle : false;
}

void PlayerRemoteControlState::Update(float dt)
{
    if (playIdleAnim)
        PlayIdle();
    PlayerBaseState::Update(dt);
}
