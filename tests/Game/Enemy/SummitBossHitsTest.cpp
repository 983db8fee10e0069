// The summit boss's hits by stage, its wounds, aiming and sensing, the safe
// zones it pushes away and gives back, and its script messages.
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "tests/Game/Enemy/SummitArena.h"

#include "Game/Enemy/EnemyStates/EnemySummitAttackStates.h"

#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using M = EnemyStateMachine;
using B = SummitBoss;

// Shared base for the boss's hit tests. A test spawns a boss, often sets its fields to the exact
// state it needs, sends one or more hits through Shoot, then reads back life, counters, overlays
// or the events the recording boss kept. The Shield is a singleton, so its state outlives a boss
// and has to be cleared between tests.
class SummitBossHitsTest : public SummitArena
{
protected:
    // Without this an impact left by one test would still be active in the next, and the stage 1
    // test, which first asserts zero impacts, would fail depending on the test order.
    void TearDown() override { Shield::Instance().Reset(); }
    // Damage is a share of the full life of 1: the default shot takes a vulnerable boss from 1.0
    // to 0.9. The hit point lies 2 above the boss's position, and the type is ranged, which
    // decides whether TYPE_HIT_RANGED or TYPE_HIT_MELEE is sent.
    static void Shoot(SummitBoss* boss, float damage = 0.1f)
    {
        boss->Hit(0.1f, damage, boss->GetPosition() + Vector3(0.0f, 2.0f, 0.0f), GhostEntity::HITTYPE_RANGED, 1.0f,
                  false);
    }
};

TEST_F(SummitBossHitsTest, Stage1OnlyFlashesTheShieldAndOnlyWhileNoImpactShows)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    Shield& shield = Shield::Instance();
    ASSERT_EQ(shield.GetActiveImpacts(), 0);
    Shoot(boss);
    EXPECT_FLOAT_EQ(boss->currentLife, 1.0f);
    EXPECT_EQ(shield.GetActiveImpacts(), 1);
    Shoot(boss);
    // No frame runs between the two shots, so the first impact is still showing and the second
    // shot must neither add to it nor replace it with another count.
    EXPECT_EQ(shield.GetActiveImpacts(), 1) << "one impact at a time";
    // A shot that only meets the shield is not a hit on the boss, so listeners for hits hear
    // nothing.
    EXPECT_EQ(boss->Count(GameEvent::TYPE_GHOSTENTITY_HIT), 0);
}

TEST_F(SummitBossHitsTest, Stage3BeforeThreeWeakSpotsOnlyFlashesThenTakesDamage)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    boss->SetStage(3);
    for (int spot = 0; spot < 3; ++spot)
    {
        // Only one impact shows at a time, so a leftover one would keep the count at 1 and the
        // check below would pass without this round's shot having flashed anything.
        Shield::Instance().Reset();
        Shoot(boss);
        EXPECT_FLOAT_EQ(boss->currentLife, 1.0f) << spot;
        EXPECT_EQ(Shield::Instance().GetActiveImpacts(), 1) << spot;
        boss->OnWeakSpotDeath(boss->weakSpots[spot]);
        const RecordingSummitBoss::SentEvent* dead = boss->Last(GameEvent::TYPE_ENEMY_WEAKSPOT_DEAD);
        ASSERT_NE(dead, nullptr);
        // The event carries how many weak spots are dead so far, 1, 2 and then 3, not the index of
        // the one that died.
        EXPECT_EQ(dead->integer, spot + 1);
    }
    // Sent once, by the third death; from then on the same shot that only flashed the shield costs
    // life.
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_ALL_WEAKSPOTS_DONE), 1);
    Shoot(boss);
    EXPECT_FLOAT_EQ(boss->currentLife, 0.9f);
}

// Once the weak spots are gone a shot at the stuck boss hurts it and makes
// the smash recoil, and starts no wound.
TEST_F(SummitBossHitsTest, AHitOnTheStuckBossRecoilsInsteadOfWounding)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    boss->SetStage(3);
    // All three weak spots must go first, or stage 3 would turn the shots below into shield
    // flashes and no life would be lost.
    for (int spot = 0; spot < 3; ++spot)
        boss->OnWeakSpotDeath(boss->weakSpots[spot]);
    // The boss's own state and the state machine's state are separate, so both are put into the
    // smash by hand.
    boss->currentState = B::STATE3_SMASH_MELEE;
    boss->stateMachine->SetState(M::STATE_SMASH_MELEE, nullptr);
    // An update of zero seconds lets the requested state take over without any time passing in it;
    // the cast below relies on the smash being the current state.
    boss->stateMachine->Update(0.0f);
    auto* smash = dynamic_cast<EnemySmashMeleeState*>(boss->stateMachine->state);
    ASSERT_NE(smash, nullptr);
    for (const bool stuck : {false, true})
    {
        smash->subState = stuck ? EnemySmashMeleeState::SUBSTATE_STUCK : EnemySmashMeleeState::SUBSTATE_ATTACK;
        ASSERT_EQ(boss->IsStuck(), stuck);
        // One second since the last wound is past the 0.2 s pause but under the 4 s after which an
        // arm hit picks the side. A counted hit therefore moves 4 to exactly 5, whichever joints
        // were hit last.
        boss->numHits = 4;
        boss->timeSinceLastHit = 1.0f;
        // Life is compared with its value before this round, because the boss is shared by both
        // rounds and has already lost some in the first.
        const float life = boss->currentLife;
        Shoot(boss);
        EXPECT_LT(boss->currentLife, life) << stuck;
        EXPECT_EQ(smash->subState, stuck ? EnemySmashMeleeState::SUBSTATE_STUCK_ATTACKED
                                         : EnemySmashMeleeState::SUBSTATE_ATTACK);
        EXPECT_EQ(boss->numHits, stuck ? 4u : 5u) << "a wound is counted only when not stuck";
    }
}

// A weak spot's death jolts the camera by 1 at once, dying away over 3 s.
TEST_F(SummitBossHitsTest, AWeakSpotsDeathJoltsTheCameraByOneDyingAwayOverThreeSeconds)
{
    VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
    // The image space is a singleton that another test may have set up already. Remembering who
    // created it decides whether this test may tear it down at the end.
    const bool created = imageSpace.GetParameters() == nullptr;
    if (created)
        imageSpace.Init();
    ImageSpaceParameters& view = *imageSpace.GetParameters();
    // A reference into the live parameters, so the fade started by the weak spot's death shows up
    // here directly.
    Fader& shake = view.local->shakeAdditionalStrength;
    shake.SetFade(0.0f);
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    boss->SetStage(3);
    // The view scales every shake by its strongest (none in a bare view).
    const float kept = view.global->maxShakeStrength;
    // With a strongest shake of 0 the expected values would be 0 as well, and the checks would
    // pass even if no jolt came.
    if (!(kept > 0.0f))
        view.global->maxShakeStrength = 1.0f;
    const float strongest = view.global->maxShakeStrength;
    boss->OnWeakSpotDeath(boss->weakSpots[0]);
    EXPECT_FLOAT_EQ(shake.GetValue(), 1.0f * strongest);
    // The value starts at full strength while the requested value is already 0, which is what
    // makes the jolt fade out by itself.
    EXPECT_FLOAT_EQ(shake.GetRequestedValue(), 0.0f);
    // A copy is advanced so that the shared fader stays as the death left it. After 0.75 s of the
    // 3 s fade a quarter is gone, leaving 0.75 of the strongest.
    Fader copy = shake;
    copy.Update(0.75f);
    EXPECT_NEAR(copy.GetValue(), 0.75f * strongest, 1e-4f);
    // The fader and the strongest shake belong to the shared image space, so both are put back
    // before it is left to other tests.
    shake.SetFade(0.0f);
    view.global->maxShakeStrength = kept;
    if (created)
        imageSpace.Exit();
}

TEST_F(SummitBossHitsTest, AHitSendsItsEventsWithTheSymbolsOfTheLifeBefore)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    boss->SetStage(2);
    // The symbol count is multiplied by the life before the hit, so the first shot reports 4 x 1.0
    // = 4 and the second 4 x 0.75 = 3. Using the life after the hit would give 3 and 2.
    boss->symbolCount = 4;
    Shoot(boss, 0.25f);
    const RecordingSummitBoss::SentEvent* hit = boss->Last(GameEvent::TYPE_ENEMY_HIT);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->integer, 4) << "4 symbols x full life";
    const RecordingSummitBoss::SentEvent* ghost = boss->Last(GameEvent::TYPE_GHOSTENTITY_HIT);
    ASSERT_NE(ghost, nullptr);
    // Unlike the symbols, this event carries the life left after the hit: 1.0 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(ghost->real, 0.75f);
    EXPECT_EQ(boss->Count(GameEvent::TYPE_HIT_RANGED), 1);
    EXPECT_EQ(boss->Count(GameEvent::TYPE_HIT_MELEE), 0);
    Shoot(boss, 0.25f);
    EXPECT_EQ(boss->Last(GameEvent::TYPE_ENEMY_HIT)->integer, 3) << "4 x 0.75, truncated";
    boss->Hit(0.1f, 0.1f, boss->GetPosition(), GhostEntity::HITTYPE_MELEE, 0.0f, false);
    // No frame has run since the last hit, so the timer and the flash still hold their full
    // starting values and can be compared exactly.
    EXPECT_EQ(boss->Count(GameEvent::TYPE_HIT_MELEE), 1);
    // Not sensed for 2.2 s after a hit.
    EXPECT_FLOAT_EQ(boss->cannotBeSensedTimer, 2.2f);
    EXPECT_FLOAT_EQ(boss->hitFlash, 1.0f);
}

TEST_F(SummitBossHitsTest, TheDamageRecordGrowsInTheEnemysHitAndAgainInTheBosssOwn)
{
    const struct
    {
        int stage;
        float record;
    } cases[] = {{2, 0.2f}, {3, 0.2f}, {4, 0.1f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stage);
        // A new boss for each stage starts again at full life and, as asserted below, with an
        // empty record.
        RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
        boss->SetStage(c.stage);
        // Marks the weak spots as done without sending their deaths. Stage 3 needs this to take
        // damage at all.
        boss->currentWeakSpot = SummitBoss::NUM_WEAK_SPOTS;
        ASSERT_FLOAT_EQ(boss->parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN), 0.0f);
        Shoot(boss, 0.1f);
        ASSERT_FLOAT_EQ(boss->currentLife, 0.9f);
        EXPECT_FLOAT_EQ(boss->parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN), c.record);
    }
}

TEST_F(SummitBossHitsTest, HitsCloseTogetherStartOneWoundAndTheArmHitChoosesTheSide)
{
    // The wounds are overlays played on the boss's model, so unlike most tests here this one needs
    // a model and checks for it.
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f));
    boss->SetStage(2);
    BossFrame(boss);
    GrannyModel* body = boss->GetModel();
    ASSERT_NE(body, nullptr);
    AnimationSystem& animations = AnimationSystem::Instance();
    // The left arm hit first: after more than 4 s without a wound it shows "woundedLeft".
    boss->hitJointIndex0 = 5;
    boss->hitJointIndex1 = 6;
    Shoot(boss);
    // Both sides are checked each time, since a wound on the wrong arm would otherwise go
    // unnoticed.
    EXPECT_NE(animations.GetActiveOverlay(body, "woundedLeft"), nullptr);
    EXPECT_EQ(animations.GetActiveOverlay(body, "woundedRight"), nullptr);
    // 0.1 s later: no second wound.
    for (int i = 0; i < 3; ++i)
        BossFrame(boss);
    Shoot(boss);
    EXPECT_EQ(animations.GetActiveOverlay(body, "woundedRight"), nullptr);
    // Over 4 s later a right-arm hit shows "woundedRight".
    for (int i = 0; i < 130; ++i)
        BossFrame(boss);
    EXPECT_FALSE(boss->AreOverlaysPlaying());
    boss->hitJointIndex0 = 2;
    boss->hitJointIndex1 = 3;
    Shoot(boss);
    EXPECT_NE(animations.GetActiveOverlay(body, "woundedRight"), nullptr);
    EXPECT_TRUE(boss->AreOverlaysPlaying());
    boss->StopOverlays();
    EXPECT_FALSE(boss->AreOverlaysPlaying());
}

// Which wound a hit starts: the count's lowest bit, set to the arm's side
// (joints to 3 the right, to 7 the left, either joint) after more than 4 s
// without a wound; none within 0.2 s of the last or with both slots busy.
TEST_F(SummitBossHitsTest, AWoundFollowsTheCountTheArmSideAfterFourSecondsAndAFreeSlot)
{
    // One row holds the state before a single shot and the state expected after it. A negative
    // slot is free; a positive one is still counting down and busy.
    struct Case
    {
        unsigned hitsBefore;
        int joint0;
        int joint1;
        float sinceLast;
        float slot0;
        float slot1;
        const char* wound; // none when null
        unsigned hitsAfter;
        float slot0After;
        float slot1After;
    };
    // An odd count afterwards goes with the right wound and an even one with the left. Without an
    // arm hit the count goes up by one: 0 becomes 1, right, and 1 becomes 2, left. With an arm hit
    // after more than 4 s the side decides instead: joint 3 leaves a count of 1 at 1, and joint 4
    // leaves 0 at 0. A shot that starts no wound still raises the count.
    const Case cases[] = {
        {0, 3, 9, 4.1f, -1.0f, -1.0f, "woundedRight", 1, 0.5f, -1.0f},
        {1, 9, 3, 4.1f, -1.0f, -1.0f, "woundedRight", 1, 0.5f, -1.0f},
        {0, 4, 9, 4.1f, -1.0f, -1.0f, "woundedLeft", 0, 0.5f, -1.0f},
        {0, 9, 7, 4.1f, -1.0f, -1.0f, "woundedLeft", 0, 0.5f, -1.0f},
        {0, 8, 9, 4.1f, -1.0f, -1.0f, "woundedRight", 1, 0.5f, -1.0f},
        {1, 8, 9, 4.1f, -1.0f, -1.0f, "woundedLeft", 2, 0.5f, -1.0f},
        {1, 3, 9, 3.9f, -1.0f, -1.0f, "woundedLeft", 2, 0.5f, -1.0f},
        {1, 3, 9, 4.0f, -1.0f, -1.0f, "woundedLeft", 2, 0.5f, -1.0f}, // 4 s is not more than 4
        {0, 8, 9, 0.2f, -1.0f, -1.0f, nullptr, 1, -1.0f, -1.0f},      // nor 0.2 s more than 0.2
        {0, 8, 9, 0.25f, 0.3f, -1.0f, "woundedRight", 1, 0.3f, 0.5f},
        {0, 8, 9, 0.15f, -1.0f, -1.0f, nullptr, 1, -1.0f, -1.0f},
        {0, 8, 9, 3.0f, 0.3f, 0.2f, nullptr, 1, 0.3f, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hitsBefore << " joints " << c.joint0 << "," << c.joint1 << " after "
                                        << c.sinceLast);
        RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f));
        boss->SetStage(2);
        BossFrame(boss);
        GrannyModel* body = boss->GetModel();
        ASSERT_NE(body, nullptr);
        // Written after the frame above, with no further frame before the checks, so any
        // difference found comes from the shot alone.
        boss->numHits = c.hitsBefore;
        boss->hitJointIndex0 = c.joint0;
        boss->hitJointIndex1 = c.joint1;
        boss->timeSinceLastHit = c.sinceLast;
        boss->ignoreHitsTimer[0] = c.slot0;
        boss->ignoreHitsTimer[1] = c.slot1;
        Shoot(boss);
        AnimationSystem& animations = AnimationSystem::Instance();
        // Looking for both names proves that exactly the expected wound plays, or neither. The
        // null test comes first because a std::string must not be built from a null pointer.
        for (const char* name : {"woundedLeft", "woundedRight"})
            EXPECT_EQ(animations.GetActiveOverlay(body, name) != nullptr,
                      c.wound != nullptr && std::string(c.wound) == name)
                << name;
        EXPECT_EQ(boss->numHits, c.hitsAfter);
        // A wound puts 0.5 into the first free slot: with slot 0 busy at 0.3 it goes into slot 1
        // and slot 0 keeps its 0.3. A shot that starts no wound leaves both alone.
        EXPECT_FLOAT_EQ(boss->ignoreHitsTimer[0], c.slot0After);
        EXPECT_FLOAT_EQ(boss->ignoreHitsTimer[1], c.slot1After);
        // Despite its name this measures the time since the last wound: a hit that starts none
        // leaves it running, so steady fire cannot hold off the next wound for ever.
        EXPECT_FLOAT_EQ(boss->timeSinceLastHit, c.wound != nullptr ? 0.0f : c.sinceLast);
    }
}

// The boss stops both wounds at every reset, mostly with neither playing:
// only one that plays is stopped and removed, and nothing is reported.
TEST_F(SummitBossHitsTest, StoppingTheWoundsTouchesOnlyOneThatPlaysAndReportsNothing)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f));
    boss->SetStage(2);
    BossFrame(boss);
    GrannyModel* body = boss->GetModel();
    ASSERT_NE(body, nullptr);
    AnimationSystem& animations = AnimationSystem::Instance();
    // Opened before the reset so that it covers both cases: stopping with neither wound playing,
    // and later with only the left one.
    ScopedReportCapture reports;
    boss->Reset();
    // Set again after the reset, since in stage 1 the shot would only flash the shield and start
    // no wound.
    boss->SetStage(2);
    boss->hitJointIndex0 = 5;
    boss->hitJointIndex1 = 6;
    Shoot(boss);
    ASSERT_NE(animations.GetActiveOverlay(body, "woundedLeft"), nullptr);
    ASSERT_EQ(animations.GetActiveOverlay(body, "woundedRight"), nullptr);
    boss->StopOverlays();
    EXPECT_EQ(animations.GetActiveOverlay(body, "woundedLeft"), nullptr);
    EXPECT_FALSE(boss->AreOverlaysPlaying());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(reports.Texts(ReportLevel::Error).empty()) << reports.Texts(ReportLevel::Error).front();
}

TEST_F(SummitBossHitsTest, ItCanBeSensedOnlyDuringTheSmash)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    boss->SetStage(3);
    const Ray ray(Vector3(0.0f, 4.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), 50.0f, false);
    boss->currentState = B::STATE3_WAIT;
    EXPECT_FALSE(boss->CanBeSensed(ray));
    // The state now allows sensing, which leaves the running timer as the reason for the refusal.
    boss->currentState = B::STATE3_SMASH_MELEE;
    boss->cannotBeSensedTimer = 1.0f;
    EXPECT_FALSE(boss->CanBeSensed(ray)) << "just hit";
}

TEST_F(SummitBossHitsTest, AimingMeetsTheBoundingSphereWhileInvulnerableAndTheCapsulesOtherwise)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    BossFrame(boss);
    const Sphere sphere = boss->GetVisualBoundingSphere();
    EXPECT_FLOAT_EQ(sphere.radius, boss->GetBoundingSphere().radius * 0.4f);
    // Starts 20 in front of the centre along z, so the first point met is the near side of the
    // sphere, at the centre's z minus the radius.
    const Vector3 from = sphere.position - Vector3(0.0f, 0.0f, 20.0f);
    Vector3 hit;
    ASSERT_TRUE(boss->SegmentIntersectsEntity(from, sphere.position, &hit)) << "stage 1";
    EXPECT_NEAR(hit.z, sphere.position.z - sphere.radius, 1e-3f);
    // The segment ends a hundredth of the radius before the surface, so it must miss. This also
    // shows that the hit point may be left out by passing null.
    EXPECT_FALSE(boss->SegmentIntersectsEntity(from, from + Vector3(0.0f, 0.0f, 20.0f - 1.01f * sphere.radius), nullptr))
        << "too short";
    boss->SetStage(2);
    BossFrame(boss);
    // Through the head capsule: joints 8 and 9 of the hit skeleton.
    const Vector3 head = boss->hitSkeleton->GetJoint(9).posWorldSpace;
    ASSERT_TRUE(boss->SegmentIntersectsEntity(head - Vector3(0.0f, 0.0f, 10.0f), head, &hit));
    EXPECT_GE(boss->hitJointIndex0, 6u);
    // A capsule spans two joints, so a hit names two different ones. The wound code reads both to
    // find the arm.
    EXPECT_NE(boss->hitJointIndex0, boss->hitJointIndex1);
}

TEST_F(SummitBossHitsTest, AZonePushedOffThePlayerWithdrawsItsProtectionAtOnce)
{
    // Each zone lies on its own axis at distance 10 from the boss at the origin, so a push outward
    // by a size of 2 changes one coordinate only, from 10 to 12.
    AddZones({Vector3(10.0f, 0.0f, 0.0f), Vector3(-10.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 10.0f)});
    // Half a unit nearer the boss than the zone's centre, so the push outward leaves the player
    // behind.
    PlacePlayer(Vector3(0.0f, 0.0f, 9.5f));
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 0.0f), false);
    WindBlowSafeZone* shelter = zones[2].get();
    ScriptParameter who;
    who.SetGameElement(player);
    // The enter event is sent by hand with the player as its parameter. No leave event is sent in
    // this test, so the loss of protection below can come only from the move.
    shelter->OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER, who));
    ASSERT_TRUE(player->IsProtectedFromWind());
    // Each zone is pushed away from the boss by its own size.
    boss->AdjustSafeZonePositions();
    EXPECT_EQ(zones[0]->GetPosition(), Vector3(12.0f, 0.0f, 0.0f));
    EXPECT_EQ(zones[1]->GetPosition(), Vector3(-12.0f, 0.0f, 0.0f));
    EXPECT_EQ(shelter->GetPosition(), Vector3(0.0f, 0.0f, 12.0f));
    EXPECT_FALSE(player->IsProtectedFromWind()) << "the leave came with the move";
    EXPECT_FALSE(shelter->hasPlayerEntered);
    // The zone returns to where it was placed, not merely back by the last push.
    boss->ResetSafeZonePositions();
    EXPECT_EQ(shelter->GetPosition(), Vector3(0.0f, 0.0f, 10.0f));
}

TEST_F(SummitBossHitsTest, ResetZonesLeaveNoProtectionAndTheZoneGivesNoneUntilReentered)
{
    AddZones({Vector3(10.0f, 0.0f, 0.0f), Vector3(-10.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 10.0f)});
    PlacePlayer(Vector3(0.0f, 0.0f, 10.0f));
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 30.0f), false);
    WindBlowSafeZone* shelter = zones[2].get();
    ScriptParameter who;
    who.SetGameElement(player);
    shelter->OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER, who));
    // The counter now holds one unit from the zone and one from here. The reset must bring it to
    // 0, not to 1, so it clears the protection as a whole.
    player->EnterWindProtection(); // a unit from elsewhere too
    boss->ResetSafeZonePositions();
    EXPECT_EQ(player->windProtectionCounter, 0u);
    // The player has not left the zone, so it still counts as entered and an inside event does not
    // grant protection again.
    shelter->OnEvent(GameEvent(GameEvent::TYPE_TRIGGERINSIDE, who));
    EXPECT_EQ(player->windProtectionCounter, 0u) << "still counted as entered";
    // The leave must not take a unit from a counter already at 0; if it did, the enter that
    // follows would not end at exactly 1.
    shelter->OnEvent(GameEvent(GameEvent::TYPE_TRIGGERLEAVE, who));
    shelter->OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER, who));
    EXPECT_EQ(player->windProtectionCounter, 1u);
}

TEST_F(SummitBossHitsTest, AZoneThatIsNoTriggerShapeIsMovedWithAWarning)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 0.0f), false);
    GameElement* marker = AddRechargePoint("Spot 1", Vector3(5.0f, 0.0f, 0.0f));
    // Safe spots are held by name, so any element with that name is found, here a recharge point
    // instead of a zone.
    boss->safeSpots[0] = String("Spot 1");
    ScopedReportCapture reports;
    boss->SetSafeZonePos(0, Vector3(7.0f, 0.0f, 0.0f));
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "SafeZone is no triggershape\n"));
    // The warning does not stop the move: the element still gets the new position.
    EXPECT_EQ(marker->GetPosition(), Vector3(7.0f, 0.0f, 0.0f));
}

TEST_F(SummitBossHitsTest, ScriptMessagesSetTheStageScreamOrAreReported)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    // Spaces before the command, a line break after it and the case of its letters do not matter;
    // the later messages vary these with a tab, capitals and a trailing space.
    boss->OnScriptMessage(String("  SetStage 3\n"));
    EXPECT_EQ(boss->currentStage, 3u);
    {
        ScopedReportCapture reports;
        boss->OnScriptMessage(String("scream"));
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Command 'Scream' only allowed during 1st stage\n"));
        // In stage 3 the refused scream must leave the state as it was, not just report the error.
        EXPECT_EQ(boss->currentState, B::STATE_IDLE);
    }
    {
        ScopedReportCapture reports;
        boss->OnScriptMessage(String("setstage x"));
        const std::vector<std::string> errors = reports.Texts(ReportLevel::Error);
        // A known command with a bad parameter gives three errors in this order: the parameter,
        // the whole message, then the list of valid commands. The stage stays at 3.
        ASSERT_EQ(errors.size(), 3u);
        EXPECT_EQ(errors[0], "Invalid parameter at command: 'setstage x'\n");
        EXPECT_EQ(errors[1], "Invalid script message for summit boss: setstage x\n");
        EXPECT_EQ(errors[2], "Valid commands:\nSetStage {1-3}\nScream\n");
        EXPECT_EQ(boss->currentStage, 3u);
    }
    {
        ScopedReportCapture reports;
        boss->OnScriptMessage(String("fly away"));
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Invalid script message for summit boss: fly away\n"));
        // An unknown command is rejected as a whole, so no complaint about a parameter may appear
        // at any level.
        EXPECT_FALSE(reports.Contains("Invalid parameter"));
    }
    boss->OnScriptMessage(String("\tSETSTAGE 1"));
    EXPECT_EQ(boss->currentStage, 1u);
    // Drops any state request made so far, so that the one found below can only come from the
    // scream.
    ForgetRequest(boss);
    boss->OnScriptMessage(String("Scream "));
    EXPECT_EQ(boss->currentState, B::STATE1_SCREAM);
    ASSERT_TRUE(Requested(boss, M::STATE_ANIMATION));
    const auto* scream = RequestInfo<EnemyAnimationSwitchInfo>(boss);
    ASSERT_NE(scream, nullptr);
    EXPECT_EQ(scream->animation, EnemyAnimationController::ANIM_TRIUMPH);
    // After the scream the boss idles a second.
    EXPECT_EQ(Decide(boss), M::STATE_IDLE);
    EXPECT_EQ(boss->currentState, B::STATE_IDLE);
}

TEST_F(SummitBossHitsTest, CannotBeAimedAtWhileRippingUnlessFiring)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    // Calls the base class's version directly, past the boss's override, to get the answer the
    // boss should give when neither aiming nor ripping interferes.
    const bool plain = boss->Enemy::CanBeHit();
    // If the base said no, the boss's refusals below would prove nothing.
    ASSERT_TRUE(plain);
    EXPECT_EQ(boss->CanBeHit(), plain);
    // The aim events alone are enough to refuse; no button is pressed yet.
    player->parameters.SetValue(PlayerParameters::PARAM_AIM_GAME_EVENTS_ENABLED, true);
    EXPECT_FALSE(boss->CanBeHit());
    // Firing wins over the aim events.
    mapper.values[PlayerBaseState::ACTION_FIRE] = 1.0f;
    EXPECT_EQ(boss->CanBeHit(), plain);
    player->parameters.SetValue(PlayerParameters::PARAM_AIM_GAME_EVENTS_ENABLED, false);
    mapper.values[PlayerBaseState::ACTION_FIRE] = 0.0f;
    EXPECT_EQ(boss->CanBeHit(), plain);
    // Ripping (106) without firing (92): not aimed at.
    mapper.values[PlayerBaseState::ACTION_RIP] = 1.0f;
    EXPECT_FALSE(boss->CanBeHit());
    // With both buttons down firing wins again, just as it did over the aim events.
    mapper.values[PlayerBaseState::ACTION_FIRE] = 1.0f;
    EXPECT_EQ(boss->CanBeHit(), plain);
    mapper.values[PlayerBaseState::ACTION_RIP] = 0.0f;
    mapper.values[PlayerBaseState::ACTION_FIRE] = 0.0f;
}
} // namespace
