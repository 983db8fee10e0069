#pragma once
// The HUD items the player reads and writes. Least form until the HUD is
// built: they hold their values and draw nothing.

#include "Library/Math/Vector2.h"
#include "Library/Util/String.h"

class HudItem
{
public:
    HudItem() = default;
    HudItem(const HudItem&) = delete;
    HudItem& operator=(const HudItem&) = delete;
    virtual ~HudItem() = default;
    // A time of -1 or less is the default 0.3 s.
    void Fade(bool in, float time)
    {
        fadedIn = in;
        fadeTime = time <= -1.0f ? 0.3f : time;
    }

    bool fadedIn = true;
    float fadeTime = 0.0f;
};

class HudCrossHair : public HudItem
{
public:
    enum State
    {
        STATE_IDLE = 0,
        STATE_AIMING = 1,
    };
    void SetPosition(const Vector2& at) { position = at; }

    State state = STATE_IDLE;
    Vector2 position = Vector2::ZERO;
    int ammoCount = 1;
    int currentAmmo = 1;
    float regeneratedAmmo = 0.0f;
};

class HudCollectedSymbols : public HudItem
{
public:
    void SetSymbolString(const String& symbols_, bool monk_, bool grabbed_)
    {
        symbols = symbols_;
        monk = monk_;
        grabbed = grabbed_;
        destroyedSymbols = 0;
    }
    void DestroySymbol() { ++destroyedSymbols; }
    void Success() { ++successes; }
    void Failure() { ++failures; }

    String symbols;
    bool monk = false;
    bool grabbed = false;
    int destroyedSymbols = 0;
    int successes = 0;
    int failures = 0;
    float alpha = 0.0f;
};

class HudPlayerStatus : public HudItem
{
public:
    // The value shown, with or without its change animation.
    void SetValue(float value_, bool animated_)
    {
        value = value_;
        animated = animated_;
    }
    void ResetVisibleTimer() { ++visibleTimerResets; }

    float value = 0.0f;
    bool animated = false;
    int visibleTimerResets = 0;
};

// Reads the bottle count and fill from the oxygen supply when it draws.
class HudOxygenBottle : public HudItem
{
};
