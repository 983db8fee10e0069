// What the summit boss reads of its running states and tells them.
#include "Game/Enemy/SummitBoss.h"

// Least forms until the summit states are built: no state answers.
void SummitBoss::CancelRunningStrafe() {}
bool SummitBoss::IsRunningSmashStuck() const { return false; }
void SummitBoss::TellRunningSmashHitWhileStuck() {}
bool SummitBoss::GetRunningSmashGroundHit(Vector3&) const { return false; }
void SummitBoss::GetRunningWindStrengths(float& suck, float& blow) const
{
    suck = 0.0f;
    blow = 0.0f;
}
bool SummitBoss::GetRunningLightningStrike(Vector3&) const { return false; }
