#pragma once
// The music with its combat switching. Least form until the music is built.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class MusicPlayer : public Singleton<MusicPlayer>, public Object
{
public:
    const char* GetClassName() const override { return "MusicPlayer"; }

    void Init() { CallTrace::Record("MusicPlayer::Init"); }
    void Exit() { CallTrace::Record("MusicPlayer::Exit"); }
    void Reset() { CallTrace::Record("MusicPlayer::Reset"); }
    void Update(float) { CallTrace::Record("MusicPlayer::Update"); }
};
