#pragma once
// A level's sound set-up, read with the level settings: the event groups to
// load, the ambience, music and reverb the level starts with, and footstep
// volume factors per ground type for walking and running. Reading it undoes
// the previous set-up and starts the new one.

#include "Game/GameSettings.h"
#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/String.h"

#include <vector>

class LevelSoundSettings : public Singleton<LevelSoundSettings>, public Object
{
public:
    static constexpr float START_FADE_TIME = 0.5f;

    const char* GetClassName() const override { return "LevelSoundSettings"; }

    // Joins the cast "LevelSettings" (not owned by it).
    void Init();
    void Exit();
    float GetFootstepLevelVolume(GameSettings::GroundType ground, bool run) const;
    void Serialize(Serializer* serializer, const char* name) override;
    void ApplyLevelStartSoundSettings();

    int GetNumSoundGroups() const { return levelNumSoundGroups; }
    const std::vector<String>& GetSoundGroups() const { return levelSoundGroupsToLoad; }

    bool isInit = false;
    String levelSoundProject;
    String ambienceName;
    float ambienceVolume = 1.0f;
    String musicName;
    float musicVolume = 1.0f;
    String reverbName;
    float reverbAmount = 1.0f;
    String levelCombatMusicName = "ZAV_01/music/Combat_Music_NEW";
    int levelNumSoundGroups = 0;
    std::vector<String> levelSoundGroupsToLoad;
    float footstepWalkVolume[GameSettings::GROUND_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1};
    float footstepRunVolume[GameSettings::GROUND_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1};

private:
    // Each listed group that is loaded frees its data.
    void FreeGroups();
};
