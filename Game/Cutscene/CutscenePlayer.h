#pragma once
// Full-screen cutscenes: fades picture and sound out to a colour, plays the
// video with subtitles while the game is paused, then fades back into the
// game or switches to the next state (a level, the main menu, the credits).

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/String.h"

#include <string>

class BinkHandle;
class SubtitlePlayer;

class CutscenePlayer : public Singleton<CutscenePlayer>, public Object
{
public:
    enum State
    {
        STATE_IDLE = 0,
        STATE_FADE_OUT = 1,
        STATE_PLAY_VIDEO = 2,
        STATE_FADE_IN = 3,
    };
    // Level ids with a meaning of their own.
    static constexpr int LEVEL_NONE = -1;
    static constexpr int LEVEL_MAIN_MENU = 88888;
    static constexpr int LEVEL_CREDITS = 99999;

    CutscenePlayer() = default;
    ~CutscenePlayer() override;

    void Init();
    void Exit();
    void Reset();
    // Dropped while busy or with videos switched off.
    void Play(const char* videoFilename, float fadeOutTime_, const Color& fadeOutColor_, float fadeInTime_,
              const Color& fadeInColor_, int nextLevelId_);
    void Update(float dt);
    void Render();
    String BuildVideoPath(const char* name) const;
    void Serialize(Serializer* serializer, const char* name) override;

    bool IsCutsceneRequestedOrPlaying() const { return parametersChanged || state != STATE_IDLE; }
    // For the run account's pictures: the state, the video's frame and where
    // it was drawn, the subtitle line shown and its rectangle.
    std::string Describe() const;

    SubtitlePlayer* subtitlePlayer = nullptr;
    float fader = 0.0f;
    String videoName;
    BinkHandle* video = nullptr;
    State state = STATE_IDLE;
    float fadeOutTime = 0.0f;
    Color fadeOutColor = Color::BLACK;
    float fadeInTime = 0.0f;
    Color fadeInColor = Color::BLACK;
    int nextLevelId = LEVEL_NONE;
    FRect subtitleArea{50.0f, 500.0f, 500.0f, 150.0f};
    bool parametersChanged = false;
    bool endCutscene = false;
    int subtitleAccounted = -1; // the subtitle line the run account saw shown last

private:
    void OnParametersSet();
    void StartVideo();
    void EndVideo();
    void SwitchLevel();
    void ReleaseVideo();
};
