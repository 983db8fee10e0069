// The sound effect and voice commands: events played a drawn number of
// times where the script says, names read as ids, preloads, placed sound
// elements steered, the player's footstep overrides and inner monologue
// lines a script can wait on.
#include "Game/Player/InnerMonologue.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Script/Script.h"
#include "Game/Script/ScriptCommands/SoundEffectCommands.h"
#include "Library/CommonSettings.h"
#include "Library/GameElements/SoundElement.h"
#include "Library/Math/Random.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Sound/MusicFixture.h"

#include <memory>
#include <string>

namespace SoundTest
{
namespace
{

const char* const SFX_SHOT = "ZAV_01/Sfx/World/shot";
const char* const SFX_LINEAR = "ZAV_01/Sfx/World/linear";

// Counted at namespace scope because the observer is a free function that receives nothing but the
// line; a test sets it to zero before installing the observer.
int g_sfxShotStarts = 0;
// The whole line must match, so other events and other messages about the same event are not
// counted.
void CountSfxShotStarts(const char* line)
{
    if (std::string(line) == "sound event ZAV_01/Sfx/World/shot started")
        ++g_sfxShotStarts;
}

class SoundEffectCommandTest : public MusicEngineTest
{
protected:
    // The observer and the log flag live outside the fixture and would otherwise stay set for
    // later tests.
    void TearDown() override
    {
        SoundKitHost::SetObserver(nullptr);
        CommonSettings::Instance().logSoundEvents = false;
        MusicEngineTest::TearDown();
    }
    // Sets just the event and the two count bounds; position, preload and the rest keep the
    // command's defaults until a test changes them.
    static CommandPlaySfx Play(int id, int low, int high)
    {
        CommandPlaySfx command;
        command.soundId.SetInt(id);
        command.minLoopCount.SetInt(low);
        command.maxLoopCount.SetInt(high);
        return command;
    }
    // Executes with the owner as the active element and no script. The pop keeps the static stacks
    // balanced, so the next run does not see this owner.
    static ScriptCommand::CommandResult RunAs(ScriptCommand& command, GameElement* owner)
    {
        Script::PushActive(nullptr, owner);
        const ScriptCommand::CommandResult result = command.Execute();
        Script::PopActive();
        return result;
    }
    // The one live kit instance of an event.
    static const SoundKitInstance* Only(const std::vector<SoundKitInstance>& all, const char* path)
    {
        // The last match wins and no match gives null. The pointer leads into the passed vector,
        // which is why callers keep the list in a local variable while they use the result.
        const SoundKitInstance* found = nullptr;
        for (const SoundKitInstance& instance : all)
            if (instance.path == path)
                found = &instance;
        return found;
    }
};

TEST_F(SoundEffectCommandTest, LoopCountsAreDrawnFromMinToMaxAndOtherwiseRepeatUntilStopped)
{
    // Each row has at least one bound that is zero or negative, and one such bound is enough for
    // -1, the endless count.
    const struct
    {
        int low;
        int high;
    } endless[] = {{0, 5}, {3, 0}, {-2, 4}};
    for (const auto& c : endless)
        EXPECT_EQ(Play(SHOT_ID, c.low, c.high).DrawLoopCount(), -1) << c.low << ".." << c.high;
    bool seen[5] = {};
    for (int seed = 1; seed <= 40; ++seed)
    {
        Random::Seed(seed);
        const int drawn = Play(SHOT_ID, 2, 4).DrawLoopCount();
        // These are ASSERTs because the value indexes the array of five next; a draw outside 2 to
        // 4 ends the test before the write.
        ASSERT_GE(drawn, 2);
        ASSERT_LE(drawn, 4);
        seen[drawn] = true;
        // The same seed replays the same number, and 3 is the size of the range, 4 - 2 + 1. If the
        // generator gives 7, both sides are 2 + 7 % 3 = 3. A draw that used up another number
        // first would break the match.
        Random::Seed(seed);
        EXPECT_EQ(drawn, 2 + Random::Int() % 3) << "one draw of the shared generator";
    }
    EXPECT_TRUE(seen[2] && seen[3] && seen[4]);

    // The drawn count is how often the event plays.
    Random::Seed(11);
    const int expected = Play(SHOT_ID, 2, 4).DrawLoopCount();
    // Seeded again so that Execute draws the count that was just taken as expected.
    Random::Seed(11);
    CommandPlaySfx command = Play(SHOT_ID, 2, 4);
    g_sfxShotStarts = 0;
    // Installed before Execute so that the first start is counted too.
    SoundKitHost::SetObserver(CountSfxShotStarts);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    // Has to be long enough for four plays, the most the range allows, or the count falls short.
    Frames(60);
    EXPECT_EQ(g_sfxShotStarts, expected);
    EXPECT_EQ(Sounding(SFX_SHOT), 0) << "done after its last time";
}

TEST_F(SoundEffectCommandTest, AnEventPlaysAtTheListenerTheScriptsElementOrTheChosenElement)
{
    TriggerTest::Walker owner("Owner", Vector3(4, 0, 0));
    TriggerTest::Walker target("Target", Vector3(0, 0, 9));
    engine.SetListenerPosition(Vector3(1, 2, 3));
    CommandPlaySfx command = Play(LINEAR_ID, 1, 1);
    command.playAtListenerPosition.SetBool(true);
    RunAs(command, &owner);
    // Moved after the start: a position taken once at (1, 2, 3) would fail the checks for -5 and
    // 2.
    engine.SetListenerPosition(Vector3(-5, 0, 2));
    Frames(3);
    const std::vector<SoundKitInstance> following = SoundKitHost::Instances();
    const SoundKitInstance* heard = Only(following, SFX_LINEAR);
    ASSERT_NE(heard, nullptr);
    EXPECT_FLOAT_EQ(heard->position.x, -5.0f) << "it follows the listener";
    EXPECT_FLOAT_EQ(heard->position.z, 2.0f);

    // The same parameter carries either the listener flag or an element. Left alone it places the
    // event at the owner, (4, 0, 0); with an element set, at the target, (0, 0, 9).
    const struct
    {
        bool useTarget;
        Vector3 expected;
    } placed[] = {{false, Vector3(4, 0, 0)}, {true, Vector3(0, 0, 9)}};
    for (const auto& c : placed)
    {
        CommandPlaySfx at = Play(SHOT_ID, 1, 1);
        if (c.useTarget)
            at.playAtListenerPosition.SetGameElement(&target);
        RunAs(at, &owner);
        // The owner leaves before the position is read, so an event that followed it would show x
        // = 7 in the first row.
        owner.SetPosition(Vector3(7, 7, 7));
        Frames(2);
        const std::vector<SoundKitInstance> all = SoundKitHost::Instances();
        const SoundKitInstance* shot = Only(all, SFX_SHOT);
        ASSERT_NE(shot, nullptr);
        EXPECT_FLOAT_EQ(shot->position.x, c.expected.x) << "where it was when the command ran";
        EXPECT_FLOAT_EQ(shot->position.z, c.expected.z);
        // Puts the owner back for the next row and gives the shot time to end. The final count of
        // two holds only if both earlier shots are gone by then.
        owner.SetPosition(Vector3(4, 0, 0));
        Frames(15);
    }
    // Two runs, two independent events.
    CommandPlaySfx twice = Play(SHOT_ID, 1, 1);
    RunAs(twice, &owner);
    RunAs(twice, &owner);
    Frames(2);
    EXPECT_EQ(Live(SFX_SHOT), 2);
}

TEST_F(SoundEffectCommandTest, NamesReadBecomeIdsAndTheLogReportsThemAsRead)
{
    // Must be on before the commands are read, since the expected line is logged during reading.
    CommonSettings::Instance().logSoundEvents = true;
    TriggerTest::Walker owner("Owner");
    // A name the engine knows becomes its id; one it cannot resolve becomes -1, yet the log still
    // shows the name as it was written.
    const struct
    {
        const char* name;
        int id;
    } cases[] = {{SFX_SHOT, SHOT_ID}, {"ZAV_01/Sfx/World/no_such_event", -1}, {"none", -1}, {"", -1}};
    for (const auto& c : cases)
    {
        // Emptied for each row, so the size of one below counts this row alone and also shows that
        // writing the command logs nothing.
        engine.soundLogLines.clear();
        CommandPlaySfx written;
        written.soundId.SetString(c.name, ScriptParameter::TYPE_DYNAMICENUMERATION);
        written.loadOnInit.SetBool(true);
        CommandPlaySfx read;
        // The element must be active during the read because its name goes into the log line.
        Script::PushActive(nullptr, &owner);
        ReadSettings(read, "C", WriteSettings(written, "C"));
        Script::PopActive();
        EXPECT_EQ(read.soundId.GetType(), ScriptParameter::TYPE_INT) << c.name;
        EXPECT_EQ(read.soundId.GetInt(), c.id) << c.name;
        ASSERT_EQ(engine.soundLogLines.size(), 1u);
        EXPECT_EQ(engine.soundLogLines[0],
                  String::Create(">>>>> Creating CommandPlaySfx: %s  (Owner)  - loadOnInit\n", c.name));

        CommandPreloadSfx preloadWritten;
        preloadWritten.soundId.SetString(c.name, ScriptParameter::TYPE_DYNAMICENUMERATION);
        CommandPreloadSfx preloadRead;
        ReadSettings(preloadRead, "C", WriteSettings(preloadWritten, "C"));
        EXPECT_EQ(preloadRead.soundId.GetInt(), c.id) << c.name;
    }

    // The action is left at its default, which loads the event; the same command is then switched
    // to release and empties the list.
    CommandPreloadSfx preload;
    preload.soundId.SetInt(SHOT_ID);
    EXPECT_EQ(preload.Execute(), ScriptCommand::COMMAND_FINISHED);
    ASSERT_EQ(engine.preloadedSoundEvents.size(), 1u);
    EXPECT_EQ(engine.preloadedSoundEvents[0].first, SHOT_ID);
    preload.action.SetInt(CommandPreloadSfx::ACTION_RELEASE, ScriptParameter::TYPE_ENUMERATION);
    preload.Execute();
    EXPECT_TRUE(engine.preloadedSoundEvents.empty());
}

// Follows one preload through its life: taken on reading, unchanged by a second read or by a copy,
// and given up when the command plays. The false row runs the same steps and expects an empty list
// throughout.
TEST_F(SoundEffectCommandTest, LoadOnInitPreloadsTheEventFromReadingOnAndPlaysAsBefore)
{
    for (const bool load : {true, false})
    {
        CommandPlaySfx written;
        written.soundId.SetString(SFX_SHOT, ScriptParameter::TYPE_DYNAMICENUMERATION);
        written.loadOnInit.SetBool(load);
        // Held by pointer so that the command can be destroyed before the test ends.
        auto read = std::make_unique<CommandPlaySfx>();
        ReadSettings(*read, "C", WriteSettings(written, "C"));
        ASSERT_EQ(engine.preloadedSoundEvents.size(), load ? 1u : 0u) << "loaded ahead: " << load;
        if (load)
        {
            EXPECT_EQ(engine.preloadedSoundEvents[0].first, SHOT_ID);
        }
        ReadSettings(*read, "C", WriteSettings(written, "C"));
        EXPECT_EQ(engine.preloadedSoundEvents.size(), load ? 1u : 0u) << "read again, still one";
        // Destroying the copy must not release the preload that the original still holds.
        std::unique_ptr<ScriptCommand> copy(read->Copy());
        copy.reset();
        EXPECT_EQ(engine.preloadedSoundEvents.size(), load ? 1u : 0u) << "a copy holds none of its own";
        if (load)
        {
            // Kept until the command goes, when it never played.
            auto unplayed = std::make_unique<CommandPlaySfx>();
            // Two commands now want the same event, but the list keeps one entry per id. This
            // second command goes at the end of the block without having played.
            ReadSettings(*unplayed, "C", WriteSettings(written, "C"));
            EXPECT_EQ(engine.preloadedSoundEvents.size(), 1u) << "the id is preloaded once";
        }
        read->Execute();
        Frames(2);
        EXPECT_EQ(Sounding(SFX_SHOT), 1) << "it plays as before";
        EXPECT_TRUE(engine.preloadedSoundEvents.empty()) << "the play took the preloaded event over";
        // The command goes while its event still sounds; after thirty more frames no instance may
        // be left.
        read.reset();
        Frames(30);
        EXPECT_EQ(Live(SFX_SHOT), 0);
    }
}

TEST_F(SoundEffectCommandTest, SoundElementsStartWithTheTruncatedCountAndFadeOverOneSecond)
{
    SoundElement2D element;
    element.SetName("Chimes");
    TriggerTest::Walker other("Other");
    // The fraction is cut off, so 2.9 gives 2 and 3.0 gives 3. The value 1.0 is the exception: it
    // leaves the element's own count of 5 alone.
    const struct
    {
        float times;
        int loops;
    } cases[] = {{3.0f, 3}, {1.0f, 5}, {2.9f, 2}};
    for (const auto& c : cases)
    {
        // The element is shared by all rows, so its count and flag are set back; otherwise the 1.0
        // row would find the 3 left by the row before.
        element.SetLoopCount(5, 5);
        element.shouldPlay = false;
        CommandControlSoundElement start;
        // The walker is no sound element. Execute passes over it and still starts the other one.
        start.soundElement.SetGameElements({&other, &element});
        start.timesPlayed.SetFloat(c.times);
        EXPECT_EQ(start.Execute(), ScriptCommand::COMMAND_FINISHED);
        EXPECT_EQ(element.minLoopCount, c.loops) << c.times;
        EXPECT_EQ(element.maxLoopCount, c.loops) << c.times;
        EXPECT_TRUE(element.shouldPlay);
        EXPECT_FLOAT_EQ(element.fadeTime, 0.0f) << "started without a fade-in";
    }
    int field = 0;
    // The same mixed selection that Execute has just coped with is refused by Validate.
    CommandControlSoundElement mixed;
    mixed.soundElement.SetGameElements({&other, &element});
    EXPECT_EQ(mixed.Validate(nullptr, field), String("CL1|selected game elements are not all SoundElements"));

    // The fade time is not stored: a read command fades over 1.0 s whatever its text says.
    CommandControlSoundElement written;
    // The element is still set to play from the last row, so the false below comes from this
    // fade-out. The written 7.0 must not reach it.
    written.action.SetInt(CommandControlSoundElement::ACTION_FADE_OUT, ScriptParameter::TYPE_ENUMERATION);
    written.fadeTime.SetFloat(7.0f);
    CommandControlSoundElement read;
    ReadSettings(read, "C", WriteSettings(written, "C"));
    read.soundElement.SetGameElement(&element);
    read.Execute();
    EXPECT_FALSE(element.shouldPlay);
    EXPECT_FLOAT_EQ(element.fadeTime, 1.0f);
}

// Adds nothing to PlayerTest; it gives the footstep test a suite name of its own.
class FootstepCommandTest : public PlayerTest
{
};

TEST_F(FootstepCommandTest, AnOverrideForDeepSnowWalkingLeavesRunningAndOtherGrounds)
{
    PlayerSoundController* sound = player->soundController;
    ASSERT_NE(sound, nullptr);
    // Copied into strings, so the comparison after the override is by text and does not depend on
    // what the returned pointer shows later.
    const std::string runningBefore = sound->FootstepEventName(GameSettings::GROUND_SNOW_DEEP, true);
    const std::string stoneBefore = sound->FootstepEventName(GameSettings::GROUND_STONE, false);
    // An override belongs to a pair of ground and running flag. This one covers deep snow while
    // walking, and the two names saved above differ from it in one part or both.
    CommandSetFootstepSound command;
    command.groundType.SetInt(GameSettings::GROUND_SNOW_DEEP, ScriptParameter::TYPE_ENUMERATION);
    command.running.SetBool(false);
    command.footstepName.SetString("ZAV_01/Sfx/footsteps/snow/crunch", ScriptParameter::TYPE_DYNAMICENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_STREQ(sound->FootstepEventName(GameSettings::GROUND_SNOW_DEEP, false), "ZAV_01/Sfx/footsteps/snow/crunch");
    EXPECT_EQ(sound->FootstepEventName(GameSettings::GROUND_SNOW_DEEP, true), runningBefore);
    EXPECT_EQ(sound->FootstepEventName(GameSettings::GROUND_STONE, false), stoneBefore);

    // Ground and running flag stay as they were, so this takes back the override just made. The
    // check asks only that the special name is gone, not which name replaces it.
    command.setToSpecial.SetInt(CommandSetFootstepSound::SET_TO_DEFAULT, ScriptParameter::TYPE_ENUMERATION);
    command.Execute();
    EXPECT_STRNE(sound->FootstepEventName(GameSettings::GROUND_SNOW_DEEP, false), "ZAV_01/Sfx/footsteps/snow/crunch");
    // A ground outside the list changes nothing.
    command.setToSpecial.SetInt(CommandSetFootstepSound::SET_TO_SPECIAL, ScriptParameter::TYPE_ENUMERATION);
    command.groundType.SetInt(GameSettings::GROUND_COUNT, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
}

class MonologueCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes entries 1 to 17, one more than the queue of 16 holds, so the overflow test has a
        // valid id for its last line.
        for (int id = 1; id <= InnerMonologue::QUEUE_SIZE + 1; ++id)
        {
            InnerMonologue::Entry entry;
            entry.entryId = id;
            monologue.entries.push_back(entry);
        }
    }
    // The monologue is a single shared instance that outlives the fixture, hence the Exit after
    // each test.
    void TearDown() override { monologue.Exit(); }
    // The wait choice is stored as an enumeration value, 1 or 0, while the other option is a plain
    // flag.
    static CommandInnerMonologue Line(int id, bool wait, bool onlyIfNone)
    {
        CommandInnerMonologue command;
        command.monologueNumber.SetInt(id);
        command.waitUntilFinished.SetInt(wait ? 1 : 0, ScriptParameter::TYPE_ENUMERATION);
        command.onlyPlayIfNonePlaying.SetBool(onlyIfNone);
        return command;
    }

    InnerMonologue& monologue = InnerMonologue::Instance();
};

TEST_F(MonologueCommandTest, OnlyIfNonePlayingFinishesAtOnceWhileALinePlaysAndQueuesNothing)
{
    // Set by hand to act as a line on display, so no entry has to be played first. The command
    // asks to wait as well, but the busy check comes first and it finishes without queueing.
    monologue.displaySingleLine = true;
    CommandInnerMonologue command = Line(3, true, true);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(monologue.queueCount, 0);
    // With the display free the same command queues its line and now waits, so IsFinished stays
    // false while the line is in the queue.
    monologue.displaySingleLine = false;
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED);
    EXPECT_EQ(monologue.queueCount, 1);
    EXPECT_FALSE(command.IsFinished());
    EXPECT_FLOAT_EQ(monologue.volumeDucked, 0.5f);
}

TEST_F(MonologueCommandTest, TheSeventeenthQueuedDropsTheOldestAndItsWaitingCommandStops)
{
    CommandInnerMonologue first = Line(1, true, false);
    ASSERT_EQ(first.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED);
    for (int id = 2; id <= InnerMonologue::QUEUE_SIZE; ++id)
    {
        CommandInnerMonologue next = Line(id, false, false);
        EXPECT_EQ(next.Execute(), ScriptCommand::COMMAND_FINISHED);
    }
    EXPECT_FALSE(first.IsFinished()) << "16 wait, the first among them";
    CommandInnerMonologue last = Line(InnerMonologue::QUEUE_SIZE + 1, false, false);
    last.Execute();
    EXPECT_EQ(monologue.queueCount, InnerMonologue::QUEUE_SIZE);
    EXPECT_TRUE(first.IsFinished()) << "dropped from the queue";
}

TEST_F(MonologueCommandTest, AnUnknownEntryFailsAndDoesNotValidate)
{
    // The entries end at 17, so 99 does not exist. Although the command asks to wait, it fails at
    // once and leaves the queue empty.
    CommandInnerMonologue command = Line(99, true, false);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FAILED);
    EXPECT_EQ(monologue.queueCount, 0);
    int field = 0;
    EXPECT_EQ(command.Validate(nullptr, field), String("CL1|Inner-Monologue with that id does not exist"));
    // Entry 2 was made in SetUp, so the same command now validates, which an empty message
    // signals.
    command.monologueNumber.SetInt(2);
    EXPECT_TRUE(command.Validate(nullptr, field).IsEmpty());
}

} // namespace
} // namespace SoundTest
