#pragma once
// The style of a piece of text: top and bottom colours, scale, italics, an
// outline or shadow and the font. The text display keeps a current one and
// a stack of saved ones.

#include "Library/Math/Vector2.h"
#include "Library/Util/Color.h"

class Font;

enum Decoration
{
    DECORATION_NONE = 0,
    DECORATION_OUTLINE = 1,
    DECORATION_SHADOW = 2,
    DECORATION_COUNT = 3,
};

struct FontStyle
{
    // The colour of every glyph quad's top edge and of its bottom edge.
    Color textColor[2] = {Color(1.0f, 1.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f)};
    bool hasGradient = false;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool isItalic = false;
    Decoration decoration = DECORATION_NONE;
    // Pixels between the text and its outline or shadow copies.
    Vector2 decorationOffset = Vector2(0.0f, 0.0f);
    Color decorationColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Not owned.
    Font* font = nullptr;
};
