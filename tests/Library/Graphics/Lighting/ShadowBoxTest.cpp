// Shadow boxes: their defaults, the fade through the border, and reading
// records of the level shadow file.
#include "Library/Graphics/Lighting/ShadowBox.h"

#include "Library/Util/ByteStream.h"
#include "tools/Builders/ShadowWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Only the name is passed in, so every value checked here comes from the constructor.
TEST(ShadowBoxTest, ANewBoxHasTheDefaults)
{
    const ShadowBox box("Hall");
    EXPECT_STREQ(box.name.c_str(), "Hall");
    EXPECT_EQ(box.border, 0.2f);
    EXPECT_EQ(box.samples, 3u);
    EXPECT_EQ(box.blurFactor, 1.0f);
    EXPECT_EQ(box.color.red, 0.0f);
    EXPECT_EQ(box.color.alpha, 1.0f);
    EXPECT_EQ(box.direction, Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(box.scale, Vector3(1.0f, 1.0f, 1.0f));
    // Both boxes are built at once.
    EXPECT_EQ(box.box.extent, Vector3(1.0f, 1.0f, 1.0f));
    // The border is a share of the scale and not a distance: 1 x (1 + 0.2) = 1.2.
    EXPECT_FLOAT_EQ(box.borderBox.extent.x, 1.2f);
}

// On each axis the fade falls in a straight line from 1 at the inner box to 0 at the end of the
// border zone, and the smallest of the three axes counts.
TEST(ShadowBoxTest, FadeIsOneInsideFallsThroughTheBorderAndStopsOutside)
{
    ShadowBox box("Hall");
    box.matrix.BuildTranslation(10.0f, 0.0f, 0.0f);
    box.scale = Vector3(2.0f, 4.0f, 2.0f);
    box.border = 0.5f; // border zone: 1 on x and z, 2 on y
    box.samples = 5;
    // The boxes were built with the default scale and border, so they have to be rebuilt after the
    // fields change and before a position is looked up.
    box.UpdateBox();
    struct Case
    {
        Vector3 position;
        bool inside;
        float fade;
    };
    // With the centre at x = 10 the x border runs from 2 to 3 units out, so 12.5 gives (3 - 2.5) /
    // 1 = 0.5. On y it runs from 4 to 6, so 5.5 gives (6 - 5.5) / 2 = 0.25.
    const Case cases[] = {
        {{10.0f, 0.0f, 0.0f}, true, 1.0f},
        {{11.9f, 3.9f, 0.0f}, true, 1.0f},
        {{12.5f, 0.0f, 0.0f}, true, 0.5f},  // half-way through x's border
        {{12.5f, 5.5f, 0.0f}, true, 0.25f}, // the least axis wins
        {{13.1f, 0.0f, 0.0f}, false, 0.0f},
        {{10.0f, -6.1f, 0.0f}, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        Color color;
        Vector3 direction;
        unsigned samples = 0;
        float blur = 0.0f;
        // Starts outside the range 0 to 1, so a fade that is left unwritten fails the check.
        float fade = -1.0f;
        EXPECT_EQ(box.GetInterpolationData(c.position, color, direction, samples, blur, fade), c.inside)
            << c.position.x << " " << c.position.y;
        // Outside the box only the return value is checked; nothing here relies on the outputs.
        if (!c.inside)
            continue;
        EXPECT_NEAR(fade, c.fade, 1e-5f) << c.position.x << " " << c.position.y;
        EXPECT_EQ(samples, 5u);
        EXPECT_EQ(direction, box.direction);
    }
}

TEST(ShadowBoxTest, ARecordIsReadInFieldOrder)
{
    ShadowWriter writer;
    ShadowWriter::Box& record = writer.Add("Cave");
    record.SetTurn(90.0f);
    record.SetCentre(1.0f, 2.0f, 3.0f);
    record.scale = {4.0f, 5.0f, 6.0f};
    record.color = {0.1f, 0.2f, 0.3f, 0.4f};
    record.direction = {1.0f, -1.0f, 0.0f};
    record.border = 0.5f;
    record.samples = 7.9f; // truncated
    record.blurFactor = 2.0f;
    // The header takes 8 bytes and "Cave" with its terminator 5, so the floats start at byte 13,
    // and the stream is shorter by the same 13.
    std::vector<uint8_t> bytes = writer.Build();
    // Past the header and the name.
    ByteStream stream(bytes.data() + 8 + 5, static_cast<int>(bytes.size()) - 13, false);
    ShadowBox box("Cave");
    EXPECT_TRUE(box.LoadFromStream(&stream, 0));
    // Nothing may be left over: in a file with several boxes, a record read too short or too long
    // would shift all that follow.
    EXPECT_EQ(stream.GetBytesLeft(), 0);
    // The turn is compared with a tolerance because it goes through sine and cosine. The centre
    // lies in row 3 of the matrix.
    EXPECT_NEAR(box.matrix[0][2], -1.0f, 1e-6f);
    EXPECT_EQ(box.matrix[3][0], 1.0f);
    EXPECT_EQ(box.matrix[3][2], 3.0f);
    EXPECT_EQ(box.scale, Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_FLOAT_EQ(box.color.blue, 0.3f);
    EXPECT_FLOAT_EQ(box.color.alpha, 0.4f);
    EXPECT_EQ(box.direction, Vector3(1.0f, -1.0f, 0.0f));
    EXPECT_EQ(box.border, 0.5f);
    EXPECT_EQ(box.samples, 7u);
    EXPECT_EQ(box.blurFactor, 2.0f);
    // Loading also rebuilds the boxes: 6 x (1 + 0.5) = 9.
    EXPECT_FLOAT_EQ(box.borderBox.extent.z, 9.0f);
}

// Converting a negative, NaN or too large float to unsigned is undefined in C++, so the limits
// have to be applied while the value is still a float.
TEST(ShadowBoxTest, SamplesOutsideTheUnsignedRangeAreClampedBeforeTheConversion)
{
    // Each pair is the float in the file and the count expected from it.
    const float cases[][2] = {{-5.0f, 0.0f},
                              {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                              {std::numeric_limits<float>::infinity(), static_cast<float>(ShadowBox::MAX_SAMPLES)},
                              {1e30f, static_cast<float>(ShadowBox::MAX_SAMPLES)},
                              {5.0f, 5.0f}};
    for (const auto& c : cases)
    {
        ShadowWriter writer;
        writer.Add("x").samples = c[0];
        std::vector<uint8_t> bytes = writer.Build();
        // The 8 bytes of header and the 2 of "x" with its terminator are skipped.
        ByteStream stream(bytes.data() + 10, static_cast<int>(bytes.size()) - 10, false);
        ShadowBox box("x");
        box.LoadFromStream(&stream, 0);
        EXPECT_EQ(box.samples, static_cast<unsigned>(c[1])) << c[0];
    }
}

} // namespace
