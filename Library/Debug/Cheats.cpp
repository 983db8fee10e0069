/*
 * Answers every cheat query with false; only CleanUp does work, on the timer list.
 */
#include "Library/Debug/Cheats.h"

#include "Library/Platform/Platform.h"

bool Cheats::CheckCheat(int) const
{
    return false;
}

void Cheats::Update(float) {}

void Cheats::SetVisible(bool) {}

void Cheats::CleanUp()
{
    FreeVector(activatedCheatsTimer);
}
