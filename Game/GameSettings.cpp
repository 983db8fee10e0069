/*
 * Stores the game-wide settings and passes changes on to the systems that act on them. The volume
 * setters hand their value to the sound engine, and the gamma setter turns a slider value into a
 * video code. The pause setters record who asked for a pause, then ApplyPauses works out rumble,
 * sound and monologue afresh from the flags together.
 */
#include "Game/GameSettings.h"

#include "Game/Input/ForceFeedback.h"
#include "Game/Player/InnerMonologue.h"
#include "Library/Main/Serializer.h"
#include "Library/Sound/SoundEngine.h"

// The order must match GroundType, as the enum value is the index; "count" fills slot 8 so that
// "undefined" lands on 9.
const char* const GameSettings::groundTypeToName[GROUND_UNDEFINED + 1] = {
    "carpet", "mud", "wood", "gravel", "stone", "snow_deep", "snow_compact", "ice", "count", "undefined",
};

const int GameSettings::gammaValues[GAMMA_VALUE_COUNT] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

namespace
{

// Searches the table for code 10 and finds it at index 7; index 0 is the fallback if the table no
// longer holds it.
int NeutralGammaIndex()
{
    for (int i = 0; i < GameSettings::GAMMA_VALUE_COUNT; ++i)
        if (GameSettings::gammaValues[i] == GameSettings::NEUTRAL_GAMMA)
            return i;
    return 0;
}

} // namespace

// The slider starts at 7 / 14 = 0.5, which GammaCodeFor turns back into code 10. Only the value is
// stored here; the video gamma is not touched until SetGammaValue.
GameSettings::GameSettings()
    : gammaValue(static_cast<float>(NeutralGammaIndex()) / static_cast<float>(GAMMA_VALUE_COUNT))
{
}

void GameSettings::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("GameSettings", name);
    serializer->Section("camera distortion", "Unknown");
    serializer->Update("cameraSpeedDistortionFactor", &cameraSpeedDistortionFactor);
    serializer->Update("cameraSpeedDistortionMinSpeed", &cameraSpeedDistortionMinSpeed);
    serializer->Update("cameraSpeedDistortionMaxSpeed", &cameraSpeedDistortionMaxSpeed);
    serializer->Update("cameraSpeedDistortionPower", &cameraSpeedDistortionPower);
    serializer->Update("cameraDistortionSmoothing", &cameraDistortionSmoothing);
    serializer->SectionEnd();
    serializer->Section("SoundSettings", "Unknown");
    serializer->Update("ambience vol while sensing", &ambienceVolumeWhileSensing);
    serializer->Update("music vol wile hooking", &musicVolumeWhileHooking);
    serializer->Update("ambience and music name while cutscne", &volumeDuringCutscene);
    serializer->Update("vo volume factor", &voVolumeFactor);
    serializer->SectionEnd();
    serializer->SectionEnd();
}

void GameSettings::SerializeSaveData(Serializer* serializer, const char* name)
{
    // The section is left empty: no member of this object is written or read here.
    serializer->Section("GameSettings", name);
    serializer->SectionEnd();
}

void GameSettings::SetVolumeSfx(float volume)
{
    volumeSfx = volume;
    SoundEngine::Instance().SetUserCategoryVolume(SoundEngine::USER_CATEGORY_SFX, volume, 0.0f);
}

void GameSettings::SetVolumeMusic(float volume)
{
    volumeMusic = volume;
    SoundEngine::Instance().SetUserCategoryVolume(SoundEngine::USER_CATEGORY_MUSIC, volume, 0.0f);
}

// Maps a slider value to a table entry: 0.25 * 14 = 3.5 becomes index 3, which is code 6.
int GameSettings::GammaCodeFor(float value)
{
    // The cast truncates: 1.0 gives index 14, clamped to the last entry.
    int index = static_cast<int>(value * static_cast<float>(GAMMA_VALUE_COUNT));
    // Values below 0 or above 1 are accepted and end at the first or last code, so the table is
    // not read out of bounds.
    if (index < 0)
        index = 0;
    if (index > GAMMA_VALUE_COUNT - 1)
        index = GAMMA_VALUE_COUNT - 1;
    return gammaValues[index];
}

void GameSettings::SetGammaValue(float value)
{
    gammaValue = value;
    SetVideoGamma(GammaCodeFor(value));
}

void GameSettings::SetGamePaused(bool pause, bool pauseSound)
{
    gamePaused = pause;
    // A sound pause counts only together with the pause itself, so ending the pause also frees the
    // sound, whatever pauseSound says.
    gamePausedSound = pause && pauseSound;
    ApplyPauses();
}

void GameSettings::SetGamePausedBecauseofCutscene(bool pause, bool pauseSound)
{
    gamePausedBecauseOfCutscene = pause;
    gameSoundPausedBecauseOfCutscene = pause && pauseSound;
    ApplyPauses();
}

void GameSettings::SetGamePausedBecauseOfSystemMessage(bool pause)
{
    gamePausedBecauseSystemMessage = pause;
    ApplyPauses();
}

// Ending one pause does not resume the game while another still holds, because the flags are
// combined anew on each call. Rumble stops for any of the three. Sound stops only where the pause
// asked for it, except that a system message silences it in every case: a menu pause with
// pauseSound false stops rumble but lets the sound play on.
void GameSettings::ApplyPauses()
{
    const bool anyPause = gamePaused || gamePausedBecauseOfCutscene || gamePausedBecauseSystemMessage;
    ForceFeedback::Instance().Enable(!anyPause);
    const bool soundPause =
        gamePausedSound || gameSoundPausedBecauseOfCutscene || gamePausedBecauseSystemMessage;
    SoundEngine::Instance().PauseGameCategories(soundPause);
    InnerMonologue::Instance().Pause(soundPause);
}
