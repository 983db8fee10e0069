// The energy band drawn on the software pipe: additive ribbons in its
// colour, nothing while idle.
#include "Game/Player/EnergyTransfer.h"
#include "Library/Math/Math.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

namespace
{

using namespace pixels;

class EnergyTransferRenderTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        Matrix4 view;
        view.BuildLookAt(Vector3::ZERO, Vector3(0.0f, 0.0f, 1.0f), Vector3::Y_AXIS);
        Matrix4 projection;
        projection.BuildPerspective(Math::PI / 4.0f, static_cast<float>(WIDTH) / HEIGHT, 0.5f, 100.0f, true);
        SetCamera(Matrix4::IDENTITY, view, projection);
        // Adding to black leaves a band's own colour in the pixel, so the test can read it back
        // directly.
        GXHostFillEfb(BLACK, 0xFFFFFF);
        band.sides = 1;
        band.radius = 0.1f;
        // Red and blue share no channel, so a pixel that got both colours shows each of them
        // whole.
        band.color = Color(1.0f, 0.0f, 0.0f, 1.0f);
        band.doDamageColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
        band.Pull(0.0f);
        band.Update(0.0f);
    }
    size_t Primitives()
    {
        // Empties the record first, so the count covers this one Render; that Render also really
        // draws into the frame.
        GXHostTakePrimitives();
        band.Render();
        return GXHostTakePrimitives().size();
    }

    EnergyTransfer band;
};

TEST_F(EnergyTransferRenderTest, TheBandAddsItsColourAndTheDamageColourWhileDamaging)
{
    EXPECT_EQ(Primitives(), 0u) << "idle";
    // The midpoint (0, 0, 5) lies on the camera's axis, so the band crosses the centre pixel.
    band.StartRipping(Vector3(-1.0f, 0.0f, 5.0f), Vector3(1.0f, 0.0f, 5.0f));
    EXPECT_GE(Primitives(), 1u);
    const GXColor red{255, 0, 0, 255};
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), red, 1)) << "within 1: " << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2 - 40), BLACK, 0)) << "a thin band";
    // The frame still holds the red that Primitives() drew; blue added to it gives (255, 0, 255),
    // while a cleared frame would show no red.
    band.doDamage = true;
    band.Render();
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), GXColor{255, 0, 255, 255}, 1))
        << "added over the red, within 1: " << Describe(Pixel(WIDTH / 2, HEIGHT / 2));

    band.StopRipping();
    band.Update(0.5f);
    EXPECT_EQ(Primitives(), 0u) << "faded out";
}

} // namespace
