// The cutscene player on a test disc: the video and subtitle paths, the
// subtitle file, the fades with their volume and pauses, skipping, level
// switches and refused requests.
#include "Game/Cutscene/CutscenePlayer.h"

#include "Console/DVD/DVD.h"
#include "Console/Kits/Video/VideoKitHost.h"
#include "Game/Bink/BinkPlayer.h"
#include "Game/Cutscene/SubtitlePlayer.h"
#include "Game/GameSettings.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/CommonSettings.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Input/InputController.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/MainProgram.h"
#include "Library/Sound/SoundEngine.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"
#include "tests/Library/Main/GameFrameFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/SoundTestSupport.h"
#include "tests/Support/TempFolder.h"
#include "tools/Builders/VideoFileWriter.h"

#include <string>
#include <vector>

namespace
{

// A video of `frames` frames at 30 a second.
std::string CutsceneVideo(uint32_t frames)
{
    // The 64 by 32 size returns in the checks of the drawn area, and 30 frames at 30 a second make
    // the one second of video that the tests wait out.
    VideoDesc video;
    video.width = 64;
    video.height = 32;
    video.frameRate = 30;
    video.tracks = {{0, 1.0f}};
    video.frames.assign(frames, VideoDesc::Frame());
    const std::vector<uint8_t> bytes = WriteVideoFile(video);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the cutscene player together with the real video, sound and image-space singletons on a
// temporary disc. Since those singletons outlive a test, SetUp stores the settings it changes and
// TearDown puts them back.
class CutscenePlayerTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        VideoKitHost::Reset();
        FileSystem& files = FileSystem::Instance();
        files.Init();
        files.SetShortcut("<CP>", "common");
        files.SetShortcut("<PP>", "wii");
        // Matches the American region set below. It is the one video that SetUp writes, so any
        // other name a test asks for is missing unless the test writes it.
        disc.Write("wii/Videos/intro_NTSC.bik", CutsceneVideo(30));
        disc.Write("common/Videos/Subtitles/english/intro.txt", "#comment\r0.1;0.5;A\r\n0.6;0.9;B");
        DVDSetRoot(disc.String().c_str());
        CommonSettings& common = CommonSettings::Instance();
        saved = {common.region, common.language, common.playVideos};
        common.region = CommonSettings::REGION_AMERICA;
        common.language = CommonSettings::LANGUAGE_ENGLISH;
        common.playVideos = true;
        savedAllowVideos = LoadingScreen::Instance().allowVideos;
        LoadingScreen::Instance().allowVideos = true;
        InputController::Instance().RegisterInputMapper(&mapper);
        InputController::Instance().enabled = true;
        fx.Init();
        fx.CreateRenderTargets();
        BinkPlayer::Instance().Init();
        cutscene.Init();
        cutscene.Reset();
        // A request waits under this flag until the next Update takes it. It is cleared beside
        // Reset, here and wherever a test wants a clean player, so that a waiting request cannot
        // start later.
        cutscene.parametersChanged = false;
        GameSettings::Instance().SetGamePausedBecauseofCutscene(false, false);
        // The tests read the requested switch from nextGame, so a name left by an earlier test
        // must not be there to answer for this one.
        MainProgram::Instance().nextGame = "";
    }
    void TearDown() override
    {
        // Goes back in the opposite order to SetUp: the cutscene player ends before the video
        // player it uses, and that before the render targets.
        cutscene.Reset();
        cutscene.parametersChanged = false;
        cutscene.Exit();
        BinkPlayer::Instance().Exit();
        fx.DestroyRenderTargets();
        fx.Exit();
        GameSettings::Instance().SetGamePausedBecauseofCutscene(false, false);
        MainProgram::Instance().nextGame = "";
        InputController::Instance().UnregisterInputMapper(&mapper);
        CommonSettings& common = CommonSettings::Instance();
        common.region = saved.region;
        common.language = saved.language;
        common.playVideos = saved.playVideos;
        LoadingScreen::Instance().allowVideos = savedAllowVideos;
        FileSystem::Instance().RemoveShortcut("<CP>");
        FileSystem::Instance().RemoveShortcut("<PP>");
        VideoKitHost::Reset();
        PixelFixture::TearDown();
    }

    // One frame as the main program runs it: the clock, sound, video, cutscene, drawing.
    void Frame(float dt)
    {
        // The virtual clock moves by the same dt that the updates get, so code that reads the
        // clock and code that adds up dt agree on the time.
        OSAdvanceVirtualClock(OSSecondsToTicks(dt));
        SoundEngine::Instance().Update(dt);
        BinkPlayer::Instance().Update(dt);
        cutscene.Update(dt);
        ::Render2d::Instance().TakeQuads();
        // The quads were taken and dropped just before this, so after a Frame the list holds what
        // this frame drew and nothing older. Tests that count one fade quad rely on it.
        BinkPlayer::Instance().Render();
        cutscene.Render();
    }
    // Frames of `dt` for `seconds`.
    void Run(float seconds)
    {
        // Adding 0.5 before the cut rounds to the nearest count: 0.75 gives 6 frames. An eighth of
        // a second is exact in binary, so fades sampled at such times give exact halves and
        // quarters. Times that are not whole eighths are rounded.
        for (int i = 0; i < int(seconds / 0.125f + 0.5f); ++i)
            Frame(0.125f);
    }
    static float Volume() { return SoundEngine::Instance().masterVolume.GetValue(); }
    static bool Paused() { return GameSettings::Instance().gamePausedBecauseOfCutscene; }
    static bool SoundPaused() { return GameSettings::Instance().gameSoundPausedBecauseOfCutscene; }

    TempFolder disc;
    ScopedSoundEngine sound;
    ScriptedMapper mapper;
    CutscenePlayer& cutscene = CutscenePlayer::Instance();
    VisualFxImageSpace& fx = VisualFxImageSpace::Instance();
    // SetUp fills this from a braced list, so the order of the fields has to stay region,
    // language, playVideos.
    struct
    {
        CommonSettings::Region region;
        CommonSettings::Language language;
        bool playVideos;
    } saved{};
    bool savedAllowVideos = true;
};

TEST_F(CutscenePlayerTest, TheVideoFileFollowsRegionAndVideoModeAndTheSubtitlesTheLanguage)
{
    struct Case
    {
        CommonSettings::Region region;
        bool is60Hz;
        const char* path;
    };
    // Both European regions choose between two files by video mode, while America and Japan are
    // expected to use the NTSC file. Most of these files are not on the disc: the path is built
    // without looking for them.
    const Case cases[] = {
        {CommonSettings::REGION_EUROPA, false, "<PP>/Videos/intro_PAL.bik"},
        {CommonSettings::REGION_EUROPA, true, "<PP>/Videos/intro_PAL30.bik"},
        {CommonSettings::REGION_UNITED_KINGDOM, false, "<PP>/Videos/intro_PAL.bik"},
        {CommonSettings::REGION_UNITED_KINGDOM, true, "<PP>/Videos/intro_PAL30.bik"},
        {CommonSettings::REGION_AMERICA, false, "<PP>/Videos/intro_NTSC.bik"},
        {CommonSettings::REGION_JAPAN, true, "<PP>/Videos/intro_NTSC.bik"},
    };
    for (const Case& c : cases)
    {
        CommonSettings::Instance().region = c.region;
        device.is60HzMode = c.is60Hz;
        EXPECT_STREQ(cutscene.BuildVideoPath("intro").c_str(), c.path);
    }
    EXPECT_STREQ(cutscene.subtitlePlayer->GetSubtitlePath("intro").c_str(),
                 "<CP>/Videos/Subtitles/english/intro.txt");
    EXPECT_STREQ(SubtitlePlayer(CommonSettings::LANGUAGE_MEXICAN).GetSubtitlePath("x").c_str(),
                 "<CP>/Videos/Subtitles/mexican/x.txt");
}

TEST_F(CutscenePlayerTest, SubtitlesShowTheLineOfTheTimeAndStepBack)
{
    SubtitlePlayer subtitles(CommonSettings::LANGUAGE_ENGLISH);
    // Covers the line rules in one text: a line may end in a bare return or in return and newline,
    // lines starting with # and empty lines are skipped, and a field after the text is ignored.
    // Two entries remain.
    const std::string file = "# the intro\r1.0;3.5;A\r\n\r4;6;B;ignored\r";
    subtitles.ParseText(file.data(), file.size());
    ASSERT_EQ(subtitles.subtitles.size(), 2u);
    EXPECT_STREQ(subtitles.subtitles[0].text.c_str(), "<center>A</center>");
    // Both ends of an entry belong to it, so A shows at exactly 1.0 and 3.5, and nothing shows in
    // the gap at 3.7. The drop from 6.5 to 2.0 makes the player search back to an earlier entry,
    // and 0.2 lies before the first.
    const std::pair<float, const char*> times[] = {
        {0.5f, nullptr}, {1.0f, "A"}, {3.5f, "A"}, {3.7f, nullptr}, {4.0f, "B"}, {6.0f, "B"}, {6.5f, nullptr},
        {2.0f, "A"}, // backwards
        {0.2f, nullptr},
    };
    for (const auto& [t, text] : times)
    {
        subtitles.SetTime(t);
        const SubtitlePlayer::SubtitleEntry* entry = subtitles.GetCurrentEntry();
        const std::string shown = entry ? entry->text.c_str() : "";
        EXPECT_EQ(shown, text ? std::string("<center>") + text + "</center>" : std::string()) << t;
    }
}

TEST_F(CutscenePlayerTest, OpenLinesEndAtTheNextStartAndLongLinesAreCut)
{
    SubtitlePlayer subtitles(CommonSettings::LANGUAGE_ENGLISH);
    // The first line has no end time and takes the next start, 2.0. The last has none either and
    // no successor, so it keeps -1, which means it stays up even at 100.
    const std::string file = "1;open\r2;3;shut\r4;" + std::string(12000, 'x');
    subtitles.ParseText(file.data(), file.size());
    ASSERT_EQ(subtitles.subtitles.size(), 3u);
    EXPECT_FLOAT_EQ(subtitles.subtitles[0].endTime, 2.0f);
    EXPECT_FLOAT_EQ(subtitles.subtitles[2].endTime, -1.0f) << "the last lasts to the end";
    // The cut applies to the whole line. Of MAX_LINE_BYTES the leading "4;" uses 2, and the tags
    // around the text then add 8 + 9 = 17 characters.
    EXPECT_EQ(subtitles.subtitles[2].text.Length(), int(SubtitlePlayer::MAX_LINE_BYTES - 2 + 17));
    subtitles.SetTime(1.5f);
    EXPECT_EQ(subtitles.GetCurrentEntry(), &subtitles.subtitles[0]);
    subtitles.SetTime(2.5f);
    EXPECT_EQ(subtitles.GetCurrentEntry(), &subtitles.subtitles[1]) << "the open line made way";
    subtitles.SetTime(100.0f);
    EXPECT_EQ(subtitles.GetCurrentEntry(), &subtitles.subtitles[2]);
}

TEST_F(CutscenePlayerTest, AVideoBetweenFadesPausesTheGameAndComesBack)
{
    cutscene.Play("intro", 1.5f, Color::BLACK, 1.0f, Color::WHITE, CutscenePlayer::LEVEL_NONE);
    EXPECT_TRUE(cutscene.IsCutsceneRequestedOrPlaying());
    // Taking the request uses up this frame without moving the fade. That is why the following
    // 0.75 seconds are exactly half of the 1.5 second fade-out, with volume and alpha both at 0.5.
    Frame(0.125f); // the request is taken
    EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_FADE_OUT);
    EXPECT_TRUE(Paused());
    EXPECT_FALSE(SoundPaused()) << "the game's sound runs while the volume falls";
    EXPECT_EQ(cutscene.subtitlePlayer->subtitles.size(), 2u);
    Run(0.75f);
    EXPECT_FLOAT_EQ(Volume(), 0.5f);
    std::vector<Render2d::Quad> quads = ::Render2d::Instance().TakeQuads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].color.alpha, 0.5f);
    EXPECT_EQ(quads[0].color.red, 0.0f) << "to black";
    // The second 0.75 completes the fade-out. The volume is now 0, and only from here is the
    // game's sound paused along with the game.
    Run(0.75f);
    EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_PLAY_VIDEO);
    EXPECT_EQ(Volume(), 0.0f);
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(SoundPaused());
    ASSERT_NE(cutscene.video, nullptr);
    // Subtitle A shows from 0.1 to 0.5 s of the video.
    Run(0.375f);
    ASSERT_NE(cutscene.subtitlePlayer->GetCurrentEntry(), nullptr);
    EXPECT_STREQ(cutscene.subtitlePlayer->GetCurrentEntry()->text.c_str(), "<center>A</center>");
    // What the run account's pictures say: the frame, where the video was
    // drawn (centred in the frame buffer) and the subtitle shown.
    const RenderTarget* frame = GraphicsManager::Instance().GetFramebufferRenderTarget();
    const FRect& area = cutscene.video->area;
    EXPECT_FLOAT_EQ(area.x, 0.5f * float(frame->GetWidth() - 64));
    EXPECT_FLOAT_EQ(area.y, 0.5f * float(frame->GetHeight() - 32));
    EXPECT_FLOAT_EQ(area.width, 64.0f);
    const std::string told = cutscene.Describe();
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix. The frame number behind it is left open, and the next two checks look for the
    // remaining parts.
    EXPECT_EQ(told.rfind("playing its video, video wii/Videos/intro_NTSC.bik frame ", 0), 0u) << told;
    EXPECT_NE(told.find(" of 30 drawn at ("), std::string::npos) << told;
    EXPECT_NE(told.find(", subtitle 1 of 2 \"<center>A</center>\" in ("), std::string::npos) << told;
    // 0.375 + 0.625 is the full second of video. The frame that ends it also frees the video and
    // lifts both pauses, before the fade-in has run.
    Run(0.625f); // the 30 frames have run
    EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_FADE_IN);
    EXPECT_EQ(cutscene.video, nullptr);
    EXPECT_FALSE(BinkPlayer::Instance().isPlaying);
    EXPECT_FALSE(Paused()) << "the game resumes under the fade";
    EXPECT_FALSE(SoundPaused());
    // Half of the 1.0 second fade-in: the colour is down to 0.5 while the volume has climbed back
    // to 0.5.
    Run(0.5f);
    quads = ::Render2d::Instance().TakeQuads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].color.red, 1.0f) << "from white";
    EXPECT_FLOAT_EQ(quads[0].color.alpha, 0.5f);
    EXPECT_FLOAT_EQ(Volume(), 0.5f);
    Run(0.5f);
    EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_IDLE);
    EXPECT_EQ(cutscene.Describe(), "idle");
    EXPECT_FLOAT_EQ(Volume(), 1.0f);
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending());
}

// The fade back to the game lifts its colour over the fade-in time, whatever
// that time is.
TEST_F(CutscenePlayerTest, TheFadeBackClearsOverItsOwnTime)
{
    // The fade-in lasts 2.0 so that a fade counted in plain seconds would show: after 0.5 seconds
    // the alpha must be 1 - 0.5 / 2 = 0.75, not 0.5. At 1.5 seconds it is 0.25, and the volume
    // rises in step with it.
    cutscene.Play("intro", 0.0f, Color::BLACK, 2.0f, Color::WHITE, CutscenePlayer::LEVEL_NONE);
    Frame(0.125f);
    ASSERT_EQ(cutscene.state, CutscenePlayer::STATE_PLAY_VIDEO);
    Run(1.0f); // the 30 frames
    ASSERT_EQ(cutscene.state, CutscenePlayer::STATE_FADE_IN);
    Run(0.5f);
    std::vector<Render2d::Quad> quads = ::Render2d::Instance().TakeQuads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].color.alpha, 0.75f) << "a quarter of two seconds";
    EXPECT_NEAR(Volume(), 0.25f, 1e-5f);
    Run(1.0f);
    quads = ::Render2d::Instance().TakeQuads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].color.alpha, 0.25f);
    Run(0.5f);
    EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_IDLE);
    EXPECT_NEAR(Volume(), 1.0f, 1e-5f);
}

TEST_F(CutscenePlayerTest, TheSkipActionEndsTheVideoAndTheLevelFollowsAtOnce)
{
    cutscene.Play("intro", 0.0f, Color::BLACK, 1.0f, Color::BLACK, 3);
    Frame(0.125f);
    EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_PLAY_VIDEO) << "no fade-out: the video starts at once";
    EXPECT_EQ(Volume(), 0.0f);
    mapper.actions[126] = 1.0f;
    Frame(0.125f);
    // One frame is enough. With a level to go to, the 1.0 second fade-in is left out and the
    // switch is requested straight away.
    EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_IDLE);
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "GameZavState");
    EXPECT_EQ(MainProgram::Instance().nextParams, GameState::ParamEntry::CreateLevelStart(3));
    // Cleared once the switch is requested, so a later cutscene without a level cannot ask for
    // level 3 again.
    EXPECT_EQ(cutscene.nextLevelId, CutscenePlayer::LEVEL_NONE);
}

TEST_F(CutscenePlayerTest, AHarshSwitchWithoutVideoWarnsAndGoesToTheMainMenu)
{
    ScopedReportCapture reports;
    cutscene.Play("", 0.0f, Color::BLACK, 0.0f, Color::BLACK, CutscenePlayer::LEVEL_MAIN_MENU);
    Frame(0.125f);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                 "Used Cutscene Player for a very harsh level-switch without any fading out time\n"));
    // The first frame takes the request and gives the warning, and the switch is requested by the
    // second. The volume then stays at 0 while the game's pause is lifted.
    EXPECT_FALSE(MainProgram::Instance().IsSwitchPending());
    Frame(0.125f);
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "MainMenuState");
    EXPECT_EQ(Volume(), 0.0f);
    EXPECT_FALSE(Paused());
    EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_IDLE);
}

// The level number names the state that follows: the credits, the main menu
// or a level of the game.
TEST_F(CutscenePlayerTest, TheLevelNumberChoosesTheStateThatFollows)
{
    ScopedReportCapture reports;
    const struct
    {
        int level;
        const char* state;
    } cases[] = {{99999, "CreditsState"}, {88888, "MainMenuState"}, {4, "GameZavState"}, {0, "GameZavState"}};
    for (const auto& c : cases)
    {
        // Two cases in a row expect the same state, so without clearing the name the last one
        // could pass on what the case before it left behind.
        MainProgram::Instance().nextGame.Clear();
        cutscene.Play("", 0.0f, Color::BLACK, 0.0f, Color::BLACK, c.level);
        Frame(0.125f);
        Frame(0.125f);
        EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), c.state) << c.level;
        // The number is passed on as the start parameter in all four cases, including the credits
        // and the main menu. Level 0 is a real level here and not a sign for none.
        EXPECT_EQ(MainProgram::Instance().nextParams, GameState::ParamEntry::CreateLevelStart(c.level))
            << c.level;
        EXPECT_EQ(cutscene.nextLevelId, CutscenePlayer::LEVEL_NONE) << c.level;
        EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_IDLE) << c.level;
    }
}

// A fade to a colour with no video and no level (a script's level of -1 or
// a harsh cut) comes back to the running game: it must not stay paused.
TEST_F(CutscenePlayerTest, AFadeWithoutVideoOrLevelLeavesTheGameRunning)
{
    ScopedReportCapture reports;
    // A fade-out of 0 cuts straight to the colour and 0.5 goes through a real fade, so both ways
    // back to the game are covered. The name is null here, where other tests pass an empty one;
    // both mean no video.
    for (const float fadeOut : {0.0f, 0.5f})
    {
        cutscene.Play(nullptr, fadeOut, Color::WHITE, 0.0f, Color::BLACK, CutscenePlayer::LEVEL_NONE);
        Frame(0.125f);
        // The pause is confirmed first, so that its absence after the run shows it was lifted and
        // not that it never began.
        EXPECT_TRUE(Paused()) << fadeOut;
        Run(2.0f); // the fade, then the volume's second back up
        EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_IDLE) << fadeOut;
        EXPECT_FALSE(cutscene.IsCutsceneRequestedOrPlaying()) << fadeOut;
        EXPECT_FALSE(Paused()) << fadeOut;
        EXPECT_FALSE(SoundPaused()) << fadeOut;
        EXPECT_FALSE(MainProgram::Instance().IsSwitchPending()) << fadeOut;
        EXPECT_NEAR(Volume(), 1.0f, 1e-5f) << fadeOut;
    }
}

TEST_F(CutscenePlayerTest, AMissingVideoEndsAtOnceAndABusyOrSwitchedOffPlayerStartsNothing)
{
    ScopedReportCapture reports;
    cutscene.Play("credits", 0.0f, Color::BLACK, 0.0f, Color::BLACK, CutscenePlayer::LEVEL_MAIN_MENU);
    Frame(0.125f);
    Frame(0.125f);
    EXPECT_STREQ(MainProgram::Instance().nextGame.c_str(), "MainMenuState") << "no video to wait for";
    EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_IDLE);

    cutscene.Play("intro", 1.0f, Color::BLACK, 1.0f, Color::BLACK, -1);
    // The first request has not been taken by an Update yet, but it already makes the player busy,
    // so this one is dropped and leaves the stored name alone.
    cutscene.Play("other", 2.0f, Color::WHITE, 1.0f, Color::BLACK, 3);
    EXPECT_STREQ(cutscene.videoName.c_str(), "intro") << "busy";
    // Both lines are needed to drop the accepted request. Otherwise the last check would find the
    // player busy and say nothing about the playVideos switch.
    cutscene.Reset();
    cutscene.parametersChanged = false;
    CommonSettings::Instance().playVideos = false;
    cutscene.Play("intro", 1.0f, Color::BLACK, 1.0f, Color::BLACK, -1);
    EXPECT_FALSE(cutscene.IsCutsceneRequestedOrPlaying());
}

// The account tells a video that is not there from one that is there and
// cannot be played, and gives the kit's reason for the second.
TEST_F(CutscenePlayerTest, TheAccountCallsAVideoMissingOrDamagedWithItsReason)
{
    // Both files exist, so neither counts as missing: one is a valid video cut off after 40 bytes,
    // the other 64 zero bytes. "credits" is never written and is the missing one.
    disc.Write("wii/Videos/cut_NTSC.bik", CutsceneVideo(30).substr(0, 40));
    disc.Write("wii/Videos/zeroes_NTSC.bik", std::string(64, '\0'));
    const struct
    {
        const char* video;
        const char* note;
    } cases[] = {
        {"credits", "cutscene video <PP>/Videos/credits_NTSC.bik missing: the cutscene ends"},
        {"cut", "cutscene video <PP>/Videos/cut_NTSC.bik damaged (wii/Videos/cut_NTSC.bik: "},
        {"zeroes", "cutscene video <PP>/Videos/zeroes_NTSC.bik damaged (wii/Videos/zeroes_NTSC.bik: "},
    };
    RunAccount& account = RunAccount::Instance();
    for (const auto& c : cases)
    {
        ScopedReportCapture reports;
        // The account is shared by the whole process, so it is emptied for each case and the
        // single note found belongs to that case's video.
        account.Reset();
        account.Enable(true);
        cutscene.Play(c.video, 0.0f, Color::BLACK, 0.0f, Color::BLACK, CutscenePlayer::LEVEL_NONE);
        Run(1.0f);
        std::vector<std::string> notes;
        for (const RunAccount::Event& event : account.GetEvents())
            if (event.what.find("cutscene video") == 0)
                notes.push_back(event.what);
        // The notes were copied, so the account can be switched off and emptied before the checks.
        // A failed ASSERT leaves the test at once and would otherwise leave the account enabled
        // for later tests.
        account.Enable(false);
        account.Reset();
        ASSERT_EQ(notes.size(), 1u) << c.video;
        // The kit's reason stands in the middle of the note and is not fixed here. The test pins
        // the text before it and the ending, and rules out the phrase used when there is no
        // reason.
        EXPECT_EQ(notes[0].find(c.note), 0u) << notes[0];
        const std::string end = ": the cutscene ends";
        // Checked first because the sizes are unsigned: with a note shorter than the ending, the
        // subtraction below would wrap to a huge position and substr would throw.
        ASSERT_GT(notes[0].size(), end.size());
        EXPECT_EQ(notes[0].substr(notes[0].size() - end.size()), end) << notes[0];
        EXPECT_EQ(notes[0].find("no reason given"), std::string::npos) << notes[0];
        EXPECT_EQ(cutscene.state, CutscenePlayer::STATE_IDLE) << c.video;
    }
}

} // namespace
