/*
 * Fixes the state of a Light straight after construction and the exact calls Serialize makes,
 * which RecordingSerializer keeps as lines of text.
 */
#include "Library/Graphics/Lighting/Light.h"

#include "Library/Math/Math.h"
#include "tests/Support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(LightTest, ANewLightIsADisabledDirectionalLightPointingDown)
{
    const Light light;
    EXPECT_FALSE(light.enabled);
    EXPECT_EQ(light.type, Light::LIGHTTYPE_DIRECTIONAL);
    EXPECT_FLOAT_EQ(light.direction.y, -1.0f);
    EXPECT_FLOAT_EQ(light.direction.x, 0.0f);
    EXPECT_FLOAT_EQ(light.attenuation.x, 1.0f);
    EXPECT_FLOAT_EQ(light.attenuation.y, 0.0f);
    EXPECT_FLOAT_EQ(light.attenuation.z, 0.0f);
    EXPECT_FLOAT_EQ(light.maxRange, 100.0f);
    // The angle is in radians, so this is 90 degrees.
    EXPECT_FLOAT_EQ(light.outerAngle, Math::PI / 2.0f);
    EXPECT_FLOAT_EQ(light.diffuse.red, 1.0f);
    EXPECT_FLOAT_EQ(light.ambient.red, 0.0f);
}

TEST(LightTest, KeysAreWrittenInOrderInALightSection)
{
    Light light;
    RecordingSerializer serializer;
    light.Serialize(&serializer, "Sun");
    // Whole vectors are compared, so a renamed, moved, added or missing key fails the test. The
    // hint for Type has to come before its key, and the section must be closed by "end".
    const std::vector<std::string> expected = {
        "section Light Sun", "key Enabled",    "hint Type",      "key Type",     "key Position",
        "key Direction",     "key Ambient",    "key Diffuse",    "key Specular", "key Range",
        "key Attenuation",   "key OuterAngle", "key InnerAngle", "key FallOff",  "end"};
    EXPECT_EQ(serializer.calls, expected);
}

} // namespace
