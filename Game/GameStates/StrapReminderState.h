#pragma once
// The wrist-strap reminder shown once at boot, before the logos: two pictures
// in the console's language that alternate every 5 s, faded in and out. It
// runs its own loop on the main thread until any button but HOME dismisses
// it (not in its first 1.5 s) or 20.5 s have passed. Not a game state.

#include <cstdint>

class Texture;

class StrapReminderState
{
public:
    enum State
    {
        STATE_FADING_IN = 0,
        STATE_SHOWING = 1,
        STATE_FADING_OUT = 2,
    };

    static constexpr float FADE_TIME = 0.5f;
    static constexpr float SWITCH_TIME = 5.0f;
    static constexpr float MIN_SHOW_TIME = 1.5f;
    static constexpr float MAX_SHOW_TIME = 20.5f;
    static constexpr float LAST_SWITCH_TIME = 18.5f;
    // The triggered buttons that dismiss it: all but HOME.
    static constexpr uint32_t DISMISS_BUTTONS = 0x7F1F;

    StrapReminderState();
    ~StrapReminderState();
    StrapReminderState(const StrapReminderState&) = delete;
    StrapReminderState& operator=(const StrapReminderState&) = delete;

    // Starts loading the one-time archive and runs the reminder's loop.
    static void DoStrapReminder();
    // The picture language of a console language code.
    static const char* GetImageLanguage(int consoleLanguage);

    // One frame with controller 0's triggered buttons; false when done.
    bool Update(float dt);
    bool Update(float dt, uint32_t triggeredButtons);
    void Render2d();

    int state = STATE_FADING_IN;
    Texture* strapA = nullptr;
    Texture* strapB = nullptr;
    Texture* currentTexture = nullptr;
    float fadeFactor = 0.0f;
    float screenSwitchTimer = SWITCH_TIME;
    float totalTimer = 0.0f;

private:
    // The console's language code (platform part).
    static int GetConsoleLanguage();
};
