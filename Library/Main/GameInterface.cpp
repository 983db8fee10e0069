/*
 * Keeps one accessor to the game and calls it anew on every Get; Register hands AsQueries to
 * GameQueries as well, and a null accessor withdraws both.
 */
#include "Library/Main/GameInterface.h"

namespace
{
// Constant-initialised: the game registers from a static initialiser.
GameInterface& (*g_accessor)() = nullptr;

GameQueries& AsQueries()
{
    return GameInterface::Get();
}
} // namespace

GameInterface& GameInterface::Get()
{
    if (g_accessor)
        return g_accessor();
    static GameInterface empty;
    return empty;
}

void GameInterface::Register(GameInterface& (*accessor)())
{
    g_accessor = accessor;
    GameQueries::Register(accessor ? &AsQueries : nullptr);
}
