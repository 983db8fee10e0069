/*
 * Turns a string with markup into tokens, styles and measures them, breaks them into lines and
 * draws the words as textured quads. A Draw call runs ParseText, then DoLayout, then DrawTokens,
 * which hands the words to DrawSimple glyph by glyph. The steps pass one token vector along, each
 * filling in fields that the next one reads: type and text, then style and offset, size, line and
 * position. The measuring and drawing functions take their font, scale and colours from the member
 * fontStyle, so the steps that put a token's style there bring the previous one back afterwards.
 * Page and character limits come in only through the Draw overloads with a page number.
 */
#include "Library/Text/TextDisplay.h"

#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Math/Vector3.h"
#include "Library/Text/Font.h"

#include <algorithm>
#include <cstring>

namespace
{

using R = RenderStates;

constexpr unsigned char BLANK = ' ';
constexpr unsigned char LEFT_GUILLEMET = 0xAB;
constexpr unsigned char RIGHT_GUILLEMET = 0xBB;
// "&x" and the five characters after it.
constexpr int ENTITY_WORD_LENGTH = 7;
// The share of a quad's height by which its top edge moves right: a glyph 20 high leans by 3.
constexpr float ITALIC_SHEAR = 0.15f;
constexpr int RESET_STACK_ROOM = 16;
// The text colour Reset sets for both edges: a dark grey, opaque.
const Color RESET_COLOR(40.0f / 255.0f, 40.0f / 255.0f, 40.0f / 255.0f, 1.0f);

// The tag's first word, compared without regard to case.
bool IsTag(const TextToken& token, const char* keyword)
{
    if (token.type != TextTokenType::COMMAND)
        return false;
    const char* text = token.text.c_str();
    const size_t length = std::strlen(keyword);
    // The character after the keyword must end the word, so "br" matches "br" and "BR 1" but not
    // "break". It is read only when the first characters agree, which keeps the index inside the
    // text.
    return strncasecmp(text, keyword, length) == 0 && (text[length] == 0 || text[length] == ' ' || text[length] == '\t');
}

// A blank before "!", ".", "?" or a closing guillemet, or after an opening one, belongs to the
// word, so no line can break there. At the last character text[i + 1] is the terminating zero, and
// for i = 0 nothing before the text is read.
bool KeepsBlankInWord(const unsigned char* text, int i)
{
    const unsigned char next = text[i + 1];
    if (next == '!' || next == '.' || next == '?' || next == RIGHT_GUILLEMET)
        return true;
    return i > 0 && text[i - 1] == LEFT_GUILLEMET;
}

// Clamped before the conversion: markup colours may be any number, NaN too.
uint8_t Channel(float value)
{
    const float scaled = 255.0f * value;
    // Written as a negated comparison because NaN fails every comparison and so ends up as 0 here.
    // Fractions are cut off: 0.5 gives 127.5 and becomes 127.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

float Offset(TextDisplay::Alignment alignment, float room)
{
    if (alignment == TextDisplay::CENTER)
        return 0.5f * room;
    if (alignment == TextDisplay::BOTTOM || alignment == TextDisplay::RIGHT)
        return room;
    return 0.0f;
}

// The runs of tokens of one line: [begin, end) of each line in order. A
// line number without tokens is a line without height, not the end.
template <class F> void ForEachLine(std::vector<TextToken>& tokens, F f)
{
    // Lines are told apart only by a change of number between neighbours, so the tokens of one
    // line must be adjacent in the vector.
    size_t begin = 0;
    while (begin < tokens.size())
    {
        size_t end = begin;
        while (end < tokens.size() && tokens[end].line == tokens[begin].line)
            ++end;
        f(begin, end);
        begin = end;
    }
}

} // namespace

bool TextDisplay::Init()
{
    Reset();
    return true;
}

bool TextDisplay::Exit()
{
    fonts.Clear();
    fontStyle.font = nullptr;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<FontStyle>().swap(fontStyleStack);
    return true;
}

void TextDisplay::Reset()
{
    // Without a font registered as "default" the current font stays.
    if (Font** font = fonts.Get("default"))
        fontStyle.font = *font;
    fontStyle.textColor[0] = fontStyle.textColor[1] = RESET_COLOR;
    fontStyle.hasGradient = false;
    fontStyle.scaleX = fontStyle.scaleY = 1.0f;
    horizontalAlignment = LEFT;
    verticalAlignment = TOP;
    globalScaleX = globalScaleY = 1.0f;
    fontStyleStack.clear();
    // Room for the usual nesting of tags, so that the first pushes need no new allocation.
    fontStyleStack.reserve(RESET_STACK_ROOM);
    rotation = 0.0f;
    rotationCenter = Vector2(0.0f, 0.0f);
    // Kept in step with the zero angle by hand; UpdateRotMatrix is not called here.
    rotationMatrix = Matrix3::IDENTITY;
    std::vector<TextToken>().swap(tokenContainer);
    tokenizer.FreeStl();
    lastMaterial = nullptr;
}

void TextDisplay::AddFont(const char* name, Font* font)
{
    // The first font added becomes the current one, so text can be drawn without a SetFont call.
    // Adding a known name again replaces the pointer in the table, while a style that holds the
    // old pointer keeps it.
    if (fonts.GetSize() == 0)
        fontStyle.font = font;
    if (Font** existing = fonts.Get(name))
        *existing = font;
    else
        fonts.Add(String(name), font);
}

void TextDisplay::SetFont(const char* name)
{
    // An unknown name leaves the current font as it is, which the font tag relies on too.
    if (Font* font = GetFont(name))
        fontStyle.font = font;
}

Font* TextDisplay::GetFont(const char* name) const
{
    Font** font = fonts.Get(name ? name : "");
    return font ? *font : nullptr;
}

int TextDisplay::PushStyle()
{
    // The depth is taken before the push, so the returned number is the depth to come back to.
    const int depth = GetStyleDepth();
    fontStyleStack.push_back(fontStyle);
    return depth;
}

void TextDisplay::PopStyle()
{
    // Surplus closing tags in a text end here without effect.
    if (fontStyleStack.empty())
        return;
    fontStyle = fontStyleStack.back();
    fontStyleStack.pop_back();
}

float TextDisplay::GetTextWidth(const char* text) const
{
    const Font* font = fontStyle.font;
    if (!font || !text)
        return 0.0f;
    float width = 0.0f;
    // The spacing is added after the last character too, just as DrawSimple moves its pen, so
    // neighbouring tokens join without a gap or overlap. Three characters 10 wide with spacing 1
    // at scale 2 measure 3 * 11 * 2 = 66.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        width += font->GetCharWidth(*p, false) + font->spacingX;
    return width * fontStyle.scaleX * globalScaleX;
}

float TextDisplay::GetTextHeight(const char*) const
{
    // The text plays no part: tokens of one font and scale are equally high, blanks included.
    return fontStyle.font ? fontStyle.font->GetFontHeight() * fontStyle.scaleY * globalScaleY : 0.0f;
}

void TextDisplay::UpdateRotMatrix()
{
    // The translations sit in the third row, so the product acts from left to right: the centre
    // goes to the origin, the turn follows, and the centre goes back. DrawSimple reads only the
    // finished product, so this has to run again after the angle or the centre changes.
    Matrix3 to;
    to(2, 0) = -rotationCenter.x;
    to(2, 1) = -rotationCenter.y;
    Matrix3 back;
    back(2, 0) = rotationCenter.x;
    back(2, 1) = rotationCenter.y;
    rotationMatrix = to * Matrix3::CreateRotationZ(rotation) * back;
}

// ---- Parsing --------------------------------------------------------------------------------

void TextDisplay::ParseText(std::vector<TextToken>& tokens, const char* text)
{
    if (!text)
        return;
    // Characters collect in word until a blank, a tag or an entity ends it. "Hi <br>you" becomes
    // TEXT "Hi", SPACE, COMMAND "br" and TEXT "you". New tokens are appended; what the vector
    // already holds stays.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const int length = static_cast<int>(std::strlen(text));
    // One more than the limit for the terminating zero. Characters past WORD_LIMIT are dropped
    // until the word is emitted.
    char word[WORD_LIMIT + 1];
    int n = 0;
    bool inTag = false;
    const auto add = [&](char c)
    {
        if (n < WORD_LIMIT)
            word[n++] = c;
    };
    const auto emit = [&](TextTokenType type)
    {
        // Empty words make no token, so "<>" leaves nothing behind and two tags in a row have no
        // empty text between them.
        if (n == 0)
            return;
        word[n] = 0;
        tokens.emplace_back(String(word), type);
        n = 0;
    };
    for (int i = 0; i < length; ++i)
    {
        const char c = static_cast<char>(p[i]);
        if (inTag)
        {
            if (c == '>')
            {
                emit(TextTokenType::COMMAND);
                inTag = false;
            }
            else
                add(c);
            // Blanks and "&" have no special meaning inside a tag: the whole content up to ">" is
            // one command, arguments included.
            continue;
        }
        if (c == '<')
        {
            emit(TextTokenType::TEXT);
            inTag = true;
        }
        else if (p[i] == BLANK)
        {
            // "Hello !" stays one TEXT token, while "Hello you" becomes three tokens. Two blanks
            // in a row make two SPACE tokens, so both keep their width.
            if (KeepsBlankInWord(p, i))
                add(c);
            else
            {
                emit(TextTokenType::TEXT);
                tokens.emplace_back(String(" "), TextTokenType::SPACE);
            }
        }
        else if (c == '&' && std::strncmp(text + i, "&lt;", 4) == 0)
        {
            // The sign goes into the word as an ordinary character and opens no tag. Skipping
            // three leaves the fourth character of the entity to the loop's own increment.
            add('<');
            i += 3;
        }
        else if (c == '&' && std::strncmp(text + i, "&gt;", 4) == 0)
        {
            add('>');
            i += 3;
        }
        else if (c == '&' && p[i + 1] == 'x')
        {
            emit(TextTokenType::TEXT);
            // Near the end of the text the word takes what is left.
            const int take = std::min(ENTITY_WORD_LENGTH, length - i);
            // The characters are copied unseen, even a blank or "<" among them, and form a token
            // of their own. In "ab&x12" only four are left from the "&", so take is 4 and i ends
            // on the last character.
            for (int k = 0; k < take; ++k)
                add(text[i + k]);
            emit(TextTokenType::TEXT);
            i += take - 1;
        }
        else
            add(c);
    }
    // The last word has no blank or tag behind it to emit it. A tag still open at the end comes
    // out here as well, as text.
    emit(TextTokenType::TEXT);
}

void TextDisplay::PrepareFontStyles(std::vector<TextToken>& tokens)
{
    // The text's tags act on the display's stack; whatever they leave, the
    // style and the stack are as before once the text is prepared.
    const FontStyle savedStyle = fontStyle;
    const std::vector<FontStyle> savedStack = fontStyleStack;
    PushStyle();
    drawingOffset = Vector2(0.0f, 0.0f);
    for (TextToken& token : tokens)
    {
        if (token.type == TextTokenType::COMMAND)
        {
            // "scale 2 3" splits into the keyword "scale" and the numbers 2 and 3. A tag of blanks
            // alone has no keyword and matches none of the names below.
            tokenizer.Create(token.text.c_str(), " \t");
            const String keyword = tokenizer.TokenCount() > 0 ? tokenizer.GetString() : String();
            // Missing numbers read as 0.
            std::vector<float> numbers;
            while (tokenizer.TokensLeft() > 0)
                numbers.push_back(tokenizer.GetFloat());
            const auto number = [&](size_t i) { return i < numbers.size() ? numbers[i] : 0.0f; };
            const auto is = [&](const char* name) { return keyword.CompareNoCase(name) == 0; };
            bool styleTag = true;
            if (is("scale") || is("rscale"))
            {
                PushStyle();
                const float sx = number(0);
                // A single number serves both directions. "scale" replaces the current factors and
                // "rscale" multiplies them: inside a scale of 2, "rscale 0.5" brings the text back
                // to 1.
                const float sy = numbers.size() >= 2 ? number(1) : sx;
                if (is("scale"))
                {
                    fontStyle.scaleX = sx;
                    fontStyle.scaleY = sy;
                }
                else
                {
                    fontStyle.scaleX *= sx;
                    fontStyle.scaleY *= sy;
                }
            }
            else if (is("color"))
            {
                PushStyle();
                // Three numbers keep the current alpha. It is brought to the markup's range of 0
                // to 255 first, because the division by 255 below applies to both cases.
                const float alpha =
                    numbers.size() >= 4 ? number(3) : static_cast<float>(Channel(fontStyle.textColor[0].alpha));
                const Color color(number(0) / 255.0f, number(1) / 255.0f, number(2) / 255.0f, alpha / 255.0f);
                fontStyle.textColor[0] = fontStyle.textColor[1] = color;
                fontStyle.hasGradient = false;
            }
            else if (is("gradient"))
            {
                PushStyle();
                // The place of the second colour depends on how many numbers there are. With six,
                // it starts at index 3 and both alphas are 255. With seven, index 3 is the first
                // alpha, the second colour starts at 4 and its alpha is 255. With eight, the last
                // number is the second alpha.
                size_t at = 3;
                float a1 = 255.0f;
                if (numbers.size() >= 7)
                    a1 = number(at++);
                const float a2 = numbers.size() > at + 3 ? number(at + 3) : 255.0f;
                fontStyle.textColor[0] = Color(number(0) / 255.0f, number(1) / 255.0f, number(2) / 255.0f, a1 / 255.0f);
                fontStyle.textColor[1] =
                    Color(number(at) / 255.0f, number(at + 1) / 255.0f, number(at + 2) / 255.0f, a2 / 255.0f);
                fontStyle.hasGradient = true;
            }
            else if (is("i"))
            {
                PushStyle();
                fontStyle.isItalic = true;
            }
            else if (is("offset"))
            {
                // The offset is not part of the style, but the push gives the PopStyle of
                // "/offset" its counterpart. With other than two numbers the offset in force
                // stays.
                PushStyle();
                if (numbers.size() == 2)
                    drawingOffset = Vector2(number(0), number(1));
            }
            else if (is("font"))
            {
                PushStyle();
                // Reading the numbers has used up the tokens, so the command is split again; the
                // keyword is skipped and the next word is the font's name. The style is pushed
                // even when the name is missing or unknown, to match the closing tag.
                tokenizer.Create(token.text.c_str(), " \t");
                if (tokenizer.TokenCount() >= 2)
                {
                    tokenizer.SkipToken(1);
                    SetFont(tokenizer.GetString().c_str());
                }
            }
            else if (is("/offset"))
            {
                // Closing tags are not compared with what was opened: they take back the latest
                // push, whichever tag made it. The offset is not stacked, so it returns to zero
                // rather than to an outer offset.
                PopStyle();
                drawingOffset = Vector2(0.0f, 0.0f);
            }
            else if (is("/scale") || is("/rscale") || is("/color") || is("/gradient") || is("/i") || is("/font"))
                PopStyle();
            else
                styleTag = false;
            // Tags dealt with here become EMPTY and the later steps pass over them. Others, such
            // as "br", "center" and "valign", stay commands, because the line breaking and the
            // layout look for them with IsTag.
            if (styleTag)
                token.type = TextTokenType::EMPTY;
        }
        // Each token carries its own copy of the style, so the later steps need neither the stack
        // nor the tags. The offset is added only when drawing and does not change the line breaks.
        token.fontStyle = fontStyle;
        token.offsetX = drawingOffset.x;
        token.offsetY = drawingOffset.y;
    }
    fontStyle = savedStyle;
    fontStyleStack = savedStack;
}

void TextDisplay::PrepareBoundingRectangles(std::vector<TextToken>& tokens)
{
    // GetTextWidth and GetTextHeight measure with the member style, so every measured token's
    // style is put there for the moment.
    const FontStyle saved = fontStyle;
    for (TextToken& token : tokens)
    {
        const bool lineBreak = IsTag(token, "br");
        if (token.type != TextTokenType::TEXT && token.type != TextTokenType::SPACE && !lineBreak)
            continue;
        fontStyle = token.fontStyle;
        // A line break has no width but the height of its font. It stands on the line it opens, so
        // with two in a row the empty line between them is still one text line high.
        token.screenArea.width = lineBreak ? 0.0f : GetTextWidth(token.text.c_str());
        token.screenArea.height = GetTextHeight(token.text.c_str());
    }
    fontStyle = saved;
}

// ---- Layout ---------------------------------------------------------------------------------

float TextDisplay::BreakLines(std::vector<TextToken>& tokens, const FRect& rect, bool moveBack,
                              std::vector<float>* heights)
{
    // Fills each line from the left and starts a new one when the next token no longer fits. With
    // a width of 100, a word of 60, a blank of 5 and a word of 50 reach 115, so the second word
    // goes to the next line. Returns the height of the lines together.
    float x = 0.0f;
    int line = 0;
    float lineHeight = 0.0f;
    float total = 0.0f;
    bool wordPlaced = false;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        TextToken& token = tokens[i];
        // A tag takes no room: after a word wider than the rectangle it would
        // break the line and carry the word away from the first line.
        const bool overflow = wordPlaced && token.screenArea.width > 0.0f && x + token.screenArea.width > rect.width;
        // A "center" tag at the start of a line opens no new one, so "<br><center>" breaks only
        // once.
        if (overflow || IsTag(token, "br") || (IsTag(token, "center") && x != 0.0f))
        {
            total += lineHeight;
            // One entry for each line number, the last line's being added after the loop, so
            // heights can be indexed with token.line.
            if (heights)
                heights->push_back(lineHeight);
            ++line;
            x = 0.0f;
            lineHeight = 0.0f;
            // Tags cut a word into several tokens: in "foo <i>bar</i>baz" an overflowing "baz"
            // takes "bar" and the tags around it along, back to the blank. Only the tail of the
            // line moves, so the line numbers still ascend as ForEachLine needs.
            if (moveBack && overflow && token.type != TextTokenType::SPACE)
                for (size_t j = i; j-- > 0 && tokens[j].line == line - 1;)
                {
                    if (tokens[j].type == TextTokenType::SPACE || IsTag(tokens[j], "br"))
                        break;
                    tokens[j].line = line;
                }
        }
        token.line = line;
        if (token.type == TextTokenType::SPACE && x == 0.0f)
        {
            // No blank at the start of a line.
            token.type = TextTokenType::EMPTY;
            // A blank that itself caused the overflow is dropped this way too. It keeps its
            // height, so a line of nothing but blanks does not collapse.
            token.screenArea.width = 0.0f;
        }
        else
            x += token.screenArea.width;
        lineHeight = std::max(lineHeight, token.screenArea.height);
        if (token.type == TextTokenType::TEXT)
            wordPlaced = true;
    }
    total += lineHeight;
    if (heights)
        heights->push_back(lineHeight);
    return total;
}

void TextDisplay::DoLayout(std::vector<TextToken>& tokens, const FRect& rect)
{
    // The order is fixed: sizes depend on the styles, line breaks on the sizes and positions on
    // the lines. LayoutTextY also sets the x positions, which LayoutTextX then only shifts, so it
    // has to come first.
    PrepareFontStyles(tokens);
    PrepareBoundingRectangles(tokens);
    const float total = BreakLines(tokens, rect, true, nullptr);
    LayoutTextY(tokens, rect, total);
    LayoutTextX(tokens, rect);
}

int TextDisplay::DoLayout(std::vector<TextToken>& tokens, const FRect& rect, int page)
{
    // Styles are prepared for the whole text before the other pages are dropped, so a colour
    // opened on page 0 still holds on page 1.
    PrepareFontStyles(tokens);
    PrepareBoundingRectangles(tokens);
    std::vector<float> heights;
    const float total = BreakLines(tokens, rect, false, &heights);
    std::vector<int> pageOfLine(heights.size(), 0);
    std::vector<int> firstLineOfPage(1, 0);
    int current = 0;
    float filled = 0.0f;
    // A rectangle without height (an item drawn before it is first aligned)
    // has no pages to fill: its lines stay on one.
    for (size_t line = 0; line < heights.size(); ++line)
    {
        // Five lines of 20 in a height of 50 fall on pages 0, 0, 1, 1 and 2. The check on filled
        // lets a line higher than the rectangle have a page to itself instead of leaving an empty
        // page before it.
        if (filled > 0.0f && rect.height > 0.0f && filled + heights[line] > rect.height)
        {
            ++current;
            filled = 0.0f;
            firstLineOfPage.push_back(static_cast<int>(line));
        }
        filled += heights[line];
        pageOfLine[line] = current;
    }
    std::vector<TextToken> kept;
    for (TextToken& token : tokens)
    {
        const size_t line = static_cast<size_t>(token.line);
        // A page number out of range matches no line, so nothing is kept and firstLineOfPage is
        // not read outside its bounds.
        if (line < pageOfLine.size() && pageOfLine[line] == page)
        {
            token.line -= firstLineOfPage[static_cast<size_t>(page)];
            kept.push_back(token);
        }
    }
    tokens.swap(kept);
    LayoutTextY(tokens, rect, total);
    LayoutTextX(tokens, rect);
    // The index of the last page, not the number of pages; 0 for an empty text.
    return current;
}

void TextDisplay::LayoutTextY(std::vector<TextToken>& tokens, const FRect& rect, float height)
{
    // The bottom entry is the display's own alignment; the size check at the closing tag keeps it
    // from being popped, so back() is valid throughout.
    std::vector<Alignment> stack(1, verticalAlignment);
    Alignment block = verticalBlockAlignment;
    float top = rect.y;
    const auto alignmentOf = [](const TextToken& token)
    {
        // Points to the word after the keyword, or is null when the tag has no blank. "valign
        // bottom" gives BOTTOM; a missing or unknown word ends as CENTER.
        const char* argument = std::strpbrk(token.text.c_str(), " \t");
        while (argument && (*argument == ' ' || *argument == '\t'))
            ++argument;
        return argument;
    };
    ForEachLine(tokens,
                [&](size_t begin, size_t end)
                {
                    float lineHeight = 0.0f;
                    // The height of the line is needed before its first token can be placed, hence
                    // two passes.
                    for (size_t i = begin; i < end; ++i)
                        lineHeight = std::max(lineHeight, tokens[i].screenArea.height);
                    float x = rect.x;
                    for (size_t i = begin; i < end; ++i)
                    {
                        TextToken& token = tokens[i];
                        const bool vBlock = IsTag(token, "vBlockAlign");
                        if (vBlock || IsTag(token, "valign"))
                        {
                            const char* argument = alignmentOf(token);
                            const Alignment alignment = argument && strcasecmp(argument, "top") == 0      ? TOP
                                                        : argument && strcasecmp(argument, "bottom") == 0 ? BOTTOM
                                                                                                           : CENTER;
                            if (vBlock)
                                block = alignment;
                            else
                                stack.push_back(alignment);
                        }
                        else if (IsTag(token, "/valign") && stack.size() > 1)
                            stack.pop_back();
                        // Three parts: the line's top, the token's place within its line and the
                        // block's place in the rectangle. A token 20 high at the bottom of a line
                        // of 30 moves down by 10; a block of 80 centred in 200 adds 60.
                        token.screenArea.y = top + Offset(stack.back(), lineHeight - token.screenArea.height) +
                                             Offset(block, rect.height - height);
                        token.screenArea.x = x;
                        x += token.screenArea.width;
                    }
                    top += lineHeight;
                });
}

void TextDisplay::LayoutTextX(std::vector<TextToken>& tokens, const FRect& rect)
{
    std::vector<Alignment> stack(1, horizontalAlignment);
    ForEachLine(tokens,
                [&](size_t begin, size_t end)
                {
                    // The first word or blank decides for the whole line. Tags before it on the
                    // line count; later ones take effect on the following lines, since the stack
                    // lives on between lines.
                    Alignment alignment = stack.back();
                    bool decided = false;
                    float width = 0.0f;
                    for (size_t i = begin; i < end; ++i)
                    {
                        const TextToken& token = tokens[i];
                        if (IsTag(token, "halign"))
                        {
                            const char* argument = std::strpbrk(token.text.c_str(), " \t");
                            while (argument && (*argument == ' ' || *argument == '\t'))
                                ++argument;
                            stack.push_back(argument && strcasecmp(argument, "left") == 0    ? LEFT
                                            : argument && strcasecmp(argument, "right") == 0 ? RIGHT
                                                                                              : CENTER);
                        }
                        else if (IsTag(token, "center"))
                            stack.push_back(CENTER);
                        else if ((IsTag(token, "/halign") || IsTag(token, "/center")) && stack.size() > 1)
                            stack.pop_back();
                        if (!decided && (token.type == TextTokenType::TEXT || token.type == TextTokenType::SPACE))
                        {
                            alignment = stack.back();
                            decided = true;
                        }
                        width += token.screenArea.width;
                    }
                    const float shift = Offset(alignment, rect.width - width);
                    for (size_t i = begin; i < end; ++i)
                        tokens[i].screenArea.x += shift;
                });
}

// ---- Drawing --------------------------------------------------------------------------------

bool TextDisplay::DrawTokens(const std::vector<TextToken>& tokens, const Vector2& origin)
{
    // The loop overwrites the member style with the tokens' own; the pop at the end restores the
    // caller's.
    PushStyle();
    bool reachedLast = true;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        const TextToken& token = tokens[i];
        if (token.type == TextTokenType::TEXT)
        {
            fontStyle = token.fontStyle;
            const float x = origin.x + token.screenArea.x + token.offsetX;
            const float y = origin.y + token.screenArea.y + token.offsetY;
            const float dx = fontStyle.decorationOffset.x;
            const float dy = fontStyle.decorationOffset.y;
            if (fontStyle.decoration == DECORATION_OUTLINE || fontStyle.decoration == DECORATION_SHADOW)
            {
                // The copies do not use up the typewriter's characters.
                const bool constrict = constrictCharactersToDisplay;
                constrictCharactersToDisplay = false;
                // The copies are drawn before the text so that it lies on top of them. A shadow is
                // one copy; an outline has four, which for an offset of (1, 1) lie one pixel away
                // along both diagonals.
                fontStyle.textColor[0] = fontStyle.textColor[1] = fontStyle.decorationColor;
                fontStyle.hasGradient = false;
                DrawSimple(x + dx, y + dy, token.text.c_str(), Vector2());
                if (token.fontStyle.decoration == DECORATION_OUTLINE)
                {
                    DrawSimple(x - dx, y + dy, token.text.c_str(), Vector2());
                    DrawSimple(x + dx, y - dy, token.text.c_str(), Vector2());
                    DrawSimple(x - dx, y - dy, token.text.c_str(), Vector2());
                }
                constrictCharactersToDisplay = constrict;
                fontStyle = token.fontStyle;
            }
            DrawSimple(x, y, token.text.c_str(), Vector2());
        }
        // Stops as soon as the limit is used up; the result is true only if no token follows.
        // Blanks between words never reach DrawSimple and so use up none of the limit.
        if (constrictCharactersToDisplay && currentDisplayedCharacters >= maxDisplayedCharacters)
        {
            reachedLast = i + 1 == tokens.size();
            break;
        }
    }
    PopStyle();
    return reachedLast;
}

void TextDisplay::DrawSimple(float x, float y, const char* text, const Vector2&)
{
    Font* font = fontStyle.font;
    if (!font || !text)
        return;
    lastMaterial = &font->GetMaterial();
    int n = static_cast<int>(std::strlen(text));
    if (constrictCharactersToDisplay)
    {
        // The whole word is counted first and the excess then cut off. With a limit of 10 and 8
        // already shown, a word of 5 brings the count to 13 and keeps 5 - 3 = 2 characters.
        currentDisplayedCharacters += n;
        if (currentDisplayedCharacters > maxDisplayedCharacters)
            n = std::max(0, n - (currentDisplayedCharacters - maxDisplayedCharacters));
    }
    const float sx = fontStyle.scaleX * globalScaleX;
    const float sy = fontStyle.scaleY * globalScaleY;
    uint8_t top[4] = {Channel(fontStyle.textColor[0].red), Channel(fontStyle.textColor[0].green),
                      Channel(fontStyle.textColor[0].blue), Channel(fontStyle.textColor[0].alpha)};
    uint8_t bottom[4] = {Channel(fontStyle.textColor[1].red), Channel(fontStyle.textColor[1].green),
                         Channel(fontStyle.textColor[1].blue), Channel(fontStyle.textColor[1].alpha)};

    vertices.clear();
    float pen = x;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < n; ++i)
    {
        const int code = p[i];
        float advance = 0.0f;
        // Only blanks kept inside a word arrive here; they move the pen without a quad.
        if (code == BLANK)
            advance = font->GetCharWidth(code, false);
        else
        {
            float width = 0.0f;
            FRect uv;
            FRect glyph;
            font->GetCharData(code, advance, width, uv, glyph);
            FRect quad(pen + (advance - width) * 0.5f, y, glyph.width * sx, glyph.height * sy);
            // Cuts the upright quad, before slant and rotation, and the texture rectangle by the
            // same fractions. A quad at 10, 20 wide, against a left border of 15 keeps 15: uv.x
            // moves on by a quarter of uv.width, which then shrinks to three quarters. Quads
            // without area are left out because their size is the divisor.
            if (clipping && quad.width > 0.0f && quad.height > 0.0f)
            {
                const float left = std::max(quad.x, clipArea.x);
                const float right = std::min(quad.x + quad.width, clipArea.x + clipArea.width);
                const float upper = std::max(quad.y, clipArea.y);
                const float lower = std::min(quad.y + quad.height, clipArea.y + clipArea.height);
                const float keptWidth = std::max(0.0f, right - left);
                const float keptHeight = std::max(0.0f, lower - upper);
                uv.x += uv.width * (std::min(left - quad.x, quad.width) / quad.width);
                uv.width *= keptWidth / quad.width;
                uv.y += uv.height * (std::min(upper - quad.y, quad.height) / quad.height);
                uv.height *= keptHeight / quad.height;
                quad = FRect(std::min(left, quad.x + quad.width), std::min(upper, quad.y + quad.height), keptWidth,
                             keptHeight);
            }
            Vector2 corners[4] = {Vector2(quad.x, quad.y), Vector2(quad.x + quad.width, quad.y),
                                  Vector2(quad.x + quad.width, quad.y + quad.height),
                                  Vector2(quad.x, quad.y + quad.height)};
            if (fontStyle.isItalic)
            {
                corners[0].x += ITALIC_SHEAR * quad.height;
                corners[1].x += ITALIC_SHEAR * quad.height;
            }
            if (rotation != 0.0f)
                for (Vector2& corner : corners)
                {
                    const Vector3 turned = rotationMatrix * Vector3(corner.x, corner.y, 1.0f);
                    corner = Vector2(turned.x, turned.y);
                }
            if (ratioCorrection)
                Align2d::CorrectRatio(corners, 4);
            const float uvs[4][2] = {{uv.x, uv.y}, {uv.x + uv.width, uv.y}, {uv.x + uv.width, uv.y + uv.height},
                                     {uv.x, uv.y + uv.height}};
            // Two triangles sharing the diagonal from top right to bottom left. Corners 0 and 1
            // are the upper ones and take the top colour, 2 and 3 the bottom colour, which makes
            // the gradient.
            for (int corner : {0, 1, 3, 1, 3, 2})
            {
                Vertex v;
                v.x = corners[corner].x;
                v.y = corners[corner].y;
                v.z = 0.0f;
                std::memcpy(v.rgba, corner < 2 ? top : bottom, 4);
                v.u = uvs[corner][0];
                v.v = uvs[corner][1];
                vertices.push_back(v);
            }
        }
        // Has to agree with the sum in GetTextWidth, or words would drift from the places the
        // layout gave them.
        pen += advance * sx + font->spacingX * sx;
    }

    if (!vertices.empty())
    {
        Render2d& render2d = Render2d::Instance();
        // Within a Draw call the pass is already open and is shared by all words; only a call from
        // outside one opens and closes its own.
        const bool opened = render2d.GetNesting() == 0;
        if (opened)
            render2d.Begin(true);
        RenderStatesBuffer local;
        local.Set(R::TEXTURE, font->GetMaterial().GetTexture(0), 0);
        // Modulating multiplies the glyph image by the vertex colour, in colour and alpha, so the
        // style's colours tint the text.
        local.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
        local.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
        render2d.PrepareImmediateRendering(Vertex3f_ColorRGBA8_TexCoord2f);
        Submit(vertices.data(), static_cast<int>(vertices.size()));
        local.Reset();
        if (opened)
            render2d.End();
    }
    if (!delayedDrawing)
        lastMaterial = nullptr;
}

void TextDisplay::Draw(const char* text, float x, float y)
{
    // Moves the display rectangle without making it smaller, so lines wrap at the same width
    // whatever x is.
    Draw(text, FRect(displayRect.x + x, displayRect.y + y, displayRect.width, displayRect.height));
}

void TextDisplay::Draw(const char* text, const FRect& rect)
{
    Render2d& render2d = Render2d::Instance();
    render2d.Begin(true);
    tokenContainer.clear();
    ParseText(tokenContainer, text);
    DoLayout(tokenContainer, rect);
    DrawTokens(tokenContainer, Vector2(0.0f, 0.0f));
    tokenContainer.clear();
    render2d.End();
}

int TextDisplay::Draw(const char* text, const FRect& rect, int page)
{
    bool done = false;
    // Each character drawn comes from at least one byte of the text, so its full length is a limit
    // that cuts nothing off.
    const int length = text ? static_cast<int>(std::strlen(text)) : 0;
    Draw(text, rect, page, length, done);
    return lastPageCount;
}

bool TextDisplay::Draw(const char* text, const FRect& rect, int page, int maxCharacters, bool& done)
{
    Render2d& render2d = Render2d::Instance();
    render2d.Begin(true);
    // The count runs over the whole page, from word to word, and so must start at zero before
    // DrawTokens.
    currentDisplayedCharacters = 0;
    maxDisplayedCharacters = maxCharacters;
    constrictCharactersToDisplay = true;
    tokenContainer.clear();
    ParseText(tokenContainer, text);
    const int last = DoLayout(tokenContainer, rect, page);
    lastPageCount = last + 1;
    // done tells whether this page was drawn to its end, the return value whether it is the last
    // page. A text appearing letter by letter needs both: done to stop raising maxCharacters, the
    // result to know if another page follows.
    done = DrawTokens(tokenContainer, Vector2(0.0f, 0.0f));
    tokenContainer.clear();
    currentDisplayedCharacters = 0;
    maxDisplayedCharacters = -1;
    // Switched off again so that a later Draw without a page is not cut by this call's limit.
    constrictCharactersToDisplay = false;
    render2d.End();
    return page == last;
}
