/*
 * Keeps the state wanted for a sound apart from the kit's channel, which may not exist yet. Play,
 * Stop, Pause and SetVolume record the wish and touch the channel only if there is one. Update
 * watches the source, creates the channel once the source has opened, mutes it while data is short
 * and otherwise applies volume and fade.
 */
#include "Library/Sound/SoundHandle.h"

#include "Console/Kits/Sound/SoundKit.h"
#include "Library/Sound/SoundEngine.h"

namespace
{
constexpr float SILENT_VOLUME = 0.0001f;
} // namespace

SoundHandle::SoundHandle(Sound* sound, const String& path, bool onWiiRemote_)
    : name(path), soundSource(sound), onWiiRemote(onWiiRemote_)
{
}

SoundHandle::~SoundHandle()
{
    if (channel)
        channel->stop();
}

void SoundHandle::Play()
{
    isPlaying = true;
    isPaused = false;
    if (channel)
        channel->setPaused(false);
}

void SoundHandle::Stop()
{
    // The channel is paused rather than stopped, so a later Play continues from the same position.
    isPlaying = false;
    if (channel)
        channel->setPaused(true);
}

void SoundHandle::Pause()
{
    isPaused = true;
    if (channel)
        channel->setPaused(true);
}

void SoundHandle::SetVolume(float value)
{
    volume = value;
    if (channel)
        channel->setVolume(value);
}

bool SoundHandle::IsPlaying() const
{
    bool playing = false;
    return channel && channel->isPlaying(&playing) == FMOD_OK && playing;
}

void SoundHandle::Update(float dt)
{
    SoundEngine& engine = SoundEngine::Instance();
    FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
    bool starving = false;
    const FMOD_RESULT result =
        soundSource ? soundSource->getOpenState(&state, nullptr, &starving) : FMOD_ERR_INVALID_HANDLE;
    if (!channel && result == FMOD_ERR_FILE_DISKEJECTED)
        engine.RecreateSoundSourceForSoundHandle(soundSource, this);
    if (result == FMOD_OK && state == FMOD_OPENSTATE_LOADING)
        return;

    // A source that is missing or reports an error is treated like one that has run out of data.
    starving = starving || result != FMOD_OK;
    // Mute and volume are switched only when the starving state changes, not on every update.
    if (starving != previous_starving)
    {
        if (channel)
        {
            channel->setMute(starving);
            channel->setVolume(starving ? 0.0f : volume);
        }
        previous_starving = starving;
    }
    if (starving)
        return;

    if (!channel)
    {
        // The channel is used right after success, so the engine must have set it on this handle
        // by then.
        if (engine.TryCreateChannelToSound(this, soundSource, onWiiRemote))
        {
            soundLoaded = true;
            channel->setVolume(volume);
            if (!isPlaying)
                channel->setPaused(true);
        }
        return;
    }
    float fade = 1.0f;
    if (isFading)
    {
        // The fade is linear: from 1 to 0 over 2 seconds, a counter of 0.5 gives 1 + (0 - 1) * 0.5
        // / 2 = 0.75.
        fadeTimeCounter += dt;
        if (fadeTimeCounter > fadeTime)
        {
            isFading = false;
            float current = 0.0f;
            channel->getVolume(&current);
            // The channel still has the volume of an earlier update, so a fade that ended near
            // silence is recognised here and stops the sound.
            if (current < SILENT_VOLUME)
            {
                Stop();
                isPlaying = false;
            }
        }
        else
            fade = fadeStartVolume + (fadeTargetVolume - fadeStartVolume) * fadeTimeCounter / fadeTime;
    }
    channel->setVolume(volume * fade * engine.GetMasterVolume());
}
