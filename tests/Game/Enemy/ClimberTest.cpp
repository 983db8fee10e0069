// The climber's fixed attack pattern: each step and what it asks for next.
#include "Game/Enemy/Climber.h"

#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyStates/EnemyPhaseStates.h"
#include "tests/Game/Enemy/EnemyArena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ClimberTests
{
using M = EnemyStateMachine;
using C = Climber;

// Drives the climber's attack decisions one at a time, without letting the requested states run. A
// test puts a climber and some other enemies in the manager's active list, writes the pattern step
// and the running state by hand and calls one check or hit. It then compares two results: the
// state request left in the state machine, turned into a short text by Request, and the pattern
// step the climber moved on to. The active list belongs to a singleton, so it is replaced before
// each decision.
class ClimberTest : public EnemyArena
{
protected:
    // Stands the climber `distance` down the negative z axis and writes the player's relative
    // position directly, so no update has to run before a check.
    Climber* ClimberAt(float distance)
    {
        Climber* climber = Spawn<Climber>(Vector3(0.0f, 0.0f, -distance));
        climber->playerPositionRelative = Enemy::PLAYER_POSITION_IN_FRONT;
        return climber;
    }
    // The climber and `others` idle enemies active, the first other one doing `doing` as `type`.
    void ActiveWith(Climber* climber, int others, M::State doing = M::STATE_IDLE,
                    EnemySettings::EnemyType type = EnemySettings::ENEMY_FARMER1)
    {
        // The climber counts as one of the active enemies, so `others` of 2 makes three.
        std::vector<Enemy*> active{climber};
        for (int i = 0; i < others; ++i)
        {
            Enemy* other = Spawn<Enemy>(Vector3(15.0f, 0.0f, 5.0f * static_cast<float>(i)));
            other->type = i == 0 ? type : EnemySettings::ENEMY_FARMER1;
            other->stateMachine->currentState = i == 0 ? doing : M::STATE_IDLE;
            active.push_back(other);
        }
        // The list is replaced, not added to, so enemies from earlier table rows no longer count
        // in decisions that depend on how many are active.
        EnemyManager::Instance().activeEnemies = active;
    }
    // What the request asks for, in words: the state and its record.
    static std::string Request(const Climber* climber)
    {
        const EnemyStateMachine& machine = *climber->stateMachine;
        std::string said = machine.GetStateName(machine.nextState);
        // The cast gives null for a missing record as well as for one of another type, so a
        // request without phase or idle data reads as the bare state name. Cutting to three
        // characters turns "2.500000" into "2.5"; it does not round, and a value of 10 or more
        // would lose its decimals.
        if (const auto* phase = dynamic_cast<const EnemyPhaseSwitchInfo*>(machine.nextSwitchInfo))
            said += (phase->type == EnemyPhaseState::MOVE_TO_PLAYER ? " near " : " away ") +
                    std::to_string(phase->targetDistance).substr(0, 3);
        if (const auto* idle = dynamic_cast<const EnemyIdleSwitchInfo*>(machine.nextSwitchInfo))
            said += " wait " + std::to_string(idle->idleTime).substr(0, 3) + (idle->facePlayer ? " facing" : "");
        return said;
    }
};

// CheckStartAttack both files the request and advances the pattern, so a row checks the two
// together.
TEST_F(ClimberTest, EachStepOfThePatternAsksForItsNextState)
{
    struct Case
    {
        const char* name;
        C::AttackPatterns pattern;
        float distance;
        // Does not include the climber itself: the rows named "four" have 3 here.
        int others;
        M::State otherDoing;
        EnemySettings::EnemyType otherType;
        // The window handed to SeedForDraw; 0 to 1 in the rows whose outcome does not hang on the
        // draw.
        float drawLow, drawHigh;
        // Goes to debugTurnOffAttack: in reach of the player the climber then goes on walking
        // instead of striking.
        bool meleeOff;
        const char* request;
        C::AttackPatterns next;
    };
    const auto farmer = EnemySettings::ENEMY_FARMER1;
    const auto camp = EnemySettings::ENEMY_CAMPBOSS;
    const M::State none = M::STATE_IDLE;
    // The grab chance shrinks with the number of active enemies: 0.4 / 1 = 0.4 alone, 0.4 / 2 =
    // 0.2 for two, 0.4 / 4 = 0.1 for four, with a row just below and just above each limit. A camp
    // boss among the others or a distance of 3.4 rules the grab out even for a draw under 0.01.
    // The wait does not simply grow with the count: 0.5 alone, 1.5 for three, 0.5 again for four.
    const Case cases[] = {
        {"start", C::ATTACK_IDLE, 6, 0, none, farmer, 0, 1, false, "STATE_PHASE away 5.0", C::ATTACK_PHASE_AWAY},
        {"after the grab", C::ATTACK_GRABBER, 6, 0, none, farmer, 0, 1, false, "STATE_PHASE near 2.5", C::ATTACK_PHASE_NEAR},
        {"after the blow", C::ATTACK_MELEE, 1, 0, none, farmer, 0, 1, false, "STATE_PHASE away 4.5", C::ATTACK_PHASE_AWAY},
        {"close after a phase", C::ATTACK_PHASE_AWAY, 3.4f, 0, none, farmer, 0, 1, false, "STATE_MOVE_DIRECT", C::ATTACK_WALK_TO_PLAYER},
        {"close, lightning", C::ATTACK_PHASE_NEAR, 3.4f, 1, M::STATE_LIGHTNING, farmer, 0, 1, false, "STATE_IDLE wait 1.0 facing", C::ATTACK_WAIT_BEFORE_HIT},
        {"far, alone", C::ATTACK_PHASE_AWAY, 6, 0, none, farmer, 0, 1, false, "STATE_IDLE wait 0.5 facing", C::ATTACK_WAIT_BEFORE_HIT},
        {"far, three", C::ATTACK_PHASE_NEAR, 6, 2, none, farmer, 0, 1, false, "STATE_IDLE wait 1.5 facing", C::ATTACK_WAIT_BEFORE_HIT},
        {"far, four", C::ATTACK_PHASE_NEAR, 6, 3, none, farmer, 0, 1, false, "STATE_IDLE wait 0.5 facing", C::ATTACK_WAIT_BEFORE_HIT},
        {"walking, another grabs", C::ATTACK_WALK_TO_PLAYER, 1, 1, M::STATE_GRABBER, farmer, 0, 1, false, "STATE_PHASE away 4.5", C::ATTACK_PHASE_AWAY},
        {"walking, another holds", C::ATTACK_WALK_TO_PLAYER, 1, 1, M::STATE_HOLD, farmer, 0, 1, false, "STATE_PHASE away 4.5", C::ATTACK_PHASE_AWAY},
        {"walking, in reach", C::ATTACK_WALK_TO_PLAYER, 1, 0, none, farmer, 0, 1, false, "STATE_MELEE", C::ATTACK_MELEE},
        {"walking, no blow", C::ATTACK_WALK_TO_PLAYER, 1, 0, none, farmer, 0, 1, true, "STATE_MOVE_DIRECT", C::ATTACK_WALK_TO_PLAYER},
        {"waited, 0.39 of 0.4", C::ATTACK_WAIT_BEFORE_HIT, 6, 0, none, farmer, 0.37f, 0.39f, false, "STATE_GRABBER", C::ATTACK_GRABBER},
        {"waited, 0.41 of 0.4", C::ATTACK_WAIT_BEFORE_HIT, 6, 0, none, farmer, 0.41f, 0.43f, false, "STATE_PHASE near 2.5", C::ATTACK_PHASE_NEAR},
        {"waited, two, 0.19 of 0.2", C::ATTACK_WAIT_BEFORE_HIT, 6, 1, none, farmer, 0.17f, 0.19f, false, "STATE_GRABBER", C::ATTACK_GRABBER},
        {"waited, two, 0.21 of 0.2", C::ATTACK_WAIT_BEFORE_HIT, 6, 1, none, farmer, 0.21f, 0.23f, false, "STATE_PHASE near 2.5", C::ATTACK_PHASE_NEAR},
        {"waited, four, 0.09 of 0.1", C::ATTACK_WAIT_BEFORE_HIT, 6, 3, none, farmer, 0.07f, 0.09f, false, "STATE_GRABBER", C::ATTACK_GRABBER},
        {"waited, four, 0.11 of 0.1", C::ATTACK_WAIT_BEFORE_HIT, 6, 3, none, farmer, 0.11f, 0.13f, false, "STATE_PHASE near 2.5", C::ATTACK_PHASE_NEAR},
        {"waited, camp boss", C::ATTACK_WAIT_BEFORE_HIT, 6, 1, none, camp, 0.0f, 0.01f, false, "STATE_PHASE near 2.5", C::ATTACK_PHASE_NEAR},
        {"waited, too close to grab", C::ATTACK_WAIT_BEFORE_HIT, 3.4f, 0, none, farmer, 0.0f, 0.01f, false, "STATE_PHASE near 2.5", C::ATTACK_PHASE_NEAR},
    };
    for (const Case& c : cases)
    {
        Climber* climber = ClimberAt(c.distance);
        ActiveWith(climber, c.others, c.otherDoing, c.otherType);
        climber->attackPattern = c.pattern;
        climber->debugTurnOffAttack = c.meleeOff;
        // Gives both states a known value, so what Request reads later is either this one or what
        // the check asked for.
        climber->stateMachine->currentState = M::STATE_MOVE_DIRECT;
        climber->stateMachine->nextState = M::STATE_MOVE_DIRECT;
        // Seeded last, right before the check, because a draw made in between would use up the
        // chosen number.
        SeedForDraw(c.drawLow, c.drawHigh);
        EXPECT_TRUE(climber->CheckStartAttack());
        EXPECT_EQ(Request(climber), c.request) << c.name;
        EXPECT_EQ(climber->attackPattern, c.next) << c.name;
        // Has to happen before the next ActiveWith, which drops these enemies from the list and
        // out of this loop's reach.
        for (Enemy* active : EnemyManager::Instance().activeEnemies)
            active->stateMachine->currentState = M::STATE_IDLE;
    }
}

// Idling is not enough to restart the pattern: the wait before a hit itself runs as STATE_IDLE, so
// the third row advances to the near phase instead of starting again with the away phase.
TEST_F(ClimberTest, AMoveRequestRestartsThePatternFromIdlingOrFadingAndOtherwiseAdvancesIt)
{
    struct Case
    {
        M::State running;
        C::AttackPatterns pattern;
        C::AttackPatterns next;
    };
    const Case cases[] = {
        {M::STATE_IDLE, C::ATTACK_MELEE, C::ATTACK_PHASE_AWAY},
        {M::STATE_FADE, C::ATTACK_WALK_TO_PLAYER, C::ATTACK_PHASE_AWAY},
        {M::STATE_IDLE, C::ATTACK_WAIT_BEFORE_HIT, C::ATTACK_PHASE_NEAR},
        {M::STATE_PHASE, C::ATTACK_GRABBER, C::ATTACK_PHASE_NEAR},
    };
    for (const Case& c : cases)
    {
        Climber* climber = ClimberAt(6.0f);
        ActiveWith(climber, 0);
        // No draw is seeded here, so with the player visible a lone climber at 6 could draw below
        // 0.4 and ask for the grab in the third row.
        climber->playerVisible = false; // no grab after the wait
        climber->stateMachine->currentState = c.running;
        climber->attackPattern = c.pattern;
        EXPECT_TRUE(climber->CheckStartMove());
        EXPECT_EQ(climber->attackPattern, c.next) << c.running << " " << c.pattern;
        climber->stateMachine->currentState = M::STATE_IDLE;
    }
}

TEST_F(ClimberTest, ADamagedClimberPhasesUpToThePlayerInsteadOfFadingAndAHitReactionRestartsThePattern)
{
    Climber* climber = ClimberAt(6.0f);
    ActiveWith(climber, 0);
    climber->parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, 0.35f);
    // The phase is already running when the hit asks for a phase again, which is why the restart
    // flag matters below.
    climber->stateMachine->currentState = M::STATE_PHASE;
    climber->attackPattern = C::ATTACK_PHASE_AWAY;
    climber->OnHit(GhostEntity::HITTYPE_RANGED, 0.1f, 1.0f, climber->GetPosition());
    EXPECT_EQ(Request(climber), "STATE_PHASE near 2.5");
    EXPECT_TRUE(climber->stateMachine->restartIfNecessary) << "a running phase starts over";
    EXPECT_EQ(climber->attackPattern, C::ATTACK_PHASE_NEAR);
    // The stored damage is spent by the reaction, so counting begins again from zero.
    EXPECT_FLOAT_EQ(climber->parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN), 0.0f);

    // The step is now the near phase, which would lead to a wait. The 5.0 expected below is the
    // distance of the pattern's start, where the step after a blow asks for 4.5.
    climber->stateMachine->currentState = M::STATE_HIT;
    EXPECT_TRUE(climber->CheckAfterHitAction());
    EXPECT_EQ(Request(climber), "STATE_PHASE away 5.0");
    EXPECT_EQ(climber->attackPattern, C::ATTACK_PHASE_AWAY);
    climber->stateMachine->currentState = M::STATE_IDLE;
    EXPECT_STREQ(climber->GetClassName(), "Climber");
}
} // namespace ClimberTests
