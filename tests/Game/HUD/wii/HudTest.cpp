// The HUD manager: the items it makes by type, the panels it keeps, the
// timed and paged texts, the gesture background and the cinematic bars, on
// the software pipe.

#include "tests/Game/HUD/wii/HudFixture.h"
#include "Library/File/MemFile.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace pixels;

class HudTest : public HudFixture
{
protected:
    // Copied into a string so that comparisons are made on the letters and not on a pointer.
    std::string Prompt() const { return hud.buttonA->GetText(); }
};

TEST_F(HudTest, ItemsAreMadeByTypeAndTheUnsupportedTypesAreRefused)
{
    // The returned pointer and the list are checked separately, because some types add an item and
    // still return null: the health display and the saving message go in under fixed names of
    // their own and ignore the name passed.
    struct Case
    {
        Hud::HudItemType type;
        const char* className; // null: nothing returned
        const char* madeName;  // the item the call leaves in the list
    };
    const Case cases[] = {
        {Hud::HUD_BASE, nullptr, nullptr},
        {Hud::HUD_PERCENTAGE_BAR, "HudPercentageBar", "made"},
        {Hud::HUD_LEGEND, "HudLegend", "made"},
        {Hud::HUD_HEALTH_AND_CHARGE, nullptr, "PlayerHealthBar"},
        {Hud::HUD_LEGEND_INITIALIZED, "HudLegend", "made"},
        {Hud::HUD_SAVE_MESSAGE, nullptr, "SaveMessage"},
        {Hud::HUD_SAFE_AREA, nullptr, nullptr},
        {Hud::HUD_OXYGEN_BOTTLE, "HudOxygenBottle", "made"},
        {Hud::HUD_RECORDER, "HudRecorder", "made"},
        {Hud::HUD_IMAGE, "HudImage", "made"},
        {Hud::HUD_CROSSHAIR, "HudCrossHair", "made"},
        {Hud::HUD_COLLECTED_SYMBOLS, "HudCollectedSymbols", "made"},
        {Hud::HUD_GESTURE, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        ScopedReportCapture reports;
        const size_t before = hud.hudItems.size();
        HudItem* item = hud.CreateItem(c.type, "made");
        EXPECT_EQ(item != nullptr, c.className != nullptr) << c.type;
        if (item != nullptr)
        {
            EXPECT_STREQ(item->GetClassName(), c.className);
        }
        // The error must be reported exactly when no item was made, so a null result on its own
        // does not mean failure.
        EXPECT_EQ(reports.Contains(ReportLevel::Error, "Hud Item Type not supported!"), c.madeName == nullptr)
            << c.type;
        EXPECT_EQ(hud.hudItems.size(), before + (c.madeName ? 1u : 0u)) << c.type;
        if (c.madeName != nullptr)
        {
            EXPECT_NE(hud.GetItem(c.madeName), nullptr) << c.type;
            // Removes the item again, so that the name is free for the next case and the count
            // starts afresh. The two items with fixed names are not called "made", so for them the
            // call may fail, and they stay in the list.
            EXPECT_TRUE(hud.DestroyItem("made") || std::string(c.madeName) != "made");
        }
    }
    // The two items left over from the cases above can be reached through the HUD's own access to
    // them.
    EXPECT_NE(hud.GetHealthBar(), nullptr);
    EXPECT_EQ(hud.GetItem("SaveMessage"), hud.saveMessage);
}

// The HUD holds direct pointers to these panels, and destroying one by name would leave such a
// pointer dangling. The call must therefore refuse and the panel must remain. An item known only
// by its name, like the recorder, can be destroyed once.
TEST_F(HudTest, PanelsTheHudPointsToCannotBeDestroyed)
{
    hud.CreateItem(Hud::HUD_SAVE_MESSAGE, nullptr);
    for (const char* name : {"ButtonA", "ContextMessage", "PickupText", "SaveMessage", "GestureLeft", "GestureRight",
                             "GestureBackground"})
    {
        EXPECT_FALSE(hud.DestroyItem(name)) << name;
        EXPECT_NE(hud.GetItem(name), nullptr) << name;
    }
    hud.CreateItem(Hud::HUD_RECORDER, "recorder");
    EXPECT_TRUE(hud.DestroyItem("recorder"));
    EXPECT_EQ(hud.GetItem("recorder"), nullptr);
    EXPECT_FALSE(hud.DestroyItem("recorder")) << "gone already";
}

TEST_F(HudTest, TheFirstLockingCallerOfAFrameKeepsThePromptUntilTheNextRender)
{
    // The last argument locks the prompt. The second caller in the same frame is ignored without
    // any error, and its text does not replace the first.
    hud.DisplayAButton("first", 0.0f, true);
    hud.DisplayAButton("second", 0.0f, false);
    EXPECT_EQ(Prompt(), "first");
    EXPECT_TRUE(hud.buttonA->isVisible);
    EXPECT_FLOAT_EQ(hud.buttonA->itemAlpha, 1.0f) << "the prompt comes at once";
    // Only the drawing is run, with no update, which shows that it is the drawing that releases
    // the lock.
    hud.Render();
    hud.DisplayAButton("second", 0.0f, false);
    EXPECT_EQ(Prompt(), "second");
}

TEST_F(HudTest, TimedPanelsWithoutTimeChangeNothingAndShownOnesGoWhenTheirTimeRunsOut)
{
    // A time of zero or less is refused before anything is touched: the panel stays hidden, its
    // text stays empty and the stored time stays zero.
    for (const float seconds : {0.0f, -2.0f})
    {
        hud.DisplayMissionText("goal", seconds);
        EXPECT_FALSE(hud.missionText->isVisible) << seconds;
        EXPECT_STREQ(hud.missionText->GetText(), "") << seconds;
        EXPECT_EQ(hud.missionTextTimeToShow, 0.0f) << seconds;
    }
    // Of the 0.3 s, 0.1 s are left after the first frame, and the second uses them up and starts
    // the fade-out. The last frame of 0.31 s is just longer than the default fade of 0.3 s, so the
    // panel is gone after it.
    hud.DisplayGodText("words", 0.3f);
    EXPECT_TRUE(hud.godText->isVisible);
    Frame(0.2f);
    EXPECT_TRUE(hud.godTextCalled);
    Frame(0.2f);
    EXPECT_FALSE(hud.godTextCalled);
    EXPECT_TRUE(hud.godText->shouldFadeOut);
    Frame(0.31f);
    EXPECT_FALSE(hud.godText->isVisible);
}

// The prompt keeps its own time even while the game is paused and goes at
// once when the time is up; the god text waits for the game to run.
TEST_F(HudTest, ThePromptCountsDownWhilePausedAndGoesAtOnceTheGodTextWaits)
{
    // While paused, the prompt's 0.25 s run down over three frames of 0.1 s, but the god text
    // keeps its whole 0.15 s.
    GameSettings::Instance().gamePaused = true;
    hud.DisplayAButton("Take", 0.25f, false);
    hud.DisplayGodText("words", 0.15f);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_TRUE(hud.buttonA->isVisible);
    EXPECT_TRUE(hud.buttonATextCalled);
    EXPECT_TRUE(hud.godTextCalled) << "paused: no time passes for it";
    EXPECT_FLOAT_EQ(hud.godTextTimeToShow, 0.15f);
    Frame(0.1f);
    EXPECT_FALSE(hud.buttonATextCalled);
    EXPECT_FALSE(hud.buttonA->isVisible) << "made invisible at once";
    GameSettings::Instance().gamePaused = false;
    // Now that the game runs, the god text counts: 0.05 s are left after this frame and none after
    // the next. Unlike the prompt it stays visible for its fade.
    Frame(0.1f);
    EXPECT_TRUE(hud.godTextCalled);
    Frame(0.1f);
    EXPECT_FALSE(hud.godTextCalled);
    EXPECT_TRUE(hud.godText->isVisible) << "it fades out";
    EXPECT_TRUE(hud.godText->shouldFadeOut);
}

// The pause a paged text set is lifted once, in the update after it ends; a
// later pause is left alone.
TEST_F(HudTest, APagedTextUnpausesTheGameOnceAfterItEnds)
{
    hud.DisplayContextText("one page");
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
    // Ending the display only asks for the pause to be lifted. The next update does that and
    // clears the request, which is why the game still counts as paused on the line below.
    hud.EndContextTextDisplay();
    EXPECT_TRUE(GameSettings::Instance().gamePaused) << "until the next update";
    Frame();
    EXPECT_FALSE(GameSettings::Instance().gamePaused);
    EXPECT_FALSE(hud.unpauseGame);
    // A pause set by something else after the request was used up. If the request were not
    // cleared, this update would lift it by mistake.
    GameSettings::Instance().SetGamePaused(true, false);
    Frame();
    EXPECT_TRUE(GameSettings::Instance().gamePaused) << "a later pause stays";
}

// Leaving a level clears the screen: no panel, prompt, hint, background or
// bars carry over, and none fades back in.
TEST_F(HudTest, LeavingALevelClearsEveryPanelAndTheGestureBackground)
{
    hud.ShowGesture(GESTURETYPE_WIGGLE, true);
    // Checked before leaving, or the background being hidden at the end would prove nothing.
    ASSERT_TRUE(hud.gestureBackground->isVisible);
    hud.DisplayGodText("words", 2.0f);
    hud.DisplayMissionText("goal", 2.0f);
    hud.DisplayAButton("Take", 2.0f, false);
    hud.FadeCinematicBarsTo(1.0f, 0.0f);
    // Half a second is longer than the default fade, so the panels are fully shown when the level
    // is left.
    Frame(0.5f);
    hud.OnLevelExit();
    // Time passes after leaving as well, so a fade still running would bring its panel back and be
    // caught below.
    Frame(0.5f);
    EXPECT_FALSE(hud.gestureBackground->isVisible);
    EXPECT_FLOAT_EQ(hud.gestureBackground->itemAlpha, 0.0f);
    EXPECT_FALSE(hud.gestureRightSide->isVisible);
    EXPECT_FALSE(hud.godText->isVisible);
    EXPECT_FALSE(hud.missionText->isVisible);
    EXPECT_FALSE(hud.buttonA->isVisible);
    EXPECT_FALSE(hud.areCinematicBarsVisible);
    EXPECT_FLOAT_EQ(hud.cinematicBarsFader.GetValue(), 0.0f);
}

// Three pages of one line each on the context text.
class PagedTextTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The rectangle is only one line high, so each of the three lines separated by breaks gets
        // a page of its own. It is set before the text is shown.
        hud.contextText->textRect = FRect(0.0f, 0.0f, 800.0f, 20.0f);
        hud.DisplayContextText("aa bb cc<br>dd ee ff<br>gg hh ii");
    }
    // Frames until the page shows whole (at most a second of them).
    void TypePage()
    {
        // A page has 8 characters, and at 10 characters a second and 0.1 s a frame it is typed in
        // about eight frames, within the limit of ten.
        for (int i = 0; i < 10 && !hud.contextText->wholePageDisplayed; ++i)
            Frame();
        ASSERT_TRUE(hud.contextText->wholePageDisplayed);
    }
    // The action is held for a single frame. The release is set after that frame, so the HUD first
    // meets it in the next one.
    void Tap(int action)
    {
        Press(action, true);
        Frame();
        Press(action, false);
    }
};

TEST_F(PagedTextTest, APagedTextCutOffByExitDoesNotRunOnAfterTheNextInit)
{
    // One frame starts the typing, so that Exit comes in the middle of a page.
    Frame();
    hud.Exit();
    hud.Init();
    EXPECT_FALSE(hud.displayContextText);
    EXPECT_FALSE(hud.persistentTextDisplayed);
    // Init made a new panel, so the one-line rectangle set up before no longer applies and is
    // given again.
    hud.contextText->textRect = FRect(0.0f, 0.0f, 800.0f, 20.0f);
    // Whatever the counter holds after Init, a frame must leave it unchanged; if the old display
    // were still running, it would grow.
    const float typed = hud.currentMaxCharacters;
    Frame();
    EXPECT_EQ(hud.currentMaxCharacters, typed) << "nothing types on the fresh panel";
}

// Advancing has three meanings depending on the state: on a page still being typed it only raises
// the speed, on a whole page it goes to the next one, and on the last whole page it ends the
// display. The test walks through them in that order.
TEST_F(PagedTextTest, AdvancingHurriesAPageStartsTheNextAndEndsOnTheLast)
{
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
    EXPECT_TRUE(hud.persistentTextDisplayed);
    Frame();
    ASSERT_FALSE(hud.contextText->wholePageDisplayed);
    Tap(Hud::ACTION_ADVANCE_TEXT);
    EXPECT_FLOAT_EQ(hud.currentMaxCharsPerSecond, 500.0f) << "typing hurried";
    EXPECT_EQ(hud.contextText->currentPage, 0);
    TypePage();
    // One more frame after the page is whole lets the HUD put up the prompt that matches it, here
    // the text table's entry 1200.
    Frame();
    EXPECT_EQ(Prompt(), "Next");

    Tap(Hud::ACTION_ADVANCE_TEXT);
    EXPECT_EQ(hud.contextText->currentPage, 1);
    // The counter is exactly zero at the end of the frame with the tap, so nothing of the new page
    // is typed in that frame. The hurried speed must not carry over either.
    EXPECT_EQ(hud.currentMaxCharacters, 0.0f);
    EXPECT_FLOAT_EQ(hud.currentMaxCharsPerSecond, 10.0f) << "the new page types at the normal speed";
    TypePage();
    Tap(Hud::ACTION_ADVANCE_TEXT);
    EXPECT_EQ(hud.contextText->currentPage, 2);
    TypePage();
    // The last page takes entry 1220 of the text table for its prompt, where the earlier pages
    // take 1200.
    Frame();
    EXPECT_TRUE(hud.contextText->isLastPageDisplayed);
    EXPECT_EQ(Prompt(), "Close");

    Tap(Hud::ACTION_ADVANCE_TEXT);
    EXPECT_FALSE(hud.displayContextText);
    EXPECT_TRUE(GameSettings::Instance().gamePaused) << "paused until the next update";
    Frame();
    EXPECT_FALSE(GameSettings::Instance().gamePaused);
    EXPECT_FALSE(hud.persistentTextDisplayed);
}

// Closing works on the first page while it is still being typed and skips the two others. The
// panel starts to fade at once, but the pause is lifted only by the next update.
TEST_F(PagedTextTest, ClosingEndsTheDisplayAtOnce)
{
    Frame();
    Tap(Hud::ACTION_CLOSE_TEXT);
    EXPECT_FALSE(hud.displayContextText);
    EXPECT_TRUE(hud.contextText->shouldFadeOut);
    Frame();
    EXPECT_FALSE(GameSettings::Instance().gamePaused);
}

TEST_F(HudTest, AGestureOnTheLeftSpansTheBackgroundToTheRightItemsRectangle)
{
    // Only the left gesture is shown, yet the background covers both rectangles: from 10 to 300 +
    // 80 = 380 is 370 wide, and from 20 to 40 + 60 = 100 is 80 high. The rectangles are set first
    // because showing the gesture works the background out.
    hud.gestureLeftSide->displayRect = FRect(10.0f, 20.0f, 100.0f, 50.0f);
    hud.gestureRightSide->displayRect = FRect(300.0f, 40.0f, 80.0f, 60.0f);
    hud.ShowGesture(GESTURETYPE_WIGGLE, false);
    const FRect& background = hud.gestureBackground->backgroundRect;
    EXPECT_FLOAT_EQ(background.x, 10.0f);
    EXPECT_FLOAT_EQ(background.y, 20.0f);
    EXPECT_FLOAT_EQ(background.width, 370.0f);
    EXPECT_FLOAT_EQ(background.height, 80.0f);
    EXPECT_TRUE(hud.gestureBackground->isVisible);

    // With both sides shown, the background belongs to both and starts to fade only when the
    // second one is hidden.
    hud.ShowGesture(GESTURETYPE_RIP, true);
    hud.HideGesture(false);
    EXPECT_TRUE(hud.gestureLeftSide->shouldFadeOut);
    EXPECT_FALSE(hud.gestureBackground->shouldFadeOut) << "the right hint still stands on it";
    EXPECT_TRUE(hud.gestureRightSide->isVisible);
    hud.HideGesture(true);
    EXPECT_TRUE(hud.gestureBackground->shouldFadeOut);
}

// The player hands the crosshair the pointer's place in the frame buffer's drawing space; the
// 30 x 30 quad is drawn centred on the frame pixel under the pointer, whatever the HUD's layout,
// with a window unlike the frame buffer so that the ratio correction counts.
TEST_F(HudTest, TheCrosshairIsDrawnOnTheFramePixelUnderThePointer)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    const int savedWindow[2] = {graphics.GetWindowWidth(), graphics.GetWindowHeight()};
    graphics.Resize(726, 542);
    // CreateItem returns the base type. The cast is valid because this item type makes a
    // HudCrossHair.
    auto* crossHair = static_cast<HudCrossHair*>(hud.CreateItem(Hud::HUD_CROSSHAIR, "crossHair"));
    ASSERT_NE(crossHair, nullptr);
    Texture texture("crosshair", 8, 8);
    Texture* const loaded = crossHair->textureAiming;
    crossHair->textureAiming = &texture;
    crossHair->state = HudCrossHair::STATE_AIMING;
    // Opaque at once, which matters because the test only draws and runs no update that could
    // carry a fade on.
    crossHair->Fade(true, 0.0f);
    struct Case
    {
        Vector2 pointer; // on the 1024 x 576 reference screen
        Vector2 pixel;   // of the 640 x 456 frame buffer
    };
    // Each pixel is the pointer scaled by 640/1024 = 0.625 across and 456/576, about 0.7917, down:
    // 256 becomes 160 and 432 becomes 342.
    const Case cases[] = {
        {{512.0f, 288.0f}, {320.0f, 228.0f}},
        {{256.0f, 432.0f}, {160.0f, 342.0f}},
        {{1000.0f, 40.0f}, {625.0f, 31.666f}},
    };
    for (const Case& c : cases)
    {
        crossHair->SetPosition(Align2d::ScreenToFramebuffer(c.pointer));
        Render2d::Instance().TakeQuads();
        hud.Render();
        int drawn = 0;
        for (const Render2d::Quad& quad : Render2d::Instance().TakeQuads())
            if (quad.texture == &texture)
            {
                ++drawn;
                // The centre of the quad is compared, not its corner, so the check does not depend
                // on how the ratio correction changes the size.
                EXPECT_NEAR(quad.rect.x + 0.5f * quad.rect.width, c.pixel.x, 0.01f) << c.pointer.x;
                EXPECT_NEAR(quad.rect.y + 0.5f * quad.rect.height, c.pixel.y, 0.01f) << c.pointer.y;
                EXPECT_NEAR(quad.rect.width, HudCrossHair::SIZE * Align2d::correctionRatio.x, 0.01f);
            }
        EXPECT_EQ(drawn, 1) << c.pointer.x << ", " << c.pointer.y;
    }
    // The local texture is about to go, so the loaded one is put back before the item is
    // destroyed.
    crossHair->textureAiming = loaded;
    hud.DestroyItem("crossHair");
    graphics.Resize(savedWindow[0], savedWindow[1]);
}

TEST_F(HudTest, CinematicBarsAreTwoBlackBoxesOfTheirShareOfTheScreen)
{
    // Without a letterbox the bars lie at the very edges of the screen. The setting is shared by
    // the program, and the fixture puts it back.
    CommonSettings::Instance().letterBox = false;
    hud.cinematicBarsPercentage = 0.1f;
    // With no fade time the bars are at half strength straight away, without an update.
    hud.FadeCinematicBarsTo(0.5f, 0.0f);
    EXPECT_TRUE(hud.areCinematicBarsVisible);
    Render2d::Instance().TakeQuads();
    hud.Render();
    std::vector<Render2d::Quad> bars;
    // The bars are recognised as the black quads drawn without a texture.
    for (const Render2d::Quad& quad : Render2d::Instance().TakeQuads())
        if (quad.color.red == 0.0f && quad.color.green == 0.0f && quad.color.blue == 0.0f && !quad.texture)
            bars.push_back(quad);
    ASSERT_EQ(bars.size(), 2u);
    const float height = 0.1f * static_cast<float>(HEIGHT);
    for (const Render2d::Quad& bar : bars)
    {
        EXPECT_FLOAT_EQ(bar.rect.width, static_cast<float>(WIDTH));
        EXPECT_FLOAT_EQ(bar.rect.height, height);
        EXPECT_FLOAT_EQ(bar.color.alpha, 0.5f);
    }
    // The smaller and the larger y are compared, so it does not matter which bar is drawn first.
    EXPECT_FLOAT_EQ(std::min(bars[0].rect.y, bars[1].rect.y), 0.0f);
    EXPECT_FLOAT_EQ(std::max(bars[0].rect.y, bars[1].rect.y), static_cast<float>(HEIGHT) - height);

    CommonSettings::Instance().letterBox = true;
    hud.Render();
    float top = static_cast<float>(HEIGHT);
    for (const Render2d::Quad& quad : Render2d::Instance().TakeQuads())
        if (quad.color.red == 0.0f && quad.color.alpha == 0.5f && !quad.texture)
            top = std::min(top, quad.rect.y);
    // The picture inside a letterbox is the width divided by its aspect. Half of the height that
    // remains lies above it, and the top bar must start there instead of at 0.
    const float margin = 0.5f * (static_cast<float>(HEIGHT) - static_cast<float>(WIDTH) / CommonSettings::Instance().letterBoxAspect);
    EXPECT_FLOAT_EQ(top, margin) << "a letterbox moves the bars inward";
}

TEST_F(HudTest, CinematicBarsDarkenTheTopAndBottomOfThePicture)
{
    CommonSettings::Instance().letterBox = false;
    hud.FadeCinematicBarsTo(0.5f, 0.0f);
    // The frame starts out white, so a black bar at alpha 0.5 gives about half of 255, roughly
    // 128, and places without a bar stay pure white.
    GXHostFillEfb(WHITE, 0xFFFFFF);
    Render2d::Instance().Begin(true);
    hud.Render();
    Render2d::Instance().End();
    // The share is not set here, so the HUD has to be at its usual 0.1. The samples keep two rows
    // away from the bars' inner edges, where rounding could decide the colour.
    const int bar = static_cast<int>(0.1f * HEIGHT);
    const GXColor half{128, 128, 128, 255};
    for (const int y : {0, bar - 2, HEIGHT - bar + 2, HEIGHT - 1})
        EXPECT_TRUE(Near(Pixel(WIDTH / 2, y), half, 2)) << y << ": " << Describe(Pixel(WIDTH / 2, y));
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), WHITE, 0)) << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
}

TEST_F(HudTest, BarsFadeOverTheirTimeAndCountAsGoneOnlyWhenClear)
{
    // Full strength over 2 s stands at 0.5 after one. The second fade starts from there, and its
    // last frame passes the end of the 0.5 s. Until then the bars count as visible even though
    // they are on their way out.
    hud.FadeCinematicBarsTo(1.0f, 2.0f);
    Frame(1.0f);
    EXPECT_FLOAT_EQ(hud.cinematicBarsFader.GetValue(), 0.5f);
    hud.FadeCinematicBarsTo(0.0f, 0.5f);
    EXPECT_TRUE(hud.areCinematicBarsVisible);
    Frame(0.25f);
    EXPECT_TRUE(hud.areCinematicBarsVisible);
    Frame(0.5f);
    EXPECT_FALSE(hud.areCinematicBarsVisible);
}

TEST_F(HudTest, LoadingASaveGameEndsThePickupTextAndTheGameGoesOnAtTheNextUpdate)
{
    {
        // The error report is expected and captured here. In spite of it the pickup text is shown
        // and the game paused.
        ScopedReportCapture reports;
        hud.DisplayPickupText("text", "title", "", false);
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Pickup Text didn't get a ModelName!"));
    }
    EXPECT_TRUE(hud.IsPickupVisible());
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
    hud.ShowGesture(GESTURETYPE_LEFT_SLASH, false);
    hud.FadeCinematicBarsTo(1.0f, 0.0f);
    SerializationTest::StringFile file;
    {
        AsciiSerializer writer(&file, true);
        hud.SerializeSaveData(&writer, "Hud");
    }
    // The data just written are read back from the same file, so it must be rewound first.
    file.Seek(0, File::SEEK_FROM_START);
    {
        AsciiSerializer reader(&file, false);
        hud.SerializeSaveData(&reader, "Hud");
    }
    // Reading alone ends the pickup text, the gesture and the bars, with no frame in between. Only
    // the pause waits for the next update, as it does with the other paged texts.
    EXPECT_FALSE(hud.displayPickupText);
    EXPECT_FALSE(hud.gestureLeftSide->isVisible);
    EXPECT_FALSE(hud.areCinematicBarsVisible);
    Frame();
    EXPECT_FALSE(GameSettings::Instance().gamePaused);
}

TEST_F(HudTest, SettingsFromOutsideStayWithinTheirBounds)
{
    // Every value is out of its range or no proper number: a height of 7 where 0.5 is the limit, a
    // negative speed, a huge step count, an unknown step type and a time that is not a number.
    std::string text = "OBJECT START\nclass type: \"Hud\"\n[Hud] \"Hud\"\n{\n"
                       "\"Cinematic bars height [0-0.5]\" 7\n"
                       "[Standard Messages] \"Unknown\"\n{\n\"Max Char/second\" -5\n"
                       "[Gesture Config] \"Unknown\"\n{\n"
                       "[Gesture] \"Wiggle\"\n{\n\"Texture\" \"\"\n[Steps] \"Unknown\"\n{\n"
                       "\"Count\" 100000\n\"Type 1\" 9\n\"Time 2\" nan\n}\n}\n}\n}\n}\n";
    Cast cast(String("HudSettings"), String(""), Cast::GROUP_PERSISTENT);
    // The parser gets this cast to work with, so the HUD is made a member under the name its
    // section in the text uses.
    cast.AddMember(&hud, "Hud", false, false);
    MemFile file;
    // The file is opened on the string's own characters, so the string has to outlive the parsing.
    file.OpenMemory(reinterpret_cast<unsigned char*>(text.data()), static_cast<int>(text.size()), nullptr);
    {
        ScopedReportCapture reports;
        AsciiSerializer::ParseOpenFile(&file, "hud.txt", &cast, nullptr, nullptr);
        // The plain groups are found under "Unknown": none is left out.
        EXPECT_FALSE(reports.Contains(ReportLevel::Warning, " reads no "));
    }
    // The HUD is a singleton that outlives the local cast, so it is taken out again.
    cast.RemoveMember(&hud);
    EXPECT_FLOAT_EQ(hud.cinematicBarsPercentage, 0.5f);
    EXPECT_FLOAT_EQ(hud.maxCharactersPerSecond, 0.0f);
    const int steps = hud.GetGestureStepCount(GESTURETYPE_WIGGLE);
    // The count is cut down to the largest number of steps allowed, so the file cannot make the
    // list grow without limit.
    EXPECT_EQ(steps, GestureConfig::MAX_STEPS);
    // The file numbers steps from 1 and the code from 0, so "Type 1" is step 0 here and "Time 2"
    // is step 1.
    EXPECT_EQ(hud.GetGestureStep(GESTURETYPE_WIGGLE, 0)->type, GestureStep::TYPE_DUMMY) << "an unknown kind shows nothing";
    EXPECT_EQ(hud.GetGestureStep(GESTURETYPE_WIGGLE, 1)->time, 0.0f) << "a time that is no number stays";
    // These settings live in the HUD singleton and are not put back by the fixture, so the steps,
    // the bar height and the typing speed are restored here for the tests that count on them.
    hud.gestureConfig[GESTURETYPE_WIGGLE].CleanUp();
    hud.cinematicBarsPercentage = 0.1f;
    hud.maxCharactersPerSecond = 10.0f;
}

} // namespace
