#pragma once
// The full-screen video player. Least form until it is built: nothing plays;
// it keeps whether it is paused and muted.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class BinkPlayer : public Singleton<BinkPlayer>
{
public:
    void Init() { CallTrace::Record("BinkPlayer::Init"); }
    void Exit() { CallTrace::Record("BinkPlayer::Exit"); }
    void Update(float) { CallTrace::Record("BinkPlayer::Update"); }
    void Render() { CallTrace::Record("BinkPlayer::Render"); }
    void Pause(bool pause)
    {
        CallTrace::Record("BinkPlayer::Pause");
        isPaused = pause;
    }
    void MuteAllAudio(bool mute)
    {
        CallTrace::Record("BinkPlayer::MuteAllAudio");
        isMuted = mute;
    }

    bool isPlaying = false;
    bool isPaused = false;
    bool isMuted = false;
};
