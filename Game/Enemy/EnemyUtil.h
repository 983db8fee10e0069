#pragma once
// Stateless operations the enemies share. Least form until the enemies are
// built: only the per-frame reset of the movement offsets, which has nothing
// to reset yet.

#include "Library/Debug/CallTrace.h"

class EnemyUtil
{
public:
    static void UpdateMovementOffsets() { CallTrace::Record("EnemyUtil::UpdateMovementOffsets"); }
};
