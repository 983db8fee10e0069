#pragma once
// The player's options (volumes, gamma, subtitles, inverted axis), the tuning
// of a few game-wide effects and the three pause flags every system consults:
// paused by a menu, by a cutscene, by a system message. The "Global" cast
// holds it as "Game Settings"; the options themselves travel in the settings
// save file, written by the save-game code.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/String.h"

class GameSettings : public Singleton<GameSettings>, public Object
{
public:
    enum GroundType
    {
        GROUND_CARPET = 0,
        GROUND_MUD = 1,
        GROUND_WOOD = 2,
        GROUND_GRAVEL = 3,
        GROUND_STONE = 4,
        GROUND_SNOW_DEEP = 5,
        GROUND_SNOW_COMPACT = 6,
        GROUND_ICE = 7,
        GROUND_COUNT = 8,
        GROUND_UNDEFINED = 9,
    };
    // Key names of the ground types, indexed by GroundType (then "count", "undefined").
    static const char* const groundTypeToName[GROUND_UNDEFINED + 1];

    static constexpr int GAMMA_VALUE_COUNT = 14;
    // The video gamma codes 3 to 16; 10 (index 7) is neutral.
    static const int gammaValues[GAMMA_VALUE_COUNT];
    static constexpr int NEUTRAL_GAMMA = 10;

    GameSettings();

    const char* GetClassName() const override { return "GameSettings"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // The controller check may run: enabled and no cutscene pause.
    bool DoControllerCheck() const { return doControllerCheck && !gamePausedBecauseOfCutscene; }
    // Game time stands still (the frame clock, the per-frame random seed).
    bool IsGameTimePaused() const { return gamePaused || gamePausedBecauseOfCutscene; }

    void SetVolumeSfx(float volume);
    void SetVolumeMusic(float volume);
    // Stores the slider value (0 to 1) and sets the video gamma of index
    // floor(value * 14), clamped to 0..13.
    void SetGammaValue(float value);
    static int GammaCodeFor(float value);

    void SetGamePaused(bool pause, bool pauseSound);
    void SetGamePausedBecauseofCutscene(bool pause, bool pauseSound);
    void SetGamePausedBecauseOfSystemMessage(bool pause);

    bool AreSubtitlesEnabled() const { return showSubtitles; }
    void SetSubtitles(bool show) { showSubtitles = show; }

    float cameraSpeedDistortionFactor = 0.2f;
    float cameraSpeedDistortionMinSpeed = 20.0f;
    float cameraSpeedDistortionMaxSpeed = 200.0f;
    float cameraSpeedDistortionPower = 2.0f;
    float cameraDistortionSmoothing = 0.0f;
    String noticedMenuName;
    int gameStartCount = 0;
    int activeProfile = -1;
    bool doControllerCheck = true;
    bool doNunchuckCheck = true;
    bool gamePaused = false;
    bool gamePausedSound = false;
    bool gamePausedBecauseOfCutscene = false;
    bool gamePausedBecauseSystemMessage = false;
    bool gameSoundPausedBecauseOfCutscene = false;
    float volumeSfx = 1.0f;
    float volumeMusic = 1.0f;
    float gammaValue;
    float ambienceVolumeWhileSensing = 0.2f;
    float musicVolumeWhileHooking = 0.2f;
    float volumeDuringCutscene = 0.5f;
    float voVolumeFactor = 0.7f;
    float inventoryVolumeFactor = 1.0f;
    float inventoryVolumeSFXFactor = 1.0f;
    bool invertY = false;
    bool showSubtitles = false;

private:
    // Applies the pause flags to rumble, the game's sound and the monologue.
    void ApplyPauses();
    // The console's video gamma (platform part).
    static void SetVideoGamma(int code);
};
