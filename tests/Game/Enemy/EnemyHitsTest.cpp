// An enemy hit, stunned, grabbed or killed: the state it asks for with which
// record, the events its scripts hear, and the fade requests.
#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/CastManager.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/Enemy/EnemyWorldFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace
{

using EnemyWorld::EnemyWorldTest;

// Keeps the events its scripts would hear.
class ListeningEnemy : public Enemy
{
public:
    using Enemy::Enemy;
    // Notes the event before passing it on, so the list keeps the order of arrival even if the
    // enemy raises further events while handling this one.
    void OnEvent(const GameEvent& event) override
    {
        heard.emplace_back(event.type, event.parameter);
        Enemy::OnEvent(event);
    }
    std::vector<std::pair<GameEvent::Type, ScriptParameter>> heard;
};

// Builds enemies that listen, and reads what they ask of their state machine. Most tests stop at
// the request: the machine is not updated, so the wanted state and its record are still waiting to
// be looked at.
class EnemyHitsTest : public EnemyWorldTest
{
protected:
    // The enemy stands 4 along z from a player at the origin, so "away from the player" is +z. It
    // starts fully faded in, with full life of 2 and 3 symbols, and the numbers expected in the
    // tests follow from these values.
    ListeningEnemy* MakeEnemy(EnemySettings::EnemyType type = EnemySettings::ENEMY_FARMER1)
    {
        listening.push_back(std::make_unique<ListeningEnemy>(type));
        ListeningEnemy* enemy = listening.back().get();
        enemy->SetPosition(Vector3(0, 0, 4));
        enemy->SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
        enemy->fader.SetFade(1.0f);
        enemy->maxLife = 2.0f;
        enemy->currentLife = 2.0f;
        enemy->symbolCount = 3;
        player->SetPosition(Vector3(0, 0, 0));
        return enemy;
    }
    // Gives the state asked for, not the running one. With no request it still names the state the
    // enemy was in, which is how the tests recognise a refusal.
    static EnemyStateMachine::State Pending(const Enemy* enemy) { return enemy->stateMachine->nextState; }
    // Null both when no record was handed over and when it is of another type, so tests check the
    // result before reading it.
    template <class T> static const T* PendingInfo(const Enemy* enemy)
    {
        return dynamic_cast<const T*>(enemy->stateMachine->nextSwitchInfo);
    }
    // Destroys the enemies while the player and the rest of the base fixture's world still exist.
    ~EnemyHitsTest() override { listening.clear(); }

    std::vector<std::unique_ptr<ListeningEnemy>> listening;
};

// A hit that leaves the enemy alive reports first the symbols and then the life, and afterwards
// asks for the hit state with a record that depends on the type of hit. Melee and ranged hits send
// one more event and turn the enemy to the player; the other two types make it teleport after a
// stun instead.
TEST_F(EnemyHitsTest, AHitReportsSymbolsAndLifeAndAsksForTheHitState)
{
    struct Case
    {
        GhostEntity::GhostEntityHitType type;
        EnemyHitType hitType;
        GameEvent::Type last;
    };
    // In the last two rows the expected last event is the life report itself, because those types
    // send none of their own.
    const Case cases[] = {
        {GhostEntity::HITTYPE_MELEE, HIT_TYPE_ONHIT_MELEE, GameEvent::TYPE_HIT_MELEE},
        {GhostEntity::HITTYPE_RANGED, HIT_TYPE_ONHIT_RANGED, GameEvent::TYPE_HIT_RANGED},
        {GhostEntity::HITTYPE_SYMBOL_DESTROYED, HIT_TYPE_ONSYMBOL_DESTROY, GameEvent::TYPE_GHOSTENTITY_HIT},
        {GhostEntity::HITTYPE_DAMAGE_ONLY, HIT_TYPE_ONSTUN_NO_ANIM, GameEvent::TYPE_GHOSTENTITY_HIT},
    };
    for (const Case& c : cases)
    {
        ListeningEnemy* enemy = MakeEnemy();
        enemy->currentLife = 1.5f; // 3 symbols x 1.5 / 2 = 2.25: 2
        // The damage is 0.5 and the knockback 0.75, struck from a life of 1.5.
        enemy->Hit(0.0f, 0.5f, Vector3(0, 1, 4), c.type, 0.75f, false);
        ASSERT_GE(enemy->heard.size(), 2u) << c.type;
        EXPECT_EQ(enemy->heard[0].first, GameEvent::TYPE_ENEMY_HIT);
        // Counted from the life before the hit and rounded down. The life after it, 1.0, would
        // give 3 x 1.0 / 2 = 1.5 and so 1.
        EXPECT_EQ(enemy->heard[0].second.GetInt(), 2);
        EXPECT_EQ(enemy->heard[1].first, GameEvent::TYPE_GHOSTENTITY_HIT);
        // The life that is left, 1.5 - 0.5.
        EXPECT_FLOAT_EQ(enemy->heard[1].second.GetFloat(), 1.0f);
        EXPECT_EQ(enemy->heard.back().first, c.last) << c.type;
        EXPECT_EQ(enemy->heard.size(), c.last == GameEvent::TYPE_GHOSTENTITY_HIT ? 2u : 3u);
        EXPECT_EQ(Pending(enemy), EnemyStateMachine::STATE_HIT);
        const EnemyHitSwitchInfo* info = PendingInfo<EnemyHitSwitchInfo>(enemy);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->hitType, c.hitType);
        EXPECT_FLOAT_EQ(enemy->cannotBeSensedTimer, 2.2f);
        EXPECT_FLOAT_EQ(enemy->hitFlash, 1.0f);
        EXPECT_FLOAT_EQ(enemy->parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN), 0.5f);
        // Ranged hits are left out of the knockback checks here, since their distance comes from
        // the player's weapon and not from the argument.
        if (c.type == GhostEntity::HITTYPE_MELEE)
        {
            EXPECT_FLOAT_EQ(info->knockbackDistance, 0.75f);
            // Points from the player at the origin to the enemy at z = 4.
            EXPECT_NEAR((info->knockbackDirection - Vector3(0, 0, 1)).Length(), 0.0f, 1e-5f);
            EXPECT_FALSE(info->teleportOnEnd);
        }
        else if (c.type != GhostEntity::HITTYPE_RANGED)
        {
            EXPECT_TRUE(info->teleportOnEnd) << c.type;
            // The 0.75 passed in is dropped: an enemy that will teleport is stunned on the spot
            // for 2 seconds and not pushed.
            EXPECT_FLOAT_EQ(info->knockbackDistance, 0.0f);
            EXPECT_FLOAT_EQ(info->stunTime, 2.0f);
        }
        // Turned to face the player at once for melee and ranged hits only.
        const bool faces = c.type == GhostEntity::HITTYPE_MELEE || c.type == GhostEntity::HITTYPE_RANGED;
        // The player lies towards -z, so an enemy that has turned looks along -1 and one that has
        // not still looks along +1.
        const Vector3 forward = enemy->GetRotation().Rotate(Vector3(0, 0, 1));
        EXPECT_NEAR(forward.z, faces ? -1.0f : 1.0f, 1e-4f) << c.type;
    }
}

// The damage total runs on from hit to hit, while symbols and life are reported afresh for each of
// them.
TEST_F(EnemyHitsTest, DamageTakenAddsUpOverHits)
{
    ListeningEnemy* enemy = MakeEnemy();
    enemy->Hit(0.0f, 0.5f, Vector3(0, 1, 4), GhostEntity::HITTYPE_MELEE, 0.0f, false);
    enemy->Hit(0.0f, 0.25f, Vector3(0, 1, 4), GhostEntity::HITTYPE_MELEE, 0.0f, false);
    EXPECT_FLOAT_EQ(enemy->parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN), 0.75f);
    // The second hit's symbols come from the life before it: 3 x 1.5 / 2.
    ASSERT_EQ(enemy->heard.size(), 6u);
    // Each melee hit sends three events, so the second one's begin at index 3. Its symbols come to
    // 2.25, cut to 2; the life after it, 1.25, would have given 1.
    EXPECT_EQ(enemy->heard[3].second.GetInt(), 2);
    // 2 - 0.5 - 0.25.
    EXPECT_FLOAT_EQ(enemy->heard[4].second.GetFloat(), 1.25f);
}

// Two different exceptions. The shadow boss takes the hit and enters the hit state but keeps its
// facing. An enemy in the drive-by state ignores the hit entirely: no events, no flash, no timer
// and no change of state.
TEST_F(EnemyHitsTest, TheShadowBossAndADrivingBossAreNotTurnedOrStoppedByAHit)
{
    ListeningEnemy* shadow = MakeEnemy(EnemySettings::ENEMY_SHADOWBOSS);
    shadow->Hit(0.0f, 0.5f, Vector3(0, 1, 4), GhostEntity::HITTYPE_MELEE, 1.0f, false);
    EXPECT_NEAR(shadow->GetRotation().Rotate(Vector3(0, 0, 1)).z, 1.0f, 1e-4f);
    EXPECT_EQ(Pending(shadow), EnemyStateMachine::STATE_HIT);

    ListeningEnemy* driving = MakeEnemy();
    // Running and wanted state are set alike, as in a machine at rest, so a different wanted state
    // afterwards would prove that the hit asked for one.
    driving->stateMachine->currentState = EnemyStateMachine::STATE_BOSSDRIVEBY;
    driving->stateMachine->nextState = EnemyStateMachine::STATE_BOSSDRIVEBY;
    driving->Hit(0.0f, 0.5f, Vector3(0, 1, 4), GhostEntity::HITTYPE_MELEE, 1.0f, false);
    EXPECT_TRUE(driving->heard.empty());
    EXPECT_EQ(Pending(driving), EnemyStateMachine::STATE_BOSSDRIVEBY);
    EXPECT_FLOAT_EQ(driving->hitFlash, 0.0f);
    EXPECT_FLOAT_EQ(driving->cannotBeSensedTimer, 0.0f);
}

// The start of a finishing move holds the enemy in the hit state for a second without a teleport
// at the end. The request is dropped while it recharges and when it is too faded to be hit.
TEST_F(EnemyHitsTest, AFinishingMoveStunsForASecondUnlessRechargingOrUnhittable)
{
    ListeningEnemy* enemy = MakeEnemy();
    enemy->FinishingMoveStarted();
    ASSERT_EQ(Pending(enemy), EnemyStateMachine::STATE_HIT);
    const EnemyHitSwitchInfo* info = PendingInfo<EnemyHitSwitchInfo>(enemy);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->hitType, HIT_TYPE_ONFINISHINGMOVE_STARTED);
    EXPECT_FALSE(info->teleportOnEnd);
    EXPECT_FLOAT_EQ(info->stunTime, 1.0f);

    ListeningEnemy* recharging = MakeEnemy();
    recharging->stateMachine->currentState = EnemyStateMachine::STATE_RECHARGE;
    recharging->stateMachine->nextState = EnemyStateMachine::STATE_RECHARGE;
    recharging->FinishingMoveStarted();
    EXPECT_EQ(Pending(recharging), EnemyStateMachine::STATE_RECHARGE);

    ListeningEnemy* faded = MakeEnemy();
    // A fade of 0.3 is above zero but not enough here; the wanted state stays idle.
    faded->fader.SetFade(0.3f);
    faded->FinishingMoveStarted();
    EXPECT_EQ(Pending(faded), EnemyStateMachine::STATE_IDLE);
}

// The counterpart of the stun on a faded-out enemy, which is first sent to its origin. A fade of
// 0.25 is enough for the enemy to stay in place.
TEST_F(EnemyHitsTest, AStunWithoutTheStunnedAnimationLeavesAVisibleEnemyWhereItIs)
{
    ListeningEnemy* enemy = MakeEnemy();
    // Set apart from where the enemy stands, so that a move to the origin would be noticed.
    enemy->origin = Vector3(1, 0, 1);
    enemy->fader.SetFade(0.25f);
    enemy->StunEnemy(1.5f, false);
    const EnemyHitSwitchInfo* info = PendingInfo<EnemyHitSwitchInfo>(enemy);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->hitType, HIT_TYPE_ONSTUN_NO_ANIM);
    EXPECT_FLOAT_EQ(info->stunTime, 1.5f);
    EXPECT_EQ(enemy->GetPosition(), Vector3(0, 0, 4));
}

TEST_F(EnemyHitsTest, OnlyAnAwareLivingEnemyIsSentToTheGrabbedState)
{
    using M = EnemyStateMachine;
    struct Case
    {
        float playerToCentreSqr;
        M::State running;
        M::State expected;
    };
    // "Max move Distance" 9: aware below 81.
    const Case cases[] = {{16.0f, M::STATE_IDLE, M::STATE_GRABBED},
                          {80.0f, M::STATE_MELEE, M::STATE_GRABBED},
                          {82.0f, M::STATE_IDLE, M::STATE_IDLE},
                          {16.0f, M::STATE_DEATH, M::STATE_DEATH}};
    for (const Case& c : cases)
    {
        ListeningEnemy* enemy = MakeEnemy();
        // Written by hand, and no update follows that could work it out anew before the grab.
        enemy->parameters->SetValue(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR, c.playerToCentreSqr);
        enemy->stateMachine->currentState = c.running;
        enemy->stateMachine->nextState = c.running;
        enemy->OnGrabbed();
        EXPECT_EQ(Pending(enemy), c.expected) << c.playerToCentreSqr << " " << c.running;
    }
}

// A hit of 5 on a life of 2 goes straight to death. The usual reports, the flash and the hit state
// are left out, so scripts do not hear of a hit on an enemy that is already dying.
TEST_F(EnemyHitsTest, TheLastLifesHitOnlyKills)
{
    ListeningEnemy* enemy = MakeEnemy();
    enemy->Hit(0.0f, 5.0f, Vector3(0, 1, 4), GhostEntity::HITTYPE_MELEE, 1.0f, false);
    // Other events may be heard on the way to death, so the loop rules out just the three that
    // belong to a hit survived.
    for (const auto& [type, parameter] : enemy->heard)
    {
        EXPECT_NE(type, GameEvent::TYPE_ENEMY_HIT);
        EXPECT_NE(type, GameEvent::TYPE_GHOSTENTITY_HIT);
        EXPECT_NE(type, GameEvent::TYPE_HIT_MELEE);
    }
    EXPECT_EQ(Pending(enemy), EnemyStateMachine::STATE_DEATH);
    EXPECT_EQ(enemy->stateMachine->nextSwitchInfo, nullptr); // unredeemed: no finishing moves
    EXPECT_FLOAT_EQ(enemy->hitFlash, 0.0f);
}

// For ranged hits the distance is looked up in the tuning by the weapon the player holds. A weapon
// without an entry, such as the pick axe, pushes by 0.
TEST_F(EnemyHitsTest, ARangedHitsKnockbackFollowsThePlayersWeapon)
{
    struct Case
    {
        Player::WeaponType weapon;
        float knockback;
    };
    const Case cases[] = {{Player::WEAPON_GUN, 1.0f},
                          {Player::WEAPON_ROCKET_LAUNCHER, 1.5f},
                          {Player::WEAPON_SHOTGUN, 2.0f},
                          {Player::WEAPON_PICK_AXE, 0.0f}};
    // A reference to the values themselves, which is why they are read here and written back at
    // the end.
    EnemyClassParameters& tuning = ClassOf();
    const float gun = tuning.GetFloat(PARAM_KNOCKBACK_GUN);
    const float rocket = tuning.GetFloat(PARAM_KNOCKBACK_ROCKET);
    const float shotgun = tuning.GetFloat(PARAM_KNOCKBACK_SHOTGUN);
    // Three different values, so that a mix-up between weapons would show.
    tuning.SetValue(PARAM_KNOCKBACK_GUN, 1.0f);
    tuning.SetValue(PARAM_KNOCKBACK_ROCKET, 1.5f);
    tuning.SetValue(PARAM_KNOCKBACK_SHOTGUN, 2.0f);
    const Player::WeaponType weaponBefore = player->activeWeaponIndex;
    for (const Case& c : cases)
    {
        ListeningEnemy* enemy = MakeEnemy();
        player->activeWeaponIndex = c.weapon;
        // The 9 passed as knockback matches none of the expected distances, so using it by mistake
        // would fail in every row.
        enemy->Hit(0.0f, 0.25f, Vector3(0, 1, 4), GhostEntity::HITTYPE_RANGED, 9.0f, false);
        const EnemyHitSwitchInfo* info = PendingInfo<EnemyHitSwitchInfo>(enemy);
        ASSERT_NE(info, nullptr) << c.weapon;
        EXPECT_FLOAT_EQ(info->knockbackDistance, c.knockback) << c.weapon;
        EXPECT_NEAR((info->knockbackDirection - Vector3(0, 0, 1)).Length(), 0.0f, 1e-5f);
        EXPECT_FALSE(info->teleportOnEnd);
    }
    player->activeWeaponIndex = weaponBefore;
    tuning.SetValue(PARAM_KNOCKBACK_GUN, gun);
    tuning.SetValue(PARAM_KNOCKBACK_ROCKET, rocket);
    tuning.SetValue(PARAM_KNOCKBACK_SHOTGUN, shotgun);
}

// Passive behaviour turns a request to attack into the passive state but lets the hit state
// through, so a passive enemy can still be stunned.
TEST_F(EnemyHitsTest, AStunnedPassiveEnemyStillEntersTheHitState)
{
    ListeningEnemy* enemy = MakeEnemy();
    enemy->parameters->SetValue(ENEMY_PARAM_PASSIVE_BEHAVIOUR, true);
    enemy->SetState(EnemyStateMachine::STATE_HIT, nullptr);
    // The melee request replaces the pending hit and is itself changed to passive, which gives the
    // stun below something to override.
    enemy->SetState(EnemyStateMachine::STATE_MELEE, nullptr);
    EXPECT_EQ(Pending(enemy), EnemyStateMachine::STATE_PASSIVE);
    // Faded out and away from its origin: the two conditions under which the stun moves the enemy,
    // seen in the last check.
    enemy->fader.SetFade(0.0f);
    enemy->SetPosition(Vector3(5, 0, 5));
    enemy->origin = Vector3(1, 0, 1);
    // Asking for the stunned animation selects the other hit type and sets the teleport at the end
    // of the stun.
    enemy->StunEnemy(3.0f, true);
    EXPECT_EQ(Pending(enemy), EnemyStateMachine::STATE_HIT);
    const EnemyHitSwitchInfo* info = PendingInfo<EnemyHitSwitchInfo>(enemy);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->hitType, HIT_TYPE_ONSTUN_PLAY_STUNNED);
    EXPECT_FLOAT_EQ(info->stunTime, 3.0f);
    EXPECT_TRUE(info->teleportOnEnd);
    EXPECT_EQ(enemy->GetPosition(), Vector3(1, 0, 1)); // faded out: back at its origin first
}

// A redeemed death hands over a record for both enemies, and its flag alone tells them apart. An
// unredeemed death, as in the test of the last life's hit, hands over none.
TEST_F(EnemyHitsTest, ARedeemedDeathHasFinishingMovesExceptForTheCampBoss)
{
    struct Case
    {
        EnemySettings::EnemyType type;
        bool finishing;
    };
    for (const Case& c :
         {Case{EnemySettings::ENEMY_FARMER1, true}, Case{EnemySettings::ENEMY_CAMPBOSS, false}})
    {
        ListeningEnemy* enemy = MakeEnemy(c.type);
        enemy->OnDeath(true);
        EXPECT_EQ(Pending(enemy), EnemyStateMachine::STATE_DEATH);
        const EnemyDeathStateSwitchInfo* info = PendingInfo<EnemyDeathStateSwitchInfo>(enemy);
        ASSERT_NE(info, nullptr) << c.type;
        EXPECT_EQ(info->withFinishingMoves, c.finishing) << c.type;
    }
}

// Each kind of request is made four times: once on a free enemy, to read its record, and once each
// on an enemy that is locked, already fading or dying, where it must have no effect.
TEST_F(EnemyHitsTest, FadeRequestsCarryTheirRecordsAndAreRefusedWhenLockedFadingOrDead)
{
    struct Row
    {
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*request)(Enemy*);
        FadeOption mode;
        bool teleportOnFadeOut, teleportToOrigin, useTeleportAnim, inFront, attackRange;
        bool outward;
    };
    // The two FadeOut rows use opposite arguments, so swapped parameters would show. Fading out to
    // attack distance teleports with the animation and uses the attack range in both rows; its
    // argument decides just whether the enemy comes back in front of the player.
    const Row rows[] = {
        {[](Enemy* e) { e->FadeIn(); }, FADE_IN, false, false, true, false, false, false},
        {[](Enemy* e) { e->FadeInAttack(); }, FADE_IN_ATTACK, false, false, true, false, false, false},
        {[](Enemy* e) { e->FadeOut(true, false, false); }, FADE_OUT, true, false, false, false, false, true},
        {[](Enemy* e) { e->FadeOut(false, true, true); }, FADE_OUT, false, true, true, false, false, true},
        {[](Enemy* e) { e->FadeOutToAttackDistance(true); }, FADE_OUT_ATTACK, true, false, true, true, true,
         true},
        {[](Enemy* e) { e->FadeOutToAttackDistance(false); }, FADE_OUT_ATTACK, true, false, true, false, true,
         true},
    };
    for (const Row& row : rows)
    {
        ListeningEnemy* enemy = MakeEnemy();
        row.request(enemy);
        ASSERT_EQ(Pending(enemy), EnemyStateMachine::STATE_FADE);
        const EnemyFadeSwitchInfo* info = PendingInfo<EnemyFadeSwitchInfo>(enemy);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->fademode, row.mode);
        EXPECT_EQ(info->teleportOnFadeOut, row.teleportOnFadeOut);
        EXPECT_EQ(info->teleportToOrigin, row.teleportToOrigin);
        EXPECT_EQ(info->useTeleportAnim, row.useTeleportAnim);
        EXPECT_EQ(info->teleportInFrontOfPlayer, row.inFront);
        EXPECT_EQ(info->useAttackRange, row.attackRange);

        ListeningEnemy* locked = MakeEnemy();
        locked->faderLocked = true;
        row.request(locked);
        EXPECT_EQ(Pending(locked), EnemyStateMachine::STATE_IDLE);

        ListeningEnemy* fading = MakeEnemy();
        fading->stateMachine->currentState = EnemyStateMachine::STATE_FADE;
        fading->stateMachine->nextState = EnemyStateMachine::STATE_FADE;
        row.request(fading);
        // The wanted state cannot tell here, as it is the fade state with or without the request.
        // A refused request is recognised by the record that is missing.
        EXPECT_EQ(fading->stateMachine->nextSwitchInfo, nullptr);

        ListeningEnemy* dying = MakeEnemy();
        dying->SetState(EnemyStateMachine::STATE_DEATH, nullptr);
        // Carries out the pending switch, so that death is the running state when the fade is
        // asked for and not merely the wanted one.
        dying->stateMachine->Update(0.0f);
        row.request(dying);
        EXPECT_EQ(Pending(dying), EnemyStateMachine::STATE_DEATH) << row.mode;
    }
}

TEST_F(EnemyHitsTest, SymbolsZeroToThreeRumbleAndTheGrabAndReleaseRumbleForTheFirstPlayer)
{
    ForceFeedback& feedback = ForceFeedback::Instance();
    // Kept so that the entries added below can be cut off again, leaving the ones that were there
    // before.
    const size_t configsBefore = feedback.rumbleConfigs.size();
    // The effects look up their rumbles by name, so the names used must exist in the list for
    // anything to play.
    for (const char* name : {"symbol_destroyed_1", "hooked", "unhooked"})
    {
        RumbleConfig config;
        config.name = name;
        config.pulseSet = {{0.1f, 0.1f, 1.0f}};
        config.time = 1.0f;
        feedback.rumbleConfigs.push_back(config);
    }
    // Counts the slots in which the first player has the named rumble running. Counting, and not
    // just finding one, also catches a rumble started twice.
    const auto playing = [&feedback](const char* name)
    {
        int count = 0;
        for (int slot = 0; slot < ForceFeedback::MAX_ACTIVE_RUMBLES; ++slot)
        {
            const ActiveRumble& rumble = feedback.GetActiveRumble(slot);
            // The null check comes first because a free slot has no configuration whose name could
            // be read.
            count += rumble.config != nullptr && rumble.player == 0 && std::string(rumble.config->name.c_str()) == name;
        }
        return count;
    };
    ListeningEnemy* enemy = MakeEnemy();
    struct Case
    {
        int symbol;
        bool rumbles;
    };
    // The values on both sides of the two ends: 0 and 3 rumble, -1 and 4 do not.
    for (const Case& c : {Case{-1, false}, Case{0, true}, Case{3, true}, Case{4, false}})
    {
        // Without this the rumble of symbol 0 would still be running and be counted for the later
        // rows.
        feedback.ResetRumbles();
        enemy->PlayHitEffects(c.symbol, 'a');
        EXPECT_EQ(playing("symbol_destroyed_1"), c.rumbles ? 1 : 0) << c.symbol;
    }
    feedback.ResetRumbles();
    enemy->OnGrabbed();
    EXPECT_EQ(playing("hooked"), 1);
    enemy->OnReleased();
    EXPECT_EQ(playing("unhooked"), 1);
    // Active rumbles point to their configurations, so they are stopped before the list is cut
    // back.
    feedback.ResetRumbles();
    feedback.rumbleConfigs.resize(configsBefore);
}

// Follows the flash through its stages in steps chosen to land inside each of them: held at 0.8,
// fading out, dark and finally ended.
TEST_F(EnemyHitsTest, ADeathFlashesTheScreenWhiteAtOnceAndClearsItWithinAFifthOfASecond)
{
    ListeningEnemy* enemy = MakeEnemy();
    enemy->OnDeath(false);
    ScreenFader& fader = ScreenFader::Instance();
    fader.Update(0.05f); // no fade-in: at its full 0.8 at once, held 0.1 s
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_STAY);
    EXPECT_FLOAT_EQ(fader.GetFlashOpacity(), 0.8f);
    // Now 0.175 seconds in, past the hold of 0.1. The 0.075 left over is not counted towards the
    // fade-out, which is why a further 0.1 lands exactly halfway, at 0.8 x 0.5 = 0.4.
    fader.Update(0.125f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_FADEOUT);
    fader.Update(0.1f);
    EXPECT_NEAR(fader.GetFlashOpacity(), 0.4f, 1e-4f) << "halfway through its 0.2 s fade-out";
    // 0.225 seconds of a fade-out of 0.2: the opacity stops at 0 and does not go below.
    fader.Update(0.125f);
    EXPECT_FLOAT_EQ(fader.GetFlashOpacity(), 0.0f);
    // Being dark is not yet the end of the flash; these long steps run it out, which also leaves
    // the shared fader idle for later tests.
    for (int i = 0; i < 4; ++i)
        fader.Update(1.0f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_NONE);
}

// A shot sprays the hit effect where it struck: 5 times the damage times the
// system's rate, each particle pushed at 2 horizontally away from the enemy.
TEST_F(EnemyHitsTest, AShotSpraysParticlesByItsDamageOutwardsFromTheEnemy)
{
    using MPSE = MultiParticleSystemEffects;
    // The cast may already be there. The test creates it when it is missing and destroys it at the
    // end just in that case, so it does not take away one that others use.
    const bool ownCast = CastManager::Instance().GetCast(String("Effects")) == nullptr;
    if (ownCast)
        CastManager::Instance().CreateCast(String("Effects"), String("effects.txt"), Cast::GROUP_PERSISTENT);
    MPSE::Instance().Init();
    GeParticleSystem* element = MPSE::Instance().GetParticleSystem(MPSE::EFFECT_ENEMY_HIT, 0);
    ASSERT_NE(element, nullptr);
    FastParticleSystem* system = element->GetParticleSystem();
    // Room for more than the 10 particles expected, so the count is not cut short by the size of
    // the system. The lifetime of 10 seconds keeps them all alive for the checks.
    system->numParticles = 64;
    system->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
    Color colors[4];
    // Comes after the size and lifetime are set, so that the system is created with them.
    system->Create(String(), colors, 0.1f, 0.1f);
    system->emitterSpeed = 4.0f;

    ListeningEnemy* enemy = MakeEnemy(); // at (0, 0, 4)
    // From the enemy at (0, 0, 4) to the strike at (3, 1, 4) is (3, 1, 0). Without the height that
    // leaves (3, 0, 0), which at a length of 2 gives the velocity (2, 0, 0) expected below.
    enemy->Hit(0.0f, 0.5f, Vector3(3, 1, 4), GhostEntity::HITTYPE_RANGED, 0.0f, false);
    EXPECT_EQ(system->CountLiveParticles(), 10u) << "5 x 0.5 x 4";
    for (unsigned i = 0; i < system->GetNumParticles(); ++i)
    {
        const FastParticle& p = system->particles[i];
        // The array holds free slots among the live particles; a timer that has run out marks
        // them.
        if (p.timer <= 0.0f)
            continue;
        EXPECT_NEAR(p.velocityX, 2.0f, 1e-4f);
        EXPECT_NEAR(p.velocityY, 0.0f, 1e-4f);
        EXPECT_NEAR(p.velocityZ, 0.0f, 1e-4f);
        // The particles have not been updated since they were emitted, so they are still where
        // they started.
        EXPECT_NEAR(p.positionX, 3.0f, 1e-3f) << "where the shot struck";
        EXPECT_NEAR(p.positionY, 1.0f, 1e-3f);
        EXPECT_NEAR(p.positionZ, 4.0f, 1e-3f);
    }

    // Undone in the reverse order of the setup: first the effects, then the cast they were
    // initialised with.
    MPSE::Instance().Exit();
    if (ownCast)
        CastManager::Instance().DestroyCast(String("Effects"));
}

} // namespace
