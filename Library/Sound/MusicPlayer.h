#pragma once
// Plays one music event at a time and switches between music events: the old
// music fades out, an optional stinger starts at its delay into the switch, the
// new music is created when the fade-out ends and fades in. Combat and scripted
// moments take the music over through the special settings: entering them
// backs up the normal state; while they last only special requests change the
// music and normal requests only change what will be restored; leaving the
// last level restores the backup in the next update.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/Fader.h"
#include "Library/Util/String.h"

class SoundEvent;

class MusicPlayer : public Singleton<MusicPlayer>, public Object
{
public:
    struct MusicSettings
    {
        int stingerId = -1;
        float stingerVolume = 1.0f;
        float stingerDelay = 0.0f;
        float musicVolume = 1.0f;
        int musicId = -1;
        float musicPitch = 0.0f;
    };

    static constexpr int NUM_COMBAT_MUSICS = 3;
    // Fade of the backed-up volume when the special settings are left.
    static constexpr float RESTORE_VOLUME_TIME = 1.5f;
    static constexpr int CHEAT_DEBUG_OUTPUT = 108;
    static constexpr int CHEAT_MUTE_MUSIC = 122;

    MusicPlayer();
    ~MusicPlayer() override;
    const char* GetClassName() const override { return "MusicPlayer"; }

    void Init();
    void Reset();
    void Exit();
    void Stop();
    void Update(float dt);

    // Note the order: the fade-in time comes first.
    bool Switch(int id, float fadeInTime, float fadeOutTime, bool special);
    // A null or empty path is silence (id -1).
    bool Switch(const char* path, float fadeInTime, float fadeOutTime, bool special);
    void SetStinger(int id, float volume, float delay);
    void SetStinger(const char* path, float volume, float delay);
    void SetVolume(float volume, float time, bool special);
    void SetPitch(float pitch, float time) { pitchFader.FadeTo(pitch, time); }
    bool EnterSpecialSettings();
    bool LeaveSpecialSettings();
    void SetSpecialCombatMusic(const char* path) { specialCombatMusic = path ? path : ""; }
    const char* GetCombatMusic();
    void SetNegativePlacePower(float power, float time);
    bool IsSpecialSettingsActive() const { return numSpecialSettingsSet > 0; }

    void Serialize(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    void DebugOutput();

    // Read-only views for tests.
    SoundEvent* GetMusicEvent() const { return eventHandle; }
    SoundEvent* GetStingerEvent() const { return stingerEvent; }

    int currentMusicId = -1;
    SoundEvent* eventHandle = nullptr;
    bool switchMusic = false;
    float currentSwitchTime = 0.0f;
    int nextMusicId = -1;
    float switchFadeOutTime = 1.0f;
    float switchFadeInTime = 1.0f;
    Fader crossFader{1.0f};
    int stingerId = -1;
    SoundEvent* stingerEvent = nullptr;
    float stingerDelay = 1.0f;
    float stingerVolume = 1.0f;
    Fader pitchFader{0.0f};
    Fader volumeFader{1.0f};
    bool shouldEnterSpecialSetting = false;
    bool shouldLeaveSpecialSetting = false;
    MusicSettings specialSettings;
    int numSpecialSettingsSet = 0;
    MusicSettings backupedNormalSettings;
    bool specialSettingsLocked = false;
    String levelCombatMusics[NUM_COMBAT_MUSICS];
    String specialCombatMusic;
    Fader combatVolumeFactor{1.0f};
    Fader negativePlaceFactor{1.0f};
    Fader redeemedVolumeFactor{1.0f};
    Fader cutsceneVolumeFactor{1.0f};
    int lastCombatMusic = 0;

private:
    void SetStartValues();
    bool SwitchTo(int id, float fadeInTime, float fadeOutTime, bool special, const char* path);
    void CrossFadeMusic(float dt);
    void ReleaseMusic(bool stop);
    void ReleaseStinger();
    // The run account's line for a music that starts (or silence), by its
    // path when the request named one.
    static void ReportMusic(const char* what, int id, const char* path);
};
