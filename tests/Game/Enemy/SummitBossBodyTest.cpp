// The summit boss's body: resting and reaching blades, the cut of the
// ring, contact with its capsules, the push after its death, the snow
// vortex, the particle tuning and the shared effects of the summit level.
#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Game/Enemy/BoneAnimator.h"
#include "Game/Enemy/EnemyStates/EnemySummitAttackStates.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/Granny/HelperSkeleton.h"
#include "Library/GameElements/GameElementDeletionListener.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/Enemy/SummitArena.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using B = SummitBoss;

// Adds to the arena what the body tests share: taking a hit off the player so the next can be
// seen, giving a particle system a countable pool, and finding the "Particles" cast and a blade's
// place. Most tests drive one part of the boss directly, such as UpdateBlades or TestCollision, so
// that nothing else in its frame can cause the result.
class SummitBossBodyTest : public SummitArena
{
protected:
    // The hit the player was asked to take, taken (so the next one shows).
    std::optional<PlayerHitSwitchInfo> TakeHit()
    {
        // The hit is only a request waiting in the player's state machine. It is read here without
        // running the machine, so the player never enters the hit state between two checks.
        const PlayerHitSwitchInfo* hit = PendingHit();
        if (hit == nullptr)
            return std::nullopt;
        // A copy goes out because the record still belongs to the player's machine. Callers may
        // keep the result after later hits have come in.
        PlayerHitSwitchInfo taken(hit->hitType, hit->hitDirection, hit->damage);
        // Pointing the next state back at the current one withdraws the request. Without it the
        // same hit would still be pending on the next call, and the loops that count cuts would
        // count it again.
        player->stateMachine->nextState = player->stateMachine->currentState;
        return taken;
    }
    // A pool of long-lived particles without gravity or speed.
    static void GivePool(FastParticleSystem& system, unsigned n)
    {
        // The pool size and the emitters are set before Create. The constant lifetime of 100 s
        // outlasts the few seconds a test runs, so CountLiveParticles gives the number emitted so
        // far, as long as the pool has room.
        system.numParticles = n;
        system.gravity = Vector3::ZERO;
        system.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(100.0f));
        system.velocityEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3::ZERO));
        Color colors[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
        system.Create(String(), colors, 0.1f, 0.1f);
        // With automatic generation off, particles come only from explicit emit calls, which the
        // tests count.
        system.SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    }
    // The summit's "Particles" cast, made when missing (hadCast tells).
    static Cast* ParticlesCast(bool& hadCast)
    {
        // hadCast is an output. A caller that gets false made the cast itself and has to destroy
        // it at its end; one that gets true must leave it alone.
        CastManager& casts = CastManager::Instance();
        hadCast = casts.GetCast(String(SummitBoss::PARTICLES_CAST)) != nullptr;
        return hadCast ? casts.GetCast(String(SummitBoss::PARTICLES_CAST))
                       : casts.CreateCast(String(SummitBoss::PARTICLES_CAST), String("Particles"),
                                          Cast::GROUP_GAMESTATE);
    }
    // The blade's place in the world at rest (its mesh's centre).
    static Vector3 BladeAt(const SummitBoss* boss, int blade)
    {
        // Mesh 0 is the body, so blade 0 is mesh 1. The middle of the mesh's bounding box is in
        // model space, and the boss's matrix carries it into the world; the animators' current
        // turn of the blade is not included.
        const Vector3 centre = (boss->GetModel()->GetMesh(blade + 1)->GetAABoundingBox().minVertex +
                                boss->GetModel()->GetMesh(blade + 1)->GetAABoundingBox().maxVertex) *
                               0.5f;
        return boss->GetMatrix() * centre;
    }
};

// Checks the reach of each blade as a resting share plus an extra that depends only on how near
// the player is. UpdateBlades gets a time step of 0, so no fader or timer moves between the cases.
TEST_F(SummitBossBodyTest, BladesRestAtHalfTheirReachAndReachOutForANearPlayer)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    // One resting radius per blade, from 0 at the hub to 1 for the outermost.
    const float resting[] = {0.0f, 0.05f, 0.1f, 0.2f, 0.35f, 0.45f, 0.65f, 0.8f, 0.9f, 1.0f};
    ASSERT_NE(boss->boneAnimator, nullptr);
    // Ten blades with three motions each: spin, reach and the turn about themselves.
    ASSERT_EQ(boss->boneAnimator->GetAnimatedBoneCount(), 30u);
    const struct
    {
        float away;
        float extra;
    } cases[] = {{3.0f, 1.0f}, {6.0f, 0.0f}, {1.5f, 1.5f}, {20.0f, 0.0f}};
    // The four cases lie on (6 - away) / 3, held at 0 from 6 away: 3 away gives 1, 1.5 away gives
    // 1.5, and 20 away gives 0 instead of a negative reach. Blade 4 with the player 3 away is
    // therefore expected at 0.35 + 1 = 1.35. The stored resting radius must stay unchanged
    // throughout, or the extra would pile up from call to call.
    for (const auto& c : cases)
    {
        PlacePlayer(Vector3(0.0f, 0.0f, 10.0f - c.away));
        boss->UpdateBlades(0.0f);
        for (int i = 0; i < B::NUM_BLADES; ++i)
        {
            EXPECT_FLOAT_EQ(boss->blades[i].originalBladeRadius, resting[i]) << i;
            EXPECT_NEAR(boss->boneAnimator->GetAnimatedBone(boss->blades[i].animIdRadius)->speedMultiplier,
                        resting[i] + c.extra, 1e-5f)
                << c.away << " away, blade " << i;
        }
    }
    // The smash draws the reach in.
    PlacePlayer(Vector3(0.0f, 0.0f, 7.0f));
    // The fade does not scale the whole reach. Blade 9 rests at 1.0 and gains 1.0 from the player
    // 3 away; at a fade of 0.5 the result is 1.5, where halving the sum would give 1.0.
    boss->bladeRadiusFader.SetFade(0.5f);
    boss->UpdateBlades(0.0f);
    EXPECT_NEAR(boss->boneAnimator->GetAnimatedBone(boss->blades[9].animIdRadius)->speedMultiplier, 1.5f, 1e-5f);
}

// Each blade spins about its hub at its own share of 3.2 turns, reaches
// along its axis and turns about itself from 0.5, each driven by its own
// coordinate of the info bone.
TEST_F(SummitBossBodyTest, EachBladeSpinsAtItsOwnShareAndEachMotionTakesItsOwnInfoCoordinate)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    // The first eight blades share their speeds in pairs, and the last two have their own. Blade 0
    // is expected to spin at 3.2 * 0.6654 = 2.129.
    const float shares[] = {0.6654f, 0.6654f, 0.8123f, 0.8123f, 0.9238f, 0.9238f, 0.6343f, 0.6343f, 0.6891f, 0.8993f};
    const GrannySkeleton* skeleton = boss->GetModel()->GetSkeleton();
    const int info = skeleton->FindBone("bjSliceControl", -1);
    for (int i = 0; i < B::NUM_BLADES; ++i)
    {
        // Bone names count from 1 while the blades array counts from 0, hence the i + 1.
        const std::string end = "bjSlice" + std::to_string(i + 1) + "end";
        const std::string hub = "bjSlice" + std::to_string(i + 1) + "hub";
        const BoneAnimator::AnimInfo* spin = boss->boneAnimator->GetAnimatedBone(boss->blades[i].animIdSpeed);
        const BoneAnimator::AnimInfo* reach = boss->boneAnimator->GetAnimatedBone(boss->blades[i].animIdRadius);
        const BoneAnimator::AnimInfo* self = boss->boneAnimator->GetAnimatedBone(boss->blades[i].animIdSelfRotate);
        // The ids are looked up once per blade and checked together, since everything below reads
        // through these pointers.
        ASSERT_TRUE(spin != nullptr && reach != nullptr && self != nullptr) << i;
        EXPECT_NEAR(spin->speedMultiplier, 3.2f * shares[i], 1e-5f) << i;
        EXPECT_EQ(spin->mode, BoneAnimator::MODE_ROTATE) << i;
        EXPECT_EQ(spin->infoboneCoordinate, BoneAnimator::INFOBONE_TRANSLATE_X) << i;
        EXPECT_EQ(spin->boneIdx, skeleton->FindBone(end.c_str(), -1)) << i;
        // The spin moves the end bone about the hub bone, which carries the blade round the ring.
        // The reach, by contrast, uses the moved bone as its own axis, so the blade slides along
        // its own direction.
        EXPECT_EQ(spin->axisIdx, skeleton->FindBone(hub.c_str(), -1)) << i;
        EXPECT_EQ(reach->mode, BoneAnimator::MODE_TRANSLATE_AXIS) << i;
        EXPECT_EQ(reach->infoboneCoordinate, BoneAnimator::INFOBONE_TRANSLATE_Y) << i;
        EXPECT_EQ(reach->axisIdx, reach->boneIdx) << i;
        EXPECT_FLOAT_EQ(self->speedMultiplier, 0.5f) << i;
        EXPECT_EQ(self->mode, BoneAnimator::MODE_ROTATE) << i;
        EXPECT_EQ(self->infoboneCoordinate, BoneAnimator::INFOBONE_TRANSLATE_Z) << i;
        EXPECT_EQ(self->boneIdx, spin->boneIdx) << i;
        // All three motions read the same control bone, and only the coordinate differs: X drives
        // the spin, Y the reach and Z the turn about itself. Swapping two coordinates would still
        // animate, but with the wrong motion.
        for (const BoneAnimator::AnimInfo* motion : {spin, reach, self})
            EXPECT_EQ(motion->infoBoneIdx, info) << i;
    }
}

// The two capsule skeletons as the body builds them on its figure: every
// joint on its named bone at its offset, every connection between its joints
// with its radius, none of them colliding before a stage asks for it.
TEST_F(SummitBossBodyTest, BothCapsuleSkeletonsHangOnTheirBonesWithTheirOffsetsAndRadii)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    struct Joint
    {
        const char* bone;
        Vector3 offset;
    };
    struct Connection
    {
        // Indices into the joints of the same skeleton, so the order of the joints in the table
        // matters as much as their values.
        unsigned j0, j1;
        float radius;
    };
    struct Skeleton
    {
        const HelperSkeleton* skeleton;
        std::vector<Joint> joints;
        std::vector<Connection> connections;
        const char* name;
    };
    // The swoop skeleton has 12 joints; its arms meet through the connection from joint 2 to joint
    // 5, and a separate chain runs from the head to the hub of slice 8, all with radius 0. The hit
    // skeleton has 13 joints in three separate chains, right arm, left arm and head to lower body,
    // and is thickest at 1.2 between head and upper spine.
    const Skeleton skeletons[] = {
        {boss->swoopSkeleton,
         {{"bjRightClaw", {0.1f, 0.0f, 2.15f}},
          {"bjRightClaw", {-0.7f, 0.0f, 0.1f}},
          {"bjRightBicep", {-0.5f, 0.0f, 0.0f}},
          {"bjLeftClaw", {-0.1f, -0.05f, 1.62f}},
          {"bjLeftClaw", {0.5f, 0.0f, 0.0f}},
          {"bjLeftBicep", {0.5f, 0.2f, -0.3f}},
          {"bjHead", {0.0f, 1.1f, 0.0f}},
          {"bjHead", {0.0f, 0.4f, 0.7f}},
          {"bjSpine5", {0.0f, -0.8f, 0.0f}},
          {"bjSpine2", {0.0f, -0.6f, 0.0f}},
          {"bjLower4", {0.0f, 0.55f, 0.0f}},
          {"bjSlice8hub", {0.0f, 0.3f, 0.0f}}},
         {{0, 1, 0.0f}, {1, 2, 0.0f}, {2, 5, 0.0f}, {3, 4, 0.0f}, {4, 5, 0.0f},
          {6, 7, 0.0f}, {7, 8, 0.0f}, {8, 9, 0.0f}, {9, 10, 0.0f}, {10, 11, 0.0f}},
         "swoop"},
        {boss->hitSkeleton,
         {{"bjRightClaw", {0.3f, 0.0f, 2.15f}},
          {"bjRightClaw", Vector3::ZERO},
          {"bjRightForeArm", Vector3::ZERO},
          {"bjRightBicep", Vector3::ZERO},
          {"bjLeftClaw", {-0.3f, -0.05f, 1.62f}},
          {"bjLeftClaw", Vector3::ZERO},
          {"bjLeftForeArm", Vector3::ZERO},
          {"bjLeftBicep", Vector3::ZERO},
          {"bjHead", {0.0f, 0.8f, 0.0f}},
          {"bjHead", Vector3::ZERO},
          {"bjSpine5", Vector3::ZERO},
          {"bjSpine2", Vector3::ZERO},
          {"bjLower5", Vector3::ZERO}},
         {{0, 1, 0.2f}, {1, 2, 0.5f}, {2, 3, 0.6f}, {4, 5, 0.2f}, {5, 6, 0.45f},
          {6, 7, 0.4f}, {8, 9, 0.9f}, {9, 10, 1.2f}, {10, 11, 1.0f}, {11, 12, 0.8f}},
         "hit"},
    };
    const GrannySkeleton* bones = boss->GetModel()->GetSkeleton();
    for (const Skeleton& expected : skeletons)
    {
        ASSERT_NE(expected.skeleton, nullptr);
        const char* which = expected.name;
        // The joint counts have to agree before the loop below may index into the skeleton.
        ASSERT_EQ(expected.skeleton->GetJointCount(), expected.joints.size()) << which;
        for (unsigned i = 0; i < expected.joints.size(); ++i)
        {
            const HelperSkeleton::Joint& joint = expected.skeleton->GetJoint(i);
            EXPECT_EQ(joint.boneIndex, bones->FindBone(expected.joints[i].bone, -1)) << which << " joint " << i;
            // Two failed lookups would also compare equal, so the index must be a real one as
            // well.
            EXPECT_GE(joint.boneIndex, 0) << which << " joint " << i;
            EXPECT_TRUE(joint.posBoneSpace.Equals(expected.joints[i].offset, 1e-6f)) << which << " joint " << i;
        }
        for (unsigned i = 0; i < expected.connections.size(); ++i)
        {
            const HelperSkeleton::JointConnection& connection = expected.skeleton->GetConnection(i);
            EXPECT_EQ(connection.j0, expected.connections[i].j0) << which << " connection " << i;
            EXPECT_EQ(connection.j1, expected.connections[i].j1) << which << " connection " << i;
            EXPECT_FLOAT_EQ(connection.radius, expected.connections[i].radius) << which << " connection " << i;
            EXPECT_FALSE(connection.collisionBox) << which << " connection " << i << ": switched off at first";
        }
    }
}

// The body and the blades are shown or hidden apart: mesh 0 and meshes 1 to 10.
TEST_F(SummitBossBodyTest, TheBodyAndTheBladesAreShownApart)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    GrannyModel* figure = boss->GetModel();
    // Guards the loop below, which asks for mesh 10.
    ASSERT_GE(figure->GetMeshCount(), B::NUM_BLADES + 1);
    // All four combinations are tried. The two mixed pairs come first because only they would
    // reveal the arguments being swapped; the last pair leaves the whole figure visible.
    for (const auto& [body, blades] : {std::pair{false, true}, std::pair{true, false}, std::pair{false, false},
                                       std::pair{true, true}})
    {
        boss->ChangeMeshVisibility(body, blades);
        EXPECT_EQ(figure->IsMeshVisible(0), body);
        for (int i = 1; i <= B::NUM_BLADES; ++i)
            EXPECT_EQ(figure->IsMeshVisible(i), blades) << i;
    }
}

// Follows the cut of the ring through its damage, its timeout and the states and stages in which
// it is held back. TakeHit after each frame clears the request, so a second cut would show up as a
// new one.
TEST_F(SummitBossBodyTest, TheRingCutsAtMostOnceInOneAndAHalfSecondsScaledByTheFadeAndNeverInTheSmash)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    boss->SetStage(2);
    // It hovers where it is: no strafe takes it away from the player.
    auto* hover = new EnemyIdleSwitchInfo;
    hover->idleTime = 10.0f;
    boss->stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_IDLE, hover);
    // The player goes under the blade's centre but on the ground, so the cut has to be decided
    // without the blade's own height ruling it out.
    const Vector3 blade = BladeAt(boss, 0);
    PlacePlayer(Vector3(blade.x, 0.0f, blade.z));
    // The fade scales the damage: 0.2 at full fade becomes 0.1 here.
    boss->bladesFader.SetFade(0.5f);
    boss->UpdateBlades(DT);
    std::optional<PlayerHitSwitchInfo> hit = TakeHit();
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->hitType, Player::HITTYPE_SUMMITBOSS_BLADES);
    EXPECT_NEAR(hit->damage, 0.2f * 0.5f, 1e-6f);
    // Standing still in the ring: once in 1.5 s.
    int cuts = 1;
    // The frame counts suit a DT of a thirtieth of a second: 44 frames are 1.467 s, just short of
    // the timeout, and the 3 frames further on reach 1.567 s, just past it. The first cut, made
    // before the loop, is the 1 that cuts starts with.
    for (int frame = 0; frame < 44; ++frame)
    {
        BossFrame(boss);
        cuts += TakeHit().has_value() ? 1 : 0;
    }
    EXPECT_EQ(cuts, 1);
    for (int frame = 0; frame < 3; ++frame)
    {
        BossFrame(boss);
        cuts += TakeHit().has_value() ? 1 : 0;
    }
    EXPECT_EQ(cuts, 2);
    // Never while smashing or sweeping, nor in stage 1.
    for (B::BossState state : {B::STATE3_SMASH_MELEE, B::STATE2_SWEEP_ATTACK})
    {
        // The timeout is cleared first, so only the state can be what holds the cut back. The
        // state is written directly to skip whatever entering it would start.
        boss->touchTimeout = 0.0f;
        boss->currentState = state;
        boss->UpdateBlades(0.0f);
        EXPECT_FALSE(TakeHit().has_value()) << state;
    }
    boss->currentState = B::STATE_IDLE;
    // The stage is set directly and not through SetStage, which would also run the work of
    // entering a stage. With the state idle again, the stage alone is left to prevent the cut.
    boss->currentStage = 1;
    boss->UpdateBlades(0.0f);
    EXPECT_FALSE(TakeHit().has_value());
}

// Checks contact with the capsules apart from the two other ways this boss reaches the player, the
// push and the blades, each of which is switched off before the part it would disturb.
TEST_F(SummitBossBodyTest, TouchingItsCapsulesCostsAHundredthEachFrameOnlyInStages3And4)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    // The player against the spine.
    PlacePlayer(Vector3(0.0f, 0.0f, 10.3f));
    boss->SetStage(4);
    // This has to follow SetStage(4), because entering that stage starts the push timer. Set
    // earlier, it would be overwritten and the player would be moved away from the spine.
    boss->movePlayerAwayTimer = 0.0f; // no push: only the touch
    BossFrame(boss);
    std::optional<PlayerHitSwitchInfo> hit;
    // The first touch may take a few tests to register, so up to three are allowed before the
    // check.
    for (int frame = 0; frame < 3 && !hit; ++frame)
    {
        boss->TestCollision(DT);
        hit = TakeHit();
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->hitType, Player::HITTYPE_SUMMITBOSS_BLADES);
    // 0.05 * 0.2 = 0.01 of life for one contact.
    EXPECT_NEAR(hit->damage, 0.05f * 0.2f, 1e-6f);
    // Every frame of contact.
    boss->TestCollision(DT);
    // A hit on the very next test shows that contact has no timeout, unlike the cut of the ring.
    EXPECT_TRUE(TakeHit().has_value());
    // Stage 2 never tests it.
    boss->SetStage(2);
    BossFrame(boss);
    // Throws away whatever the first frame in stage 2 produced. With the blades then blocked for
    // 10 s, a hit in the next frame could only come from the capsules.
    TakeHit();
    boss->touchTimeout = 10.0f; // no cut of the blades either
    BossFrame(boss);
    EXPECT_FALSE(TakeHit().has_value());
}

// Calls only TestCollision, so the boss stays where it is and the push is the only thing that
// moves the player. Entering stage 4 is what starts the push.
TEST_F(SummitBossBodyTest, AfterDeathThePlayerIsPushedAwayThenHitOnceClear)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f), false);
    boss->SetStage(4);
    PlacePlayer(Vector3(0.0f, 0.0f, 8.0f));
    int pushes = 0;
    float pushedAt = -1.0f;
    for (int frame = 0; frame < 120; ++frame)
    {
        boss->TestCollision(DT);
        // Hits of other kinds are taken and dropped here, so they cannot hide the push hit behind
        // them.
        if (std::optional<PlayerHitSwitchInfo> hit = TakeHit(); hit && hit->hitType == Player::HITTYPE_PUSHED)
        {
            ++pushes;
            EXPECT_FLOAT_EQ(hit->damage, 0.0f);
            pushedAt = static_cast<float>(frame + 1) * DT;
        }
    }
    EXPECT_EQ(pushes, 1);
    // 1.5 a second from 2 to 3.5 away.
    EXPECT_NEAR(pushedAt, 1.0f, 2.5f * DT);
    // The distance is measured after all 120 frames, so it also shows that the push stops once the
    // player is clear.
    EXPECT_NEAR((player->GetPosition() - boss->GetPosition()).Length(), 3.5f, 0.1f);
    EXPECT_LT(boss->movePlayerAwayTimer, 0.0f) << "3 s of pushing at most";

    // One standing clear is neither pushed nor hit.
    boss->SetStage(4);
    // Setting the stage again rearmed the timer, so the push is live; at 4 away the player is
    // already beyond 3.5 and must not move at all.
    PlacePlayer(Vector3(0.0f, 0.0f, 6.0f));
    for (int frame = 0; frame < 100; ++frame)
    {
        boss->TestCollision(DT);
        EXPECT_FALSE(TakeHit().has_value());
    }
    EXPECT_FLOAT_EQ(player->GetPosition().z, 6.0f);
}

// Compares one vortex step with the formula for a particle close to the axis, then checks that
// height turns the vortex off and that the emission rate averages out. The ground lies at height
// 0, so the boss's y is its distance above it.
TEST_F(SummitBossBodyTest, TheVortexSwirlsNearTheGroundAndCountsAParticleOnItsAxisAtTheLeastDistance)
{
    ASSERT_NE(SummitBoss::bladesParticles, nullptr);
    FastParticleSystem& snow = *SummitBoss::bladesParticles;
    // Room for the two particles placed by hand and the roughly 200 emitted at the end; a smaller
    // pool would cap the count.
    GivePool(snow, 400);
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 1.0f, 10.0f), false);
    // Two particles by hand: one on the axis, one 0.1 off it, both at the boss's height.
    snow.EmitParticles(2, nullptr);
    ASSERT_EQ(snow.CountLiveParticles(), 2u);
    FastParticle* live[2] = {};
    int found = 0;
    // A slot is in use while its timer is above 0. The first two such slots are the particles just
    // emitted, wherever in the pool they landed.
    for (unsigned i = 0; i < snow.GetNumParticles() && found < 2; ++i)
        if (snow.particles[i].timer > 0.0f)
            live[found++] = &snow.particles[i];
    auto put = [](FastParticle* p, float x, float y, float z)
    {
        p->positionX = x;
        p->positionY = y;
        p->positionZ = z;
    };
    put(live[0], 0.0f, 1.0f, 10.0f);
    put(live[1], 0.1f, 1.0f, 10.0f);
    boss->maxLife = 1.0f;
    const SummitBoss::ParticleSettings& tuning = *SummitBoss::particleSettings;
    // A very short step keeps the turn small, so a single step can be compared closely with the
    // expected angle and radius.
    const float dt = 0.001f;
    boss->UpdateSnowVortex(dt);
    // A particle exactly on the axis has distance 0. Dividing by that would give a NaN, so it has
    // to stay put and remain a number.
    EXPECT_FLOAT_EQ(live[0]->positionX, 0.0f);
    EXPECT_FLOAT_EQ(live[0]->positionZ, 10.0f);
    EXPECT_FALSE(std::isnan(live[0]->positionX));
    // The ground right under the boss: full strength, the turn of 0.2 squared away.
    const float h = 1.0f - 1.0f / tuning.maxGroundDistance;
    const float a = h * dt * tuning.rotSpeedFactor / 0.2f;
    EXPECT_NEAR(std::atan2(live[1]->positionZ - 10.0f, live[1]->positionX), a, 1e-4f);
    // The step also moves the particle outwards, by a share of its radius that grows with the
    // angle turned.
    EXPECT_NEAR(std::hypot(live[1]->positionX, live[1]->positionZ - 10.0f), 0.1f * (1.0f + tuning.centrifugalForce * a),
                1e-5f);
    // Near the axis and just above the ground it is sucked up.
    EXPECT_NEAR(live[1]->positionY, 1.0f + dt * tuning.suckUpFactor, 1e-5f);

    // 50 or more above the ground: nothing is emitted and nothing turns.
    boss->SetPosition(Vector3(0.0f, 50.0f, 10.0f));
    // The particle moves up with the boss, so it is still beside the axis at the boss's height and
    // only the distance to the ground can stop the turn.
    put(live[1], 0.1f, 50.0f, 10.0f);
    const unsigned before = snow.CountLiveParticles();
    // Half a second at 200 a second would emit about 100 particles, so an unchanged count shows
    // that emission has stopped.
    boss->UpdateSnowVortex(0.5f);
    EXPECT_EQ(snow.CountLiveParticles(), before);
    EXPECT_FLOAT_EQ(live[1]->positionX, 0.1f);
    EXPECT_FLOAT_EQ(live[1]->positionZ, 10.0f);
    // Low again: the fractional count of 200 a second emits on average.
    boss->SetPosition(Vector3(0.0f, 0.0f, 10.0f));
    // Each frame asks for a fractional number, 6.67 at a thirtieth of a second, and a draw rounds
    // it to 6 or 7. A fixed seed keeps the total repeatable, and the limits of 195 and 205 leave
    // room for the rounding.
    Random::Seed(3);
    for (int frame = 0; frame < 30; ++frame)
        boss->UpdateSnowVortex(DT);
    const int emitted = static_cast<int>(snow.CountLiveParticles() - before);
    EXPECT_GE(emitted, 195);
    EXPECT_LE(emitted, 205);
}

// The smash's dust waits for the claw's ground hit, then rises there at its
// rate until the emit time is over; the shock wave starts once, raised above
// the hit, and is not placed again.
TEST_F(SummitBossBodyTest, TheSmashGroundHitStartsTheWaveOnceAboveItAndRaisesDustForItsTime)
{
    ASSERT_NE(SummitBoss::smashParticles, nullptr);
    ASSERT_NE(SummitBoss::smashWave, nullptr);
    FastParticleSystem& dust = *SummitBoss::smashParticles;
    GivePool(dust, 200);
    SummitBoss::ParticleSettings& tuning = *SummitBoss::particleSettings;
    // The settings are shared by reference, so the values changed here would be seen by everything
    // that uses them. The copy is written back at the end of the test.
    const SummitBoss::ParticleSettings kept = tuning;
    tuning.smashEmitRate = 6.0f;
    tuning.smashMaxEmitTime = 2.0f;
    tuning.smashWaveYOffset = 0.35f;
    // The wave must be off at the start, or the later check could not tell that the ground hit
    // started it.
    SummitBoss::smashWave->SetActive(false);
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f), false);
    boss->stateMachine->SetState(EnemyStateMachine::STATE_SMASH_MELEE, nullptr);
    // The request only takes effect when the machine updates. After that the smash state exists,
    // and its ground hit can be set by hand.
    boss->stateMachine->Update(0.0f);
    auto* smash = dynamic_cast<EnemySmashMeleeState*>(boss->stateMachine->state);
    ASSERT_NE(smash, nullptr);
    Random::Seed(5);
    for (int frame = 0; frame < 10; ++frame)
        boss->UpdateSmashParticles(DT);
    EXPECT_FALSE(SummitBoss::smashWave->IsActive()) << "no ground hit yet";
    EXPECT_EQ(dust.CountLiveParticles(), 0u);
    EXPECT_FLOAT_EQ(boss->smashHitGroundTime, 0.0f);

    const Vector3 ground(3.0f, 0.2f, 7.0f);
    // Stands in for the claw reaching the ground. The position is away from the boss, so dust or a
    // wave placed at the boss instead of the hit would fail the checks.
    smash->hitGround = true;
    smash->groundHitPosition = ground;
    boss->UpdateSmashParticles(DT);
    EXPECT_TRUE(SummitBoss::smashWave->IsActive());
    EXPECT_TRUE(SummitBoss::smashWave->GetPosition().Equals(ground + Vector3(0.0f, 0.35f, 0.0f), 1e-5f));
    EXPECT_TRUE(dust.GetPosition().Equals(ground, 1e-5f));
    // The time counts from the ground hit: the ten calls before it added nothing, and this first
    // call adds one step.
    EXPECT_FLOAT_EQ(boss->smashHitGroundTime, DT);
    // Started once: moved by hand, it stays where it was put.
    SummitBoss::smashWave->SetPosition(Vector3(-5.0f, 0.0f, 0.0f));
    // With the call above, 90 steps follow the hit, 3 s at a thirtieth of a second and so past the
    // emit time of 2 s. At 6 a second about 12 particles are due; each step asks for 0.2 of one,
    // so the draws spread the total between 9 and 15.
    for (int frame = 1; frame < 90; ++frame)
        boss->UpdateSmashParticles(DT);
    EXPECT_TRUE(SummitBoss::smashWave->GetPosition().Equals(Vector3(-5.0f, 0.0f, 0.0f), 1e-5f));
    const int emitted = static_cast<int>(dust.CountLiveParticles());
    EXPECT_GE(emitted, 9) << "6 a second for 2 s";
    EXPECT_LE(emitted, 15);
    for (int frame = 0; frame < 30; ++frame)
        boss->UpdateSmashParticles(DT);
    EXPECT_EQ(static_cast<int>(dust.CountLiveParticles()), emitted) << "none after the emit time";
    tuning = kept;
}

TEST_F(SummitBossBodyTest, EmittingAFractionRoundsItByADraw)
{
    FastParticleSystem system;
    GivePool(system, 100);
    // A count of 2.3 always emits 2, and one more when the draw falls below 0.3. Draws from 0 to
    // 0.29 give 3; the second call, with draws from 0.31, adds 2 and makes 5. The two ranges leave
    // out the boundary itself.
    SeedForDraw(0.0f, 0.29f);
    SummitBoss::EmitParticles(&system, 2.3f);
    EXPECT_EQ(system.CountLiveParticles(), 3u);
    SeedForDraw(0.31f, 1.0f);
    SummitBoss::EmitParticles(&system, 2.3f);
    EXPECT_EQ(system.CountLiveParticles(), 5u);
    // Neither a count of zero nor a missing system emits anything, so the total stays at 5.
    // Callers need no check of their own for a missing effect.
    SummitBoss::EmitParticles(&system, 0.0f);
    SummitBoss::EmitParticles(nullptr, 4.0f);
    EXPECT_EQ(system.CountLiveParticles(), 5u);
}

TEST_F(SummitBossBodyTest, ParticleSettingsRoundTripTheirFourteenKeys)
{
    SummitBoss::ParticleSettings written;
    // Each of the fourteen values differs from the others, so two fields written or read under
    // each other's keys would not come back equal.
    written.maxNumBladeParticles = 17;
    written.maxGroundDistance = 21.0f;
    written.rotSpeedFactor = 3.0f;
    written.centrifugalForce = 0.5f;
    written.rotMaxYDist = 7.0f;
    written.suckUpFactor = 4.0f;
    written.suckUpMaxDistXZ = 2.0f;
    written.suckUpMinDistY = -1.5f;
    written.suckUpMaxDistY = 2.5f;
    written.windSuckParticlesEmitNumber = 31;
    written.windBlowParticlesEmitNumber = 32;
    written.smashMaxEmitTime = 6.0f;
    written.smashEmitRate = 8.0f;
    written.smashWaveYOffset = 0.3f;
    SerializationTest::StringFile file;
    {
        // The writer lives in its own scope and is finished before its text is read.
        AsciiSerializer writer(&file, true);
        written.Serialize(&writer, "tuning");
    }
    const std::string& text = file.text;
    // Reading back what was just written would also pass with renamed keys. Looking for the key
    // names in the text ties them to the names that stored settings use.
    for (const char* key : {"Max Emit", "Max Ground Dist", "Rotation Speed", "Centrifugal Force",
                            "Max Y-Dist For Rotation", "Suckup Factor", "Suckup Max Dist XZ", "Suckup Min Dist Y",
                            "Suckup Max Dist Y", "Suck Emit Number", "Blow Emit Number",
                            "Max Emit Time After Groundhit", "Emit Rate", "Y Distance To Ground"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    SummitBoss::ParticleSettings read;
    SerializationTest::StringFile source(text);
    AsciiSerializer reader(&source, false);
    read.Serialize(&reader, "tuning");
    EXPECT_EQ(read.maxNumBladeParticles, 17);
    EXPECT_FLOAT_EQ(read.maxGroundDistance, 21.0f);
    EXPECT_FLOAT_EQ(read.rotSpeedFactor, 3.0f);
    EXPECT_FLOAT_EQ(read.centrifugalForce, 0.5f);
    EXPECT_FLOAT_EQ(read.rotMaxYDist, 7.0f);
    EXPECT_FLOAT_EQ(read.suckUpFactor, 4.0f);
    EXPECT_FLOAT_EQ(read.suckUpMaxDistXZ, 2.0f);
    EXPECT_FLOAT_EQ(read.suckUpMinDistY, -1.5f);
    EXPECT_FLOAT_EQ(read.suckUpMaxDistY, 2.5f);
    EXPECT_EQ(read.windSuckParticlesEmitNumber, 31);
    EXPECT_EQ(read.windBlowParticlesEmitNumber, 32);
    EXPECT_FLOAT_EQ(read.smashMaxEmitTime, 6.0f);
    EXPECT_FLOAT_EQ(read.smashEmitRate, 8.0f);
    EXPECT_FLOAT_EQ(read.smashWaveYOffset, 0.3f);
}

TEST_F(SummitBossBodyTest, TheSummitLevelMakesTheSevenSharedEffectsAndLeavingRemovesThem)
{
    // The arena has already made the effects, so they are removed first to count from a cast
    // without them.
    SummitBoss::OnLevelExit();
    bool hadCast = false;
    Cast* particles = ParticlesCast(hadCast);
    ASSERT_NE(particles, nullptr);
    // The cast may hold members of its own, so the counts below are relative to this one.
    const unsigned membersBefore = particles->GetMemberCount();
    const char* names[] = {SummitBoss::SETTINGS_MEMBER,  SummitBoss::BLADES_MEMBER,    SummitBoss::WIND_SUCK_MEMBER,
                           SummitBoss::WIND_BLOW_MEMBER, SummitBoss::SMASH_MEMBER,     SummitBoss::SMASH_WAVE_MEMBER,
                           SummitBoss::LIGHTNING_WAVE_MEMBER};
    // Another level: none of them.
    World::Instance().currentLevelId = 2;
    SummitBoss::OnLevelInit();
    EXPECT_EQ(particles->GetMemberCount(), membersBefore);
    EXPECT_EQ(SummitBoss::particleSettings, nullptr);
    World::Instance().currentLevelId = SUMMIT_LEVEL;
    SummitBoss::OnLevelInit();
    ASSERT_EQ(particles->GetMemberCount(), membersBefore + 7);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_NE(particles->FindMember(names[i], 0), nullptr) << names[i];
    // The new members are appended in the order they are made: the settings first and the
    // lightning wave last, at offset 6.
    EXPECT_EQ(particles->GetMember(membersBefore)->object, SummitBoss::particleSettings);
    EXPECT_EQ(particles->GetMember(membersBefore + 6)->object, SummitBoss::lightningWave);
    // The boss runs its waves: the container does not.
    EXPECT_TRUE(SummitBoss::smashWave->HasStatus(GameElement::STATUS_SKIP_CONTAINER));
    EXPECT_TRUE(SummitBoss::lightningWave->HasStatus(GameElement::STATUS_SKIP_CONTAINER));
    SummitBoss::OnLevelExit();
    EXPECT_EQ(particles->GetMemberCount(), membersBefore);
    EXPECT_EQ(SummitBoss::bladesParticles, nullptr);
    EXPECT_EQ(SummitBoss::lightningWave, nullptr);
    if (!hadCast)
        CastManager::Instance().DestroyCast(String(SummitBoss::PARTICLES_CAST));
    SummitBoss::OnLevelInit(); // as the arena had them
}

// Each of the seven, as it goes, notes which of the seven the cast still
// holds: the waves through the deletion of their element, the particle
// systems through their texture, given up when they are.
class EffectWitnesses : public GameElementDeletionListener
{
public:
    EffectWitnesses(Cast& cast_, std::vector<std::string> names_) : cast(cast_), names(std::move(names_))
    {
        // Listening begins once the members are set, as a notification reads both the cast and the
        // names.
        StartListening();
    }
    ~EffectWitnesses() override { StopListening(); }
    EffectWitnesses(const EffectWitnesses&) = delete;
    EffectWitnesses& operator=(const EffectWitnesses&) = delete;

    void OnGameElementDeleted(GameElement* element) override
    {
        // The shared pointers must still name the wave when its deletion is announced. If they
        // were cleared beforehand, the wave would not be recognised and the record would be one
        // entry short.
        if (element == SummitBoss::smashWave || element == SummitBoss::lightningWave)
            Note(element->GetName());
    }
    void Note(const char* going)
    {
        // Looks up each name in the cast at this moment, so the list shows what was left while the
        // element was going. The names keep the order they were made in.
        std::vector<std::string> held;
        for (const std::string& name : names)
            if (cast.FindMember(name.c_str(), 0) != nullptr)
                held.push_back(name);
        seen.push_back({going != nullptr ? going : "", held});
    }
    // Given to a system: noted when the system lets it go.
    class Texture : public ::Texture
    {
    public:
        Texture(EffectWitnesses& witnesses_, const char* system_)
            : ::Texture("witness", 1, 1), witnesses(witnesses_), system(system_)
        {
        }
        // Runs when the last holder gives the texture up, which marks the end of the system it was
        // given to.
        ~Texture() override { witnesses.Note(system.c_str()); }

    private:
        // A reference, so the witnesses must outlive every texture that notes into them.
        EffectWitnesses& witnesses;
        std::string system;
    };

    struct Seen
    {
        std::string going;
        std::vector<std::string> held;
    };
    Cast& cast;
    std::vector<std::string> names;
    std::vector<Seen> seen;
};

TEST_F(SummitBossBodyTest, LeavingTheSummitLevelRemovesTheSharedEffectsInTheReverseOrderOfTheirMaking)
{
    SummitBoss::OnLevelExit();
    bool hadCast = false;
    Cast* particles = ParticlesCast(hadCast);
    ASSERT_NE(particles, nullptr);
    World::Instance().currentLevelId = SUMMIT_LEVEL;
    SummitBoss::OnLevelInit();
    const unsigned made = particles->GetMemberCount();
    ASSERT_GE(made, 7u);
    // The seven in the order they were made: the last seven members.
    std::vector<std::string> order;
    // The names are copied out while the elements exist, since the comparison happens after they
    // are gone.
    for (unsigned i = made - 7; i < made; ++i)
        order.emplace_back(particles->GetMember(i)->object->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{SummitBoss::SETTINGS_MEMBER, SummitBoss::BLADES_MEMBER,
                                                SummitBoss::WIND_SUCK_MEMBER, SummitBoss::WIND_BLOW_MEMBER,
                                                SummitBoss::SMASH_MEMBER, SummitBoss::SMASH_WAVE_MEMBER,
                                                SummitBoss::LIGHTNING_WAVE_MEMBER}));
    {
        // The inner scope ends the listening before the cast may be destroyed and the effects are
        // made again, so neither adds to the record.
        EffectWitnesses witnesses(*particles, order);
        for (FastParticleSystem* system : {SummitBoss::bladesParticles, SummitBoss::windSuckParticles,
                                           SummitBoss::windBlowParticles, SummitBoss::smashParticles})
            system->texture = new EffectWitnesses::Texture(witnesses, system->GetName());
        SummitBoss::OnLevelExit();
        // The settings go last, after every witness: the cast holds none of the seven.
        witnesses.Note(SummitBoss::SETTINGS_MEMBER);
        ASSERT_EQ(witnesses.seen.size(), 7u);
        for (size_t k = 0; k < 7; ++k)
        {
            // For k = 0 the lightning wave, index 6, goes while the first six are held; for k = 6
            // the settings go and nothing is left. No element appears in its own list, so its cast
            // entry is gone before the element itself.
            const size_t index = 6 - k; // the last made goes first
            EXPECT_EQ(witnesses.seen[k].going, order[index]) << k;
            // As it goes, the cast still holds exactly those made before it.
            EXPECT_EQ(witnesses.seen[k].held, std::vector<std::string>(order.begin(), order.begin() + index))
                << order[index];
        }
    }
    EXPECT_EQ(particles->GetMemberCount(), made - 7);
    if (!hadCast)
        CastManager::Instance().DestroyCast(String(SummitBoss::PARTICLES_CAST));
    SummitBoss::OnLevelInit(); // as the arena had them
}

// Runs the states that would use the wind, smash and lightning effects while all the shared
// pointers are null, in both update and render. Getting through without a crash is the main check.
// The arena's destructor calls OnLevelExit once more, so leaving twice in a row has to work too.
TEST_F(SummitBossBodyTest, OutsideTheSummitLevelTheBossRunsWithoutItsSharedEffects)
{
    SummitBoss::OnLevelExit();
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f));
    boss->SetStage(2);
    for (B::BossState state : {B::STATE2_WINDBLOW_ATTACK, B::STATE3_SMASH_MELEE, B::STATE3_LIGHTNING, B::STATE_IDLE})
    {
        // The state is forced before each frame, since the previous frame may have moved the boss
        // on to another one.
        boss->currentState = state;
        BossFrame(boss);
        boss->DoRender();
    }
    EXPECT_EQ(boss->currentStage, 2u);
}
} // namespace
