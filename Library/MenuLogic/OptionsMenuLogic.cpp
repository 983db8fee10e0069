/*
 * Links the items of the options menu to the game's settings. InitOptions copies the current
 * settings into the old values and shows them; later messages change the game directly, and
 * RestoreOptions writes the old values back. InitOptions therefore has to run first, or a restore
 * would apply the defaults of the fields.
 */
#include "Library/MenuLogic/OptionsMenuLogic.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Menu/Items/MenuSlider.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/Menu/Menu.h"
#include "Library/MenuLogic/FrontEndGame.h"
#include "Library/MenuLogic/MenuLogicUtil.h"

using namespace MenuLogicUtil;

namespace {

FactoryRegister<MenuLogic, OptionsMenuLogic> registerOptionsMenuLogic("OptionsMenuLogic");

// These must be the sliders InitOptions passes to SetSlider; one missing here would stay disabled,
// since Update enables only the listed names.
const char* const OPTION_SLIDERS[] = {"sfxVolumeSlider", "musicVolumeSlider", "gammaValueSlider"};

void SetSlider(const char* name, float value)
{
    if (auto* slider = dynamic_cast<MenuSlider*>(FrontItem(name)))
    {
        // Sets the value and locks the slider until Update has counted down the delay.
        slider->SetValue(value, true);
        SetEnabled(slider, false);
    }
}

void ShowTextId(const char* name, int id)
{
    if (MenuText* text = TextOf(FrontItem(name)))
        text->SetTextId(id);
}

// Flips a two-state text button; false when the sender is no text item.
bool ToggleText(void* data, int onText, int offText, bool& nowOn)
{
    MenuText* text = TextOf(Sender(data));
    if (text == nullptr)
        return false;
    // The text on show is the state: with 70311 showing, subtitles turn off and the text becomes
    // 70312. Any id other than onText counts as off and so switches on.
    nowOn = text->textId != onText;
    text->SetTextId(nowOn ? onText : offText);
    return true;
}

} // namespace

void OptionsMenuLogic::InitOptions()
{
    // With no front menu the old values and the timer are left untouched.
    if (FrontMenu() == nullptr)
        return;
    const FrontEndGame::Options options = FrontEndGame::Get().GetOptions();
    oldSfxVolume = options.volumeSfx;
    oldMusicVolume = options.volumeMusic;
    oldGammaValue = options.gammaValue;
    oldSubtitleValue = options.subtitles;
    oldCameraValue = options.invertY;
    SetSlider("sfxVolumeSlider", oldSfxVolume);
    SetSlider("musicVolumeSlider", oldMusicVolume);
    SetSlider("gammaValueSlider", oldGammaValue);
    ShowTextId("SubtitleButton", oldSubtitleValue ? TEXT_SUBTITLES_ON : TEXT_SUBTITLES_OFF);
    ShowTextId("CameraButton", oldCameraValue ? TEXT_CAMERA_INVERTED : TEXT_CAMERA_NORMAL);
    // Restarts the countdown at each opening, because Update stops counting once it has run out.
    startupTimer = STARTUP_DELAY;
    startup = true;
}

int OptionsMenuLogic::OnMessage(int id, void* data)
{
    FrontEndGame& game = FrontEndGame::Get();
    if (IsMessage(id, "InitOptions"))
    {
        InitOptions();
        return 1;
    }
    const bool sfx = IsMessage(id, "UpdateSfxVolume");
    const bool music = IsMessage(id, "UpdateMusicVolume");
    const bool gamma = IsMessage(id, "UpdateGammaValue");
    if (sfx || music || gamma)
    {
        // The message is reported as handled even if its sender is no slider; the setting then
        // stays as it was.
        if (auto* slider = dynamic_cast<MenuSlider*>(Sender(data)))
        {
            if (sfx)
                game.SetVolumeSfx(slider->currentValue);
            else if (music)
                game.SetVolumeMusic(slider->currentValue);
            else
                game.SetGammaValue(slider->currentValue);
        }
        return 1;
    }
    if (IsMessage(id, "ToggleSubtitles"))
    {
        bool on = false;
        // The setting changes only if the text did, which keeps the two in step.
        if (ToggleText(data, TEXT_SUBTITLES_ON, TEXT_SUBTITLES_OFF, on))
            game.SetSubtitles(on);
        return 1;
    }
    if (IsMessage(id, "ToggleInvertMouse"))
    {
        bool inverted = false;
        if (ToggleText(data, TEXT_CAMERA_INVERTED, TEXT_CAMERA_NORMAL, inverted))
            game.SetInvertY(inverted);
        return 1;
    }
    if (IsMessage(id, "RestoreOptions"))
    {
        game.SetVolumeSfx(oldSfxVolume);
        game.SetVolumeMusic(oldMusicVolume);
        game.SetGammaValue(oldGammaValue);
        game.SetSubtitles(oldSubtitleValue);
        game.SetInvertY(oldCameraValue);
        return 1;
    }
    if (IsMessage(id, "SaveOptions"))
    {
        game.SaveSettings();
        return 1;
    }
    return 0;
}

void OptionsMenuLogic::Update(float deltaTime)
{
    if (!startup)
        return;
    startupTimer -= deltaTime;
    // With steps of 0.1 the timer goes 0.25, 0.15, 0.05, -0.05, so the third call enables the
    // sliders.
    if (startupTimer >= 0.0f)
        return;
    startup = false;
    // Looks in whichever menu is in front by now; names it does not have give null, which
    // SetEnabled ignores.
    for (const char* name : OPTION_SLIDERS)
        SetEnabled(FrontItem(name), true);
}
