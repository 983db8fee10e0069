#pragma once
// The play-through's shed in A: the door "ShedDoor" opened by the player's
// open-door action and closing behind him, and the prayer bell
// "PrayerBell" taken inside, checked on a run's account and pictures.

#include "tests/Demo/DemoRun.h"

namespace Demo
{

// The door: closed, then opening to its front (into the shed, away from the
// player, who stands east of it and in its trigger) once his hand is at the
// knob, open, closing once he is beyond 4 and outside its trigger, closed,
// each with its sound event; `shed-door` holds the A-button prompt (text
// 1120) in the HUD's A-button rectangle.
void CheckShedDoor(const DemoRun& run);

// The bell: drawn until taken; the pickup panel shows its title (text
// 112170) with the game paused and the bell's model in its colours
// (`bell-panel`); the inventory holds one; TYPE_ITEM_PICKED_UP with 112170
// goes out once, only after the panel has closed, the game running; every
// picture from `bell-panel` on has the bell not drawn, and no bell colours
// where it stood.
void CheckPrayerBell(const DemoRun& run);

} // namespace Demo
