/*
 * Starts a flash by storing its durations, colour and peak opacity and sending flashFader towards
 * that peak.
 */
#include "Game/VisualFx/ScreenFader.h"

void ScreenFader::DoScreenFlash(float fadeIn, float stay, float fadeOut, const Color& color)
{
    flashTimer = fadeIn;
    flashStayTime = stay;
    flashFadeOutTime = fadeOut;
    flashState = FLASH_FADEIN;
    flashMaxOpacity = color.alpha;
    flashColor = color;
    flashFader.FadeTo(color.alpha, fadeIn);
}
