// The test states of the frame fixture, registered for the game's tests.
#include "Library/Main/FactoryRegister.h"
#include "tests/Library/Main/GameFrameFixture.h"

static FactoryRegister<GameState, TestState> registerTestState("TestState");
