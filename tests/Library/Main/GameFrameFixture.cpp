/*
 * Registers TestState with the GameState factory under the name "TestState".
 */
#include "tests/Library/Main/GameFrameFixture.h"

#include "Library/Main/FactoryRegister.h"

static FactoryRegister<GameState, TestState> registerTestState("TestState");
