/*
 * Render sets wasError for every request, but counts only types below ERROR_COUNT.
 */
#include "Library/Platform/wii/FatalErrorScreen.h"

void FatalErrorScreen::Init() {}

void FatalErrorScreen::Render(ErrorType type, bool)
{
    wasError = true;
    if (type >= 0 && type < ERROR_COUNT)
        ++renderCount[type];
}
