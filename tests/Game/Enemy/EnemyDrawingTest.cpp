// How an enemy is drawn: whether at all (and whether its vertices are kept),
// the opacity and brightness it is drawn with, the enemy pass's queue, and
// which of its bone effects runs.
#include "Game/Enemy/EnemyParticleEffect.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/VisualFx/Shaders/GhostShader.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Library/Graphics/Lighting/Light.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Technique.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/EnemyWorldFixture.h"

#include <cmath>
#include <vector>

namespace
{

using EnemyWorld::EnemyWorldTest;

// Keeps what each draw saw: the combiner constant, the ghost factors and the
// height it stood at; and whether its vertices were given back.
class DrawnModel : public GrannyModel
{
public:
    // One snapshot for each render call, taken while the draw is under way. The enemy puts the
    // combiner constant, the ghost factors and its height back once it has drawn, so a test
    // reading them afterwards would see the restored values and not those of the draw.
    struct Draw
    {
        RsValue constant;
        float color, alpha, distort;
        float height;
    };
    // Both overloads record in the same way, so a test need not know whether the enemy drew with a
    // technique or without one.
    void Render() override { Record(); }
    void Render(Technique*) override { Record(); }
    // Just counts and does not call the base class, so the number tells how often the enemy asked
    // for its vertices to be freed.
    void FreeVertexUnit() override { ++freed; }
    void Record()
    {
        // The three zeros hold the places of color, alpha and distort, which the call below fills
        // by reference. The height comes from the model's own matrix, so a lift that lasts just
        // for the draw is still seen.
        Draw draw{RenderStatesCache::Get(RenderStates::COMBINER_CONSTANT, 0), 0, 0, 0,
                  GetMatrix().GetTranslation().y};
        GhostShader::GetGlobalFactors(draw.color, draw.alpha, draw.distort);
        draws.push_back(draw);
    }
    std::vector<Draw> draws;
    int freed = 0;
};

// Draws pass through global state: the ghost factors, the enemy pass's queue, the techniques and
// the sensing fade. The constructor and destructor set that state to neutral, so that one test's
// leftovers do not decide the next one's result.
class EnemyDrawingTest : public EnemyWorldTest
{
protected:
    // Full factors are the baseline: the enemy pass test expects to find 1 again after a draw.
    EnemyDrawingTest() { GhostShader::SetGlobalFactors(1.0f, 1.0f, 1.0f); }
    ~EnemyDrawingTest() override
    {
        // The models belong to this class and are destroyed before the base fixture's members, so
        // the enemies must let go of them and be cleared here. Otherwise they would still hold
        // pointers to dead models when their own turn came.
        for (const std::unique_ptr<Enemy>& enemy : enemies)
            enemy->SetModel(nullptr, false);
        enemies.clear();
        // The queue holds plain pointers to enemies, which the line above has just destroyed.
        EnemyRendering::Reset();
        Technique::DestroyAllTechniques();
        GhostShader::SetGlobalFactors(1.0f, 1.0f, 1.0f);
        VisualFxSensing::Instance().fadeAmount = 0.0f;
    }
    // Makes an enemy that passes the checks for being drawn as far as the fade allows, with a
    // recording model of its own. Tests vary the fade, the status bits or the state from here.
    Enemy* Drawable(float fade)
    {
        Enemy* enemy = AddEnemy(Vector3(0, 0, 4));
        models.push_back(std::make_unique<DrawnModel>());
        // The enemy gets a plain pointer while the list keeps ownership. The models are allocated
        // singly, so the pointer stays good when the list grows.
        enemy->SetModel(models.back().get(), false);
        enemy->SetStatus(GameElement::STATUS_VISIBLE, true);
        enemy->fader.SetFade(fade);
        return enemy;
    }
    // Models are numbered in the order of the calls to Drawable, so index 0 belongs to the first
    // enemy a test made.
    DrawnModel& ModelOf(size_t i) { return *models[i]; }

    std::vector<std::unique_ptr<DrawnModel>> models;
};

// An enemy that is not drawn gives its vertices back once, except while the death state runs. The
// four rows separate the two questions: a fade of 0 is undrawn in both of the first two, yet the
// dying enemy keeps its vertices. The last two are drawn and so give nothing back, one by its fade
// of 0.6 and one by the debug switch despite a fade of 0.
TEST_F(EnemyDrawingTest, AnUndrawnEnemyGivesBackItsVerticesUnlessItDiesActive)
{
    struct Case
    {
        float fade;
        bool alwaysVisible;
        EnemyStateMachine::State state;
        bool drawn;
        int freed;
    };
    const Case cases[] = {{0.0f, false, EnemyStateMachine::STATE_IDLE, false, 1},
                          {0.0f, false, EnemyStateMachine::STATE_DEATH, false, 0},
                          {0.6f, false, EnemyStateMachine::STATE_IDLE, true, 0},
                          {0.0f, true, EnemyStateMachine::STATE_IDLE, true, 0}};
    // The index serves both the row and its model, which holds because every pass makes exactly
    // one enemy.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        Enemy* enemy = Drawable(c.fade);
        enemy->debugSetAlwaysVisible = c.alwaysVisible;
        // Written straight into the machine, so the state counts as running without a switch
        // having been requested or carried out.
        enemy->stateMachine->currentState = c.state;
        EXPECT_EQ(enemy->IsToBeRendered(), c.drawn) << i;
        enemy->Render();
        EXPECT_EQ(ModelOf(i).draws.size(), c.drawn ? 1u : 0u) << i;
        EXPECT_EQ(ModelOf(i).freed, c.freed) << i;
        // The enemy lives on until the fixture is torn down, so the state forced on it is taken
        // back here.
        enemy->stateMachine->currentState = EnemyStateMachine::STATE_IDLE;
    }
}

// Each of the three bits is needed by itself. Every bit is tried on an enemy visible by its fade
// and on one visible by the debug switch, which shows that the switch overrides the fade but not a
// missing bit.
TEST_F(EnemyDrawingTest, AnEnemyIsDrawnOnlyWhileEnabledVisibleAndActive)
{
    const unsigned bits[] = {GameElement::STATUS_ENABLED, GameElement::STATUS_VISIBLE, GameElement::STATUS_ACTIVE};
    for (size_t i = 0; i < std::size(bits); ++i)
        for (bool alwaysVisible : {false, true})
        {
            SCOPED_TRACE(testing::Message() << bits[i] << " " << alwaysVisible);
            Enemy* enemy = Drawable(alwaysVisible ? 0.0f : 1.0f);
            enemy->debugSetAlwaysVisible = alwaysVisible;
            // Checked before the bit is cleared, so that the refusal below can come from that bit
            // alone.
            EXPECT_TRUE(enemy->IsToBeRendered());
            enemy->ClearStatus(bits[i], false);
            EXPECT_FALSE(enemy->IsToBeRendered());
            enemy->Render();
            EXPECT_TRUE(models.back()->draws.empty());
            // An enemy refused for its status gives its vertices back just as a faded one does.
            EXPECT_EQ(models.back()->freed, 1);
        }
    // Barely faded in: not yet drawn.
    Enemy* faint = Drawable(1e-9f);
    // The fade is above zero here, so an exact comparison with zero would have counted this enemy
    // as visible.
    EXPECT_FALSE(faint->IsToBeRendered());
}

TEST_F(EnemyDrawingTest, TheShadowFadesWithTheEnemyAndTheSilhouetteStandsAtItsOffset)
{
    Enemy* enemy = Drawable(0.4f);
    Color shadow(0.2f, 0.3f, 0.5f, 0.75f);
    // Changes the colour passed in: alpha is multiplied by the fade, 0.75 x 0.4 = 0.3, and the
    // other channels stay as they were.
    enemy->OverrideShadowColor(shadow);
    EXPECT_FLOAT_EQ(shadow.alpha, 0.3f);
    EXPECT_FLOAT_EQ(shadow.red, 0.2f);
    EXPECT_FLOAT_EQ(shadow.green, 0.3f);
    EXPECT_FLOAT_EQ(shadow.blue, 0.5f);

    enemy->SetPosition(Vector3(1.0f, 2.0f, 4.0f));
    enemy->yOffset = 0.35f;
    // The silhouette is drawn with the enemy raised by its offset, 2 + 0.35 = 2.35, and the enemy
    // is then lowered again. Without the second step every silhouette would leave it a little
    // higher.
    enemy->RenderSilhouette();
    ASSERT_EQ(ModelOf(0).draws.size(), 1u);
    EXPECT_FLOAT_EQ(ModelOf(0).draws[0].height, 2.35f);
    EXPECT_FLOAT_EQ(enemy->GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(enemy->GetPosition().y, 2.0f) << "moved back down";
    EXPECT_FLOAT_EQ(enemy->GetPosition().z, 4.0f);
}

// An enemy outside the enemy pass draws during Render itself. Its opacity travels in the combiner
// constant, which is shared by whatever is drawn next and therefore has to be put back.
TEST_F(EnemyDrawingTest, ADirectDrawScalesTheConstantByFadeAndGhostOpacityAndLiftsTheModel)
{
    VisualFxSensing::Instance().fadeAmount = 0.0f;
    Enemy* enemy = Drawable(0.5f);
    enemy->solidness = 1.0f; // ghost opacity 0.9
    enemy->yOffset = 0.25f;
    // Read before the draw, since the test asks for the earlier value to return, whatever it was.
    const RsValue before = RenderStatesCache::Get(RenderStates::COMBINER_CONSTANT, 0);
    enemy->Render();
    ASSERT_EQ(ModelOf(0).draws.size(), 1u);
    // Fade and ghost opacity multiply: 0.5 x 0.9 = 0.45 of white. The comparison is made on packed
    // colours, so the expected value goes through the same packing.
    EXPECT_EQ(ModelOf(0).draws[0].constant, RenderStates::PackColor(Color::WHITE * (0.5f * 0.9f)));
    EXPECT_FLOAT_EQ(ModelOf(0).draws[0].height, 0.25f);
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::COMBINER_CONSTANT, 0), before);
    EXPECT_FLOAT_EQ(enemy->GetPosition().y, 0.0f);

    // A paused enemy is skipped altogether: the count below stays at the one draw made before the
    // pause.
    enemy->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
    enemy->Render();
    EXPECT_EQ(ModelOf(0).draws.size(), 1u);
}

// For an enemy marked for the pass, Render just notes it in the queue and leaves the model alone
// until the pass is run.
TEST_F(EnemyDrawingTest, EnemiesOfTheEnemyPassAreQueuedNotDrawn)
{
    Enemy* enemy = Drawable(1.0f);
    enemy->SetStatus(Enemy::STATUS_ENEMY_PASS, true);
    EnemyRendering::Reset();
    enemy->Render();
    EXPECT_TRUE(ModelOf(0).draws.empty());
    // Compares the whole list, so a second entry for the same enemy would fail as well.
    EXPECT_EQ(EnemyRendering::queuedEnemies, std::vector<Enemy*>{enemy});
    // Drops the pointer while the enemy it names is still alive.
    EnemyRendering::Reset();
}

// The shadow mark outranks the pass mark. A shadow has to be drawn at the moment the shadow pass
// asks for it, so an enemy carrying both marks draws at once, and the queue stays empty over both
// draws.
TEST_F(EnemyDrawingTest, AnEnemyDrawnIntoItsShadowDrawsAndIsNotQueued)
{
    Enemy* enemy = Drawable(1.0f);
    EnemyRendering::Reset();
    enemy->SetStatus(GameElement::STATUS_RENDERING_SHADOW, true); // as the shadow pass marks its casters
    // Makes sure that the first draw tests the shadow mark alone; the second adds the pass mark to
    // it.
    EXPECT_FALSE(enemy->HasStatus(Enemy::STATUS_ENEMY_PASS));
    enemy->Render();
    EXPECT_EQ(ModelOf(0).draws.size(), 1u);
    // In the enemy pass too: its shadow is drawn now, not queued with the ghost.
    enemy->SetStatus(Enemy::STATUS_ENEMY_PASS, false);
    enemy->Render();
    // Both marks are taken off together before the counts are checked, so the enemy goes to
    // teardown without them.
    enemy->ClearStatus(GameElement::STATUS_RENDERING_SHADOW | Enemy::STATUS_ENEMY_PASS, true);
    EXPECT_EQ(ModelOf(0).draws.size(), 2u);
    EXPECT_TRUE(EnemyRendering::queuedEnemies.empty());
}

// While the player senses, the enemy is drawn in the enemy pass (its draw
// queued for the sensing view's pass); once he stops, it draws at once
// again. Marked for the pass, it is queued whether he senses or not.
TEST_F(EnemyDrawingTest, AnEnemyIsInTheEnemyPassWhileThePlayerSensesOrWhenMarked)
{
    Enemy* enemy = Drawable(1.0f);
    // The test steers sensing through this parameter of the shared player, so its value is kept
    // and put back at the end.
    const bool showBefore = player->parameters.GetBool(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS);
    struct Case
    {
        bool sensing;
        bool marked;
        bool queued;
    };
    // The order matters because one enemy runs through all rows. The unmarked, non-sensing row
    // comes once after sensing and once after sensing with the mark, so a membership that stuck
    // from the row before would show up as a queued draw.
    const Case cases[] = {{true, false, true}, {false, false, false}, {false, true, true}, {true, true, true},
                          {false, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sensing << c.marked);
        EnemyRendering::Reset();
        // Draws pile up in the model over the rows, so each row compares with the count at its own
        // start.
        const size_t drawn = ModelOf(0).draws.size();
        player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, c.sensing);
        if (c.marked)
            enemy->SetStatus(Enemy::STATUS_ENEMY_PASS, false);
        else
            enemy->ClearStatus(Enemy::STATUS_ENEMY_PASS, false);
        // The inputs are set first, then the enemy is updated, and then membership and draw are
        // checked, so both are judged after an update has seen the new values.
        enemy->Update(0.1f);
        EXPECT_EQ(enemy->IsInEnemyPass(), c.queued);
        enemy->Render();
        EXPECT_EQ(EnemyRendering::queuedEnemies.size(), c.queued ? 1u : 0u);
        // Queued and drawn exclude each other: a row adds either one entry to the queue or one
        // draw to the model.
        EXPECT_EQ(ModelOf(0).draws.size(), drawn + (c.queued ? 0u : 1u));
    }
    player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, showBefore);
    EnemyRendering::Reset();
}

TEST_F(EnemyDrawingTest, FrozenOrJustHitEnemiesAreBrighter)
{
    Enemy* enemy = Drawable(1.0f);
    struct Case
    {
        EnemyStateMachine::State state;
        float hitFlash;
        float brightness;
    };
    // The flash adds three times its value to a base of 1: 0.5 gives 1 + 3 x 0.5 = 2.5, and a full
    // flash gives 4. A frozen enemy stands at 4 whatever its flash, so the second row must not
    // come out brighter than the first.
    const Case cases[] = {{EnemyStateMachine::STATE_FROZEN, 0.0f, 4.0f},
                          {EnemyStateMachine::STATE_FROZEN, 0.5f, 4.0f},
                          {EnemyStateMachine::STATE_IDLE, 1.0f, 4.0f},
                          {EnemyStateMachine::STATE_IDLE, 0.5f, 2.5f},
                          {EnemyStateMachine::STATE_IDLE, 0.0f, 1.0f}};
    for (const Case& c : cases)
    {
        enemy->stateMachine->currentState = c.state;
        enemy->hitFlash = c.hitFlash;
        float brightness = 0.0f;
        float opacity = 0.0f;
        float third = 0.0f;
        // Hands back three values by reference; opacity and third are needed for the call but are
        // not what this test is about.
        enemy->ComputeShaderValues(brightness, opacity, third);
        EXPECT_FLOAT_EQ(brightness, c.brightness) << c.state << " " << c.hitFlash;
    }
    enemy->stateMachine->currentState = EnemyStateMachine::STATE_IDLE;
}

TEST_F(EnemyDrawingTest, TheHitFlashFadesWithinASecondOfUpdates)
{
    Enemy* enemy = Drawable(1.0f);
    enemy->hitFlash = 1.0f;
    // The flash drops by the time passed: 1 becomes 0.5 after the first half second and 0 after
    // the second, giving 2.5 and then 1. The third value shows that it stops at 0; a flash of -0.5
    // would darken the enemy to 1 - 1.5 = -0.5.
    const float expected[] = {2.5f, 1.0f, 1.0f};
    for (float brightness : expected)
    {
        enemy->Update(0.5f);
        float measured = 0.0f;
        float opacity = 0.0f;
        float third = 0.0f;
        enemy->ComputeShaderValues(measured, opacity, third);
        EXPECT_FLOAT_EQ(measured, brightness);
    }
}

// At most one of the two effects is active, and neither is while the enemy is faded out.
TEST_F(EnemyDrawingTest, TheSensingLookRunsWhileThePlayerSensesTheNormalOneOtherwise)
{
    Enemy* enemy = Drawable(1.0f);
    // Holds just the null entry, so that neither effect is given a named bone.
    const BoneEffectIndexMapping none[] = {{nullptr, 0}};
    enemy->normalParticles =
        new EnemyParticleEffect(MultiParticleSystemEffects::EFFECT_ENEMY_NORMAL, none, enemy);
    enemy->sensingParticles =
        new EnemyParticleEffect(MultiParticleSystemEffects::EFFECT_ENEMY_SENSING, none, enemy);
    struct Case
    {
        float fade;
        bool sensing;
        bool normalOn;
        bool sensingOn;
    };
    // All rows run on the same enemy, so an effect has to be switched off as well as on: the
    // second row must stop the normal effect the first one started, and the third must stop the
    // sensing one although the player still senses.
    const Case cases[] = {{1.0f, false, true, false}, {1.0f, true, false, true}, {0.0f, true, false, false},
                          {0.0f, false, false, false}};
    const bool showBefore = player->parameters.GetBool(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS);
    for (const Case& c : cases)
    {
        enemy->fader.SetFade(c.fade);
        player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, c.sensing);
        enemy->UpdateParticles(0.1f);
        EXPECT_EQ(enemy->normalParticles->IsActive(), c.normalOn) << c.fade << c.sensing;
        EXPECT_EQ(enemy->sensingParticles->IsActive(), c.sensingOn) << c.fade << c.sensing;
    }
    player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, showBefore);
}

// In the enemy pass, brightness and opacity go to the ghost shader as global factors and not
// through the combiner constant. The recording model reads them in mid-draw, and the test then
// checks that color and alpha are back at 1.
TEST_F(EnemyDrawingTest, TheEnemyPassDrawsAtTheGhostFactorsAndGivesThemBack)
{
    VisualFxSensing::Instance().fadeAmount = 0.0f;
    struct Case
    {
        float fade;
        bool alwaysVisible;
        float opacity; // of the draw, with the ghost opacity 0.9 of a solid enemy
        // Has a default so that just the last row needs to name it.
        bool suppressFading = false;
    };
    // The fade counts in the first row alone: 0.5 x 0.9 = 0.45. The debug switch in the second and
    // the suppressed fading in the third both put 1 in its place, leaving the ghost opacity of
    // 0.9.
    for (const Case& c : {Case{0.5f, false, 0.45f}, Case{0.0f, true, 0.9f}, Case{0.5f, false, 0.9f, true}})
    {
        Enemy* enemy = Drawable(c.fade);
        enemy->debugSetAlwaysVisible = c.alwaysVisible;
        enemy->parameters->SetValue(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT, c.suppressFading);
        enemy->yOffset = 0.3f;
        enemy->solidness = 1.0f;
        enemy->hitFlash = 1.0f;
        // Any technique shows the factors the ghost technique would read.
        PropAttributes::ConfigureLitProps(*enemy->propAttributes, false);
        // Called directly, which skips the decision in Render between queueing and drawing.
        enemy->DoRender();
        DrawnModel& model = *models.back();
        ASSERT_EQ(model.draws.size(), 1u);
        // A full hit flash, 1 + 3 x 1 = 4, arrives as the color factor.
        EXPECT_FLOAT_EQ(model.draws.back().color, 4.0f);
        EXPECT_NEAR(model.draws.back().alpha, c.opacity, 1e-5f);
        float solidAlpha = 0.0f;
        float solidDistort = 0.0f;
        // The expected distortion is asked of the shader for the same solidness of 1, so the test
        // holds whatever that curve is. The alpha it returns goes unused here.
        GhostShader::ComputeFactors(1.0f, solidAlpha, solidDistort);
        EXPECT_FLOAT_EQ(model.draws.back().distort, solidDistort) << "the third factor handed on";
        EXPECT_FLOAT_EQ(model.draws.back().height, 0.3f) << "drawn at its offset";
        EXPECT_FLOAT_EQ(enemy->GetPosition().y, 0.0f);
        float color = 0.0f;
        float alpha = 0.0f;
        float distort = 0.0f;
        GhostShader::GetGlobalFactors(color, alpha, distort);
        EXPECT_FLOAT_EQ(color, 1.0f);
        EXPECT_FLOAT_EQ(alpha, 1.0f);
    }
}

// A light override tints the irradiance by its factor, and brightens the
// ambient towards white as much; the colour's alpha is the draw's opacity.
TEST_F(EnemyDrawingTest, ALightOverrideBlendsTheLightByItsFactor)
{
    VisualFxSensing::Instance().fadeAmount = 0.0f;
    // A global hook, kept so that it can be put back once the light has been read.
    auto* const configured = RenderQueue::configureLight;
    RenderQueue::configureLight = nullptr; // the plain light shows both colours as given
    // Irradiance and ambient of their own colours, neither black nor alike.
    IrradianceVolume::IrradianceParameters& irradianceSettings = IrradianceVolume::GetIrradianceParameters();
    const Color standardBefore = irradianceSettings.standardColor;
    const Color ambientBefore = irradianceSettings.ambientColor;
    // The two colours are far apart in red, 0.6 against 0.1, so that a light filled from the wrong
    // one cannot pass by chance.
    irradianceSettings.standardColor = Color(0.6f, 0.4f, 0.2f, 1.0f);
    irradianceSettings.ambientColor = Color(0.1f, 0.3f, 0.5f, 1.0f);
    struct Case
    {
        float factor;
        bool ambientGiven;
    };
    // With a factor of 0.25 the ambient keeps three quarters of its own colour and gains a quarter
    // of white: red goes from 0.1 to 0.075 + 0.25 = 0.325. With a factor of 0 the ambient setting
    // is not used at all, and the light's ambient is the plain irradiance, the same as its diffuse
    // colour.
    for (const Case& c : {Case{0.25f, true}, Case{0.0f, false}})
    {
        SCOPED_TRACE(c.factor);
        Enemy* enemy = Drawable(0.5f);
        enemy->solidness = 1.0f; // ghost opacity 0.9
        enemy->lightOverrideFactor = c.factor;
        enemy->lightOverrideColor = Color(1.0f, 0.5f, 0.0f, 1.0f);
        PropAttributes::ConfigureLitProps(*enemy->propAttributes, false);
        enemy->DoRender();
        Technique* technique = enemy->propAttributes->GetTechnique();
        ASSERT_NE(technique, nullptr);
        ASSERT_NE(technique->GetLight(), nullptr);
        // Sampled above the enemy's position by the radius of its bounding sphere, the point the
        // expected light is worked out for.
        const Color irradiance = IrradianceVolume::GetIrradiance(
            enemy->GetPosition() + Vector3::Y_AXIS * enemy->GetBoundingSphere().radius);
        const Color second = IrradianceVolume::GetIrradianceParameters().ambientColor;
        // Guards the test itself: were the two colours alike, the checks on diffuse and ambient
        // could not tell them apart.
        ASSERT_GT(std::fabs(irradiance.red - second.red), 0.1f);
        const float f = c.factor;
        const Color expected = irradiance * (1.0f - f) + Color(1.0f, 0.5f, 0.0f, 1.0f) * f;
        const Color ambient = c.ambientGiven ? second * (1.0f - f) + Color::WHITE * f : expected;
        const Color& diffuse = technique->GetLight()->diffuse;
        EXPECT_NEAR(diffuse.red, expected.red, 1e-5f);
        EXPECT_NEAR(diffuse.green, expected.green, 1e-5f);
        EXPECT_NEAR(diffuse.blue, expected.blue, 1e-5f);
        // Fade times ghost opacity, 0.5 x 0.9, and not the alpha of 1 in the override colour.
        EXPECT_NEAR(diffuse.alpha, 0.45f, 1e-5f);
        const Color& lightAmbient = technique->GetLight()->ambient;
        EXPECT_NEAR(lightAmbient.red, ambient.red, 1e-5f);
        EXPECT_NEAR(lightAmbient.green, ambient.green, 1e-5f);
        EXPECT_NEAR(lightAmbient.blue, ambient.blue, 1e-5f);
    }
    RenderQueue::configureLight = configured;
    irradianceSettings.standardColor = standardBefore;
    irradianceSettings.ambientColor = ambientBefore;
}

// The bars need the debug switch, the visible status and a position in front of the camera. One
// enemy goes through all of these, and the collected quads are emptied between steps so that each
// check sees its own bars.
TEST_F(EnemyDrawingTest, TheDebugBarsHangOverTheHeadOnlyUnderTheSwitch)
{
    Camera camera;
    // The camera looks level along z at a height of 1.9, so a point 1.9 above the enemy's feet
    // falls on the centre of the view.
    camera.viewMatrix.BuildLookAt(Vector3(0, 1.9f, -6), Vector3(0, 1.9f, 4), Vector3::Y_AXIS);
    camera.projectionMatrix.BuildPerspective(Math::PI / 4.0f, 4.0f / 3.0f, 0.5f, 100.0f, true);
    CameraManager& cameras = CameraManager::Instance();
    cameras.AddCamera(&camera, String("EnemyDebugCamera"));
    ASSERT_TRUE(cameras.PushCameraAndSetActive(&camera, false, 0.0f, 100, 360.0f));
    Render2d& render2d = Render2d::Instance();
    // Taking the quads also empties the list, which here throws away what earlier drawing left
    // behind.
    render2d.TakeQuads();

    Enemy* enemy = Drawable(1.0f);
    enemy->currentLife = 0.25f * enemy->maxLife;
    enemy->physicalTime = 0.5f;
    enemy->Render2d();
    EXPECT_TRUE(render2d.TakeQuads().empty());

    // The switch is static and holds for every enemy, so it is turned off again at the end.
    Enemy::debugRender2d = true;
    enemy->Render2d();
    const std::vector<Render2d::Quad> quads = render2d.TakeQuads();
    ASSERT_EQ(quads.size(), 3u);
    // The head is on the view's centre line.
    const IRect& view = GraphicsManager::Instance().GetViewPort();
    EXPECT_NEAR(enemy->enemy2dPosition.x, view.x + 0.5f * view.width, 1e-3f);
    EXPECT_NEAR(enemy->enemy2dPosition.y, view.y + 0.5f * view.height, 1e-3f);
    // The second bar shows a quarter of the life as 25 of 100, the third the physical time of 0.5
    // as 50. They are stacked 10 apart, going down the screen.
    const float widths[] = {100.0f, 25.0f, 50.0f};
    for (size_t i = 0; i < quads.size(); ++i)
    {
        EXPECT_FLOAT_EQ(quads[i].rect.x, enemy->enemy2dPosition.x) << i;
        EXPECT_FLOAT_EQ(quads[i].rect.y, enemy->enemy2dPosition.y + 10.0f * i) << i;
        EXPECT_FLOAT_EQ(quads[i].rect.width, widths[i]) << i;
    }

    // On a view of its own size and place: the head at its centre, and enemies
    // beside and below or above it at mirrored places.
    GraphicsManager& graphics = GraphicsManager::Instance();
    const IRect viewBefore = graphics.GetViewPort();
    // The centre includes the view's own corner: 10 + 640 / 2 = 330 and 20 + 480 / 2 = 260. A
    // projection that forgot the corner would give 320 and 240.
    graphics.SetViewPort(IRect(10, 20, 640, 480));
    enemy->Render2d();
    EXPECT_NEAR(enemy->enemy2dPosition.x, 330.0f, 1e-2f);
    EXPECT_NEAR(enemy->enemy2dPosition.y, 260.0f, 1e-2f);
    enemy->SetPosition(Vector3(1.0f, 0.5f, 4.0f));
    enemy->Render2d();
    const Vector2 one = enemy->enemy2dPosition;
    enemy->SetPosition(Vector3(-1.0f, -0.5f, 4.0f));
    enemy->Render2d();
    const Vector2 other = enemy->enemy2dPosition;
    // Needed for the sums below, which two points stuck at the centre would satisfy too.
    EXPECT_GT(std::fabs(one.x - 330.0f), 10.0f);
    EXPECT_GT(std::fabs(one.y - 260.0f), 10.0f);
    // Both places have the same depth and opposite offsets, so their distances from the centre
    // cancel out: twice 330 and twice 260.
    EXPECT_NEAR(one.x + other.x, 660.0f, 1e-2f);
    EXPECT_NEAR(one.y + other.y, 520.0f, 1e-2f);
    EXPECT_LT(one.y, other.y) << "higher up the world, higher up the screen";
    render2d.TakeQuads();
    graphics.SetViewPort(viewBefore);
    // Back in front of the camera, so that the missing bars below are due to the cleared status
    // alone.
    enemy->SetPosition(Vector3(0, 0, 4));

    enemy->ClearStatus(GameElement::STATUS_VISIBLE, false);
    enemy->Render2d();
    EXPECT_TRUE(render2d.TakeQuads().empty());
    // Visible again, which leaves the position as the one reason for the next refusal.
    enemy->SetStatus(GameElement::STATUS_VISIBLE, false);
    // The camera stands at z = -6 and looks towards +z. A point behind it can still land on the
    // screen after the perspective division, so it has to be refused before any bar is drawn.
    enemy->SetPosition(Vector3(0, 0, -10)); // behind the camera
    enemy->Render2d();
    EXPECT_TRUE(render2d.TakeQuads().empty());

    Enemy::debugRender2d = false;
    // The camera is a local variable, so the manager must give up its pointer before the test
    // returns.
    cameras.RemoveCamera(&camera);
}

} // namespace
