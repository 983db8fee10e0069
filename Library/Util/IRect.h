#pragma once
// An integer rectangle from its corner with the smallest coordinates.

struct IRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr IRect() = default;
    constexpr IRect(int px, int py, int w, int h) : x(px), y(py), width(w), height(h) {}
};
