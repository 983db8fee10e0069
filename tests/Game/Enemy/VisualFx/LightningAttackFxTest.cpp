// The lightning attack's look over its timeline: the claw balls, the arc,
// the rise, the strike and when it never comes; the danger ring closing in;
// the player's tint by distance and time; the darkening and the owner's
// light; the ring wave once per attack; missing claw bones; and the danger
// bolts' shared look when read.
#include "Game/Enemy/VisualFx/LightningAttackFx.h"

#include "Game/GameElements/IrradianceVolume.h"
#include "Game/VisualFx/Lightning.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Sphere.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace LightningAttackFxTests
{

using Fx = LightningAttackFx;

// Steps the effect directly, with no boss logic round it: the fixture sets up an owner with two
// claws, the player and a fixed target. The timeline tests call OnStart, run frames through RunTo
// and look at bolts, faders and tint at chosen times. Times count from OnStart, which puts the
// clock back to zero, and RunTo only moves forwards, so checks within one attack go in rising
// time. The strike is no fixed point of the timeline: it follows the flag handed in with the
// frames. The reading tests leave the timeline alone and pass text through the serializer.
class LightningAttackFxTest : public EnemyArena
{
protected:
    // The radius of the hit zone round TARGET: a player inside it is struck at his body, and the
    // tint is full out to this distance.
    static constexpr float RADIUS = 2.0f;
    static constexpr Vector3 OWNER{0.0f, 0.0f, 5.0f};
    static constexpr Vector3 TARGET{0.0f, 0.0f, 0.0f};
    // The claws of the figure standing at OWNER, facing +z.
    static constexpr Vector3 RIGHT_TIP{-1.0f, 2.0f, 6.0f};
    // With the owner facing +z his right is -x, so the left claw has the positive x. Both tips are
    // one unit ahead of OWNER and two up.
    static constexpr Vector3 LEFT_TIP{1.0f, 2.0f, 6.0f};
    // Twenty units straight above TARGET. The rising bolts end here and the strike comes down from
    // here.
    static constexpr Vector3 SKY{0.0f, 20.0f, 0.0f};

    // The order matters: Init looks up the claw bones in the owner's figure, so the figure has to
    // be there first. Without it both bone indices would stay at -1 and the tips would fall back
    // to the owner's position.
    void SetUp() override
    {
        owner = Spawn<Enemy>(OWNER);
        GiveFigure(owner, ClawedFigure(), "clawed");
        fx.Init(owner, "bjRightClaw", "bjLeftClaw", RADIUS);
        PlacePlayer(TARGET);
        // The queue is static and so shared by all tests; it is emptied before and after each one
        // so that nothing queued by one test reaches the next.
        Lightning::queue.clear();
    }
    void TearDown() override { Lightning::queue.clear(); }

    // Runs the attack on in frames of at most 1/30 s until the time since its start.
    void RunTo(float t, bool strike = false)
    {
        // The last frame is cut short so that the clock lands on t and not up to a frame past it.
        // The 1e-5 keeps a rounding remainder from adding one more, almost empty frame. A t
        // already reached runs no frame at all, and the strike flag goes to every frame of the
        // run.
        while (fx.totalLightningTime < t - 1e-5f)
            fx.Update(std::min(DT, t - fx.totalLightningTime), true, strike, TARGET);
    }
    // True for an active bolt with its two ends at the given points. A ball is a bolt whose ends
    // coincide, so the same check with one point given twice recognises it.
    static bool Runs(const Lightning* bolt, const Vector3& from, const Vector3& to)
    {
        return bolt->IsActive() && bolt->GetSubPosition(0).Equals(from, 1e-4f) &&
               bolt->GetSubPosition(1).Equals(to, 1e-4f);
    }
    Lightning* Right() const { return fx.lightnings[Fx::RIGHT]; }
    Lightning* Left() const { return fx.lightnings[Fx::LEFT]; }

    Enemy* owner = nullptr;
    LightningAttackFx fx;
};

TEST_F(LightningAttackFxTest, TheClawsGrowBallsThenJoinInAnArcThatThickens)
{
    fx.OnStart();
    // Half of the 1.28 s the balls have before the arc, so they are caught half way through their
    // growth.
    RunTo(0.64f);
    EXPECT_TRUE(fx.rightTip.Equals(RIGHT_TIP, 1e-4f));
    EXPECT_TRUE(fx.leftTip.Equals(LEFT_TIP, 1e-4f));
    EXPECT_TRUE(Runs(Right(), RIGHT_TIP, RIGHT_TIP)) << "a ball at the right claw";
    EXPECT_TRUE(Runs(Left(), LEFT_TIP, LEFT_TIP)) << "a ball at the left claw";
    EXPECT_NEAR(Right()->parameters.billboardSize, 0.5f, 1e-5f);
    EXPECT_NEAR(Left()->parameters.billboardSize, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(Right()->parameters.forkProbability, 0.0f);

    // The arc lasts from 1.28 s to 3.5 s, 2.22 s in all, and its width grows evenly from 0.05 by
    // 0.1. At 1.30 s it has run 0.02 s, giving about 0.0509; at 2.39 s exactly half, giving 0.1;
    // at 3.49 s it is just short of 0.15.
    const struct
    {
        float t;
        float width;
    } arc[] = {{1.30f, 0.05f + 0.02f / 2.22f * 0.1f}, {2.39f, 0.1f}, {3.49f, 0.05f + 2.21f / 2.22f * 0.1f}};
    for (const auto& at : arc)
    {
        RunTo(at.t);
        // Both bolts run the same way, from the right tip to the left one, so the arc is two bolts
        // lying over each other.
        for (const Lightning* bolt : fx.lightnings)
        {
            EXPECT_TRUE(Runs(bolt, RIGHT_TIP, LEFT_TIP)) << at.t;
            EXPECT_NEAR(bolt->parameters.renderSize, at.width, 1e-4f) << at.t;
        }
    }
}

TEST_F(LightningAttackFxTest, TheRightBoltRisesToTheSkyFirstThenTheLeft)
{
    fx.OnStart();
    // The right bolt has left the arc at 3.5 s, while the left one's turn is still to come. The
    // left one keeps the arc's final width of 0.15 but has both ends back at its own claw.
    RunTo(3.6f);
    EXPECT_TRUE(Runs(Right(), RIGHT_TIP, SKY));
    EXPECT_FLOAT_EQ(Right()->parameters.renderSize, 0.2f);
    EXPECT_FLOAT_EQ(Right()->parameters.forkProbability, 1.0f);
    EXPECT_TRUE(Runs(Left(), LEFT_TIP, LEFT_TIP)) << "the left one waits as a ball";
    EXPECT_FLOAT_EQ(Left()->parameters.renderSize, 0.15f);
    RunTo(3.9f);
    EXPECT_FALSE(Right()->IsActive());
    EXPECT_TRUE(Runs(Left(), LEFT_TIP, SKY));
    EXPECT_FLOAT_EQ(Left()->parameters.renderSize, 0.2f);
    EXPECT_FLOAT_EQ(Left()->parameters.forkProbability, 1.0f);
}

// The strike's half second counts from the first frame that reports it, not from the four second
// mark.
TEST_F(LightningAttackFxTest, AStrikeReportedOnlyAfterFourSecondsComesDownAtOnceForHalfASecond)
{
    fx.OnStart();
    // One frame past four seconds without a report: both bolts have finished rising and are off,
    // so whatever shows after this comes from the strike.
    RunTo(4.0f + DT);
    EXPECT_FALSE(Right()->IsActive());
    EXPECT_FALSE(Left()->IsActive()) << "no strike reported: nothing comes down";
    // A single frame with the flag set is enough to bring both bolts down.
    RunTo(4.0f + 2.0f * DT, true);
    // The player stands in the zone: the bolts end at his body.
    const Vector3 body = TARGET + Vector3(0.0f, Fx::STRIKE_BODY_HEIGHT, 0.0f);
    for (const Lightning* bolt : fx.lightnings)
    {
        EXPECT_TRUE(Runs(bolt, body, SKY));
        EXPECT_FLOAT_EQ(bolt->parameters.renderSize, 0.1f);
        EXPECT_FLOAT_EQ(bolt->parameters.forkProbability, 0.0f);
    }
    // Thirteen frames after the strike's first one, about 0.43 s. Two frames later it is fifteen,
    // the full 0.5 s, and the bolts go out although the flag is still set.
    RunTo(4.0f + 15.0f * DT, true);
    EXPECT_TRUE(Right()->IsActive()) << "less than half a second of strike";
    RunTo(4.0f + 17.0f * DT, true);
    EXPECT_FALSE(Right()->IsActive());
    EXPECT_FALSE(Left()->IsActive());
}

TEST_F(LightningAttackFxTest, AStrikeOutsideTheZoneEndsAtTheTarget)
{
    // Half a unit outside the zone, so the bolts must ignore the player's body and end on the
    // target's own point.
    PlacePlayer(TARGET + Vector3(RADIUS + 0.5f, 0.0f, 0.0f));
    fx.OnStart();
    RunTo(4.0f);
    RunTo(4.0f + DT, true);
    EXPECT_TRUE(Runs(Right(), TARGET, SKY));
}

// The strike's half second starts with the report even while the bolts are still rising. Reported
// from 3.5 s on, it is used up by 4.0 s, when the bolts could first come down.
TEST_F(LightningAttackFxTest, AStrikeReportedHalfASecondBeforeFourSecondsNeverComesDown)
{
    fx.OnStart();
    RunTo(3.5f);
    RunTo(4.0f, true);
    // Looks after every single frame, since a bolt that came down for just one of them would be
    // missed by a check at the end.
    for (int frame = 0; frame < 10; ++frame)
    {
        RunTo(4.0f + static_cast<float>(frame + 1) * DT, true);
        EXPECT_FALSE(Right()->IsActive()) << frame;
        EXPECT_FALSE(Left()->IsActive()) << frame;
    }
    EXPECT_FLOAT_EQ(fx.lightningScreenFader.GetRequestedValue(), fx.maxScreenAlpha) << "the darkening stays";
}

TEST_F(LightningAttackFxTest, TheDangerRingShowsFromTwoAndAHalfSecondsWhole)
{
    // The factor climbs evenly over the 1.5 s from 2.5 s to 4.0 s, so 3.25 s gives 0.75 / 1.5 =
    // 0.5. It then stays at one up to and including 4.5 s and drops to zero without a fade.
    const struct
    {
        float t;
        float f;
    } cases[] = {{2.4f, 0.0f}, {2.5f, 0.0f}, {3.25f, 0.5f}, {4.0f, 1.0f}, {4.5f, 1.0f}, {4.51f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(fx.DangerFactor(c.t), c.f) << c.t;
}

TEST_F(LightningAttackFxTest, TheDangerRingClosesInFrontOfThePlayerAndGrowsOpaque)
{
    // Facing +z with some pitch: the ring moves along the level facing.
    player->direction = Vector3(0.0f, 0.6f, 0.8f);
    // The ring's centre is shifted 0.75 units straight ahead; the pitch of the facing must neither
    // lift it nor shorten the shift.
    const Vector3 facing(0.0f, 0.0f, 0.75f);
    // Draws the start angle in advance, then seeds again so that OnStart gets the same number.
    // This holds only while the start angle is the first number OnStart draws; another draw put
    // before it would break the expected places.
    Random::Seed(21);
    const float start = Random::Unit() * Math::DOUBLE_PI;
    Random::Seed(21);
    fx.OnStart();
    for (int i = 0; i < Fx::NUM_DANGER_BOLTS; ++i)
    {
        // Neighbouring bolts stand 60 degrees apart, counted on from the random start angle.
        const float angle = start + static_cast<float>(i) * Math::PI / 3.0f;
        const Vector3 ideal(RADIUS * std::cos(angle), 0.0f, RADIUS * std::sin(angle));
        // What is left after taking away the exact place on the circle is the random shift: at
        // most a twentieth of the radius, here 0.1, separately along x and z, and none in height.
        const Vector3 jitter = fx.lightningsPlayerOffsets[i] - ideal;
        EXPECT_LE(std::fabs(jitter.x), 0.05f * RADIUS + 1e-5f) << i;
        EXPECT_LE(std::fabs(jitter.z), 0.05f * RADIUS + 1e-5f) << i;
        EXPECT_FLOAT_EQ(jitter.y, 0.0f) << i;
    }
    RunTo(2.4f);
    for (const Lightning* bolt : fx.lightningsPlayer)
        EXPECT_FALSE(bolt->IsActive());

    // At 3.25 s the danger factor is 0.5 and at 4.2 s it is 1. The ring shrinks from 3.0 to 0.4
    // times its radius, half way being 1.7; alpha rises from 0.1 to 0.35, half way 0.225; and the
    // width is the factor times 0.1.
    const struct
    {
        float t;
        float radiusFactor;
        float alpha;
        float width;
    } stages[] = {{3.25f, 1.7f, 0.225f, 0.05f}, {4.2f, 0.4f, 0.35f, 0.1f}};
    for (const auto& stage : stages)
    {
        RunTo(stage.t);
        for (int i = 0; i < Fx::NUM_DANGER_BOLTS; ++i)
        {
            // The stored offsets are scaled about the centre, so each bolt keeps its own angle and
            // shift while the ring closes. The foot sits half a unit below the ground, which puts
            // the top of a six unit bolt at 5.5.
            const Vector3 foot =
                TARGET + fx.lightningsPlayerOffsets[i] * stage.radiusFactor + facing - Vector3(0.0f, 0.5f, 0.0f);
            const Lightning* bolt = fx.lightningsPlayer[i];
            EXPECT_TRUE(Runs(bolt, foot, foot + Vector3(0.0f, 6.0f, 0.0f))) << stage.t << " bolt " << i;
            EXPECT_NEAR(bolt->parameters.color.alpha, stage.alpha, 1e-5f) << stage.t;
            EXPECT_NEAR(bolt->parameters.renderSize, stage.width, 1e-5f) << stage.t;
        }
    }
    // Past 4.5 s the whole ring is gone at once, not faded.
    RunTo(4.6f);
    for (const Lightning* bolt : fx.lightningsPlayer)
        EXPECT_FALSE(bolt->IsActive());
}

// The tint mixes two colours by a share g: the light at the player times 1 - g, plus the bolts'
// colour times a flicker times g. The flicker is random, so the test solves for it and checks its
// range instead of a fixed colour.
TEST_F(LightningAttackFxTest, TheTintIsFullToTheHitRadiusAndGoneThreeBeyond)
{
    // Full out to the radius of 2, then falling evenly over 3 units: at a distance of 3.5 it is 1
    // - 1.5 / 3 = 0.5.
    const struct
    {
        float distance;
        float g;
    } cases[] = {{0.0f, 1.0f}, {RADIUS, 1.0f}, {RADIUS + 1.5f, 0.5f}, {RADIUS + 3.0f, 0.0f}, {RADIUS + 5.0f, 0.0f}};
    for (const auto& c : cases)
    {
        PlacePlayer(TARGET + Vector3(c.distance, 0.0f, 0.0f));
        // Takes off the tint of the case before, so that the check further down can only pass
        // through this attack's own frames.
        player->OverwriteColor(false, Color::WHITE);
        fx.OnStart();
        // At this time the danger ring is at its full factor, which leaves distance as the only
        // thing that weakens the tint.
        RunTo(4.2f);
        // The light has to be sampled with the same sphere the effect uses, 1.5 above the player's
        // feet, or the mix cannot be taken apart again.
        const Color light =
            IrradianceVolume::GetIrradiance(Sphere(player->GetPosition() + Vector3(0.0f, 1.5f, 0.0f), 0.5f));
        const Color bolt = fx.lightningsPlayer[0]->parameters.color;
        ASSERT_TRUE(player->doOverwriteColor) << c.distance;
        const Color tint = player->overwriteColor;
        EXPECT_FLOAT_EQ(tint.alpha, light.alpha) << c.distance;
        // With no share of the bolts the division below would be by zero. The player's colour is
        // still overwritten here, only with the plain light.
        if (c.g == 0.0f)
        {
            EXPECT_NEAR(tint.red, light.red, 1e-5f) << c.distance;
            EXPECT_NEAR(tint.blue, light.blue, 1e-5f) << c.distance;
            continue;
        }
        // What the bolts gave, as a share of their colour: one flicker for every channel.
        const float flickerRed = (tint.red - light.red * (1.0f - c.g)) / (bolt.red * c.g);
        const float flickerBlue = (tint.blue - light.blue * (1.0f - c.g)) / (bolt.blue * c.g);
        EXPECT_NEAR(flickerRed, flickerBlue, 1e-4f) << c.distance;
        // The bolts never give less than 0.6 of their colour or more than all of it.
        EXPECT_GE(flickerRed, 0.6f - 1e-4f) << c.distance;
        EXPECT_LE(flickerRed, 1.0f + 1e-4f) << c.distance;
    }
}

// Once the ring ends at 4.5 s the tint fades over two seconds, so half is left at 5.5 s.
TEST_F(LightningAttackFxTest, TheTintFadesOutBySixAndAHalfSecondsAndIsOffOnceTheAttackStops)
{
    fx.OnStart();
    RunTo(5.5f);
    EXPECT_TRUE(player->doOverwriteColor) << "half the tint a second after the ring";
    RunTo(6.5f + DT);
    EXPECT_FALSE(player->doOverwriteColor);
    EXPECT_EQ(player->overwriteColor, Color::WHITE);

    // A second attack on the same effect: the clock starts from zero again, otherwise RunTo would
    // find 4.2 s long past and run nothing.
    fx.OnStart();
    RunTo(4.2f);
    ASSERT_TRUE(player->doOverwriteColor);
    // The first flag says whether the attack still runs. One frame without it must clear the tint
    // and every bolt, even in the middle of the ring.
    fx.Update(DT, false, false, TARGET);
    EXPECT_FALSE(player->doOverwriteColor);
    EXPECT_EQ(player->overwriteColor, Color::WHITE);
    for (const Lightning* bolt : fx.lightnings)
        EXPECT_FALSE(bolt->IsActive());
    for (const Lightning* bolt : fx.lightningsPlayer)
        EXPECT_FALSE(bolt->IsActive());
}

// Two values move together: the screen's alpha up to 0.8 and the effect factor up to one, both
// within the first second.
TEST_F(LightningAttackFxTest, TheDarkeningFadesInOverASecondAndOutOnceOverASecondAfterTheStrike)
{
    fx.OnStart();
    EXPECT_FLOAT_EQ(fx.lightningScreenFader.GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(fx.GetEffectFactor(), 0.0f);
    RunTo(0.5f);
    EXPECT_NEAR(fx.lightningScreenFader.GetValue(), 0.4f, 1e-4f);
    RunTo(1.0f);
    EXPECT_NEAR(fx.lightningScreenFader.GetValue(), 0.8f, 1e-4f);
    EXPECT_NEAR(fx.GetEffectFactor(), 1.0f, 1e-4f);
    RunTo(4.0f);
    // The first strike frame only asks for the fade out and doesn't move it yet; the second counts
    // from here. Half a second later the alpha is therefore 0.4, and by 5.1 s the fade has ended,
    // although the flag stays set throughout.
    RunTo(4.0f + DT, true);
    EXPECT_FLOAT_EQ(fx.lightningScreenFader.GetRequestedValue(), 0.0f);
    RunTo(4.0f + DT + 0.5f, true);
    EXPECT_NEAR(fx.lightningScreenFader.GetValue(), 0.4f, 1e-3f);
    EXPECT_NEAR(fx.GetEffectFactor(), 0.5f, 1e-3f);
    RunTo(5.1f, true);
    EXPECT_FLOAT_EQ(fx.lightningScreenFader.GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(fx.GetEffectFactor(), 0.0f);
}

TEST_F(LightningAttackFxTest, AnInterruptionDropsEverythingAtOnce)
{
    fx.OnStart();
    RunTo(2.0f);
    // No frame runs between the interruption and the checks, so Interrupt has to clear everything
    // itself and can't leave it to the next Update.
    fx.Interrupt();
    EXPECT_FLOAT_EQ(fx.lightningScreenFader.GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(fx.GetEffectFactor(), 0.0f);
    EXPECT_FALSE(Right()->IsActive());
    EXPECT_FALSE(Left()->IsActive());
}

TEST_F(LightningAttackFxTest, TheRingWaveFiresOnceATenthOfASecondIntoTheStrike)
{
    Shockwave wave;
    fx.Init(owner, "bjRightClaw", "bjLeftClaw", RADIUS, &wave);
    // The second round shows that OnStart arms the wave again after it has been used.
    for (int attack = 0; attack < 2; ++attack)
    {
        fx.OnStart();
        RunTo(4.0f);
        // The strike begins with the first of these two frames, so it is not yet a tenth of a
        // second old. Two frames later it is three frames past its start, 0.1 s, and the wave must
        // be there.
        RunTo(4.0f + 2.0f * DT, true);
        EXPECT_FALSE(wave.IsActive()) << attack;
        RunTo(4.0f + 4.0f * DT, true);
        EXPECT_TRUE(wave.IsActive()) << attack;
        EXPECT_TRUE(wave.GetPosition().Equals(TARGET + Vector3(0.0f, 0.1f, 0.0f), 1e-6f));
        // The wave runs its second and stops; the strike goes on without a second wave.
        RunTo(7.0f, true);
        EXPECT_FALSE(wave.IsActive()) << attack;
    }
    // The wave is local to this test while the effect belongs to the fixture and outlives it, so
    // the pointer is dropped before the wave goes.
    fx.Init(owner, "bjRightClaw", "bjLeftClaw", RADIUS);
}

// A bone that isn't found gets the index -1, and its tip then takes the owner's position. The two
// claws are handled apart: the right one still follows its bone.
TEST_F(LightningAttackFxTest, AClawBoneTheFigureLacksPutsItsBoltEndAtTheOwner)
{
    fx.Init(owner, "bjRightClaw", "bjNoClaw", RADIUS);
    EXPECT_EQ(fx.boneIndexClaw[Fx::LEFT], -1);
    fx.OnStart();
    RunTo(0.1f);
    EXPECT_TRUE(fx.rightTip.Equals(RIGHT_TIP, 1e-4f));
    EXPECT_TRUE(fx.leftTip.Equals(OWNER, 1e-6f));

    // This enemy is given no figure, so Init has no model in which to look for either bone.
    Enemy* bare = Spawn<Enemy>(Vector3(3.0f, 0.0f, 3.0f));
    fx.Init(bare, "bjRightClaw", "bjLeftClaw", RADIUS);
    EXPECT_EQ(fx.boneIndexClaw[Fx::RIGHT], -1) << "no figure, no bones";
    // The attack isn't started again: the next frames alone must move the tips to the new owner.
    RunTo(0.2f);
    EXPECT_TRUE(fx.rightTip.Equals(bare->GetPosition(), 1e-6f));
    EXPECT_TRUE(fx.leftTip.Equals(bare->GetPosition(), 1e-6f));
}

TEST_F(LightningAttackFxTest, TheOwnersLightTurnsTowardsTheBoltsByTheEffect)
{
    // The owner's centre stands off its feet on every axis.
    owner->SetBoundingSphere(Sphere(Vector3(0.3f, 1.7f, -0.4f), 2.0f));
    fx.OnStart();
    // One frame is needed first to place the claw tips and the bolts, from which the light's
    // direction and colour are taken.
    RunTo(DT);
    const Color grey(0.5f, 0.5f, 0.5f, 0.25f);
    Color color = grey;
    Vector3 light(1.0f, 0.0f, 0.0f);
    // The effect has barely begun.
    fx.lightningFader.SetFade(0.0f);
    fx.ModulateIrradiance(color);
    fx.ModulateLightDir(light);
    EXPECT_EQ(color, grey);
    EXPECT_TRUE(light.Equals(Vector3(1.0f, 0.0f, 0.0f), 1e-6f));

    fx.lightningFader.SetFade(1.0f);
    fx.ModulateIrradiance(color);
    fx.ModulateLightDir(light);
    const Color bolt = Right()->parameters.color;
    // At full effect nothing of the grey is left: red and blue are the same fraction of the bolt's
    // colour, a random one between 0.3 and 0.7.
    const float share = color.red / bolt.red;
    EXPECT_GE(share, 0.3f - 1e-5f);
    EXPECT_LE(share, 0.7f + 1e-5f);
    EXPECT_NEAR(color.blue / bolt.blue, share, 1e-5f);
    EXPECT_FLOAT_EQ(color.alpha, 0.25f) << "alpha stays";
    // From the claws' middle to the owner's centre.
    Vector3 towardsOwner = OWNER + owner->GetBoundingSphere().position - (RIGHT_TIP + LEFT_TIP) * 0.5f;
    towardsOwner.Normalize();
    // The claws' middle is (0, 2, 6) and the owner's centre (0.3, 1.7, 4.6), so the direction is
    // (0.3, -0.3, -1.4) before it is normalised. Using the feet instead of the centre would give
    // another result on every axis.
    EXPECT_TRUE(light.Equals(towardsOwner, 1e-5f));
}

TEST_F(LightningAttackFxTest, ReadingGivesEveryDangerBoltTheFirstOnesLook)
{
    LightningAttackFx written;
    written.lightningsPlayer[0]->parameters.renderSize = 0.3f;
    written.lightningsPlayer[0]->parameters.numIterations = 3;
    written.lightningsPlayer[0]->parameters.color = Color(1.0f, 0.5f, 0.25f, 1.0f);
    // A look of its own on a later bolt, which must not survive the reading.
    written.lightningsPlayer[4]->parameters.renderSize = 0.9f;
    written.lightningPos[Fx::LEFT] = Vector3(0.0f, 0.5f, 0.0f);
    written.goToHeaven2Time = 3.7f;
    written.lightningWaveTimeOffset = 0.2f;
    SerializationTest::StringFile file;
    {
        AsciiSerializer writer(&file, true);
        written.Serialize(&writer, "Lightnings");
    }
    EXPECT_NE(file.text.find("\"DangerLightning 5\""), std::string::npos) << file.text;
    EXPECT_NE(file.text.find("\"Max Range Dist For Lightning Color\""), std::string::npos);

    SerializationTest::StringFile in(file.text);
    AsciiSerializer reader(&in, false);
    fx.Serialize(&reader, "Lightnings");
    // Starts at one because bolt zero is the source the others are copied from. Reading must also
    // leave the bolts switched off.
    for (int i = 1; i < Fx::NUM_DANGER_BOLTS; ++i)
    {
        const Lightning::Parameters& p = fx.lightningsPlayer[i]->parameters;
        EXPECT_FLOAT_EQ(p.renderSize, 0.3f) << i;
        EXPECT_EQ(p.numIterations, 3) << i;
        EXPECT_EQ(p.color, Color(1.0f, 0.5f, 0.25f, 1.0f)) << i;
        EXPECT_FALSE(fx.lightningsPlayer[i]->IsActive()) << i;
        EXPECT_TRUE(fx.lightningsPlayer[i]->HasStatus(GameElement::STATUS_SKIP_CONTAINER)) << i;
    }
    EXPECT_TRUE(fx.lightningPos[Fx::LEFT].Equals(Vector3(0.0f, 0.5f, 0.0f), 1e-6f));
    EXPECT_FLOAT_EQ(fx.goToHeaven2Time, 3.7f);
    EXPECT_FLOAT_EQ(fx.lightningWaveTimeOffset, 0.2f);
}

// No two keys share a value, so a key read into its neighbour's member shows up under the key's
// name.
TEST_F(LightningAttackFxTest, EveryLookAndTimingKeyIsReadIntoItsOwnValue)
{
    LightningAttackFx read;
    SerializationTest::StringFile in("[Lightnings] \"Camp Boss\"\n{\n"
                                     "\"Right Tip\" 0.1 0.2 0.3\n\"Left Tip\" 0.4 0.5 0.6\n"
                                     "[Timings] \"Unknown\"\n{\n"
                                     "\"Billboards\" 1.11\n\"GoToHeaven 1\" 3.12\n\"GoToHeaven 2\" 3.63\n"
                                     "\"DisableRight\" 3.94\n\"Danger Fade In Time\" 2.25\n"
                                     "\"Danger Time Start\" 3.76\n\"Danger Time End\" 4.87\n}\n"
                                     "\"Max screen alpha\" 0.61\n\"Time to full effect\" 1.32\n"
                                     "\"Max Billboard Size\" 1.43\n\"Min RenderWidth Bow\" 0.054\n"
                                     "\"Max RenderWidth Bow\" 0.165\n\"RenderWidth Heaven\" 0.276\n"
                                     "\"RenderWidth Strike\" 0.117\n\"Heaven Y Offset\" 21.5\n"
                                     "\"RenderWidth Danger\" 0.128\n\"Danger Height\" 6.5\n"
                                     "\"Danger Max Radius Factor\" 3.25\n\"Danger Min Radius Factor\" 0.45\n"
                                     "\"Danger Max Alpha\" 0.375\n\"Danger Min Alpha\" 0.125\n"
                                     "\"Max Range Dist For Lightning Color\" 3.5\n\"Wave Y Offset\" 0.15\n"
                                     "\"Wave Time Offset\" 0.175\n}\n\n");
    AsciiSerializer reader(&in, false);
    read.Serialize(&reader, "Camp Boss");
    EXPECT_TRUE(read.lightningPos[Fx::RIGHT].Equals(Vector3(0.1f, 0.2f, 0.3f), 1e-6f));
    EXPECT_TRUE(read.lightningPos[Fx::LEFT].Equals(Vector3(0.4f, 0.5f, 0.6f), 1e-6f));
    const struct
    {
        const char* key;
        float value;
        float wanted;
    } values[] = {
        {"Billboards", read.billboardTime, 1.11f},
        {"GoToHeaven 1", read.goToHeaven1Time, 3.12f},
        {"GoToHeaven 2", read.goToHeaven2Time, 3.63f},
        {"DisableRight", read.disableRightTime, 3.94f},
        {"Danger Fade In Time", read.showDangerFadeInTime, 2.25f},
        {"Danger Time Start", read.showDangerTimeStart, 3.76f},
        {"Danger Time End", read.showDangerTimeEnd, 4.87f},
        {"Max screen alpha", read.maxScreenAlpha, 0.61f},
        {"Time to full effect", read.timeToFullEffect, 1.32f},
        {"Max Billboard Size", read.maxBillboardSize, 1.43f},
        {"Min RenderWidth Bow", read.minRenderWidthBow, 0.054f},
        {"Max RenderWidth Bow", read.maxRenderWidthBow, 0.165f},
        {"RenderWidth Heaven", read.renderWidthHeaven, 0.276f},
        {"RenderWidth Strike", read.renderWidthStrike, 0.117f},
        {"Heaven Y Offset", read.heavenYOffset, 21.5f},
        {"RenderWidth Danger", read.renderWidthDanger, 0.128f},
        {"Danger Height", read.dangerIndicatorHeight, 6.5f},
        {"Danger Max Radius Factor", read.dangerIndicatorMaxRadiusFactor, 3.25f},
        {"Danger Min Radius Factor", read.dangerIndicatorMinRadiusFactor, 0.45f},
        {"Danger Max Alpha", read.dangerIndicatorMaxAlpha, 0.375f},
        {"Danger Min Alpha", read.dangerIndicatorMinAlpha, 0.125f},
        {"Max Range Dist For Lightning Color", read.maxRangeDistForLightningColor, 3.5f},
        {"Wave Y Offset", read.lightningWaveYOffset, 0.15f},
        {"Wave Time Offset", read.lightningWaveTimeOffset, 0.175f},
    };
    for (const auto& v : values)
        EXPECT_FLOAT_EQ(v.value, v.wanted) << v.key;
}

// The group keeps the name "Unknown" and doesn't take the owner's, so one text layout fits every
// boss.
TEST_F(LightningAttackFxTest, TheTimingsAreAPlainGroupWhicheverBossOwnsTheEffect)
{
    for (const char* owner : {"Camp Boss", "Summit Boss"})
    {
        SCOPED_TRACE(owner);
        LightningAttackFx read;
        // The text stops soon after the group and has no claw offsets, so the reader must also
        // cope with keys that aren't there.
        SerializationTest::StringFile in(std::string("[Lightnings] \"") + owner + "\"\n{\n"
                                         "[Timings] \"Unknown\"\n{\n"
                                         "\"Billboards\" 1.1\n\"GoToHeaven 1\" 3.2\n\"GoToHeaven 2\" 3.6\n"
                                         "\"DisableRight\" 3.9\n\"Danger Fade In Time\" 2.2\n"
                                         "\"Danger Time Start\" 3.7\n\"Danger Time End\" 4.8\n}\n"
                                         "\"Max screen alpha\" 0.6\n}\n\n");
        AsciiSerializer reader(&in, false);
        read.Serialize(&reader, owner);
        EXPECT_FLOAT_EQ(read.billboardTime, 1.1f);
        EXPECT_FLOAT_EQ(read.goToHeaven1Time, 3.2f);
        EXPECT_FLOAT_EQ(read.goToHeaven2Time, 3.6f);
        EXPECT_FLOAT_EQ(read.disableRightTime, 3.9f);
        EXPECT_FLOAT_EQ(read.showDangerFadeInTime, 2.2f);
        EXPECT_FLOAT_EQ(read.showDangerTimeStart, 3.7f);
        EXPECT_FLOAT_EQ(read.showDangerTimeEnd, 4.8f);
        // Arrives only if the reader has left the group at its closing brace and goes on in the
        // outer block.
        EXPECT_FLOAT_EQ(read.maxScreenAlpha, 0.6f) << "the keys after the group";

        SerializationTest::StringFile out;
        {
            AsciiSerializer writer(&out, true);
            read.Serialize(&writer, owner);
        }
        // Written back, the group has the same header with its first key directly behind it.
        EXPECT_NE(out.text.find("[Timings] \"Unknown\"\n{\n\"Billboards\" 1.100000\n"), std::string::npos)
            << out.text;
    }
}

} // namespace LightningAttackFxTests
