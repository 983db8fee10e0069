#pragma once
// The game states register themselves with the game-state factory from their
// own files; calling this keeps those files in the program (a static library
// drops files nothing refers to).

void LinkGameStates();
