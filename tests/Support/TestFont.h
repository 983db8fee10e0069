#pragma once
// A font built in code for tests that draw text: every character from "!"
// to "~" has a glyph of the given size, side by side on one row of a page
// without a texture; the space advances by `space`.

#include "Library/Text/Font.h"

#include <memory>

std::unique_ptr<Font> MakeTestFont(float glyphWidth = 8.0f, float glyphHeight = 12.0f, float space = 4.0f);
