/*
 * Tracks the pointer and draws an image there with an opacity taken from a timed fade. ShowCursor
 * and HideCursor start the fade, Update counts it down and settles the state, and Render draws
 * what GetAlpha gives. Init must load the texture before the image can appear, and Exit gives the
 * reference back.
 */
#include "Library/Menu/Cursor.h"

#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Input/InputController.h"

#include <cfloat>
#include <cmath>

Cursor::~Cursor()
{
    Exit();
}

void Cursor::Init()
{
    // Releases an earlier texture, so a second Init does not leak its reference.
    Exit();
    cursorTexture = TextureManager::Instance().Load("<CP>\\Hud\\Textures\\Mouse_cursor.tga", 1, false, true, true,
                                                    REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
}

void Cursor::Exit()
{
    if (cursorTexture != nullptr)
        cursorTexture->RemoveReference();
    cursorTexture = nullptr;
}

void Cursor::ShowCursor(float seconds)
{
    fadingTimer = fadingLength = seconds;
    cursorState = std::fabs(seconds) <= FLT_EPSILON ? STATE_NORMAL : STATE_FADE_IN;
}

void Cursor::HideCursor(float seconds)
{
    fadingTimer = fadingLength = seconds;
    cursorState = std::fabs(seconds) <= FLT_EPSILON ? STATE_HIDDEN : STATE_FADE_OUT;
}

void Cursor::Update(float deltaTime)
{
    if (cursorState == STATE_FADE_IN || cursorState == STATE_FADE_OUT)
    {
        fadingTimer -= deltaTime;
        if (fadingTimer < 0.0f)
            cursorState = cursorState == STATE_FADE_IN ? STATE_NORMAL : STATE_HIDDEN;
    }
    // Read in every state, so a cursor shown again appears where the pointer is now.
    InputController& input = InputController::Instance();
    inputPos = Align2d::ScreenToFramebuffer(
        Vector2(input.ReadInput(ACTION_POINTER_X, 0), input.ReadInput(ACTION_POINTER_Y, 0)));
}

float Cursor::GetAlpha() const
{
    if (cursorState == STATE_HIDDEN)
        return 0.0f;
    if (fadingLength == 0.0f)
        return 1.0f;
    // After 0.2 s of a 0.5 s fade-in the timer stands at 0.3, giving 1 - 0.3 / 0.5 = 0.4.
    if (cursorState == STATE_FADE_IN)
        return 1.0f - fadingTimer / fadingLength;
    if (cursorState == STATE_FADE_OUT)
        return fadingTimer / fadingLength;
    return 1.0f;
}

void Cursor::Render()
{
    if (cursorState == STATE_HIDDEN)
        return;
    // The hot spot lands on the pointer: at (100, 100) the default image spans 96 to 128 on both
    // axes. The uvs below follow the same corner order.
    Vector2 corners[4] = {inputPos - hotSpot, Vector2(inputPos.x - hotSpot.x + cursorSize.x, inputPos.y - hotSpot.y),
                          inputPos - hotSpot + cursorSize,
                          Vector2(inputPos.x - hotSpot.x, inputPos.y - hotSpot.y + cursorSize.y)};
    Align2d::CorrectRatio(corners, 4);
    const Color white(1.0f, 1.0f, 1.0f, GetAlpha());
    const Color colors[4] = {white, white, white, white};
    Vector2 uvs[4] = {Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 1.0f)};
    Render2d::Instance().RenderQuad(corners, cursorTexture, colors, cursorTexture ? uvs : nullptr, true, nullptr);
}
