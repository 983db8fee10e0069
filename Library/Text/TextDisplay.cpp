#include "Library/Text/TextDisplay.h"

#include <cstring>

void TextDisplay::PushStyle()
{
    styleStack.push_back(style);
}

void TextDisplay::PopStyle()
{
    if (styleStack.empty())
        return;
    style = styleStack.back();
    styleStack.pop_back();
}

void TextDisplay::SetFont(const char* name)
{
    style.font = name;
}

float TextDisplay::GetTextWidth(const char* text) const
{
    return text ? static_cast<float>(std::strlen(text)) * CHARACTER_WIDTH * style.charScale.x : 0.0f;
}

void TextDisplay::DrawSimple(float x, float y, const char* text, const Vector2&)
{
    DrawnText entry;
    entry.x = x;
    entry.y = y;
    entry.text = text;
    entry.color = style.color;
    entry.font = style.font;
    std::lock_guard<std::mutex> guard(lock);
    drawn.push_back(entry);
}

std::vector<TextDisplay::DrawnText> TextDisplay::TakeDrawnTexts()
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<DrawnText> taken;
    taken.swap(drawn);
    return taken;
}
