#pragma once
// A stack of 2D affine transforms built from rectangles with an angle: each
// level maps a rectangle's local space (origin at its top-left corner, y
// down) into its parent's, turned about the rectangle's centre. Menu items
// place their children and draw through it; effects push moves, turns and
// scales. Row-vector matrices: a point is multiplied from the left, the third
// row holds the translation.

#include "Library/Math/Matrix3.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/FRect.h"

struct MenuRect
{
    MenuRect() = default;
    MenuRect(const FRect& rect_, float angle_) : rect(rect_), angle(angle_) {}

    FRect rect;
    float angle = 0.0f; // radians, about the rectangle's centre
};

class MenuRectStack
{
public:
    static constexpr int MAX_SIZE = 32;

    void Push(const MenuRect& rect);
    // With entries below, m applies first, then the transforms below it.
    void Push(const Matrix3& m);
    void Pop();

    static Matrix3 RectToTransform(const MenuRect& rect);
    static Matrix3 Translation(float x, float y);

    Vector2 Transform(const Vector2& point) const;
    Vector2 TransformInv(const Vector2& point) const;
    // The rectangle's corners (top left, top right, bottom right, bottom
    // left) through the rectangle itself and the stack.
    void Transform(const MenuRect& rect, Vector2* corners);
    void Transform(const FRect& rect, Vector2* corners);

    // Pushes counted, also those beyond the stored entries.
    int GetSize() const { return menuRectStackSize; }
    const Matrix3* GetTop() const;

private:
    Matrix3 menuRectStack[MAX_SIZE];
    int menuRectStackSize = 0;
    bool reportedOverflow = false;
};
