#pragma once
// The engine-wide settings: start state, screen and letterbox, frame timing,
// data paths, game speed, debug switches, language and region. The program
// entry writes the region and the language before anything else starts; the
// "Global" settings cast holds the object as "Common Settings", and only the
// eight keys of Serialize are ever read from a file.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Main/GameState.h"
#include "Library/Util/String.h"

#include <vector>

class CommonSettings : public Singleton<CommonSettings>, public Object
{
public:
    enum Language
    {
        LANGUAGE_ENGLISH = 0,
        LANGUAGE_GERMAN = 1,
        LANGUAGE_FRENCH = 2,
        LANGUAGE_SPANISH = 3,
        LANGUAGE_ITALIAN = 4,
        LANGUAGE_DUTCH = 5,
        LANGUAGE_CANADIAN = 6, // Canadian French
        LANGUAGE_MEXICAN = 7,  // Mexican Spanish
        LANGUAGE_COUNT = 8,
    };

    enum Region
    {
        REGION_EUROPA = 0,
        REGION_AMERICA = 1,
        REGION_JAPAN = 2,
        REGION_UNITED_KINGDOM = 3,
        REGION_COUNT = 4,
    };

    CommonSettings();

    const char* GetClassName() const override { return "CommonSettings"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // Nothing of the engine settings goes into save games: an empty section.
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    void SetLanguage(Language value) { language = value; }

    // Lower-case language name (subtitle file names).
    static const char* GetLanguageString(Language value);
    // Short code (voice streams).
    static const char* GetLanguageShortString(Language value);
    // Code of the localized text table; for English it depends on `region`.
    const char* GetLanguageStringDSV(Language value) const;

    // Releases the strings and empties the start parameters (teardown).
    void Exit();

    String startState;
    std::vector<GameState::ParamEntry> startStateParams;
    bool vsync = true;
    bool letterBox = true;
    float letterBoxAspect = 16.0f / 9.0f;
    int timeSmoothing = 10;
    int maxFps = 30;
    float minGameElemDisplayDist = 300.0f;
    int quality = 2;
    String projectPath;
    String commonPath;
    String fontTexturePath;
    float gameSpeedFactor = 1.0f;
    bool gameIsPaused = false;
    bool physicsActive = true;
    bool gameIsFixedFrameRate = false;
    float maxDeltaTimeForAveraging = 0.3f;
    float keyRepeatInitialDelay = 0.5f;
    float keyRepeatInterval = 0.1f;
    bool onScreenDisplayEnabled = false;
    bool logSoundEvents = false;
    bool renderMemoryMap = false;
    bool playVideos = true;
    bool debugOutput = false;
    bool dpadJoystickInputEnabled = false;
    bool autoWalk = false;
    Language language = LANGUAGE_ENGLISH;
    Region region = REGION_AMERICA;
};
