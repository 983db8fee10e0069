#include "Game/Cutscene/CutscenePlayer.h"

#include "Game/Bink/BinkPlayer.h"
#include "Game/Cutscene/SubtitlePlayer.h"
#include "Game/GameSettings.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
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

namespace
{

constexpr int CUTSCENE_SKIP_ACTION = 126;

bool NearZero(float value)
{
    return std::fabs(value) < FLT_EPSILON;
}

} // namespace

CutscenePlayer::~CutscenePlayer()
{
    delete subtitlePlayer;
}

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

void CutscenePlayer::Play(const char* videoFilename, float fadeOutTime_, const Color& fadeOutColor_,
                          float fadeInTime_, const Color& fadeInColor_, int nextLevelId_)
{
    if (!CommonSettings::Instance().playVideos || IsCutsceneRequestedOrPlaying())
        return;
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
        if (!LoadingScreen::Instance().allowVideos)
            return;
        parametersChanged = false;
        OnParametersSet();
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
            const float rate = video->GetFrameRate();
            subtitlePlayer->SetTime(rate > 0.0f ? float(video->GetCurrentFrameNumber()) / rate : 0.0f);
            subtitlePlayer->Update(dt);
        }
        // No handle (the file is missing) counts as a video that has ended.
        const bool ended = !video || video->HasEnded();
        if (ended || InputController::Instance().ReadInput(CUTSCENE_SKIP_ACTION, 0) > 0.0f || endCutscene)
            EndVideo();
        break;
    }
    case STATE_FADE_IN:
        fader += dt;
        if (fader >= fadeInTime)
        {
            state = STATE_IDLE;
            GameSettings::Instance().SetGamePausedBecauseofCutscene(false, true);
            SwitchLevel();
        }
        break;
    default:
        break;
    }
}

void CutscenePlayer::OnParametersSet()
{
    GameSettings& game = GameSettings::Instance();
    game.SetGamePausedBecauseofCutscene(true, false);
    fader = 0.0f;
    if (!videoName.IsEmpty() && subtitlePlayer)
        subtitlePlayer->LoadTextFile(videoName.c_str());
    if (NearZero(fadeOutTime))
    {
        if (videoName.IsEmpty())
        {
            Warning("Used Cutscene Player for a very harsh level-switch without any fading out time\n");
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

void CutscenePlayer::StartVideo()
{
    // The game's sound pauses with the game from the start of the video.
    GameSettings::Instance().SetGamePausedBecauseofCutscene(true, true);
    SoundEngine::Instance().SetMasterVolume(0.0f, 0.0f);
    video = BinkPlayer::Instance().OpenBinkFile(BuildVideoPath(videoName.c_str()).c_str());
    if (video)
        video->SetAlpha(1.0f);
    state = STATE_PLAY_VIDEO;
}

void CutscenePlayer::EndVideo()
{
    ReleaseVideo();
    if (subtitlePlayer)
        subtitlePlayer->UnloadTextFile();
    GameSettings::Instance().SetGamePausedBecauseofCutscene(false, true);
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

void CutscenePlayer::SwitchLevel()
{
    if (nextLevelId < 0)
    {
        SoundEngine::Instance().SetMasterVolume(1.0f, 1.0f);
        return;
    }
    SoundEngine::Instance().SetMasterVolume(0.0f, 0.0f);
    GameSettings::Instance().SetGamePausedBecauseofCutscene(false, true);
    const GameState::ParamList parameters = GameState::ParamEntry::CreateLevelStart(nextLevelId);
    const char* name = nextLevelId == LEVEL_CREDITS     ? "CreditsState"
                       : nextLevelId == LEVEL_MAIN_MENU ? "MainMenuState"
                                                        : "GameZavState";
    MainProgram::Instance().Switch(name, parameters, true);
    nextLevelId = LEVEL_NONE;
}

void CutscenePlayer::ReleaseVideo()
{
    if (video)
        BinkPlayer::Instance().ReleaseBinkFile(video);
    video = nullptr;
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
        color.alpha = fadeOutTime > 0.0f ? std::clamp(fader / fadeOutTime, 0.0f, 1.0f) : 1.0f;
        render2d.RenderQuad(Align2d::fullscreenRect, color);
        break;
    }
    case STATE_FADE_IN:
    {
        Color color = fadeInColor;
        color.alpha = fadeInTime > 0.0f ? std::clamp(1.0f - fader / fadeInTime, 0.0f, 1.0f) : 0.0f;
        render2d.RenderQuad(Align2d::fullscreenRect, color);
        break;
    }
    case STATE_PLAY_VIDEO:
        if (!BinkPlayer::Instance().hasRendered)
            render2d.RenderQuad(Align2d::fullscreenRect, Color::BLACK);
        if (subtitlePlayer)
            subtitlePlayer->Render();
        break;
    default:
        break;
    }
}

void CutscenePlayer::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CutscenePlayer", name);
    Vector2 left(subtitleArea.x, subtitleArea.y);
    Vector2 right(subtitleArea.x + subtitleArea.width, subtitleArea.y + subtitleArea.height);
    serializer->Update("Subtitle Area Left", &left);
    serializer->Update("Subtitle Area Right", &right);
    if (std::isfinite(left.x) && std::isfinite(left.y) && std::isfinite(right.x) && std::isfinite(right.y))
        subtitleArea = FRect(left.x, left.y, right.x - left.x, right.y - left.y);
    serializer->SectionEnd();
    if (serializer->IsReading() && subtitlePlayer)
        subtitlePlayer->SetSubtitleArea(subtitleArea);
}
