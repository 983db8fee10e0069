/*
 * Hides the ice pick on entry and lets one flag from the switch info choose, on every update,
 * between the common step and bare health regeneration.
 */
#include "Game/Player/States/PlayerContextActionState.h"

#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/Player/Weapon/IcePick.h"

void PlayerContextActionState::Init(StateSwitchParameters parameters)
{
    if (player && player->icePick)
        player->icePick->SetVisible(false);
    const auto* info = dynamic_cast<const PlayerContextActionSwitchInfo*>(parameters.info);
    // Without matching info the cast gives null and updates stay on, so only an explicit request
    // holds the player still.
    enableUpdate = info ? info->enableUpdate : true;
}

void PlayerContextActionState::Update(float dt)
{
    if (enableUpdate)
    {
        PlayerBaseState::Update(dt);
        return;
    }
    DoHealthRegeneration(dt);
    if (player && player->currentLife < player->currentMaximumLife)
        if (HudPlayerStatus* health = Hud::Instance().GetHealthBar())
            health->ResetVisibleTimer();
}
