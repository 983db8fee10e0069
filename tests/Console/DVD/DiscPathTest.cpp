/*
 * Exercises the splitting of disc paths into parts and their case-blind resolution to the names a
 * disc really holds. The resolving tests hand ResolveDiscPath a disc built in memory, which
 * answers its folder listings from a map. Each test builds its own disc, so no state passes
 * between them.
 */
#include "Console/DVD/DiscPath.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// A disc held in memory: folder path -> sorted entries.
class MemoryDisc : public DiscDirectorySource
{
public:
    // Keys are written as resolved paths are: exact case, forward slashes, no slash at either end,
    // and "" for the root.
    std::map<std::string, DiscListing> folders;

    const DiscListing* List(const std::string& dir) override
    {
        // The lookup is exact in case, and the pointer returned is into the map, so it lasts only
        // while that entry does.
        const auto found = folders.find(dir);
        return found == folders.end() ? nullptr : &found->second;
    }
};

MemoryDisc SampleDisc()
{
    MemoryDisc disc;
    // The flag marks a folder, and each folder flagged here has its own key below.
    disc.folders[""] = {{"data", true}, {"wii", true}};
    disc.folders["data"] = {{"ZAV_wii.dat", false}};
    disc.folders["wii"] = {{"Sfx", true}};
    disc.folders["wii/Sfx"] = {{"projects", true}};
    disc.folders["wii/Sfx/projects"] = {{"ZAV_01.fev", false}};
    return disc;
}

TEST(DiscPath, SplitsOnBothSlashesAndDropsEmptyAndDotParts)
{
    std::vector<std::string_view> parts;
    ASSERT_TRUE(SplitDiscPath("/wii\\Sfx//./projects/", parts));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "wii");
    EXPECT_EQ(parts[1], "Sfx");
    EXPECT_EQ(parts[2], "projects");

    // The vector still holds three parts from the call above, so this also shows that old results
    // are dropped.
    EXPECT_TRUE(SplitDiscPath("", parts));
    EXPECT_TRUE(parts.empty());
}

TEST(DiscPath, RefusesParentComponentsAndNulBytes)
{
    std::vector<std::string_view> parts;
    // "/a/../b" would never leave the root, yet it is refused like the rest.
    for (const std::string_view path : {"..", "../a", "/a/../b", "a\\..\\..\\b", "a/.."})
        EXPECT_FALSE(SplitDiscPath(path, parts)) << path;
    // The length is given because a plain literal would end at the NUL.
    EXPECT_FALSE(SplitDiscPath(std::string_view("a\0b", 3), parts));
    // Names that only begin with dots are ordinary names.
    EXPECT_TRUE(SplitDiscPath("...", parts));
    EXPECT_TRUE(SplitDiscPath("..a/b..", parts));
}

TEST(DiscPath, ResolvesEverySpellingToTheRealNames)
{
    MemoryDisc disc = SampleDisc();
    for (const char* spelling : {"/wii/Sfx/projects/ZAV_01.fev", "wii/sfx/projects/zav_01.fev",
                                 "\\WII\\SFX\\PROJECTS\\ZAV_01.FEV", "/wii\\sfx/Projects\\Zav_01.Fev"})
    {
        std::string resolved;
        bool isDirectory = true;
        ASSERT_EQ(ResolveDiscPath(spelling, disc, resolved, isDirectory), DiscPathStatus::Found) << spelling;
        EXPECT_EQ(resolved, "wii/Sfx/projects/ZAV_01.fev") << spelling;
        EXPECT_FALSE(isDirectory);
    }
    // Both outputs start with wrong values, so the call must write them.
    std::string resolved = "x";
    bool isDirectory = false;
    ASSERT_EQ(ResolveDiscPath("/", disc, resolved, isDirectory), DiscPathStatus::Found);
    EXPECT_EQ(resolved, "");
    EXPECT_TRUE(isDirectory);
}

TEST(DiscPath, PrefersTheExactNameOverOneThatDiffersInCase)
{
    MemoryDisc disc;
    // "rEADME" matches no entry exactly and gets the first, while "readme" must pass over two
    // earlier candidates to reach its own.
    disc.folders[""] = {{"README", false}, {"ReadMe", false}, {"readme", false}};
    const std::pair<const char*, const char*> cases[] = {
        {"readme", "readme"}, {"ReadMe", "ReadMe"}, {"README", "README"}, {"rEADME", "README"}};
    for (const auto& [asked, expected] : cases)
    {
        std::string resolved;
        bool isDirectory = false;
        ASSERT_EQ(ResolveDiscPath(asked, disc, resolved, isDirectory), DiscPathStatus::Found) << asked;
        EXPECT_EQ(resolved, expected) << asked;
    }
}

TEST(DiscPath, ReportsMissingNamesAndChildrenOfFiles)
{
    MemoryDisc disc = SampleDisc();
    std::string resolved;
    bool isDirectory = false;
    EXPECT_EQ(ResolveDiscPath("data/missing.dat", disc, resolved, isDirectory), DiscPathStatus::NotFound);
    EXPECT_EQ(ResolveDiscPath("data/ZAV_wii.dat/inside", disc, resolved, isDirectory),
              DiscPathStatus::NotFound);
    EXPECT_EQ(ResolveDiscPath("data/../wii", disc, resolved, isDirectory), DiscPathStatus::Refused);
}

} // namespace
