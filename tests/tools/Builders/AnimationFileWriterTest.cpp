#include "tools/Builders/AnimationFileWriter.h"
#include "tools/Builders/AnimationFixtures.h"
#include "tools/Builders/PackFileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

TEST(AnimationFileWriter, TheImageStartsWithTheFileInfoAndThePackHoldsTheImage)
{
    const AnimationFile::Content rig = AnimationFixtures::RigModel();
    const std::vector<uint8_t> image = AnimationFile::WriteImage(rig);
    ASSERT_GE(image.size(), 68u);
    EXPECT_EQ(U32(image, 0), 0x5A414E49u); // "ZANI"
    EXPECT_EQ(U32(image, 40), 2u);         // meshes
    EXPECT_EQ(U32(image, 48), 1u);         // models
    std::vector<uint8_t> unpacked;
    ASSERT_TRUE(ReadPackFile(AnimationFile::WritePacked(rig), unpacked));
    EXPECT_EQ(unpacked, image);
}

TEST(AnimationFileWriter, TheSectionedFileSplitsTheContentAndWritesReferencesAsFixups)
{
    AnimationFile::Content rig = AnimationFixtures::RigModel();
    rig.textureData = {9, 9, 9};
    const std::vector<uint8_t> file = AnimationFile::WriteSectioned(rig, {9, 0x5A473242u});
    EXPECT_EQ(U32(file, 0), 0x5A473242u);
    ASSERT_EQ(U32(file, 8), 9u);
    auto section = [&](uint32_t s, uint32_t field) { return U32(file, 32 + 20 * s + field); };
    EXPECT_GT(section(0, 4), 0u);  // records
    EXPECT_GT(section(0, 12), 0u); // with fix-ups
    EXPECT_GT(section(3, 4), 0u);  // the skinned body's vertices
    EXPECT_GT(section(1, 4), 0u);  // the rigid hat's
    EXPECT_EQ(section(5, 4), 3u);  // texture data
    EXPECT_GT(section(6, 4), 0u);  // member types
    EXPECT_EQ(section(8, 4), 0u);  // the extra section is empty
    for (uint32_t s = 0; s < 9; ++s)
        EXPECT_LE(section(s, 8) + 12 * section(s, 12), file.size()) << s;
    // No references of their own: the records' reference fields are zero until fixed up.
    const uint32_t records = section(0, 0);
    EXPECT_EQ(U32(file, records + 4), 0u); // the source name
}

} // namespace
