// The volley fired from the crouch: the shoot state's start rule and
// preparation stretch, no turn towards the target, the control that ends
// once no shot is in flight, and the after-attack decision as a shot.
#include "Game/Enemy/EnemyStates/EnemyShootCrouchedState.h"

#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/Farmer.h"
#include "Game/Enemy/Monk.h"
#include "Game/Enemy/ShadowBossRangedWeapon.h"
#include "tests/Game/Enemy/EnemyArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace ShootCrouchedStateTests
{
using M = EnemyStateMachine;

// An enemy that fires the seven-shot volley and keeps its after-attack decisions.
class VolleyMonk : public Monk
{
public:
    // The monk owns the weapon and the weapon is given a pointer back to the monk. GetRangedWeapon
    // only lends it out, so that pointer must not outlive the monk.
    VolleyMonk() : volley(std::make_unique<ShadowBossRangedWeapon>(this, nullptr)) {}
    EnemyRangedWeapon* GetRangedWeapon() override { return volley.get(); }
    bool CheckAfterAttackAction(State state, bool success) override
    {
        afterAttack.push_back(state);
        return Monk::CheckAfterAttackAction(state, success);
    }
    // The request is noted before Monk handles it, so it counts even if Monk turns it down.
    bool RequestAnimation(AnimationId id, bool force) override
    {
        animations.emplace_back(id, force);
        return Monk::RequestAnimation(id, force);
    }
    std::unique_ptr<ShadowBossRangedWeapon> volley;
    std::vector<State> afterAttack;
    std::vector<std::pair<AnimationId, bool>> animations; // with the force flag
};

class ShootCrouchedTest : public EnemyArena
{
protected:
    // A volley enemy at the distance in front of the player along +z, seen long enough.
    VolleyMonk* CrouchedAt(float distance)
    {
        VolleyMonk* monk = Spawn<VolleyMonk>(Vector3(0.0f, 0.0f, -distance));
        monk->stateMachine->CreateState(M::STATE_SHOOT_CROUCHED, monk);
        // More than the half second of sight that a start needs, so callers need not build it up
        // first.
        Crouched(monk).visibleTimer = 1.0f;
        // Replaces the whole list, so enemies spawned earlier in the same test no longer count as
        // active. A test that wants others beside this one must set the list again after this
        // call.
        EnemyManager::Instance().activeEnemies = {monk};
        return monk;
    }
    static EnemyShootCrouchedState& Crouched(Enemy* enemy)
    {
        return *static_cast<EnemyShootCrouchedState*>(
            enemy->stateMachine->GetStateImplementation(M::STATE_SHOOT_CROUCHED));
    }
    // Seconds until the crouched shot leaves its preparation.
    float PrepareTime(Enemy* enemy)
    {
        // Enters the state with a zero-length frame, then counts full frames until the preparation
        // is left. The result is a whole multiple of DT, and the cap of 300 frames keeps a state
        // that never moves on from hanging the test.
        enemy->stateMachine->SetState(M::STATE_SHOOT_CROUCHED, nullptr);
        Frame(enemy, 0.0f);
        int frames = 0;
        while (Crouched(enemy).subState == EnemyShootState::SUBSTATE_PREPARE && frames < 300)
        {
            Frame(enemy);
            ++frames;
        }
        return static_cast<float>(frames) * DT;
    }
};

TEST_F(ShootCrouchedTest, ItStartsOnlyBetweenFourAndTwentyMetresAfterHalfASecondOfSight)
{
    struct Case
    {
        float distance;
        float seen;
        bool starts;
    };
    // The first two rows stand at 8 m and straddle the half second of sight. The other four have a
    // full second of it and straddle the 4 m and 20 m limits.
    const Case cases[] = {
        {8.0f, 0.4f, false}, {8.0f, 0.6f, true},  {3.9f, 1.0f, false},
        {4.1f, 1.0f, true},  {19.9f, 1.0f, true}, {20.1f, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        VolleyMonk* monk = CrouchedAt(c.distance);
        EnemyShootCrouchedState& crouched = Crouched(monk);
        // Takes back the second of sight given by CrouchedAt, so the timer holds just what the
        // single update below adds.
        crouched.visibleTimer = 0.0f;
        monk->stateMachine->UpdateCheckStartCondition(c.seen);
        EXPECT_EQ(crouched.CheckCanStart(), c.starts) << c.distance << " m, seen " << c.seen << " s";
    }
    VolleyMonk* blind = CrouchedAt(8.0f);
    blind->playerVisible = false;
    // The timer still holds a full second here, enough to start at 8 m. One frame without sight
    // has to be enough to refuse.
    blind->stateMachine->UpdateCheckStartCondition(DT);
    EXPECT_FALSE(Crouched(blind).CheckCanStart()) << "sight was broken";
    VolleyMonk* off = CrouchedAt(8.0f);
    Crouched(off).SetEnabled(false);
    EXPECT_FALSE(Crouched(off).CheckCanStart());

    Farmer* unarmed = Spawn<Farmer>(Vector3(0.0f, 0.0f, -8.0f));
    // The farmer does not come from CrouchedAt, so its state is created and its sight timer filled
    // by hand. The missing weapon is then what refuses the start.
    unarmed->stateMachine->CreateState(M::STATE_SHOOT_CROUCHED, unarmed);
    Crouched(unarmed).visibleTimer = 1.0f;
    EXPECT_FALSE(Crouched(unarmed).CheckCanStart()) << "no ranged weapon";
}

TEST_F(ShootCrouchedTest, WhileAnotherEnemyAttacksOneDrawInTenLetsItStart)
{
    VolleyMonk* monk = CrouchedAt(8.0f);
    Monk* other = Spawn<Monk>(Vector3(12.0f, 0.0f, 12.0f));
    EnemyManager::Instance().activeEnemies = {monk, other};
    // Only the other enemy's next state is set, not its current one: an attack about to begin
    // already counts as attacking.
    other->stateMachine->nextState = M::STATE_MELEE;
    // The two draws lie around 0.05 and 0.5, on either side of the one-in-ten limit. The generator
    // is seeded again before each check so that an earlier check cannot shift the draw.
    SeedForDraw(0.04f, 0.06f);
    EXPECT_TRUE(Crouched(monk).CheckCanStart());
    SeedForDraw(0.45f, 0.55f);
    EXPECT_FALSE(Crouched(monk).CheckCanStart());
    other->stateMachine->nextState = M::STATE_IDLE;
    // The same draw that was refused a moment ago now passes, so chance plays a part only while
    // someone else attacks.
    SeedForDraw(0.45f, 0.55f);
    EXPECT_TRUE(Crouched(monk).CheckCanStart()) << "nobody else attacking";
}

TEST_F(ShootCrouchedTest, ThePreparationLastsOneTwoOrThreeSecondsByTheActiveEnemies)
{
    struct Case
    {
        int others;
        float seconds;
    };
    // One second for the shooter alone and one more for each other active enemy, up to three: the
    // row with three others expects the same 3 s as the row with two.
    for (const Case c : {Case{0, 1.0f}, Case{1, 2.0f}, Case{2, 3.0f}, Case{3, 3.0f}})
    {
        VolleyMonk* monk = CrouchedAt(8.0f);
        std::vector<Enemy*> active{monk};
        for (int i = 0; i < c.others; ++i)
            active.push_back(Spawn<Monk>(Vector3(12.0f + 2.0f * static_cast<float>(i), 0.0f, 12.0f)));
        // Set after CrouchedAt, which left only the shooter in the list. The tolerance of one and
        // a half frames below allows for time being counted in whole frames.
        EnemyManager::Instance().activeEnemies = active;
        EXPECT_NEAR(PrepareTime(monk), c.seconds, 1.5f * DT) << c.others << " others";
        monk->stateMachine->Reset();
    }
}

TEST_F(ShootCrouchedTest, TheVolleyLeavesWithoutATurnAndTheShotEndsOnceNoShotFlies)
{
    VolleyMonk* monk = CrouchedAt(10.0f);
    // The player off to the side: an enemy that turned would face him.
    PlacePlayer(Vector3(6.0f, 0.0f, -2.0f));
    const Quaternion facing = monk->GetRotation();
    monk->stateMachine->SetState(M::STATE_SHOOT_CROUCHED, nullptr);
    Frame(monk, 0.0f);
    EXPECT_EQ(monk->volley->state, EnemyRangedWeapon::WEAPON_PREPARING);
    float seconds = 0.0f;
    // The five-second limit only ends the loop; the assertion after it tells a launch from a
    // timeout.
    while (monk->volley->state != EnemyRangedWeapon::WEAPON_LAUNCHED && seconds < 5.0f)
    {
        Frame(monk);
        seconds += DT;
    }
    ASSERT_EQ(monk->volley->state, EnemyRangedWeapon::WEAPON_LAUNCHED);
    EXPECT_NEAR(seconds, 1.0f, 1.5f * DT);
    // The crouched launch animation, not the standing one, and not forced.
    using A = EnemyAnimationController;
    // Counts requests by animation and force flag together, so a forced and an unforced request
    // for the same animation are told apart.
    const auto asked = [monk](A::AnimationId id, bool force) {
        return std::count(monk->animations.begin(), monk->animations.end(), std::make_pair(id, force));
    };
    EXPECT_EQ(asked(A::ANIM_SHOOT_CROUCHED_LAUNCH, false), 1);
    EXPECT_EQ(asked(A::ANIM_SHOOT_CROUCHED_LAUNCH, true), 0);
    EXPECT_EQ(asked(A::ANIM_SHOOT_LAUNCH, false) + asked(A::ANIM_SHOOT_LAUNCH, true), 0);
    // The player has not moved since before the state was entered, so this shows that the volley
    // aims at him even though the body does not turn.
    EXPECT_TRUE(monk->volley->targetPosition.Equals(Vector3(6.0f, 0.0f, -2.0f), 1e-5f));
    // The player walks off the aim: the control waits for the volley, not for a meeting.
    PlacePlayer(Vector3(-15.0f, 0.0f, 15.0f));
    // The clock runs on from the start of the state, so both the 30 s limit here and the 12 s
    // bound below include the preparation.
    while (monk->stateMachine->currentState == M::STATE_SHOOT_CROUCHED && seconds < 30.0f)
    {
        Frame(monk);
        seconds += DT;
        // Looked at after each frame: as long as the weapon still counts as launched, the state
        // must not have left its control step.
        if (monk->volley->state == EnemyRangedWeapon::WEAPON_LAUNCHED)
        {
            EXPECT_EQ(Crouched(monk).subState, EnemyShootState::SUBSTATE_CONTROL) << seconds;
        }
    }
    EXPECT_NE(monk->stateMachine->currentState, M::STATE_SHOOT_CROUCHED);
    EXPECT_LT(seconds, 12.0f) << "prepare 1 s, the volley, the hit sub-state 1 s";
    ASSERT_FALSE(monk->afterAttack.empty());
    // The decision is given STATE_SHOOT and not the crouched state's own id, so whatever handles
    // it sees the same value as for a standing shot.
    EXPECT_EQ(monk->afterAttack[0], M::STATE_SHOOT) << "reported as a shot";
    EXPECT_TRUE(monk->GetRotation() == facing) << "it never turned";
}

TEST_F(ShootCrouchedTest, LeavingWhilePreparingTakesTheVolleyBack)
{
    VolleyMonk* monk = CrouchedAt(8.0f);
    monk->stateMachine->SetState(M::STATE_SHOOT_CROUCHED, nullptr);
    // Ten frames are well short of the one-second preparation, so the state is left before
    // anything has been launched.
    Frames(monk, 10);
    ASSERT_EQ(monk->volley->state, EnemyRangedWeapon::WEAPON_PREPARING);
    EXPECT_NE(Crouched(monk).emitter, nullptr);
    monk->stateMachine->SetState(M::STATE_HOLD_DISTANCE, nullptr);
    // SetState only asks for the change; this frame carries it out, and with it the leaving of the
    // crouched state that puts the weapon back to idle and drops the emitter.
    Frame(monk);
    EXPECT_EQ(monk->volley->state, EnemyRangedWeapon::WEAPON_IDLE);
    for (const EnemyRangedWeapon::Shot& shot : monk->volley->shots)
        EXPECT_FALSE(shot.active);
    EXPECT_EQ(Crouched(monk).emitter, nullptr);
    EXPECT_STREQ(Crouched(monk).GetStateName(), "EnemyShootCrouchedState");
}

} // namespace ShootCrouchedStateTests
