// The in-game and sequence logics on screens of their own: the death screen's
// fade-in and choices, the gallery's cross-fade, the logo sequence, the
// picked-item panel and the pass-through logic.
#include "Library/MenuLogic/InGameMenuLogics.h"

#include "Game/GameSettings.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/Main/GameInterface.h"
#include "Library/Main/MainProgram.h"
#include "Library/Message/MessageServer.h"
#include "Library/Menu/Items/MenuImage.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/MenuLogic/MenuLogicUtil.h"
#include "tests/Library/Menu/wii/MenuFixture.h"
#include "tools/Builders/ImageWriters.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Each test describes a small menu in markup, shows it through the menu manager and drives it with
// messages and timed frames. OnShow="Init" in that markup has the logic start up when the menu
// shows. The results are read from shared objects: the pause flags in the game settings, the
// queued state in the main program, the screen fader and the menu items themselves. Because those
// objects outlive a test, the fixture puts the ones it names back before or after each run. Frame
// times are chosen so that every expected alpha falls on a simple fraction.
class InGameLogicsTest : public MenuTest::MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // The main program and the settings are single objects shared by the tests, so a state
        // queued or a pause left by an earlier test would otherwise count as a result of this one.
        MainProgram::Instance().nextGame.Clear();
        GameSettings::Instance().SetGamePaused(false, false);
    }
    void TearDown() override
    {
        // The menus close before anything is reset, so the resets have the last word over whatever
        // a logic changes while its menu goes away.
        manager.CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
        GameSettings::Instance().SetGamePaused(false, false);
        MainProgram::Instance().nextGame.Clear();
        MainProgram::Instance().nextParams.clear();
        ScreenFader::Instance().SetAlpha(1.0f);
        MenuFixture::TearDown();
    }

    MenuItem* Item(const char* menu, const char* item) const
    {
        Menu* found = manager.GetMenu(menu);
        return found ? found->GetItem(item) : nullptr;
    }
    bool Visible(const char* menu, const char* item) const
    {
        // A missing menu or item reads as not visible, so an expectation of false also holds for a
        // name that is not on the screen; the name must match the markup.
        MenuItem* found = Item(menu, item);
        return found && found->GetBoolState(MenuItem::STATE_VISIBLE);
    }
    // A flat picture on the disc where the gallery looks for it.
    void Artwork(int number)
    {
        // Four by four pixels at four bytes each make 64 bytes, all with one value: 40, 80 and 120
        // for pictures 1 to 3. The file name has a fixed 0 before the number, so one digit gives
        // artwork01, artwork02 and so on.
        TgaDesc tga;
        tga.width = tga.height = 4;
        tga.pixels.assign(4 * 4 * 4, uint8_t(number * 40));
        const std::vector<uint8_t> bytes = BuildTga(tga);
        disc.Write("common/Menu/Textures/Gallery/artwork0" + std::to_string(number) + ".tga",
                   std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(InGameLogicsTest, TheDeathChoicesFadeInOverTheSecondAfterTheFirstUpdate)
{
    Screen("DeathMenu", "MenuLogics=\"DeathMenuLogic\" OnShow=\"Init\"",
           "<MenuImage name=\"loadLastBox\" dynamic=\"true\" Size=\"0,0,10,10\"/>"
           "<MenuImage name=\"mainMenuBox\" dynamic=\"true\" Size=\"0,20,10,10\" Visible=\"false\"/>"
           "<MenuButton name=\"loadLast\" dynamic=\"true\" Size=\"0,0,10,10\"/>"
           "<MenuButton name=\"mainMenu\" dynamic=\"true\" Size=\"0,20,10,10\"/>");
    manager.ShowMenu("DeathMenu");
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
    EXPECT_TRUE(GameSettings::Instance().gamePausedSound);
    EXPECT_FALSE(Visible("DeathMenu", "mainMenuBox"));
    auto* box = dynamic_cast<MenuImage*>(Item("DeathMenu", "mainMenuBox"));
    MenuText* text = MenuLogicUtil::TextOf(Item("DeathMenu", "loadLast"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(text, nullptr);
    // Seconds after the menu showed: the buttons' text alpha and the boxes' alpha.
    const float steps[][3] = {{0.25f, 0.25f, 0.1f}, {0.5f, 0.5f, 0.2f}, {1.0f, 1.0f, 0.4f}, {1.5f, 1.0f, 0.4f}};
    float elapsed = 0.0f;
    for (const auto& step : steps)
    {
        // The time carries over from row to row, so the rows must ascend in multiples of 0.25;
        // they take one, one, two and two frames. The margin keeps rounding from adding a frame.
        // Text alpha equals the seconds up to 1, and the box has 0.4 of that: 0.5 s gives 0.5 and
        // 0.2.
        for (; elapsed < step[0] - 1e-4f; elapsed += 0.25f)
            Frame(0.25f);
        EXPECT_TRUE(Visible("DeathMenu", "mainMenuBox")) << elapsed;
        EXPECT_NEAR(text->textColor.alpha, step[1], 1e-4f) << elapsed;
        EXPECT_NEAR(box->color.alpha, step[2], 1e-4f) << elapsed;
    }
}

TEST_F(InGameLogicsTest, LeavingFromTheDeathScreenSwitchesUnpausedAndSilent)
{
    Screen("DeathMenu", "MenuLogics=\"DeathMenuLogic\" OnShow=\"Init\"", "");
    manager.ShowMenu("DeathMenu");
    Send("SwitchToMode");
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending()) << "no mode: the empty name, which no state has";
    // One string carries two messages parted by a semicolon, and they work in order: the first
    // sets the mode's name, the second queues the switch to it.
    Send("SetMode MainMenuState;SwitchToMode");
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "MainMenuState");
    EXPECT_FALSE(GameSettings::Instance().gamePaused);
    EXPECT_FLOAT_EQ(SoundEngine::Instance().masterVolume.GetValue(), 0.0f);
}

TEST_F(InGameLogicsTest, TheGalleryWrapsBothWaysAndSwapsThePictureOnceAtMidFade)
{
    // The pictures are on the disc before the menu shows, because the first one is expected on the
    // image straight afterwards. Three of them make 2 the last index.
    for (int number = 1; number <= 3; ++number)
        Artwork(number);
    Screen("GalleryMenu", "MenuLogics=\"GalleryMenuLogic\" OnShow=\"Init\"",
           "<MenuImage name=\"artwork\" dynamic=\"true\" Size=\"0,0,100,100\"/>");
    manager.ShowMenu("GalleryMenu");
    auto* logic = dynamic_cast<GalleryMenuLogic*>(manager.GetLogic("GalleryMenuLogic"));
    auto* image = dynamic_cast<MenuImage*>(Item("GalleryMenu", "artwork"));
    ASSERT_NE(logic, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(logic->currentArtworkIndex, 0);
    const Texture* first = image->GetTexture();
    ASSERT_NE(first, nullptr);

    Send("PreviousArtwork");
    EXPECT_EQ(logic->currentArtworkIndex, 2) << "before the first: the last";
    int swaps = 0;
    const Texture* shown = first;
    // Eight frames of 0.125 s make one second. Alpha falls to 0 in the first half and climbs back
    // in the second: 1 - 2 x 0.125 = 0.75 after frame 0, 0 after frame 3 at 0.5 s, 0.75 after
    // frame 6 at 0.875 s.
    for (int frame = 0; frame < 8; ++frame)
    {
        Frame(0.125f);
        // Three quarters of the fade left, then one quarter: the old picture
        // fading out and the new one fading in, each at 0.75.
        if (frame == 0 || frame == 6)
        {
            EXPECT_NEAR(image->color.alpha, 0.75f, 1e-4f) << "frame " << frame;
        }
        // The comparison is with the picture last seen, not with the first one, so a second swap
        // would raise the count and also miss the expected frame.
        if (image->GetTexture() != shown)
        {
            ++swaps;
            shown = image->GetTexture();
            EXPECT_EQ(frame, 3) << "at the midpoint";
            EXPECT_NEAR(image->color.alpha, 0.0f, 1e-4f);
        }
    }
    EXPECT_EQ(swaps, 1);
    EXPECT_NEAR(image->color.alpha, 1.0f, 1e-4f);
    // No frame runs between these messages, so the index has to move when the message arrives and
    // not when a fade ends.
    Send("NextArtwork");
    EXPECT_EQ(logic->currentArtworkIndex, 0) << "after the last: the first";
    Send("NextArtwork");
    EXPECT_EQ(logic->currentArtworkIndex, 1);
    Send("PreviousArtwork");
    EXPECT_EQ(logic->currentArtworkIndex, 0) << "back from the second: the first";
}

TEST_F(InGameLogicsTest, LogosShowFiveSecondsEachWithFadesThenTheTitle)
{
    Screen("Logos", "MenuLogics=\"LogoScreenLogic\" OnShow=\"Init\"",
           "<MenuImage name=\"Logo0\" dynamic=\"true\" Size=\"0,0,10,10\" Visible=\"false\"/>"
           "<MenuImage name=\"Logo1\" dynamic=\"true\" Size=\"0,0,10,10\" Visible=\"false\"/>");
    manager.ShowMenu("Logos");
    EXPECT_TRUE(Visible("Logos", "Logo0"));
    ScreenFader& fader = ScreenFader::Instance();
    // The expected alphas are those of the time at a frame's start: 0 s after the first frame, 0.5
    // s after the second and 4.5 s after the tenth, while the logo itself changes at that tenth
    // frame's end.
    Frame(0.5f);
    EXPECT_NEAR(fader.GetAlpha(), 0.0f, 1e-4f) << "the first second fades in";
    Frame(0.5f);
    EXPECT_NEAR(fader.GetAlpha(), 0.5f, 1e-4f);
    for (int i = 0; i < 7; ++i)
        Frame(0.5f);
    EXPECT_TRUE(Visible("Logos", "Logo0")) << "five seconds";
    Frame(0.5f);
    EXPECT_NEAR(fader.GetAlpha(), 0.5f, 1e-4f) << "the last second fades out";
    EXPECT_FALSE(Visible("Logos", "Logo0"));
    EXPECT_TRUE(Visible("Logos", "Logo1"));
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending());
    // Ten more half seconds use up the second logo's five, and with no third logo on the screen
    // the next state is queued.
    for (int i = 0; i < 10; ++i)
        Frame(0.5f);
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "MainMenuState");
}

// At the game's own frame rate the last moments of a logo run out too, and
// the next logo follows.
TEST_F(InGameLogicsTest, AtThirtyFramesASecondEachLogoEndsAfterFiveSeconds)
{
    Screen("Logos", "MenuLogics=\"LogoScreenLogic\" OnShow=\"Init\"",
           "<MenuImage name=\"Logo0\" dynamic=\"true\" Size=\"0,0,10,10\" Visible=\"false\"/>"
           "<MenuImage name=\"Logo1\" dynamic=\"true\" Size=\"0,0,10,10\" Visible=\"false\"/>");
    manager.ShowMenu("Logos");
    // 148 frames are about 4.93 s and 152 about 5.07 s. Frame 150 itself is not tested, since
    // adding up thirtieths in floating point may land on either side of five.
    for (int frame = 0; frame < 148; ++frame)
        Frame(1.0f / 30.0f);
    EXPECT_TRUE(Visible("Logos", "Logo0")) << "not yet five seconds";
    for (int frame = 0; frame < 4; ++frame)
        Frame(1.0f / 30.0f);
    EXPECT_FALSE(Visible("Logos", "Logo0"));
    EXPECT_TRUE(Visible("Logos", "Logo1"));
}

TEST_F(InGameLogicsTest, ThePickedItemLogicLeavesItsMessagesToTheOthers)
{
    Screen("PickItem", "MenuLogics=\"PickItemMenuLogic;TestLogicA\" OnShow=\"Init\"", "");
    // The names are set before the menu shows, because Init is already sent by showing it and is
    // expected in the record.
    MenuTest::LogicRecord::names = {"Init", "ResumeGame"};
    manager.ShowMenu("PickItem");
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
    EXPECT_FALSE(GameSettings::Instance().gamePausedSound) << "the game's sound goes on";
    Send("ResumeGame");
    EXPECT_FALSE(GameSettings::Instance().gamePaused);
    EXPECT_EQ(MenuTest::LogicRecord::calls, (std::vector<std::string>{"TestLogicA:Init", "TestLogicA:ResumeGame"}));
}

// Stands in for the game: records what the main program hands it.
class RecordingGame : public GameInterface
{
public:
    int OnMessage(int id, void* data) override
    {
        // The argument is stored as a string of its own, so the test can compare it after the
        // message has been handled.
        received.emplace_back(id, MenuLogicUtil::Argument(data));
        return 1;
    }
    std::vector<std::pair<int, std::string>> received;
};

TEST_F(InGameLogicsTest, ThePassThroughLogicHandsEveryMessageToTheMainProgramAndAnswersNothing)
{
    Screen("Credits", "MenuLogics=\"PassThroughMenuLogic;TestLogicA\"", "");
    MenuTest::LogicRecord::names = {"StartCredits"};
    manager.ShowMenu("Credits");
    RecordingGame game;
    GameInterface* kept = MainProgram::Instance().main;
    MainProgram::Instance().main = &game;
    Send("StartCredits fast");
    MainProgram::Instance().main = kept;
    ASSERT_EQ(game.received.size(), 1u);
    EXPECT_EQ(game.received[0].first, MessageServer::Instance().GetMessageId("StartCredits"));
    EXPECT_EQ(game.received[0].second, "fast") << "the same data";
    EXPECT_EQ(MenuTest::LogicRecord::calls, (std::vector<std::string>{"TestLogicA:StartCredits"}))
        << "answered 0: the next logic sees it too";
}

} // namespace
