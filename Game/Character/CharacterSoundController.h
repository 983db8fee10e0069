#pragma once
// Plays the numbered sounds of one character. Least form until the sounds
// are built: nothing plays and nothing is playing.

class CharacterSoundController
{
public:
    CharacterSoundController() = default;
    CharacterSoundController(const CharacterSoundController&) = delete;
    CharacterSoundController& operator=(const CharacterSoundController&) = delete;
    virtual ~CharacterSoundController() = default;

    void PlaySound(int, bool, float) {}
    bool IsPlaying(int) const { return false; }
    void SetVolumeOfSoundIfPlaying(int, float) {}
    void StopSound(int, float) {}
    void StopAllSounds() {}
    virtual void Activate() {}
    void Deactivate() {}
    virtual void Update(float) {}
};
