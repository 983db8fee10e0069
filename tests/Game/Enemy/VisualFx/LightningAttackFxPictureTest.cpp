// The lightning attack in the arena's pictures: at two seconds the arc
// between the claws over a frame darkened to a fifth; at 4.2 seconds the
// strike and the danger ring round the player. The bolts change the frame
// only inside the rectangle their own points project to. The player's tint
// does not show: his capsule is drawn unlit.
#include "Game/Enemy/VisualFx/LightningAttackFx.h"

#include "Game/VisualFx/Lightning.h"
#include "tests/Game/Enemy/ArenaBolts.h"
#include "tests/Game/Enemy/EnemyArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace LightningAttackFxPictureTests
{

class LightningAttackFxPictureTest : public EnemyArena
{
protected:
    static constexpr Vector3 OWNER{0.0f, 0.0f, 5.0f};
    static constexpr Vector3 TARGET{0.0f, 0.0f, 0.0f};

    void SetUp() override
    {
        owner = Spawn<Enemy>(OWNER);
        GiveFigure(owner, ClawedFigure(), "clawed");
        fx.Init(owner, "bjRightClaw", "bjLeftClaw", 2.0f);
        PlacePlayer(TARGET);
        Lightning::queue.clear();
        pictureExtras.push_back([this] {
            if (darken)
                fx.PreRender();
            if (bolts)
            {
                fx.Render();
                Lightning::FlushQueue();
            }
        });
    }
    void TearDown() override
    {
        pictureExtras.clear();
        Lightning::queue.clear();
    }

    void RunTo(float t, bool strike)
    {
        while (fx.totalLightningTime < t - 1e-5f)
            fx.Update(std::min(DT, t - fx.totalLightningTime), true, strike, TARGET);
    }

    Arena::Rect AroundBolts(const Arena::Picture& picture) const { return Arena::AroundBolts(picture, fx); }

    // The frame with the darkening and the bolts, and without the bolts.
    std::pair<Arena::Picture, Arena::Picture> Take(const std::string& name)
    {
        darken = true;
        bolts = true;
        Arena::Picture with = Picture(name);
        bolts = false;
        Arena::Picture without = Picture(name + "-no-bolts");
        return {std::move(with), std::move(without)};
    }

    Enemy* owner = nullptr;
    LightningAttackFx fx;
    bool darken = false;
    bool bolts = false;
};

TEST_F(LightningAttackFxPictureTest, TheArcBetweenTheClawsOverADarkenedFrame)
{
    const Arena::Picture plain = Picture("arena-lightning-plain");
    fx.OnStart();
    RunTo(2.0f, false);
    ASSERT_NEAR(fx.lightningScreenFader.GetValue(), 0.8f, 1e-5f);
    ASSERT_TRUE(fx.lightnings[LightningAttackFx::RIGHT]->IsActive());
    const auto [arc, dark] = Take("arena-lightning");

    Arena::ExpectCornersDarkened(plain, arc, 0.8f);
    const Arena::Rect around = AroundBolts(arc);
    ASSERT_FALSE(around.IsEmpty());
    EXPECT_GT(arc.Differing(dark, around, true), 0) << "the arc shows between the claws";
    EXPECT_EQ(arc.Differing(dark, around, false), 0) << "and only there";
}

TEST_F(LightningAttackFxPictureTest, TheStrikeAndTheDangerRingRoundThePlayer)
{
    fx.OnStart();
    RunTo(4.0f, false);
    RunTo(4.2f, true);
    int ring = 0;
    for (const Lightning* bolt : fx.lightningsPlayer)
        ring += bolt->IsActive() ? 1 : 0;
    ASSERT_EQ(ring, LightningAttackFx::NUM_DANGER_BOLTS);
    const auto [strike, dark] = Take("arena-lightning-strike");
    const Arena::Rect around = AroundBolts(strike);
    ASSERT_FALSE(around.IsEmpty());
    EXPECT_GT(strike.Differing(dark, around, true), 0) << "the strike and the ring show";
    EXPECT_EQ(strike.Differing(dark, around, false), 0) << "and only round the bolts";
    // The strike ends at the player's body.
    const Arena::Rect nearPlayer =
        strike.AroundSphere(TARGET + Vector3(0.0f, LightningAttackFx::STRIKE_BODY_HEIGHT, 0.0f), 0.5f);
    EXPECT_GT(strike.Differing(dark, nearPlayer, true), 0) << "the bolts reach the player";
}

} // namespace LightningAttackFxPictureTests
