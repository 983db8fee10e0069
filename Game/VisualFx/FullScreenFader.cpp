/*
 * Runs a screen fade and a timed flash side by side, and draws each as a full-screen quad, the
 * flash on top.
 */
#include "Game/VisualFx/FullScreenFader.h"

#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"

#include <cfloat>
#include <cmath>

void FullScreenFader::Update(float dt)
{
    fader.Update(dt);
    flashFader.Update(dt);
    if (flashState == FLASH_NONE)
        return;
    flashTimer -= dt;
    if (flashTimer >= 0.0f)
        return;
    // The next state starts at its full length; the overshoot is dropped.
    switch (flashState)
    {
    case FLASH_FADEIN:
        flashState = FLASH_STAY;
        flashTimer = flashStayTime;
        break;
    case FLASH_STAY:
        flashState = FLASH_FADEOUT;
        flashTimer = flashFadeOutTime;
        // The flash's opacity starts to fall only now, over the same time the state lasts.
        flashFader.FadeTo(0.0f, flashFadeOutTime);
        break;
    default:
        flashState = FLASH_NONE;
        break;
    }
}

void FullScreenFader::Render2d()
{
    ::Render2d& render = ::Render2d::Instance();
    // The fader holds the scene's visibility, so the quad gets the inverse: 0.25 gives an alpha of
    // 0.75.
    const float a = 1.0f - fader.GetValue();
    // A fully clear scene needs no quad.
    if (std::fabs(a) > FLT_EPSILON)
    {
        fadeColor.alpha = a;
        render.RenderQuad(Align2d::fullscreenRect, fadeColor);
    }
    if (flashState != FLASH_NONE)
    {
        flashColor.alpha = flashFader.GetValue();
        render.RenderQuad(Align2d::fullscreenRect, flashColor);
    }
}
