/*
 * Declares HUD widgets that derive from HudItem and are driven through its virtual calls. Calls
 * such as BarValueChanged, SetSymbolString or StartDisplayMessage change a widget's state, and
 * Render later draws from that state through the MenuRectStack it is given. The player status,
 * percentage bar, collected symbols and save message also override Update, because they have
 * timers to advance between draws; the other widgets rely on the base Update. The state is kept in
 * public fields, so outside code can change it without going through a method.
 */
#pragma once
// The HUD's gauges and indicators: the health display, a generic
// percentage bar, the oxygen bottle, the recorder's tape, a plain image, the
// crosshair, the symbols of the symbol-destruction move and the saving
// indicator. Text panels and gesture hints have their own headers.

#include "Game/HUD/HudItem.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/Fader.h"
#include "Library/Util/String.h"

class HudPlayerStatus : public HudItem
{
public:
    static constexpr int GLOW_PARTICLES = 5;
    // Seconds used by the ResetVisibleTimer overload without an argument.
    static constexpr float DEFAULT_VISIBLE_TIME = 0.25f;

    HudPlayerStatus();
    ~HudPlayerStatus() override;

    const char* GetClassName() const override { return "HudPlayerStatus"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Render(MenuRectStack* stack) override;
    void Update(float deltaTime) override;
    void BarValueChanged(float value, bool animate) override;
    // Blink and text requests made through the HudItem interface have no effect on this widget.
    void Blink(bool) override {}
    void SetText(const char*) override {}

    // Because the longer time wins, this call can extend a short display but cannot cut a long
    // one: with 2 seconds left, asking for 0.25 leaves 2.
    void ResetVisibleTimer() { ResetVisibleTimer(DEFAULT_VISIBLE_TIME); }
    // Keeps the longer of the running and the given time.
    void ResetVisibleTimer(float seconds);

    Texture* backgroundTexture = nullptr;
    Texture* healthBar = nullptr;
    Texture* effectUnderlayTexture = nullptr;
    Texture* effectOverlayTexture = nullptr;
    float effectScale = 0.0f;
    // One row of three floats for each of the GLOW_PARTICLES; an index into the rows must stay
    // below 5.
    float effectValues[GLOW_PARTICLES][3] = {};
    Vector2 position = Vector2(65.0f, 400.0f);
    // The three bar values start equal at 1, so a new widget begins full with no change pending
    // between them.
    float barValue = 1.0f;
    float barRealValue = 1.0f;
    float barChangeValue = 1.0f;
    float visibleTimer = 0.0f;
    float healthFullEffectTimer = 0.0f;
    bool isLosingHealth = false;
    float healthBlinkTimer = 0.0f;
    FRect alignedRect;
};

class HudPercentageBar : public HudItem
{
public:
    HudPercentageBar();
    ~HudPercentageBar() override;

    const char* GetClassName() const override { return "HudPercentageBar"; }
    void Render(MenuRectStack* stack) override;
    void Update(float deltaTime) override;
    void BarValueChanged(float value, bool animate) override;
    void Blink(bool on) override;

    bool isInitialized = false;
    Texture* backgroundTexture = nullptr;
    Texture* iconTexture = nullptr;
    Texture* barTexture = nullptr;
    Texture* backBarTexture = nullptr;
    FRect backgroundRect;
    FRect iconRect;
    FRect barRect;
    FRect actualBarRect;
    // As in HudPlayerStatus, the three values start equal, so a new bar is full and at rest.
    float barValue = 1.0f;
    float barRealValue = 1.0f;
    float barChangeValue = 1.0f;
    bool isBlinkingItem = false;
    bool shouldBlink = false;
    float blinker = 0.0f;
    float blinkTimer = 0.0f;
    float blinkTime = 0.0f;
    float blinkExponent = 0.0f;
    float blinkFactor = 0.0f;
};

// Reads the bottle count and fill from the oxygen supply when it draws.
class HudOxygenBottle : public HudItem
{
public:
    HudOxygenBottle();
    ~HudOxygenBottle() override;

    const char* GetClassName() const override { return "HudOxygenBottle"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Render(MenuRectStack* stack) override;
    // The share of the arc: bottles held less one plus the fill, of three.
    static float OxygenShare(int bottles, float fill);

    Texture* backgroundTexture = nullptr;
    Texture* alphaMask = nullptr;
    float offsetY = 0.0f;
    // The default start and end angles lie 237.3 apart, so the gauge covers part of a circle and
    // not a full turn.
    float oxygenStartAngle = -27.9f;
    float oxygenBorderAngle = 0.0f;
    float oxygenEndAngle = 209.4f;
    Vector2 position = Vector2(100.0f, 370.0f);
    Vector2 offset = Vector2(0.2f, -0.43f);
};

class HudRecorder : public HudItem
{
public:
    HudRecorder();
    ~HudRecorder() override;

    const char* GetClassName() const override { return "HudRecorder"; }
    void Render(MenuRectStack* stack) override;

    Texture* texture = nullptr;
    Texture* textureFull = nullptr;
    Texture* textureEmpty = nullptr;
    Vector2 position;
    float percentage = 0.0f;
};

class HudImage : public HudItem
{
public:
    ~HudImage() override;
    const char* GetClassName() const override { return "HudImage"; }
    void Render(MenuRectStack* stack) override;

    // No constructor is declared, so a new image takes its whole state from these initialisers: a
    // unit area at the origin and no texture.
    FRect area{0.0f, 0.0f, 1.0f, 1.0f};
    Texture* backgroundTexture = nullptr;
    Color color;
};

class HudCrossHair : public HudItem
{
public:
    enum State
    {
        STATE_IDLE = 0,
        STATE_AIMING = 1,
        STATE_TARGETING = 2,
        STATE_GRABBED = 3,
    };
    static constexpr float SIZE = 30.0f;

    HudCrossHair();
    ~HudCrossHair() override;

    const char* GetClassName() const override { return "HudCrossHair"; }
    void Render(MenuRectStack* stack) override;
    void SetPosition(const Vector2& at) { position = at; }

    State state = STATE_IDLE;
    Vector2 position = Vector2(0.0f, 0.0f);
    Texture* textureIdle = nullptr;
    Texture* textureAiming = nullptr;
    Texture* textureTargeting = nullptr;
    Texture* textureGrabbed = nullptr;
    int ammoCount = 5;
    int currentAmmo = 5;
    // A float, unlike the two integer counts, so it can hold a fraction of a round.
    float regeneratedAmmo = 0.0f;
    Texture* ammoTexture = nullptr;
    // Asked while aiming: false halves the crosshair's alpha.
    static inline bool (*canWeaponFire)() = nullptr;

private:
    void RenderAmmo();
};

class HudCollectedSymbols : public HudItem
{
public:
    static constexpr int MAX_SYMBOLS = 10;
    static constexpr int SUCCESS_SOUND = 87;

    // State for one symbol of the row; each entry has its own timers and fader, so symbols can
    // animate independently.
    struct SymbolInfo
    {
        float timer[2] = {0.0f, 0.0f};
        float countdown = 0.0f;
        float random = 0.0f;
        Fader scale;
        Texture* texture = nullptr;
    };

    HudCollectedSymbols();

    const char* GetClassName() const override { return "HudCollectedSymbols"; }
    void Render(MenuRectStack* stack) override;
    void Update(float deltaTime) override;
    void OnLevelExit() override;

    void SetSymbolString(const String& symbolString, bool hideNext, bool withGrabber);
    void DestroySymbol();
    void Failure();
    void Success();

    String symbols;
    int currentSymbolCount = 0;
    // Four textures serve up to MAX_SYMBOLS symbols, so a texture index runs from 0 to 3 and is
    // not the symbol's position in the row.
    Texture* symbolTextures[4] = {};
    float alpha = 1.0f;
    float dropTimer = 0.0f;
    // Failure and success have separate flags; both start false, which is the state before any
    // outcome.
    bool hasFailed = false;
    float successDelayTimer = 0.0f;
    bool wasSuccess = false;
    float successTimer = 0.0f;
    bool hideNextSymbols = false;
    bool rippedWithGrabber = false;
    // Fixed storage: a position in the symbol string must be below MAX_SYMBOLS before it is used
    // as an index here.
    SymbolInfo symbolsInfo[MAX_SYMBOLS];
};

class HudSaveMessage : public HudItem
{
public:
    static constexpr int SAVING_TEXT = 10201;
    static constexpr int SAVED_TEXT = 10202;
    static constexpr float DISPLAY_TIME = 3.0f;
    // Must lie between 0 and DISPLAY_TIME for the display timer to pass it; 2 splits the 3 seconds
    // into parts of two and one.
    static constexpr float SAVED_AT = 2.0f;

    HudSaveMessage();
    ~HudSaveMessage() override;

    const char* GetClassName() const override { return "HudSaveMessage"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Render(MenuRectStack* stack) override;
    void Update(float deltaTime) override;
    // Clears the text alone; the timers and the background texture keep their values.
    void OnLevelExit() override { currentText = String(); }

    void StartDisplayMessage();

    Texture* backgroundTexture = nullptr;
    float displayTimer = 0.0f;
    float savingDoneEffectTimer = 0.0f;
    FRect textRect{0.0f, 0.0f, 800.0f, 600.0f};
    String currentText;
    Vector2 position = Vector2(809.0f, 504.0f);
};
