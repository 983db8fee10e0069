/*
 * Print reads none of its arguments, so null pointers are accepted.
 */
#include "Library/Platform/StackWalker.h"

void StackWalker::Print(char*, const char*, int) {}
