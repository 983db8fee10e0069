/*
 * Follows the save-game manager through whole operations against a simulated flash: preparing the
 * files at a start, saving, loading, deleting, background saves and the options. Tests usually
 * call Prepared first, then place damaged files or inject errors, and compare the returned value,
 * the manager's status, the slot's status and the bytes on flash. A load takes two steps:
 * LoadProfile reads the slot and asks for a switch of level, and SerializeFromSaveData applies the
 * records later. A background save likewise starts with BeginSaveProfileAsync and has to be
 * finished with EndSaveProfileAsync.
 */
#include "Game/GameSettings.h"
#include "Game/Player/Player.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Console/NAND/NAND.h"
#include "Library/File/wii/NandFile.h"
#include "tests/Game/SaveGame/SaveGameFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/SaveFileWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

class SaveManager : public SaveGameTest
{
protected:
    // Builds a used slot whose values differ from the fixture's: player at 4, 5, 6 with angle 0.25
    // and 42 in stick. Finding them after a load shows that they came from the file.
    std::vector<unsigned char> GoodSave(int stamp, int level)
    {
        SaveFileWriter writer;
        writer.Profile(SaveFileWriter::ProfileText(true, stamp, level, 4, 5, 6, 0.25f));
        writer.Object(SaveFileWriter::ObjectText("SaveGame", "SavedThing", "SavedThing", "Stick1", {"\"Value\" 42"}));
        return writer.Build();
    }
    // Five empty slots, the settings and the banner, as a first start leaves them.
    void Prepared()
    {
        // ASSERT leaves this helper, not the test that called it; the failure is recorded but the
        // caller runs on.
        ASSERT_TRUE(saves.PrepareProfiles());
        ASSERT_EQ(saves.status, SaveGameManager::STATUS_OK);
    }
    // Gives the profile record's text. For a file that does not parse it returns a "damaged: "
    // text, in which a search for the "IsUsed" line finds nothing.
    std::string Summary(const std::string& name)
    {
        std::vector<std::string> texts;
        std::string error;
        const std::string file = FlashFile(name);
        if (!SaveFileWriter::ReadRecords(std::vector<unsigned char>(file.begin(), file.end()), texts, error))
            return "damaged: " + error;
        return texts.empty() ? std::string() : texts[0];
    }
};

TEST_F(SaveManager, AFirstStartCreatesFiveEmptySlotsTheSettingsAndTheBanner)
{
    Prepared();
    for (int slot = 0; slot < 5; ++slot)
    {
        const std::string name = SaveGameManager::PROFILE_FILE_NAMES[slot];
        EXPECT_EQ(FlashFile(name).size(), 81888u) << name;
        EXPECT_NE(Summary(name).find("\"IsUsed\" 0\n"), std::string::npos) << name;
        EXPECT_EQ(saves.profiles[slot].status, ProfileInfo::PROFILE_UNUSED) << slot;
    }
    EXPECT_STREQ(SaveGameManager::PROFILE_FILE_NAMES[4], "zav05.sav");
    EXPECT_EQ(FlashFile("settings.sav").size(), 5088u);
    const std::string banner = FlashFile("banner.bin");
    ASSERT_EQ(banner.size(), 24736u + 4608u) << "one icon";
    NANDBanner record;
    // The file carries a single icon and is shorter than the record, so the part that is not
    // copied has to be zero. The size asserted above also bounds the copy.
    std::memset(&record, 0, sizeof(record));
    std::memcpy(&record, banner.data(), banner.size());
    std::string title;
    std::string comment;
    // Stops at a zero character or at the end of the row, since a text that fills the row need not
    // have a terminator. Narrowing to char is enough for these plain ASCII texts.
    for (int i = 0; i < NAND_BANNER_COMMENT_CHARS && NANDBannerGetCommentChar(&record, 0, i) != 0; ++i)
        title += static_cast<char>(NANDBannerGetCommentChar(&record, 0, i));
    for (int i = 0; i < NAND_BANNER_COMMENT_CHARS && NANDBannerGetCommentChar(&record, 1, i) != 0; ++i)
        comment += static_cast<char>(NANDBannerGetCommentChar(&record, 1, i));
    EXPECT_EQ(title, "Demo Title");
    EXPECT_EQ(comment, "Demo Comment");
    EXPECT_EQ(NANDBannerGetIconSpeed(&record, 0), 3u);
    // The picture begins after 32 bytes of header and 128 bytes of texts. With its 24576 bytes
    // that makes the 24736 in the size check, and 0x5A is the fixture's fill byte.
    EXPECT_EQ(static_cast<unsigned char>(banner[0x20 + 128]), 0x5A) << "the banner picture";
    // Writing an empty slot takes a stamp as well, so five slots bring the counter from 0 to 5.
    EXPECT_EQ(saves.virtualTimeStamp, 5) << "five empty writes counted";
}

TEST_F(SaveManager, AFullFlashFailsTheFirstStartWithTheSpaceItNeeds)
{
    ScopedReportCapture reports;
    // One block short, with plenty of files free, so the block count alone decides. At 16 KB a
    // block, five slot files of 81888 bytes take 5 blocks each, the settings 1 and the banner 2,
    // which makes 28.
    NANDSetFreeSpace(27, 100);
    EXPECT_FALSE(saves.PrepareProfiles());
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                 "The flash has no room for the save files zav01.sav, zav02.sav, zav03.sav, zav04.sav, "
                                 "zav05.sav, settings.sav (28 blocks): it answered too few free blocks for the game"))
        << "which files, and what the flash answered";
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_NOT_ENOUGH_SPACE);
    EXPECT_EQ(saves.blocksNeeded, 28);
    int title = 0, body = 0, blocks = 0, button = 0;
    saves.GetErrorTextIDs(title, body, blocks, button);
    EXPECT_EQ(title, 22060);
    EXPECT_EQ(body, 22053);
    // 28 flash blocks are three and a half console blocks, so the screen asks for 4.
    EXPECT_EQ(blocks, 4);
    EXPECT_EQ(button, 22064);
    // The space is checked before the first file is made, so a failed start leaves no half-made
    // set behind.
    EXPECT_EQ(FlashFile("zav01.sav"), "");

    // Now there are enough blocks but one file too few, as five slots, the settings and the banner
    // make seven.
    NANDSetFreeSpace(28, 6);
    EXPECT_FALSE(saves.PrepareProfiles());
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_NOT_ENOUGH_INODES) << "seven files with the banner";
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "(28 blocks): it answered too few free files for the game"));
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 2) << "one line each";
    // Exactly the needed room is enough, and the same manager gets through on a later try without
    // a restart.
    NANDSetFreeSpace(28, 7);
    EXPECT_TRUE(saves.PrepareProfiles());
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 2) << "none when there is room";
}

// With the settings and the banner in place and two slot files gone, the
// check asks for one slot-sized and one settings-sized file: 5 + 1 blocks
// and two files, no more.
TEST_F(SaveManager, MissingSlotsAloneAreCountedInTheSpaceCheck)
{
    Prepared();
    // Removed in the host folder behind the manager's back, as if the files had vanished between
    // two starts.
    for (const char* gone : {"zav02.sav", "zav04.sav"})
        std::filesystem::remove(flash.String() + "/" + HOME + gone);
    // One block below the six that are asked for, with ample files, to reach the block error and
    // not the file error.
    NANDSetFreeSpace(5, 100);
    {
        ScopedReportCapture reports;
        EXPECT_FALSE(saves.PrepareProfiles());
    }
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_NOT_ENOUGH_SPACE);
    EXPECT_EQ(saves.blocksNeeded, 6);
    NANDSetFreeSpace(6, 1);
    {
        ScopedReportCapture reports;
        EXPECT_FALSE(saves.PrepareProfiles());
    }
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_NOT_ENOUGH_INODES);
    // Both limits are met exactly. The two slots are then written again, and the slots that were
    // still there are not counted.
    NANDSetFreeSpace(6, 2);
    EXPECT_TRUE(saves.PrepareProfiles());
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_OK);
    EXPECT_EQ(FlashFile("zav04.sav").size(), 81888u) << "made again";
    EXPECT_EQ(saves.profiles[1].status, ProfileInfo::PROFILE_UNUSED);
    EXPECT_EQ(saves.profiles[3].status, ProfileInfo::PROFILE_UNUSED);
}

// The error screen counts the console's blocks of 128 KB: eight flash
// blocks each, rounded up.
TEST_F(SaveManager, TheErrorScreenRoundsTheBlocksUpToWholeConsoleBlocks)
{
    // Rounding up in eights: 8 blocks fill one console block, 9 already need a second, and 0 stays
    // 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {16, 2}, {28, 4}};
    saves.status = SaveGameManager::STATUS_NOT_ENOUGH_SPACE;
    for (const auto& [needed, shown] : cases)
    {
        saves.blocksNeeded = needed;
        // Blocks starts at -1 so that the expected 0 of the first case has to be written by the
        // call.
        int title = 0, body = 0, blocks = -1, button = 0;
        saves.GetErrorTextIDs(title, body, blocks, button);
        EXPECT_EQ(blocks, shown) << needed;
        EXPECT_EQ(button, 22064);
    }
}

TEST_F(SaveManager, ABannerPictureTooSmallFailsTheBannerNotTheRead)
{
    // In each pair a single picture is too small: 21504 bytes are 56 rows of 192 texels instead of
    // 64, and 3840 bytes are 40 rows of 48 instead of 48.
    for (const auto& [banner, icon] : {std::pair{21504u, 4608u}, std::pair{24576u, 3840u}})
    {
        PutBannerPictures(banner, icon);
        EXPECT_FALSE(saves.PrepareProfiles()) << banner << " " << icon;
        EXPECT_EQ(saves.status, SaveGameManager::STATUS_FILESYSTEM_CORRUPTED);
        // Neither picture's failure may leave a partly filled banner on flash.
        EXPECT_EQ(FlashFile("banner.bin"), "");
    }
    // With full-sized pictures on the disc the same manager succeeds, so the earlier failure does
    // not stick.
    PutBannerPictures(24576, 4608);
    EXPECT_TRUE(saves.PrepareProfiles());
}

TEST_F(SaveManager, TheErrorTextsFollowTheStatus)
{
    // The status for too little space is left out, because its body text is checked together with
    // its block count in the tests for a full flash.
    const std::pair<SaveGameManager::Status, int> bodies[] = {
        {SaveGameManager::STATUS_OK, 22005},          {SaveGameManager::STATUS_SAVING, 22005},
        {SaveGameManager::STATUS_NOT_ENOUGH_INODES, 22054}, {SaveGameManager::STATUS_FILESYSTEM_CORRUPTED, 22055},
        {SaveGameManager::STATUS_READ_ERROR, 22056},  {SaveGameManager::STATUS_WRITE_ERROR, 22057},
        {SaveGameManager::STATUS_DELETE_ERROR, 22058}};
    for (const auto& [status, expected] : bodies)
    {
        saves.status = status;
        int title = 0, body = 0, blocks = 0, button = 0;
        saves.GetErrorTextIDs(title, body, blocks, button);
        EXPECT_EQ(body, expected) << status;
        // The body 22005 of the two states without an error goes with title 22010, while each
        // error shares the title 22060.
        EXPECT_EQ(title, expected == 22005 ? 22010 : 22060) << status;
    }
}

TEST_F(SaveManager, ADamagedSlotIsMarkedAndLeftInPlace)
{
    SaveFileWriter writer;
    writer.Profile(SaveFileWriter::ProfileText(true, 9, 3, 0, 0, 0, 0));
    // Only the first word is wrong; the record behind it says the slot is in use.
    writer.word0 = 1;
    const std::vector<unsigned char> damaged = writer.Build();
    // Must be in place before the slots are prepared, because the point is what a start makes of a
    // file it finds.
    PutFlashFile("zav02.sav", damaged);
    Prepared();
    EXPECT_EQ(saves.profiles[1].status, ProfileInfo::PROFILE_CORRUPTED);
    EXPECT_STREQ(saves.profiles[1].GetFormattedText().c_str(), "Damaged");
    EXPECT_EQ(FlashFile("zav02.sav"), std::string(damaged.begin(), damaged.end()));
    // Four missing slots are written empty and take stamps 1 to 4. Had the damaged file's 9 been
    // believed, the counter would have gone on from there.
    EXPECT_EQ(saves.virtualTimeStamp, 4) << "its stamp does not count";
}

TEST_F(SaveManager, StampsGoOnAcrossARestart)
{
    Prepared();
    // Read from the manager rather than written as a number, so the test holds however many stamps
    // the preparation used.
    const int n = saves.virtualTimeStamp;
    ASSERT_TRUE(saves.SaveProfile(0, false));
    EXPECT_EQ(saves.profiles[0].virtualTimeStamp, n + 1);
    ASSERT_TRUE(saves.SaveProfile(3, false));
    EXPECT_EQ(saves.profiles[3].virtualTimeStamp, n + 2);
    EXPECT_EQ(saves.profiles[3].status, ProfileInfo::PROFILE_OK);

    // Stands in for a restart: the manager forgets its state while the files stay on flash.
    ResetManager();
    Prepared();
    // The counter is picked up from the highest stamp found in the slots, here that of slot 3, so
    // later saves keep counting upwards.
    EXPECT_EQ(saves.virtualTimeStamp, n + 2);
    EXPECT_EQ(saves.profiles[0].status, ProfileInfo::PROFILE_OK);
    EXPECT_EQ(saves.profiles[0].levelId, 3);
    EXPECT_EQ(saves.profiles[1].status, ProfileInfo::PROFILE_UNUSED);
    EXPECT_STREQ(saves.profiles[0].GetFormattedText().c_str(), "The Fountain");
}

TEST_F(SaveManager, SlotMinusOneIsTheThirdFile)
{
    Prepared();
    // Slot -1 is mapped to index 2, the third file, for looking up, saving and loading. An index
    // past the last slot gives null.
    EXPECT_EQ(saves.GetProfileInfo(-1), &saves.profiles[2]);
    EXPECT_EQ(saves.GetProfileInfo(5), nullptr);
    const std::string before = FlashFile("zav03.sav");
    ASSERT_TRUE(saves.SaveProfile(-1, false));
    EXPECT_NE(FlashFile("zav03.sav"), before);
    EXPECT_EQ(saves.profiles[2].status, ProfileInfo::PROFILE_OK);
    EXPECT_TRUE(saves.LoadProfile(-1));
    // The load stores the real index, whereas SetCurrentProfile below keeps the -1 as it was
    // given.
    EXPECT_EQ(saves.profileToUse, 2);
    saves.SetCurrentProfile(-1);
    EXPECT_EQ(saves.currentProfile, -1);
}

TEST_F(SaveManager, DeletingAGoodSlotRewritesItEmpty)
{
    Prepared();
    ASSERT_TRUE(saves.SaveProfile(1, false));
    ASSERT_TRUE(saves.DeleteProfile(1));
    EXPECT_NE(Summary("zav02.sav").find("\"IsUsed\" 0\n"), std::string::npos);
    EXPECT_EQ(saves.profiles[1].status, ProfileInfo::PROFILE_UNUSED);

    // A damaged one is deleted and made again.
    SaveFileWriter writer;
    writer.Profile(SaveFileWriter::ProfileText(true, 1, 3, 0, 0, 0, 0));
    writer.word0 = 1;
    PutFlashFile("zav04.sav", writer.Build());
    // The file was replaced directly on flash, and the manager still has the slot down as empty
    // until its info is read again.
    saves.LoadProfileInfo(3);
    ASSERT_EQ(saves.profiles[3].status, ProfileInfo::PROFILE_CORRUPTED);
    ASSERT_TRUE(saves.DeleteProfile(3));
    EXPECT_NE(Summary("zav04.sav").find("\"IsUsed\" 0\n"), std::string::npos);

    // A delete that fails says so once.
    saves.profiles[3].status = ProfileInfo::PROFILE_CORRUPTED;
    // The slot was marked as damaged by hand because that is the path that calls the flash's
    // delete, where the injected result waits. A good slot is rewritten in place.
    NANDInjectResult(NANDCall::Delete, NAND_RESULT_ACCESS, 1);
    EXPECT_FALSE(saves.DeleteProfile(3));
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_DELETE_ERROR);
}

// The close makes the new file the file: a close that fails is a failed
// save, and flash keeps the old one. A damaged slot deleted on a flash with
// no room asks for one settings-sized file and fails the delete.
TEST_F(SaveManager, AFailedCloseFailsTheSaveAndAFullFlashFailsADelete)
{
    Prepared();
    // 5 goes into the file that must survive and 9 into the save that fails, so the value read
    // back tells which of them is on flash.
    stick.value = 5;
    ASSERT_TRUE(saves.SaveProfile(0, false));
    const std::string saved = FlashFile("zav01.sav");
    stick.value = 9;
    NANDInjectResult(NANDCall::Close, NAND_RESULT_ACCESS, 1);
    {
        ScopedReportCapture reports;
        EXPECT_FALSE(saves.SaveProfile(0, false));
    }
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_WRITE_ERROR);
    EXPECT_EQ(FlashFile("zav01.sav"), saved);
    // Cleared so that the 5 can only come from the file. Loading and then serializing is the full
    // way back, which shows the old file is still usable and not merely unchanged.
    stick.value = 0;
    ASSERT_TRUE(saves.LoadProfile(0));
    ASSERT_TRUE(saves.SerializeFromSaveData());
    EXPECT_EQ(stick.value, 5) << "the old save";

    // Wipes the status and the block count of the part above, so that the two checks at the end
    // see what the delete itself sets.
    saves.status = SaveGameManager::STATUS_OK;
    saves.blocksNeeded = 0;
    saves.profiles[2].status = ProfileInfo::PROFILE_CORRUPTED;
    // Leaves no free blocks but many free files, so blocks are what runs out.
    NANDSetFreeSpace(0, 100);
    {
        ScopedReportCapture reports;
        EXPECT_FALSE(saves.DeleteProfile(2));
    }
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_DELETE_ERROR);
    EXPECT_EQ(saves.blocksNeeded, 1) << "one file, counted at the settings' size";
}

TEST_F(SaveManager, LoadingSwitchesToTheSavedLevelAndAppliesTheSlotThere)
{
    Prepared();
    // The slot was prepared empty, so its info has to be read again before the manager knows there
    // is a game to load.
    PutFlashFile("zav05.sav", GoodSave(30, 3));
    saves.LoadProfileInfo(4);
    ASSERT_EQ(saves.profiles[4].status, ProfileInfo::PROFILE_OK);

    // The saved position and angle need a player to go to when the records are applied.
    Player* player = Player::CreatePlayer();
    ASSERT_TRUE(saves.LoadProfile(4));
    MainProgram& program = MainProgram::Instance();
    // The load itself only asks the main program for the switch, with the saved level 3 as its
    // parameter.
    EXPECT_STREQ(program.nextGame.c_str(), "GameZavState");
    EXPECT_EQ(program.nextParams, GameState::ParamEntry::CreateLevelStart(3));
    EXPECT_TRUE(saves.isLoadingFromSaveData);
    EXPECT_EQ(stick.value, 0) << "applied only once the level is built";

    // The second step, which the game takes when the level exists. The slot to use and the loading
    // flag, set by LoadProfile, lead it to the right records.
    EXPECT_TRUE(saves.SerializeFromSaveData());
    EXPECT_EQ(stick.value, 42);
    EXPECT_EQ(player->GetPosition(), Vector3(4, 5, 6));
    EXPECT_FLOAT_EQ(player->GetCurrentAngleY(), 0.25f);
    EXPECT_FALSE(saves.isLoadingFromSaveData);
    // Applying the records uses up the pending load, so a second call has nothing to do and
    // returns false.
    EXPECT_EQ(saves.profileToUse, -1);
    EXPECT_FALSE(saves.SerializeFromSaveData()) << "nothing waits any more";
    delete player;
}

TEST_F(SaveManager, ARecordThatWillNotInflateStillSwitchesAndReportsIt)
{
    Prepared();
    PutFlashFile("zav05.sav", GoodSave(30, 3));
    // Reads the good file first, so the manager knows the slot as used with level 3. The file is
    // then swapped for one that cannot be unpacked.
    saves.LoadProfileInfo(4);
    SaveFileWriter spoiled;
    spoiled.Profile(SaveFileWriter::ProfileText(true, 30, 3, 0, 0, 0, 0));
    spoiled.flipByte = 20;
    PutFlashFile("zav05.sav", spoiled.Build());
    // The result reports the failed read, yet the switch is still requested. The level can come
    // only from the info read earlier.
    EXPECT_FALSE(saves.LoadProfile(4));
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "GameZavState");
    EXPECT_EQ(MainProgram::Instance().nextParams, GameState::ParamEntry::CreateLevelStart(3));
    // No records can be applied after the switch, and the slot is now marked as damaged.
    EXPECT_FALSE(saves.SerializeFromSaveData());
    EXPECT_EQ(saves.profiles[4].status, ProfileInfo::PROFILE_CORRUPTED);
}

TEST_F(SaveManager, ASlotWithoutAGameStartsNothing)
{
    Prepared();
    // An empty slot is a valid file without a game: the load fails, but neither a switch nor the
    // loading flag may be left behind.
    EXPECT_FALSE(saves.LoadProfile(0));
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending());
    EXPECT_FALSE(saves.isLoadingFromSaveData);
    std::remove((flash.String() + "/" + HOME + "zav02.sav").c_str());
    EXPECT_FALSE(saves.LoadProfile(1)) << "a missing file";
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending());
}

// What a load came to, told apart: a slot read whole that holds no game is
// not a fault of the flash; a file that cannot be read or is damaged is.
TEST_F(SaveManager, ALoadTellsASlotWithoutAGameFromAReadThatFails)
{
    // Sets up one slot for each outcome: 0 stays empty, 1 loses its file, 3 is damaged and 4 holds
    // a game.
    Prepared();
    PutFlashFile("zav05.sav", GoodSave(30, 3));
    saves.LoadProfileInfo(4);
    std::remove((flash.String() + "/" + HOME + "zav02.sav").c_str());
    SaveFileWriter spoiled;
    // The text says the slot is unused, but the stream is broken. The outcome must be a failure
    // and not "no game", since the text cannot be relied on.
    spoiled.Profile(SaveFileWriter::ProfileText(false, 0, -1, 0, 0, 0, 0));
    spoiled.flipByte = 20;
    PutFlashFile("zav04.sav", spoiled.Build());
    struct Case
    {
        const char* name;
        int slot;
        bool readFails;
        SaveGameManager::LoadResult result;
    };
    // Slot 0 appears twice with the same file. The injected read error alone turns "no game" into
    // a failure.
    const Case cases[] = {
        {"a saved game", 4, false, SaveGameManager::LOAD_STARTED},
        {"an empty slot", 0, false, SaveGameManager::LOAD_NO_GAME},
        {"an empty slot whose read fails", 0, true, SaveGameManager::LOAD_FAILED},
        {"a missing file", 1, false, SaveGameManager::LOAD_FAILED},
        {"a damaged file", 3, false, SaveGameManager::LOAD_FAILED},
        {"no slot", 5, false, SaveGameManager::LOAD_FAILED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.readFails)
            NANDInjectResult(NANDCall::Read, NAND_RESULT_ACCESS, 1);
        EXPECT_EQ(saves.LoadSavedGame(c.slot), c.result);
        EXPECT_EQ(MainProgram::Instance().IsSwitchPending(), c.result == SaveGameManager::LOAD_STARTED);
        // Clears a result that a case did not use up, and then undoes a started load, so that each
        // case begins without a pending switch.
        NANDClearInjectedResults();
        MainProgram::Instance().nextGame.Clear();
        MainProgram::Instance().nextParams.clear();
        saves.isLoadingFromSaveData = false;
        saves.profileToUse = -1;
    }
}

// Flash keeps the old file when a write fails; so does the slot.
TEST_F(SaveManager, AFailedSaveKeepsTheOldSaveLoadable)
{
    Prepared();
    ASSERT_TRUE(saves.SaveProfile(0, false));
    const std::string saveA = FlashFile("zav01.sav");
    const std::string settings = FlashFile("settings.sav");

    // The first failure strikes in the host's write during an ordinary save; the second, further
    // down, arrives when a background write completes.
    NANDInjectHostError(NANDHostCall::Write, ENOSPC, 1);
    EXPECT_FALSE(saves.SaveProfile(0, false));
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_WRITE_ERROR);
    EXPECT_EQ(FlashFile("zav01.sav"), saveA);
    EXPECT_EQ(saves.profiles[0].status, ProfileInfo::PROFILE_OK);

    File* file = nullptr;
    NANDInjectResult(NANDCall::WriteAsyncDone, NAND_RESULT_NOSPACE, 1);
    // Begin returns success because the write was started. Its outcome is not known until it has
    // finished.
    ASSERT_TRUE(saves.BeginSaveProfileAsync(0, &file));
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_SAVING);
    // Waiting here makes sure the completion has run before it is asked for, so the test does not
    // depend on timing.
    static_cast<NandFile*>(file)->WaitAsyncWrite();
    EXPECT_TRUE(saves.IsAsyncSaveDone(&file));
    // The true passed by the caller cannot turn a failed write into a success. The call also
    // clears the file pointer, so it cannot be used again.
    EXPECT_FALSE(saves.EndSaveProfileAsync(true, &file)) << "the write's own result counts";
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_WRITE_ERROR);
    EXPECT_EQ(FlashFile("zav01.sav"), saveA);
    EXPECT_EQ(saves.profiles[0].status, ProfileInfo::PROFILE_OK);
    // A save that failed must not go on to touch the options file.
    EXPECT_EQ(FlashFile("settings.sav"), settings);
    // The real test of an old save that was kept: it can still be loaded.
    EXPECT_TRUE(saves.LoadProfile(0));
}

TEST_F(SaveManager, ABackgroundSaveThatCannotStartEndsAtOnce)
{
    Prepared();
    File* file = nullptr;
    NANDInjectResult(NANDCall::WriteAsync, NAND_RESULT_ACCESS, 1);
    // The write is refused when it is started, so there is no file to wait for and no End call to
    // make. The status goes to the error at once rather than staying at saving.
    EXPECT_FALSE(saves.BeginSaveProfileAsync(1, &file));
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_WRITE_ERROR) << "nothing holds the game back";
    EXPECT_EQ(saves.profiles[1].status, ProfileInfo::PROFILE_UNUSED);
}

TEST_F(SaveManager, ABackgroundSaveEndsBeforeAnythingElseUsesTheBuffer)
{
    Prepared();
    File* file = nullptr;
    // Marks this save so that the last check can tell it reached the file whole, even though
    // another slot was read in between.
    stick.value = 7;
    ASSERT_TRUE(saves.BeginSaveProfileAsync(2, &file));
    ASSERT_NE(file, nullptr);
    // The death menu's load reads another slot meanwhile.
    saves.LoadProfileInfo(0);
    // The other slot's read needs the same buffer. The manager therefore finishes the running
    // write first, and slot 2 is already good here.
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_OK) << "the write was waited for and ended";
    EXPECT_EQ(saves.profiles[2].status, ProfileInfo::PROFILE_OK);
    // The caller still holds its file pointer from Begin. Asking and ending must keep working
    // although the manager has finished the write itself, and they report that write's result.
    EXPECT_TRUE(saves.IsAsyncSaveDone(&file));
    EXPECT_TRUE(saves.EndSaveProfileAsync(true, &file));
    EXPECT_EQ(file, nullptr);
    stick.value = 0;
    saves.LoadProfile(2);
    EXPECT_TRUE(saves.SerializeFromSaveData());
    EXPECT_EQ(stick.value, 7) << "the file holds the whole save";
}

TEST_F(SaveManager, TheSettingsFileRoundTrips)
{
    Prepared();
    GameSettings& settings = GameSettings::Instance();
    const float music = settings.volumeMusic;
    // A value that a float holds exactly, so it can be compared for equality after the round trip.
    settings.SetVolumeMusic(0.125f);
    ASSERT_TRUE(saves.SaveSettings());
    settings.SetVolumeMusic(1.0f);
    ASSERT_TRUE(saves.LoadSettings());
    EXPECT_EQ(settings.volumeMusic, 0.125f);
    std::vector<unsigned char> bad = SaveFileWriter::Settings(0.5f, 0.5f, 0.5f, 0, 0);
    // Byte 40 lies behind the values, so the options look valid and the checksum is what fails.
    bad[40] = 1;
    PutFlashFile("settings.sav", bad);
    EXPECT_FALSE(saves.LoadSettings());
    EXPECT_EQ(settings.volumeMusic, 0.125f);
    // A refused options file does not put the manager into an error state; the options just stay
    // as they were.
    EXPECT_EQ(saves.status, SaveGameManager::STATUS_OK);
    settings.SetVolumeMusic(music);
}

// The demo runs' flash starts with the options file `datatool settings on`
// writes: the game reads it as the options of a first start, subtitles on.
TEST_F(SaveManager, TheDemoOptionsFileIsAFirstStartsWithTheSubtitlesOn)
{
    GameSettings& settings = GameSettings::Instance();
    // A newly constructed object supplies the defaults to compare with, so they are not repeated
    // here as numbers.
    const GameSettings fresh;
    const float sfx = settings.volumeSfx, music = settings.volumeMusic, gamma = settings.gammaValue;
    const bool invert = settings.invertY, subtitles = settings.AreSubtitlesEnabled();
    // Moves options off their defaults first, so the comparisons below show that the file was
    // read.
    settings.SetVolumeMusic(0.25f);
    settings.SetGammaValue(0.0f);
    settings.invertY = true;
    settings.SetSubtitles(false);
    PutFlashFile("settings.sav", SaveFileWriter::DefaultSettings(true));
    ASSERT_TRUE(saves.LoadSettings());
    EXPECT_EQ(settings.volumeSfx, fresh.volumeSfx);
    EXPECT_EQ(settings.volumeMusic, fresh.volumeMusic);
    EXPECT_EQ(settings.gammaValue, fresh.gammaValue);
    EXPECT_EQ(GameSettings::GammaCodeFor(settings.gammaValue), GameSettings::NEUTRAL_GAMMA);
    EXPECT_EQ(settings.invertY, fresh.invertY);
    EXPECT_TRUE(settings.AreSubtitlesEnabled());
    // The same file with the flag off, to show that the subtitles follow the file and were not
    // simply left on.
    PutFlashFile("settings.sav", SaveFileWriter::DefaultSettings(false));
    ASSERT_TRUE(saves.LoadSettings());
    EXPECT_FALSE(settings.AreSubtitlesEnabled());
    settings.SetVolumeSfx(sfx);
    settings.SetVolumeMusic(music);
    settings.SetGammaValue(gamma);
    settings.invertY = invert;
    settings.SetSubtitles(subtitles);
}

// Each damaged slot is reported with its file and what is wrong with it.
TEST_F(SaveManager, ADamagedSlotIsReportedWithItsFileAndFault)
{
    SaveFileWriter flipped;
    flipped.Profile(SaveFileWriter::ProfileText(true, 9, 3, 0, 0, 0, 0));
    // A single wrong bit in the check word, which the report has to print in full as eight hex
    // digits.
    flipped.word0 = 0x00800000;
    SaveFileWriter cutStream;
    cutStream.Profile(SaveFileWriter::ProfileText(true, 9, 3, 0, 0, 0, 0));
    cutStream.cutStreamAt = 12;
    // The first eight bytes stay zero, so the check word passes and the fault has to be found in
    // the stream. The rest is a fixed pattern: i = 8 gives 8 * 131 + 7 = 1055, stored as 31.
    std::vector<unsigned char> foreign(SaveFileWriter::PROFILE_FILE_SIZE, 0);
    for (size_t i = 8; i < foreign.size(); ++i)
        foreign[i] = static_cast<unsigned char>(i * 131 + 7);
    const std::vector<unsigned char> good = GoodSave(9, 3);
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* report;
    } cases[] = {
        {"flipped check word", flipped.Build(), "zav02.sav: its check word is 0x00800000, not 0"},
        {"cut file", std::vector<unsigned char>(good.begin(), good.begin() + 4000), "zav02.sav: it is 4000 bytes, not 81888"},
        {"cut stream", cutStream.Build(), "zav02.sav: its compressed stream or its records are damaged"},
        {"foreign bytes", foreign, "zav02.sav: its compressed stream or its records are damaged"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PutFlashFile("zav02.sav", c.bytes);
        ScopedReportCapture reports;
        // Reading the info of a damaged slot returns true; the damage shows in the slot's status
        // and the report.
        ASSERT_TRUE(saves.LoadProfileInfo(1));
        EXPECT_EQ(saves.profiles[1].status, ProfileInfo::PROFILE_CORRUPTED);
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, std::string(c.report) + "; the slot reads as damaged"));
        // Looking at a slot must not change it, however broken it is.
        EXPECT_EQ(FlashFile("zav02.sav"), std::string(c.bytes.begin(), c.bytes.end()));
    }
}

// A start cut short may leave a slot empty or damaged. Preparing the slots
// makes such a slot again when it cannot hold a game, and never otherwise.
TEST_F(SaveManager, PreparingRecreatesADamagedSlotOnlyWhenItHoldsNoGame)
{
    // Both variants have the same damage, a count of 2 objects with no object record behind the
    // profile. They differ in whether the profile says the slot is in use.
    auto damaged = [](bool used)
    {
        SaveFileWriter writer;
        writer.Profile(SaveFileWriter::ProfileText(used, 5, 3, 0, 0, 0, 0));
        writer.count = 2; // records promised that are not there
        return writer.Build();
    };
    const std::vector<unsigned char> usedButDamaged = damaged(true);
    // A file of zero bytes, which exists and yet holds nothing, so it may be made again.
    PutFlashFile("zav01.sav", {});
    PutFlashFile("zav02.sav", damaged(false));
    PutFlashFile("zav03.sav", usedButDamaged);
    ScopedReportCapture reports;
    Prepared();
    // These two slots cannot hold a game, one being without bytes and the other marked unused.
    // Both have to end as whole empty files, each with a warning.
    for (int slot : {0, 1})
    {
        const std::string name = SaveGameManager::PROFILE_FILE_NAMES[slot];
        EXPECT_EQ(saves.profiles[slot].status, ProfileInfo::PROFILE_UNUSED) << name;
        EXPECT_EQ(FlashFile(name).size(), 81888u) << name;
        EXPECT_NE(Summary(name).find("\"IsUsed\" 0\n"), std::string::npos) << name;
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, name + ": it holds no game; written again as an empty slot"))
            << name;
    }
    // This slot says it is in use, so its bytes stay and the player sees it as damaged. Writing it
    // again would destroy what might be a game.
    EXPECT_EQ(saves.profiles[2].status, ProfileInfo::PROFILE_CORRUPTED);
    EXPECT_EQ(FlashFile("zav03.sav"), std::string(usedButDamaged.begin(), usedButDamaged.end())) << "may hold a game";
    EXPECT_FALSE(reports.Contains("zav03.sav: it holds no game"));
}

// A save the flash cannot take names the file and the reason.
TEST_F(SaveManager, AFailedSaveNamesTheFileAndWhy)
{
    Prepared();
    ScopedReportCapture reports;
    // A host error for lack of space has to appear in the report as a full flash, in the same
    // words as the flash's own result used for the background save.
    NANDInjectHostError(NANDHostCall::Write, ENOSPC, 1);
    EXPECT_FALSE(saves.SaveProfile(0, false));
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                 "zav01.sav: the save failed: the flash is full; the file stays as it was"));

    // Empties the capture so that the next check sees the new save's reports alone.
    reports.Clear();
    File* file = nullptr;
    NANDInjectResult(NANDCall::WriteAsyncDone, NAND_RESULT_NOSPACE, 1);
    ASSERT_TRUE(saves.BeginSaveProfileAsync(1, &file));
    // The reason is known only after the write completes, so the report is expected from the End
    // call.
    static_cast<NandFile*>(file)->WaitAsyncWrite();
    EXPECT_FALSE(saves.EndSaveProfileAsync(true, &file));
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                 "zav02.sav: the save failed: the flash is full; the file stays as it was"));

    reports.Clear();
    NANDInjectResult(NANDCall::WriteAsync, NAND_RESULT_ACCESS, 1);
    // Refused at the start, so the report has to come from Begin; no End call follows.
    EXPECT_FALSE(saves.BeginSaveProfileAsync(2, &file));
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "zav03.sav: the save failed: the flash refused access"));
}

// A refused options file is reported, leaves the options and stays on flash
// as it is until the player saves the options.
TEST_F(SaveManager, ARefusedOptionsFileIsReportedAndRewrittenOnlyBySaving)
{
    Prepared();
    GameSettings& settings = GameSettings::Instance();
    const float music = settings.volumeMusic;
    // None of the files below holds 0.75, as their music volume is 0.5, so a file that was taken
    // by mistake would show.
    settings.SetVolumeMusic(0.75f);
    std::vector<unsigned char> badChecksum = SaveFileWriter::Settings(0.5f, 0.5f, 0.5f, 0, 1);
    // Changes the stored checksum and leaves the values good, the opposite of changing a byte of
    // the contents.
    badChecksum[0] ^= 0x40;
    const std::vector<unsigned char> whole = SaveFileWriter::Settings(0.5f, 0.5f, 0.5f, 0, 1);
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* report;
    } cases[] = {
        {"cut", std::vector<unsigned char>(whole.begin(), whole.begin() + 100), "it is 100 bytes, not 5088"},
        {"checksum", badChecksum, "its checksum 0x"},
        {"gamma", SaveFileWriter::Settings(0.5f, 0.5f, 1e30f, 0, 1), "the gamma 1e+30 is not between 0 and 1"},
        {"volume", SaveFileWriter::Settings(std::nanf(""), 0.5f, 0.5f, 0, 1),
         "the sound-effect volume nan is not between 0 and 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PutFlashFile("settings.sav", c.bytes);
        ScopedReportCapture reports;
        EXPECT_FALSE(saves.LoadSettings());
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, std::string("settings.sav: ") + c.report));
        EXPECT_TRUE(reports.Contains("the options keep their values until the player saves them"));
        EXPECT_EQ(settings.volumeMusic, 0.75f);
        // Preparing the slots at a start leaves the refused file alone too, although it would make
        // one that is absent.
        EXPECT_TRUE(saves.PrepareProfiles());
        EXPECT_EQ(FlashFile("settings.sav"), std::string(c.bytes.begin(), c.bytes.end())) << "not rewritten";
    }
    // An explicit save replaces the refused file. The music is then moved to 1.0, so the 0.75 read
    // back must come from flash.
    ASSERT_TRUE(saves.SaveSettings());
    settings.SetVolumeMusic(1.0f);
    EXPECT_TRUE(saves.LoadSettings());
    EXPECT_EQ(settings.volumeMusic, 0.75f);
    settings.SetVolumeMusic(music);
}

} // namespace

namespace
{

TEST_F(SaveManager, AFirstStartWithoutAnOptionsFileKeepsTheDefaultsAndSaysNothing)
{
    Prepared();
    // Preparing made an options file, so it is removed to get the state of a player who has never
    // saved any.
    std::filesystem::remove(flash.String() + "/" + HOME + "settings.sav");
    ScopedReportCapture reports;
    // An absent file counts as not loaded but is no fault, unlike a refused one, which is
    // reported.
    EXPECT_FALSE(saves.LoadSettings());
    // The first report is added to the message only if there is one, because indexing an empty
    // list would be out of range.
    EXPECT_EQ(reports.Count(), 0) << (reports.Count() > 0 ? reports.Reports()[0].text : "");
}

} // namespace
