#pragma once
// One piece of a parsed text: a word, a breaking blank, a tag, or a token
// that takes no space (a style tag once applied, a blank at a line start).

#include "Library/Text/FontStyle.h"
#include "Library/Util/FRect.h"
#include "Library/Util/String.h"

// Scoped: the short names would otherwise be global ones in every source
// that shows text.
enum class TextTokenType
{
    TEXT = 0,
    SPACE = 1,
    COMMAND = 2,
    EMPTY = 3,
};

struct TextToken
{
    TextToken() = default;
    TextToken(const String& text_, TextTokenType type_) : text(text_), type(type_) {}

    // The word, the blank, or a tag's contents without its angle brackets.
    String text;
    TextTokenType type = TextTokenType::TEXT;
    // Size in the token's style; the place in screen pixels from the layout.
    FRect screenArea;
    FontStyle fontStyle;
    // The drawing offset of an "offset" tag in force at the token.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int line = 0;
    int page = -1;
};
