#pragma once
// Draws texts with inline markup in registered fonts. Least form until the text
// renderer is built: fonts by name, the style stack, a fixed advance of half
// the character scale's 32 pixels per character, and the texts drawn.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/String.h"

#include <cstring>
#include <utility>
#include <vector>

class Font;

class TextDisplay : public Singleton<TextDisplay>
{
public:
    struct Style
    {
        Color color = Color::WHITE;
        Vector2 scale = Vector2(1.0f, 1.0f);
        String font;
    };

    void Init() { CallTrace::Record("TextDisplay::Init"); }
    void Exit()
    {
        CallTrace::Record("TextDisplay::Exit");
        fonts.clear();
    }
    // Drops every pending text and style.
    void Reset()
    {
        CallTrace::Record("TextDisplay::Reset");
        styles.clear();
        style = Style();
        drawnTexts.clear();
    }
    void AddFont(const char* name, Font* font)
    {
        CallTrace::Record("TextDisplay::AddFont");
        fonts.emplace_back(String(name), font);
    }
    Font* GetFont(const char* name) const
    {
        for (const std::pair<String, Font*>& entry : fonts)
            if (entry.first == name)
                return entry.second;
        return nullptr;
    }
    void Draw(const char* text, const FRect&)
    {
        CallTrace::Record("TextDisplay::Draw");
        drawnTexts.emplace_back(text);
    }
    void DrawSimple(float, float, const char* text, const Vector2&)
    {
        CallTrace::Record("TextDisplay::DrawSimple");
        drawnTexts.emplace_back(text);
    }
    float GetTextWidth(const char* text) const
    {
        return text ? 16.0f * style.scale.x * static_cast<float>(std::strlen(text)) : 0.0f;
    }
    void SetFont(const char* name) { style.font = name; }
    void PushStyle()
    {
        CallTrace::Record("TextDisplay::PushStyle");
        styles.push_back(style);
    }
    void PopStyle()
    {
        CallTrace::Record("TextDisplay::PopStyle");
        if (!styles.empty())
        {
            style = styles.back();
            styles.pop_back();
        }
    }
    size_t GetStyleDepth() const { return styles.size(); }

    Style style;
    // Host addition: what was drawn since the last Reset.
    std::vector<String> drawnTexts;

private:
    std::vector<std::pair<String, Font*>> fonts;
    std::vector<Style> styles;
};
