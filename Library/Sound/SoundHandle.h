#pragma once
// Plays one plain stream (the inner monologue's voices) on a kit channel,
// outside the event system. The kit sound is shared through the engine's
// table; the handle opens its channel itself once the stream is ready.

#include "Library/Util/String.h"

class Channel;
class Sound;

class SoundHandle
{
public:
    SoundHandle(Sound* sound, const String& path, bool onWiiRemote);
    ~SoundHandle();
    SoundHandle(const SoundHandle&) = delete;
    SoundHandle& operator=(const SoundHandle&) = delete;

    void Play();
    void Stop();
    void Pause();
    void SetVolume(float value);
    bool IsPlaying() const;
    void SetSoundSource(Sound* sound) { soundSource = sound; }
    String GetName() const { return name; }
    void Update(float dt);

    String name;
    Sound* soundSource = nullptr;
    bool soundLoaded = false;
    Channel* channel = nullptr;
    bool isPlaying = false;
    bool isPaused = false;
    bool isFading = false;
    float fadeStartVolume = 0.0f;
    float fadeTargetVolume = 0.0f;
    float fadeTime = 1.0f;
    float fadeTimeCounter = 0.0f;
    float volume = 1.0f;
    bool onWiiRemote = false;
    bool previous_starving = false;
};
