/*
 * Checks how paths are rewritten on their way to a file: shortcut tokens expand, delimiters fold,
 * names are taken apart, and lower-cased paths are interned as counted ids. The Shortcuts tests
 * register tokens in the one shared FileSystem instance and rely on the fixture's Exit to forget
 * them, so no test sees the tokens of the one before. The Filename, delimiter and PathDatabase
 * tests need no fixture, because they work on plain strings or on a database of their own.
 */
#include "Library/File/FileSystem.h"
#include "Library/File/Filename.h"
#include "Library/File/PathDatabase.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Shortcuts : public FileLayerTest
{
protected:
    std::string Decode(const char* path)
    {
        char out[FileSystem::MAX_PATH_LENGTH];
        EXPECT_TRUE(FileSystem::Instance().DecodePath(path, out)) << path;
        return out;
    }
};

TEST_F(Shortcuts, ExpandWithoutRegardToCaseAndFoldDelimiters)
{
    FileSystem& fs = FileSystem::Instance();
    // One value holds a backslash and the other ends in a slash, so both the value and the seam
    // behind it must be folded: Data/Wii/ followed by \x gives Data/Wii/x.
    fs.SetShortcut("<CP>", "Data\\Common");
    fs.SetShortcut("<PP>", "Data/Wii/");
    const std::pair<const char*, const char*> cases[] = {
        {"<cp>\\Settings\\misc.txt", "Data/Common/Settings/misc.txt"},
        {"<CP>/Settings/Misc.TXT", "Data/Common/Settings/Misc.TXT"}, // the rest keeps its case
        {"<XY>/a.txt", "XY>/a.txt"},                                 // unknown token: only '<' goes
        {"\\\\a//b", "/a/b"},
        {"<PP>\\x", "Data/Wii/x"}, // a delimiter at the seam collapses too
        {"a<", "a"},
        {"<>b", ">b"}, // at least one character between the brackets
        {"<C>x", "C>x"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Decode(path), expected) << path;
    EXPECT_EQ(std::string(fs.DecodePath("<cp>/x").c_str()), "Data/Common/x");
}

TEST_F(Shortcuts, FirstRegistrationWinsUntilRemoved)
{
    FileSystem& fs = FileSystem::Instance();
    fs.SetShortcut("<LP>", "Data/Level001");
    // The second value is kept behind the first, neither dropped nor written over it, which is why
    // Level002 appears once the first entry is removed.
    fs.SetShortcut("<LP>", "Data/Level002");
    EXPECT_EQ(Decode("<LP>/a"), "Data/Level001/a");
    fs.RemoveShortcut("<LP>");
    EXPECT_EQ(Decode("<LP>/a"), "Data/Level002/a");
    fs.RemoveShortcut("<lp>"); // removal matches the key exactly
    EXPECT_EQ(Decode("<LP>/a"), "Data/Level002/a");
    fs.RemoveShortcut("<LP>");
    EXPECT_EQ(Decode("<LP>/a"), "LP>/a");
}

TEST_F(Shortcuts, ExpansionIsBoundedAndLongPathsAreRefused)
{
    ScopedReportCapture reports;
    FileSystem& fs = FileSystem::Instance();
    const std::string longValue(300, 'v');
    fs.SetShortcut("<V>", longValue.c_str());
    char out[FileSystem::MAX_PATH_LENGTH];
    // The value gives 300 characters, the slash 1 and the tail 210, together 511. With one more x
    // the path is refused and the buffer holds an empty string, not a cut path.
    EXPECT_TRUE(fs.DecodePath(("<V>/" + std::string(210, 'x')).c_str(), out)); // 511 characters fit
    EXPECT_EQ(std::strlen(out), 511u);
    EXPECT_FALSE(fs.DecodePath(("<V>/" + std::string(211, 'x')).c_str(), out));
    EXPECT_STREQ(out, "");
    // Six characters go in, but two values of 300 come out, so the limit applies to the expanded
    // path and not to the one passed in.
    EXPECT_FALSE(fs.DecodePath("<V><V>", out));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "path too long"));
    EXPECT_EQ(fs.Open(("<V><V>/" + std::string(10, 'y')).c_str(), "rb"), nullptr);
    EXPECT_FALSE(fs.FileExists(std::string(600, 'z').c_str(), true));
}

TEST(FixPathDelimiters, TurnsBackslashesAndDoubleSlashesIntoSlashes)
{
    String path("a\\\\b\\c//d");
    FileSystem::FixPathDelimiters(path);
    EXPECT_STREQ(path.c_str(), "a/b/c/d");
}

TEST(Filename, TakesPathsApart)
{
    EXPECT_STREQ(Filename::ChangeFilenameExt("a/b.txt", "bin").c_str(), "a/b.bin");
    EXPECT_STREQ(Filename::ChangeFilenameExt("noext", "txt").c_str(), "noext.txt");
    EXPECT_STREQ(Filename::ChangeFilenameExt("dir.d/name", "x").c_str(), "dir.x"); // the last '.' anywhere
    char out[Filename::CHANGE_EXT_BUFFER_SIZE];
    EXPECT_FALSE(Filename::ChangeFilenameExt(std::string(300, 'n').c_str(), "txt", out));
    EXPECT_STREQ(out, "");

    EXPECT_STREQ(Filename::GetFilenamePath("a/b\\c:d.e").c_str(), "a/b\\c:");
    EXPECT_STREQ(Filename::GetFilenamePath("plain").c_str(), "");
    EXPECT_STREQ(Filename::GetFilenamePath(nullptr).c_str(), "");
    // Only the last extension goes and the folder stays. Without a dot the result is empty, not
    // the name itself, so plain names do not pass through.
    EXPECT_STREQ(Filename::GetFilenameNoExt("a/b.c.d").c_str(), "a/b.c");
    EXPECT_STREQ(Filename::GetFilenameNoExt("abc").c_str(), "");
    EXPECT_STREQ(Filename::GetFilenameNoPath("x/y\\z.txt").c_str(), "z.txt");
    EXPECT_STREQ(Filename::GetFilenameNoPath("z").c_str(), "z");
    EXPECT_STREQ(Filename::GetFilenameNoPath(nullptr).c_str(), "");

    String dir("a");
    Filename::CheckTrailingPathDelimiter(dir);
    EXPECT_STREQ(dir.c_str(), "a/");
    Filename::CheckTrailingPathDelimiter(dir);
    EXPECT_STREQ(dir.c_str(), "a/");
    // An empty folder stays empty; a slash added here would turn it into a path from the root.
    String empty;
    Filename::CheckTrailingPathDelimiter(empty);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_STREQ(Filename::IncludeTrailingPathDelimiter(String("b\\")).c_str(), "b\\");

    EXPECT_STREQ(Filename::OneLevelUp(String("a/b/c//")).c_str(), "a/b");
    EXPECT_STREQ(Filename::OneLevelUp(String("d:x")).c_str(), "d");
    EXPECT_STREQ(Filename::OneLevelUp(String("abc\\")).c_str(), "abc");
    EXPECT_STREQ(Filename::ConvertToPlatform(String("Data/Wii/A.TXT")).c_str(), "data/wii/a.txt");
}

TEST_F(Shortcuts, CommonPathsBecomePlatformPaths)
{
    FileSystem& fs = FileSystem::Instance();
    fs.SetShortcut("<CP>", "Data\\Common");
    fs.SetShortcut("<PP>", "Data\\Wii");
    fs.SetShortcut("<LP>", "Data\\Common\\Level005");
    fs.SetShortcut("<PLP>", "Data\\Wii\\Level005");
    String decoded, platform;
    // The common folder gives way to the platform one: the token stands for Data/Common, yet the
    // result lies under Data/Wii. The first output keeps its case, and only the second is
    // lower-cased.
    Filename::ConvertCommonToPlatform(String("<cp>\\Menu\\A.txt"), decoded, platform);
    EXPECT_STREQ(decoded.c_str(), "Data/Wii/Menu/A.txt");
    EXPECT_STREQ(platform.c_str(), "data/wii/menu/a.txt");
    Filename::ConvertCommonToPlatform(String("<Lp>/Settings/level.pvs"), decoded, platform);
    EXPECT_STREQ(decoded.c_str(), "Data/Wii/Level005/Settings/level.pvs");
}

TEST(PathDatabase, LowersCaseButKeepsDelimiters)
{
    PathDatabase db(64, 64);
    PathId a = db.GetId("Data\\Levels\\A.txt");
    PathId b = db.GetId("data/levels/a.txt");
    EXPECT_NE(a, b);
    EXPECT_STREQ(a.GetPath(), "data\\levels\\");
    EXPECT_STREQ(b.GetPath(), "data/levels/");
    // This compares the pointers, not the characters, so it holds only if both ids share one
    // stored name.
    EXPECT_EQ(a.GetFilename(), b.GetFilename()) << "the name part is interned once";
    EXPECT_STREQ(a.GetString().c_str(), "data\\levels\\a.txt");
    PathId top = db.GetId("Top.BIN");
    EXPECT_STREQ(top.GetPath(), "");
    EXPECT_STREQ(top.GetFilename(), "top.bin");
    EXPECT_TRUE(db.GetId("").IsEmpty());
    EXPECT_TRUE(db.GetId(nullptr).IsEmpty());
}

TEST(PathDatabase, EqualPathsShareOneCountedEntry)
{
    PathDatabase db(64, 64);
    {
        PathId first = db.GetId("data/x.txt");
        EXPECT_EQ(first.GetReferenceCount(), 2); // the set's copy and this one
        PathId second = db.GetId("DATA/X.TXT");
        EXPECT_EQ(first, second);
        EXPECT_EQ(first.GetReferenceCount(), 3);
        PathId third = second;
        EXPECT_EQ(first.GetReferenceCount(), 4);
        third = db.GetId("data/y.txt"); // reassigning lets go of x
        EXPECT_EQ(first.GetReferenceCount(), 3);
        EXPECT_EQ(db.GetCount(), 2u);
    }
    EXPECT_EQ(db.GetCount(), 0u) << "the last holder takes the entry with it";
    PathId again = db.GetId("data/x.txt");
    EXPECT_EQ(again.GetReferenceCount(), 2);
}

TEST(PathDatabase, RefusesPathsPastItsRoom)
{
    ScopedReportCapture reports;
    PathDatabase db(8, 3);
    // The array has to keep these ids alive: an entry goes with its last holder, and that would
    // make room for the fourth path.
    PathId ids[3] = {db.GetId("a"), db.GetId("b"), db.GetId("c")};
    EXPECT_TRUE(db.GetId("d").IsEmpty());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "PathDatabase"));
    EXPECT_FALSE(db.GetId("a").IsEmpty()) << "a known path still has its id";
    // The database is full by now as well, so it is the report checked next that shows the length
    // to be the reason.
    EXPECT_TRUE(db.GetId(std::string(300, 'p').c_str()).IsEmpty());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "path too long"));
}

TEST(PathDatabase, RemoveReferenceDropsOnlyTheCount)
{
    PathDatabase db(16, 16);
    PathId id = db.GetId("r/s");
    PathId other = id;
    // The set, id and other make a count of 3. Giving up the share of other brings it to 2 and
    // empties other, while the entry stays for id.
    other.RemoveReference();
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(id.GetReferenceCount(), 2);
    EXPECT_EQ(db.GetCount(), 1u);
}

} // namespace
