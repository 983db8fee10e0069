#include "Library/MenuLogic/FrontEndGame.h"

namespace
{
// Constant-initialised: registrations from static initialisers of other files are safe.
FrontEndGame& (*g_frontEndAccessor)() = nullptr;
} // namespace

FrontEndGame& FrontEndGame::Get()
{
    if (g_frontEndAccessor)
        return g_frontEndAccessor();
    static FrontEndGame neutral;
    return neutral;
}

void FrontEndGame::Register(Accessor accessor) { g_frontEndAccessor = accessor; }

FrontEndGame::Accessor FrontEndGame::Registered() { return g_frontEndAccessor; }
