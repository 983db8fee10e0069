// The four settings forms and key files read by file name through the file
// system, from a disc folder.
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/BinaryXmlSerializer.h"
#include "Library/Main/XmlSerializer.h"
#include "Library/Util/Settings.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/BinXmlCompiler.h"
#include "tools/Builders/BnsWriter.h"
#include "tools/Builders/KeyFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace SerializationTest;

namespace
{

// Each test gets a disc folder from the base fixture, the <CP> shortcut pointing at data\common,
// and a cast whose one member is the Pair "P". Files put under data/common on the disc are thus
// opened by names that begin with <CP>.
class SettingsFilesTest : public FileLayerTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the file system is there for the
        // shortcut and for the whole test.
        FileLayerTest::SetUp();
        FileSystem::Instance().SetShortcut("<CP>", "data\\common");
        cast.AddMember(&pair, "P", false, false);
    }
    void TearDown() override
    {
        // The cast holds a pointer to a field of this fixture, not to a heap object, so it is
        // emptied with false. It must let go here, as pair is destroyed before cast.
        cast.Clear(false);
        FileLayerTest::TearDown();
    }

    Cast cast{String("Misc"), String("<CP>\\Settings\\misc.txt"), Cast::GROUP_PERSISTENT};
    Pair pair;
};

TEST_F(SettingsFilesTest, TextFileIsFoundThroughItsShortcut)
{
    // The class type and the section name, Pair and "P", match the cast's member; that is how the
    // value 12 reaches it.
    PutOnDisc("data/common/Settings/misc.txt",
              std::string("OBJECT START\r\nclass type: \"Pair\"\r\n[Pair] \"P\"\r\n{\r\n\"a\" 12\r\n}\r\n"));
    ScopedReportCapture reports;
    AsciiSerializer::ParseFile("<CP>\\Settings\\misc.txt", &cast, nullptr, nullptr);
    EXPECT_EQ(pair.a, 12);
    EXPECT_EQ(reports.Count(), 0);
}

TEST_F(SettingsFilesTest, MissingTextFileIsSilentAndAnUnopenableOneIsReported)
{
    ScopedReportCapture reports;
    AsciiSerializer::ParseFile("<CP>\\Settings\\none.txt", &cast, nullptr, nullptr);
    // Checked before the second half, since the same capture goes on to collect the folder's
    // warning.
    EXPECT_EQ(reports.Count(), 0);
    EXPECT_EQ(pair.a, 0);

    // A folder of that name exists, but it opens as no file.
    std::filesystem::create_directories(disc.Path() / "data/common/Settings/folder.txt");
    PutOnDisc("data/common/Settings/folder.txt/inside", std::string("x"));
    AsciiSerializer::ParseFile("<CP>\\Settings\\folder.txt", &cast, nullptr, nullptr);
    // Proves that the name does exist for the file system, so the warning comes from the failed
    // opening and not from a missing file.
    ASSERT_TRUE(FileSystem::Instance().FileExists("<CP>\\Settings\\folder.txt", true));
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                 "Failed to load settings from '<CP>\\Settings\\folder.txt'!\n"));
    EXPECT_EQ(pair.a, 0);
}

TEST_F(SettingsFilesTest, BinaryFileIsReadAndAMissingOneReported)
{
    Pair written;
    written.a = 77;
    BnsWriter writer;
    // The record carries the member's class and name, so reading it back finds "P" in the cast and
    // sets a to 77.
    writer.AddRecord(&written, "Pair", "P", false);
    PutOnDisc("data/common/Settings/misc.bns", writer.Finish());
    EXPECT_TRUE(BinarySerializer::ParseFile("<CP>\\Settings\\misc.bns", &cast, nullptr));
    EXPECT_EQ(pair.a, 77);

    // Capturing starts after the good read, so the error can only come from the missing file.
    // Unlike the text form, the binary form reports a missing file and returns false.
    ScopedReportCapture reports;
    EXPECT_FALSE(BinarySerializer::ParseFile("<CP>\\Settings\\gone.bns", &cast, nullptr));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error,
                                 "Failed to load settings from binary file '<CP>\\Settings\\gone.bns'!\n"));
}

TEST_F(SettingsFilesTest, XmlAndBinaryXmlFilesAreRead)
{
    const std::string xml = "<root><Pair name='P' a='5' b='6'/></root>";
    PutOnDisc("data/common/Menu/main.xml", xml);
    XmlSerializer::ParseFile("<CP>\\Menu\\main.xml", &cast, nullptr);
    EXPECT_EQ(pair.a, 5);

    std::vector<unsigned char> bytes;
    ASSERT_TRUE(BinXmlCompiler::CompileText("<root><Pair name='P' a='8'/></root>", bytes));
    PutOnDisc("data/common/Menu/main.binxml", bytes);
    BinaryXmlSerializer::ParseFile("<CP>\\Menu\\main.binxml", &cast, nullptr);
    EXPECT_EQ(pair.a, 8);
    // The binary document has no b, so the 6 read from the XML file before it is still there.
    EXPECT_EQ(pair.b, 6);

    // Both XML forms report a missing file as a warning, where the text form stays silent and the
    // binary form gives an error.
    ScopedReportCapture reports;
    XmlSerializer::ParseFile("<CP>\\Menu\\none.xml", &cast, nullptr);
    BinaryXmlSerializer::ParseFile("<CP>\\Menu\\none.binxml", &cast, nullptr);
    EXPECT_TRUE(
        reports.Contains(ReportLevel::Warning, "Failed to load settings from '<CP>\\Menu\\none.xml'!\n"));
    EXPECT_TRUE(
        reports.Contains(ReportLevel::Warning, "Failed to load settings from '<CP>\\Menu\\none.binxml'!\n"));
}

TEST_F(SettingsFilesTest, KeyFileIsLoadedByName)
{
    KeyFileWriter writer;
    writer.Key("spacingX", 2);
    PutOnDisc("data/common/misc/fonts/normal.txt", writer.GetText());
    Settings settings;
    EXPECT_TRUE(settings.Load("<CP>\\misc\\fonts\\normal.txt"));
    // Stored as spacingX and asked for as SPACINGX: the lookup ignores case.
    EXPECT_EQ(settings.GetFloat("SPACINGX", nullptr), 2.0f);

    ScopedReportCapture reports;
    Settings missing;
    EXPECT_FALSE(missing.Load("<CP>\\misc\\fonts\\none.txt"));
    // A failed load leaves the settings without lines.
    EXPECT_TRUE(missing.GetLines().empty());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error,
                                 "Settings::Load could not open file <<CP>\\misc\\fonts\\none.txt>\n"));
}

TEST_F(SettingsFilesTest, SavingToTheReadOnlyDiscIsReported)
{
    ScopedReportCapture reports;
    // Saving must both return false and report the error, so a caller can tell the failure without
    // reading the reports.
    EXPECT_FALSE(AsciiSerializer::SaveFile("<CP>\\Settings\\out.txt", &cast));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Could not save settings to <CP>\\Settings\\out.txt\n"));
}

} // namespace
