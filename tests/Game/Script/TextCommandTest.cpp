// The text commands: display times and waits, the A-button texts, the idle
// comments' shuffled decks, the paged and mission texts, and the pickup
// screen of an item.

#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Player/InnerMonologue.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Script/Script.h"
#include "Game/Script/ScriptCommands/CommandDisplayPickItemInfo.h"
#include "Game/Script/ScriptCommands/CommandDisplayText.h"
#include "Game/Text/GameText.h"
#include "Library/File/FileSystem.h"
#include "Library/Math/Random.h"
#include "Library/Text/TextManager.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Sound/SoundFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace
{

// A text id, not a length. The fixture loads it as "twenty characters.", which counts 18
// characters with its space and full stop, so its reading time is 1.0 + 0.1 * 18 = 2.8 s. Most of
// the expected times below follow from that number.
constexpr int TWENTY_CHARACTERS = 5000;
// An id the fixture loads no row for, used to show which methods look at the text number when they
// are validated.
constexpr int MISSING_TEXT = 5999;
constexpr int ITEM = 1460; // its name text is the item id, its description that + 10

// Holds one command whose parameters each test sets before calling Execute. The results are read
// back from the singletons the command writes to: the HUD, the game-text slots, the inner
// monologue and the inventory. These outlive a test, so the destructor puts back what a test may
// have changed. Time moves only through Script::mElapsedTime, which the command counts once per
// poll of IsFinished.
class TextCommandTest : public PlayerTest
{
protected:
    TextCommandTest()
    {
        // Each row is an id, a semicolon, the text, a semicolon and a line end. Row 1070 is the
        // text of the last A-button choice; 1460 and 1470 are the name and description of ITEM.
        std::string table =
            "5000;twenty characters.;\r\n1070;No Text;\r\n1460;Bell;\r\n1470;A bell to ring.;\r\n";
        // The five lines of comment category 0. Each reads "idle " plus six digits, 11 characters,
        // which gives a reading time of 1.0 + 0.1 * 11 = 2.1 s.
        for (const int id : {800220, 800230, 800240, 800250, 800260})
            table += std::to_string(id) + ";idle " + std::to_string(id) + ";\r\n";
        TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
        Hud::Instance().Init();
        GameText::Instance().Create();
        // Each poll of IsFinished counts half a second, so waits measured by polling come out as
        // multiples of 0.5 s. Tests that need finer steps change this value themselves.
        Script::mElapsedTime = 0.5f;
    }
    ~TextCommandTest() override
    {
        // A line left playing would keep the next test's comment from starting, because a comment
        // does nothing over a playing line.
        InnerMonologue::Instance().StopAll();
        PlayerInventory::Instance().ClearMissions();
        GameText::Instance().Clear();
        // The paged text and the pickup screen pause the game, and the paged test does not check
        // that the pause has ended.
        GameSettings::Instance().gamePaused = false;
        TextManager::Instance().Exit();
        Script::mElapsedTime = 0.0f;
    }
    // Seconds of polls until the command lets its script go on (at most 10).
    static float Wait(CommandDisplayText& command)
    {
        // The step is added after each poll, the finishing one included, so the result is the
        // number of polls times mElapsedTime. A display time of 2.8 s takes six polls of 0.5 s and
        // returns 3.0; one of 0 still returns 0.5. The cap only works while mElapsedTime is above
        // zero, since otherwise the sum never grows.
        float waited = 0.0f;
        bool finished = false;
        while (!finished && waited < 10.0f)
        {
            finished = command.IsFinished();
            waited += Script::mElapsedTime;
        }
        return waited;
    }

    // One object serves a whole test, so a parameter set in one round of a loop still holds in the
    // next unless it is set again.
    CommandDisplayText command;
};

// Measures the wait by polling, so the expected values are the display times rounded up to whole
// half seconds. The exact times are checked in the next test.
TEST_F(TextCommandTest, ATextShowsATenthOfASecondPerCharacterAndGameTextsASecondLonger)
{
    struct Case
    {
        int method;
        float wait;
    };
    // Methods 0 and 9 wait the plain 2.8 s, which is over at the sixth poll: 6 * 0.5 = 3.0.
    // Methods 1, 3 and 4 wait 3.8 s, over at the eighth poll: 8 * 0.5 = 4.0.
    for (const Case c : {Case{0, 3.0f}, Case{1, 4.0f}, Case{3, 4.0f}, Case{4, 4.0f}, Case{9, 3.0f}})
    {
        command.textMethod.SetInt(c.method, ScriptParameter::TYPE_ENUMERATION);
        command.textNumber.SetInt(TWENTY_CHARACTERS);
        command.waitUntilFinished.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
        EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED) << c.method;
        EXPECT_FLOAT_EQ(Wait(command), c.wait) << c.method;
        // Frees the slots so that lines from one method do not pile up under the next.
        GameText::Instance().Clear();
    }
    // The method is still 9 from the last round; only the wait flag changes, and Execute then lets
    // the script go on at once.
    command.waitUntilFinished.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED) << "without a wait";
}

// The game-text methods differ in how the line lives: once for a duration or
// kept alive by requests, in or above the window, in the chosen style. The
// text of 18 characters reads for 2.8 s.
TEST_F(TextCommandTest, EachGameTextMethodFillsItsKindOfLineInTheChosenStyle)
{
    using Line = GameTextElement;
    // A one-shot line stays for the reading time of 2.8 s and fades for 1.0 s, so the script waits
    // 3.8 s. A line kept alive by requests has no duration of its own. Its wait is still 3.8 s
    // with the long fade, but only 2.8 s when it fades at once in 0.2 s. Of the text types tried,
    // 1 takes the warning colour, 0 and 6 the info colour.
    const struct
    {
        int method;
        int textType;
        Line::GameTextType line;
        float duration, fadeOut, wait;
        bool warning;
    } cases[] = {
        {CommandDisplayText::METHOD_GAME_TEXT, 1, Line::TYPE_ONE_SHOT, 2.8f, 1.0f, 3.8f, true},
        {CommandDisplayText::METHOD_GAME_TEXT, 0, Line::TYPE_ONE_SHOT, 2.8f, 1.0f, 3.8f, false},
        {CommandDisplayText::METHOD_GAME_TEXT_EACH_FRAME, 1, Line::TYPE_CALL_EVERYFRAME, 0.0f, 2.8f, 3.8f,
         true},
        {CommandDisplayText::METHOD_GAME_TEXT_ABOVE_ALL, 1, Line::TYPE_ONE_SHOT_ABOVE_ALL, 2.8f, 1.0f, 3.8f,
         true},
        {CommandDisplayText::METHOD_GAME_TEXT_FADE_AT_ONCE, 1, Line::TYPE_CALL_EVERYFRAME, 0.0f, 0.2f, 2.8f,
         true},
        {CommandDisplayText::METHOD_GAME_TEXT_FADE_AT_ONCE, 6, Line::TYPE_CALL_EVERYFRAME, 0.0f, 0.2f, 2.8f,
         false},
    };
    GameText& gameText = GameText::Instance();
    // If both colours were equal, the colour check below would pass whatever style the command
    // chose.
    ASSERT_NE(gameText.infoColor, gameText.warningColor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "method " << c.method << ", type " << c.textType);
        // The search below takes the first slot in use, so it finds this round's line only if the
        // slots start out empty.
        gameText.Clear();
        command.textMethod.SetInt(c.method, ScriptParameter::TYPE_ENUMERATION);
        command.textNumber.SetInt(TWENTY_CHARACTERS);
        command.textType.SetInt(c.textType, ScriptParameter::TYPE_ENUMERATION);
        command.waitUntilFinished.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
        EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED);
        const auto line = std::find_if(gameText.slots.begin(), gameText.slots.end(),
                                       [](const GameTextElement& slot) { return !slot.IsFree(); });
        ASSERT_NE(line, gameText.slots.end());
        EXPECT_STREQ(line->text.c_str(), "twenty characters.");
        EXPECT_EQ(line->type, c.line);
        EXPECT_FLOAT_EQ(line->duration, c.duration);
        EXPECT_FLOAT_EQ(line->fadeOutTime, c.fadeOut);
        EXPECT_EQ(line->color, c.warning ? gameText.warningColor : gameText.infoColor);
        // Read straight from the command rather than polled, so 3.8 is not rounded up to 4.0 here.
        EXPECT_FLOAT_EQ(command.displayTime, c.wait);
    }
}

// The rest of the methods: the god texts, and the numbers past the last
// method, which show nothing and only wait if asked.
TEST_F(TextCommandTest, GodTextsComeAndGoAndUnknownMethodsShowNothing)
{
    Hud& hud = Hud::Instance();
    command.textNumber.SetInt(TWENTY_CHARACTERS);
    command.textMethod.SetInt(CommandDisplayText::METHOD_GOD_TEXT, ScriptParameter::TYPE_ENUMERATION);
    // Replaces the 2.8 s reading time. It is not reset later in the test, so it also sets the wait
    // of the unknown methods at the end.
    command.displayTimeOverride.SetFloat(2.5f);
    // The wait flag has not been set yet, and its default lets the script go on while the text is
    // still showing.
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_STREQ(hud.godText->GetText(), "twenty characters.");
    EXPECT_TRUE(hud.godText->isVisible);
    EXPECT_FLOAT_EQ(hud.godTextTimeToShow, 2.5f);
    command.textMethod.SetInt(CommandDisplayText::METHOD_HIDE_GOD_TEXT, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FALSE(hud.godText->isVisible) << "hidden at once";

    command.textMethod.SetInt(CommandDisplayText::METHOD_PERSISTENT_GOD_TEXT,
                              ScriptParameter::TYPE_ENUMERATION);
    command.waitUntilFinished.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED);
    EXPECT_TRUE(hud.displayPersistentGodText);
    // The ordinary god text was hidden just before, so this would catch the persistent method
    // showing its text there as well.
    EXPECT_FALSE(hud.godText->isVisible) << "the persistent one has its own panel";

    hud.Update(0.1f);
    GameText::Instance().Clear();
    // Known texts go into the context line and the mission text, and the game-text slots have just
    // been emptied. Should an unknown method write to one of these, the checks in the loop would
    // see it.
    hud.DisplayContextActionText("before", 2.0f, false);
    hud.DisplayMissionText("mission", 2.0f);
    for (const int method : {15, 40})
    {
        command.textMethod.SetInt(method, ScriptParameter::TYPE_ENUMERATION);
        command.waitUntilFinished.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
        EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED) << method;
        EXPECT_STREQ(hud.contextMessage->GetText(), "before") << method;
        EXPECT_STREQ(hud.missionText->GetText(), "mission") << method;
        // The mission method opens a mission besides showing its text, so the count is checked as
        // well as the text.
        EXPECT_EQ(PlayerInventory::Instance().GetMissionCount(), 0) << method;
        EXPECT_TRUE(std::all_of(GameText::Instance().slots.begin(), GameText::Instance().slots.end(),
                                [](const GameTextElement& slot) { return slot.IsFree(); }))
            << method;
        command.waitUntilFinished.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
        EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED) << method;
        // With the flag set even an unknown method waits out the override: five polls of 0.5 s are
        // 2.5 s.
        EXPECT_FLOAT_EQ(Wait(command), 2.5f) << method;
    }
}

// A negative override becomes a display time of 0 instead of falling back to the reading time of
// the text, so the first poll ends the wait although waiting was asked for.
TEST_F(TextCommandTest, ANegativeOverrideEndsTheWaitAtTheFirstPoll)
{
    command.textNumber.SetInt(TWENTY_CHARACTERS);
    command.waitUntilFinished.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    command.displayTimeOverride.SetFloat(-1.0f);
    command.Execute();
    EXPECT_EQ(command.displayTime, 0.0f);
    EXPECT_TRUE(command.IsFinished());
    // A positive override on the same command takes effect at the next Execute: three polls of 0.5
    // s are 1.5 s.
    command.displayTimeOverride.SetFloat(1.5f);
    command.Execute();
    EXPECT_FLOAT_EQ(Wait(command), 1.5f);
}

// Walks through the A-button choices 0 to 13 and then tries one value on either side of that
// range.
TEST_F(TextCommandTest, EachAButtonChoiceShowsItsOwnText)
{
    // The index is the choice and the value its text id. The order is not simply ascending: the
    // last choice, 13, uses 1070.
    const int ids[] = {1090, 1100, 1110, 1120, 1130, 1140, 1150, 1160, 1170, 1180, 1190, 1200, 1210, 1070};
    std::string table;
    // Stops before choice 13, whose row 1070 the fixture has already loaded as "No Text".
    for (int choice = 0; choice < 13; ++choice)
        table += std::to_string(ids[choice]) + ";button " + std::to_string(choice) + ";\r\n";
    TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
    Hud& hud = Hud::Instance();
    command.textMethod.SetInt(CommandDisplayText::METHOD_A_BUTTON, ScriptParameter::TYPE_ENUMERATION);
    // A text that exists but must not appear on the button, since this method picks its text by
    // the choice.
    command.textNumber.SetInt(TWENTY_CHARACTERS);
    for (int choice = 0; choice < 14; ++choice)
    {
        command.buttonAText.SetInt(choice, ScriptParameter::TYPE_ENUMERATION);
        command.Execute();
        const std::string expected = choice == 13 ? "No Text" : "button " + std::to_string(choice);
        EXPECT_STREQ(hud.buttonA->GetText(), expected.c_str()) << choice;
    }
    // The loop above ended with choice 13, so "No Text" is what the button already shows. Values
    // outside the range leave it that way.
    for (const int outside : {14, -1})
    {
        command.buttonAText.SetInt(outside, ScriptParameter::TYPE_ENUMERATION);
        command.Execute();
        EXPECT_STREQ(hud.buttonA->GetText(), "No Text") << outside << " shows nothing new";
    }
}

// Validates the same missing text number under two methods: the A-button method accepts it, the
// god text reports it.
TEST_F(TextCommandTest, TheAButtonMethodShowsItsOwnTextAndNeverChecksTheNumber)
{
    command.textMethod.SetInt(CommandDisplayText::METHOD_A_BUTTON, ScriptParameter::TYPE_ENUMERATION);
    command.buttonAText.SetInt(13, ScriptParameter::TYPE_ENUMERATION);
    command.textNumber.SetInt(MISSING_TEXT);
    // Validate takes this by reference; the test looks only at the returned message, where an
    // empty string means no complaint.
    int field = 0;
    EXPECT_STREQ(command.Validate(nullptr, field).c_str(), "");
    command.Execute();
    EXPECT_STREQ(Hud::Instance().buttonA->GetText(), "No Text");
    EXPECT_TRUE(Hud::Instance().buttonA->isVisible);

    // The number is still the missing one, so the error here shows that the empty result above
    // came from the method and not from the number.
    command.textMethod.SetInt(CommandDisplayText::METHOD_GOD_TEXT, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_STREQ(command.Validate(nullptr, field).c_str(), "CL2|Text with that id does not exist");
}

// The command draws from a shuffled deck kept in randomizedComments and builds a new one once it
// is empty. The test runs through one full deck, then looks at the start of the second.
TEST_F(TextCommandTest, CommentsPlayEveryLineOfTheirCategoryOnceBeforeAnyRepeats)
{
    // A fixed seed makes each run of the test draw the same order. The checks sort the lines
    // first, so they do not depend on what that order is.
    Random::Seed(7);
    command.textMethod.SetInt(CommandDisplayText::METHOD_COMMENT, ScriptParameter::TYPE_ENUMERATION);
    command.commentType.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    InnerMonologue& monologue = InnerMonologue::Instance();
    std::vector<int> played;
    for (int run = 0; run < 5; ++run)
    {
        EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED) << "a comment always waits";
        played.push_back(monologue.lineId);
        // The idle lines have 11 characters, so this is 2.1 s; the text number plays no part.
        EXPECT_FLOAT_EQ(command.displayTime, 1.0f + 0.1f * 11.0f) << "its own reading time";
        // Without this the next Execute would find a line playing and draw nothing, and the same
        // id would be noted twice.
        monologue.StopAll();
    }
    std::vector<int> sorted = played;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{800220, 800230, 800240, 800250, 800260}));
    EXPECT_TRUE(command.randomizedComments.empty());
    command.Execute();
    // A new deck of five with one line already drawn leaves four.
    EXPECT_EQ(command.randomizedComments.size(), 4u) << "the sixth run shuffles a new deck";
    EXPECT_TRUE(monologue.IsInnermonologuePlaying());

    const int line = monologue.lineId;
    // Run while a line is playing, the command draws no card and sets no wait: the deck stays at
    // four, the display time is 0 and the first poll finishes.
    command.Execute();
    EXPECT_EQ(monologue.lineId, line) << "nothing over a playing line";
    EXPECT_EQ(command.displayTime, 0.0f);
    EXPECT_EQ(command.randomizedComments.size(), 4u);
    EXPECT_TRUE(command.IsFinished());
}

// A monologue line gets the text's reading time; the script waits while the
// line plays, then 0.2 s more, counted from the poll that found it over.
TEST_F(TextCommandTest, AMonologueLineHoldsTheScriptUntilAFifthOfASecondAfterIt)
{
    InnerMonologue& monologue = InnerMonologue::Instance();
    for (const int method :
         {CommandDisplayText::METHOD_MONOLOGUE, CommandDisplayText::METHOD_MONOLOGUE_REMOTE})
    {
        command.textMethod.SetInt(method, ScriptParameter::TYPE_ENUMERATION);
        command.textNumber.SetInt(TWENTY_CHARACTERS);
        command.waitUntilFinished.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
        EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED) << method;
        EXPECT_EQ(monologue.lineId, TWENTY_CHARACTERS) << method;
        EXPECT_FLOAT_EQ(monologue.lineTimer, 2.8f) << method << ": the reading time of 18 characters";
        // The command keeps only the pause after the line. The reading time went to the
        // monologue's own timer, checked just above.
        EXPECT_FLOAT_EQ(command.displayTime, 0.2f) << method;
        // Two polls of 0.15 s make 0.3 s, more than the 0.2 s pause. Taken while the line plays
        // they must not count, or the command would already be finished at the second one.
        Script::mElapsedTime = 0.15f;
        EXPECT_FALSE(command.IsFinished()) << method;
        EXPECT_FALSE(command.IsFinished()) << method << ": the line still plays";
        monologue.StopAll();
        // The first poll after the stop counts 0.15 s, still under 0.2 s; the second reaches 0.3 s
        // and ends the wait.
        EXPECT_FALSE(command.IsFinished()) << method << ": 0.15 s after the line";
        EXPECT_TRUE(command.IsFinished()) << method << ": 0.3 s after the line";
        Script::mElapsedTime = 0.5f;
    }
}

// A change of category starts a new deck of the new category's lines; the
// camp deck holds the generic lines and its own.
TEST_F(TextCommandTest, AnotherCategoryStartsANewDeckOfItsOwnLines)
{
    Random::Seed(3);
    command.textMethod.SetInt(CommandDisplayText::METHOD_COMMENT, ScriptParameter::TYPE_ENUMERATION);
    InnerMonologue& monologue = InnerMonologue::Instance();
    // The ids of each case are in ascending order because they are compared with a sorted deck. No
    // two neighbouring cases share a category, so each Execute has to start a new deck.
    const struct
    {
        int category;
        std::vector<int> lines;
    } cases[] = {
        {0, {800220, 800230, 800240, 800250, 800260}},
        {2, {201250, 201260, 201270, 201280, 800220, 800230, 800240, 800250, 800260}},
        {3, {190140, 800220, 800230, 800240, 800250, 800260}},
        {4, {211030, 211031, 211032, 211033, 211034}},
        {1, {800270, 800280, 800290, 800300, 800310}},
        {5, {121780, 121790, 121791, 121792, 121793, 121794, 121795}},
    };
    for (const auto& c : cases)
    {
        command.commentType.SetInt(c.category, ScriptParameter::TYPE_ENUMERATION);
        command.Execute();
        // Execute has already drawn one line, so the deck is whole again only with the line now
        // playing added. After category 0 four of its cards are left over; category 2 must still
        // give exactly nine lines, with none of those carried in.
        std::vector<int> deck = command.randomizedComments;
        deck.push_back(monologue.lineId);
        std::sort(deck.begin(), deck.end());
        EXPECT_EQ(deck, c.lines) << c.category;
        EXPECT_EQ(command.lastUsedComments, c.category);
        // A line still playing would stop the next category from starting its deck.
        monologue.StopAll();
    }
}

// The HUD's line shows the text without holding the line for the frame: a
// later request in the same frame still replaces it.
TEST_F(TextCommandTest, TheHudLineShowsTheTextAndLeavesTheLineFreeForTheFrame)
{
    for (const int method :
         {CommandDisplayText::METHOD_HUD_TEXT, CommandDisplayText::METHOD_HUD_TEXT_FADE_AT_ONCE})
    {
        Hud& hud = Hud::Instance();
        // Puts a HUD update between the two methods, so the second does not run in the same frame
        // as the first one's texts.
        hud.Update(0.1f);
        command.textMethod.SetInt(method, ScriptParameter::TYPE_ENUMERATION);
        command.textNumber.SetInt(TWENTY_CHARACTERS);
        command.Execute();
        EXPECT_STREQ(hud.contextMessage->GetText(), "twenty characters.") << method;
        // Asked for without another update in between, so it counts as the same frame.
        hud.DisplayContextActionText("later", 1.0f, false);
        EXPECT_STREQ(hud.contextMessage->GetText(), "later") << method;
    }
}

// A comment speaks from the remote only when it is a camp line in the camp
// category or the ice line in the ice category; generic lines in those
// categories and every other category speak from the console.
TEST_F(TextCommandTest, OnlyCampAndIceLinesInTheirOwnCategoriesSpeakFromTheRemote)
{
    TempFolder disc;
    std::optional<ScopedSoundEngine> sound;
    ASSERT_TRUE(SoundTest::StartTestSoundEngine(disc, sound));
    // Points the shortcut at the folder the voice files are written to below. It is set on a
    // singleton, so it is removed again at the end of the test.
    FileSystem::Instance().SetShortcut("<PP>", "wii");
    const std::vector<int> camp = {201250, 201260, 201270, 201280};
    std::vector<int> voiced = {800220, 800230, 800240, 800250, 800260, 800270,
                               800280, 800290, 800300, 800310, 190140};
    voiced.insert(voiced.end(), camp.begin(), camp.end());
    for (const int id : voiced)
        disc.Write(("wii/Sfx/vo/eng/" + std::to_string(id) + ".dsp").c_str(), std::string(3200, 'v'));
    DVDSetRoot(disc.String().c_str());
    Random::Seed(5);
    command.textMethod.SetInt(CommandDisplayText::METHOD_COMMENT, ScriptParameter::TYPE_ENUMERATION);
    InnerMonologue& monologue = InnerMonologue::Instance();
    // The number of runs equals the size of each deck: nine for camp (4 + 5 generic), six for ice
    // (1 + 5 generic), five each for the others. Every line is thus drawn once, whatever the
    // shuffle.
    const struct
    {
        int category;
        int lines;
    } decks[] = {{2, 9}, {3, 6}, {0, 5}, {1, 5}};
    for (const auto& deck : decks)
    {
        command.commentType.SetInt(deck.category, ScriptParameter::TYPE_ENUMERATION);
        int remote = 0;
        for (int run = 0; run < deck.lines; ++run)
        {
            command.Execute();
            const int id = monologue.lineId;
            const bool expected =
                (deck.category == 2 && std::find(camp.begin(), camp.end(), id) != camp.end()) ||
                (deck.category == 3 && id == 190140);
            // The line must really have a sound, otherwise the remote flag checked next would say
            // nothing about where it speaks.
            ASSERT_NE(monologue.currentHandle, nullptr) << id;
            EXPECT_EQ(monologue.linePlayingOnWiiRemote, expected) << deck.category << ": " << id;
            remote += expected ? 1 : 0;
            monologue.StopAll();
        }
        // Checks that the runs did reach the special lines: all four camp lines, the one ice line,
        // and none in the other categories.
        EXPECT_EQ(remote, deck.category == 2 ? 4 : deck.category == 3 ? 1 : 0) << deck.category;
    }
    FileSystem::Instance().RemoveShortcut("<PP>");
    SoundTest::StopTestSoundEngine(sound);
}

// The wait of a paged text follows the state of the HUD and not the reading time of the text.
TEST_F(TextCommandTest, APagedTextHoldsTheScriptUntilTheHudHasClearedIt)
{
    command.textMethod.SetInt(CommandDisplayText::METHOD_CONTEXT_TEXT, ScriptParameter::TYPE_ENUMERATION);
    command.textNumber.SetInt(TWENTY_CHARACTERS);
    command.waitUntilFinished.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    command.Execute();
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
    // Fifty polls of 0.5 s are 25 s, far past the 2.8 s the text would take to read, and the
    // command still holds.
    for (int poll = 0; poll < 50; ++poll)
        ASSERT_FALSE(command.IsFinished()) << "however long it takes";
    // The display is ended and the HUD updated once before the next poll; the command is expected
    // to be finished only after both.
    Hud::Instance().EndContextTextDisplay();
    Hud::Instance().Update(0.1f);
    EXPECT_TRUE(command.IsFinished());
}

// The mission method has two effects, the text on the HUD and a new entry in the inventory's
// mission list.
TEST_F(TextCommandTest, AMissionTextAlsoOpensTheMission)
{
    command.textMethod.SetInt(CommandDisplayText::METHOD_MISSION_TEXT, ScriptParameter::TYPE_ENUMERATION);
    command.textNumber.SetInt(TWENTY_CHARACTERS);
    command.Execute();
    EXPECT_STREQ(Hud::Instance().missionText->GetText(), "twenty characters.");
    // Stops the test here if the list is empty, since the next lines read entry 0.
    ASSERT_EQ(PlayerInventory::Instance().GetMissionCount(), 1);
    // The mission keeps the id of its text, not the text shown.
    EXPECT_EQ(PlayerInventory::Instance().GetMission(0).textId, TWENTY_CHARACTERS);
    EXPECT_FALSE(PlayerInventory::Instance().GetMission(0).isAchieved);
}

// Follows the pickup screen from Execute to its end. Ending the display marks the player for
// unlocking, and the HUD update after it lets the game run again.
TEST_F(TextCommandTest, ThePickupScreenShowsTheItemsNameAndDescriptionAndPausesTheGame)
{
    CommandDisplayPickItemInfo info;
    // The command gets one id and finds both texts from it: the name at 1460 and the description
    // at 1460 + 10 = 1470.
    info.itemTextId.SetInt(ITEM);
    // Puts a context line on the screen first, so that its disappearance can be seen below.
    Hud::Instance().DisplayContextActionText("before", 2.0f, false);
    EXPECT_EQ(info.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED);
    const HudLegend& panel = *Hud::Instance().pickupText;
    EXPECT_STREQ(panel.titleText.c_str(), "Bell");
    EXPECT_STREQ(panel.GetText(), "A bell to ring.");
    EXPECT_TRUE(panel.isVisible);
    EXPECT_FALSE(Hud::Instance().contextMessage->isVisible) << "the context line goes at once";
    EXPECT_TRUE(GameSettings::Instance().gamePaused);
    EXPECT_TRUE(Hud::Instance().unlockPlayerWhenFinished);
    // Execute holds the script, yet the first poll already lets it go. The command keeps no wait
    // of its own and relies on the paused game to put off that poll.
    EXPECT_TRUE(info.IsFinished()) << "polled only once the game runs again";
    Hud::Instance().EndPickupTextDisplay();
    // Checked before the HUD update: the player is marked as soon as the display ends.
    EXPECT_TRUE(player->shouldUnlock);
    Hud::Instance().Update(0.1f);
    EXPECT_FALSE(GameSettings::Instance().gamePaused);
}

} // namespace
