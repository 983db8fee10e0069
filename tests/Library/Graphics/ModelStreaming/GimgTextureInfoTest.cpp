// The level's texture index: lookups by model path, shared counters, hash
// collisions and tables that do not fit.
#include "Library/File/Filename.h"
#include "Library/Graphics/ModelStreaming/GimgTextureInfo.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/GimgSeeds.h"
#include "tools/Builders/GimgTextureIndexWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Builds small texture indexes in memory with the writer, loads them into a GimgTextureInfo and
// reads them back by model path. A lookup fills two parallel lists, the texture names and pointers
// to their counters. Names keeps the names as copied strings and drops the counters, so a test
// about counters calls GetTextures itself. The later tests load tables with clashing hashes, cut
// lengths and false counts, where a load must either be refused or give a defined answer.
std::vector<std::string> Names(const GimgTextureInfo& info, const char* path)
{
    std::vector<const char*> names;
    std::vector<unsigned short*> slots;
    info.GetTextures(path, names, slots);
    return std::vector<std::string>(names.begin(), names.end());
}

TEST(GimgTextureInfoTest, LookupsIgnoreCaseAndFolderAndShareCounters)
{
    // Both models list "stone", so the table has one texture with two users, which the counter
    // check below needs.
    const std::vector<uint8_t> file = GimgTextureIndexWriter::Write(
        {{"Hall.gimg", {"stone", "moss"}, {}}, {"Tower.gimg", {"stone"}, {}}}, false);
    GimgTextureInfo info;
    ASSERT_TRUE(info.LoadFromMemory(file.data(), static_cast<unsigned>(file.size()), "gimgtimg.str"));
    EXPECT_EQ(Names(info, "<PP>/level1/Meshes/HALL.GIMG"), (std::vector<std::string>{"stone", "moss"}));
    EXPECT_EQ(Names(info, "Tower.gimg"), (std::vector<std::string>{"stone"}));
    EXPECT_TRUE(Names(info, "Cellar.gimg").empty());

    // The slots go into separate lists, so index 0 is "stone" in both. Equal pointers, not just
    // equal values, show that a count raised through one model is seen through the other.
    std::vector<const char*> names;
    std::vector<unsigned short*> hall;
    std::vector<unsigned short*> tower;
    info.GetTextures("Hall.gimg", names, hall);
    info.GetTextures("Tower.gimg", names, tower);
    EXPECT_EQ(*hall[0], 0u);
    EXPECT_EQ(hall[0], tower[0]) << "one counter per texture";
}

TEST(GimgTextureInfoTest, TheFuzzSeedsAreGoodIndexes)
{
    for (const NamedBlob& seed : MakeGimgTextureIndexSeeds())
    {
        GimgTextureInfo info;
        ASSERT_TRUE(info.LoadFromMemory(seed.second.data(), static_cast<unsigned>(seed.second.size()), "seed"))
            << seed.first;
        EXPECT_EQ(Names(info, "Hall.gimg"), (std::vector<std::string>{"rock_a", "rock_b"})) << seed.first;
    }
}

TEST(GimgTextureInfoTest, HashAlikeModelsAreToldApartOnlyByName)
{
    // Lookups hash the path: both models get the hash of "b.gimg" itself.
    const unsigned hash = Filename::CalcHash("b.gimg");
    // The third field sets the stored hash by hand. "a.gimg" comes first with the hash of
    // "b.gimg", so a lookup that stops at the first equal hash returns "ta".
    const std::vector<GimgTextureIndexModel> alike = {{"a.gimg", {"ta"}, hash}, {"b.gimg", {"tb"}, hash}};
    GimgTextureInfo named;
    std::vector<uint8_t> file = GimgTextureIndexWriter::Write(alike, false);
    ASSERT_TRUE(named.LoadFromMemory(file.data(), static_cast<unsigned>(file.size()), "named"));
    EXPECT_EQ(Names(named, "b.gimg"), (std::vector<std::string>{"tb"}));
    GimgTextureInfo omitted;
    // The second argument leaves the model names out of the table. With only the hash to go by,
    // the two entries cannot be told apart.
    file = GimgTextureIndexWriter::Write(alike, true);
    ASSERT_TRUE(omitted.LoadFromMemory(file.data(), static_cast<unsigned>(file.size()), "omitted"));
    EXPECT_EQ(Names(omitted, "b.gimg"), (std::vector<std::string>{"ta"})) << "the first entry of the hash";
}

TEST(GimgTextureInfoTest, NoTableAndTablesThatDoNotFitGiveNothing)
{
    GimgTextureInfo info;
    EXPECT_TRUE(Names(info, "Hall.gimg").empty());
    info.Load("<PP>/no-such-level/Meshes/gimgtimg.str");
    EXPECT_FALSE(info.IsLoaded());
    std::vector<uint8_t> file = GimgTextureIndexWriter::Write({{"Hall.gimg", {"stone"}, {}}}, false);
    // Every length from 0 to one byte short of the whole must be refused, so a cut inside the
    // header, the entries or the strings is noticed.
    for (size_t length = 0; length < file.size(); ++length)
        EXPECT_FALSE(info.LoadFromMemory(file.data(), static_cast<unsigned>(length), "cut")) << length;
    // The full length is passed again below, so the changed count alone must cause the refusal.
    file[8] = 0x7F; // an entry count far past the end
    EXPECT_FALSE(info.LoadFromMemory(file.data(), static_cast<unsigned>(file.size()), "count"));

    // A zeroed file reads as a table without entries: refused, named, unless
    // it is just the header of an index that lists nothing.
    ScopedReportCapture reports;
    // As long as a file with one model, so bytes follow the header although it lists nothing. That
    // contradiction separates it from the empty index written below, which loads.
    const std::vector<uint8_t> zeroed(file.size(), 0);
    EXPECT_FALSE(info.LoadFromMemory(zeroed.data(), static_cast<unsigned>(zeroed.size()), "zeroed"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Texture index 'zeroed': its header lists no model, yet"));
    const std::vector<uint8_t> none = GimgTextureIndexWriter::Write({}, false);
    EXPECT_TRUE(info.LoadFromMemory(none.data(), static_cast<unsigned>(none.size()), "none"));
    EXPECT_TRUE(Names(info, "Hall.gimg").empty());
    // A null table must give -1, the answer for "not found", without being read.
    EXPECT_EQ(GimgTextureInfo::BinarySearch(nullptr, 8, 0, 5), -1);
}

} // namespace
