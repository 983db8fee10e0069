// The material techniques of this family registered with their parameters,
// and the smaller ones: alpha blend, clouds, detail maps, environment
// blends, labyrinth objects, shields and snow drifts.
#include "Game/Gameplay/WindSystem.h"
#include "Game/VisualFx/Shaders/AlphaBlendShader.h"
#include "Game/VisualFx/Shaders/CloudShader.h"
#include "Game/VisualFx/Shaders/DetailMapShader.h"
#include "Game/VisualFx/Shaders/EnvironmentBlendShader.h"
#include "Game/VisualFx/Shaders/LabyrinthShader.h"
#include "Game/VisualFx/Shaders/ShieldShader.h"
#include "Game/VisualFx/Shaders/SnowDriftShader.h"
#include "Game/VisualFx/VisualFxParameters.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/VisualFx/Shaders/wii/TechniqueFixture.h"

#include <cmath>

namespace
{

using namespace pixels;
using namespace techniques;
using R = RenderStates;
using DT = Parameters::DataType;

// Fixture that isolates the state these techniques read from outside themselves: the game clock,
// the sensing fade, the static labyrinth energy, the wind and the level's local parameters. Clock,
// fade and energy are zeroed before and after a test, while the wind values are saved and put
// back. The techniques are looked up by name and shared, so a test that changes a blend weight has
// to set it back to 1 itself.
class FurtherTechniquesTest : public TechniqueFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the changes made here lie inside
        // its lifetime.
        TechniqueFixture::SetUp();
        TimeInfo::Instance().Reset();
        VisualFxSensing::Instance().fadeAmount = 0.0f;
        // These are static members and keep their values between tests. Energy left from an
        // earlier test would fade out into the next one.
        LabyrinthShader::energy = LabyrinthShader::maxEnergy = LabyrinthShader::raiseTime = 0.0f;
        WindSystem& wind = WindSystem::Instance();
        savedStrength = wind.currentWindStrength;
        savedDirection = wind.direction;
        savedBarrier = wind.windBarrierActive;
    }
    void TearDown() override
    {
        WindSystem& wind = WindSystem::Instance();
        wind.currentWindStrength = savedStrength;
        wind.direction = savedDirection;
        wind.windBarrierActive = savedBarrier;
        // The detail map test points this at a variable on its own stack, so the pointer has to be
        // cleared once the test body has ended.
        VisualFxParameters::Instance().localParameters = nullptr;
        VisualFxSensing::Instance().fadeAmount = 0.0f;
        LabyrinthShader::energy = LabyrinthShader::maxEnergy = LabyrinthShader::raiseTime = 0.0f;
        TimeInfo::Instance().Reset();
        TechniqueFixture::TearDown();
    }
    // Begin, flushed to the pipe.
    static void BeginFlushed(Technique& technique, RenderStatesBuffer& buffer)
    {
        // A failed assertion leaves this helper but not the test that called it. The flush matters
        // because states set by Begin reach the GX state that the tests inspect only after it.
        ASSERT_TRUE(technique.Begin(&buffer));
        GraphicsManager::Instance().FlushRenderStates();
    }

    // The wind values as SetUp found them. The wind barrier's direction isn't among them, so the
    // test that changes it saves and restores it itself.
    float savedStrength = 0.0f;
    Vector2 savedDirection = Vector2(0.0f, 0.0f);
    bool savedBarrier = false;
};

// Materials name parameters by text, while these tests also read them by index, so name, index and
// type have to stay in step. Inserting a parameter in the middle of a technique's list shifts the
// later indices and fails here.
TEST_F(FurtherTechniquesTest, EachIsRegisteredUnderItsClassNameWithItsParameters)
{
    // One parameter: the technique it belongs to, its position in that technique's list, its name
    // and its type.
    struct Case
    {
        const char* technique;
        int index;
        const char* name;
        DT type;
    };
    const Case cases[] = {
        {"WaterShader", 0, "VertexColorFactor", Parameters::TYPE_INT},
        {"WaterShader", 1, "Dir0", Parameters::TYPE_VECTOR2},
        {"WaterShader", 2, "Dir1", Parameters::TYPE_VECTOR2},
        {"WaterShader", 3, "RefractFactor", Parameters::TYPE_FLOAT},
        {"WaterShader", 4, "RefractFactorLM", Parameters::TYPE_FLOAT},
        {"WaterShader", 5, "Lightmaps", Parameters::TYPE_BOOL},
        {"WaterShader", 6, "BlendRefract", Parameters::TYPE_BOOL},
        {"WaterShader", 7, "WaveSize", Parameters::TYPE_VECTOR2},
        {"WaterShader", 8, "WaveSpeed", Parameters::TYPE_VECTOR2},
        {"IceShader", 0, "Reflection_Amount", Parameters::TYPE_FLOAT},
        {"IceShader", 1, "Bumpiness", Parameters::TYPE_FLOAT},
        {"IceShader", 2, "Refraction_Amount", Parameters::TYPE_FLOAT},
        {"DecalShader", 0, "BiasFactor", Parameters::TYPE_FLOAT},
        {"DecalShader", 1, "ColorBlend", Parameters::TYPE_INT},
        {"DecalShader", 2, "Fog", Parameters::TYPE_BOOL},
        {"DecalShader", 3, "Clamp U", Parameters::TYPE_BOOL},
        {"DecalShader", 4, "Clamp V", Parameters::TYPE_BOOL},
        {"DecalShader", 5, "VertexColors", Parameters::TYPE_BOOL},
        {"ClimbShader", 5, "VertexAlpha", Parameters::TYPE_BOOL},
        {"ClimbShader", 1, "ColorBlend", Parameters::TYPE_INT},
        {"AlphaBlendShader", 0, "VertexColors", Parameters::TYPE_BOOL},
        {"AlphaBlendShader", 1, "Clamp U", Parameters::TYPE_BOOL},
        {"AlphaBlendShader", 2, "Clamp V", Parameters::TYPE_BOOL},
        {"CloudShader", 0, "Speed", Parameters::TYPE_FLOAT},
        {"CloudShader", 1, "Fog", Parameters::TYPE_BOOL},
        {"LabyrinthShader", 0, "Color", Parameters::TYPE_COLOR},
        {"LabyrinthShader", 1, "FadeOutTime", Parameters::TYPE_FLOAT},
        {"ShieldShader", 0, "Dir0", Parameters::TYPE_VECTOR2},
        {"ShieldShader", 1, "Dir1", Parameters::TYPE_VECTOR2},
        {"ShieldShader", 2, "Fog", Parameters::TYPE_BOOL},
        {"ShieldShader", 3, "Color", Parameters::TYPE_COLOR},
        {"SnowDriftShader", 0, "Scale", Parameters::TYPE_VECTOR2},
        {"SnowDriftShader", 1, "Speed", Parameters::TYPE_FLOAT},
        {"SnowDriftShader", 2, "Interval", Parameters::TYPE_FLOAT},
        {"SnowDriftShader", 3, "Direction", Parameters::TYPE_VECTOR2},
        {"SnowDriftShader", 4, "WindSpeedWeight", Parameters::TYPE_FLOAT},
        {"SnowDriftShader", 5, "WorldRefDir", Parameters::TYPE_VECTOR2},
    };
    for (const Case& c : cases)
    {
        Technique* technique = Technique::GetTechnique(c.technique);
        ASSERT_NE(technique, nullptr) << c.technique;
        // Looking up the name has to give the index, and the type is then read at that index. Two
        // parameters of the same type that changed places would pass the type check but not this
        // one.
        EXPECT_EQ(technique->parameters.FindParameterByName(c.name), c.index) << c.technique << " " << c.name;
        EXPECT_EQ(technique->parameters.GetDataType(c.index), c.type) << c.technique << " " << c.name;
    }
    for (const char* name : {"DetailMapShader", "EnvironmentBlendShader"})
        EXPECT_NE(Technique::GetTechnique(name), nullptr) << name;
    // What a technique answers about itself: whether its meshes need sorting for transparency, and
    // whether shadows may fall on them. The two are independent: water is sorted and takes
    // shadows, while clouds are sorted and take none.
    struct Answers
    {
        const char* technique;
        bool sorted, shadows;
    };
    for (const Answers& a :
         {Answers{"WaterShader", true, true}, Answers{"IceShader", false, true},
          Answers{"AlphaBlendShader", true, true}, Answers{"CloudShader", true, false},
          Answers{"ShieldShader", true, false}, Answers{"SnowDriftShader", true, false},
          Answers{"DetailMapShader", false, true}, Answers{"EnvironmentBlendShader", false, true},
          Answers{"LabyrinthShader", false, true}})
    {
        Technique* technique = Technique::GetTechnique(a.technique);
        ASSERT_NE(technique, nullptr);
        EXPECT_EQ(technique->NeedsAlphaSorting(), a.sorted) << a.technique;
        EXPECT_EQ(technique->CanReceiveShadows(), a.shadows) << a.technique;
    }
    // Defaults a material leaves alone.
    Technique* water = Technique::GetTechnique("WaterShader");
    // Index 3 is RefractFactor and index 1 is Dir0 in the table above. The 0.2 is compared with a
    // tolerance, as it has no exact binary value.
    EXPECT_EQ(water->parameters.GetFloat(3), 50.0f);
    EXPECT_NEAR(water->parameters.GetVector2(1).y, 0.2f, 1e-6f);
    EXPECT_EQ(Technique::GetTechnique("LabyrinthShader")->parameters.GetFloat(1), 7.0f);
    EXPECT_EQ(Technique::GetTechnique("SnowDriftShader")->parameters.GetVector2(3).x, 1.0f);
}

// Each parameter's value before a material sets it.
TEST_F(FurtherTechniquesTest, EachParameterStartsAtItsDefault)
{
    // Values a row leaves out become zero by aggregate initialisation. The row for ShieldShader 2
    // therefore holds 1, 0, 0, 0, of which a bool reads x alone.
    struct Case
    {
        const char* technique;
        int index;
        float x, y, z, w; // a bool or float in x, a vector in x and y, a colour in all four
    };
    const Case cases[] = {
        {"AlphaBlendShader", 0, 0}, {"AlphaBlendShader", 1, 0},       {"AlphaBlendShader", 2, 0},
        {"CloudShader", 0, 1},      {"CloudShader", 1, 1},            {"LabyrinthShader", 0, 1, 1, 1, 1},
        {"LabyrinthShader", 1, 7},  {"ShieldShader", 0, 1, 0},        {"ShieldShader", 1, 0, 1},
        {"ShieldShader", 2, 1},     {"ShieldShader", 3, 1, 1, 1, 1},  {"SnowDriftShader", 0, 1, 1},
        {"SnowDriftShader", 1, 1},  {"SnowDriftShader", 2, 0},        {"SnowDriftShader", 3, 1, 0},
        {"SnowDriftShader", 4, 0},  {"SnowDriftShader", 5, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.technique << " " << c.index);
        const Parameters& p = Technique::GetTechnique(c.technique)->parameters;
        // The parameter's own type picks the getter, so the table needs no type column. An integer
        // parameter would end in the default branch and fail, so a row for one needs a new case
        // here.
        switch (p.GetDataType(c.index))
        {
        case Parameters::TYPE_BOOL:
            EXPECT_EQ(p.GetBool(c.index), c.x != 0.0f);
            break;
        case Parameters::TYPE_FLOAT:
            EXPECT_EQ(p.GetFloat(c.index), c.x);
            break;
        case Parameters::TYPE_VECTOR2:
            EXPECT_EQ(p.GetVector2(c.index).x, c.x);
            EXPECT_EQ(p.GetVector2(c.index).y, c.y);
            break;
        case Parameters::TYPE_COLOR:
            EXPECT_EQ(p.GetColor(c.index), Color(c.x, c.y, c.z, c.w));
            break;
        default:
            ADD_FAILURE() << "unexpected type";
        }
    }
}

// The rotation is checked entry by entry at an angle whose sine and cosine differ. A quarter turn
// alone would not show a wrong cosine sign, since its cosine is zero.
TEST_F(FurtherTechniquesTest, ACloudTurnsEachAxisOfItsTextureByTheSameAngle)
{
    CloudShader* cloud = GetTechnique<CloudShader>("CloudShader");
    ASSERT_NE(cloud, nullptr);
    Configure(*cloud, "Speed=20;");
    // 20 degrees a second for 1.5 seconds gives 30 degrees, with cosine 0.866 and sine 0.5. The
    // first row has to be (0.866, 0.5) and the second (-0.5, 0.866).
    TimeInfo::Instance().Update(1.5f, false); // 30 degrees
    RenderStatesBuffer buffer;
    cloud->Begin(&buffer);
    const float c = std::sqrt(3.0f) / 2.0f;
    EXPECT_NEAR(device.textureMatrices[0][0][0], c, 1e-5f);
    EXPECT_NEAR(device.textureMatrices[0][0][1], 0.5f, 1e-5f);
    EXPECT_NEAR(device.textureMatrices[0][1][0], -0.5f, 1e-5f);
    EXPECT_NEAR(device.textureMatrices[0][1][1], c, 1e-5f);
    // The turn leaves the third axis alone and adds no shift along u.
    EXPECT_EQ(device.textureMatrices[0][2][2], 1.0f);
    EXPECT_EQ(device.textureMatrices[0][3][0], 0.0f);
    cloud->End();
    buffer.Reset();
}

// The expected matrices come from the water's own CalcMatrix, so this pins that a shield scrolls
// by the same rule, with Dir0 on stage 0 and Dir1 on stage 1.
TEST_F(FurtherTechniquesTest, AShieldsLayersScrollEachByItsOwnDirection)
{
    ShieldShader* shield = GetTechnique<ShieldShader>("ShieldShader");
    ASSERT_NE(shield, nullptr);
    Configure(*shield, "Dir0=0.3/-0.7; Dir1=1.1/0.4;");
    TimeInfo::Instance().Update(2.5f, false);
    RenderStatesBuffer buffer;
    shield->Begin(&buffer);
    Matrix4 first, second;
    WaterShader::CalcMatrix(2.5f, Vector2(0.3f, -0.7f), first);
    WaterShader::CalcMatrix(2.5f, Vector2(1.1f, 0.4f), second);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_FLOAT_EQ(device.textureMatrices[0][row][column], first[row][column]) << row << column;
            EXPECT_FLOAT_EQ(device.textureMatrices[1][row][column], second[row][column]) << row << column;
        }
    // Guards the test itself: if both directions gave the same shift, layers that had changed
    // places would pass the loop above.
    EXPECT_NE(first[3][0], second[3][0]);
    EXPECT_NE(first[3][1], second[3][1]);
    shield->End();
    // End has to take the scroll off again, or whatever is drawn next with stage 0 would inherit
    // it.
    EXPECT_EQ(device.textureMatrices[0][3][0], 0.0f);
    buffer.Reset();
}

// Both axes of a drift's layer: its scale, and its place scrolled along the
// direction, wrapped into one tile, or with gaps into the interval's range
// of each axis.
TEST_F(FurtherTechniquesTest, ASnowDriftScrollsEachAxisByItsOwnScaleAndDirection)
{
    SnowDriftShader* drift = GetTechnique<SnowDriftShader>("SnowDriftShader");
    ASSERT_NE(drift, nullptr);
    // A parameter string with the scale expected on the diagonal of the matrix and the shift
    // expected in its last row.
    struct Case
    {
        const char* parameters;
        float scaleX, scaleY;
        float x, y;
    };
    // 1.5 a second for 1.3 s: 1.95 along (0.6, 0.8).
    const Case cases[] = {
        {"Scale=2/3; Speed=1.5; Interval=0; Direction=0.6/0.8;", 2.0f, 3.0f, 1.17f - 1.0f, 1.56f - 1.0f},
        // Ranges -3.5..1 and -4.5..1: 1.95 wraps to -2.55 and -3.55.
        {"Scale=0.5/1.5; Speed=1.5; Interval=2; Direction=0.6/0.8;", 0.5f, 1.5f, -2.55f * 0.6f, -3.55f * 0.8f},
    };
    // Neither WorldRefDir nor WindSpeedWeight is set at this point. Both default to zero, so the
    // wind changes neither direction nor speed here.
    for (const Case& c : cases)
    {
        Configure(*drift, c.parameters);
        bool gaps = false;
        // Without gaps the distance is split along the direction first and the parts are wrapped:
        // 1.95 x 0.6 = 1.17 becomes 0.17. With gaps the distance is wrapped first and then
        // multiplied: the x range is 4.5 long, 1.95 - 4.5 = -2.55, and times 0.6 that is -1.53.
        // Swapping these steps changes the result.
        const Matrix4 m = drift->CalcMatrix(1.3f, gaps);
        EXPECT_FLOAT_EQ(m[0][0], c.scaleX) << c.parameters;
        EXPECT_FLOAT_EQ(m[1][1], c.scaleY) << c.parameters;
        EXPECT_NEAR(m[3][0], c.x, 1e-5f) << c.parameters;
        EXPECT_NEAR(m[3][1], c.y, 1e-5f) << c.parameters;
    }

    // The wind along y turns a drift set up along x a quarter clockwise; a
    // wind barrier's direction counts instead of the wind's while it stands.
    WindSystem& wind = WindSystem::Instance();
    wind.direction = Vector2(0.0f, 1.0f);
    wind.windBarrierActive = false;
    Configure(*drift, "Direction=0.6/0.8; WorldRefDir=3/0;");
    // A quarter clockwise takes (x, y) to (y, -x), so (0.6, 0.8) becomes (0.8, -0.6). The
    // reference has length 3 and the result still has length 1, so the reference's length does not
    // count.
    Vector2 turned = drift->CalcDirection();
    EXPECT_NEAR(turned.x, 0.8f, 1e-5f);
    EXPECT_NEAR(turned.y, -0.6f, 1e-5f);
    // The fixture doesn't save this direction, so it is kept here and put back at the end of the
    // test.
    const Vector2 barrierBefore = wind.windBarrierDirection;
    wind.windBarrierDirection = Vector2(0.0f, -1.0f);
    wind.windBarrierActive = true;
    // The barrier points the opposite way to the wind, so the turn is a quarter anticlockwise: (x,
    // y) goes to (-y, x), here (-0.8, 0.6).
    turned = drift->CalcDirection();
    EXPECT_NEAR(turned.x, -0.8f, 1e-5f);
    EXPECT_NEAR(turned.y, 0.6f, 1e-5f);
    // A reference off the axes: the wind along y is 36.87 degrees clockwise of
    // (0.6, 0.8), the barrier's against y 143.13 anticlockwise.
    Configure(*drift, "Direction=1/0; WorldRefDir=3/4;");
    // The barrier is still active and counts first. The reference 3/4 has the unit direction (0.6,
    // 0.8), and its dot product with (0, -1) is -0.8, which is the cosine of the turn. Turning (1,
    // 0) by that angle gives x = -0.8.
    turned = drift->CalcDirection();
    EXPECT_NEAR(turned.x, -0.8f, 1e-5f);
    EXPECT_NEAR(turned.y, 0.6f, 1e-5f);
    // With the barrier down the wind along y counts again. Its dot product with (0.6, 0.8) is 0.8,
    // so x is 0.8 and y has the opposite sign to the barrier's case.
    wind.windBarrierActive = false;
    turned = drift->CalcDirection();
    EXPECT_NEAR(turned.x, 0.8f, 1e-5f);
    EXPECT_NEAR(turned.y, -0.6f, 1e-5f);
    wind.windBarrierDirection = barrierBefore;
    Configure(*drift, "WorldRefDir=0/0;");
}

// A labyrinth object drawn at a lower level-of-detail weight takes that
// share of the energy as its alpha, blended; at full weight Begin's stays.
TEST_F(FurtherTechniquesTest, ALabyrinthObjectAtPartWeightTakesThatShareOfTheEnergy)
{
    LabyrinthShader* labyrinth = GetTechnique<LabyrinthShader>("LabyrinthShader");
    ASSERT_NE(labyrinth, nullptr);
    Configure(*labyrinth, "Color=336699FF;");
    // At 0.8 Begin blends already; at full energy it draws unblended.
    const struct
    {
        float fade;
        float weight;
        float alpha;
        bool blended;
    } cases[] = {{0.8f, 0.5f, 0.4f, true}, {1.0f, 0.5f, 0.5f, true}, {1.0f, 1.0f, 1.0f, false}};
    for (const auto& c : cases)
    {
        // The fades don't fall from one row to the next, so the energy follows at once and no
        // fade-out mixes in. The clock isn't advanced in this test.
        VisualFxSensing::Instance().fadeAmount = c.fade;
        labyrinth->blendWeight = c.weight;
        RenderStatesBuffer buffer;
        labyrinth->Begin(&buffer);
        // The energy is the fade alone. The weight must not leak into this static, which all
        // labyrinth objects share; it comes in only as alpha, in PreRender.
        EXPECT_FLOAT_EQ(LabyrinthShader::energy, c.fade);
        // PreRender runs after Begin and may overrule it. In the second row Begin sets up an
        // unblended draw for full energy, and the weight of 0.5 then needs blending switched on.
        labyrinth->PreRender(&buffer);
        // The constant is stored as a packed colour, so its channels are compared to within one
        // step of 1/255. Red and blue are both checked, which shows up channels that changed
        // places.
        const Color constant = RenderStates::UnpackColor(RenderStatesCache::Get(R::COMBINER_CONSTANT, 0));
        EXPECT_NEAR(constant.red, 0x33 / 255.0f, 1.0f / 255.0f) << c.weight;
        EXPECT_NEAR(constant.blue, 0x99 / 255.0f, 1.0f / 255.0f) << c.weight;
        EXPECT_NEAR(constant.alpha, c.alpha, 1.0f / 255.0f) << c.weight;
        EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING), c.blended ? 1u : 0u) << c.weight;
        labyrinth->End();
        buffer.Reset();
    }
    // The technique object is shared by name, so a weight left below 1 would blend its next user.
    labyrinth->blendWeight = 1.0f;
}

// What each Begin hands the render states, every state first set to
// another value so that one left unset shows. A product's two arguments
// may come in either order.
TEST_F(FurtherTechniquesTest, EachBeginSetsTheStatesItsMaterialNeeds)
{
    // One render state with the combiner or sampler stage it belongs to, and the value it must
    // have after Begin. States without stages use 0.
    struct Expect
    {
        R::State state;
        unsigned char stage;
        RsValue value;
    };
    // A product of two combiner arguments in the colour or the alpha half of a stage. It is kept
    // apart from Expect because a x b and b x a are equally right.
    struct Product
    {
        bool alpha;
        unsigned char stage;
        RsValue a, b;
    };
    const RsValue SA = R::BLEND_SOURCEALPHA, ISA = R::BLEND_INVSOURCEALPHA, ONE = R::BLEND_ONE;
    const RsValue TEX = R::COMBINERARG_TEXTURE, CUR = R::COMBINERARG_CURRENT, COL = R::COMBINERARG_COLOR,
                  KON = R::COMBINERARG_CONSTANT;
    const RsValue MOD = R::COMBINEROP_MODULATE, SEL = R::COMBINEROP_SELECTARG1, OFF = R::COMBINEROP_DISABLE;
    const RsValue CLAMP = R::ADDRESS_CLAMP, WRAP = R::ADDRESS_WRAP, LINEAR = R::FILTER_LINEAR;
    // A blend weight of 0.5 is handed to the combiner as the alpha of a constant colour.
    const RsValue halfWhite = RenderStates::ToValue(Color(1.0f, 1.0f, 1.0f, 0.5f));
    // Unlit, blended by source alpha, no alpha test: the transparent layers,
    // their texture times the vertex colour through a transformed coordinate.
    const std::vector<Expect> layer = {
        {R::ZWRITE, 0, 0},          {R::ZTEST, 0, 1},                {R::CULLING, 0, 2},
        {R::LIGHTING, 0, 0},        {R::ALPHA_TEST, 0, 0},           {R::ALPHA_BLENDING, 0, 1},
        {R::SOURCE_BLEND, 0, SA},   {R::DESTINATION_BLEND, 0, ISA},  {R::COMBINER_COLOROP, 0, MOD},
        {R::COMBINER_ALPHAOP, 0, MOD}, {R::COMBINER_TRANSFORM, 0, 1}, {R::COMBINER_TEXCOORDSOURCE, 0, 0}};
    const std::vector<Product> layerProducts = {{false, 0, TEX, COL}, {true, 0, TEX, COL}};
    // Takes the first list by value and appends to that copy, so the shared layer list stays as it
    // is for the other rows.
    auto with = [](std::vector<Expect> a, const std::vector<Expect>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // One material setup: a technique, the parameters to configure, its blend weight, and the
    // states and products expected after Begin. An empty parameter string leaves the technique as
    // it is.
    struct Case
    {
        const char* technique;
        const char* parameters;
        float weight;
        std::vector<Expect> states;
        std::vector<Product> products;
    };
    // AlphaBlendShader needs a second stage for just one combination. With vertex colours stage 0
    // already spends its alpha on texture times vertex colour, so the weight has to be multiplied
    // in stage 1; without them the weight fits into stage 0. The shield's destination factor of
    // one makes it add to the frame instead of covering it. The labyrinth row doesn't list
    // blending, as that depends on the energy.
    const Case cases[] = {
        {"AlphaBlendShader", "VertexColors=false; Clamp U=true; Clamp V=false;", 1.0f,
         {{R::ALPHA_BLENDING, 0, 1}, {R::SOURCE_BLEND, 0, SA}, {R::DESTINATION_BLEND, 0, ISA},
          {R::ALPHA_TEST, 0, 0}, {R::COMBINER_COLOROP, 0, SEL}, {R::COMBINER_COLORARG1, 0, TEX},
          {R::COMBINER_ALPHAOP, 0, SEL}, {R::COMBINER_ALPHAARG1, 0, TEX}, {R::COMBINER_COLOROP, 1, OFF},
          {R::COMBINER_ALPHAOP, 1, OFF}, {R::SAMPLER_MINFILTER, 0, LINEAR}, {R::SAMPLER_MAGFILTER, 0, LINEAR},
          {R::SAMPLER_MIPFILTER, 0, LINEAR}, {R::SAMPLER_ADDRESSU, 0, CLAMP}, {R::SAMPLER_ADDRESSV, 0, WRAP}},
         {}},
        {"AlphaBlendShader", "VertexColors=false; Clamp U=false; Clamp V=true;", 0.5f,
         {{R::COMBINER_COLOROP, 0, SEL}, {R::COMBINER_COLORARG1, 0, TEX}, {R::COMBINER_ALPHAOP, 0, MOD},
          {R::COMBINER_CONSTANT, 0, halfWhite}, {R::COMBINER_COLOROP, 1, OFF}, {R::SAMPLER_ADDRESSU, 0, WRAP},
          {R::SAMPLER_ADDRESSV, 0, CLAMP}},
         {{true, 0, TEX, KON}}},
        {"AlphaBlendShader", "VertexColors=true; Clamp U=false; Clamp V=false;", 1.0f,
         {{R::COMBINER_COLOROP, 0, MOD}, {R::COMBINER_ALPHAOP, 0, MOD}, {R::COMBINER_COLOROP, 1, OFF},
          {R::COMBINER_ALPHAOP, 1, OFF}},
         {{false, 0, TEX, COL}, {true, 0, TEX, COL}}},
        {"AlphaBlendShader", "VertexColors=true;", 0.5f,
         {{R::COMBINER_COLOROP, 0, MOD}, {R::COMBINER_COLOROP, 1, SEL}, {R::COMBINER_COLORARG1, 1, CUR},
          {R::COMBINER_ALPHAOP, 1, MOD}, {R::COMBINER_CONSTANT, 1, halfWhite}, {R::COMBINER_COLOROP, 2, OFF},
          {R::COMBINER_ALPHAOP, 2, OFF}},
         {{true, 1, CUR, KON}}},
        {"CloudShader", "", 1.0f,
         with(layer, {{R::SAMPLER_ADDRESSU, 0, WRAP}, {R::SAMPLER_ADDRESSV, 0, WRAP}}), layerProducts},
        {"SnowDriftShader", "Interval=0;", 1.0f, layer, layerProducts},
        {"ShieldShader", "Color=336699CC;", 1.0f,
         {{R::ZWRITE, 0, 0}, {R::ZTEST, 0, 1}, {R::CULLING, 0, 2}, {R::LIGHTING, 0, 0}, {R::ALPHA_TEST, 0, 0},
          {R::ALPHA_BLENDING, 0, 1}, {R::SOURCE_BLEND, 0, SA}, {R::DESTINATION_BLEND, 0, ONE},
          {R::COMBINER_COLOROP, 0, SEL}, {R::COMBINER_COLORARG1, 0, TEX}, {R::COMBINER_COLOROP, 1, MOD},
          {R::COMBINER_COLOROP, 2, OFF}, {R::COMBINER_ALPHAOP, 0, SEL}, {R::COMBINER_ALPHAARG1, 0, TEX},
          {R::COMBINER_ALPHAOP, 1, R::COMBINEROP_ADD}, {R::COMBINER_ALPHAOP, 2, MOD},
          {R::COMBINER_ALPHAOP, 3, OFF},
          {R::COMBINER_CONSTANT, 2, RenderStates::ToValue(Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f,
                                                                   0xCC / 255.0f))},
          {R::SAMPLER_ADDRESSU, 0, WRAP}, {R::SAMPLER_ADDRESSV, 0, WRAP}, {R::SAMPLER_ADDRESSU, 1, WRAP},
          {R::SAMPLER_ADDRESSV, 1, WRAP}, {R::COMBINER_TEXCOORDSOURCE, 0, 0}, {R::COMBINER_TEXCOORDSOURCE, 1, 1},
          {R::COMBINER_TRANSFORM, 0, 1}, {R::COMBINER_TRANSFORM, 1, 1}},
         {{false, 1, TEX, CUR}, {true, 1, CUR, TEX}, {true, 2, CUR, KON}}},
        {"DetailMapShader", "", 1.0f,
         {{R::ALPHA_BLENDING, 0, 0}, {R::ALPHA_TEST, 0, 0}, {R::COMBINER_COLOROP, 0, SEL},
          {R::COMBINER_COLORARG1, 0, TEX}, {R::COMBINER_ALPHAOP, 0, SEL}, {R::COMBINER_ALPHAARG1, 0, TEX},
          {R::SAMPLER_ADDRESSU, 0, CLAMP}, {R::SAMPLER_ADDRESSV, 0, CLAMP}, {R::COMBINER_COLOROP, 1, MOD},
          {R::COMBINER_ALPHAOP, 1, OFF}, {R::SAMPLER_ADDRESSU, 1, WRAP}, {R::SAMPLER_ADDRESSV, 1, WRAP},
          {R::COMBINER_TEXCOORDSOURCE, 1, 0}, {R::COMBINER_TRANSFORM, 1, 1}, {R::COMBINER_COLOROP, 2, OFF},
          {R::COMBINER_ALPHAOP, 2, OFF}, {R::SAMPLER_MINFILTER, 0, LINEAR}, {R::SAMPLER_MAGFILTER, 0, LINEAR},
          {R::SAMPLER_MINFILTER, 1, LINEAR}, {R::SAMPLER_MAGFILTER, 1, LINEAR}},
         {{false, 1, TEX, CUR}}},
        {"LabyrinthShader", "", 1.0f,
         {{R::LIGHTING, 0, 0}, {R::COMBINER_COLOROP, 0, R::COMBINEROP_MODULATE_2X}, {R::COMBINER_ALPHAOP, 0, MOD},
          {R::COMBINER_COLOROP, 1, OFF}, {R::COMBINER_ALPHAOP, 1, OFF}, {R::SAMPLER_MINFILTER, 0, LINEAR},
          {R::SAMPLER_MAGFILTER, 0, LINEAR}, {R::ALPHA_TEST, 0, 0}},
         {{false, 0, KON, TEX}, {true, 0, KON, TEX}}},
        {"EnvironmentBlendShader", "", 1.0f,
         {{R::ALPHA_BLENDING, 0, 0}, {R::ZWRITE, 0, 1}, {R::ZTEST, 0, 1}, {R::CULLING, 0, 2},
          {R::LIGHTING, 0, 0}, {R::ALPHA_TEST, 0, 0}, {R::ALPHA_COMPARE, 0, R::COMPARE_GREATEREQUAL},
          {R::ALPHA_REFERENCE, 0, 128}, {R::SAMPLER_ADDRESSU, 0, WRAP}, {R::SAMPLER_ADDRESSV, 2, WRAP},
          {R::SAMPLER_MAXANISOTROPY, 0, 4}, {R::SAMPLER_MAXANISOTROPY, 2, 4}, {R::SAMPLER_ADDRESSU, 3, CLAMP},
          {R::SAMPLER_ADDRESSV, 5, CLAMP}, {R::SAMPLER_MAXANISOTROPY, 3, 1}, {R::SAMPLER_MAXANISOTROPY, 5, 1},
          {R::SAMPLER_MINFILTER, 3, LINEAR}, {R::SAMPLER_MAGFILTER, 5, LINEAR}},
         {}},
        {"EnvironmentBlendShader", "", 0.5f,
         {{R::ALPHA_BLENDING, 0, 1}, {R::SOURCE_BLEND, 0, SA}, {R::DESTINATION_BLEND, 0, ISA}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.technique << " " << c.parameters << " weight " << c.weight);
        Technique* technique = Technique::GetTechnique(c.technique);
        ASSERT_NE(technique, nullptr);
        if (c.parameters[0] != '\0')
            Configure(*technique, c.parameters);
        technique->blendWeight = c.weight;
        RenderStatesBuffer other;
        // The starting value has to differ from the expected one, or a state that Begin forgot
        // would pass. An expected 1 starts at 2, and anything else starts at 1, so an expected 0
        // starts at 1.
        for (const Expect& e : c.states)
            other.Set(e.state, static_cast<int>(e.value == 1 ? 2 : 1), e.stage);
        // No row expects the second vertex colour as an argument, so it marks one that Begin left
        // unset.
        for (const Product& p : c.products)
            for (R::State arg : {p.alpha ? R::COMBINER_ALPHAARG1 : R::COMBINER_COLORARG1,
                                 p.alpha ? R::COMBINER_ALPHAARG2 : R::COMBINER_COLORARG2})
                other.Set(arg, static_cast<int>(R::COMBINERARG_COLOR2), p.stage);
        RenderStatesBuffer buffer;
        // Begin writes through a buffer of its own, after the false values were set through the
        // other, so the cache has to show Begin's values on top.
        ASSERT_TRUE(technique->Begin(&buffer));
        for (const Expect& e : c.states)
            EXPECT_EQ(RenderStatesCache::Get(e.state, e.stage), e.value)
                << "state " << e.state << " stage " << int(e.stage);
        for (const Product& p : c.products)
        {
            RsValue first = RenderStatesCache::Get(p.alpha ? R::COMBINER_ALPHAARG1 : R::COMBINER_COLORARG1, p.stage);
            RsValue second = RenderStatesCache::Get(p.alpha ? R::COMBINER_ALPHAARG2 : R::COMBINER_COLORARG2, p.stage);
            // Brings the pair into the order of the table. If the stage holds constant and texture
            // while texture and constant are expected, the swap makes both checks match; a pair
            // that is really wrong still fails at least one.
            if (first != p.a)
                std::swap(first, second);
            EXPECT_EQ(first, p.a) << (p.alpha ? "alpha" : "colour") << " stage " << int(p.stage);
            EXPECT_EQ(second, p.b) << (p.alpha ? "alpha" : "colour") << " stage " << int(p.stage);
        }
        technique->End();
        // The buffers are given back in the reverse of the order in which they were filled.
        buffer.Reset();
        other.Reset();
        // The next row may use the same technique object, and later tests fetch it too.
        technique->blendWeight = 1.0f;
    }
}

// Checks the stage count in the GX state and then the pixel actually drawn, so a combiner setup
// that looks right but blends wrongly shows as well.
TEST_F(FurtherTechniquesTest, AlphaBlendUsesOneStageAtFullWeightAndHalvesAlphaAtHalf)
{
    AlphaBlendShader* blend = GetTechnique<AlphaBlendShader>("AlphaBlendShader");
    ASSERT_NE(blend, nullptr);
    TestTexture white(WHITE);
    std::unique_ptr<Mesh> quad = BuildQuad(100, 100, 300, 200, 0.5f, 0xFFFFFFFFu);
    // One setup with its expected number of combiner stages and the red left by a white quad over
    // black. At weight 0.5 that is 255 x 0.5, about 127.
    struct Case
    {
        const char* parameters;
        float weight;
        int stages;
        int red; // over black
    };
    for (const Case& c :
         {Case{"VertexColors=false;", 1.0f, 1, 255}, Case{"VertexColors=false;", 0.5f, 1, 127},
          Case{"VertexColors=true;", 1.0f, 1, 255}, Case{"VertexColors=true;", 0.5f, 2, 127}})
    {
        Configure(*blend, c.parameters);
        blend->blendWeight = c.weight;
        RenderStatesBuffer buffer;
        // The stage count is read from the GX state, so the render states have to be flushed
        // first.
        BeginFlushed(*blend, buffer);
        EXPECT_EQ(GXHostGetState().numTevStages, c.stages) << c.parameters << c.weight;
        blend->End();
        buffer.Reset();
        // The frame is cleared for every row, since at half weight the earlier quad would shine
        // through and raise the red.
        GXHostFillEfb(BLACK, 0xFFFFFF);
        Draw(*blend, *quad, {&white.texture});
        EXPECT_NEAR(Pixel(200, 150).r, c.red, 2) << c.parameters << c.weight;
    }
    blend->blendWeight = 1.0f;
}

TEST_F(FurtherTechniquesTest, ACloudTurnsWithGameTimeAndStandsWhilePaused)
{
    CloudShader* cloud = GetTechnique<CloudShader>("CloudShader");
    ASSERT_NE(cloud, nullptr);
    // 90 degrees a second for one second is a quarter turn, with cosine 0 and sine 1.
    Configure(*cloud, "Speed=90;");
    TimeInfo& time = TimeInfo::Instance();
    time.Update(1.0f, false);
    RenderStatesBuffer buffer;
    cloud->Begin(&buffer);
    EXPECT_NEAR(device.textureMatrices[0][0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(device.textureMatrices[0][0][1], 1.0f, 1e-5f) << "a quarter turn";
    cloud->End();
    // End puts the identity back, so the turn doesn't stay on the stage for other materials.
    EXPECT_EQ(device.textureMatrices[0][0][0], 1.0f);
    // The second argument marks the step as paused, and the clock the cloud reads must not move.
    // Had it moved, the cloud would stand at 180 degrees and this entry would be 0 instead of 1.
    time.Update(1.0f, true);
    cloud->Begin(&buffer);
    EXPECT_NEAR(device.textureMatrices[0][0][1], 1.0f, 1e-5f) << "paused: no further";
    cloud->End();
    buffer.Reset();
}

// The detail texture comes from the level's parameters and replaces the material's own on stage 1.
// If the level has none, the material's texture has to stay.
TEST_F(FurtherTechniquesTest, ADetailMapTakesTheLevelsDetailTextureAndScale)
{
    DetailMapShader* detail = GetTechnique<DetailMapShader>("DetailMapShader");
    ASSERT_NE(detail, nullptr);
    TestTexture levelDetail(WHITE);
    TestTexture material(BLACK);
    VisualFxParameters::LocalParameters local;
    local.detailScale = 3.0f;
    local.detailTexture = &levelDetail.texture;
    // Only the address is handed over, so the structure has to outlive the draws below. TearDown
    // clears the pointer.
    VisualFxParameters::Instance().localParameters = &local;
    for (const bool withDetail : {true, false})
    {
        local.detailTexture = withDetail ? &levelDetail.texture : nullptr;
        RenderStatesBuffer buffer;
        // Stands for the texture the material brings along. It is set before PreRender, which is
        // where the choice between it and the level's has to have been made.
        buffer.Set(R::TEXTURE, &material.texture, 1);
        detail->Begin(&buffer);
        detail->PreRender(&buffer);
        EXPECT_EQ(RenderStatesCache::GetTexture(1), withDetail ? &levelDetail.texture : &material.texture);
        // The level's scale applies to u and v in both passes, with or without a detail texture of
        // its own.
        EXPECT_EQ(device.textureMatrices[1][0][0], 3.0f);
        EXPECT_EQ(device.textureMatrices[1][1][1], 3.0f);
        EXPECT_EQ(device.textureMatrices[1][2][2], 0.0f);
        detail->End();
        // End gives the stage its plain scale back, or the next material using stage 1 would tile
        // three times.
        EXPECT_EQ(device.textureMatrices[1][0][0], 1.0f);
        buffer.Reset();
    }
    local.detailTexture = nullptr;
}

// A quad with two vertex colours and a second coordinate set of its own: the
// first set spans 0..1, the second stands at one place everywhere.
std::unique_ptr<Mesh> BuildBlendQuad(float x0, float y0, float x1, float y1, uint32_t colour0, uint32_t colour1,
                                     float u1, float v1)
{
    // The memory layout of one vertex. Its members have to follow the order in which the
    // descriptor below adds its attributes: position, two colours, two coordinate pairs. Moving
    // one without the other makes Fill read the wrong bytes.
    struct Vertex
    {
        float x, y, z;
        uint32_t colour0, colour1;
        float u, v, u1, v1;
    };
    GraphicsManager& graphics = GraphicsManager::Instance();
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    // Both colours have the same usage and are told apart by their usage index alone, as are the
    // two coordinate sets below.
    for (int index = 0; index < 2; ++index)
    {
        AttributeDescription colour(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0);
        colour.usageIndex = index;
        descriptor.Add(colour);
    }
    for (int index = 0; index < 2; ++index)
    {
        AttributeDescription coordinates(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0);
        coordinates.usageIndex = index;
        descriptor.Add(coordinates);
    }
    // The corners run around the quad. The first coordinates go from 0 to 1 with them, while u1
    // and v1 repeat, so a texture read by the second set shows a single texel across the whole
    // quad.
    const std::vector<Vertex> vertices = {{x0, y0, 0.5f, colour0, colour1, 0, 0, u1, v1},
                                          {x1, y0, 0.5f, colour0, colour1, 1, 0, u1, v1},
                                          {x1, y1, 0.5f, colour0, colour1, 1, 1, u1, v1},
                                          {x0, y1, 0.5f, colour0, colour1, 0, 1, u1, v1}};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    VertexUnit* unit = graphics.CreateVertexUnit(descriptor, 4);
    unit->Fill(vertices.data(), descriptor, 0, 4, LOCKFLAG_SAFE);
    AttributeStream* stream = graphics.CreateIndexStream(ATTRIBUTETYPE_U16, 6);
    stream->Fill(indices.data(), AttributeDescription(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0), 0, 6,
                 LOCKFLAG_SAFE);
    auto mesh = std::make_unique<Mesh>(unit, stream);
    // A single batch covers the four vertices and the two triangles.
    mesh->AddBatch(0, 0, 4, 0, 2, nullptr, false, nullptr, PRIMITIVETYPE_TRIANGLELIST, true);
    return mesh;
}

// The surface textures read the second coordinate set and the lightmap the
// first: red, green and blue weighed by the vertex colour's channels, times
// twice the lightmap.
TEST_F(FurtherTechniquesTest, TheEnvironmentBlendReadsEachTextureByItsOwnCoordinatesAndColour)
{
    EnvironmentBlendShader* environment = GetTechnique<EnvironmentBlendShader>("EnvironmentBlendShader");
    ASSERT_NE(environment, nullptr);
    // Left half and right half of each surface texture differ; the second set
    // stands in the left half.
    TestTexture red([](int x, int) { return x < 4 ? GXColor{200, 0, 0, 255} : GXColor{0, 0, 0, 255}; });
    TestTexture green([](int x, int) { return x < 4 ? GXColor{0, 200, 0, 255} : GXColor{0, 40, 0, 255}; });
    TestTexture blue([](int x, int) { return x < 4 ? GXColor{0, 0, 200, 255} : GXColor{0, 0, 0, 255}; });
    // The lightmap changes from left to right as well, but is read by the first set, so here the
    // change has to be visible.
    TestTexture light([](int x, int) { return x < 4 ? GXColor{128, 128, 128, 255} : GXColor{64, 64, 64, 255}; });
    // The first colour weighs red by 255, green by 128 and blue by 255, which gives 200, 200 x 128
    // / 255 = 100, and 200. The second colour's green of 192 must not count while the lightmap is
    // in one piece; it would give 150.
    std::unique_ptr<Mesh> quad = BuildBlendQuad(100, 100, 300, 200, 0xFF80FFFFu, 0x00C000FFu, 0.1f, 0.1f);
    GXHostFillEfb(BLACK, 0xFFFFFF);
    Draw(*environment, *quad, {&red.texture, &green.texture, &blue.texture, &light.texture});
    // (200, 100, 200) x 2 x grey 128 on the left, x 2 x 64 on the right.
    EXPECT_TRUE(Near(Pixel(120, 150), GXColor{200, 100, 200, 255}, 4)) << Describe(Pixel(120, 150));
    EXPECT_TRUE(Near(Pixel(280, 150), GXColor{100, 50, 100, 255}, 4)) << Describe(Pixel(280, 150));
    // At half weight the lightmap's alpha is halved and the blend shows half the frame.
    environment->blendWeight = 0.5f;
    // The grey frame of 60 makes the blend visible: (200 + 60) / 2 = 130 for red and blue, and
    // (100 + 60) / 2 = 80 for green.
    GXHostFillEfb(GXColor{60, 60, 60, 255}, 0xFFFFFF);
    Draw(*environment, *quad, {&red.texture, &green.texture, &blue.texture, &light.texture});
    environment->blendWeight = 1.0f;
    EXPECT_TRUE(Near(Pixel(120, 150), GXColor{130, 80, 130, 255}, 4)) << Describe(Pixel(120, 150));

    // Split: red by the first colour's red, green by the second colour, blue
    // by the first colour's blue, times twice the light put together from the
    // red and alpha of the first half and the blue of the second.
    TestTexture redAll(GXColor{200, 0, 0, 255});
    TestTexture greenAll(GXColor{0, 200, 0, 255});
    TestTexture blueAll(GXColor{0, 0, 200, 255});
    // The light's red is 100 and its green is the alpha of 60; its blue is the second half's 90.
    // The other channels hold values that would give clearly different pixels if they were picked
    // by mistake.
    TestTexture firstHalf(GXColor{100, 0, 0, 60});
    TestTexture secondHalf(GXColor{0, 0, 90, 200});
    // A second handle on the texture is what makes the technique treat the lightmap as split.
    firstHalf.texture.additionalHandle = &secondHalf.handle;
    GXHostFillEfb(BLACK, 0xFFFFFF);
    // The first colour's green of 64 and the second's of 192 differ on purpose: 200 x 192 / 255 is
    // about 150, while 64 would give 50. The first colour's blue of 128 gives 100.
    std::unique_ptr<Mesh> split = BuildBlendQuad(100, 100, 300, 200, 0xFF40807Fu, 0x10C020FFu, 0.1f, 0.1f);
    Draw(*environment, *split, {&redAll.texture, &greenAll.texture, &blueAll.texture, &firstHalf.texture});
    // The handle belongs to a local texture that is destroyed before the first half, so the link
    // is cut as soon as the draw is done.
    firstHalf.texture.additionalHandle = nullptr;
    // The flag still tells after the draw that the split path was taken. The pixel follows from
    // it: 200 x 100 x 2 / 255 = 157 for red, 150 x 60 x 2 / 255 = 71 for green, and 100 x 90 x 2 /
    // 255 = 71 for blue.
    EXPECT_TRUE(environment->current32BitPalette);
    // Surface (200, 150, 100), light (100, 60, 90) x 2.
    EXPECT_TRUE(Near(Pixel(200, 150), GXColor{157, 71, 71, 255}, 4)) << Describe(Pixel(200, 150));
}

TEST_F(FurtherTechniquesTest, TheEnvironmentBlendWeighsThreeTexturesByTheVertexColour)
{
    EnvironmentBlendShader* environment = GetTechnique<EnvironmentBlendShader>("EnvironmentBlendShader");
    ASSERT_NE(environment, nullptr);
    TestTexture red(GXColor{200, 0, 0, 255});
    TestTexture green(GXColor{0, 200, 0, 255});
    TestTexture blue(GXColor{0, 0, 200, 255});
    // Twice 128 / 255 is very nearly 1, so this lightmap leaves the surface colours as they are.
    TestTexture lightmap(GXColor{128, 128, 128, 255});
    GXHostFillEfb(BLACK, 0xFFFFFF);
    // A vertex colour and the pixel it should give. In the last row the weights are 128 of 255, so
    // the textures add up to 100 in each channel. Its vertex alpha of 0 must not make the patch
    // vanish.
    struct Case
    {
        uint32_t rgba;
        GXColor expected;
    };
    // The patches are 100 wide and start 150 apart, so they don't overlap and one clear serves all
    // four.
    int x = 20;
    for (const Case& c :
         {Case{0xFF0000FFu, GXColor{200, 0, 0, 255}}, Case{0x00FF00FFu, GXColor{0, 200, 0, 255}},
          Case{0x0000FFFFu, GXColor{0, 0, 200, 255}}, Case{0x80808000u, GXColor{100, 100, 100, 255}}})
    {
        std::unique_ptr<Mesh> patch =
            BuildQuad(static_cast<float>(x), 100, static_cast<float>(x + 100), 200, 0.5f, c.rgba);
        Draw(*environment, *patch, {&red.texture, &green.texture, &blue.texture, &lightmap.texture});
        EXPECT_TRUE(Near(Pixel(x + 50, 150), c.expected, 4))
            << std::hex << c.rgba << ": " << Describe(Pixel(x + 50, 150));
        x += 150;
    }

    // A split lightmap is put together in six stages, then given back.
    lightmap.texture.additionalHandle = &lightmap.handle;
    RenderStatesBuffer buffer;
    environment->Begin(&buffer);
    // The lightmap has to be on stage 3 before PreRender, which picks the split setup by the
    // texture it finds there.
    buffer.Set(R::TEXTURE, &lightmap.texture, 3);
    environment->PreRender(&buffer);
    EXPECT_TRUE(environment->current32BitPalette);
    EXPECT_EQ(GXHostGetState().numTevStages, 6);
    // The second channel carries the second vertex colour, which weighs the green texture while
    // the lightmap is split.
    EXPECT_EQ(GXHostGetState().numChans, 2);
    EXPECT_EQ(GXHostGetState().tev[4].map, 5u) << "the second half";
    // PostRender undoes what the split setup changed directly in the GX state: the swap table
    // reads green as green again, and the register's blue is back at 255. Left changed, both would
    // distort later materials.
    environment->PostRender();
    EXPECT_EQ(GXHostGetState().swapTables[0][1], GX_CH_GREEN) << "given back";
    EXPECT_EQ(GXHostGetState().tevRegisters[GX_TEVREG0].b, 255);
    environment->End();
    buffer.Reset();
    lightmap.texture.additionalHandle = nullptr;
}

// The energy is static and fades with game time, so the steps build on one another and can't be
// reordered. FadeOutTime keeps its default of 7 seconds throughout the table.
TEST_F(FurtherTechniquesTest, LabyrinthEnergyFollowsTheSensingViewUpAtOnceAndFadesAfterIt)
{
    LabyrinthShader* labyrinth = GetTechnique<LabyrinthShader>("LabyrinthShader");
    ASSERT_NE(labyrinth, nullptr);
    VisualFxSensing& sensing = VisualFxSensing::Instance();
    TimeInfo& time = TimeInfo::Instance();
    // The sensing fade, the seconds to advance before Begin, and the energy and depth writing
    // expected after it.
    struct Step
    {
        float fade, advance, energy;
        bool depthWrite;
    };
    // Full energy was last renewed at 2 s. At 5.5 s it is 1 - 3.5 / 7 = 0.5, at 8.5 s it is 1 -
    // 6.5 / 7 = 1/14, and at 9.5 s it stops at 0 instead of going negative. A view of 0.6 then
    // lifts it at once. In the last step 0.6 - 3.5 / 7 would be 0.1, below the view's 0.2, so 0.2
    // holds.
    for (const Step& s :
         {Step{1.0f, 0.0f, 1.0f, true}, Step{1.0f, 2.0f, 1.0f, true}, Step{0.0f, 3.5f, 0.5f, true},
          Step{0.0f, 3.0f, 1.0f / 14.0f, false}, Step{0.0f, 1.0f, 0.0f, false}, Step{0.6f, 0.0f, 0.6f, true},
          Step{0.2f, 3.5f, 0.2f, true}})
    {
        sensing.fadeAmount = s.fade;
        time.Update(s.advance, false);
        RenderStatesBuffer buffer;
        labyrinth->Begin(&buffer);
        EXPECT_NEAR(LabyrinthShader::energy, s.energy, 1e-5f) << "fade " << s.fade << " at " << time.gameTime;
        // Depth writing stays on at 0.2 and is off at 1/14, so a nearly invisible object no longer
        // hides what lies behind it.
        EXPECT_EQ(RenderStatesCache::Get(R::ZWRITE) != 0, s.depthWrite) << time.gameTime;
        EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING) != 0, s.energy < 1.0f) << time.gameTime;
        labyrinth->End();
        buffer.Reset();
    }
    // Without a fade-out time the energy follows the view at once.
    Configure(*labyrinth, "FadeOutTime=0;");
    sensing.fadeAmount = 1.0f;
    labyrinth->UpdateEnergy();
    sensing.fadeAmount = 0.25f;
    time.Update(0.01f, false);
    labyrinth->UpdateEnergy();
    EXPECT_EQ(LabyrinthShader::energy, 0.25f);
    // Within the same moment too.
    sensing.fadeAmount = 1.0f;
    // No time passes between these two updates, so the elapsed time and the fade-out time are both
    // 0, and the energy still has to drop to 0.5.
    labyrinth->UpdateEnergy();
    sensing.fadeAmount = 0.5f;
    labyrinth->UpdateEnergy();
    EXPECT_EQ(LabyrinthShader::energy, 0.5f);
}

// The configured colour's alpha scales what the shield adds to the frame. At 0 the frame has to
// stay exactly as it was, hence the tolerance of 0 below.
TEST_F(FurtherTechniquesTest, AShieldWithoutAlphaAddsNothing)
{
    ShieldShader* shield = GetTechnique<ShieldShader>("ShieldShader");
    ASSERT_NE(shield, nullptr);
    // The first layer gives the colour and the alpha; the second, white and
    // clear, leaves both.
    TestTexture layer(GXColor{100, 100, 100, 200});
    TestTexture clear(GXColor{255, 255, 255, 0});
    std::unique_ptr<Mesh> quad = BuildQuad(100, 100, 300, 200, 0.5f, 0xFFFFFFFFu);
    const GXColor grey{60, 60, 60, 255};
    for (const char* colour : {"Color=FFFFFF00;", "Color=FFFFFFFF;"})
    {
        GXHostFillEfb(grey, 0xFFFFFF);
        Configure(*shield, colour);
        Draw(*shield, *quad, {&layer.texture, &clear.texture});
        // Character 12 is the first digit of the alpha: six characters for the name and the equals
        // sign, then six colour digits. Changing the format of these strings moves it.
        const bool visible = colour[12] == 'F';
        EXPECT_EQ(Near(Pixel(200, 150), grey, 0), !visible) << colour << ": " << Describe(Pixel(200, 150));
        if (visible)
        {
            // The layer's 100 is weighted by its alpha of 200 / 255 and added to the frame's 60,
            // which gives 138.
            EXPECT_NEAR(Pixel(200, 150).r, 60 + 100 * 200 / 255, 3) << "added by its alpha";
        }
    }
}

TEST_F(FurtherTechniquesTest, ASnowDriftFollowsTheWindAndLeavesGapsOnlyWithAnInterval)
{
    SnowDriftShader* drift = GetTechnique<SnowDriftShader>("SnowDriftShader");
    ASSERT_NE(drift, nullptr);
    WindSystem& wind = WindSystem::Instance();
    wind.currentWindStrength = 0.5f;
    wind.direction = Vector2(0.0f, 1.0f);
    wind.windBarrierActive = false;
    // Configure changes the parameters it names and leaves the others, so the speed of 2 holds for
    // the weights that follow.
    Configure(*drift, "Speed=2; WindSpeedWeight=1;");
    EXPECT_NEAR(drift->CalcSpeed(), 1.0f, 1e-6f) << "speed x wind strength";
    Configure(*drift, "WindSpeedWeight=5;");
    // Without the limit the speed would run past the wind's value: 2 + 5 x (1 - 2) = -3, a drift
    // moving backwards.
    EXPECT_NEAR(drift->CalcSpeed(), 1.0f, 1e-6f) << "the weight counts up to 1";
    Configure(*drift, "WindSpeedWeight=0.5;");
    wind.currentWindStrength = 0.25f;
    // The wind's speed is 2 x 0.25 = 0.5, and half way from 2 to that lies 1.25.
    EXPECT_NEAR(drift->CalcSpeed(), 1.25f, 1e-6f) << "half way to speed x wind strength";
    wind.currentWindStrength = 0.5f;
    Configure(*drift, "WindSpeedWeight=0;");
    // At weight 0 the wind has no part in it, and the given speed comes back whole.
    EXPECT_NEAR(drift->CalcSpeed(), 2.0f, 1e-6f);

    // The reference along x, the wind along y: "Direction" turns a quarter.
    Configure(*drift, "Direction=1/0; WorldRefDir=0/0;");
    EXPECT_NEAR(drift->CalcDirection().x, 1.0f, 1e-6f) << "no reference: as given";
    Configure(*drift, "WorldRefDir=3/0;");
    const Vector2 turned = drift->CalcDirection();
    // The absolute value leaves the sense of the turn open here; the test of the scroll directions
    // above fixes it.
    EXPECT_NEAR(std::fabs(turned.y), 1.0f, 1e-5f);
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    wind.direction = Vector2(1.0f, 0.0f);
    EXPECT_NEAR(drift->CalcDirection().x, 1.0f, 1e-5f) << "wind along the reference: unturned";
    Configure(*drift, "WorldRefDir=0/0;");

    // A parameter string, whether gaps are expected, and how the texture must be addressed. Gaps
    // need clamping, as a wrapped texture would repeat into them.
    struct Case
    {
        const char* parameters;
        bool gaps;
        RsValue address;
    };
    for (const Case& c : {Case{"Interval=0; Speed=1;", false, R::ADDRESS_WRAP},
                          Case{"Interval=2; Speed=1;", true, R::ADDRESS_CLAMP}})
    {
        Configure(*drift, c.parameters);
        // Begin takes its time from the clock, so this is set to the time passed to CalcMatrix
        // below; otherwise the two matrices could not be compared.
        TimeInfo::Instance().gameTime = 2.5f;
        // Starts at the wrong answer, so that CalcMatrix has to write the flag in both cases.
        bool gaps = !c.gaps;
        const Matrix4 m = drift->CalcMatrix(2.5f, gaps);
        EXPECT_EQ(gaps, c.gaps) << c.parameters;
        RenderStatesBuffer buffer;
        drift->Begin(&buffer);
        EXPECT_EQ(RenderStatesCache::Get(R::SAMPLER_ADDRESSU, 0), c.address) << c.parameters;
        // Begin has to load the very matrix that CalcMatrix returns, hence the exact comparison.
        EXPECT_EQ(device.textureMatrices[0][3][0], m[3][0]);
        drift->End();
        buffer.Reset();
        // With gaps the range runs from -(speed x interval + scale) = -3 up to 1 and is 4 long, so
        // 2.5 becomes -1.5. Without them whole tiles are dropped, which leaves 0.5.
        const float expected = c.gaps ? 2.5f - 4.0f : 0.5f; // 2.5 wrapped into -3..1, or into 0..1
        EXPECT_NEAR(m[3][0], expected, 1e-5f) << c.parameters;
    }
    // speed x interval + scale = -1: the range is empty; its lower end is taken.
    Configure(*drift, "Interval=1; Speed=1; Scale=-2/-2;");
    bool gaps = false;
    const Matrix4 m = drift->CalcMatrix(0.7f, gaps);
    EXPECT_TRUE(std::isfinite(m[3][0]) && std::isfinite(m[3][1]));
    // The lower end is -(1 x 1 - 2) = 1, and so is the upper, which leaves no length to wrap by.
    // The direction is still 1/0, so x keeps that 1.
    EXPECT_EQ(m[3][0], 1.0f);
    // A value that isn't a number also gives the lower end, so it can't spread into the texture
    // matrix.
    EXPECT_EQ(SnowDriftShader::WrapInto(std::nanf(""), -1.0f, 1.0f), -1.0f);
}

} // namespace
