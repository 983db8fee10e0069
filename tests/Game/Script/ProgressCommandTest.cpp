// The progress commands: cutscene requests and their waits, the end of the
// game, saving the profile from a script and the retired commands.
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/Script/Script.h"
#include "Game/Script/ScriptCommands/CommandEndGame.h"
#include "Game/Script/ScriptCommands/CommandPlayCutscene.h"
#include "Game/Script/ScriptCommands/CommandSaveProfile.h"
#include "Console/NAND/NAND.h"
#include "Library/CommonSettings.h"
#include "Library/File/wii/NandFile.h"
#include "Library/Menu/MenuManager.h"
#include "tests/Game/SaveGame/SaveGameFixture.h"
#include "tests/Game/Script/ScriptTestClasses.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/SaveFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Commands are run by calling Execute directly, followed by IsFinished where the script would have
// to wait, and the effects are read from the singletons they act on: the cutscene player, the main
// program's next game and the save game manager. This fixture clears the cutscene request and the
// next game around each test so that none is inherited. The save tests further down have a fixture
// of their own with a real profile and an owner element, because that command saves the game and
// may disable whoever runs it.
class ProgressCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedPlayVideos = CommonSettings::Instance().playVideos;
        CommonSettings::Instance().playVideos = true;
        cutscene.Reset();
        cutscene.parametersChanged = false;
        MainProgram::Instance().nextGame.Clear();
    }
    void TearDown() override
    {
        cutscene.Reset();
        cutscene.parametersChanged = false;
        CommonSettings::Instance().playVideos = savedPlayVideos;
        MainProgram::Instance().nextGame.Clear();
        MainProgram::Instance().nextParams.clear();
    }

    CutscenePlayer& cutscene = CutscenePlayer::Instance();
    bool savedPlayVideos = true;
};

TEST_F(ProgressCommandTest, EachActionAsksTheCutscenePlayerItsWay)
{
    // The first four members are set on the command; the rest is what the cutscene player must
    // hold afterwards.
    struct Case
    {
        int action, color, switchLevel;
        bool wait;
        const char* video;
        float fadeIn;
        Color out, in;
        int level;
    };
    // The command always names video intro, level 3 and fades of 1.5 and 2.0, so differences come
    // from the rows. Colour 1 gives white for actions 1 and 2 but not for 0, and for action 2 only
    // on the way out. Without a level switch the player gets -1, and action 3 passes 99999
    // whatever level is set.
    const Case cases[] = {
        // A video into level 3: no fade back.
        {0, 1, 1, false, "intro", 0.0f, Color::BLACK, Color::BLACK, 3},
        {0, 1, 0, true, "intro", 2.0f, Color::BLACK, Color::BLACK, -1},
        {1, 1, 0, true, "intro", 2.0f, Color::WHITE, Color::WHITE, -1},
        {1, 5, 0, false, "intro", 2.0f, Color::BLACK, Color::BLACK, -1}, // colour 5 counts as black
        {2, 1, 0, false, "", 0.0f, Color::WHITE, Color::BLACK, 3},       // switches whatever switchLevel says
        {3, 0, 0, false, "", 0.0f, Color::BLACK, Color::BLACK, 99999},
    };
    for (const Case& c : cases)
    {
        CommandPlayCutscene command;
        command.action.SetInt(c.action, ScriptParameter::TYPE_ENUMERATION);
        command.color.SetInt(c.color, ScriptParameter::TYPE_ENUMERATION);
        command.switchLevel.SetInt(c.switchLevel, ScriptParameter::TYPE_ENUMERATION);
        command.videoName.SetString("intro");
        command.nextLevel.SetInt(3);
        command.fadeOutTime.SetFloat(1.5f);
        command.fadeInTime.SetFloat(2.0f);
        command.waitUntilFinished.SetBool(c.wait);
        const std::string what = "action " + std::to_string(c.action) + " colour " + std::to_string(c.color);
        EXPECT_EQ(command.Execute(),
                  c.wait ? ScriptCommand::COMMAND_NOTYETFINISHED : ScriptCommand::COMMAND_FINISHED)
            << what;
        // The flag marks a request that has been handed over, so it shows that the command reached
        // the cutscene player at all.
        EXPECT_TRUE(cutscene.parametersChanged) << what;
        EXPECT_STREQ(cutscene.videoName.c_str(), c.video) << what;
        EXPECT_FLOAT_EQ(cutscene.fadeOutTime, 1.5f) << what;
        EXPECT_FLOAT_EQ(cutscene.fadeInTime, c.fadeIn) << what;
        // One channel is enough here, since the only colours expected are black and white.
        EXPECT_EQ(cutscene.fadeOutColor.red, c.out.red) << what;
        EXPECT_EQ(cutscene.fadeInColor.red, c.in.red) << what;
        EXPECT_EQ(cutscene.nextLevelId, c.level) << what;
        // This holds for the rows that do not wait as well: IsFinished looks at the cutscene
        // player and not at the wait parameter, which only decides what Execute returns.
        EXPECT_FALSE(command.IsFinished()) << what;
        cutscene.Reset();
        cutscene.parametersChanged = false;
        EXPECT_TRUE(command.IsFinished()) << what;
    }
}

// A fresh command fades to a video over a second each way, stays in the
// level and does not wait: each member holds its own kind of value.
TEST_F(ProgressCommandTest, AFreshCutsceneCommandHoldsItsDefaults)
{
    // The table below refers to this command's own parameters and does not copy them, so the
    // command has to exist before it and outlive it.
    CommandPlayCutscene command;
    const struct
    {
        const char* what;
        const ScriptParameter& parameter;
        ScriptParameter::Type type;
    } kinds[] = {
        {"action", command.action, ScriptParameter::TYPE_ENUMERATION},
        {"fadeOutTime", command.fadeOutTime, ScriptParameter::TYPE_FLOAT},
        {"videoName", command.videoName, ScriptParameter::TYPE_STRING},
        {"color", command.color, ScriptParameter::TYPE_ENUMERATION},
        {"switchLevel", command.switchLevel, ScriptParameter::TYPE_ENUMERATION},
        {"nextLevel", command.nextLevel, ScriptParameter::TYPE_INT},
        {"fadeInTime", command.fadeInTime, ScriptParameter::TYPE_FLOAT},
        {"waitUntilFinished", command.waitUntilFinished, ScriptParameter::TYPE_BOOL},
    };
    // The kinds are checked apart from the values because a 0 alone would not tell an enumeration
    // from a plain number.
    for (const auto& k : kinds)
        EXPECT_EQ(k.parameter.GetType(), k.type) << k.what;
    EXPECT_EQ(command.action.GetInt(), 0);
    EXPECT_EQ(command.color.GetInt(), 0);
    EXPECT_EQ(command.switchLevel.GetInt(), 0);
    EXPECT_EQ(command.nextLevel.GetInt(), 0);
    EXPECT_FLOAT_EQ(command.fadeOutTime.GetFloat(), 1.0f);
    EXPECT_FLOAT_EQ(command.fadeInTime.GetFloat(), 1.0f);
    EXPECT_STREQ(command.videoName.GetString(), "");
    EXPECT_FALSE(command.waitUntilFinished.GetBool());
    // Run as it is, the command asks for no level: the stored next level is 0, but the player
    // receives -1 because switchLevel is 0. The fade back keeps its full second for the same
    // reason.
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(cutscene.nextLevelId, -1);
    EXPECT_FLOAT_EQ(cutscene.fadeInTime, 1.0f);
}

TEST_F(ProgressCommandTest, ARequestWhileACutsceneRunsIsIgnoredAndTheWaitEndsWithIt)
{
    // This cutscene is started past the command, so the command meets a player that is already
    // busy.
    cutscene.Play("first", 1.0f, Color::BLACK, 1.0f, Color::BLACK, -1);
    CommandPlayCutscene command;
    command.videoName.SetString("second");
    command.waitUntilFinished.SetBool(true);
    // The request is dropped, yet the command still waits because it was told to. What it waits
    // for is the cutscene already running, whose name stays in place.
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED);
    EXPECT_STREQ(cutscene.videoName.c_str(), "first");
    EXPECT_FALSE(command.IsFinished());
    // With the request flag out of the way only the state can keep the command waiting, so the
    // next two checks show that the state alone counts too.
    cutscene.parametersChanged = false;
    cutscene.state = CutscenePlayer::STATE_FADE_IN;
    EXPECT_FALSE(command.IsFinished());
    cutscene.state = CutscenePlayer::STATE_IDLE;
    EXPECT_TRUE(command.IsFinished());
}

// Checking stops at the first complaint. In the last row the level is 0 as well, but the missing
// video is what gets named. Action 2 needs a valid level even though switchLevel is 0, and action
// 3 passes with a negative fade out because its times are not checked.
TEST_F(ProgressCommandTest, ValidationNamesTheFirstFault)
{
    struct Case
    {
        int action;
        float fadeOut, fadeIn;
        int switchLevel, nextLevel;
        const char* text;
    };
    // No video exists on this disc.
    const Case cases[] = {
        {2, 1.0f, 1.0f, 0, 0, "CL4|non existent level"},
        {2, 1.0f, 1.0f, 0, 4, ""},
        {3, -1.0f, 1.0f, 0, 0, ""},
        {0, 1.0f, 1.0f, 0, 0, "CL2|videoFile <PP>/Videos/intro_NTSC.bik non existing"},
    };
    // The region decides the ending of the video's file name, _NTSC for America, so it is fixed
    // for the expected text. It is a global setting and is put back after the loop; a failed
    // EXPECT does not leave the function, so that line is still reached.
    const CommonSettings::Region region = CommonSettings::Instance().region;
    CommonSettings::Instance().region = CommonSettings::REGION_AMERICA;
    for (const Case& c : cases)
    {
        CommandPlayCutscene command;
        command.action.SetInt(c.action, ScriptParameter::TYPE_ENUMERATION);
        command.videoName.SetString("intro");
        command.fadeOutTime.SetFloat(c.fadeOut);
        command.fadeInTime.SetFloat(c.fadeIn);
        command.switchLevel.SetInt(c.switchLevel, ScriptParameter::TYPE_ENUMERATION);
        command.nextLevel.SetInt(c.nextLevel);
        int field = 0;
        EXPECT_STREQ(command.Validate(nullptr, field).c_str(), c.text) << c.action;
    }
    CommonSettings::Instance().region = region;
}

// With the video on the disc the times and the level are checked in turn:
// a time of 0 passes, a level must be above 0, and the fade back is not
// checked when the level is left.
TEST_F(ProgressCommandTest, AVideoOnTheDiscHasItsTimesAndLevelChecked)
{
    // The file only has to be there under the right name for America; 64 equal bytes are enough,
    // since validation accepts them without a playable video.
    AnimationDisc disc;
    disc.Put("Data/Wii/Videos/intro_NTSC.bik", std::vector<uint8_t>(64, 0x42));
    struct Case
    {
        int action;
        float fadeOut, fadeIn;
        int switchLevel, nextLevel;
        const char* text;
    };
    // The order of the checks can be read from rows with several faults. The first has a bad fade
    // out, fade in and level, and the fade out is named. The third has a fade in of -1 and passes,
    // because switchLevel is 1 and no fade back will be shown.
    const Case cases[] = {
        {0, -0.5f, -1.0f, 1, 0, "CL3|fadeOutTime has to be positive"},
        {1, 0.0f, 1.0f, 1, 0, "CL4|non existent level"},
        {0, 0.0f, -1.0f, 1, 1, ""},
        {0, 2.0f, -0.25f, 0, 0, "CL4|fadeInTime has to be positive"},
        {1, 2.0f, 0.0f, 0, 0, ""},
        {1, 2.0f, -0.25f, 2, 0, "CL4|fadeInTime has to be positive"}, // only 1 switches
        {2, 1.0f, 1.0f, 0, 1, ""},
        {2, 1.0f, 1.0f, 1, -3, "CL4|non existent level"},
    };
    // The file put on the disc carries the American ending, so under another region the checks
    // after the video might never be reached.
    const CommonSettings::Region region = CommonSettings::Instance().region;
    CommonSettings::Instance().region = CommonSettings::REGION_AMERICA;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.action) + " " + std::to_string(c.fadeOut) + " " + std::to_string(c.fadeIn) +
                     " " + std::to_string(c.switchLevel) + " " + std::to_string(c.nextLevel));
        CommandPlayCutscene command;
        command.action.SetInt(c.action, ScriptParameter::TYPE_ENUMERATION);
        command.videoName.SetString("intro");
        command.fadeOutTime.SetFloat(c.fadeOut);
        command.fadeInTime.SetFloat(c.fadeIn);
        command.switchLevel.SetInt(c.switchLevel, ScriptParameter::TYPE_ENUMERATION);
        command.nextLevel.SetInt(c.nextLevel);
        int field = 0;
        EXPECT_STREQ(command.Validate(nullptr, field).c_str(), c.text);
    }
    CommonSettings::Instance().region = region;
}

TEST_F(ProgressCommandTest, EndGameGoesToTheCreditsAndTheRetiredCommandsOnlyWarn)
{
    // The end of the game is only a request: the command leaves the name of the next state with
    // the main program and is finished at once.
    CommandEndGame end;
    EXPECT_EQ(end.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "CreditsState");
    EXPECT_TRUE(MainProgram::Instance().nextParams.empty());

    // The capture starts after the end command, and the whole list is compared, so each retired
    // command must warn exactly once and in this order. Both still report that they are finished,
    // so a script that contains one moves on.
    ScopedReportCapture reports;
    CommandSaveTemporary save;
    CommandRestoreTemporary restore;
    EXPECT_EQ(save.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(restore.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(reports.Texts(ReportLevel::Warning),
              (std::vector<std::string>{"CommandSaveTemporary used - DO NOT USE THIS ANYMORE\n",
                                        "CommandRestoreTemporary used - DO NOT USE THIS ANYMORE\n"}));
}

// The tick box is the clickable part with index 0 and the command's own field has index 1. Editing
// takes the index by reference and changes it, so that the next item can count on from there.
TEST(SaveProfileCommandText, ItsOneFieldIsCountedAfterTheTickBox)
{
    CommandSaveProfile save;
    const std::string field =
        "\x0D<2080e0>\x07\x08<DefaultFontUnderlined>\x07<|clickable>\x08<DefaultFont>\x0D<default>";
    EXPECT_EQ(std::string(save.GetItemString().c_str()),
              "\x07\x0C<TickBoxTicked>\x07<This command is active|clickable> "
              " Save Profile and disable myself: " +
                  field);

    // The index a click leaves for the next item: past the tick box and the command's one field.
    const struct
    {
        int index;
        bool rightClick;
        int left;
    } clicks[] = {{1, false, -1}, {1, true, -1}, {0, true, -2}, {2, false, 0}, {4, false, 2}};
    for (const auto& c : clicks)
    {
        SCOPED_TRACE(c.index);
        int index = c.index;
        EXPECT_FALSE(save.StartInPlaceEditing(index, c.rightClick));
        EXPECT_EQ(index, c.left);
        EXPECT_TRUE(save.IsActive());
        EXPECT_FALSE(save.doDisableMyself.GetBool()) << "the game edits no value";
    }
    // Only a left click on the box is taken. It returns true and switches the command off, while
    // the right click on index 0 above was passed over.
    int box = 0;
    EXPECT_TRUE(save.StartInPlaceEditing(box, false));
    EXPECT_FALSE(save.IsActive());
}

// A save point: an element whose saved state is whether it is enabled.
class SavePoint : public ScriptTest::ScriptedElement
{
public:
    SavePoint() : ScriptedElement("SavePoint") {}
    bool IsUsingSaveData() const override { return true; }
    // One routine serves both directions. The local starts with the present state, which is what
    // gets written; when reading, Update replaces it, and only then is it applied to the element.
    void SerializeSaveData(Serializer* serializer, const char* name) override
    {
        serializer->Section("SavePoint", name);
        bool enabled = IsEnabled();
        serializer->Update("Enabled", &enabled);
        if (serializer->IsReading())
            SetEnabled(enabled);
        serializer->SectionEnd();
    }
};

class SaveProfileCommandTest : public SaveGameTest
{
protected:
    // The base fixture has to be set up first, because the save manager and the cast used here
    // come from it. Profile 1 is made the current one, not 0, so a save into the wrong profile
    // would show. The save point joins the cast so that it is part of what gets saved.
    void SetUp() override
    {
        SaveGameTest::SetUp();
        ASSERT_TRUE(saves.PrepareProfiles());
        saves.SetCurrentProfile(1);
        cast->AddMember(&point, "SaveGame|SavePoint", false, false);
        point.SetEnabled(true);
        command.doDisableMyself.SetBool(true);
        GameSettings::Instance().SetGamePaused(false, false);
    }
    // The save point is a member of this fixture and must leave the cast before it is destroyed.
    // The pause and the menus are undone here because the failure tests leave the game paused with
    // an error menu asked for.
    void TearDown() override
    {
        cast->RemoveMember(&point);
        GameSettings::Instance().SetGamePaused(false, false);
        MenuManager::Instance().CloseAllMenus(5);
        SaveGameTest::TearDown();
    }

    // The command takes its owner from the script on top of the active stack, so the save point is
    // pushed only for this call. IsFinished is called later without it and still disables the
    // right element, so the command has to remember its owner from Execute.
    ScriptCommand::CommandResult Execute(ScriptCommand& c)
    {
        Script::PushActive(nullptr, &point);
        const ScriptCommand::CommandResult result = c.Execute();
        Script::PopActive();
        return result;
    }
    // Blocks until the write in the background is over, but does not finish the command; that
    // takes a call to IsFinished afterwards. The cast is valid only while the command's file is a
    // NandFile, as it is during a save.
    void WaitForWrite(CommandSaveProfile& c)
    {
        ASSERT_NE(c.file, nullptr);
        static_cast<NandFile*>(c.file)->WaitAsyncWrite();
    }

    SavePoint point;
    CommandSaveProfile command;
};

TEST_F(SaveProfileCommandTest, TheSavedProfileHoldsTheOwnerDisabledWhileItStaysEnabledUntilTheEnd)
{
    // The HUD gets a pointer to this local, so the pointer is cleared right after the call and
    // cannot outlast the message.
    HudSaveMessage message;
    Hud::Instance().saveMessage = &message;
    EXPECT_EQ(Execute(command), ScriptCommand::COMMAND_NOTYETFINISHED);
    Hud::Instance().saveMessage = nullptr;
    EXPECT_TRUE(message.isVisible) << "the HUD says it saves";
    EXPECT_FLOAT_EQ(message.displayTimer, 3.0f);
    EXPECT_EQ(command.state, CommandSaveProfile::STATE_SAVING);
    // The saved data already holds the owner as disabled at this point, while the element in the
    // running game is still on.
    EXPECT_TRUE(point.IsEnabled()) << "enabled while the save runs";
    WaitForWrite(command);
    // Asking is what completes the save: this call sees that the write is done and then disables
    // the owner.
    EXPECT_TRUE(command.IsFinished());
    EXPECT_FALSE(point.IsEnabled());
    EXPECT_EQ(saves.GetStatus(), SaveGameManager::STATUS_OK);
    EXPECT_FALSE(GameSettings::Instance().gamePaused);

    // Switched on again by hand, so that the false below can only come from the loaded profile and
    // not from the end of the save.
    point.SetEnabled(true);
    ASSERT_TRUE(saves.LoadProfile(1));
    ASSERT_TRUE(saves.SerializeFromSaveData());
    EXPECT_FALSE(point.IsEnabled()) << "reloaded, the save point stays off";
}

// Without the wish to disable itself the owner stays enabled through the
// save and after it, and the saved profile holds it enabled.
TEST_F(SaveProfileCommandTest, AnOwnerNotToBeDisabledIsSavedAndLeftEnabled)
{
    command.doDisableMyself.SetBool(false);
    EXPECT_EQ(Execute(command), ScriptCommand::COMMAND_NOTYETFINISHED);
    EXPECT_TRUE(point.IsEnabled());
    WaitForWrite(command);
    EXPECT_TRUE(command.IsFinished());
    EXPECT_TRUE(point.IsEnabled());
    EXPECT_EQ(command.state, CommandSaveProfile::STATE_IDLE);
    // The other profile is checked as well, so a save that ignored the current profile would be
    // caught.
    EXPECT_EQ(saves.profiles[1].status, ProfileInfo::PROFILE_OK) << "the current profile was saved";
    EXPECT_EQ(saves.profiles[0].status, ProfileInfo::PROFILE_UNUSED);

    // Switched off first for the same reason as in the test before: the load has to turn it on by
    // itself.
    point.SetEnabled(false);
    ASSERT_TRUE(saves.LoadProfile(1));
    ASSERT_TRUE(saves.SerializeFromSaveData());
    EXPECT_TRUE(point.IsEnabled()) << "reloaded, the save point is on";
}

// A save that cannot start, and one whose write fails, each pause the game,
// open the error menu and end the command with the owner disabled.
TEST_F(SaveProfileCommandTest, AStartOrAWriteThatFailsOpensTheErrorMenuAndEndsTheSave)
{
    {
        ScopedReportCapture reports;
        // Here the call that begins the write fails once, so the save ends inside Execute. The
        // command reports that it is finished, and the script is not left waiting.
        NANDInjectResult(NANDCall::WriteAsync, NAND_RESULT_ACCESS, 1);
        EXPECT_EQ(Execute(command), ScriptCommand::COMMAND_FINISHED);
        EXPECT_TRUE(GameSettings::Instance().gamePaused);
        // The report that names the menu is the sign that it was asked for.
        EXPECT_TRUE(reports.Contains("FileSystemError"));
        EXPECT_FALSE(point.IsEnabled());
        EXPECT_EQ(command.state, CommandSaveProfile::STATE_IDLE);
    }
    // The failed save leaves the game paused, the manager in an error state and the owner off. All
    // of this is put back, since a manager still in error would end the second command before it
    // tried to write.
    GameSettings::Instance().SetGamePaused(false, false);
    MenuManager::Instance().CloseAllMenus(5);
    saves.status = SaveGameManager::STATUS_OK;
    point.SetEnabled(true);
    {
        ScopedReportCapture reports;
        CommandSaveProfile second;
        second.doDisableMyself.SetBool(true);
        // This time the write begins normally and only its result is bad, so Execute cannot know
        // about it. The error comes out in IsFinished, which is why the game is not paused before
        // that.
        NANDInjectResult(NANDCall::WriteAsyncDone, NAND_RESULT_NOSPACE, 1);
        ASSERT_EQ(Execute(second), ScriptCommand::COMMAND_NOTYETFINISHED);
        EXPECT_FALSE(GameSettings::Instance().gamePaused) << "the game goes on while it writes";
        EXPECT_TRUE(point.IsEnabled());
        WaitForWrite(second);
        // A failed save also counts as finished; the failure shows in the manager's status and in
        // the menu, not in this answer.
        EXPECT_TRUE(second.IsFinished());
        EXPECT_TRUE(GameSettings::Instance().gamePaused);
        EXPECT_TRUE(reports.Contains("FileSystemError"));
        EXPECT_FALSE(point.IsEnabled());
        EXPECT_EQ(second.state, CommandSaveProfile::STATE_IDLE);
        EXPECT_EQ(saves.GetStatus(), SaveGameManager::STATUS_WRITE_ERROR);
    }
}

TEST_F(SaveProfileCommandTest, AManagerInErrorOpensTheErrorMenuPausesAndDisablesTheOwner)
{
    // The error is there before the command runs, so no save is begun and the outcome matches a
    // write that could not start.
    saves.status = SaveGameManager::STATUS_WRITE_ERROR;
    ScopedReportCapture reports; // the error menu is not on this disc
    EXPECT_EQ(Execute(command), ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
    EXPECT_TRUE(reports.Contains("FileSystemError"));
    EXPECT_FALSE(point.IsEnabled());
    EXPECT_EQ(command.state, CommandSaveProfile::STATE_IDLE);
}

TEST_F(SaveProfileCommandTest, ASecondSaveWaitsForTheFirstAndADeletedOneEndsItsSave)
{
    ScopedReportCapture reports;
    // Made with new because it has to be destroyed in the middle of the test, while its save is
    // still running.
    auto* first = new CommandSaveProfile;
    ASSERT_EQ(Execute(*first), ScriptCommand::COMMAND_NOTYETFINISHED);
    CommandSaveProfile second;
    // Only one save can run at a time. The second command does not fail but goes into its waiting
    // state and tries again from IsFinished.
    EXPECT_EQ(Execute(second), ScriptCommand::COMMAND_NOTYETFINISHED);
    EXPECT_EQ(second.state, CommandSaveProfile::STATE_WAITING);
    EXPECT_FALSE(second.IsFinished());
    EXPECT_FALSE(reports.Contains("FileSystemError")) << "no error for a save that runs";
    // The level is left: the first command goes with its save still running.
    delete first;
    EXPECT_EQ(saves.GetStatus(), SaveGameManager::STATUS_OK) << "the manager ended the save";
    // This call does the work of starting: it finds the manager free, begins the save and moves on
    // to the saving state. It still answers false because the write has only just begun.
    EXPECT_FALSE(second.IsFinished()) << "now it saves";
    EXPECT_EQ(second.state, CommandSaveProfile::STATE_SAVING);
    // From here on the second command behaves like any other save: the write has to end, and then
    // one more call completes it.
    WaitForWrite(second);
    EXPECT_TRUE(second.IsFinished());
    EXPECT_EQ(saves.profiles[1].status, ProfileInfo::PROFILE_OK);
}

} // namespace
