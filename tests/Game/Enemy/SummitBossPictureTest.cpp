// The summit boss as the arena draws it: stage 2 with its blades turning,
// their trails and the snow vortex under it; the wind blow at the player
// sheltering in a safe zone; stage 3 with the claw stuck in the ground and
// its weak spots' particles showing. Each picture shows the boss's colours
// inside its projected sphere, and the blades' trails brighten the frame
// only between their previous and current places.
#include "Game/Enemy/EnemyRendering.h"
#include "Game/Enemy/EnemyStates/EnemySummitAttackStates.h"
#include "Game/VisualFx/Shaders/AlphaBlendShader.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/Technique.h"
#include "Library/Math/Math.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/Enemy/ArenaEffects.h"
#include "tests/Game/Enemy/SummitArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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
    void TearDown() override
    {
        pictureExtras.clear();
        EnemyRendering::Reset();
        if (trails != nullptr)
            trails->parameters.SetValue(AlphaBlendShader::VERTEX_COLORS, false);
    }
    // The boss drawn in the enemies' pass, as the game draws it; the kit's
    // blades have no texture, so the trails take the blades' vertex colours.
    RecordingSummitBoss* DrawnBoss(const Vector3& at)
    {
        // The frames before the picture draw on the picture's pipe too.
        if (pipe == nullptr)
            pipe = std::make_unique<Arena::Pipe>();
        trails = Technique::GetTechnique("AlphaBlendShader");
        EXPECT_NE(trails, nullptr);
        if (trails != nullptr)
            trails->parameters.SetValue(AlphaBlendShader::VERTEX_COLORS, true);
        RecordingSummitBoss* boss = SpawnBoss(at);
        boss->SetStatus(GameElement::STATUS_VISIBLE, true);
        boss->SetStatus(Enemy::STATUS_ENEMY_PASS, true);
        pictureExtras.push_back([] { DrawEnemyPass(); });
        return boss;
    }
    // A boss frame drawn as the game draws it (the blades' places follow the drawing).
    void DrawnFrame(SummitBoss* boss)
    {
        BossFrame(boss);
        boss->Render();
        DrawEnemyPass();
    }
    // The colour's pixels inside the boss's projected sphere (centred the
    // height up), and none of them elsewhere. The enemies' pass lights the
    // ghostly body white; the blades show their own colour.
    static int ExpectColourOnlyInsideTheBoss(const Arena::Picture& picture, const SummitBoss* boss, GXColor colour,
                                             float height, float radius, int tolerance = 40)
    {
        const Arena::Rect around = picture.AroundSphere(boss->GetPosition() + Vector3(0.0f, height, 0.0f), radius);
        const Arena::Rect all{0, 0, picture.width - 1, picture.height - 1};
        const int inside = picture.CountNear(around, colour, tolerance);
        EXPECT_EQ(inside, picture.CountNear(all, colour, tolerance)) << "the boss's colour outside its sphere";
        return inside;
    }
    // The picture again with each blade's previous place set to its current
    // one: the trails fall on the blades. Where the two differ must lie
    // between a blade's two places; the pixels that differ there, and how
    // many of them the trails brightened.
    struct TrailChange
    {
        int inside = 0;
        int outside = 0;
        int brighter = 0;
    };
    TrailChange TrailsAgainstStillBlades(SummitBoss* boss, const Arena::Picture& moving, const std::string& name)
    {
        std::vector<Arena::Rect> between;
        const Matrix4 world = boss->GetMatrix();
        for (int i = 0; i < SummitBoss::NUM_BLADES; ++i)
        {
            // The blade's mesh centre, moved by its binding.
            const AABB box = boss->GetModel()->GetMesh(i + 1)->GetAABoundingBox();
            const Vector3 centre = (box.minVertex + box.maxVertex) * 0.5f;
            SummitBoss::Blade& blade = boss->blades[i];
            between.push_back(moving.Between(world * (blade.oldBladePositions * centre),
                                             world * (blade.currentBladePositions * centre), BLADE_REACH));
            blade.oldBladePositions = blade.currentBladePositions;
        }
        const Arena::Picture still = Picture(name);
        TrailChange change;
        for (int y = 0; y < moving.height; ++y)
            for (int x = 0; x < moving.width; ++x)
            {
                const GXColor a = moving.At(x, y), b = still.At(x, y);
                if (Arena::Picture::Near(a, b, 0))
                    continue;
                const bool inside = std::any_of(between.begin(), between.end(),
                                                [&](const Arena::Rect& r) { return r.Contains(x, y); });
                ++(inside ? change.inside : change.outside);
                change.brighter += a.r + a.g + a.b > b.r + b.g + b.b ? 1 : 0;
            }
        return change;
    }

    // The corners of the box round the system's live particles.
    static void LiveBounds(const FastParticleSystem& system, Vector3& low, Vector3& high)
    {
        low = Vector3(1e9f, 1e9f, 1e9f);
        high = Vector3(-1e9f, -1e9f, -1e9f);
        for (unsigned i = 0; i < system.GetNumParticles(); ++i)
        {
            const FastParticle& p = system.particles[i];
            if (!(p.timer > 0.0f))
                continue;
            low = Vector3(std::min(low.x, p.positionX), std::min(low.y, p.positionY), std::min(low.z, p.positionZ));
            high =
                Vector3(std::max(high.x, p.positionX), std::max(high.y, p.positionY), std::max(high.z, p.positionZ));
        }
    }

    // A blade's box reaches this far from its centre, with the turn a blade
    // makes in a frame (the trails turn between the two places).
    static constexpr float BLADE_REACH = 0.7f;
    static inline const GXColor GOLDEN =
        Arena::ColourOf(SummitBossKit::BLADE_COLOUR[0], SummitBossKit::BLADE_COLOUR[1], SummitBossKit::BLADE_COLOUR[2]);
    static inline const Color WIND{0.85f, 0.95f, 1.0f, 1.0f};
    static inline const Color SPOTS{0.2f, 1.0f, 0.6f, 1.0f};
    // The weak spots' particle elements; they outlive the effects' pools.
    GeParticleSystem spotsLive;
    GeParticleSystem spotsDead;
    Arena::Effects effects;
    Technique* trails = nullptr;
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

namespace
{
TEST_F(SummitBossPictureTest, TheWindBlowsAtThePlayerShelteringInASafeZone)
{
    // The player crouches in the first zone, behind a rock, the boss ahead of him.
    AddZones({Vector3(0.0f, 0.0f, 0.0f), Vector3(8.0f, 0.0f, 0.0f), Vector3(-8.0f, 0.0f, 0.0f)});
    PlacePlayer(Vector3::ZERO);
    drawnQuads.push_back({{Vector3(-1.2f, 0.0f, 1.3f), Vector3(1.2f, 0.0f, 1.3f), Vector3(1.2f, 1.1f, 1.3f),
                           Vector3(-1.2f, 1.1f, 1.3f)},
                          WALL_COLOUR});
    ScriptParameter who;
    who.SetGameElement(player);
    zones[0]->OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER, who));
    ASSERT_TRUE(player->IsProtectedFromWind()) << "sheltering";

    FastParticleSystem& blow = *SummitBoss::windBlowParticles;
    effects.Give(blow, WIND, 0.15f, 400);
    // Blown from the mouth at the player, spreading a little.
    blow.velocityEmitter.Set(
        VectorEmitterFactory::CreateBoxEmitter(Vector3(0.0f, -3.0f, -6.0f), Vector3(1.0f, 0.8f, 0.5f)));
    blow.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(1.2f));
    cameraEye = Vector3(-9.0f, 4.0f, 0.5f);
    cameraTarget = Vector3(0.0f, 1.5f, 3.5f);
    RecordingSummitBoss* boss = DrawnBoss(Vector3(0.0f, 1.2f, 7.0f));
    boss->SetRotation(Quaternion(Vector3::Y_AXIS, Math::PI));
    boss->SetStage(2);
    ForgetRequest(boss);
    boss->currentState = SummitBoss::STATE2_WINDBLOW_ATTACK;
    boss->SetState(EnemyStateMachine::STATE_WINDBLOW, nullptr);
    Apply(boss);
    auto* wind = dynamic_cast<EnemyWindblowState*>(boss->stateMachine->state);
    ASSERT_NE(wind, nullptr);
    for (int frame = 0; frame < 300 && !(wind->subState == EnemyWindblowState::SUBSTATE_ATTACK &&
                                         wind->timer > 0.5f); ++frame)
        DrawnFrame(boss);
    ASSERT_EQ(wind->subState, EnemyWindblowState::SUBSTATE_ATTACK) << "blowing";
    ASSERT_GT(blow.CountLiveParticles(), 20u);
    BossFrame(boss);
    const Arena::Picture blowing = Picture("arena-summit-wind");
    EXPECT_GT(ExpectColourOnlyInsideTheBoss(blowing, boss, GOLDEN, 1.8f, 3.6f), 20) << "the blades";
    EXPECT_GT(ExpectColourOnlyInsideTheBoss(blowing, boss, pixels::WHITE, 1.8f, 3.6f, 8), 500) << "the body";
    // The blow's particles change the frame only between the mouth and the
    // player, where they fly.
    Vector3 low, high;
    LiveBounds(blow, low, high);
    EXPECT_GT(high.z - low.z, 2.0f) << "on their way";
    blow.SetFlag(FastParticleSystem::FLAG_PRESET, true); // not drawn
    const Arena::Picture calm = Picture("arena-summit-wind-calm");
    blow.SetFlag(FastParticleSystem::FLAG_PRESET, false);
    const Arena::Rect gust = blowing.AroundBox(low - Vector3(0.3f, 0.3f, 0.3f), high + Vector3(0.3f, 0.3f, 0.3f));
    EXPECT_GT(blowing.Differing(calm, gust, true), 0) << "the blow shows";
    EXPECT_EQ(blowing.Differing(calm, gust, false), 0) << "only where its particles are";

    const TrailChange trail = TrailsAgainstStillBlades(boss, blowing, "arena-summit-wind-still");
    EXPECT_GT(trail.inside, 0) << "the trails show where the blades moved";
    EXPECT_EQ(trail.outside, 0) << "and only there";
    EXPECT_GT(trail.brighter * 2, trail.inside) << "brightening the frame";
}

TEST_F(SummitBossPictureTest, TheClawStuckInTheGroundWithItsWeakSpotsShowing)
{
    spotsLive.SetName("SummitSpotsLive");
    spotsDead.SetName("SummitSpotsDead");
    // Drifting out of the body round each spot.
    for (GeParticleSystem* element : {&spotsLive, &spotsDead})
    {
        effects.Give(*element->GetParticleSystem(), SPOTS, 0.3f, 300);
        element->GetParticleSystem()->velocityEmitter.Set(VectorEmitterFactory::CreateSphereEmitter(Vector3::ZERO, 1.2f));
    }
    PlacePlayer(Vector3(0.0f, 0.0f, 2.0f));
    cameraEye = Vector3(-7.0f, 4.0f, 1.0f);
    cameraTarget = Vector3(0.0f, 1.2f, 5.0f);
    RecordingSummitBoss* boss = DrawnBoss(Vector3(0.0f, 0.0f, 6.0f));
    boss->SetRotation(Quaternion(Vector3::Y_AXIS, Math::PI));
    boss->weakSpotActiveSystem = String("SummitSpotsLive");
    boss->weakSpotDestroyedSystem = String("SummitSpotsDead");
    const GrannySkeleton* skeleton = boss->GetModel()->GetSkeleton();
    const char* spotBones[SummitBoss::NUM_WEAK_SPOTS] = {"bjHead", "bjRightBicep", "bjLeftBicep"};
    for (int i = 0; i < SummitBoss::NUM_WEAK_SPOTS; ++i)
    {
        boss->weakSpots[i]->boneIndex = skeleton->FindBone(spotBones[i], -1);
        ASSERT_GE(boss->weakSpots[i]->boneIndex, 0) << spotBones[i];
    }
    boss->parameters->SetValue(ENEMY_PARAM_SUMMIT_STUCK_LOOP, 2);
    {
        ScopedReportCapture quiet;
        boss->SetStage(3);
    }
    boss->currentState = SummitBoss::STATE3_WAIT;
    MeasureDistances(boss);
    ASSERT_EQ(Decide(boss), EnemyStateMachine::STATE_SMASH_MELEE);
    Apply(boss);
    int frames = 0;
    for (; frames < 200 && !boss->IsStuck(); ++frames)
        DrawnFrame(boss);
    ASSERT_TRUE(boss->IsStuck()) << "the claw is stuck";
    for (int frame = 0; frame < 20; ++frame)
        DrawnFrame(boss);
    ASSERT_TRUE(boss->IsStuck());
    FastParticleSystem& spots = *spotsLive.GetParticleSystem();
    ASSERT_GT(spots.CountLiveParticles(), 10u) << "the weak spots show";
    BossFrame(boss);
    const Arena::Picture stuck = Picture("arena-summit-stuck");
    EXPECT_GT(ExpectColourOnlyInsideTheBoss(stuck, boss, pixels::WHITE, 1.5f, 3.0f, 8), 500) << "the body";
    // The spots' particles show round the spots.
    Vector3 low, high;
    LiveBounds(spots, low, high);
    spots.SetFlag(FastParticleSystem::FLAG_PRESET, true);
    const Arena::Picture hidden = Picture("arena-summit-stuck-hidden");
    spots.SetFlag(FastParticleSystem::FLAG_PRESET, false);
    const Arena::Rect around = stuck.AroundBox(low - Vector3(0.2f, 0.2f, 0.2f), high + Vector3(0.2f, 0.2f, 0.2f));
    EXPECT_GT(stuck.Differing(hidden, around, true), 0) << "the weak spots' particles show";
    EXPECT_EQ(stuck.Differing(hidden, around, false), 0) << "only round them";
    for (const WeakSpot* spot : boss->weakSpots)
    {
        float x = 0.0f, y = 0.0f;
        ASSERT_TRUE(stuck.Project(spot->GetPosition(), x, y));
        EXPECT_TRUE(around.Contains(static_cast<int>(x), static_cast<int>(y))) << "on the spot";
    }

    // The blades fading for the smash still leave their trails.
    const TrailChange trail = TrailsAgainstStillBlades(boss, stuck, "arena-summit-stuck-still");
    EXPECT_GT(trail.inside, 0) << "the trails show where the blades moved";
    EXPECT_EQ(trail.outside, 0) << "and only there";
    EXPECT_GT(trail.brighter * 2, trail.inside) << "brightening the frame";
}
} // namespace
