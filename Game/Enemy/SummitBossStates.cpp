// What the summit boss reads of its running states and tells them.
#include "Game/Enemy/SummitBoss.h"

#include "Game/Enemy/EnemyStates/EnemySummitAttackStates.h"
#include "Game/Enemy/EnemyStates/EnemySummitFlightStates.h"
#include "Game/Enemy/EnemyStates/EnemySummitLightningStates.h"

namespace
{
// The running state when it is the one asked for, else null.
template <class S> S* RunningSummitState(const Enemy* boss, EnemyStateMachine::State which)
{
    const EnemyStateMachine* machine = boss->stateMachine;
    // The other methods here rely on this null: with no machine, or with another state running,
    // they do nothing or give back zero or false.
    if (machine == nullptr || machine->currentState != which)
        return nullptr;
    // The cast is not checked at run time, so each caller must name the state that belongs to the
    // class S.
    return static_cast<S*>(machine->GetStateImplementation(which));
}
} // namespace

void SummitBoss::CancelRunningStrafe()
{
    if (auto* strafe = RunningSummitState<EnemyStrafeState>(this, EnemyStateMachine::STATE_STRAFE))
        strafe->Cancel();
}

bool SummitBoss::IsRunningSmashStuck() const
{
    const auto* smash = RunningSummitState<EnemySmashMeleeState>(this, EnemyStateMachine::STATE_SMASH_MELEE);
    return smash != nullptr && smash->IsStuck();
}

void SummitBoss::TellRunningSmashHitWhileStuck()
{
    if (auto* smash = RunningSummitState<EnemySmashMeleeState>(this, EnemyStateMachine::STATE_SMASH_MELEE))
        smash->OnHitWhileStuck();
}

bool SummitBoss::GetRunningSmashGroundHit(Vector3& position) const
{
    const auto* smash = RunningSummitState<EnemySmashMeleeState>(this, EnemyStateMachine::STATE_SMASH_MELEE);
    if (smash == nullptr)
    {
        // The caller gets a defined position even when no smash is running; otherwise HasHitGround
        // fills it.
        position = Vector3::ZERO;
        return false;
    }
    return smash->HasHitGround(position);
}

void SummitBoss::GetRunningWindStrengths(float& suck, float& blow) const
{
    const auto* wind = RunningSummitState<EnemyWindblowState>(this, EnemyStateMachine::STATE_WINDBLOW);
    // Zero stands for no wind, so the caller need not ask first whether the state is running.
    suck = wind != nullptr ? wind->currentSuckStrength : 0.0f;
    blow = wind != nullptr ? wind->currentBlowStrength : 0.0f;
}

bool SummitBoss::GetRunningLightningStrike(Vector3& aim) const
{
    // The bolt shows a little before the state's strike lands.
    constexpr float SHOWN_STRIKE_TIME = 0.4f;
    const auto* lightning =
        RunningSummitState<EnemyLightningSummitState>(this, EnemyStateMachine::STATE_LIGHTNING_SUMMIT);
    if (lightning == nullptr)
        return false;
    // The aim is given out even while the answer is still false, and stays untouched when the
    // state isn't running. A strike time of exactly 0.4 is still false.
    aim = lightning->aimPosition;
    return lightning->strikeTime > SHOWN_STRIKE_TIME;
}
