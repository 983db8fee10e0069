#pragma once
// A colour over the whole picture that fades in and out, with a flash that
// can go over it: the shape both screen faders share.

#include "Library/Util/Color.h"
#include "Library/Util/Fader.h"

class FullScreenFader
{
public:
    enum FlashState
    {
        FLASH_NONE = 0,
        FLASH_FADEIN = 1,
        FLASH_STAY = 2,
        FLASH_FADEOUT = 3,
    };

    // The scene's visibility fades to target (1 clear, 0 covered) over seconds.
    void Fade(float target, float seconds) { fader.FadeTo(target, seconds); }
    void SetAlpha(float value) { fader.SetFade(value); }
    float GetAlpha() const { return fader.GetValue(); }
    const Color& GetFadeColor() const { return fadeColor; }
    FlashState GetFlashState() const { return flashState; }
    float GetFlashOpacity() const { return flashFader.GetValue(); }

    void Update(float dt);
    // The fade quad, then the flash quad over it, across the reference screen.
    void Render2d();

protected:
    FullScreenFader() = default;
    ~FullScreenFader() = default;

    Fader fader{1.0f};
    Color fadeColor = Color::BLACK;
    FlashState flashState = FLASH_NONE;
    Fader flashFader{0.0f};
    Color flashColor = Color::WHITE;
    float flashStayTime = 0.2f;
    float flashFadeOutTime = 0.4f;
    float flashTimer = 0.0f;
    float flashMaxOpacity = 0.8f;
};
