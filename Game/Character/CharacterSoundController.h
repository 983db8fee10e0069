#pragma once
// Plays the numbered sounds of one character (the player or an enemy): each
// sound id maps to the variants its sound preset lists, one is picked at
// random without repeating the last, and the sounds follow the character. Its
// sound groups are loaded and freed by distance through a preload module.

#include "Game/Sound/SoundPresets.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Base/Object.h"
#include "Library/Math/Vector3.h"
#include "Library/Sound/SoundPreloadModule.h"

#include <map>
#include <vector>

class GameElement;
class SoundEvent;

class CharacterSoundController : public Object, public AnimationSyncListener, public SoundPresetObject
{
public:
    static constexpr int SOUND_ID_COUNT = 103;
    static constexpr int RESERVED_UNCONTROLLED_EVENTS = 10;
    // Positions with all coordinates above this stand for the character's own.
    static constexpr float CHARACTER_POSITION_MARK = 99999.0f;
    // The names of the sound ids, by id.
    static const char* const soundIdNames[SOUND_ID_COUNT];

    struct SoundIdEvent
    {
        int eventId = -1; // -1 or below: silence
        SoundEvent* event = nullptr;
    };

    explicit CharacterSoundController(GameElement* owner = nullptr);
    ~CharacterSoundController() override;
    CharacterSoundController(const CharacterSoundController&) = delete;
    CharacterSoundController& operator=(const CharacterSoundController&) = delete;

    const char* GetClassName() const override { return "CharacterSoundController"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Notify(AnimationSyncPoint*, AnimationSyncPointInfo*) override {}
    void ApplySoundPreset(SoundSettingPreset* preset) override;
    void ApplySoundSetting(SoundSetting* setting);
    virtual void Activate();
    void Deactivate();
    virtual void Update(float dt);
    void OnParametersChanged() {}

    void PlaySound(int id, bool onlyIfSilent, float volume);
    void PlaySoundWithoutControl(int id, Vector3 position, float volume, bool follow);
    bool IsPlaying(int id) const;
    SoundEvent* GetSoundEvent(int id) const;
    void SetPosition(int id, const Vector3& position);
    void SetVolumeOfSoundIfPlaying(int id, float volume);
    // True when anything was stopped or faded.
    bool StopSound(int id, float fadeTime);
    void StopAllSounds();
    void LoadSounds() { soundsLoaded = true; }
    void UnloadSounds();
    void ReloadSounds() { UnloadSounds(); }

    SoundPreloadModule preloadModule;
    GameElement* character = nullptr;
    std::vector<SoundEvent*> runningUncontrolledEvents;
    int lastPlayedSound[SOUND_ID_COUNT];
    std::multimap<int, SoundIdEvent> sounds;
    int numSounds = 0;
    bool soundsLoaded = false;
    bool disabled = false;

protected:
    Vector3 CharacterPosition() const;
    // The variant to play of the id, null when it has none.
    SoundIdEvent* PickVariant(int id);
};
