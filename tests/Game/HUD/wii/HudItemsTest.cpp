// The HUD items: fades, layers, the gesture animation, the saving indicator
// and the health display's visible time.

#include "tests/Game/HUD/wii/HudFixture.h"

#include "Game/Player/Recorder.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Menu/MenuRectStack.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// A plain item to fade.
class PlainItem : public HudItem
{
public:
    // Draws nothing, since the tests using it look only at the visibility, alpha and layer that
    // the item keeps for itself.
    void Render(MenuRectStack*) override {}
};

// The two directions differ at zero seconds: a fade-in is opaque inside the call, while a fade-out
// leaves the item visible until an update has run. A negative time picks the default of 0.3 s, so
// 0.15 s gives alpha 0.5, and a fade-out is still visible after 0.29 s and gone after 0.31 s.
TEST(HudItemTest, FadesTakeTheirTimeAndZeroActsAtOnce)
{
    PlainItem item;
    item.Fade(true, 0.0f);
    EXPECT_TRUE(item.isVisible);
    EXPECT_FLOAT_EQ(item.itemAlpha, 1.0f) << "opaque in the same call";
    item.Fade(false, 0.0f);
    EXPECT_TRUE(item.isVisible);
    item.Update(0.01f);
    EXPECT_FALSE(item.isVisible) << "hidden on the next update";

    item.Fade(true, -1.0f);
    item.Update(0.15f);
    EXPECT_NEAR(item.itemAlpha, 0.5f, 1e-5f) << "the default fade takes 0.3 s";
    item.Update(0.15f);
    EXPECT_NEAR(item.itemAlpha, 1.0f, 1e-5f);
    item.Fade(false, -1.0f);
    item.Update(0.29f);
    EXPECT_TRUE(item.isVisible);
    item.Update(0.02f);
    EXPECT_FALSE(item.isVisible);
}

TEST(HudItemTest, ARepeatedFadeRequestKeepsTheRunningFadeAndLayersStayAboveZero)
{
    PlainItem item;
    item.Fade(true, 1.0f);
    item.Update(0.5f);
    // A fade-in of zero seconds would make the item opaque inside the call, so an alpha that still
    // reads 0.5 proves that the request was dropped and the running fade of one second kept.
    item.Fade(true, 0.0f);
    EXPECT_NEAR(item.itemAlpha, 0.5f, 1e-5f) << "a fade-in while fading in is ignored";
    // Zero and negative layers both end up as 1, the lowest layer; a layer above that, such as 15
    // below, is taken as it is.
    for (const int layer : {0, -3})
    {
        item.SetRenderLayer(layer);
        EXPECT_EQ(item.renderLayer, 1) << layer;
    }
    item.SetRenderLayer(15);
    EXPECT_EQ(item.renderLayer, 15);
}

class HudItemsTest : public HudFixture
{
protected:
    void TearDown() override
    {
        // The step lists belong to the HUD singleton, which outlives the test. Without this the
        // steps set up by one test would still be there for the next.
        for (GestureConfig& config : hud.gestureConfig)
            config.steps.clear();
        HudFixture::TearDown();
    }
    // Replaces the whole list for the type. The tests call it before they start a gesture of that
    // type.
    void Steps(GestureTypes type, const std::vector<GestureStep>& steps) { hud.gestureConfig[type].steps = steps; }
    // What the item shows: "image", "blank" or "none".
    static std::string Shown(const HudGesture& gesture)
    {
        // No current step means that the gesture has nothing to show, which is a different answer
        // from a blank step, where a step is running but has no picture.
        const GestureStep* step = gesture.GetCurrentStep();
        if (step == nullptr)
            return "none";
        // The third answer exists only to make a failure readable: if a dummy ever became the
        // current step, the word would turn up in the list of what was seen and break the
        // comparison.
        return step->type == GestureStep::TYPE_IMAGE ? "image" : step->type == GestureStep::TYPE_BLANK ? "blank"
                                                                                                       : "dummy";
    }
};

// The dummy between the image and the blank must be skipped without taking time, so a cycle lasts
// 0.5 + 0.25 = 0.75 s. The image starts at 0, 0.75 and 1.5 s and the blank at 0.5 and 1.25 s,
// which makes five entries in 1.6 s.
TEST_F(HudItemsTest, AGestureCyclesItsStepsAndNeverShowsADummy)
{
    GestureStep image;
    image.type = GestureStep::TYPE_IMAGE;
    image.time = 0.5f;
    GestureStep dummy;
    dummy.type = GestureStep::TYPE_DUMMY;
    GestureStep blank;
    blank.type = GestureStep::TYPE_BLANK;
    blank.time = 0.25f;
    Steps(GESTURETYPE_WIGGLE, {image, dummy, blank});
    HudGesture& gesture = *hud.gestureRightSide;
    gesture.Init(nullptr, GESTURETYPE_WIGGLE);
    std::vector<std::string> seen;
    for (int frame = 0; frame < 32; ++frame) // 1.6 s
    {
        const std::string now = Shown(gesture);
        // Only changes are recorded, so the list gives the order of the steps and not the number
        // of frames each one lasted.
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
        // The update comes after the look, so the first entry is the state straight after Init and
        // the last look is at 1.55 s, just inside the third image.
        gesture.Update(0.05f);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"image", "blank", "image", "blank", "image"}));
}

// With no step that can be shown, the search for the next one has to end by itself instead of
// going round the list for ever. The gesture is tried alone first and then through the HUD, with
// an update and a drawing.
TEST_F(HudItemsTest, AGestureOfDummiesOnlyShowsNothingAndStops)
{
    GestureStep dummy;
    dummy.type = GestureStep::TYPE_DUMMY;
    Steps(GESTURETYPE_RIP, {dummy, dummy});
    HudGesture& gesture = *hud.gestureLeftSide;
    gesture.Init(nullptr, GESTURETYPE_RIP);
    EXPECT_EQ(Shown(gesture), "none");
    gesture.Update(1.0f);
    EXPECT_EQ(Shown(gesture), "none");
    hud.ShowGesture(GESTURETYPE_RIP, false);
    Frame();
    EXPECT_EQ(Shown(gesture), "none");
}

// Each frame's time is added to the phase the message is in after its update, and the three sums
// are compared with 1 s, 2 s and 0.25 s. A phase can be off by one frame because it may end
// between two looks, hence the tolerance of dt.
TEST_F(HudItemsTest, TheSavingIndicatorShowsSavingThenSavedThenFades)
{
    hud.CreateItem(Hud::HUD_SAVE_MESSAGE, nullptr);
    HudSaveMessage& message = *hud.saveMessage;
    hud.DisplaySaveMessage();
    const float dt = 0.05f;
    float saving = 0.0f, saved = 0.0f, fading = 0.0f;
    // The limit of 100 frames is 5 s, well over the 3.25 s expected, so a message that never goes
    // away fails the checks below instead of hanging the test.
    for (int frame = 0; frame < 100 && message.isVisible; ++frame)
    {
        message.Update(dt);
        // The frame in which the message disappears belongs to no phase and is not counted.
        if (!message.isVisible)
            break;
        // A timer that has run out means fading, whatever the text says. It has to be asked first,
        // because the text may still read as it did before the fade.
        if (message.displayTimer <= 0.0f)
            fading += dt;
        else if (message.currentText == "Saving")
            saving += dt;
        else if (message.currentText == "Saved")
            saved += dt;
    }
    EXPECT_NEAR(saving, 1.0f, dt + 1e-4f);
    EXPECT_NEAR(saved, 2.0f, dt + 1e-4f);
    EXPECT_NEAR(fading, 0.25f, dt + 1e-4f);
    EXPECT_FALSE(message.isVisible);
}

// Renewing the visible time may lengthen it but not cut it short. Both orders of the default and
// the 2 s renewal must therefore leave 2 s.
TEST_F(HudItemsTest, TheHealthDisplayKeepsTheLongerOfTwoRenewals)
{
    hud.CreateItem(Hud::HUD_HEALTH_AND_CHARGE, nullptr);
    HudPlayerStatus& health = *hud.GetHealthBar();
    for (const bool defaultFirst : {true, false})
    {
        // Cleared for each order, or the second round would start with the 2 s of the first and
        // pass without proving anything.
        health.visibleTimer = 0.0f;
        if (defaultFirst)
        {
            health.ResetVisibleTimer();
            health.ResetVisibleTimer(2.0f);
        }
        else
        {
            health.ResetVisibleTimer(2.0f);
            health.ResetVisibleTimer();
        }
        EXPECT_FLOAT_EQ(health.visibleTimer, 2.0f) << defaultFirst;
    }
    health.BarValueChanged(1.5f, false);
    EXPECT_FLOAT_EQ(health.barValue, 1.0f) << "clamped";
    // The animated change moves the bar toward its new value at one full bar a second: from 1.0
    // toward 0.5 it has reached 0.75 after 0.25 s. The target lies below the bar, so it counts as
    // losing health.
    health.BarValueChanged(0.5f, true);
    health.Update(0.25f);
    EXPECT_FLOAT_EQ(health.barValue, 0.75f) << "animated over a second a full bar";
    EXPECT_TRUE(health.isLosingHealth);
    EXPECT_TRUE(health.isVisible);
}

// A change shows the health display for 0.25 s; it fades in and out at 3 a
// second, and a rising bar makes the glow grow by the frame time.
TEST_F(HudItemsTest, TheHealthDisplayShowsAQuarterSecondAndFadesAtThreeASecond)
{
    // The item is put into a known hidden state first, with no time left and alpha zero, so that
    // the change below is the only thing that can bring it up.
    hud.CreateItem(Hud::HUD_HEALTH_AND_CHARGE, nullptr);
    HudPlayerStatus& health = *hud.GetHealthBar();
    health.visibleTimer = 0.0f;
    health.itemAlpha = 0.0f;
    health.isVisible = false;
    health.BarValueChanged(0.5f, false);
    EXPECT_FLOAT_EQ(health.visibleTimer, 0.25f);
    // Each update of 0.1 s moves the alpha by 0.3. The 0.25 s run out during the third update, so
    // the alpha rises to 0.3 and 0.6, turns back to 0.3 and reaches 0 in the fourth, where the
    // item also becomes invisible. It never gets fully opaque.
    const float alphas[] = {0.3f, 0.6f, 0.3f, 0.0f};
    const bool visible[] = {true, true, true, false};
    for (size_t i = 0; i < std::size(alphas); ++i)
    {
        health.Update(0.1f);
        EXPECT_NEAR(health.itemAlpha, alphas[i], 1e-5f) << i;
        EXPECT_EQ(health.isVisible, visible[i]) << i;
    }

    // The bar stands at 0.5 from the change above and now rises toward 1.0, reaching 0.75 after
    // 0.25 s. The glow's scale starts from zero here, so its new value is exactly the time that
    // passed.
    health.effectScale = 0.0f;
    health.BarValueChanged(1.0f, true);
    health.Update(0.25f);
    EXPECT_FLOAT_EQ(health.barValue, 0.75f);
    EXPECT_FLOAT_EQ(health.healthFullEffectTimer, 1.0f);
    EXPECT_FLOAT_EQ(health.effectScale, 0.25f);
    EXPECT_FALSE(health.isLosingHealth);
}

// The symbols swell in over 0.2 s (the last one to 1.6), a destroyed one
// shrinks to 0.8 in 0.1 s, and 0.3 s after a success all fade out in 0.3 s.
TEST_F(HudItemsTest, TheCollectedSymbolsSwellShrinkAndFadeOnTime)
{
    // The frame time is shared by the whole program, so the old value is kept and put back at the
    // end of the test.
    TimeInfo& time = TimeInfo::Instance();
    const float keptDelta = time.deltaTime;
    HudCollectedSymbols symbols;
    // Rounding to three decimals removes the error that builds up over the steps, so whole vectors
    // can be compared with plain equality against literals such as 0.8f.
    auto scales = [&symbols]()
    {
        std::vector<float> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(std::round(symbols.symbolsInfo[i].scale.GetValue() * 1000.0f) / 1000.0f);
        return out;
    };
    // Sets the global frame time and the argument to the same value, so the symbols see one
    // consistent step whichever of the two a part of them reads.
    auto step = [&](float dt)
    {
        time.deltaTime = dt;
        symbols.Update(dt);
    };
    symbols.SetSymbolString("abc", false, false);
    EXPECT_EQ(symbols.currentSymbolCount, 3);
    // The starting values of the two wobble timers are not assumed; only their growth by the frame
    // time is checked.
    const float wobble[2] = {symbols.symbolsInfo[1].timer[0], symbols.symbolsInfo[1].timer[1]};
    step(0.1f);
    EXPECT_FLOAT_EQ(symbols.symbolsInfo[1].timer[0], wobble[0] + 0.1f) << "the wobble runs with the frame";
    EXPECT_FLOAT_EQ(symbols.symbolsInfo[1].timer[1], wobble[1] + 0.1f);
    // Halfway through the 0.2 s each symbol has half of its final size: 0.5 of 1.0 for the first
    // two and 0.8 of 1.6 for the last.
    EXPECT_EQ(scales(), (std::vector<float>{0.5f, 0.5f, 0.8f}));
    step(0.1f);
    EXPECT_EQ(scales(), (std::vector<float>{1.0f, 1.0f, 1.6f}));

    // Destroying takes the last symbol off the count, but its entry goes on being animated. The
    // one before it becomes the last and grows from 1.0 to 1.6 while the destroyed one shrinks
    // from 1.6 to 0.8, so after 0.05 of the 0.1 s they stand at 1.3 and 1.2.
    symbols.DestroySymbol();
    EXPECT_EQ(symbols.currentSymbolCount, 2);
    EXPECT_FLOAT_EQ(symbols.symbolsInfo[2].countdown, 0.3f);
    step(0.05f);
    EXPECT_EQ(scales(), (std::vector<float>{1.0f, 1.3f, 1.2f}));
    step(0.05f);
    EXPECT_EQ(scales(), (std::vector<float>{1.0f, 1.6f, 0.8f}));

    // For 0.3 s after the success the sizes are held and the flag stays false. Then the fade
    // starts from whatever size each entry has, the destroyed one included: 1.0, 1.6 and 0.8
    // become 0.5, 0.8 and 0.4 at half time.
    symbols.Success();
    step(0.15f);
    EXPECT_FALSE(symbols.wasSuccess);
    step(0.15f);
    EXPECT_TRUE(symbols.wasSuccess) << "0.3 s after the success";
    EXPECT_FLOAT_EQ(symbols.symbolsInfo[0].countdown, 0.3f);
    step(0.15f);
    EXPECT_EQ(scales(), (std::vector<float>{0.5f, 0.8f, 0.4f}));
    step(0.15f);
    EXPECT_EQ(scales(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    time.deltaTime = keptDelta;
}

// The quads drawn with one texture since the last look.
std::vector<Render2d::Quad> QuadsOf(const std::vector<Render2d::Quad>& quads, const Texture* texture)
{
    // Textures are told apart by address, not by name, and the quads keep the order in which they
    // were drawn.
    std::vector<Render2d::Quad> out;
    for (const Render2d::Quad& quad : quads)
        if (quad.texture == texture)
            out.push_back(quad);
    return out;
}

// Each state draws its own picture of the crosshair in grey 240 at its own
// alpha, halved while the weapon cannot fire; the charge beside it is as
// wide as the share regenerated. Idle draws neither.
TEST_F(HudItemsTest, TheCrosshairDrawsEachStatesPictureAtItsAlphaWithTheChargeBeside)
{
    // Static so that the lambda below can read it without a capture; only a lambda without
    // captures converts to the plain function pointer the crosshair takes.
    static bool canFire = true;
    HudCrossHair crossHair;
    Texture idle("idle", 8, 8), aiming("aiming", 8, 8), targeting("targeting", 8, 8), grabbed("grabbed", 8, 8),
        charge("charge", 8, 8);
    // The crosshair's own pointers are kept and put back at the end. The local textures are
    // declared after the crosshair and so are destroyed before it, and it must not be left
    // pointing at them.
    Texture* const loaded[5] = {crossHair.textureIdle, crossHair.textureAiming, crossHair.textureTargeting,
                                crossHair.textureGrabbed, crossHair.ammoTexture};
    crossHair.textureIdle = &idle;
    crossHair.textureAiming = &aiming;
    crossHair.textureTargeting = &targeting;
    crossHair.textureGrabbed = &grabbed;
    crossHair.ammoTexture = &charge;
    crossHair.isVisible = true;
    crossHair.itemAlpha = 0.8f;
    crossHair.SetPosition(Vector2(300.0f, 200.0f));
    struct Case
    {
        HudCrossHair::State state;
        bool (*fire)();
        bool firing;
        const Texture* drawn;
        float alpha;
    };
    const auto ask = []() { return canFire; };
    // Only aiming is dimmed by a weapon that cannot fire, from 0.8 to 0.4. With no function to
    // ask, the weapon counts as able to fire. Targeting keeps the item's alpha, and grabbed is
    // drawn at 1.0 whatever that alpha is.
    const Case cases[] = {
        {HudCrossHair::STATE_IDLE, ask, true, nullptr, 0.0f},
        {HudCrossHair::STATE_AIMING, ask, true, &aiming, 0.8f},
        {HudCrossHair::STATE_AIMING, ask, false, &aiming, 0.4f},
        {HudCrossHair::STATE_AIMING, nullptr, false, &aiming, 0.8f},
        {HudCrossHair::STATE_TARGETING, ask, false, &targeting, 0.8f},
        {HudCrossHair::STATE_GRABBED, ask, false, &grabbed, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.state) + (c.firing ? " firing" : " not firing"));
        crossHair.state = c.state;
        HudCrossHair::canWeaponFire = c.fire;
        canFire = c.firing;
        crossHair.regeneratedAmmo = 0.25f;
        // Taking the quads also empties the list, so what is taken after the drawing comes from
        // this drawing alone.
        Render2d::Instance().TakeQuads();
        crossHair.Render(nullptr);
        const std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
        // All four pictures are looked for in each case, so drawing the right one together with
        // another one fails too.
        for (const Texture* other : {&idle, &aiming, &targeting, &grabbed})
        {
            const size_t drawn = QuadsOf(quads, other).size();
            EXPECT_EQ(drawn, other == c.drawn ? 1u : 0u) << other->GetName();
        }
        const std::vector<Render2d::Quad> charges = QuadsOf(quads, &charge);
        if (c.drawn == nullptr)
        {
            EXPECT_TRUE(charges.empty());
            continue;
        }
        const std::vector<Render2d::Quad> shown = QuadsOf(quads, c.drawn);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_FLOAT_EQ(shown[0].color.red, 240.0f / 255.0f);
        EXPECT_FLOAT_EQ(shown[0].color.alpha, c.alpha);
        // The 30 x 30 picture is centred on the position: 300 - 15 = 285 and 200 - 15 = 185, then
        // corrected for the screen's ratio.
        const FRect quad = Align2d::CorrectRatio(FRect(285.0f, 185.0f, 30.0f, 30.0f));
        EXPECT_NEAR(shown[0].rect.x, quad.x, 1e-3f);
        EXPECT_NEAR(shown[0].rect.y, quad.y, 1e-3f);
        ASSERT_EQ(charges.size(), 1u);
        // The charge starts at the right edge of the picture, 285 + 30 = 315, and is 0.25 x 16 = 4
        // wide at full height. It keeps the item's alpha of 0.8 even where the crosshair itself is
        // drawn at 0.4 or 1.0.
        const FRect icon = Align2d::CorrectRatio(FRect(315.0f, 185.0f, 4.0f, 16.0f));
        EXPECT_NEAR(charges[0].rect.x, icon.x, 1e-3f);
        EXPECT_NEAR(charges[0].rect.width, icon.width, 1e-3f) << "a quarter of 16";
        EXPECT_NEAR(charges[0].rect.height, icon.height, 1e-3f);
        EXPECT_FLOAT_EQ(charges[0].color.alpha, 0.8f);
    }
    crossHair.state = HudCrossHair::STATE_AIMING;
    crossHair.regeneratedAmmo = 1.5f; // a full charge and no more
    Render2d::Instance().TakeQuads();
    crossHair.Render(nullptr);
    const std::vector<Render2d::Quad> full = QuadsOf(Render2d::Instance().TakeQuads(), &charge);
    ASSERT_EQ(full.size(), 1u);
    // A share of 1.5 would be 24 wide; the width has to stop at 16.
    EXPECT_NEAR(full[0].rect.width, Align2d::CorrectRatio(FRect(0.0f, 0.0f, 16.0f, 16.0f)).width, 1e-3f);
    // The function pointer is shared by all crosshairs, so it is cleared, or crosshairs in later
    // tests would go on asking this test's lambda.
    HudCrossHair::canWeaponFire = nullptr;
    crossHair.textureIdle = loaded[0];
    crossHair.textureAiming = loaded[1];
    crossHair.textureTargeting = loaded[2];
    crossHair.textureGrabbed = loaded[3];
    crossHair.ammoTexture = loaded[4];
}

// The face in white at the item's alpha, the ten glow quads in orange at the
// alpha times the glow's scale; nothing while the cinematic bars are up.
TEST_F(HudItemsTest, TheHealthDisplayDrawsItsFaceAndOrangeGlowUnlessTheBarsAreUp)
{
    hud.CreateItem(Hud::HUD_HEALTH_AND_CHARGE, nullptr);
    HudPlayerStatus& health = *hud.GetHealthBar();
    // Each glow particle has three numbers: a random-looking start angle within one full turn, a
    // value that grows by 0.2 with each particle, and a jitter in radians. The small extra on the
    // jitter's bounds allows for rounding in the conversion from degrees.
    for (int i = 0; i < HudPlayerStatus::GLOW_PARTICLES; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_GE(health.effectValues[i][0], 0.0f);
        EXPECT_LT(health.effectValues[i][0], 2.0f * 3.1415927f);
        EXPECT_FLOAT_EQ(health.effectValues[i][1], 0.2f * static_cast<float>(i));
        EXPECT_GE(health.effectValues[i][2], -10.0f * 3.1415927f / 180.0f - 1e-6f) << "jitter of 10 degrees at most";
        EXPECT_LE(health.effectValues[i][2], 10.0f * 3.1415927f / 180.0f + 1e-6f);
    }
    Texture face("face", 8, 8), under("under", 8, 8), over("over", 8, 8);
    Texture* const loaded[3] = {health.backgroundTexture, health.effectUnderlayTexture, health.effectOverlayTexture};
    health.backgroundTexture = &face;
    health.effectUnderlayTexture = &under;
    health.effectOverlayTexture = &over;
    health.isVisible = true;
    health.itemAlpha = 0.8f;
    health.effectScale = 0.5f;
    MenuRectStack stack;
    Render2d::Instance().TakeQuads();
    health.Render(&stack);
    std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
    const std::vector<Render2d::Quad> faces = QuadsOf(quads, &face);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_FLOAT_EQ(faces[0].color.red, 1.0f);
    EXPECT_FLOAT_EQ(faces[0].color.blue, 1.0f);
    EXPECT_FLOAT_EQ(faces[0].color.alpha, 0.8f);
    // Both glow textures are drawn once for each particle, all in the same colour, at 0.8 x 0.5 =
    // 0.4 alpha.
    for (const Texture* glow : {&under, &over})
    {
        const std::vector<Render2d::Quad> glows = QuadsOf(quads, glow);
        ASSERT_EQ(glows.size(), static_cast<size_t>(HudPlayerStatus::GLOW_PARTICLES));
        for (const Render2d::Quad& quad : glows)
        {
            EXPECT_FLOAT_EQ(quad.color.red, 0.9725f);
            EXPECT_FLOAT_EQ(quad.color.green, 0.196f);
            EXPECT_FLOAT_EQ(quad.color.blue, 0.0f);
            EXPECT_FLOAT_EQ(quad.color.alpha, 0.4f);
        }
    }
    // Set directly, without a fade, because the drawing goes by this flag. The item is still
    // visible at alpha 0.8, so the flag alone must keep the face away.
    hud.areCinematicBarsVisible = true;
    health.Render(&stack);
    EXPECT_TRUE(QuadsOf(Render2d::Instance().TakeQuads(), &face).empty());
    hud.areCinematicBarsVisible = false;
    health.backgroundTexture = loaded[0];
    health.effectUnderlayTexture = loaded[1];
    health.effectOverlayTexture = loaded[2];
}

// The tape splits 5 texels from its left end plus 55 for a full recording:
// the full picture left of the split, the empty one right of it.
TEST_F(HudItemsTest, TheRecorderSplitsItsTapeByTheShareRecorded)
{
    HudRecorder recorder;
    Texture full("full", 64, 16), empty("empty", 64, 16);
    Texture* const loaded[2] = {recorder.textureFull, recorder.textureEmpty};
    recorder.textureFull = &full;
    recorder.textureEmpty = &empty;
    recorder.isVisible = true;
    recorder.itemAlpha = 0.6f;
    Recorder& tape = Recorder::Instance();
    // The recorder item reads its progress from the Recorder singleton, whose two times are put
    // back at the end for the other tests.
    const float kept[2] = {tape.recordingTimeNecessary, tape.currentRecordingTime};
    tape.recordingTimeNecessary = 4.0f;
    MenuRectStack stack;
    for (const float recorded : {0.0f, 1.0f, 3.0f, 4.0f})
    {
        SCOPED_TRACE(recorded);
        tape.currentRecordingTime = recorded;
        Render2d::Instance().TakeQuads();
        recorder.Render(&stack);
        const std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
        const std::vector<Render2d::Quad> left = QuadsOf(quads, &full);
        const std::vector<Render2d::Quad> right = QuadsOf(quads, &empty);
        ASSERT_EQ(left.size(), 1u);
        ASSERT_EQ(right.size(), 1u);
        // On a tape 64 texels wide the split runs from 5 with nothing recorded to 60 with all 4 s;
        // 1 s gives 5 + 13.75 = 18.75. Neither side ever shrinks to nothing, which is why both
        // quads are required in every case.
        const float split = 5.0f + 55.0f * recorded / 4.0f;
        // The share of the combined width is compared, not a width in pixels, so the check holds
        // for any scaling of the layout.
        EXPECT_NEAR(left[0].rect.width / (left[0].rect.width + right[0].rect.width), split / 64.0f, 1e-4f);
        EXPECT_NEAR(right[0].rect.x, left[0].rect.x + left[0].rect.width, 1e-3f);
        EXPECT_FLOAT_EQ(left[0].color.alpha, 0.6f);
        EXPECT_FLOAT_EQ(right[0].color.alpha, 0.6f);
    }
    tape.recordingTimeNecessary = kept[0];
    tape.currentRecordingTime = kept[1];
    recorder.textureFull = loaded[0];
    recorder.textureEmpty = loaded[1];
}

// The level data place the oxygen bottle and its arc, and the saving
// indicator, under these keys; the health display keeps an empty section.
TEST_F(HudItemsTest, TheGaugesReadAndWriteTheirLayoutUnderTheirKeys)
{
    // The same text serves as input and as expected output, so the keys, their order and the six
    // decimals must all survive the round trip.
    const std::string bottleText = "[Oxygen Bottle Hud] \"Bottle\"\n{\n\"Position\" 12.500000 -34.250000\n"
                                   "\"Y Offset\" 5.500000\n\"Start Angle\" -20.000000\n\"Border Angle\" 3.750000\n"
                                   "\"EndAngle\" 190.000000\n}\n\n";
    HudOxygenBottle bottle;
    {
        SerializationTest::StringFile in(bottleText);
        AsciiSerializer reader(&in, false);
        bottle.Serialize(&reader, "Bottle");
    }
    EXPECT_EQ(bottle.offset, Vector2(12.5f, -34.25f));
    EXPECT_FLOAT_EQ(bottle.offsetY, 5.5f);
    EXPECT_FLOAT_EQ(bottle.oxygenStartAngle, -20.0f);
    EXPECT_FLOAT_EQ(bottle.oxygenBorderAngle, 3.75f);
    EXPECT_FLOAT_EQ(bottle.oxygenEndAngle, 190.0f);
    // The inner blocks end each serializer before the result of its work is looked at.
    SerializationTest::StringFile out;
    {
        AsciiSerializer writer(&out, true);
        bottle.Serialize(&writer, "Bottle");
    }
    EXPECT_EQ(out.text, bottleText);

    const std::string messageText = "[HudSaveMessage] \"Saving\"\n{\n\"Position\" 700.000000 480.500000\n}\n\n";
    HudSaveMessage message;
    {
        SerializationTest::StringFile in(messageText);
        AsciiSerializer reader(&in, false);
        message.Serialize(&reader, "Saving");
    }
    EXPECT_EQ(message.position, Vector2(700.0f, 480.5f));
    // The message and the health display are written to one file by one writer, so their sections
    // must follow each other with nothing in between.
    SerializationTest::StringFile written;
    {
        AsciiSerializer writer(&written, true);
        message.Serialize(&writer, "Saving");
        HudPlayerStatus health;
        health.Serialize(&writer, "Health");
    }
    EXPECT_EQ(written.text, messageText + "[HudPlayerStatus] \"Health\"\n{\n}\n\n");
}

TEST_F(HudItemsTest, TheOxygenArcCountsTheHeldBottles)
{
    struct Case
    {
        int bottles;
        float fill;
        float share;
    };
    // The full arc stands for three bottles. One bottle half full is a sixth of it, and five
    // bottles stop at a full arc. With no bottle held the share is 0 even though the fill given is
    // 0.5.
    for (const Case& c : {Case{1, 0.5f, 0.5f / 3.0f}, Case{3, 1.0f, 1.0f}, Case{0, 0.5f, 0.0f}, Case{5, 1.0f, 1.0f}})
        EXPECT_FLOAT_EQ(HudOxygenBottle::OxygenShare(c.bottles, c.fill), c.share) << c.bottles;
}

} // namespace
