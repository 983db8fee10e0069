/*
 * Checks how the waver effect moves a camera's eye and rolls its up vector, and how its tilt limit
 * is stored. Settings go in as public fields, Update adds time, and Apply changes the caller's eye
 * and up vectors and returns whether it did anything. The last test makes the effect by name and
 * sends its settings out and back through text.
 */
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraWaverEffect.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "tests/Library/Graphics/Camera/CameraTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using CameraTest::ExpectNear;
using SerializationTest::StringFile;

namespace
{

TEST(CameraWaverEffect, TheEyeSwaysAlongTheViewsAxes)
{
    Camera camera;
    Matrix4 view;
    view.BuildLookAt(Vector3::ZERO, Vector3(1, 0, 0), Vector3::Y_AXIS); // turned: R is not the identity
    camera.SetViewMatrix(view);
    CameraWaverEffect effect;
    // Only y has a speed: after 0.3 s the phase is 2 * 0.3 = 0.6, so the eye moves 0.5 * cos(0.6),
    // about 0.41, along the view's own y axis.
    effect.waverSpeed = Vector3(0, 2, 0);
    effect.waverExtend = Vector3(0, 0.5f, 0);
    effect.waverMaxTilt = 1.0f;
    effect.Update(0.3f);

    Vector3 eye(1, 2, 3);
    Vector3 up = Vector3::Y_AXIS;
    Vector3 direction = Vector3::X_AXIS;
    EXPECT_TRUE(effect.Apply(&camera, eye, up, direction));
    const Vector3 expected = Vector3(1, 2, 3) + view.GetRotation() * Vector3(0, 0.5f * std::cos(0.6f), 0);
    ExpectNear(eye, expected);
    EXPECT_EQ(up, Vector3::Y_AXIS) << "no roll without a sideways extent";

    // A sideways extent rolls the up vector about the view by the tilt.
    effect.waverSpeed = Vector3(1, 0, 0);
    // No Update comes between the two Apply calls, yet the new speed counts for the whole 0.3 s:
    // the phase is worked out from elapsed time when applied. The tilt is waverMaxTilt * sin(1 *
    // 0.3), about 0.296 radians.
    effect.waverExtend = Vector3(2, 0, 0);
    EXPECT_TRUE(effect.Apply(&camera, eye, up, direction));
    Vector3 rolled = Vector3::Y_AXIS;
    rolled.RotateAbout(Vector3::X_AXIS, std::sin(0.3f));
    ExpectNear(up, rolled);
}

TEST(CameraWaverEffect, NoSpeedNoSway)
{
    Camera camera;
    CameraWaverEffect effect;
    effect.waverExtend = Vector3(1, 1, 1);
    effect.Update(1.0f);
    Vector3 eye(1, 2, 3);
    Vector3 up = Vector3::Y_AXIS;
    Vector3 direction = Vector3::Z_AXIS;
    // At phase 0 the vertical cosine is 1, so without this case a still effect would hold the eye
    // off its place.
    EXPECT_FALSE(effect.Apply(&camera, eye, up, direction));
    EXPECT_EQ(eye, Vector3(1, 2, 3));
}

TEST(CameraWaverEffect, TheTiltIsDegreesInTheSettingsAndMadeByItsFactoryName)
{
    std::unique_ptr<GameElement> created(GenericFactory<GameElement>::Instance()->Create("CameraWaverEffect", false));
    auto* effect = dynamic_cast<CameraWaverEffect*>(created.get());
    ASSERT_NE(effect, nullptr);
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        effect->Serialize(&writer, "Sway");
    }
    const size_t at = file.text.find("\"Max Tilt\"");
    ASSERT_NE(at, std::string::npos) << file.text;
    // Replaces the rest of the line, old value included; rewinding pos then lets the reader start
    // at the top.
    file.text.replace(at, file.text.find('\n', at) - at, "\"Max Tilt\" 10");
    file.pos = 0;
    {
        AsciiSerializer reader(&file, false);
        effect->Serialize(&reader, "Sway");
    }
    // 10 degrees is 0.174533 radians: the field holds radians, and only the text holds degrees.
    EXPECT_NEAR(effect->waverMaxTilt, 0.174533f, 1e-6f);
    StringFile written;
    {
        AsciiSerializer writer(&written, true);
        effect->Serialize(&writer, "Sway");
    }
    EXPECT_NE(written.text.find("\"Max Tilt\" 10.000000\n"), std::string::npos) << written.text;
}

} // namespace
