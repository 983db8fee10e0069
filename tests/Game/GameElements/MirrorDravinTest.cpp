// The mirror element draws the player's own model once more, turned half a
// turn about the vertical line through the element, with its fade as alpha,
// and puts the model back where the player stands.
#include "Game/GameElements/MirrorDravin.h"

#include "Game/Player/Player.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// Keeps where and how turned it stood at each draw.
class MirroredFigure : public GrannyModel
{
public:
    // One entry per draw, copied at that moment: the mirror moves the model only for its draw, so
    // reading the model afterwards would show it already put back.
    struct Draw
    {
        Vector3 position;
        Quaternion rotation;
        float alpha; // the weight of the technique drawn with, 1 without one
    };
    // Both overloads end in Record, so a draw is counted whether or not it goes through a
    // technique.
    void Render() override { Record(nullptr); }
    void Render(Technique* technique) override { Record(technique); }
    void Record(const Technique* technique)
    {
        draws.push_back({GetPosition(), GetRotation(), technique != nullptr ? technique->blendWeight : 1.0f});
    }
    std::vector<Draw> draws;
};

class MirrorDravinTest : public PhysicsTest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        figure = new MirroredFigure();
        player = std::make_unique<Player>(figure);
        // Away from the origin, so a turn about the world's own axis would not pass for one about
        // the element.
        mirror.SetPosition(Vector3(10, 0, -4));
    }
    void TearDown() override
    {
        // The reverse of SetUp: the player goes while the world is still up.
        player.reset();
        WorldFixture::TearDown();
    }

    static void ExpectSamePlace(const Vector3& actual, const Vector3& expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    }
    static void ExpectSameTurn(const Quaternion& actual, const Quaternion& expected, const char* what)
    {
        // A quaternion and its negation are the same rotation, so a dot product of -1 counts as
        // equal too.
        EXPECT_NEAR(std::fabs(actual.DotProduct(expected)), 1.0f, 1e-4f) << what;
    }

    MirroredFigure* figure = nullptr; // the player's
    std::unique_ptr<Player> player;
    MirrorDravin mirror;
};

TEST_F(MirrorDravinTest, ThePlayerIsImagedOppositeTheElementTurnedHalfATurnAndPutBack)
{
    const Quaternion halfTurn(Vector3::Y_AXIS, Math::PI);
    // The half turn gives x = 2 * 10 - x and z = 2 * -4 - z and keeps y: standing at (11, 2, -1)
    // is imaged at (9, 2, -7).
    const struct
    {
        Vector3 standing;
        float facing;
        Vector3 image;
        const char* what;
    } cases[] = {{Vector3(12, 1.5f, -4), 0.0f, Vector3(8, 1.5f, -4), "2 m east: 2 m west, at the player's height"},
                 {Vector3(10, 0, -4), Math::HALF_PI, Vector3(10, 0, -4), "on the element: in place"},
                 {Vector3(11, 2, -1), 1.0f, Vector3(9, 2, -7), "aside both ways"}};
    for (const auto& c : cases)
    {
        const Quaternion facing(Vector3::Y_AXIS, c.facing);
        player->SetPosition(c.standing);
        player->SetRotation(facing);
        // The figure is shared by the cases; without this the count would grow and draws[0] would
        // stay the first case's.
        figure->draws.clear();
        mirror.Render();
        // Stops here when nothing was drawn, as the checks below index draws[0].
        ASSERT_EQ(figure->draws.size(), 1u) << c.what;
        ExpectSamePlace(figure->draws[0].position, c.image, c.what);
        ExpectSameTurn(figure->draws[0].rotation, facing * halfTurn, c.what);
        // The image faces back: its forward is the player's reversed.
        ExpectSamePlace(figure->draws[0].rotation.Rotate(Vector3::Z_AXIS), -facing.Rotate(Vector3::Z_AXIS), c.what);
        // The model is the player's own, so in the first case it must stand at x = 12 again, not
        // at the image's 8.
        ExpectSamePlace(figure->GetPosition(), c.standing, "back where the player stands");
        ExpectSameTurn(figure->GetRotation(), facing, "turned back as the player is");
    }
}

TEST_F(MirrorDravinTest, TheFadeIsTheImagesAlphaAndAdvancesWithTheUpdate)
{
    EXPECT_EQ(mirror.GetFader(), &mirror.fader);
    EXPECT_FLOAT_EQ(mirror.fader.GetValue(), 1.0f);
    // From 1 to 0 over 2 s: 0.5 after the first second, 0 after the second.
    mirror.fader.FadeTo(0.0f, 2.0f);
    mirror.Update(1.0f);
    EXPECT_FLOAT_EQ(mirror.fader.GetValue(), 0.5f);
    mirror.Render();
    ASSERT_EQ(figure->draws.size(), 1u);
    EXPECT_FLOAT_EQ(figure->draws[0].alpha, 0.5f) << "the image half faded";
    mirror.Update(1.0f);
    mirror.Render();
    // Draws are not cleared in this test, so a count still at 1 means the last Render added none.
    EXPECT_EQ(figure->draws.size(), 1u) << "faded out: nothing drawn";
    player->SetVisible(false);
    // The fade is whole again, so only the player's being hidden can keep the image away.
    mirror.fader.SetFade(1.0f);
    mirror.Render();
    EXPECT_EQ(figure->draws.size(), 1u) << "a hidden player has no image";
    player->SetVisible(true);
    mirror.Render();
    ASSERT_EQ(figure->draws.size(), 2u);
    // Record also notes 1 for a draw without a technique, so either way of drawing a whole image
    // passes.
    EXPECT_FLOAT_EQ(figure->draws[1].alpha, 1.0f) << "whole";
}

TEST_F(MirrorDravinTest, ReadingPlacesTheElementAndTheFactoryMakesOne)
{
    // The position differs from the one SetUp gave, so the check fails if nothing is read.
    SerializationTest::StringFile file("[MirrorDravin] \"Mirror\"\n{\n\"Position\" 1 2 3\n\"Rotation\" 0 1 0 0\n}\n\n");
    AsciiSerializer reader(&file, false);
    mirror.Serialize(&reader, "Mirror");
    EXPECT_EQ(mirror.GetPosition(), Vector3(1, 2, 3));
    ExpectSameTurn(mirror.GetRotation(), Quaternion(0, 1, 0, 0), "rotation read");
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("MirrorDravin", true));
    // The cast gives null both for no element and for one of another type.
    EXPECT_NE(dynamic_cast<MirrorDravin*>(made.get()), nullptr);
}

// A plain TEST without the fixture, since its SetUp would make a player.
TEST(MirrorDravinAlone, WithoutAPlayerNothingIsDrawn)
{
    ASSERT_EQ(Player::singletonPointer, nullptr);
    MirrorDravin mirror;
    mirror.Render();
    mirror.Update(0.1f);
    EXPECT_FLOAT_EQ(mirror.fader.GetValue(), 1.0f);
}

} // namespace
