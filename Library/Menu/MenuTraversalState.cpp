/*
 * Keeps the colour, item and pointer stacks of a walk over a menu. Colours are combined when
 * pushed, so tinting reads the top entry only and a pop restores the previous tint. Pops on an
 * empty stack do nothing.
 */
#include "Library/Menu/MenuTraversalState.h"

namespace
{
Color MenuTintMultiply(const Color& a, const Color& b)
{
    return Color(a.red * b.red, a.green * b.green, a.blue * b.blue, a.alpha * b.alpha);
}
} // namespace

MenuTraversalState::MenuTraversalState(float deltaTime_, bool isUpdate_) : deltaTime(deltaTime_), isUpdate(isUpdate_)
{
}

void MenuTraversalState::PushColor(const Color& color, bool replace)
{
    // A replacing colour is stored as given, whatever lies below. Otherwise the product is stored:
    // 0.5 pushed over 0.5 gives 0.25.
    if (colorTint.empty() || replace)
        colorTint.push_back({color, replace});
    else
        colorTint.push_back({MenuTintMultiply(colorTint.back().color, color), false});
}

void MenuTraversalState::PopColor()
{
    if (!colorTint.empty())
        colorTint.pop_back();
}

Color MenuTraversalState::Tint(const Color& color) const
{
    if (colorTint.empty())
        return color;
    if (colorTint.back().replace)
        return colorTint.back().color;
    Color tinted = MenuTintMultiply(colorTint.back().color, color);
    tinted.Clamp(0.0f, 1.0f);
    return tinted;
}

Color MenuTraversalState::TintAdditive(const Color& color) const
{
    if (colorTint.empty())
        return color;
    if (colorTint.back().replace)
        return colorTint.back().color;
    // Unlike Tint this adds, so the clamp matters for ordinary colours too: 0.75 + 0.5 ends at 1.
    Color sum = colorTint.back().color + color;
    sum.Clamp(0.0f, 1.0f);
    return sum;
}

void MenuTraversalState::PopItem()
{
    if (!items.empty())
        items.pop_back();
}

void MenuTraversalState::PopInput()
{
    if (!inputPosition.empty())
        inputPosition.pop_back();
}
