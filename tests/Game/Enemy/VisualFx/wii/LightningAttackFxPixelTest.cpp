// The lightning attack's darkening on the software pipe: a black cover at the
// darkening's alpha over the whole frame.
#include "Game/Enemy/VisualFx/LightningAttackFx.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <utility>

namespace LightningAttackFxPixelTests
{

using namespace pixels;

// Fills the frame with white, lets the effect draw its cover through PreRender and reads single
// pixels back. The effect has no owner here, since the cover needs none.
class LightningAttackFxPixelTest : public PixelFixture
{
};

TEST_F(LightningAttackFxPixelTest, FullDarkeningLeavesAFifthOfAWhiteFrame)
{
    LightningAttackFx fx;
    fx.OnStart();
    // One frame of a full second completes the fade in.
    fx.Update(1.0f, true, false, Vector3::ZERO);
    ASSERT_NEAR(fx.lightningScreenFader.GetValue(), 0.8f, 1e-5f);
    GXHostFillEfb(WHITE, 0xFFFFFF);
    fx.PreRender();
    // A cover of 0.8 leaves 255 * 0.2 = 51.
    const GXColor fifth{51, 51, 51, 255};
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{WIDTH / 2, HEIGHT / 2}, std::pair{WIDTH - 2, HEIGHT - 2}})
        EXPECT_TRUE(Near(Pixel(x, y), fifth, 2)) << x << ", " << y << ": " << Describe(Pixel(x, y));
}

TEST_F(LightningAttackFxPixelTest, NoDarkeningLeavesTheFrame)
{
    LightningAttackFx fx;
    fx.OnStart();
    GXHostFillEfb(WHITE, 0xFFFFFF);
    fx.PreRender();
    // Tolerance zero: at alpha zero no pixel value may change.
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), WHITE, 0)) << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
}

} // namespace LightningAttackFxPixelTests
