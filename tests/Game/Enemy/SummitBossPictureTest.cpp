// The summit boss as the arena draws it: stage 2 with its blades turning,
// their trails and the snow vortex under it.
#include "Game/Enemy/EnemyRendering.h"
#include "Game/VisualFx/Shaders/AlphaBlendShader.h"
#include "Library/Graphics/Technique.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/Enemy/ArenaEffects.h"
#include "tests/Game/Enemy/SummitArena.h"

#include <gtest/gtest.h>

namespace
{
class SummitBossPictureTest : public SummitArena
{
protected:
    SummitBossPictureTest()
    {
        cameraEye = Vector3(0.0f, 5.0f, -6.0f);
        cameraTarget = Vector3(0.0f, 1.5f, 6.0f);
    }
    static void DrawEnemyPass()
    {
        EnemyRendering::RenderQueuedEnemies();
        EnemyRendering::Reset();
    }

    Arena::Effects effects;
};

TEST_F(SummitBossPictureTest, Stage2WithTheBladesTrailsAndTheSnowVortex)
{
    FastParticleSystem& snow = *SummitBoss::bladesParticles;
    effects.Give(snow, Color(0.95f, 0.97f, 1.0f, 1.0f), 0.12f, 400);
    snow.positionEmitter.Set(VectorEmitterFactory::CreateCircleEmitter(Vector3::ZERO, 2.5f));
    snow.SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    // The kit's blades have no texture: the trails take the blades' vertex colours.
    Technique* trails = Technique::GetTechnique("AlphaBlendShader");
    ASSERT_NE(trails, nullptr);
    trails->parameters.SetValue(AlphaBlendShader::VERTEX_COLORS, true);
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 1.2f, 6.0f));
    boss->SetStatus(GameElement::STATUS_VISIBLE, true);
    // Drawn in the enemies' pass, as the game draws it.
    boss->SetStatus(Enemy::STATUS_ENEMY_PASS, true);
    pictureExtras.push_back([] { DrawEnemyPass(); });
    boss->SetRotation(Quaternion(Vector3::Y_AXIS, Math::PI));
    boss->SetStage(2);
    boss->currentState = SummitBoss::STATE2_RANDOM_STRAFE;
    // A second of spinning, drawn every frame as the game does.
    Picture("arena-summit-strafe-start");
    for (int frame = 0; frame < 30; ++frame)
    {
        BossFrame(boss);
        boss->Render();
        DrawEnemyPass();
    }
    BossFrame(boss);
    const Arena::Picture turning = Picture("arena-summit-strafe");
    EXPECT_GT(snow.CountLiveParticles(), 50u) << "the vortex whirls snow up";
    // The blades' colour inside the boss's projected sphere, and nowhere else
    // (the enemies' pass lights the ghostly body white).
    const Sphere sphere(boss->GetPosition() + Vector3(0.0f, 1.8f, 0.0f), 3.6f);
    const Arena::Rect around = turning.AroundSphere(sphere.position, sphere.radius);
    const Arena::Rect all{0, 0, turning.width - 1, turning.height - 1};
    const GXColor golden = Arena::ColourOf(SummitBossKit::BLADE_COLOUR[0], SummitBossKit::BLADE_COLOUR[1],
                                          SummitBossKit::BLADE_COLOUR[2]);
    const int inside = turning.CountNear(around, golden, 40);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(inside, turning.CountNear(all, golden, 40));
    // Blades standing still: their trails fall on them, so the picture
    // changes only round the blades' ring.
    for (SummitBoss::Blade& blade : boss->blades)
        blade.oldBladePositions = blade.currentBladePositions;
    snow.ClearParticles();
    const Arena::Picture still = Picture("arena-summit-strafe-still");
    const Vector3 ring = boss->GetPosition() + Vector3(0.0f, 0.8f, 0.0f);
    const Arena::Rect blades = turning.AroundBox(ring - Vector3(3.6f, 0.6f, 3.6f), ring + Vector3(3.6f, 0.6f, 3.6f));
    const Arena::Rect ground =
        turning.AroundBox(Vector3(-3.0f, 0.0f, 3.0f), Vector3(3.0f, 0.5f, 9.0f)); // the snow
    int outside = 0;
    for (int y = 0; y < turning.height; ++y)
        for (int x = 0; x < turning.width; ++x)
            if (!blades.Contains(x, y) && !ground.Contains(x, y) &&
                !Arena::Picture::Near(turning.At(x, y), still.At(x, y), 0))
                ++outside;
    EXPECT_GT(turning.Differing(still, blades, true), 0) << "the trails show where the blades moved";
    EXPECT_EQ(outside, 0) << "and only there (or in the snow)";
    trails->parameters.SetValue(AlphaBlendShader::VERTEX_COLORS, false);
}
} // namespace
