/*
 * Implements the concrete HUD elements: gauges for health and oxygen, a generic bar, the
 * recorder's tape, a plain image, the crosshair, the collected symbols and the saving message.
 * Callers push values or start events, Update moves timers and shown values toward their targets,
 * and Render draws from that state. The oxygen and recorder elements instead ask their game
 * singleton while rendering. Textures loaded in a constructor are released in the matching
 * destructor.
 */
#include "Game/HUD/HudItems.h"

#include "Game/HUD/Hud.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/Recorder.h"
#include "Game/Text/GameText.h"
#include "Library/Debug/Cheats.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/SerializeFinite.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Menu/MenuRectStack.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Text/TextManager.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float HUD_PI = 3.14159265f;
constexpr float HUD_DEG_TO_RAD = HUD_PI / 180.0f;
constexpr int HUD_ARC_SEGMENT_DEGREES = 10;
// The switch that draws the idle crosshair; off in the console build.
constexpr int CHEAT_SHOW_IDLE_CROSSHAIR = 61;

// Shared by the health and oxygen gauges, which skip only their drawing while this is true; their
// timers and values keep running.
bool HudPanelsHideGauges()
{
    Hud& hud = Hud::Instance();
    return hud.areCinematicBarsVisible || hud.IsPickupVisible();
}

// A pie slice of the texture over the square from `from` to `to` degrees
// (clockwise from the top), centred in the rectangle: the texture's disc
// as far as the arc reaches.
void DrawHudArc(MenuRectStack* stack, const FRect& screenRect, Texture* texture, const Color& color, float from,
             float to)
{
    if (to <= from)
        return;
    const Vector2 centre(screenRect.x + 0.5f * screenRect.width, screenRect.y + 0.5f * screenRect.height);
    const auto at = [&](float degrees, Vector2& point, Vector2& uv)
    {
        const float a = degrees * HUD_DEG_TO_RAD;
        // The same pair serves as texture coordinate and as position within the rectangle, so the
        // picture is cut and not distorted. 0 degrees gives (0.5, 0), the middle of the top edge,
        // and 90 degrees gives (1, 0.5), the right edge.
        uv = Vector2(0.5f + 0.5f * std::sin(a), 0.5f - 0.5f * std::cos(a));
        point = stack->Transform(Vector2(screenRect.x + uv.x * screenRect.width, screenRect.y + uv.y * screenRect.height));
    };
    const Color colors[3] = {color, color, color};
    // Each pass draws one triangle from the centre, and the last is cut off at `to`: 30 to 55
    // degrees gives slices of 10, 10 and 5. The outer edge is a row of straight chords.
    for (float a = from; a < to; a += static_cast<float>(HUD_ARC_SEGMENT_DEGREES))
    {
        Vector2 corners[3];
        Vector2 uvs[3];
        corners[0] = stack->Transform(centre);
        uvs[0] = Vector2(0.5f, 0.5f);
        at(a, corners[1], uvs[1]);
        at(std::min(to, a + static_cast<float>(HUD_ARC_SEGMENT_DEGREES)), corners[2], uvs[2]);
        Align2d::CorrectRatio(corners, 3);
        Render2d::Instance().RenderTriangle(corners, texture, colors, texture ? uvs : nullptr, true);
    }
}
} // namespace

// ---- Health display ------------------------------------------------------------------------------

HudPlayerStatus::HudPlayerStatus()
{
    backgroundTexture = LoadHudTexture("<CP>/Hud/Textures/hudPlayerStatus.tga");
    healthBar = LoadHudTexture("<CP>/Hud/Textures/hudHealthBar.tga");
    effectUnderlayTexture = LoadHudTexture("<CP>/Hud/Textures/hudPlayerStatus_glow_underlay.tga");
    effectOverlayTexture = LoadHudTexture("<CP>/Hud/Textures/hudPlayerStatus_glow_overlay.tga");
    for (int i = 0; i < GLOW_PARTICLES; ++i)
    {
        // Every particle gets a random angle on the circle plus a random shift of up to 10 degrees
        // either way; Render adds the two.
        effectValues[i][0] = Random::Unit() * 2.0f * HUD_PI;
        effectValues[i][1] = 0.2f * static_cast<float>(i);
        effectValues[i][2] = (Random::Unit() * 20.0f - 10.0f) * HUD_DEG_TO_RAD;
    }
}

HudPlayerStatus::~HudPlayerStatus()
{
    ReleaseHudTexture(backgroundTexture);
    ReleaseHudTexture(healthBar);
    ReleaseHudTexture(effectUnderlayTexture);
    ReleaseHudTexture(effectOverlayTexture);
}

void HudPlayerStatus::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("HudPlayerStatus", name);
    serializer->SectionEnd();
}

void HudPlayerStatus::ResetVisibleTimer(float seconds)
{
    // Taking the larger value means that a short request cannot cut off a longer one that is still
    // running.
    visibleTimer = std::max(visibleTimer, seconds);
}

void HudPlayerStatus::BarValueChanged(float value, bool animate)
{
    HudItem::BarValueChanged(value, animate);
    // barRealValue is the target and barValue what is drawn. With animate set, Update closes the
    // gap step by step; otherwise both match at once.
    barRealValue = std::clamp(value, 0.0f, 1.0f);
    if (!animate)
        barValue = barRealValue;
    ResetVisibleTimer();
}

void HudPlayerStatus::Update(float deltaTime)
{
    HudItem::Update(deltaTime);
    healthFullEffectTimer -= deltaTime;
    isLosingHealth = false;
    // barChangeValue is the time in seconds for a sweep from empty to full: at 2.0, a frame of
    // 0.02 s moves the bar by 0.01. Zero or less gives a step of 1, which reaches any target in
    // one Update.
    const float step = barChangeValue > 0.0f ? deltaTime / barChangeValue : 1.0f;
    if (barValue < barRealValue)
    {
        barValue = std::min(barRealValue, barValue + step);
        healthFullEffectTimer = 1.0f;
    }
    else if (barValue > barRealValue)
    {
        barValue = std::max(barRealValue, barValue - step);
        isLosingHealth = true;
    }
    // The exact comparison works because the timer is set to 1 right above whenever the bar rises,
    // and is otherwise counted down first. The glow thus grows only while health is being
    // refilled, and starts over at 0 after passing 1.
    if (healthFullEffectTimer == 1.0f && effectScale < 1.0f)
    {
        effectScale += deltaTime;
        if (effectScale > 1.0f)
            effectScale = 0.0f;
    }
    // This timer, and not the base class's fade, decides in the long run whether the gauge shows.
    // The opacity moves by 3 per second, so a full change takes about a third of a second.
    visibleTimer -= deltaTime;
    if (visibleTimer > 0.0f)
    {
        itemAlpha = std::min(1.0f, itemAlpha + 3.0f * deltaTime);
        isVisible = true;
    }
    else
    {
        itemAlpha = std::max(0.0f, itemAlpha - 3.0f * deltaTime);
        if (itemAlpha <= 0.0f)
            isVisible = false;
    }
}

void HudPlayerStatus::Render(MenuRectStack* stack)
{
    if (!isVisible || HudPanelsHideGauges())
        return;
    const FRect square(position.x, position.y, 128.0f, 128.0f);
    DrawRect(stack, square, backgroundTexture, Color(1.0f, 1.0f, 1.0f, itemAlpha));
    alignedRect = ScreenRect(stack, square);
    const Color glow(0.9725f, 0.196f, 0.0f, itemAlpha * effectScale);
    for (int i = 0; i < GLOW_PARTICLES; ++i)
    {
        const float angle = effectValues[i][0] + effectValues[i][2];
        // The 16 unit particles are centred on a circle of radius 56 around the middle of the 128
        // unit square. At angle 0 the top left corner is at (56, 0) within the square, so the
        // particle touches its top edge.
        const FRect particle(position.x + 64.0f + 56.0f * std::sin(angle) - 8.0f,
                             position.y + 64.0f - 56.0f * std::cos(angle) - 8.0f, 16.0f, 16.0f);
        DrawRect(stack, particle, effectUnderlayTexture, glow);
        DrawRect(stack, particle, effectOverlayTexture, glow);
    }
    Color bar(1.0f, 1.0f, 1.0f, itemAlpha);
    if (isLosingHealth)
    {
        const float pulse = 0.5f * (1.0f + std::sin(10.0f * TimeInfo::Instance().totalTime));
        bar.red += pulse * (1.0f - bar.red);
        bar.green += pulse * (1.0f - bar.green);
        bar.blue += pulse * (1.0f - bar.blue);
    }
    // The bar starts at 30 degrees and sweeps up to 300: half health ends at 180, the bottom, and
    // full health at 330, which leaves a gap of 60 degrees at the top.
    DrawHudArc(stack, alignedRect, healthBar, bar, 30.0f, 30.0f + 300.0f * barValue);
}

// ---- Percentage bar ------------------------------------------------------------------------------

HudPercentageBar::HudPercentageBar()
{
    alignment = Align2d::Specifier(Align2d::COORD_ALIGN_TOPLEFT_FIXED, Align2d::COORD_ALIGN_TOPLEFT_FIXED,
                                   Align2d::SIZE_FIXED, Align2d::SIZE_FIXED);
}

HudPercentageBar::~HudPercentageBar()
{
    // The constructor loads none of these textures; whoever assigns one hands over a reference,
    // which is dropped here.
    ReleaseHudTexture(backgroundTexture);
    ReleaseHudTexture(iconTexture);
    ReleaseHudTexture(barTexture);
    ReleaseHudTexture(backBarTexture);
}

void HudPercentageBar::Blink(bool on)
{
    shouldBlink = on;
    blinkTimer = 0.0f;
}

void HudPercentageBar::BarValueChanged(float value, bool animate)
{
    HudItem::BarValueChanged(value, animate);
    barRealValue = std::clamp(value, 0.0f, 1.0f);
    if (!animate)
        barValue = barRealValue;
    // The rectangle is refreshed here as well as in Update, so a bar that jumps to its value is
    // drawn correctly even before the next Update.
    actualBarRect = barRect;
    actualBarRect.width = std::floor(barRect.width * barValue);
}

void HudPercentageBar::Update(float deltaTime)
{
    HudItem::Update(deltaTime);
    if (shouldBlink && blinkTime > 0.0f)
    {
        // blinkTimer runs from 0 to 1 over blinkTime seconds and then stays at 1 until Blink
        // resets it. The exponent bends the pace of the wave: above 1 it starts slowly and speeds
        // up. The test for a positive blinkTime prevents a division by zero.
        blinkTimer = std::min(1.0f, blinkTimer + deltaTime / blinkTime);
        blinker = std::sin(std::pow(blinkTimer, blinkExponent) * blinkFactor);
    }
    const float step = barChangeValue > 0.0f ? deltaTime / barChangeValue : 1.0f;
    if (barValue < barRealValue)
        barValue = std::min(barRealValue, barValue + step);
    else
        barValue = std::max(barRealValue, barValue - step);
    actualBarRect = barRect;
    // The width is cut to whole units so that the bar's edge does not land between them: 101 units
    // at 0.5 give 50.
    actualBarRect.width = std::floor(barRect.width * barValue);
}

void HudPercentageBar::Render(MenuRectStack* stack)
{
    if (!isVisible)
        return;
    const Color color(1.0f, 1.0f, 1.0f, itemAlpha);
    if (backgroundTexture)
        DrawRect(stack, backgroundRect, backgroundTexture, color);
    if (iconTexture)
        DrawRect(stack, iconRect, iconTexture, color);
    if (backBarTexture)
        DrawRect(stack, barRect, backBarTexture, color);
    // The texture is cropped by the same share as the rectangle, so a shorter bar shows less of
    // the picture instead of squeezing it.
    if (barTexture)
        DrawRect(stack, actualBarRect, barTexture, color, FRect(0.0f, 0.0f, barValue, 1.0f));
}

// ---- Oxygen bottle -------------------------------------------------------------------------------

HudOxygenBottle::HudOxygenBottle()
{
    backgroundTexture = LoadHudTexture("<CP>/Hud/Textures/hudPlayerStatus_oxygen.tga");
    alphaMask = LoadHudTexture("<CP>/Hud/Textures/hudPlayerStatus_oxygen_insert_alpha.tga");
    isVisible = false;
}

HudOxygenBottle::~HudOxygenBottle()
{
    ReleaseHudTexture(backgroundTexture);
    ReleaseHudTexture(alphaMask);
}

float HudOxygenBottle::OxygenShare(int bottles, float fill)
{
    // The gauge is full at three bottles, and the fill belongs to the last one counted. Three
    // bottles with a fill of 0.5 give (3 - 1 + 0.5) / 3 = 0.83; no bottle and no fill give a
    // negative value, clamped to 0.
    return std::clamp((static_cast<float>(bottles) - 1.0f + fill) / 3.0f, 0.0f, 1.0f);
}

void HudOxygenBottle::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Oxygen Bottle Hud", name);
    Vector2 read = offset;
    serializer->Update("Position", &read);
    if (std::isfinite(read.x) && std::isfinite(read.y))
        offset = read;
    SerializeFinite(serializer, "Y Offset", offsetY);
    SerializeFinite(serializer, "Start Angle", oxygenStartAngle);
    SerializeFinite(serializer, "Border Angle", oxygenBorderAngle);
    SerializeFinite(serializer, "EndAngle", oxygenEndAngle);
    serializer->SectionEnd();
}

void HudOxygenBottle::Render(MenuRectStack* stack)
{
    if (!isVisible || HudPanelsHideGauges())
        return;
    // While the bottle is drawn it keeps the health gauge up as well, by renewing its timer in
    // every Render. A hidden gauge is brought in at full opacity, without a fade.
    if (HudPlayerStatus* health = Hud::Instance().GetHealthBar())
    {
        if (!health->isVisible)
            health->Fade(true, 0.0f);
        health->ResetVisibleTimer();
    }
    const FRect bottle(position.x, position.y + offsetY, 128.0f, 128.0f);
    DrawRect(stack, bottle, backgroundTexture, Color(1.0f, 1.0f, 1.0f, itemAlpha));
    const Oxygen& oxygen = Oxygen::Instance();
    const float share = OxygenShare(oxygen.GetNumberofBottles(), oxygen.currentBottleFillPercentage);
    // The start angle is negated but the sweep is the difference of the two settings: start 30 and
    // end 150 run from -30 to 90 degrees at full share. If the end is not above the start,
    // DrawHudArc draws nothing.
    const float from = -oxygenStartAngle;
    DrawHudArc(stack, ScreenRect(stack, bottle), alphaMask, Color(1.0f, 1.0f, 1.0f, itemAlpha), from,
            from + (oxygenEndAngle - oxygenStartAngle) * share);
}

// ---- Recorder ------------------------------------------------------------------------------------

HudRecorder::HudRecorder()
{
    textureFull = LoadHudTexture("<CP>/Hud/Textures/tape02.tga");
    textureEmpty = LoadHudTexture("<CP>/Hud/Textures/tape01.tga");
    // The place is 200 units in from the right edge of the window as it is at construction; it is
    // not recomputed here when the window changes size.
    position = Vector2(static_cast<float>(GraphicsManager::Instance().GetWindowWidth()) - 200.0f, 100.0f);
    isVisible = false;
}

HudRecorder::~HudRecorder()
{
    ReleaseHudTexture(texture);
    ReleaseHudTexture(textureFull);
    ReleaseHudTexture(textureEmpty);
}

void HudRecorder::Render(MenuRectStack* stack)
{
    if (!isVisible || textureFull == nullptr || textureEmpty == nullptr)
        return;
    percentage = Recorder::Instance().GetPercentageRecorded();
    const float width = static_cast<float>(textureFull->GetWidth());
    const float height = static_cast<float>(textureFull->GetHeight());
    // The width is a divisor below, so an empty texture has to be turned away first.
    if (width <= 0.0f)
        return;
    const float x = std::floor(position.x + 10.0f);
    const float y = std::floor(position.y - 6.0f);
    // The boundary runs from 5 to 60 units across the tape: half recorded gives 32.5. Limiting it
    // to the texture's width keeps the empty part from getting a negative width.
    const float split = std::min(width, 5.0f + 55.0f * std::clamp(percentage, 0.0f, 1.0f));
    const Color color(1.0f, 1.0f, 1.0f, itemAlpha);
    DrawRect(stack, FRect(x, y, split, height), textureFull, color, FRect(0.0f, 0.0f, split / width, 1.0f));
    // The second picture begins at the same place on the screen and in the texture where the first
    // one stops, so the two halves join into one tape.
    DrawRect(stack, FRect(x + split, y, width - split, height), textureEmpty, color,
             FRect(split / width, 0.0f, 1.0f - split / width, 1.0f));
}

// ---- Image ---------------------------------------------------------------------------------------

HudImage::~HudImage()
{
    ReleaseHudTexture(backgroundTexture);
}

void HudImage::Render(MenuRectStack*)
{
    if (!isVisible || backgroundTexture == nullptr)
        return;
    // The area goes to the renderer as it is, without the alignment or the stack. The opacity
    // comes from color and not from itemAlpha, so a fade shows only when it ends by clearing
    // isVisible.
    Render2d::Instance().RenderQuad(area, backgroundTexture, color, FRect(0.0f, 0.0f, 1.0f, 1.0f), true);
}

// ---- Crosshair -----------------------------------------------------------------------------------

HudCrossHair::HudCrossHair()
{
    // Each state holds a reference of its own even though the path is the same, so the destructor
    // has to release all four.
    textureIdle = LoadHudTexture("<CP>\\Hud\\Textures\\crosshair.tga");
    textureAiming = LoadHudTexture("<CP>\\Hud\\Textures\\crosshair.tga");
    textureTargeting = LoadHudTexture("<CP>\\Hud\\Textures\\crosshair.tga");
    textureGrabbed = LoadHudTexture("<CP>\\Hud\\Textures\\crosshair.tga");
    ammoTexture = LoadHudTexture("<PP>/Hud/Textures/charge_icon.tga");
}

HudCrossHair::~HudCrossHair()
{
    ReleaseHudTexture(textureIdle);
    ReleaseHudTexture(textureAiming);
    ReleaseHudTexture(textureTargeting);
    ReleaseHudTexture(textureGrabbed);
    ReleaseHudTexture(ammoTexture);
}

void HudCrossHair::Render(MenuRectStack* /*stack*/)
{
    if (!isVisible || MenuManager::Instance().IsMenuVisible())
        return;
    const FRect quad(position.x - 0.5f * SIZE, position.y - 0.5f * SIZE, SIZE, SIZE);
    Color grey(240, 240, 240);
    Texture* texture = nullptr;
    switch (state)
    {
    case STATE_IDLE:
        // Without the cheat the texture stays null and nothing is drawn in the idle state;
        // RenderAmmo skips that state too.
        if (Cheats::Instance().CheckCheat(CHEAT_SHOW_IDLE_CROSSHAIR))
            texture = textureIdle;
        grey.alpha = itemAlpha;
        break;
    case STATE_AIMING:
        texture = textureAiming;
        // The crosshair is dimmed to half while the weapon cannot fire. With no callback set the
        // weapon counts as able to fire.
        grey.alpha = canWeaponFire != nullptr && !canWeaponFire() ? 0.5f * itemAlpha : itemAlpha;
        break;
    case STATE_TARGETING:
        texture = textureTargeting;
        grey.alpha = itemAlpha;
        break;
    case STATE_GRABBED:
        // The alpha is left as the colour was constructed, so a fade does not dim the crosshair in
        // this state.
        texture = textureGrabbed;
        break;
    }
    // The player gives the position on the screen, where the pointer is: not in the HUD's layout.
    if (texture != nullptr)
        DrawRect(nullptr, quad, texture, grey);
    RenderAmmo();
}

void HudCrossHair::RenderAmmo()
{
    if (ammoTexture == nullptr || state == STATE_IDLE)
        return;
    const float share = std::clamp(regeneratedAmmo, 0.0f, 1.0f);
    // The charge icon starts at the crosshair's upper right corner and is uncovered from the left:
    // a share of 0.25 draws the first quarter of the texture, 4 units wide.
    const FRect icon(position.x + 0.5f * SIZE, position.y - 0.5f * SIZE, 16.0f * share, 16.0f);
    DrawRect(nullptr, icon, ammoTexture, Color(1.0f, 1.0f, 1.0f, itemAlpha), FRect(0.0f, 0.0f, share, 1.0f));
}

// ---- Collected symbols ---------------------------------------------------------------------------

HudCollectedSymbols::HudCollectedSymbols()
{
    // The pointers are copied without adding a reference here, so the Hud must have loaded its
    // symbol textures before this runs and must keep them as long as they are drawn.
    for (int i = 0; i < 4; ++i)
        symbolTextures[i] = Hud::Instance().symbolTextures[i];
}

void HudCollectedSymbols::SetSymbolString(const String& symbolString, bool hideNext, bool withGrabber)
{
    hideNextSymbols = hideNext;
    rippedWithGrabber = withGrabber;
    wasSuccess = false;
    hasFailed = false;
    dropTimer = 0.0f;
    successDelayTimer = 0.0f;
    successTimer = 0.0f;
    symbols = symbolString;
    currentSymbolCount = std::min(static_cast<int>(symbolString.Length()), MAX_SYMBOLS);
    alpha = 1.0f;
    for (int i = 0; i < currentSymbolCount; ++i)
    {
        SymbolInfo& info = symbolsInfo[i];
        // Random starting times put the symbols out of step, so they do not wobble as one block.
        info.timer[0] = Random::Unit() * 30.0f;
        info.timer[1] = Random::Unit() * 30.0f;
        info.random = Random::Unit() * 0.3f;
        info.countdown = 0.0f;
        // The last symbol is the current one and grows to 1.6, while the others settle at 1.0.
        info.scale.FadeTo(i == currentSymbolCount - 1 ? 1.6f : 1.0f, 0.2f);
        // Letters a to d select textures 0 to 3. Any other letter gets none: Render skips it, but
        // its cell stays empty in the row.
        const int letter = symbolString.c_str()[i] - 'a';
        info.texture = letter >= 0 && letter < 4 ? symbolTextures[letter] : nullptr;
    }
}

void HudCollectedSymbols::DestroySymbol()
{
    if (currentSymbolCount <= 0)
        return;
    // Only the count drops; the string keeps its length. The row therefore does not shift, and the
    // removed symbol stays visible for the 0.3 s of its countdown while the one before it becomes
    // the enlarged one.
    --currentSymbolCount;
    symbolsInfo[currentSymbolCount].scale.FadeTo(0.8f, 0.1f);
    symbolsInfo[currentSymbolCount].countdown = 0.3f;
    if (currentSymbolCount > 0)
        symbolsInfo[currentSymbolCount - 1].scale.FadeTo(1.6f, 0.1f);
}

void HudCollectedSymbols::Failure()
{
    hasFailed = true;
    dropTimer = 0.0f;
}

void HudCollectedSymbols::Success()
{
    // This only starts the delay. Update sets wasSuccess when it has run out, and the blinking and
    // shrinking begin then.
    successDelayTimer = 0.3f;
    successTimer = 0.0f;
}

void HudCollectedSymbols::Update(float deltaTime)
{
    HudItem::Update(deltaTime);
    // The symbols run on TimeInfo's frame time, while the fade in the base class uses the
    // argument; the two need not be equal.
    const float dt = TimeInfo::Instance().deltaTime;
    const int shown = std::min(static_cast<int>(symbols.Length()), MAX_SYMBOLS);
    for (int i = 0; i < shown; ++i)
    {
        SymbolInfo& info = symbolsInfo[i];
        info.timer[0] += dt;
        info.timer[1] += dt;
        if (info.countdown > 0.0f)
            info.countdown -= dt;
        info.scale.Update(dt);
    }
    if (hasFailed)
        dropTimer += dt;
    if (successDelayTimer > 0.0f)
    {
        successDelayTimer -= dt;
        // This is reached once per Success call, as the enclosing test fails after the timer has
        // passed 0. Without a player or sound controller only the sound is left out.
        if (successDelayTimer <= 0.0f)
        {
            wasSuccess = true;
            if (Player* player = Player::singletonPointer; player && player->soundController)
                player->soundController->PlaySoundWithoutControl(SUCCESS_SOUND, player->GetPosition(), 1.0f, false);
            for (int i = 0; i < shown; ++i)
            {
                symbolsInfo[i].scale.FadeTo(0.0f, 0.3f);
                symbolsInfo[i].countdown = 0.3f;
            }
        }
    }
    if (wasSuccess)
        successTimer += dt;
}

void HudCollectedSymbols::Render(MenuRectStack* stack)
{
    if (!isVisible)
        return;
    const int shown = std::min(static_cast<int>(symbols.Length()), MAX_SYMBOLS);
    const float cell = 100.0f;
    // The row is centred on 512 by the full string: three symbols start at 512 - 150 = 362. A
    // symbol of 64 units sits 18 units into its 100 unit cell, and a scaled one grows around the
    // same centre.
    const float left = 512.0f - 0.5f * cell * static_cast<float>(shown);
    for (int i = 0; i < shown; ++i)
    {
        const SymbolInfo& info = symbolsInfo[i];
        // Symbols past the current count are drawn only while their countdown runs.
        if (info.texture == nullptr || (i >= currentSymbolCount && info.countdown <= 0.0f))
            continue;
        // Of the symbols still standing only the last is shown; those being removed have a higher
        // index and pass this test.
        if (hideNextSymbols && i < currentSymbolCount - 1)
            continue;
        const float size = 64.0f * info.scale.GetValue();
        const float wobbleX = 3.0f * std::sin(info.timer[0] * 3.0f);
        // After a failure the symbols fall with growing speed: 100 units after half a second, 400
        // after one.
        const float wobbleY = 3.0f * std::cos(info.timer[1] * 2.0f) + (hasFailed ? 400.0f * dropTimer * dropTimer : 0.0f);
        float a = alpha * itemAlpha;
        if (wasSuccess)
            a *= 0.5f + 0.5f * std::cos(successTimer * 40.0f);
        const FRect quad(left + cell * static_cast<float>(i) + 0.5f * (cell - size) + wobbleX,
                         288.0f - 0.5f * size + wobbleY, size, size);
        DrawRect(stack, quad, info.texture, Color(1.0f, 1.0f, 1.0f, a));
    }
}

void HudCollectedSymbols::OnLevelExit()
{
    currentSymbolCount = 0;
    symbols = String();
    // Clears scales, countdowns and the texture of each slot, so nothing of the old row shows up
    // in the next level. The symbolTextures pointers stay, and SetSymbolString can fill the slots
    // again.
    for (SymbolInfo& info : symbolsInfo)
        info = SymbolInfo();
    hasFailed = wasSuccess = hideNextSymbols = rippedWithGrabber = false;
    dropTimer = successDelayTimer = successTimer = 0.0f;
}

// ---- Saving indicator ----------------------------------------------------------------------------

HudSaveMessage::HudSaveMessage()
{
    backgroundTexture = LoadHudTexture("<CP>/Hud/Textures/hudSavingBackground.tga");
}

HudSaveMessage::~HudSaveMessage()
{
    ReleaseHudTexture(backgroundTexture);
}

void HudSaveMessage::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("HudSaveMessage", name);
    Vector2 read = position;
    serializer->Update("Position", &read);
    if (std::isfinite(read.x) && std::isfinite(read.y))
        position = read;
    serializer->SectionEnd();
}

void HudSaveMessage::StartDisplayMessage()
{
    isVisible = true;
    // A call during a running message starts it over. The opacity is left alone, so a message
    // already on screen does not flicker.
    displayTimer = DISPLAY_TIME;
    currentText = String(TextManager::Instance().GetText(SAVING_TEXT, 0));
}

void HudSaveMessage::Update(float deltaTime)
{
    // Compares the timer before and after the step, so the text changes in the one Update that
    // passes SAVED_AT, however long the frame is. The base Update is not called, which leaves the
    // message to this timer instead of Fade's flags.
    if (displayTimer > SAVED_AT && displayTimer - deltaTime <= SAVED_AT)
    {
        currentText = String(TextManager::Instance().GetText(SAVED_TEXT, 0));
        savingDoneEffectTimer = 1.0f;
    }
    displayTimer -= deltaTime;
    savingDoneEffectTimer = std::max(0.0f, savingDoneEffectTimer - deltaTime);
    // The opacity moves by 4 per second, so the message takes a quarter of a second to appear and,
    // once the timer has run out, as long to vanish.
    if (displayTimer > 0.0f)
        itemAlpha = std::min(1.0f, itemAlpha + 4.0f * deltaTime);
    else if (isVisible)
    {
        itemAlpha = std::max(0.0f, itemAlpha - 4.0f * deltaTime);
        if (itemAlpha <= 0.0f)
            isVisible = false;
    }
}

void HudSaveMessage::Render(MenuRectStack* stack)
{
    if (!isVisible)
        return;
    const FRect background(position.x - 15.0f, position.y - 15.0f, 288.0f, 36.0f);
    DrawRect(stack, background, backgroundTexture, Color(1.0f, 1.0f, 1.0f, itemAlpha));
    TextDisplay& text = TextDisplay::Instance();
    text.PushStyle();
    text.SetFont("normal");
    Color color = GameText::Instance().infoColor;
    // The highlight: the text brightens toward white while the effect runs.
    const float glow = savingDoneEffectTimer;
    // Each channel covers the share `glow` of its distance to white: a red of 0.6 becomes 0.8 at a
    // glow of 0.5. As the effect falls to 0 the text returns to its own colour.
    color.red += glow * (1.0f - color.red);
    color.green += glow * (1.0f - color.green);
    color.blue += glow * (1.0f - color.blue);
    color.alpha = itemAlpha;
    text.fontStyle.textColor[0] = color;
    text.fontStyle.textColor[1] = color;
    text.fontStyle.hasGradient = false;
    // Converting a unit square yields the size of one reference unit under the current alignment,
    // so the text scales along with the background: a unit width of 1.2 gives a scale of 1.02.
    const FRect unit = Align2d::ConvertRect(FRect(0.0f, 0.0f, 1.0f, 1.0f), alignment);
    text.fontStyle.scaleX = 0.85f * unit.width;
    text.fontStyle.scaleY = 0.85f * unit.height;
    text.Draw(currentText.c_str(), ScreenRect(stack, FRect(position.x, position.y - 12.0f, 288.0f, 36.0f)));
    text.PopStyle();
}
