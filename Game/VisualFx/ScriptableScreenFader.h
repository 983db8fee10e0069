#pragma once
// The screen fader that level scripts drive, in a colour they choose. It
// never flashes. The in-game state draws it in its own 2D pass.

#include "Game/VisualFx/FullScreenFader.h"
#include "Library/Base/Singleton.h"

class ScriptableScreenFader : public Singleton<ScriptableScreenFader>, public FullScreenFader
{
public:
    void SetFadeColor(const Color& color) { fadeColor = color; }
};
