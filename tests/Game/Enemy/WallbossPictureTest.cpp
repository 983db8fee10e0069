// The wall boss in the arena's pictures: shielded at its recharge point over
// the dust ring of a wing beat, a hit flashes the shield where it landed.
// The shield is added on top of the frame, so it only brightens pixels, and
// only round the projected hit point.
#include "Game/Enemy/Shield.h"
#include "Game/Enemy/Wallboss.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "tests/Game/Enemy/FlyingBossFixture.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

namespace WallbossPictureTests
{

class WallbossRechargePictureTest : public FlyingBossTest
{
protected:
    void SetUp() override
    {
        // The flying bosses' disc has no shield mesh: give it one.
        disc.Put("Data/Common/Props/Meshes/SHLD_01.gr2", AnimationFixtures::RigModel());
        Shield& shield = Shield::Instance();
        shield.Exit();
        shield.Init();
        pictureExtras.push_back([this] {
            if (drawShield)
                Shield::Instance().Render();
        });
    }
    void TearDown() override { pictureExtras.clear(); }

    bool drawShield = true;
};

TEST_F(WallbossRechargePictureTest, TheShieldBrightensOnlyRoundTheHitOverTheDustRing)
{
    ASSERT_NE(Shield::Instance().GetModel(), nullptr);
    const Vector3 rechargePoint(0.0f, 0.5f, 6.0f);
    Wallboss* boss = Spawn<Wallboss>(rechargePoint, true);
    PlacePlayer(Vector3::ZERO);
    cameraEye = Vector3(4.0f, 4.0f, -4.0f);
    cameraTarget = rechargePoint;
    boss->stateMachine->currentState = EnemyStateMachine::STATE_RECHARGE;
    ASSERT_EQ(boss->GetCurrentState(), EnemyStateMachine::STATE_RECHARGE) << "shielded";

    // A wing beat near the ground raises the dust ring under it.
    MeasureDistances(boss);
    AnimationSyncPoint beat(AnimationSyncPoint::ASPT_SOUND_EVENT, 0.25f, "wing");
    AnimationSyncPointInfo info;
    info.model = boss->GetModel();
    boss->Notify(&beat, &info);
    ASSERT_TRUE(boss->dustRing1->IsActive() || boss->dustRing2->IsActive());
    Shockwave* ring = boss->dustRing1->IsActive() ? boss->dustRing1 : boss->dustRing2;
    ring->Update(0.3f);

    const Vector3 hit(0.5f, 1.5f, 5.5f);
    const float life = boss->currentLife;
    boss->Hit(0.0f, 0.3f, hit, GhostEntity::HITTYPE_RANGED, 1.0f, false);
    EXPECT_FLOAT_EQ(boss->currentLife, life) << "the shield takes the hit";
    ASSERT_EQ(Shield::Instance().GetActiveImpacts(), 1);
    Shield::Instance().Update(0.05f);

    const Arena::Picture shielded = Picture("arena-wallboss-recharge");
    drawShield = false;
    const Arena::Picture bare = Picture("arena-wallboss-recharge-no-shield");

    // The shield mesh reaches about two units from its centre.
    const Arena::Rect around = shielded.AroundSphere(hit, 2.5f);
    EXPECT_GT(shielded.Differing(bare, around, true), 0) << "the flash shows";
    EXPECT_EQ(shielded.Differing(bare, around, false), 0) << "and nowhere else";
    int darker = 0;
    for (int y = around.top; y <= around.bottom; ++y)
        for (int x = around.left; x <= around.right; ++x)
        {
            const GXColor a = shielded.At(x, y);
            const GXColor b = bare.At(x, y);
            darker += (a.r < b.r || a.g < b.g || a.b < b.b) ? 1 : 0;
        }
    EXPECT_EQ(darker, 0) << "added light only";
}

} // namespace WallbossPictureTests
