#include "Library/Platform/GameQueries.h"

namespace
{
// Constant-initialised: registrations from static initialisers of other files are safe.
GameQueries& (*g_accessor)() = nullptr;
} // namespace

GameQueries& GameQueries::Get()
{
    if (g_accessor)
        return g_accessor();
    static GameQueries neutral;
    return neutral;
}

void GameQueries::Register(GameQueries& (*accessor)())
{
    g_accessor = accessor;
}
