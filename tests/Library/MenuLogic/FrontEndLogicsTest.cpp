// The front-end logics on screens of their own, with the game registered:
// its save-game manager over a flash folder, its settings and inventory.
#include "Library/MenuLogic/MainMenuLogic.h"
#include "Library/MenuLogic/OptionsMenuLogic.h"
#include "Library/MenuLogic/PauseMenuLogic.h"

#include "Console/NAND/NAND.h"
#include "Console/VI/VI.h"
#include "Game/GameSettings.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/World/World.h"
#include "Library/CommonSettings.h"
#include "Library/File/wii/NandFileSystem.h"
#include "Library/Main/MainProgram.h"
#include "Library/Menu/Items/MenuSlider.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/PopupMessage/PopupMessage.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Text/TextFormat.h"
#include "tests/Game/SaveGame/SaveGameReset.h"
#include "tests/Library/Menu/wii/MenuFixture.h"
#include "tests/Support/wii/ExitCapture.h"
#include "tools/Builders/ImageWriters.h"
#include "tools/Builders/SaveFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

namespace
{

// Path of the save folder below the flash root. It ends in a slash because file names such as
// zav01.sav are appended directly.
constexpr const char* FLASH_HOME = "title/00010000/5a415645/data/";

// Gives each test a disc folder, a flash folder, a text table and small screens that carry the
// real logics. Tests send the commands a menu item would send, then read the outcome from the
// game's singletons and the files on flash. Those singletons outlive a test, so whatever SetUp or
// a test changes in them has to be put back in TearDown.
class FrontEndTest : public MenuTest::MenuFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: the disc folder and the menu manager used below belong to it.
        MenuFixture::SetUp();
        // The root must point at this test's folder before the file system starts on it.
        NANDSetRoot(flash.String().c_str());
        NandFileSystem::Instance().Init();
        // The height follows from the byte count at two bytes per texel: the banner has 24576 / 2
        // / 192 = 64 rows and the icon 4608 / 2 / 48 = 48.
        for (const auto& [name, bytes, width] :
             {std::tuple{"banner", 24576u, 192}, std::tuple{"icon", 4608u, 48}})
        {
            TplImageDesc image;
            image.width = static_cast<uint16_t>(width);
            image.height = static_cast<uint16_t>(bytes / 2 / width);
            image.format = 5;
            image.texels.assign(bytes, 1);
            const std::vector<uint8_t> file = BuildTpl({image});
            disc.Write(std::string("wii/banner/") + name + ".tpl", std::string(file.begin(), file.end()));
        }
        // Set again now that the banner and icon files are in the disc folder.
        DVDSetRoot(disc.String().c_str());
        // The texts the logics look up by number, which the tests then expect word for word. Marks
        // such as %d and %s are filled by the logics when they show the text, so an edit here
        // changes the expected strings too.
        const std::string table =
            "20000;T;\r\n20001;C;\r\n70060;Slot %d;\r\n70120;Empty;\r\n20102;Damaged;\r\n"
            "60003;The Fountain;\r\n22060;Error;\r\n22059;Slot damaged;\r\n71200;Overwrite?;\r\n"
            "71210;Overwrite slot %d (%s)?;\r\n70500;Leave?;\r\n70501;Really leave?;\r\n"
            "71000;OK;\r\n71001;Cancel;\r\n71002;Yes;\r\n71003;No;\r\n"
            "22053;Free %d blocks (%s %x);\r\n22064;Back;\r\n70311;On;\r\n70312;Off;\r\n"
            "70341;Normal;\r\n70342;Inverted;\r\n70400;Quit?;\r\n70401;Progress is lost.;\r\n";
        TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
        ResetSaveGames();
        // A save records the current level. Level 3 therefore comes back as "The Fountain", text
        // 60003, in slot labels and in the overwrite question.
        World::Instance().currentLevelId = 3;
        MainProgram::Instance().nextGame.Clear();
        keptStart = CommonSettings::Instance().startStateParams;
        // A new game starts at level 1 and a save made with the level above continues at 3, so the
        // switch parameters tell the two apart.
        CommonSettings::Instance().startStateParams = GameState::ParamEntry::CreateLevelStart(1);
        const GameSettings& settings = GameSettings::Instance();
        // The values go by position, so their order must match the fields of kept.
        kept = {settings.volumeSfx, settings.volumeMusic, settings.gammaValue, settings.showSubtitles,
                settings.invertY};
        Screens();
    }
    // Undoes the changes to shared state. The save-game manager exits before the flash file system
    // it works on, and the base goes last, the reverse of SetUp.
    void TearDown() override
    {
        SaveGameManager::Instance().Exit();
        ResetSaveGames();
        SaveGameManager::Instance().Exit();
        NandFileSystem::Instance().Exit();
        // An injected failure that no call has used up would otherwise hit the next test.
        NANDClearInjectedResults();
        World::Instance().currentLevelId = World::emptyLevelId;
        MainProgram::Instance().nextGame.Clear();
        MainProgram::Instance().nextParams.clear();
        CommonSettings::Instance().startStateParams = keptStart;
        GameSettings& settings = GameSettings::Instance();
        settings.SetVolumeSfx(kept.volumeSfx);
        settings.SetVolumeMusic(kept.volumeMusic);
        settings.SetGammaValue(kept.gammaValue);
        settings.SetSubtitles(kept.subtitles);
        settings.invertY = kept.invertY;
        // The pause and error screens can leave the game paused, and a later test would start that
        // way.
        settings.SetGamePaused(false, false);
        PopupMessage::CleanUp();
        PopupMessage::popupResult = PopupMessage::RESULT_NONE_YET;
        MenuFixture::TearDown();
    }

    // Cut-down screens with the items that the tests look at. The OnShow lists run the logics' own
    // preparing commands, so showing a screen is enough to bring it into its working state.
    void Screens()
    {
        Screen("PopupMessage",
               "MenuLogics=\"PopupMessageMenuLogic\" OnShow=\"InitPopupMessage;OnSelectButton\"",
               "<MenuButton name=\"okButton\" dynamic=\"true\" Size=\"100,100,100,40\"/>"
               "<MenuButton name=\"cancelButton\" dynamic=\"true\" Size=\"300,100,100,40\"/>");
        Screen("SaveSlotSelectionMenu", "MenuLogics=\"MainMenuLogic\" OnShow=\"Init;CheckProfiles\"",
               "<MenuText name=\"name0\" dynamic=\"true\"/><MenuText name=\"name4\" dynamic=\"true\"/>"
               "<MenuText name=\"Profile0\" dynamic=\"true\"/><MenuText name=\"Profile1\" dynamic=\"true\"/>"
               "<MenuText name=\"Profile4\" dynamic=\"true\"/><MenuText name=\"HelperGroup\" "
               "dynamic=\"true\"/>");
        // The order of the buttons matters: the first one that is enabled gets selected, which is
        // loadGame for a used slot and newGame for an unused one.
        Screen("SaveSlotMenu", "MenuLogics=\"MainMenuLogic\" OnShow=\"InitSaveSlotMenu;OnSelectFirstButton\"",
               "<MenuButton name=\"loadGame\" dynamic=\"true\" Size=\"100,100,100,40\"/>"
               "<MenuButton name=\"newGame\" dynamic=\"true\" Size=\"100,200,100,40\"/>"
               "<MenuButton name=\"debugMenu\" dynamic=\"true\" Size=\"100,300,100,40\"/>"
               "<MenuText name=\"ProfileText\" dynamic=\"true\"/>");
        Screen("FileSystemError", "MenuLogics=\"SaveLoadErrorMenuLogic\" OnShow=\"InitFileSystemError\"", "");
        // No logic and no items, since the tests check just whether this screen is open.
        Screen("ProfileErrorMenu", "", "");
        Screen("Options", "MenuLogics=\"OptionsMenuLogic\" OnShow=\"InitOptions\"",
               Slider("sfxVolumeSlider") + Slider("musicVolumeSlider") + Slider("gammaValueSlider") +
                   "<MenuText name=\"SubtitleButton\" dynamic=\"true\" TextID=\"70312\"/>"
                   "<MenuText name=\"CameraButton\" dynamic=\"true\" TextID=\"70341\"/>");
        Screen("LevelSelect", "MenuLogics=\"LevelSelMenuLogic\"", "");
        // TestLogicA stands second in the list, so it records just those messages that the first
        // logic lets through.
        Screen("SaveGameMenu", "MenuLogics=\"SaveGameMenuLogic;TestLogicA\"", "");
        Screen("DeathMenu", "MenuLogics=\"DeathMenuLogic\" OnShow=\"Init\"", "");
        Screen("PauseMenu", "MenuLogics=\"PauseMenuLogic\" OnShow=\"Init;Select resume\"",
               "<MenuButton name=\"resume\" dynamic=\"true\" Size=\"100,100,100,40\" "
               "OnConfirmed=\"ResumeGame\"/>"
               "<MenuButton name=\"loadLast\" dynamic=\"true\" Size=\"100,150,100,40\"/>"
               "<MenuButton name=\"quit\" dynamic=\"true\" Size=\"100,200,100,40\" "
               "OnConfirmed=\"OnQuitToMainMenu\"/>");
    }
    // Builds the XML of one slider with the range 0 to 1, the range in which the tests set the
    // volumes.
    static std::string Slider(const char* name)
    {
        return std::string("<MenuSlider name=\"") + name +
               "\" dynamic=\"true\" Size=\"100,100,200,20\" ItemsTexture=\"\" MinValue=\"0\" MaxValue=\"1\" "
               "SlideInterval=\"0.05\"/>";
    }

    // A screen that was not loaded counts as closed, so the check also works before a first show.
    bool IsOpen(const char* name) const
    {
        Menu* menu = manager.GetMenu(name);
        return menu != nullptr && manager.IsMenuVisible(menu);
    }
    // Null when the screen or the item is missing. Tests that use the result directly rely on the
    // screen having been shown.
    MenuItem* Item(const char* menu, const char* item) const
    {
        Menu* found = manager.GetMenu(menu);
        return found != nullptr ? found->GetItem(item) : nullptr;
    }
    // A missing item and an item of another class both end in a failed cast and give "(none)",
    // which differs from a text that is merely empty.
    std::string TextOf(const char* menu, const char* item) const
    {
        auto* text = dynamic_cast<MenuText*>(Item(menu, item));
        return text != nullptr ? text->text.c_str() : "(none)";
    }
    // A file that does not exist reads as an empty string, which the tests use to tell that it was
    // not written again.
    std::string FlashFile(const std::string& name) const { return flash.Read(FLASH_HOME + name); }
    // Null while the logic is not loaded, so a screen that names MainMenuLogic has to be shown
    // first.
    MainMenuLogic* MainLogic() const
    {
        return dynamic_cast<MainMenuLogic*>(manager.GetLogic("MainMenuLogic"));
    }

    TempFolder flash;
    // The start parameters found before the test; TearDown puts them back.
    std::vector<GameState::ParamEntry> keptStart;
    // The settings found before the test, in the order in which SetUp fills them.
    struct
    {
        float volumeSfx, volumeMusic, gammaValue;
        bool subtitles, invertY;
    } kept{};
};

// ---- Main menu -----------------------------------------------------------------------------------

TEST_F(FrontEndTest, TheSlotScreenPreparesTheFilesOncePerVisitAndLabelsTheSlots)
{
    // Showing the screen runs Init and CheckProfiles, and the latter creates the save files. Other
    // tests show this screen first for the same reason: SaveProfile needs the files prepared.
    manager.ShowMenu("SaveSlotSelectionMenu");
    EXPECT_EQ(FlashFile("zav01.sav").size(), 81888u);
    // Slots count from 0 in the code and from 1 on the screen, so name4 reads "Slot 5".
    EXPECT_EQ(TextOf("SaveSlotSelectionMenu", "name4"), "Slot 5");
    EXPECT_EQ(TextOf("SaveSlotSelectionMenu", "Profile4"), "Empty");
    // With the file gone, a second preparation would show itself by bringing it back.
    // CheckProfiles alone must not do so; after Init it must.
    std::remove((flash.String() + "/" + FLASH_HOME + "zav01.sav").c_str());
    Send("CheckProfiles");
    EXPECT_EQ(FlashFile("zav01.sav"), "") << "prepared once";
    Send("Init;CheckProfiles");
    EXPECT_EQ(FlashFile("zav01.sav").size(), 81888u) << "a new visit prepares again";
}

TEST_F(FrontEndTest, AFailedPreparationPausesAndShowsTheErrorScreen)
{
    // Too little flash is left to create the save files. The 28 blocks named below are 28 * 16 =
    // 448 KB, which is 3.5 of the console's 128 KB blocks, rounded up to 4.
    NANDSetFreeSpace(3, 100);
    manager.ShowMenu("SaveSlotSelectionMenu");
    EXPECT_TRUE(IsOpen("FileSystemError"));
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
    Menu* error = manager.GetMenu("FileSystemError");
    EXPECT_STREQ(error->PrepareString("%MessageBoxTitle%").c_str(), "Error");
    // 28 blocks of 16 KB are 4 of the console's blocks; only the number is filled.
    EXPECT_STREQ(error->PrepareString("%MessageBoxBody%").c_str(), "Free 4 blocks (%s %x)");
    EXPECT_STREQ(error->PrepareString("%return%").c_str(), "Back");

    // Opened before the command, because OnReturn leaves the program and the exit has to be
    // recorded instead.
    ScopedExitCapture exits;
    Send("OnReturn");
    ASSERT_EQ(exits.Count(), 1);
    EXPECT_EQ(exits.Exits()[0].kind, OSExitKind::ReturnToDataManager);
    // The black picture is state that the tests share, so it is lifted again for the next one.
    VISetBlack(false);
}

TEST_F(FrontEndTest, AGoodSlotOffersToContinueItsLevel)
{
    manager.ShowMenu("SaveSlotSelectionMenu");
    // Saves level 3, set in SetUp, into the first slot. Without this save the slot would count as
    // unused and loadGame would be disabled.
    ASSERT_TRUE(SaveGameManager::Instance().SaveProfile(0, false));
    Send("SelectProfile 0");
    ASSERT_TRUE(IsOpen("SaveSlotMenu"));
    EXPECT_TRUE(Item("SaveSlotMenu", "loadGame")->GetBoolState(MenuItem::STATE_ENABLED));
    EXPECT_FALSE(Item("SaveSlotMenu", "debugMenu")->GetBoolState(MenuItem::STATE_VISIBLE));
    EXPECT_EQ(TextOf("SaveSlotMenu", "ProfileText"), "Slot 1 The Fountain");
    MenuItem* selected = manager.GetMenu("SaveSlotMenu")->GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_STREQ(selected->GetNameOnly(), "loadGame");
    EXPECT_EQ(SaveGameManager::Instance().currentProfile, 0);

    // The level comes from the save, 3, and not from the start parameters, which name level 1.
    Send("LoadGame");
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "GameZavState");
    EXPECT_EQ(MainProgram::Instance().nextParams, GameState::ParamEntry::CreateLevelStart(3));
}

TEST_F(FrontEndTest, AnUnusedSlotStartsOnNewGame)
{
    // With loadGame disabled, the selection on opening falls to the next button, newGame.
    manager.ShowMenu("SaveSlotSelectionMenu");
    Send("SelectProfile 1");
    EXPECT_FALSE(Item("SaveSlotMenu", "loadGame")->GetBoolState(MenuItem::STATE_ENABLED));
    EXPECT_STREQ(manager.GetMenu("SaveSlotMenu")->GetSelectedItem()->GetNameOnly(), "newGame");
    // The command reaches the logic even though its button is disabled, so the logic has to refuse
    // the empty slot itself: it opens the error screen and requests no switch.
    Send("LoadGame");
    EXPECT_TRUE(IsOpen("ProfileErrorMenu"));
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending());
    manager.CloseMenu("ProfileErrorMenu", MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);

    // A part-used bottle and one mission differ from the values of a new game, so the checks below
    // show that NewGame resets both.
    Oxygen::Instance().currentBottleFillPercentage = 0.25f;
    PlayerInventory::Instance().SetMission(1234, false);
    Send("NewGame");
    EXPECT_EQ(Oxygen::Instance().currentBottleFillPercentage, 1.0f);
    EXPECT_EQ(PlayerInventory::Instance().GetMissionCount(), 0) << "the inventory starts empty";
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "GameZavState");
    EXPECT_EQ(MainProgram::Instance().nextParams, GameState::ParamEntry::CreateLevelStart(1));
    EXPECT_EQ(SaveGameManager::Instance().currentProfile, 1);
}

TEST_F(FrontEndTest, SelectingWithoutANumberSelectsTheDefaultSlot)
{
    manager.ShowMenu("SaveSlotSelectionMenu");
    // Set to another slot first, so that the -1 below is seen to be written by the command.
    SaveGameManager::Instance().currentProfile = 4;
    Send("SelectProfile");
    EXPECT_EQ(MainLogic()->selectedProfile, -1);
    EXPECT_EQ(SaveGameManager::Instance().currentProfile, -1);
}

TEST_F(FrontEndTest, ADamagedSlotIsReportedThenItsScreenOpens)
{
    // Builds a save file with a changed first word, which the manager then treats as damaged. It
    // has to be on flash before the screen is shown, because the slots are read at that moment.
    SaveFileWriter writer;
    writer.Profile(SaveFileWriter::ProfileText(true, 1, 3, 0, 0, 0, 0));
    writer.word0 = 1;
    const std::vector<unsigned char> damaged = writer.Build();
    // zav03.sav belongs to slot 2, since file numbers start at 1 and slot numbers at 0.
    flash.Write(std::string(FLASH_HOME) + "zav03.sav", std::string(damaged.begin(), damaged.end()));
    manager.ShowMenu("SaveSlotSelectionMenu");
    EXPECT_EQ(TextOf("SaveSlotSelectionMenu", "Profile0"), "Empty");
    Send("SelectProfile 2");
    ASSERT_TRUE(IsOpen("PopupMessage"));
    EXPECT_STREQ(PopupMessage::popupHeader.c_str(), "Error");
    EXPECT_STREQ(PopupMessage::popupMessage.c_str(), "Slot damaged");
    // The helper texts are hidden while the message is open and come back once it is confirmed.
    EXPECT_FALSE(Item("SaveSlotSelectionMenu", "HelperGroup")->GetBoolState(MenuItem::STATE_VISIBLE));
    EXPECT_FALSE(IsOpen("SaveSlotMenu"));
    Send("OkPopupMessage");
    EXPECT_TRUE(IsOpen("SaveSlotMenu"));
    EXPECT_TRUE(Item("SaveSlotSelectionMenu", "HelperGroup")->GetBoolState(MenuItem::STATE_VISIBLE));

    // A new game there deletes it first; a delete that fails is reported once.
    NANDInjectResult(NANDCall::Delete, NAND_RESULT_ACCESS, 1);
    // The injected failure ends the new game before any switch: the error screen opens and the
    // manager keeps the delete error as its status.
    Send("NewGame");
    EXPECT_TRUE(IsOpen("FileSystemError"));
    EXPECT_EQ(SaveGameManager::Instance().GetStatus(), SaveGameManager::STATUS_DELETE_ERROR);
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending());
}

TEST_F(FrontEndTest, ASlotInUseIsOverwrittenOnlyAfterYes)
{
    manager.ShowMenu("SaveSlotSelectionMenu");
    ASSERT_TRUE(SaveGameManager::Instance().SaveProfile(0, false));
    // The bytes of the save are kept, so any write to the file shows up in the comparisons below.
    const std::string saved = FlashFile("zav01.sav");
    Send("SelectProfile 0");
    Send("NewGame");
    ASSERT_TRUE(IsOpen("PopupMessage"));
    EXPECT_STREQ(PopupMessage::popupHeader.c_str(), "Overwrite?");
    EXPECT_STREQ(PopupMessage::popupMessage.c_str(), "Overwrite slot 1 (The Fountain)?");
    // The preselected answer is No, so a careless press does not delete a save.
    EXPECT_STREQ(manager.GetMenu("PopupMessage")->GetSelectedItem()->GetNameOnly(), "cancelButton");
    Send("CancelPopupMessage");
    // Frames run before the check, so that an answer acted on in an update would have had its
    // effect by now.
    Frame();
    Frame();
    EXPECT_EQ(FlashFile("zav01.sav"), saved);
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending());

    Send("NewGame");
    Send("OkPopupMessage");
    Frame();
    // After Yes the old save is gone: the file differs, the slot counts as unused, and the game
    // starts at level 1 instead of the saved level 3.
    EXPECT_NE(FlashFile("zav01.sav"), saved);
    EXPECT_EQ(SaveGameManager::Instance().profiles[0].status, ProfileInfo::PROFILE_UNUSED);
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "GameZavState");
    EXPECT_EQ(MainProgram::Instance().nextParams, GameState::ParamEntry::CreateLevelStart(1));
}

TEST_F(FrontEndTest, TheExitQueryLeavesForTheSystemMenuOnlyOnYesAndTheCredits)
{
    manager.ShowMenu("SaveSlotSelectionMenu");
    Send("ExitQuery");
    EXPECT_STREQ(PopupMessage::popupHeader.c_str(), "Leave?");
    // Marks the open message as the question about leaving, which a Yes then answers.
    EXPECT_TRUE(MainLogic()->isExitGameVisible);
    Send("CancelPopupMessage");
    Frame();
    EXPECT_FALSE(MainProgram::Instance().IsReturnToMenuRequested()) << "no: the main menu stays";

    Send("ExitQuery");
    Send("OkPopupMessage");
    Frame();
    EXPECT_FALSE(MainLogic()->isMessageVisible);
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending()) << "no state of the game follows";
    EXPECT_TRUE(MainProgram::Instance().IsReturnToMenuRequested()) << "yes: the system menu follows";
    // The request stays set in the program after it is made, so it is cleared by hand before the
    // credits are tried.
    MainProgram::Instance().returnToMenuRequested = false;
    Send("ShowCredits");
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "CreditsState");
    EXPECT_TRUE(MainProgram::Instance().nextParams.empty());
}

// ---- Options, level select, save menu ------------------------------------------------------------

TEST_F(FrontEndTest, OptionsTakeEffectAtOnceAndCanBeRestored)
{
    GameSettings& settings = GameSettings::Instance();
    // Set before the screen is shown, because InitOptions copies the settings into the sliders and
    // texts. These are also the values that RestoreOptions goes back to.
    settings.SetVolumeMusic(0.5f);
    settings.SetSubtitles(true);
    manager.ShowMenu("Options");
    auto* music = dynamic_cast<MenuSlider*>(Item("Options", "musicVolumeSlider"));
    auto* subtitles = dynamic_cast<MenuText*>(Item("Options", "SubtitleButton"));
    ASSERT_NE(music, nullptr);
    ASSERT_NE(subtitles, nullptr);
    EXPECT_FLOAT_EQ(music->currentValue, 0.5f);
    EXPECT_EQ(subtitles->textId, 70311);

    // Disabled for 0.25 s against the press that opened the screen; values still go through.
    EXPECT_FALSE(music->GetBoolState(MenuItem::STATE_ENABLED));
    music->SetValue(0.2f, true);
    // The slider is passed as the sender, and the logic takes the new volume from it.
    Send("UpdateMusicVolume", music);
    EXPECT_FLOAT_EQ(settings.volumeMusic, 0.2f);
    // 0.2 s is still short of the 0.25 s delay. The next frame brings the total to 0.3 s and
    // enables the slider.
    Frame(0.2f);
    EXPECT_FALSE(music->GetBoolState(MenuItem::STATE_ENABLED));
    Frame(0.1f);
    EXPECT_TRUE(music->GetBoolState(MenuItem::STATE_ENABLED));

    // Each toggle changes the setting and the button's text together: 70311 reads On and 70312
    // reads Off.
    Send("ToggleSubtitles", subtitles);
    EXPECT_EQ(subtitles->textId, 70312);
    EXPECT_FALSE(settings.AreSubtitlesEnabled());
    Send("ToggleSubtitles", subtitles);
    EXPECT_EQ(subtitles->textId, 70311);
    EXPECT_TRUE(settings.AreSubtitlesEnabled());
    Send("ToggleSubtitles", music);
    EXPECT_TRUE(settings.AreSubtitlesEnabled()) << "a slider is no text button";

    Send("ToggleInvertMouse", Item("Options", "CameraButton"));
    EXPECT_TRUE(settings.invertY);
    // Brings the volume back from 0.2 to the 0.5 found on opening. The test does not set invertY
    // itself, so its last check relies on it being false when the screen opened.
    Send("RestoreOptions");
    EXPECT_FLOAT_EQ(settings.volumeMusic, 0.5f);
    EXPECT_FALSE(settings.invertY);

    Send("SaveOptions");
    EXPECT_EQ(FlashFile("settings.sav").size(), 5088u);
}

TEST_F(FrontEndTest, TheLevelSelectStartsTheChosenLevelInTheChosenState)
{
    manager.ShowMenu("LevelSelect");
    // Commands in one string run from left to right. The first two only store their values, and
    // StartLevel makes the switch.
    Send("SetLevel 1;SetMode GameZavState;StartLevel");
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "GameZavState");
    EXPECT_EQ(MainProgram::Instance().nextParams, GameState::ParamEntry::CreateLevelStart(1));
}

// The mode and the level come in either order and are forgotten once started.
TEST_F(FrontEndTest, TheLevelSelectTakesModeAndLevelInEitherOrderAndForgetsThemOnceStarted)
{
    manager.ShowMenu("LevelSelect");
    Send("SetMode CreditsState;SetLevel 7;StartLevel");
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "CreditsState");
    EXPECT_EQ(MainProgram::Instance().nextParams, GameState::ParamEntry::CreateLevelStart(7));
    // Cleared so that the empty name below is not hidden by the old one. The old parameters still
    // hold level 7, so level 0 shows that StartLevel wrote them anew without a stored level.
    MainProgram::Instance().nextGame.Clear();
    Send("StartLevel");
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "");
    EXPECT_EQ(MainProgram::Instance().nextParams, GameState::ParamEntry::CreateLevelStart(0));
}

// The save menu closes and loads the current slot or the one it names.
TEST_F(FrontEndTest, TheSaveMenuLoadsTheCurrentSlotOrTheNamedOne)
{
    SaveGameManager& saves = SaveGameManager::Instance();
    manager.ShowMenu("SaveSlotSelectionMenu");
    // The two saves get different levels, 5 in slot 3 and 2 in slot 1, so the level in the switch
    // tells which slot was loaded.
    World::Instance().currentLevelId = 5;
    ASSERT_TRUE(saves.SaveProfile(3, false));
    World::Instance().currentLevelId = 2;
    ASSERT_TRUE(saves.SaveProfile(1, false));
    const struct
    {
        const char* message;
        // In the second row the current slot is 3 but the message names 1, so slot 1 and its level
        // 2 win.
        int current, slot, level;
    } cases[] = {
        {"LoadCurrentProfile", 3, 3, 5}, {"LoadProfile 1", 3, 1, 2}, {"LoadCurrentProfile", 1, 1, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        MainProgram::Instance().nextGame.Clear();
        saves.currentProfile = c.current;
        manager.ShowMenu("SaveGameMenu");
        ASSERT_TRUE(IsOpen("SaveGameMenu"));
        Send(c.message);
        // The screen needs some frames to close, so the checks wait for it.
        for (int i = 0; i < 20; ++i)
            Frame();
        EXPECT_FALSE(IsOpen("SaveGameMenu"));
        EXPECT_EQ(saves.profileToUse, c.slot);
        EXPECT_TRUE(saves.isLoadingFromSaveData);
        EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "GameZavState");
        EXPECT_EQ(MainProgram::Instance().nextParams, GameState::ParamEntry::CreateLevelStart(c.level));
        // Put back by hand, so that the next row has to set both values itself.
        saves.isLoadingFromSaveData = false;
        saves.profileToUse = -1;
    }

    // Its own messages stop with it; any other goes on to the menu's next logic.
    MenuTest::LogicRecord::names = {"Other", "LoadProfile"};
    manager.ShowMenu("SaveGameMenu");
    MenuTest::LogicRecord::calls.clear();
    Send("Other");
    EXPECT_EQ(MenuTest::LogicRecord::calls, std::vector<std::string>{"TestLogicA:Other"});
    MenuTest::LogicRecord::calls.clear();
    Send("LoadProfile 3");
    EXPECT_TRUE(MenuTest::LogicRecord::calls.empty());
    saves.isLoadingFromSaveData = false;
    saves.profileToUse = -1;
}

// ---- Pause screen --------------------------------------------------------------------------------

TEST_F(FrontEndTest, ThePauseScreenPausesWhileItShowsAndResumesTheGame)
{
    Cursor& cursor = Cursor::Instance();
    const Cursor::CursorState cursorWas = cursor.cursorState;
    // Hidden beforehand, so a visible pointer is the work of the pause screen, which must hide it
    // again on resuming.
    cursor.HideCursor(0.0f);
    GameSettings& settings = GameSettings::Instance();
    manager.ShowMenu("PauseMenu");
    EXPECT_TRUE(settings.gamePaused);
    EXPECT_TRUE(settings.gamePausedSound) << "the game's sounds pause too";
    EXPECT_TRUE(cursor.IsVisible()) << "the pointer can pick an item";

    // Confirming the item sends the command in its OnConfirmed, ResumeGame, the way a press on the
    // button does.
    manager.GetMenu("PauseMenu")->GetItem("resume")->OnConfirmed();
    for (int i = 0; i < 20; ++i)
        Frame();
    cursor.Update(1.0f); // past its fade-out
    EXPECT_FALSE(IsOpen("PauseMenu"));
    EXPECT_FALSE(settings.gamePaused);
    EXPECT_FALSE(settings.gamePausedSound);
    EXPECT_FALSE(cursor.IsVisible());
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending()) << "the level goes on";
    cursor.cursorState = cursorWas;
}

// Both ways out have the same duties: the game unpaused, the inventory emptied, the pointer hidden
// and no parameters passed on.
TEST_F(FrontEndTest, LeavingThePauseScreenSwitchesUnpausedWithAnEmptyInventory)
{
    const Cursor::CursorState cursorWas = Cursor::Instance().cursorState;
    struct Case
    {
        const char* commands;
        const char* state;
    } cases[] = {
        {"SetMode CreditsState;SwitchToMode", "CreditsState"},
        // Without a mode the switch names no state, which the program refuses to create.
        {"SwitchToMode", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.commands);
        // A placeholder name, so that the empty name of the second case is seen to be written and
        // not just left over.
        MainProgram::Instance().nextGame = "none";
        manager.ShowMenu("PauseMenu");
        ASSERT_TRUE(GameSettings::Instance().gamePaused);
        PlayerInventory::Instance().SetMission(1234, false);
        Send(c.commands);
        EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), c.state);
        EXPECT_TRUE(MainProgram::Instance().nextParams.empty());
        EXPECT_FALSE(GameSettings::Instance().gamePaused) << "no state starts paused";
        EXPECT_EQ(PlayerInventory::Instance().GetMissionCount(), 0);
        EXPECT_FALSE(Cursor::Instance().IsVisible());
        manager.CloseMenu("PauseMenu", MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
    }
    Cursor::Instance().cursorState = cursorWas;
}

TEST_F(FrontEndTest, QuittingFromThePauseScreenAsksFirstWithNoPreselected)
{
    const Cursor::CursorState cursorWas = Cursor::Instance().cursorState;
    manager.ShowMenu("PauseMenu");
    PlayerInventory::Instance().SetMission(1234, false);
    // Full volume without a fade, so the silence checked at the end comes from quitting.
    SoundEngine::Instance().SetMasterVolume(1.0f, 0.0f);
    Send("OnQuitToMainMenu");
    ASSERT_TRUE(IsOpen("PopupMessage"));
    EXPECT_STREQ(PopupMessage::popupHeader.c_str(), "Quit?");
    EXPECT_STREQ(PopupMessage::popupMessage.c_str(), "Progress is lost.");
    EXPECT_EQ(PopupMessage::popupType, PopupMessage::TYPE_YESNO);
    EXPECT_STREQ(manager.GetMenu("PopupMessage")->GetSelectedItem()->GetNameOnly(), "cancelButton");
    // The logic remembers which question is open, so that a Yes is taken as the answer to this
    // one.
    EXPECT_EQ(dynamic_cast<PauseMenuLogic*>(manager.GetLogic("PauseMenuLogic"))->popuptype,
              PauseMenuLogic::PT_QUITMAIN);

    Send("CancelPopupMessage");
    // After No nothing may have changed: no switch, still paused, and the mission still in the
    // inventory.
    Frame();
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending()) << "No stays in the level";
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
    EXPECT_EQ(PlayerInventory::Instance().GetMissionCount(), 1);

    Send("OnQuitToMainMenu");
    Send("OkPopupMessage");
    // The switch is requested while Yes is being handled, without a frame in between.
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), PauseMenuLogic::TITLE_STATE);
    EXPECT_FALSE(GameSettings::Instance().gamePaused);
    EXPECT_EQ(PlayerInventory::Instance().GetMissionCount(), 0) << "the inventory is emptied";
    EXPECT_FLOAT_EQ(SoundEngine::Instance().masterVolume.GetValue(), 0.0f);
    manager.CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
    SoundEngine::Instance().SetMasterVolume(1.0f, 0.0f);
    Cursor::Instance().cursorState = cursorWas;
}

// The button needs two things at once: a slot that holds a game, and a manager whose status is OK.
// A save in progress counts as not OK.
TEST_F(FrontEndTest, ThePauseScreenOffersTheLastSaveOnlyForAGoodSlotAndManager)
{
    SaveGameManager& saves = SaveGameManager::Instance();
    manager.ShowMenu("SaveSlotSelectionMenu");
    ASSERT_TRUE(saves.SaveProfile(0, false));
    manager.CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
    struct Case
    {
        int profile;
        SaveGameManager::Status status;
        bool offered;
    } cases[] = {
        {0, SaveGameManager::STATUS_OK, true},      {1, SaveGameManager::STATUS_OK, false}, // unused
        {-1, SaveGameManager::STATUS_OK, false},    {0, SaveGameManager::STATUS_WRITE_ERROR, false},
        {0, SaveGameManager::STATUS_SAVING, false},
    };
    for (const Case& c : cases)
    {
        // The slot alone does not identify a row, as slot 0 appears three times, so the status is
        // traced as well.
        SCOPED_TRACE(c.profile);
        SCOPED_TRACE(int(c.status));
        saves.currentProfile = c.profile;
        // Written straight into the manager, so no real write error or running save is needed.
        saves.status = c.status;
        manager.ShowMenu("PauseMenu");
        EXPECT_EQ(Item("PauseMenu", "loadLast")->GetBoolState(MenuItem::STATE_ENABLED), c.offered);
        manager.CloseMenu("PauseMenu", MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
        saves.status = SaveGameManager::STATUS_OK;
    }
}

// "Load last save": a slot with a game loads it; a slot that holds no game
// yet (a death before the first save) plays the level again from its start,
// inventory and oxygen as a new game has them; only a read that fails shows
// the flash-error screen.
TEST_F(FrontEndTest, TheDeathScreenLoadsTheLastSaveRestartsALevelNotYetSavedOrReportsTheFailure)
{
    const Cursor::CursorState cursorWas = Cursor::Instance().cursorState;
    SaveGameManager& saves = SaveGameManager::Instance();
    manager.ShowMenu("SaveSlotSelectionMenu");
    // The save is made in level 2 and the player then stands in level 3. A loaded game switches to
    // 2 and a restarted level to 3, so the number tells which happened.
    World::Instance().currentLevelId = 2;
    ASSERT_TRUE(saves.SaveProfile(0, false));
    World::Instance().currentLevelId = 3;
    manager.CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
    struct Case
    {
        const char* name;
        int profile;
        bool readFails;
        int level; // the level switched to; -1: none
        bool error;
    };
    // Slot 1 appears twice: its file exists but holds no game, so a good read restarts the level
    // and a failed read is an error. Slot 4 has no file at all, which counts as an error and not
    // as an empty slot.
    const Case cases[] = {
        {"the saved game", 0, false, 2, false},
        {"a slot that holds no game", 1, false, 3, false},
        {"a slot whose read fails", 1, true, -1, true},
        {"a slot whose file is missing", 4, false, -1, true},
    };
    // zav05.sav is the file of slot 4. It is removed after the slot screen has created it.
    std::remove((flash.String() + "/" + FLASH_HOME + "zav05.sav").c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        saves.currentProfile = c.profile;
        // Neither value is that of a new game, so each row shows whether LoadLastSave reset them.
        Oxygen::Instance().currentBottleFillPercentage = 0.25f;
        PlayerInventory::Instance().SetMission(1234, false);
        manager.ShowMenu("DeathMenu");
        ASSERT_TRUE(GameSettings::Instance().gamePaused);
        // The failure applies to one read. It is injected after the screen is open, so it meets
        // the read made by LoadLastSave.
        if (c.readFails)
            NANDInjectResult(NANDCall::Read, NAND_RESULT_ACCESS, 1);
        Send("LoadLastSave");
        EXPECT_FALSE(GameSettings::Instance().gamePaused);
        EXPECT_FLOAT_EQ(SoundEngine::Instance().masterVolume.GetValue(), 0.0f);
        EXPECT_TRUE(Cursor::Instance().IsVisible());
        EXPECT_EQ(IsOpen("FileSystemError"), c.error);
        EXPECT_EQ(MainProgram::Instance().IsSwitchPending(), c.level >= 0);
        if (c.level >= 0)
        {
            EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "GameZavState");
            EXPECT_EQ(MainProgram::Instance().nextParams, GameState::ParamEntry::CreateLevelStart(c.level));
        }
        // Only the restart gives a full bottle and an empty inventory. In the other rows the
        // command leaves 0.25 and the one mission as they were.
        const bool restarted = c.profile == 1 && !c.readFails;
        EXPECT_EQ(Oxygen::Instance().currentBottleFillPercentage, restarted ? 1.0f : 0.25f);
        EXPECT_EQ(PlayerInventory::Instance().GetMissionCount(), restarted ? 0 : 1);
        PlayerInventory::Instance().Reset();
        // The failure must not reach the next row, should it still be waiting.
        NANDClearInjectedResults();
        manager.CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
        Frame();
        // A switch still pending would make the next row look as if it had requested one.
        MainProgram::Instance().nextGame.Clear();
        MainProgram::Instance().nextParams.clear();
    }
    Oxygen::Instance().Reset();
    SoundEngine::Instance().SetMasterVolume(1.0f, 0.0f);
    Cursor::Instance().cursorState = cursorWas;
}

// Arguments are used in order, and a mark is filled only when the next argument has its type.
TEST_F(FrontEndTest, FilledTextsTakeOnlyWhatIsSupplied)
{
    EXPECT_STREQ(FillTextArguments("Slot %d of %s", {2, "five"}).c_str(), "Slot 2 of five");
    // The number 7 does not fit %s, so that mark stays and 7 remains for %d. After that nothing is
    // left to supply, and the other marks stay as written.
    EXPECT_STREQ(FillTextArguments("%s %d %x %n%% %5d", {7}).c_str(), "%s 7 %x %n% %5d");
    EXPECT_STREQ(FillTextArguments("%d", {"text"}).c_str(), "%d");
}

} // namespace
