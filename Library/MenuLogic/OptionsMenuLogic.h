#pragma once
// The options screen: sound-effect and music volume, gamma, subtitles and
// camera inversion take effect at once; "RestoreOptions" undoes every change
// since the screen opened, "SaveOptions" writes the settings file. The
// sliders stay disabled for a moment after opening, so that the press that
// opened the screen cannot move them.

#include "Library/Menu/MenuManager.h"

class OptionsMenuLogic : public MenuLogic
{
public:
    static constexpr float STARTUP_DELAY = 0.25f;
    static constexpr int TEXT_SUBTITLES_ON = 70311;
    static constexpr int TEXT_SUBTITLES_OFF = 70312;
    static constexpr int TEXT_CAMERA_NORMAL = 70341;
    static constexpr int TEXT_CAMERA_INVERTED = 70342;

    int OnMessage(int id, void* data) override;
    void Update(float deltaTime) override;
    void InitOptions();

    float oldMusicVolume = 1.0f;
    float oldSfxVolume = 1.0f;
    float oldGammaValue = 1.0f;
    bool oldSubtitleValue = false;
    bool oldCameraValue = false;
    float startupTimer = STARTUP_DELAY;
    bool startup = true;
};
