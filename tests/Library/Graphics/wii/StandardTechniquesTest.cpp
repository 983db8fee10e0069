// The standard techniques: the states each sets through the buffer, and
// that the buffer's Reset restores them.
#include "Library/Graphics/StandardTechniques.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Vector3.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"

namespace {

using R = RenderStates;

class StandardTechniquesTest : public GraphicsFixture
{
protected:
    static RsValue Get(R::State state, unsigned char stage = 0) { return RenderStatesCache::Get(state, stage); }
    // Runs Begin on a fresh buffer, checks the states, then that Reset restores every slot.
    template <class Check> void AfterBegin(Technique& technique, Check check)
    {
        std::vector<RsValue> before;
        for (int state = 0; state < R::STATE_COUNT; ++state)
            for (unsigned char stage = 0; stage < (state < R::SIMPLE_COUNT ? 1 : 8); ++stage)
                before.push_back(RenderStatesCache::Get(static_cast<R::State>(state), stage));
        RenderStatesBuffer buffer;
        ASSERT_TRUE(technique.Begin(&buffer));
        technique.PreRender(&buffer);
        check();
        technique.End();
        buffer.Reset();
        size_t i = 0;
        for (int state = 0; state < R::STATE_COUNT; ++state)
            for (unsigned char stage = 0; stage < (state < R::SIMPLE_COUNT ? 1 : 8); ++stage)
                EXPECT_EQ(RenderStatesCache::Get(static_cast<R::State>(state), stage), before[i++])
                    << "state " << state << " stage " << int(stage);
    }
};

TEST_F(StandardTechniquesTest, ColorTechniqueBlendsOnlyWhatIsTranslucent)
{
    ColorTechnique opaque(Color(0.2f, 0.4f, 0.6f, 1.0f), true, true);
    RenderStatesCache::Set(R::ALPHA_BLENDING, 1);
    AfterBegin(opaque, [&] {
        EXPECT_EQ(Get(R::ALPHA_BLENDING), 0u);
        EXPECT_EQ(Get(R::COMBINER_COLOROP), RsValue(R::COMBINEROP_MODULATE));
        EXPECT_EQ(Get(R::COMBINER_COLORARG1), RsValue(R::COMBINERARG_CONSTANT));
        EXPECT_EQ(Get(R::COMBINER_COLORARG2), RsValue(R::COMBINERARG_TEXTURE));
        EXPECT_EQ(Get(R::COMBINER_COLOROP, 1), RsValue(R::COMBINEROP_DISABLE));
    });
    ColorTechnique half(Color(1.0f, 1.0f, 1.0f, 0.5f), false, true);
    AfterBegin(half, [&] {
        EXPECT_EQ(Get(R::ALPHA_BLENDING), 1u);
        EXPECT_EQ(Get(R::SOURCE_BLEND), RsValue(R::BLEND_SOURCEALPHA));
        EXPECT_EQ(Get(R::DESTINATION_BLEND), RsValue(R::BLEND_INVSOURCEALPHA));
        EXPECT_EQ(Get(R::COMBINER_COLOROP), RsValue(R::COMBINEROP_SELECTARG1));
    });
}

TEST_F(StandardTechniquesTest, LitVertexColorsAlphaReferenceFollowsTheColoursAlpha)
{
    const struct
    {
        float alpha;
        RsValue reference;
    } cases[] = {{0.4f, 101}, {0.0f, 0}, {0.8f, 77}};
    for (const auto& c : cases)
    {
        RenderStatesCache::Set(R::ALPHA_REFERENCE, 77);
        LitVertexColorsTechnique technique(Color(1.0f, 1.0f, 1.0f, c.alpha), false);
        technique.parameters.SetValue(LitVertexColorsTechnique::ALPHA_TEST, true);
        AfterBegin(technique, [&] {
            EXPECT_EQ(Get(R::ALPHA_TEST), 1u);
            EXPECT_EQ(Get(R::ALPHA_REFERENCE), c.reference) << "alpha " << c.alpha;
            EXPECT_EQ(Get(R::LIGHTING), 1u);
            EXPECT_EQ(Get(R::COMBINER_COLOROP), RsValue(R::COMBINEROP_MODULATE_2X));
        });
    }
}

TEST_F(StandardTechniquesTest, ASecondColourWinsOverVertexColours)
{
    LitVertexColorsTechnique technique(Color::WHITE, false);
    technique.parameters.SetValue(LitVertexColorsTechnique::HAS_SECOND_COLOR, true);
    technique.parameters.SetValue(LitVertexColorsTechnique::VERTEX_COLORS, true);
    technique.parameters.SetValue(LitVertexColorsTechnique::SECOND_COLOR, Color(0.0f, 1.0f, 0.0f, 1.0f));
    AfterBegin(technique, [&] {
        EXPECT_EQ(Get(R::COMBINER_COLOROP, 1), RsValue(R::COMBINEROP_MODULATE));
        EXPECT_EQ(Get(R::COMBINER_COLORARG2, 1), RsValue(R::COMBINERARG_CONSTANT));
        EXPECT_EQ(Get(R::COMBINER_CONSTANT, 1), R::PackColor(Color(0.0f, 1.0f, 0.0f, 1.0f)));
        EXPECT_EQ(Get(R::COMBINER_COLOROP, 2), RsValue(R::COMBINEROP_DISABLE));
    });
}

TEST_F(StandardTechniquesTest, ABlendTechniqueHalfFadedModulatesVertexAlphaAndBlends)
{
    BlendTechnique technique;
    technique.blendWeight = 0.5f;
    AfterBegin(technique, [&] {
        EXPECT_EQ(Get(R::COMBINER_ALPHAOP), RsValue(R::COMBINEROP_MODULATE));
        EXPECT_EQ(Get(R::COMBINER_ALPHAARG1), RsValue(R::COMBINERARG_COLOR));
        EXPECT_EQ(Get(R::COMBINER_ALPHAARG2), RsValue(R::COMBINERARG_CONSTANT));
        EXPECT_EQ(Get(R::COMBINER_CONSTANT), R::PackColor(Color(1.0f, 1.0f, 1.0f, 0.5f)));
        EXPECT_EQ(Get(R::ALPHA_BLENDING), 1u);
        EXPECT_EQ(Get(R::ALPHA_TEST), 0u);
    });
}

TEST_F(StandardTechniquesTest, ShadowProjectionSetsItsOwnBlendingOnlyOnStageZero)
{
    ShadowProjectTechnique technique;
    technique.Init(0, nullptr, Matrix4::IDENTITY);
    AfterBegin(technique, [&] {
        EXPECT_FLOAT_EQ(RenderStatesCache::GetFloat(R::DEPTHBIAS), -0.000001f);
        EXPECT_EQ(Get(R::SOURCE_BLEND), RsValue(R::BLEND_ZERO));
        EXPECT_EQ(Get(R::DESTINATION_BLEND), RsValue(R::BLEND_INVSOURCEALPHA));
        EXPECT_EQ(Get(R::COMBINER_TEXCOORDSOURCE), 8u);
        EXPECT_EQ(Get(R::ZWRITE), 0u);
        // Drawn straight on the pipe between PreRender and PostRender.
        EXPECT_EQ(GXHostGetState().tev[0].colorIn[3], GX_CC_C1);
    });
    technique.PostRender();
    EXPECT_EQ(GXHostGetState().tev[0].colorIn[3], GX_CC_TEXC);

    RenderStatesCache::Set(R::DEPTHBIAS, 0.0f);
    RenderStatesCache::Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_ONE));
    technique.SetTextureStage(2, nullptr, false);
    EXPECT_EQ(technique.oldStage, 0);
    AfterBegin(technique, [&] {
        EXPECT_FLOAT_EQ(RenderStatesCache::GetFloat(R::DEPTHBIAS), 0.0f);
        EXPECT_EQ(Get(R::SOURCE_BLEND), RsValue(R::BLEND_ONE));
        EXPECT_EQ(Get(R::COMBINER_COLOROP, 2), RsValue(R::COMBINEROP_MODULATE));
        EXPECT_EQ(Get(R::COMBINER_TRANSFORM, 2), 2u);
    });
    technique.PostRender();
}

TEST_F(StandardTechniquesTest, TheProjectorMapsTheProjectedCornerToTextureOrigin)
{
    ShadowProjectTechnique technique;
    technique.SetViewProjection(Matrix4::IDENTITY);
    const Vector3 corner = technique.projectorMatrix * Vector3(-1.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(corner.x, 0.0f);
    EXPECT_FLOAT_EQ(corner.y, 0.0f);
    const Vector3 other = technique.projectorMatrix * Vector3(1.0f, -1.0f, 0.5f);
    EXPECT_FLOAT_EQ(other.x, 1.0f);
    EXPECT_FLOAT_EQ(other.y, 1.0f);
}

TEST_F(StandardTechniquesTest, OnlyTwoAreInTheFactory)
{
    for (const char* name : {"ColorTechnique", "LitVertexColorsTechnique"})
    {
        Technique* technique = GenericFactory<Technique>::Instance()->Create(name, false);
        EXPECT_NE(technique, nullptr) << name;
        delete technique;
    }
    for (const char* name : {"AlphaTechnique", "ZTechnique", "BlendTechnique", "ShadowProjectTechnique"})
        EXPECT_EQ(GenericFactory<Technique>::Instance()->Create(name, false), nullptr) << name;
}

} // namespace
