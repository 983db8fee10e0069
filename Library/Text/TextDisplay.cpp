#include "Library/Text/TextDisplay.h"

#include "Library/Debug/CallTrace.h"
#include "Library/Util/FRect.h"

#include <cstring>

void TextDisplay::Init()
{
    CallTrace::Record("TextDisplay::Init");
}

void TextDisplay::Exit()
{
    CallTrace::Record("TextDisplay::Exit");
    fonts.clear();
}

void TextDisplay::Reset()
{
    CallTrace::Record("TextDisplay::Reset");
    styleStack.clear();
    style = Style();
    std::lock_guard<std::mutex> guard(lock);
    drawn.clear();
}

void TextDisplay::AddFont(const char* name, Font* font)
{
    CallTrace::Record("TextDisplay::AddFont");
    fonts.emplace_back(String(name), font);
}

Font* TextDisplay::GetFont(const char* name) const
{
    for (const std::pair<String, Font*>& entry : fonts)
        if (entry.first == name)
            return entry.second;
    return nullptr;
}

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

void TextDisplay::Draw(const char* text, const FRect& rect)
{
    DrawSimple(rect.x, rect.y, text, style.charScale);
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
    if (drawn.size() >= MAX_RECORDED)
        drawn.erase(drawn.begin(), drawn.begin() + MAX_RECORDED / 2);
    drawn.push_back(entry);
}

std::vector<TextDisplay::DrawnText> TextDisplay::TakeDrawnTexts()
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<DrawnText> taken;
    taken.swap(drawn);
    return taken;
}
