#pragma once
// Localized texts that take numbers or names ("Slot %d", "%d blocks") are
// outside input: a translation may hold any conversion. Only "%d"/"%i" (with
// flags and width) filled from a supplied number and "%s" from a supplied
// text are replaced, in order, and "%%" gives "%"; every other conversion,
// and one with nothing of its kind left to fill it, stays as it stands.

#include "Library/Util/String.h"

#include <initializer_list>

struct TextArgument
{
    TextArgument(int value) : number(value), isText(false) {}
    TextArgument(const char* value) : text(value != nullptr ? value : ""), isText(true) {}

    int number = 0;
    const char* text = "";
    bool isText;
};

String FillTextArguments(const char* format, std::initializer_list<TextArgument> arguments);
