// The sensing view: its fade and what follows from it, the damage overlay,
// the ghost penetration, the fog, the snow's switch, its settings blocks and
// the eye vignette on the software pipe.
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/GameElements/SensibleElement.h"
#include "Game/GameElements/SkyDome.h"
#include "Game/Gameplay/SnowManager.h"
#include "Game/VisualFx/Shaders/AuraShader.h"
#include "Game/VisualFx/Shaders/GhostShader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using SerializationTest::StringFile;

namespace
{

using namespace pixels;

// Runs each test against the one shared VisualFxSensing instance, so SetUp and TearDown bracket it
// with Init, OnLevelInit, OnLevelExit and Exit in mirrored order. The base fixture goes up first
// and comes down last, which keeps all four calls inside its lifetime.
class VisualFxSensingTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        sensing.Init();
        sensing.OnLevelInit();
        // With no active level, HandleFog has no level fog to blend with. The fog tests depend on
        // this start and set a level themselves where they need one.
        World::Instance().activeLevel = nullptr;
        TimeInfo::Instance().Reset();
        // The ghost factors are global to the shader and Update overwrites them, so they go back
        // to 1 before and after each test. Otherwise one test's fade would still tint the next
        // one's ghosts.
        GhostShader::SetGlobalFactors(1.0f, 1.0f, 1.0f);
    }
    void TearDown() override
    {
        GhostShader::SetGlobalFactors(1.0f, 1.0f, 1.0f);
        // Techniques fetched by name while rendering, such as the aura shader, outlive the draw
        // that used them. Dropping them here keeps their parameters from reaching the next test.
        Technique::DestroyAllTechniques();
        sensing.OnLevelExit();
        sensing.Exit();
        TimeInfo::Instance().Reset();
        PixelFixture::TearDown();
    }

    // Reads a settings text into a block.
    static void Read(VisualFxSensingParams& params, const std::string& text)
    {
        // The second argument of AsciiSerializer picks the direction: false reads, as here, and
        // true writes, as in the round trip. The name passed to Serialize is the one the settings
        // texts carry in their headers.
        StringFile file(text);
        AsciiSerializer reader(&file, false);
        params.Serialize(&reader, "SensingFx");
    }

    VisualFxSensing& sensing = VisualFxSensing::Instance();
};

TEST_F(VisualFxSensingTest, FadingInTwiceFadesTheElementsOnceAndEnablesTheViewEachTime)
{
    {
        // The inner block ends the element's life before the last two checks, which look at the
        // list after its destructor has run.
        SensibleElement element;
        ASSERT_EQ(sensing.GetSensibleElements(), std::vector<SensibleElement*>{&element}) << "registers itself";
        sensing.Fade(VisualFxSensing::FADE_IN);
        // The direction is a signed rate per second: a fade of 2 s gives 1 / 2 = 0.5 going in and
        // -0.5 going out.
        EXPECT_FLOAT_EQ(element.fadeDirection, 0.5f) << "over its 2 s";
        EXPECT_TRUE(sensing.isEnabled);
        // Stopped by hand: a second fade in the same direction leaves it.
        element.fadeDirection = 0.0f;
        // Both the element's rate and the view's switch are now cleared by hand, so the next call
        // shows which of them it sets again. A repeated direction turns the view on but does not
        // reach the elements. Only a change of direction does, as the fade out below shows.
        sensing.isEnabled = false;
        sensing.Fade(VisualFxSensing::FADE_IN);
        EXPECT_FLOAT_EQ(element.fadeDirection, 0.0f);
        EXPECT_TRUE(sensing.isEnabled);
        sensing.Fade(VisualFxSensing::FADE_OUT);
        EXPECT_FLOAT_EQ(element.fadeDirection, -0.5f);
    }
    EXPECT_TRUE(sensing.GetSensibleElements().empty()) << "and leaves when deleted";
    EXPECT_EQ(sensing.GetSensibleElements().capacity(), 0u) << "the empty list's storage freed";
}

TEST_F(VisualFxSensingTest, TheFadeAmountMovesAtTheRateReadAndAZeroRateReadsAsOne)
{
    // A zero in the file must not survive reading, so it becomes 1. The steps below then move the
    // amount by the time passed: 0.25 after 0.25 s, and 0.25 + 1.0 = 1.25, cut to 1.
    Read(*sensing.GetParams(), "[VisualFxSensing] \"SensingFx\"\n{\n\"Time to fade\" 0\n}\n");
    EXPECT_FLOAT_EQ(sensing.GetParams()->timeToFade, 1.0f);
    sensing.Fade(VisualFxSensing::FADE_IN);
    sensing.Update(0.25f);
    EXPECT_FLOAT_EQ(sensing.fadeAmount, 0.25f);
    sensing.Update(1.0f);
    EXPECT_FLOAT_EQ(sensing.fadeAmount, 1.0f) << "held at 1";
    sensing.Fade(VisualFxSensing::FADE_OUT);
    // Two seconds would carry the amount from 1 to -1. It stops at 0, and reaching 0 on the way
    // out also switches the view off without a further call.
    sensing.Update(2.0f);
    EXPECT_FLOAT_EQ(sensing.fadeAmount, 0.0f);
    EXPECT_FALSE(sensing.isEnabled) << "back at 0: off";

    // Setting the amount directly clamps it in the same way and derives the switch from it: on for
    // 1.5 cut to 1, off for 0. Tests that want the view on at amount 0 must therefore write the
    // two fields themselves.
    sensing.SetFadeAmount(1.5f);
    EXPECT_FLOAT_EQ(sensing.fadeAmount, 1.0f);
    EXPECT_TRUE(sensing.isEnabled);
    sensing.SetFadeAmount(0.0f);
    EXPECT_FALSE(sensing.isEnabled);
}

TEST_F(VisualFxSensingTest, TheDamageOverlayIsFullAtOnceHoldsAndFallsAtFivePerSecond)
{
    sensing.ShowDamageEffect(0.8f, 2.0f, VisualFxSensing::DAMAGE_ICE);
    EXPECT_FLOAT_EQ(sensing.damageIntensity, 0.8f);
    sensing.Update(1.0f);
    // The two steps add up to 1.99 s, just short of the hold of 2 s, so rounding in the timer
    // cannot decide the result.
    sensing.Update(0.99f);
    EXPECT_FLOAT_EQ(sensing.damageIntensity, 0.8f) << "held for 2 s";
    // The hold runs out inside this step, and the whole step counts towards the fall: 0.8 - 0.1 *
    // 5 = 0.3, not just the 0.09 s past the hold. The next step takes 0.05 * 5 = 0.25 and leaves
    // 0.05.
    sensing.Update(0.1f);
    EXPECT_NEAR(sensing.damageIntensity, 0.3f, 1e-5f);
    sensing.Update(0.05f);
    EXPECT_NEAR(sensing.damageIntensity, 0.05f, 1e-5f) << "not gone 0.15 s after the hold";
    // This step would take 0.02 * 5 = 0.1 from the remaining 0.05, so the intensity has to stop at
    // 0 instead of going negative.
    sensing.Update(0.02f);
    EXPECT_FLOAT_EQ(sensing.damageIntensity, 0.0f) << "gone by 0.17 s (0.8 at 5 a second: 0.16 s)";
    sensing.ShowDamageEffect(3.0f, 1.0f, VisualFxSensing::DAMAGE_NORMAL);
    EXPECT_FLOAT_EQ(sensing.damageMaxIntensity, 1.0f) << "clamped";
}

TEST_F(VisualFxSensingTest, GhostPenetrationTintsTheGreyRedAndDrainsWithinAFifthOfASecond)
{
    // The penetration grows by ten times the value handed in, so 0.05 gives 0.5.
    sensing.AddGhostPenetration(0.05f);
    EXPECT_FLOAT_EQ(sensing.ghostPenetration, 0.5f);
    // A step of zero length moves no fade but still hands the colours to the image space.
    // Penetration p leaves red at 1 and lowers green and blue to 1 - p, here 0.5. Alpha is the
    // share of colour kept.
    sensing.Update(0.0f);
    const Color saturation = VisualFxImageSpace::Instance().saturation;
    EXPECT_FLOAT_EQ(saturation.red, 1.0f);
    EXPECT_FLOAT_EQ(saturation.green, 0.5f);
    EXPECT_FLOAT_EQ(saturation.blue, 0.5f);
    EXPECT_FLOAT_EQ(saturation.alpha, 1.0f) << "no fade: nothing desaturated";
    // Render2d takes no time argument and drains the penetration by TimeInfo's frame time, so that
    // has to be set first. Four frames of 0.05 s make 0.2 s, in which the whole 0.5 must be gone.
    TimeInfo::Instance().deltaTime = 0.05f;
    for (int frame = 0; frame < 4; ++frame)
        sensing.Render2d();
    EXPECT_FLOAT_EQ(sensing.ghostPenetration, 0.0f);
    // Full sensing desaturates by "Desaturation".
    sensing.SetFadeAmount(1.0f);
    sensing.Update(0.0f);
    EXPECT_FLOAT_EQ(VisualFxImageSpace::Instance().saturation.alpha, 1.0f - 0.6f);
    EXPECT_FLOAT_EQ(VisualFxImageSpace::Instance().saturation.green, 1.0f);
}

TEST_F(VisualFxSensingTest, TheGreyTakesTheRiftsMinimumAndTintAndThePenetrationMixesRedIntoTheTint)
{
    // The shadow-rift place's minimum holds the grey at least at its level;
    // past it the fade amount's share of "Desaturation" (0.6) takes over.
    sensing.desaturationMinimum = 0.3f;
    sensing.desaturationTint = Color(0.5f, 0.25f, 1.0f, 1.0f);
    // The kept colour is 1 minus the larger of the rift's minimum and 0.6 times the fade amount.
    // At 0.25 the fade gives only 0.15, so the minimum 0.3 wins and 0.7 is left; at 1 the fade
    // gives 0.6 and 0.4 is left. Penetration 0.5 then mixes the tint half and half with pure red:
    // (0.25 + 0.5, 0.125, 0.5).
    const struct
    {
        float amount, penetration;
        Color saturation;
    } cases[] = {
        {0.25f, 0.0f, Color(0.5f, 0.25f, 1.0f, 0.7f)},
        {1.0f, 0.0f, Color(0.5f, 0.25f, 1.0f, 0.4f)},
        {1.0f, 0.5f, Color(0.75f, 0.125f, 0.5f, 0.4f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.amount);
        SCOPED_TRACE(c.penetration);
        sensing.SetFadeAmount(c.amount);
        sensing.ghostPenetration = c.penetration;
        sensing.Update(0.0f);
        const Color s = VisualFxImageSpace::Instance().saturation;
        EXPECT_NEAR(s.red, c.saturation.red, 1e-5f);
        EXPECT_NEAR(s.green, c.saturation.green, 1e-5f);
        EXPECT_NEAR(s.blue, c.saturation.blue, 1e-5f);
        EXPECT_NEAR(s.alpha, c.saturation.alpha, 1e-5f);
    }
}

TEST_F(VisualFxSensingTest, WithoutLevelFogTheFogRushesInFromFarAway)
{
    VisualFxSensingParams& p = *sensing.GetParams();
    p.fogStart = 5.0f;
    p.fogEnd = 40.0f;
    p.fogEnabled = true;
    struct Case
    {
        float amount, start, end, tolerance;
    };
    // At amount 0 the distances lie 10000 and 20000 beyond the configured start and end. The
    // slightest fade already brings the start in, while the end follows more slowly: the 8753 left
    // at 0.0001 equals 20000 * (1 - 0.0001^(1/16)), where the root is about 0.5623. At 1 both must
    // match the settings exactly, hence the tolerance of 0.
    const Case cases[] = {
        {0.0f, 10005.0f, 20040.0f, 0.01f},
        {0.0001f, 5.0f, 40.0f + 8753.0f, 1.0f},
        {1.0f, 5.0f, 40.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amount);
        // The fields are written directly because SetFadeAmount(0) would also switch the view off,
        // and the first row needs it on at amount 0.
        sensing.fadeAmount = c.amount;
        sensing.isEnabled = true;
        RenderStatesBuffer buffer;
        EXPECT_TRUE(sensing.HandleFog(&buffer));
        EXPECT_NEAR(RenderStatesCache::GetFloat(RenderStates::FOG_START), c.start, c.tolerance);
        EXPECT_NEAR(RenderStatesCache::GetFloat(RenderStates::FOG_END), c.end, c.tolerance);
        EXPECT_EQ(RenderStatesCache::Get(RenderStates::FOG), 1u);
        EXPECT_EQ(RenderStatesCache::Get(RenderStates::FOG_MODE), static_cast<RsValue>(RenderStates::FOGMODE_LINEAR));
        buffer.Reset();
    }
    // Switched off, HandleFog must return false and leave the buffer empty, since the return value
    // tells the caller whether the view has taken over the fog.
    sensing.isEnabled = false;
    RenderStatesBuffer buffer;
    EXPECT_FALSE(sensing.HandleFog(&buffer)) << "off: the level's own fog";
    EXPECT_EQ(buffer.GetNumStates(), 0);
}

TEST_F(VisualFxSensingTest, WithLevelFogTheViewsFogBlendsWithTheLevelsByTheFadeAmount)
{
    Level level;
    level.useFog = true;
    level.allowFog = true;
    level.fogColorWii = Color(0.2f, 0.4f, 0.8f, 1.0f);
    // SetFade with a value alone applies at once, so the level's distances are 100 and 300 without
    // any level update.
    level.fogStartFader.SetFade(100.0f);
    level.fogEndFader.SetFade(300.0f);
    World::Instance().activeLevel = &level;
    VisualFxSensingParams& p = *sensing.GetParams();
    p.fogColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    p.fogStart = 5.0f;
    p.fogEnd = 40.0f;
    // A quarter in: the view's fog weighs 1/4, the level's 3/4.
    sensing.fadeAmount = 0.25f;
    sensing.isEnabled = true;
    RenderStatesBuffer buffer;
    EXPECT_TRUE(sensing.HandleFog(&buffer));
    // The start comes to 1.25 + 75 = 76.25 and the end to 10 + 225 = 235. The colour is weighed in
    // the same way: red 0.25 + 0.2 * 0.75 = 0.4, green 0.4 * 0.75 = 0.3, blue 0.8 * 0.75 = 0.6.
    EXPECT_FLOAT_EQ(RenderStatesCache::GetFloat(RenderStates::FOG_START), 5.0f * 0.25f + 100.0f * 0.75f);
    EXPECT_FLOAT_EQ(RenderStatesCache::GetFloat(RenderStates::FOG_END), 40.0f * 0.25f + 300.0f * 0.75f);
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::FOG_COLOR),
              RenderStates::PackColor(Color(0.25f + 0.15f, 0.3f, 0.6f, 1.0f)));
    buffer.Reset();
    // The level is a local object, so the world must let go of its pointer before the function
    // returns and TearDown runs.
    World::Instance().activeLevel = nullptr;
}

TEST_F(VisualFxSensingTest, TheAuraColourFollowsARippableObjectInRangeAtTwoASecond)
{
    sensing.isRippableObjectInRange = true;
    // The factor moves by 2 a second, up while the flag is set and down otherwise: 0.25 s gives
    // 0.5. Update consumes the flag, so whoever finds a rippable object has to report it again
    // before every update; the two later updates run without it and fall by 0.2 and then to 0.
    sensing.Update(0.25f);
    EXPECT_FLOAT_EQ(sensing.auraColorFactor, 0.5f);
    EXPECT_FALSE(sensing.isRippableObjectInRange) << "set anew each frame";
    sensing.isRippableObjectInRange = true;
    sensing.Update(0.5f);
    EXPECT_FLOAT_EQ(sensing.auraColorFactor, 1.0f) << "held at 1";
    sensing.Update(0.1f);
    EXPECT_FLOAT_EQ(sensing.auraColorFactor, 0.8f);
    sensing.Update(1.0f);
    EXPECT_FLOAT_EQ(sensing.auraColorFactor, 0.0f) << "held at 0";
}

TEST_F(VisualFxSensingTest, HalfWayTheSkyIsHalfWhiteAndTheFogTakesTheViewsColourAndSwitch)
{
    VisualFxSensingParams& p = *sensing.GetParams();
    p.skydomeFogColor = Color(0.2f, 0.4f, 0.6f, 1.0f);
    p.fogColor = Color(0.0f, 0.5f, 1.0f, 1.0f);
    p.fogEnabled = false;
    sensing.isEnabled = true;
    sensing.fadeAmount = 0.5f;
    Color sky = Color::BLACK;
    RenderStatesBuffer buffer;
    // The result mixes white with the view's sky colour by the fade amount and ignores the colour
    // passed in: red is 0.5 * 1 + 0.5 * 0.2 = 0.6, with nothing of the black left.
    EXPECT_TRUE(sensing.HandleSkydomeFog(sky, &buffer));
    EXPECT_FLOAT_EQ(sky.red, 0.6f);
    EXPECT_FLOAT_EQ(sky.green, 0.7f);
    EXPECT_FLOAT_EQ(sky.blue, 0.8f);
    buffer.Reset();
    // The call still returns true with the fog setting off. The view keeps control of the fog and
    // turns it off, so the caller does not bring its own fog back.
    EXPECT_TRUE(sensing.HandleFog(&buffer));
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::FOG), 0u) << "\"Fog Enabled\" off";
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::FOG_COLOR), RenderStates::PackColor(p.fogColor))
        << "no level fog: the view's colour";
    buffer.Reset();
    sensing.isEnabled = false;
    // The earlier call wrote into this variable, so it starts from black again to show that a view
    // switched off leaves it untouched.
    sky = Color::BLACK;
    EXPECT_FALSE(sensing.HandleSkydomeFog(sky, &buffer));
    EXPECT_FLOAT_EQ(sky.red, 0.0f) << "off: the sky keeps its colour";
}

// A sky layer that notes the fog and the first stage it is drawn with.
class SkyLayerProbe : public Mesh
{
public:
    // The render states in force at the moment of one draw. They have to be noted inside Render,
    // because the dome puts the states back once it has drawn its layers.
    struct Draw
    {
        RsValue fog, colorOp, colorArg2, constant;
    };
    explicit SkyLayerProbe(std::vector<Draw>& draws_) : draws(draws_) {}
    void Render(Technique*) override
    {
        using R = RenderStates;
        draws.push_back({RenderStatesCache::Get(R::FOG), RenderStatesCache::Get(R::COMBINER_COLOROP, 0),
                         RenderStatesCache::Get(R::COMBINER_COLORARG2, 0),
                         RenderStatesCache::Get(R::COMBINER_CONSTANT, 0)});
    }
    // Both layers append to one list owned by the test, so its size tells how many were drawn. The
    // list must outlive the probes, and is therefore declared before the dome.
    std::vector<Draw>& draws;
};

TEST_F(VisualFxSensingTest, TheSkyDomeTakesTheSensingSkyColourWithoutFogWhileTheViewIsOn)
{
    using R = RenderStates;
    std::vector<SkyLayerProbe::Draw> draws;
    SkyDome dome;
    dome.outerSkydome = new SkyLayerProbe(draws);
    dome.innerSkydome = new SkyLayerProbe(draws);
    sensing.GetParams()->skydomeFogColor = Color(0.2f, 0.4f, 0.6f, 1.0f);
    const RsValue opBefore = RenderStatesCache::Get(R::COMBINER_COLOROP, 0);

    sensing.isEnabled = true;
    sensing.fadeAmount = 1.0f;
    dome.Render();
    ASSERT_EQ(draws.size(), 2u);
    const RsValue sky = RenderStates::PackColor(Color(0.2f, 0.4f, 0.6f, 1.0f)); // faded all the way in
    // With modulate and the constant as second argument, the layer's first argument is multiplied
    // by the sky colour. At amount 1 no white is left in that constant, so it equals the
    // configured colour.
    for (const SkyLayerProbe::Draw& draw : draws)
    {
        EXPECT_EQ(draw.fog, 0u) << "over the layer's own fog flag";
        EXPECT_EQ(draw.colorOp, static_cast<RsValue>(R::COMBINEROP_MODULATE));
        EXPECT_EQ(draw.colorArg2, static_cast<RsValue>(R::COMBINERARG_CONSTANT));
        EXPECT_EQ(draw.constant, sky);
    }
    EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_COLOROP, 0), opBefore) << "put back";

    draws.clear();
    sensing.isEnabled = false;
    dome.Render();
    ASSERT_EQ(draws.size(), 2u);
    for (const SkyLayerProbe::Draw& draw : draws)
    {
        EXPECT_EQ(draw.fog, 1u) << "off: the layer's own fog";
        EXPECT_EQ(draw.colorOp, static_cast<RsValue>(R::COMBINEROP_SELECTARG1));
    }
}

TEST_F(VisualFxSensingTest, TheSnowSensesFromTwoTenthsGoingInAndUntilEightTenthsGoingOut)
{
    SnowManager& snow = SnowManager::Instance();
    sensing.Fade(VisualFxSensing::FADE_IN);
    // The snow's switch has two thresholds, so it does not flicker around one value. Going in,
    // 0.15 is below 0.2 and leaves it off, and 0.25 turns it on. Going out, it holds at 0.85 and
    // drops at 0.75, below 0.8. The steps equal the amounts because the fade runs at its default
    // of 1.
    sensing.Update(0.15f);
    EXPECT_FALSE(snow.isInSenseMode);
    sensing.Update(0.1f);
    EXPECT_TRUE(snow.isInSenseMode);
    EXPECT_FLOAT_EQ(snow.shadowIntensity, 0.25f);
    sensing.Update(1.0f);
    sensing.Fade(VisualFxSensing::FADE_OUT);
    sensing.Update(0.15f);
    EXPECT_TRUE(snow.isInSenseMode) << "0.85";
    sensing.Update(0.1f);
    EXPECT_FALSE(snow.isInSenseMode) << "0.75: back";
    // The shadow intensity is the larger of the fade amount and this minimum. The amount is still
    // 0.75 here, so 0.9 wins even though the snow has left its sense mode.
    sensing.shadowSnowMinimum = 0.9f;
    sensing.Update(0.0f);
    EXPECT_FLOAT_EQ(snow.shadowIntensity, 0.9f);
}

TEST_F(VisualFxSensingTest, ALevelBlockOverwritesTheGlobalOneAndWithoutTheFlagPutsItBack)
{
    VisualFxSensingParams& global = *sensing.GetParams();
    VisualFxSensingParams& level = *sensing.GetLevelParams();
    // A value other than the default of 0.6, set before the level block is read. Getting 0.3 back
    // at the end shows that the overwritten values were kept and restored, not replaced by
    // defaults.
    global.desaturation = 0.3f;
    Read(level, "[VisualFxSensing] \"SensingFx\"\n{\n\"Overwrite Global Params\" 1\n\"Time to fade\" 2\n"
                "[Misc] \"SensingFx\"\n{\n\"Desaturation\" 0.9\n}\n}\n");
    EXPECT_FLOAT_EQ(global.desaturation, 0.9f);
    EXPECT_FLOAT_EQ(global.timeToFade, 2.0f);
    EXPECT_FALSE(global.overwriteGlobalParams) << "the flag is the level's own";
    // Reading the level block is itself what applies or undoes the overwrite. With the flag at 0
    // both values return, the one from the nested section as well as the fade time.
    Read(level, "[VisualFxSensing] \"SensingFx\"\n{\n\"Overwrite Global Params\" 0\n}\n");
    EXPECT_FLOAT_EQ(global.desaturation, 0.3f);
    EXPECT_FLOAT_EQ(global.timeToFade, 1.0f);
}

TEST_F(VisualFxSensingTest, ANegativeNoiseLayerCountFromAFileIsCapped)
{
    VisualFxSensingParams& p = *sensing.GetParams();
    // The count is unsigned, so a negative number has to end at the maximum instead of standing
    // for a huge number of layers. The second text shows that a count within the range passes
    // unchanged.
    Read(p, "[VisualFxSensing] \"SensingFx\"\n{\n[Noise] \"SensingFx\"\n{\n\"Noise Layers\" -1\n}\n}\n");
    EXPECT_EQ(p.noiseLayers, VisualFxSensingParams::MAX_NOISE_LAYERS);
    Read(p, "[VisualFxSensing] \"SensingFx\"\n{\n[Noise] \"SensingFx\"\n{\n\"Noise Layers\" 5\n}\n}\n");
    EXPECT_EQ(p.noiseLayers, 5u);
}

TEST_F(VisualFxSensingTest, TheSettingsRoundTripInTheirSections)
{
    VisualFxSensingParams& p = *sensing.GetParams();
    p.eyeFactor[1] = 0.25f;
    p.fogColor = Color(0.1f, 0.2f, 0.3f, 1.0f);
    p.noiseLayers = 7;
    StringFile written;
    {
        AsciiSerializer writer(&written, true);
        p.Serialize(&writer, "SensingFx");
    }
    for (const char* key : {"\"Eye Factor Sensing\"", "[Screen Flash]", "[Fog]", "[Noise]", "\"Skydome Color\""})
        EXPECT_NE(written.text.find(key), std::string::npos) << key << "\n" << written.text;
    EXPECT_EQ(written.text.find("Overwrite Global Params"), std::string::npos) << "the global block has no flag";
    // The written text goes into a fresh block, so the values checked below can only have come
    // through the text and not from the block that wrote it.
    VisualFxSensingParams copy(nullptr);
    Read(copy, written.text);
    EXPECT_FLOAT_EQ(copy.eyeFactor[1], 0.25f);
    EXPECT_FLOAT_EQ(copy.fogColor.blue, 0.3f);
    EXPECT_EQ(copy.noiseLayers, 7u);
}

TEST_F(VisualFxSensingTest, IceDamageDrawsABlueVignetteTowardTheCornersAtOnce)
{
    // Within 1 of black at the centre (inside the clear ellipse); the
    // corners take blue, none of red.
    GXHostFillEfb(BLACK, 0xFFFFFF);
    // The intensity is full as soon as this returns, so Render2d can draw the overlay with no
    // Update in between.
    sensing.ShowDamageEffect(0.8f, 2.0f, VisualFxSensing::DAMAGE_ICE);
    ::Render2d::Instance().Begin(true);
    sensing.Render2d();
    ::Render2d::Instance().End();
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), BLACK, 0)) << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
    // Two opposite corners, each one pixel in from the border. An edge opacity of 0.1 gives at
    // most 0.1 * 255 = 25.5 of blue, which sets the upper limit of 26.
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{WIDTH - 2, HEIGHT - 2}})
    {
        const GXColor c = Pixel(x, y);
        EXPECT_GT(c.b, 4) << Describe(c);
        EXPECT_EQ(c.r, 0) << Describe(c);
        EXPECT_LT(c.b, 26) << "at most the edge opacity 0.1 of blue: " << Describe(c);
    }
    // Normal view, no damage, "Render Eye Normal" off: nothing drawn.
    sensing.damageIntensity = 0.0f;
    sensing.GetParams()->renderEye[0] = false;
    GXHostFillEfb(BLACK, 0xFFFFFF);
    // Taking the recorded primitives also empties the record. This call throws away those of the
    // vignette above, so that the next one sees only what the second Render2d drew.
    GXHostTakePrimitives();
    sensing.Render2d();
    EXPECT_TRUE(GXHostTakePrimitives().empty());
}

TEST_F(VisualFxSensingTest, TheVignettesEllipseTakesItsSizeFromTheLevelAndItsShapeFromTheFadeAmount)
{
    // In these pairs index 0 is the normal view and index 1 full sensing. At level 0.5 the radius
    // is 0.75 and the edge opacity 0.2, half way between each pair.
    VisualFxSensingParams& p = *sensing.GetParams();
    p.eyeRadius[0] = 1.0f;
    p.eyeRadius[1] = 0.5f;
    p.eyeOvality[0] = 1.0f;
    p.eyeOvality[1] = 0.0f;
    p.eyeFactor[0] = 0.1f;
    p.eyeFactor[1] = 0.3f;
    const RenderTarget* frame = GraphicsManager::Instance().GetFramebufferRenderTarget();
    const float w = static_cast<float>(frame->GetWidth()), h = static_cast<float>(frame->GetHeight());
    // The level v = 0.5 each time (radius 0.75, edge opacity 0.2), reached by
    // the rift's minimum, by a fading overlay, or by the fade amount, which
    // alone also makes the ellipse rounder.
    const struct
    {
        const char* by;
        float minimum, damage, amount, ovality;
    } cases[] = {
        {"minimum", 0.5f, 0.0f, 0.0f, 1.0f},
        {"damage", 0.0f, 0.5f, 0.0f, 1.0f},
        {"amount", 0.0f, 0.0f, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.by);
        sensing.vignetteMinimum = c.minimum;
        sensing.damageIntensity = c.damage;
        sensing.damageMaxIntensity = 0.0f; // the hold is over, the overlay fading
        sensing.fadeAmount = c.amount;
        // Ovality 1 takes the horizontal axis from the frame's width and ovality 0 from its
        // height. On a frame of 640 by 480, for example, ovality 1 gives rx = (160 - 30) * 0.75 =
        // 97.5 and ovality 0.5 gives b = 560 and rx = 82.5, while ry stays at 67.5.
        const float b = w * c.ovality + h * (1.0f - c.ovality);
        const float rx = (b / 4.0f - 30.0f) * 0.75f, ry = (h / 4.0f - 30.0f) * 0.75f;
        GXHostTakePrimitives();
        sensing.Render2d();
        const GXPrimitiveRecords drawn = GXHostTakePrimitives();
        ASSERT_FALSE(drawn.empty());
        int inner = 0;
        float left = w;
        for (const GXPrimitiveRecord& primitive : drawn)
            for (const GXVertexRecord& v : primitive.vertices)
            {
                // The lowest byte of the vertex colour is alpha. Zero marks a corner on the clear
                // inner ellipse, anything else one on the outer edge, which must be 0.2 * 255 =
                // 51.
                const unsigned alpha = v.color[0] & 0xFF;
                if (alpha != 0)
                {
                    EXPECT_EQ(alpha, 51u) << "edge opacity 0.2";
                    continue;
                }
                // Every inner corner on the clear ellipse, all the way round.
                const float dx = (v.position[0] - w / 2.0f) / rx, dy = (v.position[1] - h / 2.0f) / ry;
                EXPECT_NEAR(dx * dx + dy * dy, 1.0f, 0.01f) << v.position[0] << ", " << v.position[1];
                left = std::min(left, v.position[0]);
                ++inner;
            }
        EXPECT_EQ(inner, 2 * 64);
        // The equation above would also hold for corners bunched on one part of the ellipse. The
        // leftmost one has to reach the end of the horizontal axis too.
        EXPECT_NEAR(left, w / 2.0f - rx, 0.5f);
    }
}

TEST_F(VisualFxSensingTest, TheGhostMaterialTakesItsFactorsBlendedByTheFadeOrTheGhostMinimum)
{
    VisualFxSensingParams& p = *sensing.GetParams();
    p.enemyFactor[0] = 0.2f, p.enemyFactor[1] = 1.0f;
    p.enemyTrans[0] = 1.0f, p.enemyTrans[1] = 0.5f;
    p.enemyDistortFactor[0] = 0.0f, p.enemyDistortFactor[1] = 2.0f;
    struct Case
    {
        float amount, ghostMinimum, color, alpha, distort;
    };
    // Each factor runs from its first to its second value: at 0.5 the colour is 0.2 + 0.5 * 0.8 =
    // 0.6. The last row has amount 0, which switches the view off, and still gets the full sensing
    // values through the ghost minimum alone.
    const Case cases[] = {
        {0.0f, 0.0f, 0.2f, 1.0f, 0.0f},
        {0.5f, 0.0f, 0.6f, 0.75f, 1.0f},
        {1.0f, 0.0f, 1.0f, 0.5f, 2.0f},
        {0.0f, 1.0f, 1.0f, 0.5f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amount);
        sensing.SetFadeAmount(c.amount);
        sensing.ghostEffectMinimum = c.ghostMinimum;
        sensing.Update(0.0f);
        // Starting values that no row expects, so a getter that wrote nothing would fail the
        // comparison.
        float color = -1.0f, alpha = -1.0f, distort = -1.0f;
        GhostShader::GetGlobalFactors(color, alpha, distort);
        EXPECT_FLOAT_EQ(color, c.color);
        EXPECT_FLOAT_EQ(alpha, c.alpha);
        EXPECT_FLOAT_EQ(distort, c.distort);
    }
}

TEST_F(VisualFxSensingTest, EachEffectHasRoomForSixtyFourEmitterEntries)
{
    for (int i = 0; i < VisualFxSensing::EFFECT_COUNT; ++i)
    {
        const FastParticleSystem* system = sensing.GetEffect(static_cast<VisualFxSensing::Effect>(i))->GetParticleSystem();
        // The position and velocity emitters are checked for every effect, and the index in the
        // message names the effect that has too little room.
        EXPECT_GE(system->positionEmitter.GetCapacity(), VisualFxSensing::EFFECT_EMITTERS) << i;
        EXPECT_GE(system->velocityEmitter.GetCapacity(), VisualFxSensing::EFFECT_EMITTERS) << i;
    }
}

// The outline particles drawn through the aura material take the view's
// distortion texture: the material sets its indirect stage with it, and
// none without one.
TEST_F(VisualFxSensingTest, TheAuraPassDistortsThroughTheViewsDistortionTexture)
{
    std::vector<uint8_t> texels;
    for (int i = 0; i < 8 * 8; ++i)
        texels.insert(texels.end(), {200, 60, 128, 255});
    // One handle on the stack serves both textures. Their pointers to it are cleared at the end,
    // so neither texture still holds it when it is destroyed.
    TextureHandle handle{8, 8, FORMAT_A8R8G8B8, 1, true};
    ASSERT_TRUE(GXHostEncodeTexture(texels.data(), 8, 8, GX_TF_RGBA8, handle.buffer, handle.CalcTotalBytes()));
    Texture particleTexture{"outline", 8, 8};
    Texture distortion{"distortion", 8, 8};
    particleTexture.handle = &handle;
    distortion.handle = &handle;
    FastParticleSystem& system = *sensing.GetEffect(VisualFxSensing::EFFECT_SENSIBLE_INVERSE)->GetParticleSystem();
    system.numParticles = 4;
    system.gravity = Vector3::ZERO;
    system.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
    system.sizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(3.0f));
    system.positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(0.0f, 0.0f, 20.0f)));
    Color colors[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
    system.Create(String(), colors, 0.1f, 0.1f);
    // The system's texture pointer is set by hand on the next line, so the reference that belongs
    // to it has to be counted by hand as well.
    particleTexture.AddReference(); // the system's
    system.texture = &particleTexture;
    ASSERT_NE(system.EmitParticles(1, nullptr), nullptr);
    // The view's own distortion texture is kept aside and put back at the end, so that TearDown
    // finds the pointer it would have had without the test.
    Texture* const loaded = sensing.distortTexture;

    // Half way to a rippable object's colour, the aura half way from 0.01 to 0.04 opaque.
    sensing.auraColorFactor = 0.5f;
    sensing.distortTexture = &distortion;
    sensing.Render();
    AuraShader* aura = dynamic_cast<AuraShader*>(Technique::GetTechnique("AuraShader"));
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->distortionTexture, &distortion);
    EXPECT_NEAR(aura->currentDistortion, 0.02f, 1e-6f) << "the indirect stage at the pass's distortion";
    const int opacity = aura->parameters.FindParameterByName("Opacity");
    ASSERT_GE(opacity, 0);
    // The opacity follows the aura colour factor: 0.01 + 0.5 * (0.04 - 0.01) = 0.025, and 0.01
    // when the factor is 0.
    EXPECT_FLOAT_EQ(aura->parameters.GetFloat(opacity), 0.025f);

    sensing.auraColorFactor = 0.0f;
    sensing.distortTexture = nullptr;
    sensing.Render();
    EXPECT_EQ(aura->currentDistortion, 0.0f) << "no texture: no indirect stage";
    EXPECT_FLOAT_EQ(aura->parameters.GetFloat(opacity), 0.01f);

    sensing.distortTexture = loaded;
    system.Destroy();
    particleTexture.handle = nullptr;
    distortion.handle = nullptr;
}

// The enemy pass of the image-space render: the queued enemies, each through
// its three drawing steps, then the ghost particles drawn after enemies (and
// no others); nothing while a cutscene video plays.
class PassEnemy : public Enemy
{
public:
    explicit PassEnemy(std::vector<std::string>& log_) : log(log_) {}
    void DoPreRender() override { log.push_back("enemy pre"); }
    void DoRender() override { log.push_back("enemy draw"); }
    void DoPostRender() override { log.push_back("enemy post"); }
    // The enemy and the particles write to the same list, which is how the order between them
    // becomes visible.
    std::vector<std::string>& log;
};

class PassParticles : public GeParticleSystem
{
public:
    PassParticles(const char* name_, std::vector<std::string>& log_) : name(name_), log(log_) {}
    void Render() override { log.push_back(name); }
    std::string name;
    std::vector<std::string>& log;
};

TEST_F(VisualFxSensingTest, TheEnemyPassDrawsTheQueuedEnemiesThenTheirParticlesUnlessAVideoPlays)
{
    std::vector<std::string> log;
    PassEnemy enemy(log);
    PassParticles after("after enemies", log);
    PassParticles desaturated("after desaturation", log);
    CutscenePlayer& cutscenes = CutscenePlayer::Instance();
    const auto stateBefore = cutscenes.state;
    // The round without a video comes first and shows that this very queue does draw, so the empty
    // log of the second round can only be due to the video.
    for (const bool video : {false, true})
    {
        SCOPED_TRACE(video);
        log.clear();
        EnemyRendering::Reset();
        // The particles are queued before the enemy on purpose: the order in the log comes from
        // the pass and not from the order of queueing.
        EnemyRendering::QueueParticles(&after, GeParticleSystem::RENDER_AFTER_ENEMIES);
        EnemyRendering::QueueParticles(&desaturated, GeParticleSystem::RENDER_AFTER_DESATURATION);
        EnemyRendering::QueueEnemy(&enemy);
        cutscenes.state = video ? CutscenePlayer::STATE_PLAY_VIDEO : stateBefore;
        VisualFxImageSpace::Instance().Render();
        if (video)
            EXPECT_TRUE(log.empty());
        else
            EXPECT_EQ(log, (std::vector<std::string>{"enemy pre", "enemy draw", "enemy post", "after enemies"}));
    }
    cutscenes.state = stateBefore;
    // The queues hold pointers to the local enemy and particles, so they are emptied before those
    // go out of scope.
    EnemyRendering::Reset();
}

} // namespace
