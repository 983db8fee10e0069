// The engine's matrices in the pipe's form.
#include "Library/Graphics/wii/Convert.h"

#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST(ConvertTest, APerspectiveKeepsItsNearAndFarPlanesWithinTheLastBitsOfItsDepthScale)
{
    // The engine's depth scale f / (f - n) is a float next to 1, known only to
    // half a unit in its last place: up to one step of the 24-bit depth at the
    // far plane, two at the near (the offset's own last bit). The conversion
    // adds nothing: 1 minus that scale is exact.
    const struct
    {
        float nearZ, farZ;
    } cases[] = {{0.1f, 20000.0f}, {1.0f, 100.0f}, {5.0f, 10000.0f}, {1.0f, 3000.0f}};
    const double step = 1.0 / 0xFFFFFF;
    for (const auto& c : cases)
    {
        Matrix4 projection;
        projection.BuildPerspective(Math::PI / 4.0f, 4.0f / 3.0f, c.nearZ, c.farZ, true);
        float out[4][4];
        Convert::ConvertPerspectiveMatrix(projection, out);
        EXPECT_EQ(static_cast<double>(out[2][2]), 1.0 - static_cast<double>(projection[2][2])) << c.nearZ;
        // The pipe looks down -Z: a point d ahead has eye z -d and w d.
        const auto zOverW = [&out](double d) {
            const double z = out[2][2] * -d + out[2][3];
            const double w = out[3][2] * -d + out[3][3];
            return z / w;
        };
        EXPECT_EQ(out[3][2], -1.0f);
        EXPECT_EQ(out[3][3], 0.0f);
        EXPECT_LE(std::fabs(zOverW(c.nearZ) + 1.0), 2.0 * step) << "near " << c.nearZ << ", far " << c.farZ;
        EXPECT_LE(std::fabs(zOverW(c.farZ)), step) << "near " << c.nearZ << ", far " << c.farZ;
        EXPECT_EQ(out[0][0], projection[0][0]);
        EXPECT_EQ(out[1][1], projection[1][1]);
    }
}

} // namespace
