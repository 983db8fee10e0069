// The props' render attributes: the lit technique they configure, its
// preparation for a colour, and drawing in one or two passes.
#include "Library/Graphics/3d/Model.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Lighting/Light.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/Technique.h"
#include "Library/Util/Color.h"

#include <gtest/gtest.h>

#include <vector>

namespace PropAttributesTests
{

// Remembers the render mask of each draw.
class MaskModel : public Model
{
public:
    // Reads the global mask at the moment of the call, since RenderModel changes it between
    // passes. One entry stands for one pass, and the technique is ignored.
    void Render(Technique*) override { masks.push_back(GraphicsManager::Instance().renderMask); }
    std::vector<RenderMask> masks;
};

class PropAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The light hook is static. It is cleared so that only the attributes decide what happens
        // to the light, and put back in TearDown.
        savedConfigure = RenderQueue::configureLight;
        RenderQueue::configureLight = nullptr;
    }
    void TearDown() override
    {
        RenderQueue::configureLight = savedConfigure;
        // Techniques are shared by name, so parameters and light settings changed in one test
        // would otherwise still be there in the next.
        Technique::DestroyAllTechniques();
    }
    static bool Flag(Technique* technique, const char* name)
    {
        return technique->parameters.GetBool(technique->parameters.FindParameterByName(name));
    }

    decltype(RenderQueue::configureLight) savedConfigure = nullptr;
};

TEST_F(PropAttributesTest, LitPropsPrepareTheLitTechniqueForTheirColour)
{
    PropAttributes attributes;
    EXPECT_EQ(attributes.PrepareTechnique(nullptr, nullptr), nullptr) << "no technique yet";
    // Without an owner the result is 0, not the 9 + 16 + 25 = 50 that measuring from the origin
    // would give.
    EXPECT_FLOAT_EQ(attributes.GetDistanceToPointSqr(Vector3(3.0f, 4.0f, 5.0f)), 0.0f) << "no owner";
    PropAttributes::ConfigureLitProps(attributes, true);
    // Configuring the attributes is what makes the technique available under this name.
    Technique* lit = Technique::GetTechnique("LitVertexColorsTechnique");
    ASSERT_NE(lit, nullptr);
    const int colour = lit->parameters.FindParameterByName("Color");
    lit->parameters.SetValue(colour, Color(0.1f, 0.2f, 0.3f, 1.0f));
    // Both flags start at the opposite of what is expected later, so a true value proves that
    // PrepareTechnique wrote it.
    lit->parameters.SetValue(lit->parameters.FindParameterByName("AlphaTest"), false);
    lit->parameters.SetValue(lit->parameters.FindParameterByName("SetBlending"), false);

    ASSERT_NE(lit->GetLight(), nullptr);
    Light& light = *lit->GetLight();
    // The light likewise starts disabled and with a colour other than red, to show whether
    // preparation touches it.
    light.Enable(false);
    light.SetDiffuse(Color(0.1f, 0.2f, 0.3f, 1.0f));

    // Without a colour: the parameters only; "Color" and the light stay.
    ASSERT_EQ(attributes.PrepareTechnique(nullptr, nullptr), lit);
    EXPECT_TRUE(Flag(lit, "AlphaTest"));
    EXPECT_TRUE(Flag(lit, "SetBlending"));
    EXPECT_FLOAT_EQ(lit->parameters.GetColor(colour).blue, 0.3f);
    EXPECT_FALSE(light.enabled);
    EXPECT_FLOAT_EQ(light.diffuse.blue, 0.3f);
    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    // With a colour, "Color" and the light's diffuse both take it and the light is switched on.
    // Blue falling from 0.3 to 0 shows that the old colour is replaced, not blended.
    ASSERT_EQ(attributes.PrepareTechnique(&red, nullptr), lit);
    EXPECT_FLOAT_EQ(lit->parameters.GetColor(colour).red, 1.0f);
    EXPECT_FLOAT_EQ(lit->parameters.GetColor(colour).blue, 0.0f);
    EXPECT_TRUE(lit->GetLight()->enabled);
    EXPECT_FLOAT_EQ(lit->GetLight()->diffuse.red, 1.0f);
}

TEST_F(PropAttributesTest, TwoPassesDrawOpaqueThenAlphaAndRestoreTheMask)
{
    PropAttributes attributes;
    PropAttributes::ConfigureLitProps(attributes, false);
    MaskModel model;
    GraphicsManager& graphics = GraphicsManager::Instance();
    const RenderMask saved = graphics.renderMask;
    // A known starting mask, so the restored value can be told from the two pass masks.
    graphics.renderMask = RENDERMASK_ALL;
    PropAttributes::RenderModel(&model, nullptr, true);
    EXPECT_TRUE(model.masks.empty()) << "no technique: nothing drawn";
    PropAttributes::RenderModel(&model, attributes.PrepareTechnique(nullptr, nullptr), true);
    EXPECT_EQ(model.masks, (std::vector<RenderMask>{RENDERMASK_OPAQUE_ONLY, RENDERMASK_ALPHA_ONLY}));
    EXPECT_EQ(graphics.renderMask, RENDERMASK_ALL);
    model.masks.clear();
    // A single pass draws under the caller's mask as it stands.
    PropAttributes::RenderModel(&model, attributes.PrepareTechnique(nullptr, nullptr), false);
    EXPECT_EQ(model.masks, (std::vector<RenderMask>{RENDERMASK_ALL}));
    // The mask is global. The checks above are expectations, which carry on after a failure, so
    // this line is still reached.
    graphics.renderMask = saved;
}

TEST_F(PropAttributesTest, TheScaleRecordIsMadeOnFirstUseAndStartsAtZero)
{
    PropAttributes attributes;
    // Must be checked before GetScale, since even that read creates the record. The scale it
    // starts with is zero, not one, so a caller wanting normal size has to set it.
    EXPECT_EQ(attributes.transform, nullptr);
    EXPECT_EQ(attributes.GetScale(), Vector3::ZERO);
    ASSERT_NE(attributes.transform, nullptr);
    attributes.SetScale(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(attributes.GetScale(), Vector3(1.0f, 2.0f, 3.0f));
}

} // namespace PropAttributesTests
