/*
 * Computes the overlap of two rectangles from the larger near corner and the smaller far corner.
 */
#include "Library/Util/FRect.h"

FRect FRect::Intersection(const FRect& a, const FRect& b)
{
    // Strict comparisons let touching rectangles through: x 0, width 2 against x 2 gives width 0.
    if (b.x > a.x + a.width || a.x > b.x + b.width || b.y > a.y + a.height || a.y > b.y + b.height)
        return FRect();
    const float x = a.x > b.x ? a.x : b.x;
    const float y = a.y > b.y ? a.y : b.y;
    const float right = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
    const float bottom = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
    return FRect(x, y, right - x, bottom - y);
}
