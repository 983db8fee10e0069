/*
 * Draws a text into the item's rectangle through the shared TextDisplay. DoRender transforms the
 * rectangle's corners, takes position, size and angle from them, sets up the display, draws the
 * current page and puts the display's settings back. A literal text wins over the text id, which
 * is used only while the literal is empty. Drawing also yields the number of pages; after a change
 * of text pageCount is -1 until the next draw.
 */
#include "Library/Menu/Items/MenuText.h"

#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Menu/MenuTraversalState.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Text/TextManager.h"

#include <algorithm>
#include <cmath>

namespace
{
FactoryRegister<MenuItem, MenuText> registerMenuText("MenuText");
FactoryRegister<Object, MenuText> registerMenuTextObject("MenuText");

float MenuTextLength(const Vector2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}
} // namespace

// The text keys are in a method of their own so that an owner such as the slider can put them into
// its own section.
void MenuText::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuText", name);
    MembersSerialize(serializer);
    MenuItem::Serialize(serializer, name);
    serializer->SectionEnd();
}

void MenuText::MembersSerialize(Serializer* serializer)
{
    serializer->Update("TextID", &textId);
    serializer->Update("Text", text);
    serializer->Update("TextColor", &textColor);
    serializer->Update("DisabledTextColor", &disabledTextColor);
    serializer->Update("DynamicScale", &dynamicScale);
    serializer->Update("ShadowColor", &shadowColor);
    serializer->Update("TextHAlign", &textHAlign);
    serializer->Update("TextVAlign", &textVAlign);
    serializer->Update("Font", fontName);
    serializer->Update("FontScale", &fontScale);
    serializer->Update("DropShadow", &drawShadowed);
}

// Compares addresses, not characters: handing the item its own buffer leaves it alone instead of
// assigning the text from itself. Null empties the literal, and DoRender then falls back to
// textId. currentPage stays as it was.
void MenuText::SetText(const char* newText)
{
    if (newText != nullptr && newText == text.c_str() && text.Length() > 0)
        return;
    pageCount = -1;
    if (newText == nullptr)
        text = String();
    else
        text = newText;
}

void MenuText::SetTextId(int id)
{
    if (id != textId)
        pageCount = -1;
    textId = id;
}

void MenuText::DoRender(MenuTraversalState* state)
{
    TextManager& texts = TextManager::Instance();
    if (text.Length() == 0 && (textId == -1 || !texts.HasText(textId, 0)))
        return;

    Vector2 corners[4];
    state->menuRectStack.Transform(alignedRect, corners);
    // Corners 0 and 2 lie opposite each other, so their middle is the centre at any angle.
    const Vector2 centre = (corners[0] + corners[2]) * 0.5f;
    const float topLength = MenuTextLength(corners[1] - corners[0]);
    const float sideLength = MenuTextLength(corners[2] - corners[1]);
    float angle = std::atan2(corners[1].y - corners[0].y, corners[1].x - corners[0].x);
    if (angle < 0.0f)
        angle += Math::DOUBLE_PI;
    const Color tint = state->Tint(textColor);

    TextDisplay& display = TextDisplay::Instance();
    display.PushStyle();
    // The display is shared, so rotation, centre and alignments are kept here and put back at the
    // end; otherwise they would carry over into later texts.
    const float savedRotation = display.rotation;
    const Vector2 savedCentre = display.rotationCenter;
    const TextDisplay::Alignment savedH = display.horizontalAlignment;
    const TextDisplay::Alignment savedV = display.verticalBlockAlignment;
    display.rotation = angle;
    display.rotationCenter = centre;
    display.UpdateRotMatrix();

    Vector2 scale = fontScale;
    if (dynamicScale && alignedRect.rect.width > 0.0f && alignedRect.rect.height > 0.0f)
    {
        // The smaller ratio is taken so that the text fits both ways. For a rectangle drawn at its
        // own size, with a reference of 640 by 480 and a window of 1280 by 960, k starts at 1, the
        // divisor is 0.5 and the font scale is doubled.
        float k = std::min(topLength / alignedRect.rect.width, sideLength / alignedRect.rect.height);
        const float wx = Align2d::windowSize.x > 0.0f ? Align2d::referenceSize.x / Align2d::windowSize.x : 1.0f;
        const float wy = Align2d::windowSize.y > 0.0f ? Align2d::referenceSize.y / Align2d::windowSize.y : 1.0f;
        const float divisor = std::max(wx, wy);
        if (divisor > 0.0f)
            k /= divisor;
        scale = scale * k;
    }
    FontStyle& style = display.fontStyle;
    style.scaleX = scale.x;
    style.scaleY = scale.y;
    display.horizontalAlignment = static_cast<TextDisplay::Alignment>(textHAlign);
    display.verticalBlockAlignment = static_cast<TextDisplay::Alignment>(textVAlign);
    display.SetFont(fontName.c_str());
    if (drawShadowed)
    {
        // The outline takes the text's alpha, so both fade together.
        shadowColor.alpha = tint.alpha;
        style.decoration = DECORATION_OUTLINE;
        style.decorationColor = shadowColor;
        style.decorationOffset = Vector2(2.0f, 2.0f);
    }
    const Color colour = GetBoolState(STATE_ENABLED) ? tint : disabledTextColor;
    style.textColor[0] = style.textColor[1] = colour;
    style.hasGradient = false;

    // An upright rectangle with the transformed side lengths around the same centre;
    // display.rotation does the turning, so the angle must not be applied here too.
    const FRect layout(centre.x - topLength * 0.5f, centre.y - sideLength * 0.5f, topLength, sideLength);
    if (text.Length() == 0)
    {
        pageCount = display.Draw(texts.GetText(textId, 0), layout, currentPage);
    }
    else
    {
        const String prepared = menu != nullptr ? menu->PrepareString(text.c_str()) : text;
        pageCount = display.Draw(prepared.c_str(), layout, currentPage);
    }
    // Has to come before PopStyle, as the bar's width is measured with the font and scale set
    // above.
    if (strikeThrough)
        RenderStrikeThrough(state);

    display.PopStyle();
    display.rotation = savedRotation;
    display.rotationCenter = savedCentre;
    // Setting rotation and centre back is not enough by itself: the matrix has to be rebuilt from
    // them, as it was after they were changed.
    display.UpdateRotMatrix();
    display.horizontalAlignment = savedH;
    display.verticalBlockAlignment = savedV;
}

void MenuText::RenderStrikeThrough(MenuTraversalState* state)
{
    TextDisplay& display = TextDisplay::Instance();
    const char* measured = text.Length() > 0 ? text.c_str() : TextManager::Instance().GetText(textId, 0);
    const float width = std::floor(display.GetTextWidth(measured));
    // Ten units high and centred on the rectangle's height: with y at 100 and a height of 50 it
    // runs from 120 to 130.
    const MenuRect bar(FRect(alignedRect.rect.x, alignedRect.rect.y + (alignedRect.rect.height - 10.0f) * 0.5f,
                             width, 10.0f),
                       alignedRect.angle + strikeThroughAngle);
    Vector2 corners[4];
    state->menuRectStack.Transform(bar, corners);
    Vector2 uvs[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    const Color tint = state->Tint(strikeThroughColor);
    const Color colors[4] = {tint, tint, tint, tint};
    using R = RenderStates;
    RenderStatesBuffer pushed;
    pushed.Set(R::SAMPLER_MIPFILTER, static_cast<int>(R::FILTER_NONE));
    pushed.Set(R::SAMPLER_MINFILTER, static_cast<int>(R::FILTER_LINEAR));
    pushed.Set(R::SAMPLER_MAGFILTER, static_cast<int>(R::FILTER_LINEAR));
    Align2d::CorrectRatio(corners, 4);
    Render2d::Instance().RenderQuad(corners, MenuManager::Instance().GetStrikeThroughTexture(), colors, uvs, true,
                                    nullptr);
    pushed.Reset();
}
