#pragma once
// What the engine's lower layers (files, streaming, the platform's screens and
// shutdown) ask of the game they run under, without knowing it. The game's
// main class answers (it registers itself through GameInterface); before that,
// and in programs without a game, every question gets the neutral answer.

class GameQueries
{
public:
    virtual ~GameQueries() = default;

    // The registered game, or the neutral answers.
    static GameQueries& Get();
    static void Register(GameQueries& (*accessor)());

    virtual bool IsGameTimePaused() const { return false; }
    virtual bool IsPausedForSystemMessage() const { return false; }
    virtual bool IsCutsceneRunning() const { return false; }
    virtual bool IsSaving() const { return false; }
    virtual bool IsVideoPlaying() const { return false; }
    // Pauses (or resumes) the video player and mutes (or unmutes) its sound.
    virtual void PauseVideo(bool) {}
    virtual void MuteVideo(bool) {}
    virtual bool IsRumbleEnabled() const { return false; }
    virtual void EnableRumble(bool) {}
    // A one-shot rumble pattern by name (the menus' pointer hover).
    virtual void PlaySingularRumble(const char*, int, bool) {}
    // No rumble until the game's next update (an error screen is up).
    virtual void DisableRumbleUntilUpdate() {}
    // The gamma the player chose, back on the video output.
    virtual void RestoreGamma() {}
    virtual void SetSubtitles(bool) {}
    virtual bool DoControllerCheck() const { return false; }
    virtual bool DoNunchukCheck() const { return false; }
};
