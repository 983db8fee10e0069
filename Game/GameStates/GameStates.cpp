/*
 * Calls one link function for each state, so that the linker finds a reference into its file and
 * keeps its factory registration.
 */
#include "Game/GameStates/GameStates.h"

void LinkMainMenuState();
void LinkLogoState();
void LinkCreditsState();
void LinkSystemMessageState();
void LinkUvAnimatorTestState();
void LinkGameZavState();

void LinkGameStates()
{
    LinkMainMenuState();
    LinkLogoState();
    LinkCreditsState();
    LinkSystemMessageState();
    LinkUvAnimatorTestState();
    LinkGameZavState();
}
