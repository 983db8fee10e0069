#pragma once
// Host side of the home-button menu stand-in: the player's choice and what
// the program did with the menu.

#include "Console/HBM/HBM.h"

#include <cstdint>

// Back to power-on: no menu, no sounds, no pending choice, counters 0.
void HBMHostReset();

// The player's next choice (0 back to the game, 1 console menu, 2 reset).
// It waits until an open menu's HBMCalc takes it; a later call replaces a
// choice not yet taken. Other values are ignored.
void HBMHostSetChoice(int32_t choice);
bool HBMHostHasPendingChoice();

bool HBMHostIsCreated();
bool HBMHostIsInitialized();
bool HBMHostIsSoundCreated();
bool HBMHostIsBlackingOut();
bool HBMHostGetAdjustFlag();
uint32_t HBMHostGetCreateCount();
uint32_t HBMHostGetCalcCount();
uint32_t HBMHostGetDrawCount();
uint32_t HBMHostGetSoundUpdateCount();
// The record of the last successful HBMCreate (zeros before).
HBMDataInfo HBMHostGetDataInfo();
// The controller records of the last HBMCalc (zeros before). `status` is the
// caller's pointer and only meaningful while the caller keeps that sample.
HBMControllerData HBMHostGetLastControllers();
