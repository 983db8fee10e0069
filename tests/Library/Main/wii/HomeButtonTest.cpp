/*
 * Drives the home menu, its cursor arithmetic and its icon through the host side of the console
 * libraries: the HBMHost, SCHost and WPADHost calls feed in choices, languages and remotes and
 * report what the menu did. A menu test puts files on the disc if it needs them, calls Init, then
 * Show, and runs input.Update before menu.Update so that the menu sees this frame's remotes. Menu,
 * input and settings are singletons that outlive a test, so the fixture sets their starting values
 * and puts them back. The icon tests add a virtual clock.
 */
#include "Library/Main/wii/HomeButton.h"
#include "Console/HBM/HBM.h"

#include "Console/HBM/HBMHost.h"
#include "Console/OS/OS.h"
#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Console/WPAD/WPAD.h"
#include "Console/WPAD/WPADHost.h"
#include "Game/GameSettings.h"
#include "Game/Input/ForceFeedback.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/wii/HBMIcon.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

namespace
{

class HomeButtonTest : public FileLayerTest
{
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        HBMHostReset();
        SCHostReset();
        WPADHostReset();
        // The singleton may still be running from earlier use, so it is shut down before it is
        // started afresh.
        input.Exit();
        input.Init();
        // One controller, 30 frames per second and rumble on differ from the 4, 0 and off that the
        // open menu sets, so a test can tell whether Show changed them and closing brought them
        // back.
        input.SetMaxActiveControllers(1);
        CommonSettings::Instance().maxFps = 30;
        ForceFeedback::Instance().Enable(true);
    }
    void TearDown() override
    {
        // Some tests end with the menu open. It is closed first, while the input and the host
        // state it works with are still in place.
        menu.Exit();
        input.Exit();
        WPADHostReset();
        HBMHostReset();
        SCHostReset();
        ForceFeedback::Instance().Enable(true);
        CommonSettings::Instance().maxFps = 30;
        FileLayerTest::TearDown();
    }
    void Init()
    {
        ScopedReportCapture quiet; // the empty disc has none of the menu's files
        menu.Init();
    }
    // Chooses a button and lets the menu take it.
    void Choose(int choice)
    {
        // The choice has to be in place before menu.Update, which is where the menu picks it up;
        // one call stands for one frame of 1/30 second.
        HBMHostSetChoice(choice);
        input.Update(1.0f / 30.0f);
        menu.Update(1.0f / 30.0f);
    }

    HomeButton& menu = HomeButton::Instance();
    WiiInput& input = WiiInput::Instance();
};

TEST_F(HomeButtonTest, MissingFilesOfTheMenuDoNotStopItsSetUp)
{
    ScopedReportCapture reports;
    menu.Init();
    const HBMDataInfo& info = menu.GetDataInfo();
    EXPECT_EQ(info.layoutBuf, nullptr);
    EXPECT_EQ(info.configBuf, nullptr);
    EXPECT_EQ(info.configBufSize, 0u);
    // Init creates the menu library's data even with no files; the library counts as initialized
    // after Show.
    EXPECT_TRUE(HBMHostIsCreated());
    // SCHostReset leaves the console language at 1, hence the ENG layout in the warning.
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "wii/homebutton/homeBtn_ENG.arc"));
    menu.Show();
    EXPECT_TRUE(menu.IsShown());
    EXPECT_TRUE(HBMHostIsInitialized());
    EXPECT_FALSE(HBMHostIsSoundCreated()); // no sound archive: nothing to play
}

TEST_F(HomeButtonTest, FilesOfTheMenuAreReadWholeIntoAlignedBuffers)
{
    // 100 is no multiple of 32, so a read cut down to whole blocks would stop at 96 and miss the
    // byte at index 99 checked below.
    PutOnDisc("wii/homebutton/homeBtn_ENG.arc", std::string(100, 'L'));
    PutOnDisc("wii/homebutton/SpeakerSe.arc", std::string(3, 'S'));
    PutOnDisc("wii/homebutton/home.csv", "a,b\n");
    // One byte past a 32-byte block tells rounding up (64) from rounding down (32).
    PutOnDisc("wii/homebutton/config.txt", std::string(33, 'c'));
    PutOnDisc("wii/homebutton/HomeButtonSe.arc", std::string(64, 'e'));
    {
        ScopedReportCapture slowReads; // small files are read through the buffer
        menu.Init();
    }
    const HBMDataInfo& info = menu.GetDataInfo();
    ASSERT_NE(info.layoutBuf, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.layoutBuf) % 32, 0u);
    EXPECT_EQ(static_cast<const char*>(info.layoutBuf)[99], 'L');
    EXPECT_NE(info.speakerSeBuf, nullptr);
    EXPECT_NE(info.msgBuf, nullptr);
    EXPECT_EQ(info.configBufSize, 64u); // 33 bytes rounded up to 32
    EXPECT_EQ(info.language, 1);
    EXPECT_FLOAT_EQ(info.adjustH, 26.0f / 19.0f);
    EXPECT_FLOAT_EQ(info.adjustV, 1.0f);
    EXPECT_NE(info.mem, nullptr);
    EXPECT_EQ(info.memSize, 0x80000u);
    menu.Show();
    // The sound is made by Show and needs HomeButtonSe.arc, which the disc holds here, unlike in
    // the test with the empty disc.
    EXPECT_TRUE(HBMHostIsSoundCreated());
}

TEST_F(HomeButtonTest, AnEmptyOrBrokenMenuFileIsNamedAndGivesNoBuffer)
{
    PutOnDisc("wii/homebutton/homeBtn_ENG.arc", std::string(100, 'L'));
    PutOnDisc("wii/homebutton/config.txt", "");
    ScopedReportCapture reports;
    menu.Init();
    const HBMDataInfo& info = menu.GetDataInfo();
    // 100 bytes are three blocks of 32 and 4 bytes over: that earns a warning, but the buffer is
    // still handed out.
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                 "'wii/homebutton/homeBtn_ENG.arc' is 100 bytes, not whole 32-byte blocks"));
    EXPECT_NE(info.layoutBuf, nullptr) << "an odd length is read all the same";
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                 "'wii/homebutton/config.txt' is shorter than its length (0 of 0 bytes)"));
    // An empty file ends up like a missing one: null buffer and size 0, so a user of the data has
    // one case to check.
    EXPECT_EQ(info.configBuf, nullptr);
    EXPECT_EQ(info.configBufSize, 0u);
    EXPECT_FALSE(reports.Contains(ReportLevel::Warning, "'wii/homebutton/config.txt' is 0 bytes"))
        << "no length is a whole number of blocks";
}

// One console language with the layout name and the language number that Init must derive from it.
struct LayoutCase
{
    uint8_t consoleLanguage;
    // The name starts with a slash and leaves out the wii/homebutton folder.
    const char* file;
    int language;
};

TEST_F(HomeButtonTest, LayoutFileFollowsTheConsoleLanguage)
{
    // Languages 1 to 6 have a layout of their own and keep their number. 0 uses the plain
    // homeBtn.arc, and 7, past the end of that range, falls back to the same file and to language
    // 0.
    const LayoutCase cases[] = {
        {0, "/homeBtn.arc", 0},     {1, "/homeBtn_ENG.arc", 1}, {2, "/homeBtn_GER.arc", 2},
        {3, "/homeBtn_FRA.arc", 3}, {4, "/homeBtn_SPA.arc", 4}, {5, "/homeBtn_ITA.arc", 5},
        {6, "/homeBtn_NED.arc", 6}, {7, "/homeBtn.arc", 0},
    };
    for (const LayoutCase& c : cases)
    {
        // The language must be set before Init, since that is when the layout is chosen; the Exit
        // below lets the next round choose again.
        SCHostSetLanguage(c.consoleLanguage);
        Init();
        EXPECT_STREQ(menu.GetLayoutFile(), c.file);
        EXPECT_EQ(menu.GetDataInfo().language, c.language);
        menu.Exit();
    }
}

TEST_F(HomeButtonTest, ShowTwiceOpensOnce)
{
    Init();
    // Init has already created the library once, so the count is taken after it and just the
    // creation made by Show is measured.
    const uint32_t created = HBMHostGetCreateCount();
    menu.Show();
    // A second Show must change nothing: if it saved the settings again, it would save the menu's
    // own values and closing could no longer bring back the game's.
    menu.Show();
    EXPECT_EQ(HBMHostGetCreateCount(), created + 1);
    EXPECT_TRUE(HBMHostIsInitialized());
    EXPECT_EQ(CommonSettings::Instance().maxFps, 0);
    EXPECT_FALSE(ForceFeedback::Instance().IsEnabled());
    EXPECT_EQ(input.GetMaxActiveControllers(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(input.IsDPDEnabled(i));
    EXPECT_EQ(VIGetGamma(), 10);
}

TEST_F(HomeButtonTest, ClosingRestoresTheSavedSettings)
{
    Init();
    // Remote 2 is off and remote 0 on before the menu turns the pointers of all four on, so
    // closing has to restore them one by one and not with a single value.
    input.EnableDPD(2, false);
    ForceFeedback::Instance().Enable(false); // rumble that was off stays off
    GameSettings::Instance().SetGammaValue(1.0f);
    menu.Show();
    // Choice 0 closes the menu and gives exit code 0, the same code as when nothing has been
    // chosen.
    Choose(0);
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(menu.GetExitCode(), 0);
    EXPECT_EQ(CommonSettings::Instance().maxFps, 30);
    EXPECT_FALSE(ForceFeedback::Instance().IsEnabled());
    EXPECT_EQ(input.GetMaxActiveControllers(), 1);
    EXPECT_FALSE(input.IsDPDEnabled(2));
    EXPECT_TRUE(input.IsDPDEnabled(0));
    EXPECT_FALSE(HBMHostIsSoundCreated());
    // The open menu sets the gamma to 10, so 16 can only come from the setting of 1.0 made above.
    EXPECT_EQ(VIGetGamma(), 16); // the game's gamma comes back
    // The fixture does not reset GameSettings, so the test leaves the gamma setting at 0.5 for
    // those that follow.
    GameSettings::Instance().SetGammaValue(0.5f);
}

TEST_F(HomeButtonTest, ChoicesOneAndTwoGiveTheExitCodes)
{
    for (int choice : {1, 2})
    {
        Init();
        menu.Show();
        menu.Update(1.0f / 30.0f); // nothing chosen: stays open
        // In the second round this also shows that the code 1 of the first round does not survive
        // Exit and Init.
        EXPECT_EQ(menu.GetExitCode(), 0);
        Choose(choice);
        EXPECT_EQ(menu.GetExitCode(), choice);
        // Unlike choice 0, choices 1 and 2 leave the menu on screen; the caller reads the code and
        // the test closes the menu itself.
        EXPECT_TRUE(menu.IsShown());
        menu.Exit();
    }
}

TEST_F(HomeButtonTest, DrawingTheMenuLeavesTheGamesMatricesAsTheyWere)
{
    Init();
    GraphicsManager& graphics = GraphicsManager::Instance();
    // None of the three is the identity and no two are alike, so a stack that was reset or swapped
    // by the drawing would show.
    const struct
    {
        MatrixStack stack;
        Matrix4 matrix;
    } kept[] = {{MATRIXSTACK_WORLD, Matrix4::CreateTranslation(1.0f, 2.0f, 3.0f)},
                {MATRIXSTACK_VIEW, Matrix4::CreateTranslation(-4.0f, 5.0f, -6.0f)},
                {MATRIXSTACK_PROJECTION, Matrix4::CreateScale(0.5f, 0.25f, 0.125f)}};
    // GraphicsManager is shared with other tests, so its earlier matrices are kept here and put
    // back at the end.
    std::vector<Matrix4> before;
    for (const auto& k : kept)
    {
        before.push_back(graphics.GetMatrix(k.stack));
        graphics.SetMatrix(k.matrix, k.stack);
    }
    menu.Render();
    EXPECT_EQ(HBMHostGetDrawCount(), 0u) << "a closed menu draws nothing";
    menu.Show();
    menu.Render();
    EXPECT_EQ(HBMHostGetDrawCount(), 1u);
    for (size_t i = 0; i < std::size(kept); ++i)
    {
        for (int e = 0; e < 16; ++e)
            EXPECT_FLOAT_EQ(graphics.GetMatrix(kept[i].stack).entry[e], kept[i].matrix.entry[e]) << i << " " << e;
        graphics.SetMatrix(before[i], kept[i].stack);
    }
}

TEST_F(HomeButtonTest, FadeOutBlacksTheOpenMenuOut)
{
    Init();
    // With the menu closed FadeOut is ignored; the same call after Show starts the blackout.
    menu.FadeOut();
    EXPECT_FALSE(HBMHostIsBlackingOut());
    menu.Show();
    menu.FadeOut();
    EXPECT_TRUE(HBMHostIsBlackingOut());
}

TEST_F(HomeButtonTest, PointerOfAConnectedRemoteMovesTheCursor)
{
    Init();
    WPADHostConnect(0);
    WPADHostSetPointer(0, 0.25f, -0.5f);
    menu.Show();
    // The pointer travels in two steps: the input reads the remote, then the menu passes the
    // position on to the library.
    input.Update(1.0f / 30.0f);
    menu.Update(1.0f / 30.0f);
    const HBMControllerData pads = HBMHostGetLastControllers();
    ASSERT_NE(pads.pads[0].status, nullptr);
    EXPECT_FLOAT_EQ(pads.pads[0].posX, 0.25f);
    EXPECT_FLOAT_EQ(pads.pads[0].posY, -0.5f);
    // A null status is how the library's data marks a remote that is not connected.
    EXPECT_EQ(pads.pads[1].status, nullptr);
}

// A button mask, the cursor movement it must cause from (0, 0), and whether the function reports a
// movement.
struct PadCase
{
    unsigned long buttons;
    float dx;
    float dy;
    bool moved;
};

TEST(HomeButtonCursor, PadMovesOneStepOrDiagonallyAndClamps)
{
    const float s = 1.0f / HomeButton::STICK_MOVE_COE;
    // Scaling both axes by 0.7071 keeps a diagonal about as long as a straight step: 0.7071
    // squared, taken twice, is about 1.
    const float d = 0.7071f * s;
    // 0x0001 and 0x4000 move along y, 0x0002 and 0x8000 along x. Two neighbours combine into a
    // diagonal (0x0003 is 0x0001 with 0x0002), while an opposite pair such as 0x4001 cancels out
    // and counts as no movement.
    const PadCase cases[] = {
        {0x0001, 0, -s, true},  {0x0002, -s, 0, true}, {0x4000, 0, s, true},  {0x8000, s, 0, true},
        {0x0003, -d, -d, true}, {0x8001, d, -d, true}, {0x4002, -d, d, true}, {0xC000, d, d, true},
        {0x0000, 0, 0, false},  {0x4001, 0, 0, false}, {0x8002, 0, 0, false}, {0x0010, 0, 0, false},
        {0x0011, 0, -s, true}, // other buttons are masked off
    };
    for (const PadCase& c : cases)
    {
        float x = 0.0f, y = 0.0f;
        EXPECT_EQ(HomeButton::CalcDigitalCursorPos(c.buttons, x, y), c.moved) << c.buttons;
        EXPECT_FLOAT_EQ(x, c.dx) << c.buttons;
        EXPECT_FLOAT_EQ(y, c.dy) << c.buttons;
    }
    // From this corner the diagonal would leave the range on both axes. The position stays at 1
    // and -1, yet the call still returns true because a direction was pressed.
    float x = 1.0f, y = -1.0f;
    EXPECT_TRUE(HomeButton::CalcDigitalCursorPos(0x8001, x, y));
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, -1.0f);
}

TEST(HomeButtonCursor, StickMovesByItsValueOverTheDivisor)
{
    float x = 0.0f, y = 0.0f;
    EXPECT_FALSE(HomeButton::CalcAnalogCursorPos(0.0f, 0.0f, x, y));
    EXPECT_TRUE(HomeButton::CalcAnalogCursorPos(1.0f, 0.5f, x, y));
    EXPECT_FLOAT_EQ(x, 1.0f / HomeButton::STICK_MOVE_COE);
    // The sign of y is turned round: a stick value of 0.5 moves the cursor towards negative y.
    EXPECT_FLOAT_EQ(y, -0.5f / HomeButton::STICK_MOVE_COE);
    x = 0.99f;
    EXPECT_TRUE(HomeButton::CalcAnalogCursorPos(1.0f, 0.0f, x, y));
    EXPECT_FLOAT_EQ(x, 1.0f);
}

TEST(HBMIcon, FullyVisibleFromAQuarterSecondToOneAndAQuarter)
{
    EXPECT_FLOAT_EQ(HBMIcon::AlphaAt(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(HBMIcon::AlphaAt(0.125f), 0.5f);
    EXPECT_FLOAT_EQ(HBMIcon::AlphaAt(0.25f), 1.0f);
    EXPECT_FLOAT_EQ(HBMIcon::AlphaAt(0.75f), 1.0f);
    EXPECT_FLOAT_EQ(HBMIcon::AlphaAt(1.25f), 1.0f);
    EXPECT_FLOAT_EQ(HBMIcon::AlphaAt(1.375f), 0.5f);
    EXPECT_FLOAT_EQ(HBMIcon::AlphaAt(1.5f), 0.0f);
    EXPECT_FLOAT_EQ(HBMIcon::AlphaAt(2.0f), 0.0f);
}

class HBMIconTest : public HomeButtonTest
{
protected:
    void SetUp() override
    {
        HomeButtonTest::SetUp();
        // The icon measures time by the OS clock, so the tests switch to a clock they advance by
        // exact amounts.
        OSSetVirtualClock(true);
        icon.Reset();
        icon.Init();
    }
    void TearDown() override
    {
        icon.Reset();
        icon.Exit();
        OSSetVirtualClock(false);
        HomeButtonTest::TearDown();
    }
    HBMIcon& icon = HBMIcon::Instance();
};

TEST_F(HBMIconTest, HomeShowsTheIconForOneAndAHalfSeconds)
{
    WPADHostConnect(0);
    icon.Update();
    EXPECT_FALSE(icon.isVisible);
    WPADHostTap(0, WPAD_BUTTON_HOME);
    icon.Update();
    ASSERT_TRUE(icon.isVisible);

    // Half a second lies in the fully visible stretch, so the quad's alpha must be 1.
    OSAdvanceVirtualClock(OSSecondsToTicks(0.5));
    icon.Update();
    EXPECT_NEAR(icon.frameTime, 0.5f, 1e-4f);
    // Quads left from earlier drawing are thrown away so that the count below covers this Render
    // alone.
    Render2d::Instance().TakeQuads();
    icon.Render();
    const std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].color.alpha, 1.0f);

    // 0.5 + 0.99 is 1.49 seconds, just short of the end; the further 0.01 reaches 1.5 and hides
    // the icon.
    OSAdvanceVirtualClock(OSSecondsToTicks(0.99));
    icon.Update();
    EXPECT_TRUE(icon.isVisible);
    OSAdvanceVirtualClock(OSSecondsToTicks(0.01));
    icon.Update();
    EXPECT_FALSE(icon.isVisible);
    icon.Render();
    EXPECT_TRUE(Render2d::Instance().TakeQuads().empty());
}

TEST_F(HBMIconTest, IconSitsBelowTheLetterboxBarOnANarrowScreen)
{
    // The size is shared static state, so it is saved here and put back at the end.
    const Vector2 saved = Align2d::currentSize;
    Align2d::SetCurrentSize(640.0f, 480.0f);
    const FRect rect = icon.GetDrawRect();
    EXPECT_FLOAT_EQ(rect.x, 20.0f);
    // A 16:9 picture 640 wide is 360 high, which leaves bars of (480 - 360) / 2 = 60, so the icon
    // sits at 80.
    EXPECT_FLOAT_EQ(rect.y, 20.0f + (480.0f - 640.0f / (16.0f / 9.0f)) / 2.0f);
    Align2d::SetCurrentSize(854.0f, 480.0f);
    // 854 by 480 is not exactly 16:9 (the picture would be 480.375 high), hence the tolerance.
    EXPECT_NEAR(icon.GetDrawRect().y, 20.0f, 0.5f);
    Align2d::SetCurrentSize(saved.x, saved.y);
}

} // namespace
