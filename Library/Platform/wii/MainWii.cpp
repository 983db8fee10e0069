/*
 * The empty body always returns, so a calling loop simply continues.
 */
#include "Library/Platform/wii/MainWii.h"

void DoResetOrShutdown() {}
