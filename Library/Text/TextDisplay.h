#pragma once
// Draws text in frame-buffer pixels with the registered bitmap fonts. A text
// may carry markup: tags in angle brackets for scale, colour, gradient,
// italics, offset, font and alignment, line breaks, and "&lt;"/"&gt;" for
// the brackets themselves. A text is split into tokens, each given the style
// in force at its place, broken into lines (and pages) that fit a rectangle,
// aligned, and every word is drawn as one triangle list of glyph quads.
// DrawSimple and GetTextWidth serve plain text placed by the caller.
//
// Callers set the members directly and save the style with PushStyle and
// PopStyle. Drawing happens under the global render lock (the loading
// screen's thread draws too).

#include "Library/Base/Singleton.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Vector2.h"
#include "Library/Text/FontStyle.h"
#include "Library/Text/TextToken.h"
#include "Library/Util/FRect.h"
#include "Library/Util/StringHashTable.h"
#include "Library/Util/StringTokenizer.h"

#include <cstdint>
#include <vector>

class Font;
class Material;

class TextDisplay : public Singleton<TextDisplay>
{
public:
    enum Alignment
    {
        LEFT = 0,
        RIGHT = 1,
        CENTER = 2,
        TOP = 3,
        BOTTOM = 4,
    };

    // A word or tag holds at most this many characters; longer ones are cut.
    static constexpr int WORD_LIMIT = 4095;

    bool Init();
    bool Exit();
    // "default" current, dark grey, scale 1, left and top, no rotation, the
    // stack and the token list emptied.
    void Reset();
    // The first font registered also becomes the current one. The display
    // only refers to the font (one font may go by several names): the caller
    // owns it and keeps it until Exit.
    void AddFont(const char* name, Font* font);
    // An unknown name keeps the current font.
    void SetFont(const char* name);
    Font* GetFont(const char* name) const;
    // The depth before the push.
    int PushStyle();
    void PopStyle();

    // Marked-up text laid out in displayRect moved by (x, y).
    void Draw(const char* text, float x, float y);
    void Draw(const char* text, const FRect& rect);
    // Page `page` (from 0) of the text in pages of the rectangle's height;
    // the number of pages.
    int Draw(const char* text, const FRect& rect, int page);
    // As above with at most maxCharacters characters (a typewriter); done
    // when the page's last token was drawn. True when page is the last page.
    bool Draw(const char* text, const FRect& rect, int page, int maxCharacters, bool& done);
    // Plain text, top left at (x, y), in the current style; the offset has
    // no effect.
    void DrawSimple(float x, float y, const char* text, const Vector2& offset);
    float GetTextWidth(const char* text) const;
    float GetTextHeight(const char* text) const;
    void UpdateRotMatrix();

    // The steps of a draw, for the paged variants and tests.
    void ParseText(std::vector<TextToken>& tokens, const char* text);
    void PrepareFontStyles(std::vector<TextToken>& tokens);
    void PrepareBoundingRectangles(std::vector<TextToken>& tokens);
    void DoLayout(std::vector<TextToken>& tokens, const FRect& rect);
    // Keeps only the tokens of the page; the number of the last page.
    int DoLayout(std::vector<TextToken>& tokens, const FRect& rect, int page);
    void LayoutTextY(std::vector<TextToken>& tokens, const FRect& rect, float height);
    void LayoutTextX(std::vector<TextToken>& tokens, const FRect& rect);
    // True when the walk reached the last token.
    bool DrawTokens(const std::vector<TextToken>& tokens, const Vector2& origin);

    int GetStyleDepth() const { return static_cast<int>(fontStyleStack.size()); }

    FontStyle fontStyle;
    std::vector<FontStyle> fontStyleStack;
    Alignment horizontalAlignment = LEFT;
    Alignment verticalAlignment = TOP;
    Alignment verticalBlockAlignment = TOP;
    FRect displayRect = FRect(0.0f, 0.0f, 1024.0f, 600.0f);
    float globalScaleX = 1.0f;
    float globalScaleY = 1.0f;
    StringHashTable<Font*> fonts{32};
    float rotation = 0.0f;
    Vector2 rotationCenter = Vector2(0.0f, 0.0f);
    Matrix3 rotationMatrix;
    bool delayedDrawing = false;
    Material* lastMaterial = nullptr;
    StringTokenizer tokenizer;
    std::vector<TextToken> tokenContainer;
    FRect clipArea = FRect(0.0f, 0.0f, 0.0f, 0.0f);
    bool clipping = false;
    bool ratioCorrection = true;
    bool constrictCharactersToDisplay = false;
    int currentDisplayedCharacters = 0;
    int maxDisplayedCharacters = -1;

private:
    struct Vertex
    {
        float x, y, z;
        uint8_t rgba[4];
        float u, v;
    };

    // Numbers the lines (moving a word split by tags back as a whole when
    // asked) and returns the height of all lines; `heights` gets each line's.
    float BreakLines(std::vector<TextToken>& tokens, const FRect& rect, bool moveBack, std::vector<float>* heights);
    // The pipe side (wii/TextDisplayWii.cpp).
    static void Submit(const Vertex* vertices, int count);

    std::vector<Vertex> vertices;
    // The drawing offset of the text being prepared.
    Vector2 drawingOffset;
    // Pages of the last paged draw.
    int lastPageCount = 0;
};
