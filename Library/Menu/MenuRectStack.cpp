/*
 * Composes each pushed matrix with the entry below it, so that the top entry alone maps local
 * coordinates to the outermost space. Rectangles are turned into matrices first; points then go
 * through the top entry or its inverse. Pushes and pops have to pair up, because a plain count is
 * the sole record of the depth.
 */
#include "Library/Menu/MenuRectStack.h"

#include "Library/Debug/Debug.h"

void MenuRectStack::Push(const MenuRect& rect)
{
    Push(RectToTransform(rect));
}

// A push beyond the stored entries is counted only, so that its pop
// balances it; drawing beneath goes on through the deepest stored entry.
void MenuRectStack::Push(const Matrix3& m)
{
    if (menuRectStackSize >= MAX_SIZE)
    {
        if (!reportedOverflow)
            Error("MenuRectStack: items nested deeper than %d levels are placed as if at level %d\n",
                  MAX_SIZE, MAX_SIZE);
        reportedOverflow = true;
        ++menuRectStackSize;
        return;
    }
    // The left factor acts first on a row vector, so a point passes through m and then through
    // everything already composed below.
    menuRectStack[menuRectStackSize] = menuRectStackSize == 0 ? m : m * menuRectStack[menuRectStackSize - 1];
    ++menuRectStackSize;
}

void MenuRectStack::Pop()
{
    if (menuRectStackSize > 0)
        --menuRectStackSize;
}

const Matrix3* MenuRectStack::GetTop() const
{
    if (menuRectStackSize == 0)
        return nullptr;
    // A count of 33 still yields index 31, the deepest stored entry. The pointer leads into the
    // stack's own array, so a later push at that level overwrites what it shows.
    return &menuRectStack[(menuRectStackSize > MAX_SIZE ? MAX_SIZE : menuRectStackSize) - 1];
}

Matrix3 MenuRectStack::Translation(float x, float y)
{
    return Matrix3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, x, y, 1.0f);
}

Matrix3 MenuRectStack::RectToTransform(const MenuRect& r)
{
    const float hw = r.rect.width * 0.5f;
    const float hh = r.rect.height * 0.5f;
    // Moves the centre to the origin, turns, then moves the centre to its place. With x 10, y 20,
    // width 100, height 40 and no angle, (0, 0) becomes (-50, -20) and then (10, 20).
    return Translation(-hw, -hh) * Matrix3::CreateRotationZ(r.angle) * Translation(r.rect.x + hw, r.rect.y + hh);
}

namespace
{
Vector2 MenuRectApply(const Matrix3& m, const Vector2& p)
{
    return Vector2(p.x * m(0, 0) + p.y * m(1, 0) + m(2, 0), p.x * m(0, 1) + p.y * m(1, 1) + m(2, 1));
}
} // namespace

Vector2 MenuRectStack::Transform(const Vector2& point) const
{
    const Matrix3* top = GetTop();
    return top ? MenuRectApply(*top, point) : point;
}

Vector2 MenuRectStack::TransformInv(const Vector2& point) const
{
    const Matrix3* top = GetTop();
    return top ? MenuRectApply(top->Inverse(), point) : point;
}

void MenuRectStack::Transform(const MenuRect& rect, Vector2* corners)
{
    Push(rect);
    const float w = rect.rect.width;
    const float h = rect.rect.height;
    corners[0] = Transform(Vector2(0.0f, 0.0f));
    corners[1] = Transform(Vector2(w, 0.0f));
    corners[2] = Transform(Vector2(w, h));
    corners[3] = Transform(Vector2(0.0f, h));
    Pop();
}

void MenuRectStack::Transform(const FRect& rect, Vector2* corners)
{
    Transform(MenuRect(rect, 0.0f), corners);
}
