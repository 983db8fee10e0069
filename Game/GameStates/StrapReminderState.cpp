/*
 * Loads two pictures, steps a small state machine over them and draws the current one. The
 * constructor builds the file names from the console language and takes a reference on each
 * texture, which the destructor drops. Update moves the timers and the fade factor; Render2d only
 * reads the results, so a frame calls Update first.
 */
#include "Game/GameStates/StrapReminderState.h"

#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Math/Math.h"
#include "Library/Util/String.h"

#include <cmath>

StrapReminderState::StrapReminderState()
{
    WiiInput::Instance().EnableDPD(0, false);
    // The console language, not the game's: a Dutch console shows the Dutch reminder.
    const char* language = GetImageLanguage(GetConsoleLanguage());
    TextureManager& textures = TextureManager::Instance();
    const String pathA = String::Create("<CP>/StrapReminder/strapA_%s.tga", language);
    const String pathB = String::Create("<CP>/StrapReminder/strapB_%s.tga", language);
    strapA =
        textures.Load(pathA.c_str(), 1, false, false, false, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    strapB =
        textures.Load(pathB.c_str(), 1, false, false, false, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    currentTexture = strapA;
}

StrapReminderState::~StrapReminderState()
{
    if (strapA)
        strapA->RemoveReference();
    if (strapB)
        strapB->RemoveReference();
}

const char* StrapReminderState::GetImageLanguage(int consoleLanguage)
{
    switch (consoleLanguage)
    {
    case 2:
        return "German";
    case 3:
        return "French";
    case 4:
        return "Spanish";
    case 5:
        return "Italian";
    case 6:
        return "Dutch";
    // Codes without a picture of their own fall back to English, so the file name is complete for
    // every input.
    default:
        return "English";
    }
}

bool StrapReminderState::Update(float dt)
{
    return Update(dt, WiiInput::Instance().GetButtonsTriggered(0));
}

bool StrapReminderState::Update(float dt, uint32_t triggeredButtons)
{
    totalTimer += dt;
    if (state == STATE_FADING_IN)
    {
        // A 0.1 s frame adds 0.2, so the fade takes five such frames; the clamp below removes any
        // overshoot.
        fadeFactor += dt / FADE_TIME;
        if (fadeFactor >= 1.0f)
        {
            fadeFactor = 1.0f;
            state = STATE_SHOWING;
        }
    }
    else if (state == STATE_FADING_OUT)
    {
        fadeFactor -= dt / FADE_TIME;
        if (fadeFactor <= 0.0f)
        {
            fadeFactor = 0.0f;
            return false;
        }
    }
    else
    {
        // Runs only while the picture is fully shown, so the first one stays for the 0.5 s fade
        // plus 5 s.
        screenSwitchTimer -= dt;
    }

    if (state != STATE_FADING_OUT)
    {
        // A press in the first 1.5 s is dropped, not remembered: the buttons count only in the
        // frame that triggers them.
        const bool dismissed = totalTimer > MIN_SHOW_TIME && (triggeredButtons & DISMISS_BUTTONS) != 0;
        if (dismissed || totalTimer >= MAX_SHOW_TIME)
            state = STATE_FADING_OUT;
        // Switches fall at about 5.5, 10.5 and 15.5 s; the next would come at 20.5 s, past the
        // 18.5 s limit, just as the fade-out starts.
        if (screenSwitchTimer <= 0.0f && totalTimer <= LAST_SWITCH_TIME)
        {
            currentTexture = currentTexture == strapA ? strapB : strapA;
            screenSwitchTimer = SWITCH_TIME;
        }
    }
    return true;
}

void StrapReminderState::Render2d()
{
    if (!currentTexture)
        return;
    ::Render2d& render2d = ::Render2d::Instance();
    const FRect screen = Align2d::fullscreenRect;
    render2d.RenderQuad(screen, Color::WHITE);

    // Full screen height, the width corrected for the display's pixel aspect.
    const GraphicsManager& graphics = GraphicsManager::Instance();
    const float windowWidth = static_cast<float>(graphics.GetWindowWidth());
    const float windowHeight = static_cast<float>(graphics.GetWindowHeight());
    float width = screen.width;
    // With a 1024 x 576 reference and a 640 x 480 window the factor is 1.6 / 1.2 = 1.33. The
    // picture is then wider than the screen, and the centring below gives it a negative offset.
    if (windowWidth > 0.0f && windowHeight > 0.0f && Align2d::referenceSize.y > 0.0f)
        width *= (Align2d::referenceSize.x / windowWidth) / (Align2d::referenceSize.y / windowHeight);
    const FRect picture(screen.x + (screen.width - width) * 0.5f, screen.y, width, screen.height);
    render2d.RenderQuad(picture, currentTexture, Color::WHITE, nullptr, true);

    // The fade is a black quad over the finished picture: a factor of 0.25 draws it with alpha
    // 0.75, and a factor of 1 skips it.
    if (std::fabs(fadeFactor - 1.0f) > Math::FLOAT_EPSILON)
        render2d.RenderQuad(screen, nullptr, Color(0.0f, 0.0f, 0.0f, 1.0f - fadeFactor), nullptr, false);
}
