/*
 * Hands the game's gamma code unchanged to the console's video interface.
 */
#include "Game/GameSettings.h"

#include "Console/VI/VI.h"

void GameSettings::SetVideoGamma(int code)
{
    VISetGamma(code);
}
