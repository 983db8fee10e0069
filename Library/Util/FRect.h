#pragma once
// A rectangle from its corner with the smallest coordinates.

struct FRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr FRect() = default;
    constexpr FRect(float px, float py, float w, float h) : x(px), y(py), width(w), height(h) {}
    void Set(float px, float py, float w, float h)
    {
        x = px;
        y = py;
        width = w;
        height = h;
    }

    // All zero when the rectangles are apart; rectangles that only touch give
    // a rectangle of zero width or height at the touching edge.
    static FRect Intersection(const FRect& a, const FRect& b);
};
