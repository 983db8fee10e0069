/*
 * Checks the screen that reports console errors: which text the language and region select, how
 * that text is broken into lines and measured, and what one Render call draws, silences, counts
 * and locks. The tests share the one FatalErrorScreen instance, and Render also changes state held
 * by the graphics, sound, rumble and video singletons. The fixture therefore sets a known state
 * before each test and puts the borrowed settings and render device back afterwards. Counters that
 * keep running across tests are compared with a value read just before the call.
 */
#include "Library/Main/wii/FatalErrorScreen.h"

#include "Game/Bink/BinkPlayer.h"
#include "Game/Input/ForceFeedback.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/wii/MainWii.h"
#include "Library/Sound/SoundEngine.h"
#include "tests/Support/SoundTestSupport.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "tests/Support/wii/ExitCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

namespace
{

// Holds a reference to the shared screen, not a copy, so whatever a test changes on it outlives
// the test unless SetUp or TearDown resets it.
class FatalErrorScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CommonSettings& settings = CommonSettings::Instance();
        savedLanguage = settings.language;
        savedRegion = settings.region;
        // English with the United Kingdom region selects row 0, the row whose texts the wrapping
        // and drawing tests count characters in.
        settings.language = CommonSettings::LANGUAGE_ENGLISH;
        settings.region = CommonSettings::REGION_UNITED_KINGDOM;
        screen.Init();
        screen.isEnabled = true;
        screen.wasError = false;
        // A reset still pending from another test would make Render leave through the exit path
        // for the disc errors a player can clear, so no request may survive into a test.
        ClearResetAndPowerRequests();
        // Takes out quads left by earlier drawing; the render test relies on the black region
        // being at index 0.
        Render2d::Instance().TakeQuads();
        savedDevice = GraphicsManager::Instance().renderDevice;
        // Render marks the current device as lost, so each test gets its own device and the shared
        // one keeps its state.
        GraphicsManager::Instance().renderDevice = &device;
    }
    void TearDown() override
    {
        // The fixture's device dies with the fixture, so the manager must not keep pointing at it.
        GraphicsManager::Instance().renderDevice = savedDevice;
        CommonSettings::Instance().language = savedLanguage;
        CommonSettings::Instance().region = savedRegion;
        // The observer's user pointer refers to a local variable of the test that set it; a later
        // frame must not call the observer with it.
        GraphicsManager::Instance().beginRenderObserver = nullptr;
        ClearResetAndPowerRequests();
        screen.wasError = false;
    }

    FatalErrorScreen& screen = FatalErrorScreen::Instance();
    RenderDevice device;
    RenderDevice* savedDevice = nullptr;
    CommonSettings::Language savedLanguage = CommonSettings::LANGUAGE_ENGLISH;
    CommonSettings::Region savedRegion = CommonSettings::REGION_AMERICA;
};

struct RowCase
{
    // A plain int, so that a case can hold a value such as 9 that is no listed language; the cast
    // to the enum happens where the setting is written.
    int language;
    CommonSettings::Region region;
    int row;
};

// Region matters here only for English: America moves it from row 0 to row 8, while German stays
// on row 1 with the American region. Canadian and Mexican have rows of their own, 6 and 7.
TEST_F(FatalErrorScreenTest, MessageRowFollowsLanguageAndRegion)
{
    const RowCase cases[] = {
        {CommonSettings::LANGUAGE_ENGLISH, CommonSettings::REGION_UNITED_KINGDOM, 0},
        {CommonSettings::LANGUAGE_ENGLISH, CommonSettings::REGION_EUROPA, 0},
        {CommonSettings::LANGUAGE_ENGLISH, CommonSettings::REGION_AMERICA, 8},
        {CommonSettings::LANGUAGE_GERMAN, CommonSettings::REGION_AMERICA, 1},
        {CommonSettings::LANGUAGE_DUTCH, CommonSettings::REGION_EUROPA, 5},
        {CommonSettings::LANGUAGE_CANADIAN, CommonSettings::REGION_AMERICA, 6},
        {CommonSettings::LANGUAGE_MEXICAN, CommonSettings::REGION_AMERICA, 7},
        {9, CommonSettings::REGION_AMERICA, 0}, // out of range: English (Europe)
    };
    for (const RowCase& c : cases)
    {
        CommonSettings::Instance().language = static_cast<CommonSettings::Language>(c.language);
        CommonSettings::Instance().region = c.region;
        EXPECT_EQ(FatalErrorScreen::GetLanguageRow(), c.row) << c.language << " " << c.region;
    }
    // The lower-case "disc" is what tells row 8 from row 0, whose text is the same sentence with
    // "Disc".
    CommonSettings::Instance().language = CommonSettings::LANGUAGE_ENGLISH;
    CommonSettings::Instance().region = CommonSettings::REGION_AMERICA;
    EXPECT_STREQ(FatalErrorScreen::GetMessage(FatalErrorScreen::ERROR_DVD_NO_DISC),
                 "Please insert the Vorthaal disc.");
}

// Runs with the fixture's United Kingdom region and so reads row 0. The texts are compared in full
// because line breaks and widths follow from their exact characters, including the double line
// break.
TEST_F(FatalErrorScreenTest, EnglishTextsAreExact)
{
    using FES = FatalErrorScreen;
    EXPECT_STREQ(FES::GetMessage(FES::ERROR_DVD_NO_DISC), "Please insert the Vorthaal Disc.");
    EXPECT_STREQ(FES::GetMessage(FES::ERROR_DVD_WRONG_DISC), "Please insert the Vorthaal Disc.");
    EXPECT_STREQ(FES::GetMessage(FES::ERROR_DVD_RETRY),
                 "The Disc could not be read.\n\nPlease refer to the Wii Operations Manual for details.");
    EXPECT_STREQ(
        FES::GetMessage(FES::ERROR_DVD_FATAL),
        "An error has occurred.\n\nPress the EJECT Button, remove the Disc, and turn off the power to the "
        "console. Please refer to the Wii Operations Manual for details.");
    EXPECT_STREQ(
        FES::GetMessage(FES::ERROR_NAND_CORRUPT),
        "The Wii System Memory has been damaged.\n\nPlease refer to the Wii Operations Manual for details.");
    EXPECT_STREQ(
        FES::GetMessage(FES::ERROR_NAND_UNKNOWN),
        "An error occurred during the process of reading from or writing to the Wii System Memory.\n\n"
        "Please refer to the Wii Operations Manual for details.");
}

TEST_F(FatalErrorScreenTest, EveryRowSharesTheFirstTextForNoDiscAndWrongDisc)
{
    for (int row = 0; row < FatalErrorScreen::LANGUAGE_ROWS; ++row)
    {
        // The table is one flat array with ERROR_COUNT texts per row, so text t of row r is at r *
        // ERROR_COUNT + t.
        const char* const* texts = &FatalErrorScreen::ERROR_MESSAGE[row * FatalErrorScreen::ERROR_COUNT];
        EXPECT_STREQ(texts[0], texts[1]) << row;
        // A minimum length catches an empty or cut-off entry in a language whose wording is not
        // spelled out here.
        for (int type = 0; type < FatalErrorScreen::ERROR_COUNT; ++type)
            EXPECT_GT(std::strlen(texts[type]), 10u) << row << " " << type;
    }
    // French (Canada) shares the French first text.
    EXPECT_STREQ(FatalErrorScreen::ERROR_MESSAGE[6 * 6], FatalErrorScreen::ERROR_MESSAGE[2 * 6]);
    // The 6 in these indices is the number of texts per row: German, row 1, starts at index 6 and
    // French, row 2, at 12. Adding an error type moves both.
    EXPECT_STREQ(FatalErrorScreen::ERROR_MESSAGE[1 * 6], "Bitte schiebe die Vorthaal-Disc ein.");
    // The accented letter is the single byte E9, not a two-byte UTF-8 sequence. The escape ends
    // there because the following "r" is no hexadecimal digit.
    EXPECT_STREQ(FatalErrorScreen::ERROR_MESSAGE[2 * 6], "Veuillez ins\xE9rer le disque Vorthaal.");
}

// Three words and two spaces take 3 * 99 + 2 * 11 = 319 pixels; a further space and word would
// make 429. Eight words thus give lines of three, three and two, and the space at each break
// belongs to neither line.
TEST_F(FatalErrorScreenTest, LinesWrapAtSpacesAt400Pixels)
{
    // Each character advances 11 pixels (its 12-pixel cell minus one).
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += i ? " abcdefghi" : "abcdefghi"; // 99 pixels a word
    const std::vector<std::string> lines = screen.GetLines(text.c_str(), true);
    ASSERT_EQ(lines.size(), 3u); // a fourth word would pass 400 pixels
    EXPECT_EQ(lines[0], "abcdefghi abcdefghi abcdefghi");
    EXPECT_EQ(lines[2], "abcdefghi abcdefghi");
    // With true the width is that of the widest wrapped line, 319 pixels; with false the text is
    // measured as one unbroken line, 869 pixels.
    EXPECT_EQ(screen.GetTextWidth(text.c_str(), true), 3 * 99 + 2 * 11);
    EXPECT_EQ(screen.GetTextWidth(text.c_str(), false), 8 * 99 + 7 * 11);
    EXPECT_EQ(screen.GetTextHeight(text.c_str()), 3 * FatalErrorScreen::FONT_LEADING);
}

// Wrapping happens only at spaces, so a word of 50 * 11 = 550 pixels is neither split nor dropped.
// It moves to a line of its own after "ab", and the reported width may then exceed 400.
TEST_F(FatalErrorScreenTest, OneWordLongerThan400PixelsStaysOnOneLine)
{
    const std::string word(50, 'w');
    const std::vector<std::string> lines = screen.GetLines(("ab " + word).c_str(), true);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], word);
    EXPECT_EQ(screen.GetTextWidth(word.c_str(), true), 50 * 11);
}

// The double line break yields an empty line that counts towards the height. "Please refer to the
// Wii Operations" has 34 characters, or 374 pixels; with " Manual" it would reach 451, so the
// break falls before that word.
TEST_F(FatalErrorScreenTest, LineBreaksStartNewLinesAndEmptyLinesCount)
{
    const char* text = FatalErrorScreen::GetMessage(FatalErrorScreen::ERROR_DVD_RETRY);
    const std::vector<std::string> lines = screen.GetLines(text, true);
    const std::vector<std::string> expected = {"The Disc could not be read.", "",
                                               "Please refer to the Wii Operations", "Manual for details."};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(screen.GetTextWidth(text, true), 34 * 11);
    EXPECT_EQ(screen.GetTextHeight(text), 4 * FatalErrorScreen::FONT_LEADING);
}

// Called by the graphics manager as a frame begins, with the test's bool as user pointer. The
// attempt is made from a second thread because the question is whether other threads are kept out.
void CheckRenderLockIsTaken(void* result)
{
    // Another thread cannot take the render lock while the screen draws.
    bool taken = true;
    std::thread other(
        [&taken]
        {
            CriticalSection& lock = GlobalSyncPoint::GetRenderLock();
            taken = lock.TryLock();
            if (taken)
                lock.Unlock();
        });
    // The thread writes to a local variable through a reference, so it must have ended before that
    // variable is read or goes out of scope.
    other.join();
    *static_cast<bool*>(result) = !taken;
}

TEST_F(FatalErrorScreenTest, RenderDrawsTheMessageCentredInWhiteOnBlackUnderTheRenderLock)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    bool lockHeld = false;
    graphics.beginRenderObserver = CheckRenderLockIsTaken;
    graphics.beginRenderObserverUser = &lockHeld;
    const int frames = graphics.beginRenderCount;
    const int presents = graphics.presentCount;
    // Cleared first, so that finding the flag set afterwards proves that Render set it.
    graphics.renderDevice->SetLost(false);

    screen.Render(FatalErrorScreen::ERROR_DVD_RETRY, false);

    EXPECT_TRUE(screen.wasError);
    EXPECT_TRUE(lockHeld);
    EXPECT_EQ(graphics.beginRenderCount, frames + 1);
    EXPECT_EQ(graphics.presentCount, presents + 1);
    // Begin and end must be paired: a frame left open here would still be open when the game's own
    // loop draws next.
    EXPECT_FALSE(graphics.inBeginRender);
    EXPECT_TRUE(graphics.renderDevice->isLost);
    const RenderTarget* target = graphics.GetRenderTarget();
    EXPECT_EQ(graphics.lastColorRegion.width, target->GetWidth());
    EXPECT_EQ(graphics.lastColorRegion.height, target->GetHeight());
    EXPECT_EQ(graphics.lastColorRegionColor.red, 0.0f);
    EXPECT_EQ(graphics.lastColorRegionColor.alpha, Color::BLACK.alpha);

    std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
    // The black region over the whole target comes first.
    ASSERT_FALSE(quads.empty());
    EXPECT_FLOAT_EQ(quads[0].rect.width, static_cast<float>(target->GetWidth()));
    EXPECT_FLOAT_EQ(quads[0].color.red, 0.0f);
    quads.erase(quads.begin());
    // Then one quad per visible character.
    EXPECT_EQ(quads.size(),
              std::string("TheDisccouldnotberead.PleaserefertotheWiiOperationsManualfordetails.").size());
    // The block is centred as a whole by its widest line, 34 characters, and its lines share a
    // left edge. Centred on its own, the 27-character first line would start 38.5 pixels further
    // right.
    const float left = static_cast<float>((target->GetWidth() - 34 * 11) / 2);
    const float top = static_cast<float>((target->GetHeight() - 4 * FatalErrorScreen::FONT_LEADING) / 2);
    ASSERT_FALSE(quads.empty());
    EXPECT_FLOAT_EQ(quads[0].rect.x, left);
    EXPECT_FLOAT_EQ(quads[0].rect.y, top);
    EXPECT_FLOAT_EQ(quads[1].rect.x, left + 11);
    // "Please" starts the third line, two leadings down.
    const auto please = std::find_if(quads.begin(), quads.end(),
                                     [&](const Render2d::Quad& q)
                                     { return q.rect.y == top + 2 * FatalErrorScreen::FONT_LEADING; });
    ASSERT_NE(please, quads.end());
    EXPECT_FLOAT_EQ(please->rect.x, left);
    for (const Render2d::Quad& q : quads)
    {
        EXPECT_EQ(q.color.red, Color::WHITE.red);
        EXPECT_EQ(q.color.green, Color::WHITE.green);
        EXPECT_EQ(q.color.blue, Color::WHITE.blue);
    }
}

// An error may stop the game from updating, so Render must quiet everything that would otherwise
// carry on. Rumble is held off only until its next Update, which needs no separate call to Enable.
TEST_F(FatalErrorScreenTest, RenderSilencesSoundRumbleAndVideoUntilTheNextUpdate)
{
    ForceFeedback::Instance().Init();
    ScopedSoundEngine sound;
    BinkPlayer::Instance().Init();
    BinkPlayer::Instance().isMuted = false;
    screen.Render(FatalErrorScreen::ERROR_NAND_UNKNOWN, false);
    EXPECT_TRUE(SoundEngine::Instance().disableUntilUpdate);
    EXPECT_TRUE(BinkPlayer::Instance().isMuted);
    EXPECT_TRUE(ForceFeedback::Instance().IsDisabledUntilUpdate());
    // A step of zero seconds is enough: the call itself lifts the block, not the passing of time.
    ForceFeedback::Instance().Update(0.0f);
    EXPECT_TRUE(ForceFeedback::Instance().IsEnabled());
    ForceFeedback::Instance().Exit();
    // Must come before the end of the test, where the scoped sound engine goes away.
    SoundEngine::Instance().Update(0.0f);
    BinkPlayer::Instance().isMuted = false;
    BinkPlayer::Instance().Exit();
    Render2d::Instance().TakeQuads();
}

// Even when nothing is drawn, wasError is set, so the main loop still learns that an error
// occurred. The force argument overrides isEnabled, as the second call shows with exactly one new
// frame.
TEST_F(FatalErrorScreenTest, NothingIsDrawnWhenDisabledOrOffTheMainThreadUnlessForced)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    int frames = graphics.beginRenderCount;
    screen.isEnabled = false;
    screen.Render(FatalErrorScreen::ERROR_DVD_FATAL, false);
    EXPECT_TRUE(screen.wasError);
    EXPECT_EQ(graphics.beginRenderCount, frames);
    screen.Render(FatalErrorScreen::ERROR_DVD_FATAL, true);
    EXPECT_EQ(graphics.beginRenderCount, frames + 1);
    // Enabled again so that in the next part the calling thread is the only reason for not
    // drawing.
    screen.isEnabled = true;

    frames = graphics.beginRenderCount;
    screen.wasError = false;
    std::thread other([this] { screen.Render(FatalErrorScreen::ERROR_DVD_FATAL, false); });
    other.join();
    EXPECT_TRUE(screen.wasError);
    EXPECT_EQ(graphics.beginRenderCount, frames);
    Render2d::Instance().TakeQuads();
}

TEST_F(FatalErrorScreenTest, EachFrameCountsOnlyItsOwnTypeAndLeavesTheRenderLockFree)
{
    using Screen = FatalErrorScreen;
    // One type once, another twice and the rest not at all: a counter shared between types, or one
    // set to 1 instead of raised, would show up.
    const Screen::ErrorType drawn[] = {Screen::ERROR_DVD_FATAL, Screen::ERROR_NAND_CORRUPT, Screen::ERROR_NAND_CORRUPT};
    unsigned before[Screen::ERROR_COUNT];
    for (int t = 0; t < Screen::ERROR_COUNT; ++t)
        before[t] = screen.renderCount[t];
    for (Screen::ErrorType type : drawn)
        screen.Render(type, false);
    for (int t = 0; t < Screen::ERROR_COUNT; ++t)
    {
        // Counts how often type t occurs in the drawn list, giving 0, 1 or 2 as the expected
        // increase.
        const auto own = static_cast<unsigned>(std::count(std::begin(drawn), std::end(drawn), t));
        EXPECT_EQ(screen.renderCount[t] - before[t], own) << t;
    }
    // The loader threads wait for this lock: it is free again after each frame.
    bool taken = false;
    std::thread other(
        [&taken]
        {
            taken = GlobalSyncPoint::GetRenderLock().TryLock();
            if (taken)
                GlobalSyncPoint::GetRenderLock().Unlock();
        });
    other.join();
    EXPECT_TRUE(taken);
    // A type outside the table reads the general disc message and counts nothing.
    for (int outside : {-1, static_cast<int>(Screen::ERROR_COUNT)})
        EXPECT_STREQ(Screen::GetMessage(static_cast<Screen::ErrorType>(outside)),
                     Screen::GetMessage(Screen::ERROR_DVD_FATAL))
            << outside;
    Render2d::Instance().TakeQuads();
}

// The reset is requested once and stays pending. The two errors that a disc change cannot cure
// leave it alone, whereas the other three act on it, each producing one restart.
TEST_F(FatalErrorScreenTest, PlayerClearableDiscErrorsServeAPendingResetFirst)
{
    // Records exits instead of carrying them out, so the test goes on after a call that would end
    // the program on the console.
    ScopedExitCapture exits;
    ResetCallback();
    screen.Render(FatalErrorScreen::ERROR_NAND_CORRUPT, false);
    screen.Render(FatalErrorScreen::ERROR_DVD_FATAL, false);
    EXPECT_EQ(exits.Count(), 0);
    for (FatalErrorScreen::ErrorType type :
         {FatalErrorScreen::ERROR_DVD_NO_DISC, FatalErrorScreen::ERROR_DVD_WRONG_DISC,
          FatalErrorScreen::ERROR_DVD_RETRY})
    {
        // Emptied for each type, so that a count of 1 belongs to this Render call and not to the
        // one before.
        exits.Clear();
        screen.Render(type, false);
        ASSERT_EQ(exits.Count(), 1) << type;
        EXPECT_EQ(exits.Exits()[0].kind, OSExitKind::Restart);
    }
    ForceFeedback::Instance().Enable(true);
    Render2d::Instance().TakeQuads();
}

} // namespace
