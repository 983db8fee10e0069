/*
 * Checks how the main program plugs into the engine: ZavMain answers through both library
 * interfaces, and its pause state decides whether TimeInfo advances game time.
 */
#include "Game/GameSettings.h"
#include "Game/ZavMain.h"
#include "Library/Main/GameInterface.h"
#include "Library/Platform/GameQueries.h"
#include "Library/Util/TimeInfo.h"

#include <gtest/gtest.h>

namespace
{

TEST(ZavMainSystems, TheGameRegistersItselfAsTheEnginesGame)
{
    EXPECT_EQ(&GameInterface::Get(), &ZavMain::Instance());
    // The cast compares the GameQueries base of the object, whose address may differ from that of
    // the whole object.
    EXPECT_EQ(&GameQueries::Get(), static_cast<GameQueries*>(&ZavMain::Instance()));
}

// The main program hands TimeInfo the game's pause state.
TEST(ZavMainSystems, MenuAndCutscenePausesStopGameTimeButASystemMessageDoesNot)
{
    GameSettings& settings = GameSettings::Instance();
    const GameQueries& game = GameQueries::Get();
    TimeInfo t;
    settings.gamePaused = true;
    t.Update(0.1f, game.IsGameTimePaused());
    EXPECT_FLOAT_EQ(t.deltaTime, 0.0f);
    settings.gamePaused = false;
    settings.gamePausedBecauseOfCutscene = true;
    t.Update(0.1f, game.IsGameTimePaused());
    EXPECT_FLOAT_EQ(t.deltaTime, 0.0f);
    settings.gamePausedBecauseOfCutscene = false;
    settings.gamePausedBecauseSystemMessage = true;
    EXPECT_TRUE(game.IsPausedForSystemMessage());
    t.Update(0.1f, game.IsGameTimePaused());
    EXPECT_FLOAT_EQ(t.deltaTime, 0.1f);
    settings.gamePausedBecauseSystemMessage = false;
    // Three updates of 0.1 s ran: system time counts all three, 0.3, but only the last, unpaused
    // one is a game frame.
    EXPECT_EQ(t.gameFrames, 1);
    EXPECT_FLOAT_EQ(t.systemTotalTime, 0.3f);
}

} // namespace
