// The text form of a region's irradiance files: the bytes written, what the
// game reads back, the seeds, and how bad lines are refused.
#include "tools/Builders/IrradianceText.h"

#include "Game/GameElements/IrradianceVolume.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/IrradianceSeeds.h"
#include "tools/Builders/IrradianceWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Puts four bytes together lowest first, so the expected numbers don't depend on the byte order of
// the machine running the test. There is no bounds check: the caller must know that at + 3 is
// inside the buffer, which is why the sizes are asserted before any offset is read.
uint32_t LeWordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

float LeFloatAt(const std::vector<uint8_t>& bytes, size_t at)
{
    const uint32_t bits = LeWordAt(bytes, at);
    float value = 0.0f;
    // The bits are copied rather than read through a cast pointer, which would break the aliasing
    // rules and could be misaligned.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(IrradianceTextTest, TheFilesHoldTheGridLittleEndianAndTheGameReadsThem)
{
    IrradianceWriter writer;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseIrradianceText("# a small room\n"
                                    "box at 1 2 3 size 4 2 4   # before the grid: its turn applies all the same\n"
                                    "grid 2 1 3 spacing 1.5 2 2.5 at 1 2 3 turn 90\n"
                                    "color 7 10 20 30\n"
                                    "probes 7 7\n"
                                    "fill 3\n",
                                    "room.txt", writer, errors))
        << (errors.empty() ? "" : errors[0]);
    const std::vector<uint8_t> pci = writer.BuildPci();
    const std::vector<uint8_t> irv = writer.BuildIrv();
    // The size follows from the offsets checked below: the half sizes start at 140 and take three
    // floats, 140 + 12 = 152.
    ASSERT_EQ(pci.size(), 152u);
    // A count of 2 is used as 3: 3 x 1 x 3 probes.
    ASSERT_EQ(irv.size(), 4u + 9u + 768u);
    EXPECT_FLOAT_EQ(LeFloatAt(pci, 0), 1.0f);        // origin
    EXPECT_NEAR(LeFloatAt(pci, 12 + 8), -1.0f, 1e-6f); // axis x turned onto -z
    EXPECT_FLOAT_EQ(LeFloatAt(pci, 48 + 8), 2.5f);   // spacing z
    // The header keeps the count as written, 2, while the stored total at 72 is worked out with
    // the raised count, 3 x 1 x 3 = 9.
    EXPECT_EQ(LeWordAt(pci, 60), 2u);
    EXPECT_EQ(LeWordAt(pci, 68), 3u);
    EXPECT_EQ(LeWordAt(pci, 72), 9u);                 // probes stored
    EXPECT_FLOAT_EQ(LeFloatAt(pci, 76 + 4 * 14), 3.0f); // box centre z
    // The 'size' of a box line is stored unhalved as the half size, so this box reaches 4 to each
    // side of its centre in x and z, and 2 in y.
    EXPECT_FLOAT_EQ(LeFloatAt(pci, 140), 4.0f);      // half size x
    // The 'probes' line gives the first two indices and 'fill' supplies the other seven of the
    // nine.
    EXPECT_EQ(std::vector<uint8_t>(irv.begin() + 4, irv.begin() + 13),
              (std::vector<uint8_t>{7, 7, 3, 3, 3, 3, 3, 3, 3}));
    // The palette follows the 9 indices with three bytes a colour, so colour 7 starts 21 bytes in
    // and + 2 picks its blue.
    EXPECT_EQ(irv[4 + 9 + 3 * 7 + 2], 30u);

    IrradianceVolume volume;
    ASSERT_TRUE(volume.Load(pci.data(), pci.size(), irv.data(), irv.size(), "room.pci"));
    EXPECT_EQ(volume.GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(volume.numPointsX, 2u);
    // From the centre (1, 2, 3) this point is 3.9 away in z, just within the half size 4; the next
    // is 2.1 away in y, just past the half size 2.
    EXPECT_TRUE(volume.IsInside(Vector3(1.0f, 2.0f, 6.9f)));
    EXPECT_FALSE(volume.IsInside(Vector3(1.0f, 4.1f, 3.0f)));
}

TEST(IrradianceTextTest, TheSeedsLoadOrAreRefusedByName)
{
    ScopedReportCapture reports;
    for (const NamedBlob& seed : MakeIrradianceSeeds())
    {
        // Cleared for each seed, so the error count below belongs to this seed alone.
        reports.Clear();
        const std::vector<unsigned char>& bytes = seed.second;
        ASSERT_FALSE(bytes.empty());
        // A seed packs both files into one blob: a byte with the header's length, the header, then
        // the rest as probe data. A 152-byte header fits in that byte. The blob must hold at least
        // 1 + header bytes, or the last size below would wrap around.
        const size_t header = bytes[0];
        IrradianceVolume volume;
        const bool loaded = volume.Load(bytes.data() + 1, header, bytes.data() + 1 + header, bytes.size() - 1 - header,
                                        "seed.pci");
        EXPECT_EQ(loaded, seed.first == "room") << seed.first;
        // A refused seed must report exactly one error, and the seed that loads none.
        EXPECT_EQ(reports.Count(ReportLevel::Error), loaded ? 0 : 1) << seed.first;
    }
}

struct IrradianceBadText
{
    const char* text;
    const char* message;
};

class IrradianceTextBadLine : public ::testing::TestWithParam<IrradianceBadText>
{
};

TEST_P(IrradianceTextBadLine, IsRefusedWithFileLineAndReason)
{
    IrradianceWriter writer;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseIrradianceText(GetParam().text, "r.txt", writer, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], GetParam().message);
    // No probes may be left behind, even when the 'probes' line itself was well formed and only
    // its count disagreed with the grid.
    EXPECT_TRUE(writer.probes.empty());
}

#define BOX "box at 0 0 0 size 1 1 1\n"
// Messages without a line number come from checks on the whole text, such as a missing box or too
// many probes. In the 4096 x 4096 x 3 case each count is in range and only the product, 50331648,
// is too large.
INSTANTIATE_TEST_SUITE_P(
    Lines, IrradianceTextBadLine,
    ::testing::Values(
        IrradianceBadText{BOX "grid 3 3 spacing 1 1 1 at 0 0 0", "r.txt:2: 'grid' takes three probe counts of 1 to 4096"},
        IrradianceBadText{BOX "grid 3 0 3 spacing 1 1 1 at 0 0 0", "r.txt:2: 'grid' takes three probe counts of 1 to 4096"},
        IrradianceBadText{BOX "grid 3 3 3 spacing 1 0 1 at 0 0 0", "r.txt:2: 'spacing' takes three numbers above 0"},
        IrradianceBadText{BOX "grid 3 3 3 spacing 1 1 1 at 0 0", "r.txt:2: 'at' takes 3 numbers"},
        IrradianceBadText{BOX "grid 3 3 3 spacing 1 1 1 at 0 0 0 spin", "r.txt:2: unexpected 'spin'"},
        IrradianceBadText{BOX "grid 4096 4096 3 spacing 1 1 1 at 0 0 0",
                          "r.txt:2: the grid needs more than 16777216 probes"},
        IrradianceBadText{BOX BOX, "r.txt:2: 'box' given twice"},
        IrradianceBadText{BOX "color 256 0 0 0", "r.txt:2: 'color' takes a palette index and red, green and blue, each 0-255"},
        IrradianceBadText{BOX "probes 1 2 x", "r.txt:2: 'probes' takes palette indices 0-255"},
        IrradianceBadText{BOX "glow 2", "r.txt:2: unknown statement 'glow'"},
        IrradianceBadText{"grid 1 1 1 spacing 1 1 1 at 0 0 0\n", "r.txt: needs a 'grid' and a 'box' line"},
        IrradianceBadText{BOX "grid 1 1 1 spacing 1 1 1 at 0 0 0\nprobes 1 2", "r.txt: 2 probes listed, the grid has 1"}));
#undef BOX

} // namespace
