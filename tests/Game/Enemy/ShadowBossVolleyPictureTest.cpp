// The shadow boss's volley in the arena's pictures: the boss crouched on
// corner 2 of the shadow arena and its seven shots fanned in flight towards
// the player, their trails drawn by a particle element of the level. The
// boss draws itself and its weapon in the enemy pass, as the game draws it:
// its colours show inside its projected sphere, the trails change the frame
// only inside the rectangles their paths project to, and the volley leaves
// the frame's corners as the empty arena's (nothing darkens the screen).
#include "Game/Enemy/ShadowBossRangedWeapon.h"

#include "Game/Enemy/EnemyRendering.h"
#include "Game/Enemy/EnemyStates/EnemyJumpState.h"
#include "Library/Math/Math.h"

#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/Enemy/ArenaEffects.h"
#include "tests/Game/Enemy/ShadowBossFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ShadowBossVolleyPictureTests
{

class ShadowVolleyPictureTest : public ShadowArena
{
protected:
    static constexpr Vector3 CORNER_2{45.7579613f, FLOOR_HEIGHT, 40.8504906f};

    void SetUp() override
    {
        trail = effects.Prepare(MultiParticleSystemEffects::EFFECT_MONK_SHOOT, 0, TRAIL, 0.2f);
        ASSERT_NE(trail, nullptr);
        trail->SetName("VolleyTrail");
        boss = LeapingBoss(CORNER_2, true);
        weapon = boss->rangedWeapon;
        ASSERT_NE(weapon, nullptr);
        weapon->moveParticlesPointer = String("VolleyTrail");
        PlacePlayer(OnFloor(49.0f, 27.0f));
        // The boss and its weapon are drawn in the enemy pass, as the game draws them.
        boss->SetStatus(Enemy::STATUS_ENEMY_PASS, true);
        pictureExtras.push_back([] {
            EnemyRendering::RenderQueuedEnemies();
            EnemyRendering::Reset();
        });
        // From the side of the fan, between the corner and the player.
        cameraEye = OnFloor(56.0f, 31.0f) + Vector3(0.0f, 4.0f, 0.0f);
        cameraTarget = OnFloor(46.0f, 37.0f) + Vector3(0.0f, 2.5f, 0.0f);
    }

    // Pixels that differ from the other picture's outside every rectangle.
    static int DifferingOutside(const Arena::Picture& a, const Arena::Picture& b, const std::vector<Arena::Rect>& rects)
    {
        int count = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
            {
                const bool inside =
                    std::any_of(rects.begin(), rects.end(), [&](const Arena::Rect& r) { return r.Contains(x, y); });
                if (!inside && !Arena::Picture::Near(a.At(x, y), b.At(x, y), 0))
                    ++count;
            }
        return count;
    }

    void TearDown() override
    {
        pictureExtras.clear();
        EnemyRendering::Reset();
    }

    static inline const Color TRAIL{1.0f, 0.85f, 0.3f, 1.0f};
    Arena::Effects effects;
    GeParticleSystem* trail = nullptr;
    ObservedShadowBoss* boss = nullptr;
    ShadowBossRangedWeapon* weapon = nullptr;
};

TEST_F(ShadowVolleyPictureTest, TheBossCrouchedOnCornerTwoWithItsSevenShotsFannedInFlight)
{
    ASSERT_NE(boss->GetModel(), nullptr) << "the boss has its figure";
    ASSERT_EQ(JumpOf(boss).currentPositionIndex, 2) << "crouched on corner 2";
    // Facing as it lands there.
    boss->SetRotation(Quaternion(Vector3::Y_AXIS, Math::ToRadians(JumpOf(boss).supposedAngle)));
    BossFrame(boss, 0.0f);
    const Arena::Picture crouched = Picture("arena-shadow-crouched");
    weapon->StartPrepare();
    weapon->Update(DT);
    const Vector3 hand = weapon->shots[0].position;
    weapon->Launch(player->GetPosition() + Vector3(0.0f, 1.3f, 0.0f));
    // Every place each shot has been, to bound its trail.
    std::vector<Vector3> low(7, hand), high(7, hand);
    const float flight = 0.4f * weapon->targetDistance / weapon->shotSpeed;
    for (float t = 0.0f; t < flight; t += DT)
    {
        weapon->Update(DT);
        for (size_t i = 0; i < 7; ++i)
        {
            const Vector3& p = weapon->shots[i].position;
            low[i] = Vector3(std::min(low[i].x, p.x), std::min(low[i].y, p.y), std::min(low[i].z, p.z));
            high[i] = Vector3(std::max(high[i].x, p.x), std::max(high[i].y, p.y), std::max(high[i].z, p.z));
        }
    }
    for (const EnemyRangedWeapon::Shot& shot : weapon->shots)
        ASSERT_TRUE(shot.active) << "shot " << shot.index << " still flies";
    ASSERT_GT(trail->GetParticleSystem()->GetActiveParticles(), 0u);

    const Arena::Picture volley = Picture("arena-shadow-volley");
    trail->GetParticleSystem()->SetFlag(FastParticleSystem::FLAG_PRESET, true); // not drawn
    const Arena::Picture hidden = Picture("arena-shadow-volley-hidden");
    trail->GetParticleSystem()->SetFlag(FastParticleSystem::FLAG_PRESET, false);

    // The boss's colours inside its projected sphere, and nowhere else: the
    // enemy pass lights the ghostly figure white.
    const float scale = boss->GetScale().y;
    const Vector3 centre = boss->GetPosition() + Vector3(0.0f, 1.3f * scale, 0.0f);
    const Arena::Rect around = volley.AroundSphere(centre, 1.8f * scale);
    const Arena::Rect all{0, 0, volley.width - 1, volley.height - 1};
    const int white = volley.CountNear(around, pixels::WHITE, 8);
    EXPECT_GT(white, 500) << "the boss shows";
    EXPECT_EQ(white, volley.CountNear(all, pixels::WHITE, 8)) << "only round it";
    // Nothing darkens the screen for the volley: the corners stay as before it.
    const int w = volley.width - 1, h = volley.height - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w, 0}, std::pair{0, h}, std::pair{w, h}})
        EXPECT_TRUE(Arena::Picture::Near(volley.At(x, y), crouched.At(x, y), 0)) << x << ", " << y;

    // Seven distinct places inside the frame.
    std::vector<std::pair<float, float>> seen;
    for (const EnemyRangedWeapon::Shot& shot : weapon->shots)
    {
        float x = 0.0f, y = 0.0f;
        ASSERT_TRUE(volley.Project(shot.position, x, y));
        EXPECT_TRUE(x >= 0.0f && x < static_cast<float>(volley.width) && y >= 0.0f &&
                    y < static_cast<float>(volley.height))
            << "shot " << shot.index << " at " << x << ", " << y;
        for (const auto& [sx, sy] : seen)
            EXPECT_GT(std::hypot(x - sx, y - sy), 2.0f) << "shot " << shot.index << " apart from the others";
        seen.emplace_back(x, y);
    }
    // The trails' particles are a fifth of a metre wide.
    std::vector<Arena::Rect> paths;
    const Vector3 widen(0.3f, 0.3f, 0.3f);
    for (size_t i = 0; i < 7; ++i)
        paths.push_back(volley.AroundBox(low[i] - widen, high[i] + widen));
    int inside = 0;
    for (const Arena::Rect& r : paths)
        inside += volley.Differing(hidden, r, true);
    EXPECT_GT(inside, 0) << "the trails show along the fan";
    EXPECT_EQ(DifferingOutside(volley, hidden, paths), 0) << "and only there";
}

} // namespace ShadowBossVolleyPictureTests
