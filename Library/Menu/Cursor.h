#pragma once
// The pointer cursor of the menus: a small image at the pointer, shown and
// hidden with a linear fade, drawn above everything in the 2D pass. Menus
// take pointer input only while it is visible.

#include "Library/Base/Singleton.h"
#include "Library/Math/Vector2.h"

class Texture;

class Cursor : public Singleton<Cursor>
{
public:
    enum CursorState
    {
        STATE_NORMAL = 0,
        STATE_HIDDEN = 1,
        STATE_FADE_IN = 2,
        STATE_FADE_OUT = 3,
    };
    // Logical input actions of the pointer position.
    static constexpr int ACTION_POINTER_X = 121;
    static constexpr int ACTION_POINTER_Y = 122;

    ~Cursor() override;

    void Init();
    void Exit();
    void Update(float deltaTime);
    void Render();
    void ShowCursor(float seconds);
    void HideCursor(float seconds);
    bool IsVisible() const { return cursorState != STATE_HIDDEN; }
    // The opacity Render draws with.
    float GetAlpha() const;

    float fadingTimer = 0.0f;
    float fadingLength = 0.0f;
    CursorState cursorState = STATE_HIDDEN;
    Texture* cursorTexture = nullptr;
    Vector2 inputPos = Vector2(0.0f, 0.0f);
    Vector2 cursorSize = Vector2(32.0f, 32.0f);
    Vector2 hotSpot = Vector2(4.0f, 4.0f);
};
