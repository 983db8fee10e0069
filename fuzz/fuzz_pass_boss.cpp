// A pass boss's section and save data come from level and save files.
#include "Game/Enemy/PassBoss.h"
#include "fuzz/FuzzFlyingBoss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzFlyingBoss<PassBoss>(data, size, "PassBoss", PassBoss::STATE_RECHARGE + 1);
}
