#pragma once
// Text drawing with fonts and styles. Least form until the text system is
// built: fonts registered by name, the style stack (colour, character scale,
// font name) and plain texts recorded with the style they were drawn in.

#include "Library/Base/Singleton.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

#include <mutex>
#include <utility>
#include <vector>

class Font;
struct FRect;

class TextDisplay : public Singleton<TextDisplay>
{
public:
    struct Style
    {
        Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        Vector2 charScale = Vector2(1.0f, 1.0f);
        String font;
    };
    struct DrawnText
    {
        float x = 0.0f;
        float y = 0.0f;
        String text;
        Color color;
        String font;
    };

    // Width of one character at scale 1 in this least form.
    static constexpr float CHARACTER_WIDTH = 8.0f;

    void Init();
    void Exit();
    // Drops every pending text and style.
    void Reset();
    // Registers the font under the name (one font may have several names).
    void AddFont(const char* name, Font* font);
    Font* GetFont(const char* name) const;

    void PushStyle();
    void PopStyle();
    void SetFont(const char* name);
    // Width of a plain text with the current style.
    float GetTextWidth(const char* text) const;
    // Draws a text with inline markup in the rectangle.
    void Draw(const char* text, const FRect& rect);
    // Draws a plain text (no markup) at (x, y) with a scale.
    void DrawSimple(float x, float y, const char* text, const Vector2& scale);

    // The current style, set directly by callers.
    Style style;

    // Host addition for tests: the texts drawn since the last call, which
    // clears them. Only the last MAX_RECORDED are kept (nothing takes them in
    // a run of the game).
    std::vector<DrawnText> TakeDrawnTexts();
    static constexpr size_t MAX_RECORDED = 4096;
    size_t GetStyleDepth() const { return styleStack.size(); }

private:
    std::vector<Style> styleStack;
    std::mutex lock;
    std::vector<DrawnText> drawn;
    std::vector<std::pair<String, Font*>> fonts;
};
