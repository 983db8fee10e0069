#pragma once
// The music fixture with the ambience player run after the music, as the
// main program's frame does.

#include "Game/Sound/AmbiencePlayer.h"
#include "tests/Library/Sound/MusicFixture.h"

namespace SoundTest
{

class AmbienceEngineTest : public MusicEngineTest
{
protected:
    void SetUp() override
    {
        MusicEngineTest::SetUp();
        ambience.Init();
        ambience.negativePlaceVolumeFader.SetFade(0.0f);
        ambience.negativePlaceFactor.SetFade(1.0f);
    }
    void TearDown() override
    {
        ambience.OnLevelExit();
        ambience.Init();
        MusicEngineTest::TearDown();
    }
    void Frame(float dt = 0.1f) override
    {
        MusicEngineTest::Frame(dt);
        ambience.Update(dt);
    }

    AmbiencePlayer& ambience = AmbiencePlayer::Instance();
};

} // namespace SoundTest
