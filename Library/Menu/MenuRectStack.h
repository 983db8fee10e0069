#pragma once
// The stack of menu rectangles through which menu items place themselves.
// Least form until the menu framework is built: an empty stack, so every
// transform is the identity.

#include "Library/Math/Vector2.h"
#include "Library/Util/FRect.h"

#include <vector>

struct MenuRect
{
    FRect rect;
};

class MenuRectStack
{
public:
    void Push(const MenuRect& rect) { rects.push_back(rect); }
    void Pop()
    {
        if (!rects.empty())
            rects.pop_back();
    }
    // The four corners of the rectangle (top left, top right, bottom right,
    // bottom left) in screen space.
    void Transform(const FRect& rect, Vector2* corners) const
    {
        corners[0] = Vector2(rect.x, rect.y);
        corners[1] = Vector2(rect.x + rect.width, rect.y);
        corners[2] = Vector2(rect.x + rect.width, rect.y + rect.height);
        corners[3] = Vector2(rect.x, rect.y + rect.height);
    }
    Vector2 Transform(const Vector2& point) const { return point; }

private:
    std::vector<MenuRect> rects;
};
