// A wall boss's section and save data come from level and save files.
#include "Game/Enemy/Wallboss.h"
#include "fuzz/FuzzFlyingBoss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzFlyingBoss<Wallboss>(data, size, "Wallboss", Wallboss::STATE_RECHARGE + 1);
}
