/*
 * Runs a cutscene as a small state machine: fade out, video with subtitles, then a fade back into
 * the game or a switch to another level. Play only stores the request; a later Update starts it
 * through OnParametersSet once the loading screen allows videos. From then on Update drives the
 * states by time and video progress, while Render draws what the current state needs. The paused
 * flags and the master volume are shared with the rest of the game, so each way out has to undo
 * both. Init has to run before subtitles can appear, but a missing subtitle player is tolerated.
 */
#include "Game/Cutscene/CutscenePlayer.h"

#include "Game/Bink/BinkPlayer.h"
#include "Game/Cutscene/SubtitlePlayer.h"
#include "Game/GameSettings.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Input/InputController.h"
#include "Library/Main/GameState.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/MainProgram.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Vector2.h"
#include "Library/Sound/SoundEngine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace
{

constexpr int CUTSCENE_SKIP_ACTION = 126;

// Tells "no fade" from a real one. The limit is tiny, so even a fade of 0.01 s still counts as a
// fade.
bool NearZero(float value)
{
    return std::fabs(value) < FLT_EPSILON;
}

void NoteCutscene(const String& line)
{
    if (RunAccount::Instance().IsEnabled())
        RunAccount::Instance().Note(line.c_str());
}

std::string DescribeRect(const FRect& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%.0f, %.0f, %.0f x %.0f)", static_cast<double>(r.x), static_cast<double>(r.y),
                  static_cast<double>(r.width), static_cast<double>(r.height));
    return text;
}

} // namespace

CutscenePlayer::~CutscenePlayer()
{
    delete subtitlePlayer;
}

// Deleting first lets Init run again without leaking the old player. The language is read at this
// moment, so a later change takes another Init to reach the subtitles.
void CutscenePlayer::Init()
{
    delete subtitlePlayer;
    subtitlePlayer = new SubtitlePlayer(CommonSettings::Instance().language);
    subtitlePlayer->SetSubtitleArea(subtitleArea);
}

void CutscenePlayer::Exit()
{
    ReleaseVideo();
    delete subtitlePlayer;
    subtitlePlayer = nullptr;
}

// Drops the video and subtitles and returns to idle without switching level. The pause flags and
// the master volume are left as they are.
void CutscenePlayer::Reset()
{
    ReleaseVideo();
    if (subtitlePlayer)
        subtitlePlayer->UnloadTextFile();
    state = STATE_IDLE;
    fadeOutTime = 0.0f;
    fadeInTime = 0.0f;
    nextLevelId = LEVEL_NONE;
    endCutscene = false;
}

// Stores a request for Update to pick up. The call is ignored when videos are turned off or
// another cutscene is requested or running. A null or empty name means a fade without a video,
// after which the level switch follows directly and fadeInTime plays no part.
void CutscenePlayer::Play(const char* videoFilename, float fadeOutTime_, const Color& fadeOutColor_,
                          float fadeInTime_, const Color& fadeInColor_, int nextLevelId_)
{
    if (!CommonSettings::Instance().playVideos || IsCutsceneRequestedOrPlaying())
        return;
    // Brings the game speed back to normal at once, so a slow-motion effect does not carry on into
    // the cutscene.
    GameSpeedFactor::Instance().FadeTo(1.0f, 0.0f);
    videoName = videoFilename ? videoFilename : "";
    fadeOutTime = fadeOutTime_;
    fadeOutColor = fadeOutColor_;
    fadeInTime = fadeInTime_;
    fadeInColor = fadeInColor_;
    nextLevelId = nextLevelId_;
    parametersChanged = true;
    endCutscene = false;
}

// Adds folder, region suffix and extension to the bare name: "intro" becomes
// "<PP>/Videos/intro_PAL.bik" for Europe or the United Kingdom, "_PAL30" in 60 Hz mode, and
// "_NTSC" for other regions. Without a render device the 50 Hz name is used.
String CutscenePlayer::BuildVideoPath(const char* name) const
{
    const CommonSettings& settings = CommonSettings::Instance();
    const RenderDevice* device = GraphicsManager::Instance().renderDevice;
    const char* suffix = "_NTSC";
    if (settings.region == CommonSettings::REGION_EUROPA || settings.region == CommonSettings::REGION_UNITED_KINGDOM)
        suffix = device && device->is60HzMode ? "_PAL30" : "_PAL";
    String path = "<PP>/Videos/";
    path += name;
    path += suffix;
    path += ".bik";
    return path;
}

void CutscenePlayer::Update(float dt)
{
    if (parametersChanged)
    {
        // The request stays pending until videos are allowed, and is tried again on each Update.
        if (!LoadingScreen::Instance().allowVideos)
            return;
        parametersChanged = false;
        OnParametersSet();
        // The frame that starts the cutscene adds no time to the fade, which begins at zero on the
        // next Update.
        return;
    }
    switch (state)
    {
    case STATE_FADE_OUT:
        fader += dt;
        if (fader >= fadeOutTime)
        {
            if (videoName.IsEmpty())
            {
                state = STATE_IDLE;
                SwitchLevel();
            }
            else
                StartVideo();
        }
        break;
    case STATE_PLAY_VIDEO:
    {
        if (video && subtitlePlayer)
        {
            // Subtitle time comes from the video frame, not from summed frame times, so text and
            // picture stay together when the game stutters: frame 75 at 25 frames a second gives
            // 3.0 s. A rate of zero gives time 0 instead of a division by zero.
            const float rate = video->GetFrameRate();
            subtitlePlayer->SetTime(rate > 0.0f ? float(video->GetCurrentFrameNumber()) / rate : 0.0f);
            subtitlePlayer->Update(dt);
            const SubtitlePlayer::SubtitleEntry* shown = subtitlePlayer->GetCurrentEntry();
            // The entry points into the subtitle array, so the pointer difference is its index; -1
            // stands for no subtitle.
            const int index = shown ? int(shown - subtitlePlayer->subtitles.data()) : -1;
            if (index != subtitleAccounted)
            {
                // Remembering the index notes a subtitle once when it appears, not on each frame
                // it stays up.
                subtitleAccounted = index;
                if (shown)
                    NoteCutscene(String::Create("cutscene subtitle %d shown at %.2f s of the video (frame %d)",
                                                index + 1, static_cast<double>(subtitlePlayer->currentTime),
                                                video->GetCurrentFrameNumber()));
            }
        }
        // No handle (the file is missing) counts as a video that has ended.
        const bool ended = !video || video->HasEnded();
        // endCutscene is looked at only in this state: set during the fade out, it ends the video
        // on its first Update here.
        if (ended || InputController::Instance().ReadInput(CUTSCENE_SKIP_ACTION, 0) > 0.0f || endCutscene)
            EndVideo();
        break;
    }
    case STATE_FADE_IN:
        fader += dt;
        if (fader >= fadeInTime)
        {
            state = STATE_IDLE;
            NoteCutscene("cutscene faded back in");
            GameSettings::Instance().SetGamePausedBecauseofCutscene(false, true);
            // The next level is none on this path, so this only restores the volume and lifts the
            // pause.
            SwitchLevel();
        }
        break;
    default:
        break;
    }
}

// Starts the stored request. The game pauses right away, but its sound keeps running through the
// fade out and is faded to silence over the same time.
void CutscenePlayer::OnParametersSet()
{
    GameSettings& game = GameSettings::Instance();
    game.SetGamePausedBecauseofCutscene(true, false);
    NoteCutscene(String::Create("cutscene %s: fade out %.2f s, fade in %.2f s, next level %d",
                                videoName.IsEmpty() ? "without video" : videoName.c_str(),
                                static_cast<double>(fadeOutTime), static_cast<double>(fadeInTime), nextLevelId));
    fader = 0.0f;
    // Subtitles are looked up by the bare video name, without region suffix or extension.
    if (!videoName.IsEmpty() && subtitlePlayer)
        subtitlePlayer->LoadTextFile(videoName.c_str());
    if (NearZero(fadeOutTime))
    {
        if (videoName.IsEmpty())
        {
            Warning("Used Cutscene Player for a very harsh level-switch without any fading out time\n");
            // With a zero fade time the next Update passes the test at once and switches level;
            // until then Render covers the screen fully.
            state = STATE_FADE_OUT;
        }
        else
            StartVideo();
        game.SetGamePausedBecauseofCutscene(true, true);
        SoundEngine::Instance().SetMasterVolume(0.0f, 0.0f);
        return;
    }
    state = STATE_FADE_OUT;
    SoundEngine::Instance().SetMasterVolume(0.0f, fadeOutTime);
}

// Opens the video and enters the play state even when opening fails. Update then finds no handle
// and ends the cutscene, so a bad file still leads on to the fade in or the next level.
void CutscenePlayer::StartVideo()
{
    // The game's sound pauses with the game from the start of the video.
    GameSettings::Instance().SetGamePausedBecauseofCutscene(true, true);
    SoundEngine::Instance().SetMasterVolume(0.0f, 0.0f);
    const String path = BuildVideoPath(videoName.c_str());
    video = BinkPlayer::Instance().OpenBinkFile(path.c_str());
    if (video)
    {
        video->SetAlpha(1.0f);
        NoteCutscene(String::Create("cutscene video %s opened: %d x %d, %d frames at %.2f a second", path.c_str(),
                                    video->GetWidth(), video->GetHeight(), video->GetFrameCount(),
                                    static_cast<double>(video->GetFrameRate())));
    }
    else if (FileSystem::Instance().FileExists(path.c_str(), true))
    {
        const char* why = BinkPlayer::Instance().GetOpenError();
        NoteCutscene(String::Create("cutscene video %s damaged (%s): the cutscene ends", path.c_str(),
                                    *why != 0 ? why : "no reason given"));
    }
    else
        NoteCutscene(String::Create("cutscene video %s missing: the cutscene ends", path.c_str()));
    // Matches the index for no subtitle, so nothing is noted until the first one appears.
    subtitleAccounted = -1;
    state = STATE_PLAY_VIDEO;
}

void CutscenePlayer::EndVideo()
{
    // Noted before the release, which drops the handle. Frames count from zero, so index 249 is
    // written as 250.
    if (video)
        NoteCutscene(String::Create("cutscene video ended at frame %d of %d", video->GetCurrentFrameNumber() + 1,
                                    video->GetFrameCount()));
    ReleaseVideo();
    if (subtitlePlayer)
        subtitlePlayer->UnloadTextFile();
    GameSettings::Instance().SetGamePausedBecauseofCutscene(false, true);
    // The fade in is only for returning to the running game. When a level follows, or the fade
    // time is zero, the switch happens at once.
    if (nextLevelId == LEVEL_NONE && !NearZero(fadeInTime))
    {
        SoundEngine::Instance().SetMasterVolume(1.0f, fadeInTime);
        fader = 0.0f;
        state = STATE_FADE_IN;
        return;
    }
    state = STATE_IDLE;
    SwitchLevel();
}

// Leaves the cutscene: a negative id goes on with the current game, another id starts that level.
// Update and EndVideo set the idle state before calling it.
void CutscenePlayer::SwitchLevel()
{
    if (nextLevelId < 0)
    {
        // Back to the running game: a fade without a video and without a
        // level ends here, and the game it paused must run again.
        GameSettings::Instance().SetGamePausedBecauseofCutscene(false, true);
        SoundEngine::Instance().SetMasterVolume(1.0f, 1.0f);
        return;
    }
    // Silenced before the pause is lifted, so the old level is not heard again while the switch is
    // under way.
    SoundEngine::Instance().SetMasterVolume(0.0f, 0.0f);
    GameSettings::Instance().SetGamePausedBecauseofCutscene(false, true);
    const GameState::ParamList parameters = GameState::ParamEntry::CreateLevelStart(nextLevelId);
    const char* name = nextLevelId == LEVEL_CREDITS     ? "CreditsState"
                       : nextLevelId == LEVEL_MAIN_MENU ? "MainMenuState"
                                                        : "GameZavState";
    MainProgram::Instance().Switch(name, parameters, true);
    // Cleared only after the parameters and the state name were taken from it, so the same switch
    // is not made twice.
    nextLevelId = LEVEL_NONE;
}

void CutscenePlayer::ReleaseVideo()
{
    if (video)
        BinkPlayer::Instance().ReleaseBinkFile(video);
    video = nullptr;
    // The name goes with the handle. An empty name is what marks a cutscene without a video, so an
    // old one must not linger.
    videoName = "";
}

void CutscenePlayer::Render()
{
    ::Render2d& render2d = ::Render2d::Instance();
    switch (state)
    {
    case STATE_FADE_OUT:
    {
        Color color = fadeOutColor;
        // Cover grows with time: 0.5 s into a 2 s fade gives alpha 0.25. The clamp holds it at 1
        // when the last step overshoots, and a zero fade time gives full cover instead of a
        // division by zero.
        color.alpha = fadeOutTime > 0.0f ? std::clamp(fader / fadeOutTime, 0.0f, 1.0f) : 1.0f;
        render2d.RenderQuad(Align2d::fullscreenRect, color);
        break;
    }
    case STATE_FADE_IN:
    {
        Color color = fadeInColor;
        // Runs the other way: 0.5 s into a 2 s fade leaves alpha 0.75, and a zero fade time leaves
        // no cover.
        color.alpha = fadeInTime > 0.0f ? std::clamp(1.0f - fader / fadeInTime, 0.0f, 1.0f) : 0.0f;
        render2d.RenderQuad(Align2d::fullscreenRect, color);
        break;
    }
    case STATE_PLAY_VIDEO:
        // Black hides the game until the video player has drawn a picture. The subtitles come
        // after it, or the quad would cover them.
        if (!BinkPlayer::Instance().hasRendered)
            render2d.RenderQuad(Align2d::fullscreenRect, Color::BLACK);
        if (subtitlePlayer)
            subtitlePlayer->Render();
        break;
    default:
        break;
    }
}

// Builds a one-line status text. Fades report their progress; only the play state goes on to the
// video, where it is drawn, and the subtitle shown.
std::string CutscenePlayer::Describe() const
{
    // Indexed by the state value, so the order must follow the STATE_ constants, and a new state
    // needs its text here.
    static const char* const states[] = {"idle", "fading out", "playing its video", "fading in"};
    std::string text = states[state];
    if (state == STATE_FADE_OUT || state == STATE_FADE_IN)
    {
        char line[64];
        std::snprintf(line, sizeof line, " (%.2f of %.2f s)", static_cast<double>(fader),
                      static_cast<double>(state == STATE_FADE_OUT ? fadeOutTime : fadeInTime));
        text += line;
    }
    if (state != STATE_PLAY_VIDEO)
        return text;
    if (video)
    {
        char line[160];
        std::snprintf(line, sizeof line, ", video %s frame %d of %d drawn at ", video->filePath.c_str(),
                      video->GetCurrentFrameNumber() + 1, video->GetFrameCount());
        text += line + DescribeRect(video->area);
        if (const RenderTarget* frame = GraphicsManager::Instance().GetFramebufferRenderTarget())
        {
            std::snprintf(line, sizeof line, " of the frame buffer's %d x %d", frame->GetWidth(), frame->GetHeight());
            text += line;
        }
    }
    else
        text += ", no video";
    const SubtitlePlayer::SubtitleEntry* shown = subtitlePlayer ? subtitlePlayer->GetCurrentEntry() : nullptr;
    if (!shown)
        return text + ", subtitle none";
    Vector2 scale;
    FRect rect;
    subtitlePlayer->GetTextSettings(scale, rect);
    char line[48];
    std::snprintf(line, sizeof line, ", subtitle %d of %d \"", int(shown - subtitlePlayer->subtitles.data()) + 1,
                  int(subtitlePlayer->subtitles.size()));
    text += line;
    // Appended outside the fixed buffer, so a long subtitle is not cut off.
    text += shown->text.c_str();
    text += "\" in " + DescribeRect(rect);
    text += GameSettings::Instance().AreSubtitlesEnabled() ? ", subtitles on" : ", subtitles off";
    return text;
}

// Stores the subtitle area as two corners rather than a position and size: corners (100, 500) and
// (540, 600) give an area 440 wide and 100 high.
void CutscenePlayer::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CutscenePlayer", name);
    Vector2 left(subtitleArea.x, subtitleArea.y);
    Vector2 right(subtitleArea.x + subtitleArea.width, subtitleArea.y + subtitleArea.height);
    serializer->Update("Subtitle Area Left", &left);
    serializer->Update("Subtitle Area Right", &right);
    // A corner that is not a finite number leaves the previous area in force, since it would spoil
    // the position or size.
    if (std::isfinite(left.x) && std::isfinite(left.y) && std::isfinite(right.x) && std::isfinite(right.y))
        subtitleArea = FRect(left.x, left.y, right.x - left.x, right.y - left.y);
    serializer->SectionEnd();
    // An existing subtitle player has to be told of the area just read; one created later gets it
    // in Init.
    if (serializer->IsReading() && subtitlePlayer)
        subtitlePlayer->SetSubtitleArea(subtitleArea);
}
