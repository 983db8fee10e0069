// The inner monologue on a test disc: entries from lines files, queued and
// played line by line with voice streams the sound kit plays for their
// length, single lines, ducking and the reports of streams gone wrong.
#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Player/InnerMonologue.h"
#include "Library/CommonSettings.h"
#include "Library/File/FileSystem.h"
#include "Library/Sound/SoundHandle.h"
#include "Library/Text/TextManager.h"
#include "Library/Xml/XmlNode.h"
#include "Library/Xml/XmlParser.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Library/Sound/SoundFixture.h"
#include "tests/Support/ReportCapture.h"

#include <memory>
#include <string>

namespace SoundTest
{
namespace
{

// Two lines of entry 7, one of entry 8, entry 9 twice (the second wins).
const char* const LINES = "<InnerMonologueEntries>"
                          "<e id=\"7\"><l textId=\"100\" lifeTime=\"2\"/><l textId=\"101\" lifeTime=\"1\"/></e>"
                          "<e id=\"8\" onWiiRemote=\"true\"><l textId=\"102\" lifeTime=\"1\"/></e>"
                          "<e id=\"9\"><l textId=\"100\" lifeTime=\"1\"/></e>"
                          "<e id=\"9\"><l textId=\"101\" lifeTime=\"1\"/><l textId=\"102\" lifeTime=\"1\"/></e>"
                          "</InnerMonologueEntries>";

// The monologue, text table, HUD and settings used here are singletons that outlive a test, so
// SetUp builds their state anew and TearDown takes it down again. Tests move time with Step and
// read the outcome from the monologue's own fields, from Shown and from the engine's voice volume
// factor.
class InnerMonologueTest : public SoundEngineTest
{
protected:
    // With the PP shortcut set to wii, the monologue's path for text 100 leads to the file that
    // Voice(100, ...) puts on the disc. Subtitles are switched on because without them Shown stays
    // empty.
    void SetUp() override
    {
        SoundEngineTest::SetUp();
        FileSystem::Instance().SetShortcut("<PP>", "wii");
        // A row is the id, the text and a line break, with semicolons between. The ids 100 to 102
        // are the textId values that LINES refers to.
        const std::string table = "100;First thought;\r\n101;Second thought;\r\n102;Third;\r\n";
        TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
        GameSettings::Instance().SetSubtitles(true);
        Load(LINES);
        Hud::Instance().Init();
    }
    // Playback is stopped before the entries it may point to are dropped. volumeDucked and the
    // language are put back by hand, since tests change them and the next test would inherit them.
    void TearDown() override
    {
        monologue.StopAll();
        monologue.Exit();
        monologue.volumeDucked = 1.0f;
        TextManager::Instance().Exit();
        Hud::Instance().Exit();
        CommonSettings::Instance().SetLanguage(CommonSettings::LANGUAGE_ENGLISH);
        FileSystem::Instance().RemoveShortcut("<PP>");
        SoundEngineTest::TearDown();
    }
    // Exit comes first so that a load starts from an empty monologue and not on top of what SetUp
    // loaded. The file name opens nothing here: the text comes from the buffer, and the name turns
    // up in the error reports.
    bool Load(const char* text)
    {
        monologue.Exit();
        XmlParser parser;
        // The tree is freed when this function returns, while the tests go on reading the entries,
        // so the loader may not keep pointers into it.
        std::unique_ptr<XmlNode> root(parser.ParseBuffer(text, static_cast<int>(std::strlen(text))));
        return monologue.LoadEntries(root.get(), "voice_ENUK.xml");
    }
    // A voice of that many seconds.
    void Voice(int textId, float seconds)
    {
        // The size grows with the length: 5 s gives 160000, half a second 16000.
        AddDiscFile(("wii/Sfx/vo/eng/" + std::to_string(textId) + ".dsp").c_str(),
                    static_cast<size_t>(seconds * 32000.0f));
    }
    // One frame of the HUD, the engine and the monologue: a line asked for
    // in the frame before is gone unless it is asked for again.
    void Step(float dt = 0.1f)
    {
        // The order matters: the HUD drops the request of the frame before, and the monologue,
        // coming last, asks again. With the monologue first, its request would be gone before
        // Shown could see it.
        Hud::Instance().Update(dt);
        Frame(dt);
        monologue.Update(dt);
    }
    // The HUD's context line asked for in this frame, else empty.
    std::string Shown() const
    {
        const Hud& hud = Hud::Instance();
        return hud.contextMessageCalled ? hud.contextMessage->GetText() : "";
    }

    InnerMonologue& monologue = InnerMonologue::Instance();
};

TEST_F(InnerMonologueTest, OnlyTheNamedRootLoadsAndLinesWithoutAttributesAreLeftOut)
{
    ScopedReportCapture reports;
    EXPECT_FALSE(Load("<Entries><e id=\"1\"><l textId=\"5\" lifeTime=\"1\"/></e></Entries>"));
    EXPECT_TRUE(monologue.entries.empty());
    EXPECT_FALSE(monologue.HasEntry(1));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "voice_ENUK.xml"));

    reports.Clear();
    // Attributes decide here, not element names: an entry called a and a line called c are taken.
    // The first line lacks its textId, and the -1 of the second counts as a missing time, so text
    // 5 is the one line left.
    EXPECT_TRUE(Load("<InnerMonologueEntries><a id=\"3\"><l lifeTime=\"1\"/><b textId=\"4\" lifeTime=\"-1\"/>"
                     "<c textId=\"5\" lifeTime=\"1.5\"/></a><x><l textId=\"1\" lifeTime=\"1\"/></x>"
                     "</InnerMonologueEntries>"));
    ASSERT_EQ(monologue.entries.size(), 1u); // the entry without "id" is left out
    EXPECT_TRUE(monologue.HasEntry(3));
    ASSERT_EQ(monologue.entries[0].lines.size(), 1u);
    EXPECT_EQ(monologue.entries[0].lines[0].textId, 5);
    EXPECT_FLOAT_EQ(monologue.entries[0].lines[0].lifeTime, 1.5f);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "missing attributes for line"));

    // A huge or unreadable time is damage: the line goes, named with its file.
    for (const char* time : {"4294967295", "1e30", "3600.5"})
    {
        reports.Clear();
        const std::string text = std::string("<InnerMonologueEntries><a id=\"3\"><l textId=\"4\" lifeTime=\"") +
                                 time + "\"/><l textId=\"5\" lifeTime=\"3600\"/></a></InnerMonologueEntries>";
        EXPECT_TRUE(Load(text.c_str()));
        ASSERT_EQ(monologue.entries.size(), 1u) << time;
        ASSERT_EQ(monologue.entries[0].lines.size(), 1u) << time;
        EXPECT_EQ(monologue.entries[0].lines[0].textId, 5) << time;
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "voice_ENUK.xml: entry 3, line 4: lifeTime")) << time;
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "is not a time a line can last; the line is left out")) << time;
    }
}

TEST_F(InnerMonologueTest, TheLanguageNamesTheLinesFileAndItalianSpeaksEnglish)
{
    CommonSettings& common = CommonSettings::Instance();
    // TearDown resets the language but not the region, so the test keeps the old region and puts
    // it back itself.
    const CommonSettings::Region region = common.region;
    common.region = CommonSettings::REGION_UNITED_KINGDOM;
    EXPECT_EQ(std::string(InnerMonologue::GetLinesPath().c_str()), "<CP>/InnerMonologue/voice_ENUK.xml");
    common.region = CommonSettings::REGION_AMERICA;
    EXPECT_EQ(std::string(InnerMonologue::GetLinesPath().c_str()), "<CP>/InnerMonologue/voice_ENUS.xml");
    common.region = region;
    EXPECT_EQ(std::string(InnerMonologue::GetAudioPath(95000).c_str()), "<PP>/Sfx/vo/eng/95000.dsp");
    common.SetLanguage(CommonSettings::LANGUAGE_ITALIAN);
    EXPECT_EQ(std::string(InnerMonologue::GetLinesPath().c_str()), "<CP>/InnerMonologue/voice_IT.xml");
    // Italian has its own lines file but uses the English voice folder, so text and voice are
    // chosen separately.
    EXPECT_EQ(std::string(InnerMonologue::GetAudioPath(95000).c_str()), "<PP>/Sfx/vo/eng/95000.dsp");
    common.SetLanguage(CommonSettings::LANGUAGE_GERMAN);
    EXPECT_EQ(std::string(InnerMonologue::GetAudioPath(12).c_str()), "<PP>/Sfx/vo/ger/12.dsp");
}

TEST_F(InnerMonologueTest, TheQueueKeepsTheNewestSixteen)
{
    // The step moves entry 7 out of the queue and makes it the current entry, so the calls that
    // follow fill an empty queue.
    monologue.PlayEntry(7, false, 0.5f);
    Step();
    ASSERT_NE(monologue.currentEntry, nullptr);
    // The first call queues entry 8, the other sixteen queue entry 9. The seventeenth call finds
    // sixteen waiting and pushes out the oldest, which is 8.
    for (int i = 0; i < 17; ++i)
        monologue.PlayEntry(i == 0 ? 8 : 9, false, 0.5f);
    EXPECT_EQ(monologue.queueCount, 16);
    EXPECT_FALSE(monologue.IsEntryPlaying(8)); // the first queued went
    // IsEntryPlaying answers for waiting entries too: 9 is only queued, while 7 is the current
    // one.
    EXPECT_TRUE(monologue.IsEntryPlaying(9));
    EXPECT_TRUE(monologue.IsEntryPlaying(7));
    // The last of the file's entries 9 is queued.
    EXPECT_EQ(monologue.nextEntries[monologue.queueRead]->lines.size(), 2u);

    // An id without an entry leaves the queue alone, yet its ducking volume is still taken over.
    monologue.PlayEntry(12345, false, 0.3f);
    EXPECT_EQ(monologue.queueCount, 16);
    EXPECT_FLOAT_EQ(monologue.volumeDucked, 0.3f);
}

TEST_F(InnerMonologueTest, ALateVoiceHoldsItsLineAndTheEntryEndsHalfASecondAfterIt)
{
    // The voice is longer than the line's 2 s. In an entry the line's timer decides when the next
    // line comes, so 5 s of voice don't hold it back.
    Voice(100, 5.0f);
    SoundKitHost::SetLoadUpdates(10); // the voice starts a second late
    monologue.PlayEntry(7, false, 0.5f);
    Step();
    EXPECT_EQ(monologue.lineId, 100);
    EXPECT_TRUE(monologue.audioDucked);
    EXPECT_FLOAT_EQ(engine.voMasterVolumeFactor.GetRequestedValue(), 0.5f);
    float shown = 0.0f;
    float hidden = 0.0f;
    while (monologue.lineId == 100 && shown + hidden < 10.0f)
    {
        Step();
        if (monologue.lineId != 100)
            break;
        (Shown() == "<center>First thought</center>" ? shown : hidden) += 0.1f;
    }
    EXPECT_NEAR(shown + hidden, 3.25f, 0.15f); // a second waiting, then 2 s, then the gap
    // The text is hidden for the gap alone, about a quarter second, so it was already on screen
    // during the second spent waiting for the voice.
    EXPECT_NEAR(hidden, 0.25f, 0.15f);
    EXPECT_EQ(monologue.lineId, 101); // no voice of its own: its timer runs at once
    float second = 0.0f; // the line started in the last step
    // Entry 7 has two lines, so currentLine 2 means the last one is over: 1 s of life plus the
    // 0.25 s gap.
    while (monologue.currentLine < 2 && second < 5.0f)
    {
        Step();
        second += 0.1f;
    }
    EXPECT_NEAR(second, 1.25f, 0.1f);
    EXPECT_NE(monologue.currentEntry, nullptr); // the pause after the last line
    float pause = 0.0f;
    while (monologue.currentEntry != nullptr && pause < 5.0f)
    {
        Step();
        pause += 0.1f;
    }
    EXPECT_NEAR(pause, 0.5f, 0.11f);
    EXPECT_FALSE(monologue.IsInnermonologuePlaying());
    // The ducking is lifted in the update after the one that ended the entry, hence one more step.
    // The volume asked for is 1 at once, and the fade towards it takes half a second.
    Step();
    EXPECT_FALSE(monologue.audioDucked);
    EXPECT_FLOAT_EQ(engine.voMasterVolumeFactor.GetRequestedValue(), 1.0f);
    EXPECT_NEAR(FadeSeconds(engine.voMasterVolumeFactor), 0.5f, 0.11f);
}

TEST_F(InnerMonologueTest, WithoutSubtitlesTheVoiceAndTimersRunButNoTextShows)
{
    GameSettings::Instance().SetSubtitles(false);
    Voice(100, 0.5f);
    monologue.PlayEntry(7, false, 0.5f);
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_TRUE(Shown().empty());
    EXPECT_NE(monologue.currentHandle, nullptr);
    EXPECT_TRUE(monologue.isAudioPlaying);
    // The timer starts at the line's 2 s plus the 0.25 s gap, so a value below 2.25 shows that it
    // runs without subtitles.
    EXPECT_LT(monologue.lineTimer, 2.25f);
}

TEST_F(InnerMonologueTest, ASingleLineInterruptsTheEntryAndEmptiesTheQueue)
{
    Voice(100, 5.0f);
    Voice(102, 1.0f);
    monologue.PlayEntry(7, false, 0.5f);
    monologue.PlayEntry(8, false, 0.5f);
    Step();
    Step();
    ASSERT_TRUE(monologue.currentHandle && monologue.currentHandle->IsPlaying());
    ScopedReportCapture reports;
    monologue.DisplaySingleLine(102, 0.5f, false, 0.25f);
    // The number in the report is the text id of the line cut off, 100, and not the entry's id 7.
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "IM entry 100 interrupted"));
    EXPECT_EQ(monologue.currentEntry, nullptr);
    EXPECT_EQ(monologue.queueCount, 0);
    EXPECT_TRUE(monologue.displaySingleLine);
    EXPECT_FLOAT_EQ(engine.voMasterVolumeFactor.GetRequestedValue(), 0.25f);
    Step();
    EXPECT_EQ(Shown(), "<center>Third</center>");
    // The line stays while its voice plays, past its own time.
    for (int i = 0; i < 8; ++i)
        Step();
    // Nine steps are 0.9 s, past the line's 0.5 s but within the 1 s voice. Six more reach 1.5 s,
    // when the voice has ended and the line goes with it.
    EXPECT_TRUE(monologue.displaySingleLine);
    for (int i = 0; i < 6; ++i)
        Step();
    EXPECT_FALSE(monologue.displaySingleLine);
    EXPECT_EQ(monologue.currentHandle, nullptr);
}

TEST_F(InnerMonologueTest, StreamsThatNeverStartAreGivenUpAfterTenSeconds)
{
    Voice(102, 1.0f);
    SoundKitHost::SetLoadUpdates(1000);
    ScopedReportCapture reports;
    monologue.DisplaySingleLine(102, 1.0f, false, 0.5f);
    // Loading would take 1000 updates, or 100 s. After 99 steps, 9.9 s, the stream is still waited
    // for, and the hundredth step reaches the ten seconds and drops it.
    for (int i = 0; i < 99; ++i)
        Step();
    EXPECT_NE(monologue.currentHandle, nullptr);
    EXPECT_FLOAT_EQ(monologue.lineTimer, 1.0f); // waiting for the voice
    Step();
    EXPECT_EQ(monologue.currentHandle, nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "vo couldnt be started 102"));
    // The line's own second starts once the voice is given up, so it is still shown for that time;
    // eleven steps cover it.
    for (int i = 0; i < 11; ++i)
        Step();
    EXPECT_FALSE(monologue.displaySingleLine);

    // An entry's line is given up without the report.
    reports.Clear();
    monologue.PlayEntry(8, false, 0.5f);
    for (int i = 0; i < 105; ++i)
        Step();
    EXPECT_FALSE(reports.Contains(ReportLevel::Error, "vo couldnt be started"));
    EXPECT_EQ(monologue.currentHandle, nullptr);
}

TEST_F(InnerMonologueTest, ReadingSaveDataStopsEverything)
{
    Voice(100, 5.0f);
    monologue.PlayEntry(7, false, 0.5f);
    monologue.PlayEntry(8, false, 0.5f);
    Step();
    monologue.DisplaySingleLine(String("Note"), 3.0f, false, 1.0f);
    EXPECT_EQ(std::string(monologue.lineText.c_str()), "<center>Note</center>");
    // The section has no keys on purpose: the reading itself stops the monologue, whatever the
    // save holds.
    SerializationTest::StringFile file("[InnerMonologue] \"InnerMonologue\"\n{\n}\n");
    AsciiSerializer reader(&file, false);
    monologue.SerializeSaveData(&reader, "InnerMonologue");
    EXPECT_FALSE(monologue.IsInnermonologuePlaying());
    EXPECT_EQ(monologue.queueCount, 0);
    EXPECT_EQ(monologue.currentHandle, nullptr);
    EXPECT_TRUE(monologue.lineText.IsEmpty());
    // This checks the present value, not the requested one as elsewhere: the volume is back at
    // once, without the half-second fade.
    EXPECT_FLOAT_EQ(engine.voMasterVolumeFactor.GetValue(), 1.0f);
}

} // namespace
} // namespace SoundTest

#include "tools/Builders/MonologueSeeds.h"

namespace SoundTest
{
namespace
{

TEST_F(InnerMonologueTest, TheSeedFilesLoadWhatTheyHold)
{
    ScopedReportCapture reports;
    for (const auto& [name, bytes] : MakeMonologueLinesSeeds())
    {
        const std::string text(bytes.begin(), bytes.end());
        const bool loaded = Load(text.c_str());
        // Damaged seeds still count as loaded as long as the root element is the right one; the
        // loader leaves out bad lines and keeps the rest.
        EXPECT_EQ(loaded, name != "wrong_root.xml") << name;
        for (const InnerMonologue::Entry& entry : monologue.entries)
            for (const InnerMonologue::Line& line : entry.lines)
                EXPECT_TRUE(line.textId != -1 && line.lifeTime != -1.0f) << name;
        if (name == "two_entries.xml")
        {
            ASSERT_EQ(monologue.entries.size(), 2u);
            EXPECT_TRUE(monologue.entries[1].onWiiRemote);
            EXPECT_EQ(monologue.entries[1].lines.size(), 2u);
        }
    }
}

} // namespace
} // namespace SoundTest
