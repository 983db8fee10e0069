/*
 * Holds two ints as a plain value type with a few compile-time constants; tuple() hands out the
 * address of x, so y must stay declared directly after it.
 */
#pragma once
// A pair of ints: texture and font page sizes.

class IVector2
{
public:
    int x;
    int y;

    constexpr IVector2(int x_, int y_) : x(x_), y(y_) {}
    constexpr IVector2(const IVector2& other) = default;
    IVector2& operator=(const IVector2& other) = default;

    int* tuple() { return &x; }
    const int* tuple() const { return &x; }

    static const IVector2 ZERO;
    static const IVector2 X_AXIS;
    static const IVector2 Y_AXIS;
};

inline constexpr IVector2 IVector2::ZERO{0, 0};
inline constexpr IVector2 IVector2::X_AXIS{1, 0};
inline constexpr IVector2 IVector2::Y_AXIS{0, 1};
