// The HUD items: fades, layers, the gesture animation, the saving indicator
// and the health display's visible time.

#include "tests/Game/HUD/wii/HudFixture.h"

#include "Library/Util/TimeInfo.h"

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
    void Render(MenuRectStack*) override {}
};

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
    item.Fade(true, 0.0f);
    EXPECT_NEAR(item.itemAlpha, 0.5f, 1e-5f) << "a fade-in while fading in is ignored";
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
        for (GestureConfig& config : hud.gestureConfig)
            config.steps.clear();
        HudFixture::TearDown();
    }
    void Steps(GestureTypes type, const std::vector<GestureStep>& steps) { hud.gestureConfig[type].steps = steps; }
    // What the item shows: "image", "blank" or "none".
    static std::string Shown(const HudGesture& gesture)
    {
        const GestureStep* step = gesture.GetCurrentStep();
        if (step == nullptr)
            return "none";
        return step->type == GestureStep::TYPE_IMAGE ? "image" : step->type == GestureStep::TYPE_BLANK ? "blank"
                                                                                                       : "dummy";
    }
};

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
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
        gesture.Update(0.05f);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"image", "blank", "image", "blank", "image"}));
}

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

TEST_F(HudItemsTest, TheSavingIndicatorShowsSavingThenSavedThenFades)
{
    hud.CreateItem(Hud::HUD_SAVE_MESSAGE, nullptr);
    HudSaveMessage& message = *hud.saveMessage;
    hud.DisplaySaveMessage();
    const float dt = 0.05f;
    float saving = 0.0f, saved = 0.0f, fading = 0.0f;
    for (int frame = 0; frame < 100 && message.isVisible; ++frame)
    {
        message.Update(dt);
        if (!message.isVisible)
            break;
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

TEST_F(HudItemsTest, TheHealthDisplayKeepsTheLongerOfTwoRenewals)
{
    hud.CreateItem(Hud::HUD_HEALTH_AND_CHARGE, nullptr);
    HudPlayerStatus& health = *hud.GetHealthBar();
    for (const bool defaultFirst : {true, false})
    {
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
    hud.CreateItem(Hud::HUD_HEALTH_AND_CHARGE, nullptr);
    HudPlayerStatus& health = *hud.GetHealthBar();
    health.visibleTimer = 0.0f;
    health.itemAlpha = 0.0f;
    health.isVisible = false;
    health.BarValueChanged(0.5f, false);
    EXPECT_FLOAT_EQ(health.visibleTimer, 0.25f);
    const float alphas[] = {0.3f, 0.6f, 0.3f, 0.0f};
    const bool visible[] = {true, true, true, false};
    for (size_t i = 0; i < std::size(alphas); ++i)
    {
        health.Update(0.1f);
        EXPECT_NEAR(health.itemAlpha, alphas[i], 1e-5f) << i;
        EXPECT_EQ(health.isVisible, visible[i]) << i;
    }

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
    TimeInfo& time = TimeInfo::Instance();
    const float keptDelta = time.deltaTime;
    HudCollectedSymbols symbols;
    auto scales = [&symbols]()
    {
        std::vector<float> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(std::round(symbols.symbolsInfo[i].scale.GetValue() * 1000.0f) / 1000.0f);
        return out;
    };
    auto step = [&](float dt)
    {
        time.deltaTime = dt;
        symbols.Update(dt);
    };
    symbols.SetSymbolString("abc", false, false);
    EXPECT_EQ(symbols.currentSymbolCount, 3);
    step(0.1f);
    EXPECT_EQ(scales(), (std::vector<float>{0.5f, 0.5f, 0.8f}));
    step(0.1f);
    EXPECT_EQ(scales(), (std::vector<float>{1.0f, 1.0f, 1.6f}));

    symbols.DestroySymbol();
    EXPECT_EQ(symbols.currentSymbolCount, 2);
    EXPECT_FLOAT_EQ(symbols.symbolsInfo[2].countdown, 0.3f);
    step(0.05f);
    EXPECT_EQ(scales(), (std::vector<float>{1.0f, 1.3f, 1.2f}));
    step(0.05f);
    EXPECT_EQ(scales(), (std::vector<float>{1.0f, 1.6f, 0.8f}));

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

TEST_F(HudItemsTest, TheOxygenArcCountsTheHeldBottles)
{
    struct Case
    {
        int bottles;
        float fill;
        float share;
    };
    for (const Case& c : {Case{1, 0.5f, 0.5f / 3.0f}, Case{3, 1.0f, 1.0f}, Case{0, 0.5f, 0.0f}, Case{5, 1.0f, 1.0f}})
        EXPECT_FLOAT_EQ(HudOxygenBottle::OxygenShare(c.bottles, c.fill), c.share) << c.bottles;
}

} // namespace
