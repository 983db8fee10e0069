#pragma once
// The game's fade to and from black (state changes, death, cutscenes,
// mini-games) and its flashes (enemies dying or striking with lightning, the
// shadow rift). Updated by the main program every frame, drawn over
// everything the game state draws.

#include "Game/VisualFx/FullScreenFader.h"
#include "Library/Base/Singleton.h"

class ScreenFader : public Singleton<ScreenFader>, public FullScreenFader
{
public:
    // Restarts the flash from wherever it is: up to the colour's alpha over
    // fadeIn seconds, held stay seconds, down to nothing over fadeOut.
    void DoScreenFlash(float fadeIn, float stay, float fadeOut, const Color& color);
};
