// What the render states do on the pipe, read from the pipe's snapshot.
#include "Library/Graphics/Lighting/Light.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"

namespace
{

using R = RenderStates;
using C = RenderStatesCache;

class RenderStatesSetterTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        C::InitDefaults();
    }
};

TEST_F(RenderStatesSetterTest, ATextureSelectedForColourAndAlphaUsesOneStageAndNoChannel)
{
    TextureHandle handle(4, 4, FORMAT_A8R8G8B8, 1, true);
    device.SetActiveTexture(0, &handle);
    C::Set(R::COMBINER_COLOROP, R::COMBINEROP_SELECTARG1, 0);
    C::Set(R::COMBINER_COLORARG1, R::COMBINERARG_TEXTURE, 0);
    C::Set(R::COMBINER_ALPHAOP, R::COMBINEROP_SELECTARG1, 0);
    C::Set(R::COMBINER_ALPHAARG1, R::COMBINERARG_TEXTURE, 0);
    C::Flush();
    const GXState& s = GXHostGetState();
    EXPECT_EQ(s.numTevStages, 1);
    EXPECT_EQ(s.tev[0].map, GX_TEXMAP0);
    EXPECT_EQ(s.tev[0].coord, GX_TEXCOORD0);
    EXPECT_EQ(s.tev[0].channel, GX_COLOR_NULL);
    EXPECT_EQ(s.numChans, 0);
    EXPECT_EQ(s.numTexGens, 1);
    EXPECT_FALSE(s.channels[GX_COLOR0].enable);
    EXPECT_EQ(s.tev[0].colorIn[0], GX_CC_TEXC);
    EXPECT_EQ(s.tev[0].alphaIn[0], GX_CA_TEXA);
    // Taken away on a device not started (no white texture to stand in), the
    // stage names no map: the map still holds the texture, which may be freed.
    device.SetActiveTexture(0, nullptr);
    EXPECT_EQ(s.tev[0].map, GX_TEXMAP_NULL);
    EXPECT_EQ(s.tev[0].coord, GX_TEXCOORD_NULL);
    EXPECT_EQ(s.texMaps[0].image, handle.buffer);
    device.SetActiveTexture(0, &handle);
    EXPECT_EQ(s.tev[0].map, GX_TEXMAP0) << "and names it again with a texture";
    device.SetActiveTexture(0, nullptr);
}

TEST_F(RenderStatesSetterTest, ModulatingTextureAndColourUnlitShowsTheVertexColour)
{
    C::Set(R::COMBINER_COLOROP, R::COMBINEROP_MODULATE, 0);
    C::Set(R::COMBINER_COLORARG1, R::COMBINERARG_TEXTURE, 0);
    C::Set(R::COMBINER_COLORARG2, R::COMBINERARG_COLOR, 0);
    C::Flush();
    const GXState& s = GXHostGetState();
    EXPECT_EQ(s.tev[0].channel, GX_COLOR0A0);
    EXPECT_EQ(s.numChans, 1);
    EXPECT_TRUE(s.channels[GX_COLOR0].enable);
    EXPECT_EQ(s.channels[GX_COLOR0].ambientSource, GX_SRC_VTX);
    EXPECT_EQ(s.channels[GX_COLOR0].materialSource, GX_SRC_REG);
    EXPECT_EQ(s.channels[GX_COLOR0].lightMask, 0u);
    const uint8_t modulate[4] = {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.tev[0].colorIn[i], modulate[i]) << i;
}

TEST_F(RenderStatesSetterTest, AlphaAddsAndSubtractsAsTheColourPathDoes)
{
    struct Case
    {
        R::CombinerOperation op;
        uint8_t tevOp;
        uint8_t bias;
    };
    // An additive alpha (the shield's) must add: current plus texture.
    const Case cases[] = {
        {R::COMBINEROP_ADD, GX_TEV_ADD, GX_TB_ZERO},
        {R::COMBINEROP_ADD_SIGNED, GX_TEV_ADD, GX_TB_SUBHALF},
        {R::COMBINEROP_SUBTRACT, GX_TEV_SUB, GX_TB_ZERO},
    };
    for (const Case& c : cases)
    {
        C::Set(R::COMBINER_ALPHAOP, c.op, 0);
        C::Set(R::COMBINER_ALPHAARG1, R::COMBINERARG_TEXTURE, 0);
        C::Set(R::COMBINER_ALPHAARG2, R::COMBINERARG_COLOR, 0);
        C::Flush();
        const GXTevStageState& t = GXHostGetState().tev[0];
        EXPECT_EQ(t.alphaOp, c.tevOp) << c.op;
        EXPECT_EQ(t.alphaIn[0], GX_CA_RASA) << c.op;
        EXPECT_EQ(t.alphaIn[3], GX_CA_TEXA) << c.op;
        EXPECT_EQ(t.alphaBias, c.bias) << c.op;
        EXPECT_EQ(t.alphaScale, GX_CS_SCALE_1) << c.op;
    }
}

TEST_F(RenderStatesSetterTest, TheAlphaTestMovesTheDepthCompareAndRepeatsSendNothing)
{
    C::Set(R::ALPHA_TEST, 1);
    C::Flush();
    EXPECT_FALSE(GXHostGetState().zCompareBeforeTexture);
    EXPECT_EQ(GXHostGetState().alphaComp0, GX_GEQUAL);
    GXSetZCompLoc(1); // mark the pipe: a resend would change it
    C::Set(R::ALPHA_TEST, 1);
    C::Flush();
    EXPECT_TRUE(GXHostGetState().zCompareBeforeTexture);
    C::Set(R::ALPHA_TEST, 0);
    C::Flush();
    EXPECT_EQ(GXHostGetState().alphaComp0, GX_ALWAYS);
    EXPECT_TRUE(GXHostGetState().zCompareBeforeTexture);
    EXPECT_TRUE(RenderStatesSetter::zCompLoc);
}

TEST_F(RenderStatesSetterTest, PointSizeAndFogOff)
{
    C::Set(R::POINT_SIZE, 1.5f);
    C::Set(R::FOG, 1);
    C::Flush();
    EXPECT_EQ(GXHostGetState().pointSize, 9);
    EXPECT_NE(GXHostGetState().fogType, GX_FOG_NONE);
    C::Set(R::FOG, 0);
    C::Flush();
    const GXState& s = GXHostGetState();
    EXPECT_EQ(s.fogType, GX_FOG_NONE);
    EXPECT_FLOAT_EQ(s.fogStartZ, 0.0f);
    EXPECT_FLOAT_EQ(s.fogEndZ, 100.0f);
    EXPECT_FLOAT_EQ(s.fogNearZ, 0.0f);
    EXPECT_FLOAT_EQ(s.fogFarZ, 1.0f);
    EXPECT_EQ(s.fogColor.r, 0);
    EXPECT_EQ(s.fogColor.a, 0);
}

TEST_F(RenderStatesSetterTest, ATextureWhoseWidthIsNoPowerOfTwoClampsItAndUsesNoMipFilter)
{
    TextureHandle handle(100, 64, FORMAT_A8R8G8B8, 1, true);
    device.SetActiveTexture(0, &handle);
    C::Set(R::SAMPLER_MIPFILTER, R::FILTER_LINEAR, 0);
    C::Set(R::SAMPLER_ADDRESSU, R::ADDRESS_WRAP, 0);
    C::Set(R::SAMPLER_ADDRESSV, R::ADDRESS_WRAP, 0);
    C::Set(R::SAMPLER_MINFILTER, R::FILTER_POINT, 0);
    C::Flush();
    const GXTexObj& loaded = GXHostGetState().texMaps[0];
    EXPECT_EQ(loaded.image, handle.buffer);
    EXPECT_EQ(loaded.minFilter, GX_NEAR) << "no mip filter";
    EXPECT_EQ(loaded.wrapS, GX_CLAMP);
    EXPECT_EQ(loaded.wrapT, GX_REPEAT);
    device.SetActiveTexture(0, nullptr);
}

// The pipe's light position: view space with Z negated.
Vector3 PipeSpace(const Vector3& view)
{
    return Vector3(view.x, view.y, -view.z);
}

TEST_F(RenderStatesSetterTest, LightsAreSentInTheTrueViewSpace)
{
    Light sun;
    sun.Enable(true);
    sun.direction = Vector3(0.0f, 0.0f, 1.0f);
    Light lamp;
    lamp.Enable(true);
    lamp.SetType(Light::LIGHTTYPE_POINT);
    lamp.position = Vector3(3.0f, 4.0f, 20.0f);
    device.SetActiveLight(0, &sun);
    device.SetActiveLight(1, &lamp);
    C::Set(R::LIGHTING, 1);
    C::Flush();
    const GXState& s = GXHostGetState();
    EXPECT_FLOAT_EQ(s.lights[0].position[2], 1000000.0f);
    EXPECT_FLOAT_EQ(s.lights[0].position[0], 0.0f);
    EXPECT_EQ(s.channels[GX_COLOR0].lightMask, 3u);
    EXPECT_EQ(s.channels[GX_COLOR0].ambientSource, GX_SRC_REG);
    EXPECT_FLOAT_EQ(s.lights[1].position[2], -20.0f) << "a light in front stays in front (down -Z)";

    // A view that yaws and pitches.
    Matrix4 view;
    view.BuildLookAt(Vector3(1.0f, 2.0f, -3.0f), Vector3(5.0f, -1.0f, 4.0f), Vector3(0.0f, 1.0f, 0.0f));
    device.ApplyWorldViewMatrix(Matrix4::IDENTITY, view);
    sun.direction = Vector3(0.3f, -0.8f, 0.52f);
    device.SetActiveLight(0, &sun);
    C::Flush();
    const Vector3 direction = PipeSpace(view.GetRotation() * sun.direction);
    const Vector3 position = PipeSpace(view * lamp.position);
    for (int i = 0; i < 3; ++i)
    {
        const float d[3] = {direction.x, direction.y, direction.z};
        const float p[3] = {position.x, position.y, position.z};
        EXPECT_NEAR(s.lights[0].position[i], -d[i] * 1000000.0f, 1.0f) << i;
        EXPECT_NEAR(s.lights[1].position[i], p[i], 1e-4f) << i;
    }
    // The light shines along its direction: towards it from the scene is -direction.
    const Vector3 towardSun =
        Vector3(s.lights[0].position[0], s.lights[0].position[1], s.lights[0].position[2]) * 1e-6f;
    const Vector3 expectedToward = PipeSpace(view.GetRotation() * (sun.direction * -1.0f));
    EXPECT_NEAR(towardSun.x, expectedToward.x, 1e-5f);
    EXPECT_NEAR(towardSun.y, expectedToward.y, 1e-5f);
    EXPECT_NEAR(towardSun.z, expectedToward.z, 1e-5f);
    device.SetActiveLight(0, nullptr);
    device.SetActiveLight(1, nullptr);
}

TEST_F(RenderStatesSetterTest, SyncTextureStatesResetsSwapTablesAndIndirectTexturing)
{
    GXSetTevSwapModeTable(1, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE);
    GXSetNumIndStages(2);
    GXSetTevIndirect(1, GX_INDTEXSTAGE1, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_0, GX_ITW_0, 1, 0, GX_ITBA_S);
    GXSetIndTexCoordScale(1, GX_ITS_2, GX_ITS_4);
    GXSetTevColor(GX_TEVREG1, GXColor{1, 2, 3, 4});
    device.SyncTextureStates(8, true, true);
    const GXState& s = GXHostGetState();
    EXPECT_TRUE(s.tev[1].direct);
    EXPECT_EQ(s.tev[1].indMatrix, GX_ITM_OFF);
    EXPECT_FALSE(s.tev[1].indAddPrevious);
    EXPECT_EQ(s.indTexScale[1][0], 0u);
    EXPECT_EQ(s.swapTables[1][0], GX_CH_RED);
    EXPECT_EQ(s.swapTables[1][3], GX_CH_ALPHA);
    EXPECT_EQ(s.numIndStages, 0);
    EXPECT_EQ(s.tevRegisters[GX_TEVREG1].r, 255);
    EXPECT_EQ(s.tev[3].kColorSel, GX_TEV_KCSEL_K0 + 3);
}

} // namespace
