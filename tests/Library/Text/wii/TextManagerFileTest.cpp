// Text table files on the disc: the language's file, a missing or empty one.
#include "Library/CommonSettings.h"
#include "Library/File/FileSystem.h"
#include "Library/Text/TextManager.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks how TextManager loads its tables from files put on the test disc. The fixture starts the
// file system on top of the base fixture, maps <CP> to the common folder and calls Exit on the
// shared TextManager, so a test does not begin with another's texts. The region in CommonSettings
// is shared state too: it is saved before a test and put back after it, as Init chooses the
// English table by it.
class TextManagerFileTest : public FileLayerTest
{
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        FileSystem::Instance().Init();
        FileSystem::Instance().SetShortcut("<CP>", "common");
        manager.Exit();
        saved = CommonSettings::Instance().region;
    }
    void TearDown() override
    {
        CommonSettings::Instance().region = saved;
        manager.Exit();
        FileLayerTest::TearDown();
    }

    TextManager& manager = TextManager::Instance();
    CommonSettings::Region saved = CommonSettings::REGION_EUROPA;
};

TEST_F(TextManagerFileTest, EnglishReadsTheAmericanTableOnlyInTheAmericanRegion)
{
    PutOnDisc("common/Text/text_ENUS.csv", "1;color\r\n");
    PutOnDisc("common/Text/text_ENUK.csv", "1;colour\r\n");
    PutOnDisc("common/Text/text_DE.csv", "1;Farbe\r\n");
    CommonSettings::Instance().region = CommonSettings::REGION_AMERICA;
    ASSERT_TRUE(manager.Init(CommonSettings::LANGUAGE_ENGLISH));
    EXPECT_STREQ(manager.GetText(1, 0), "color");
    for (CommonSettings::Region region : {CommonSettings::REGION_EUROPA, CommonSettings::REGION_UNITED_KINGDOM})
    {
        // Exit comes before the next Init, so that the text checked below comes from the table
        // this round reads.
        manager.Exit();
        CommonSettings::Instance().region = region;
        ASSERT_TRUE(manager.Init(CommonSettings::LANGUAGE_ENGLISH));
        EXPECT_STREQ(manager.GetText(1, 0), "colour");
    }
    manager.Exit();
    ASSERT_TRUE(manager.Init(CommonSettings::LANGUAGE_GERMAN));
    EXPECT_STREQ(manager.GetText(1, 0), "Farbe");
}

TEST_F(TextManagerFileTest, AMissingOrEmptyTableFailsAndLeavesTheTexts)
{
    PutOnDisc("common/Text/text_FR.csv", "");
    PutOnDisc("common/Text/more.csv", "2;two\r\n");
    // Text 2 is loaded before the two failing Inits; finding it afterwards shows that a failed
    // Init does not clear what was there.
    ASSERT_TRUE(manager.AddTextFile("<CP>\\Text\\more.csv"));
    EXPECT_FALSE(manager.Init(CommonSettings::LANGUAGE_FRENCH)) << "empty";
    EXPECT_FALSE(manager.Init(CommonSettings::LANGUAGE_ITALIAN)) << "missing";
    EXPECT_STREQ(manager.GetText(2, 0), "two");
    // An id without a text gives its number in brackets, not null.
    EXPECT_STREQ(manager.GetText(3, 0), "(#3)");
}

TEST_F(TextManagerFileTest, ATableOfAnyLengthIsReadWholeInOneDiscRead)
{
    // Lengths short of, at and just past whole 32-byte units: each is read
    // in whole units into aligned memory (no slow byte-wise read reported),
    // and only its own bytes count: the last text ends where the file does.
    for (const size_t length : {31u, 32u, 33u, 1798u})
    {
        SCOPED_TRACE(length);
        const std::string head = "7;";
        // The file has no line end. For length 33 it is "7;" and 31 x's, one byte past a 32-byte
        // unit.
        const std::string text = head + std::string(length - head.size(), 'x');
        PutOnDisc("common/Text/sized.csv", text);
        manager.Exit();
        ScopedReportCapture reports;
        ASSERT_TRUE(manager.AddTextFile("<CP>\\Text\\sized.csv"));
        EXPECT_EQ(reports.Count(), 0) << (reports.Count() > 0 ? reports.Reports()[0].text : "");
        EXPECT_EQ(std::string(manager.GetText(7, 0)), text.substr(head.size()));
    }
}

} // namespace
