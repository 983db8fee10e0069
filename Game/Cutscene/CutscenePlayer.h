#pragma once
// The cutscene player. Least body until it is built: the fields the file,
// loading and main-program code read, and a Play that records the request.
// Header-only, so that the engine library can read the fields without
// linking the game.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

class CutscenePlayer : public Singleton<CutscenePlayer>, public Object
{
public:
    void Init() { CallTrace::Record("CutscenePlayer::Init"); }
    void Exit() { CallTrace::Record("CutscenePlayer::Exit"); }
    void Reset() { CallTrace::Record("CutscenePlayer::Reset"); }
    void Update(float) { CallTrace::Record("CutscenePlayer::Update"); }
    void Render() { CallTrace::Record("CutscenePlayer::Render"); }

    // Refused while a cutscene is requested or playing; otherwise the request
    // is stored and `parametersChanged` set.
    bool Play(const char* videoFilename, float fadeOutTime_, const Color& fadeOutColor_, float fadeInTime_,
              const Color& fadeInColor_, int nextLevelId_)
    {
        CallTrace::Record("CutscenePlayer::Play");
        if (IsCutsceneRequestedOrPlaying())
            return false;
        videoName = videoFilename;
        fadeOutTime = fadeOutTime_;
        fadeOutColor = fadeOutColor_;
        fadeInTime = fadeInTime_;
        fadeInColor = fadeInColor_;
        nextLevelId = nextLevelId_;
        parametersChanged = true;
        return true;
    }

    bool IsCutsceneRequestedOrPlaying() const { return parametersChanged || state != 0; }

    // A cutscene counts as requested or playing when either is set.
    bool parametersChanged = false; // a cutscene has been requested
    int state = 0;                  // 0: no cutscene video runs; 2: a video cutscene runs
    bool endCutscene = false;       // set to end the running cutscene

    String videoName;
    float fadeOutTime = 0.0f;
    Color fadeOutColor;
    float fadeInTime = 0.0f;
    Color fadeInColor;
    int nextLevelId = -1;
};
