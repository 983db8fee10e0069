#pragma once
// Placement of 2D drawing: rectangles of the 1280 x 720 layout converted to
// the current 2D screen. Least form until the rendering core's 2D drawing is
// built: the sizes, the full-screen rectangle and plain conversions (centred
// or corner-anchored, per-axis or uniform scale; ratio correction is the
// identity while frame buffer and window match).

#include "Library/Math/Vector2.h"
#include "Library/Util/FRect.h"

class Align2d
{
public:
    enum CoordAlign
    {
        COORD_ALIGN_TOPLEFT_SCALE = 0,
        COORD_ALIGN_CENTER = 1,
        COORD_ALIGN_BOTTOMRIGHT_FIXED = 2,
    };
    enum SizeAlign
    {
        SIZE_ALIGN_FULLSCREEN = 0,
        SIZE_SCALE_UNIFORM = 1,
    };

    // The size of the layout that rectangles are given in.
    static Vector2 layoutSize;
    // The 2D reference screen (the action mapper's pointer conversion).
    static Vector2 referenceSize;
    // The current 2D screen size and the rectangle covering it.
    static Vector2 currentSize;
    static FRect fullscreenRect;

    // Sets the current screen size (and the full-screen rectangle with it).
    static void SetCurrentSize(float width, float height);
    static void SetReferenceScreen(float x, float y, float width, float height);
    static FRect ConvertRect(const FRect& rect, CoordAlign alignX, CoordAlign alignY, SizeAlign sizeX,
                             SizeAlign sizeY);
    static FRect CorrectRatio(const FRect& rect);
    static void CorrectRatio(Vector2* points, unsigned count);
};
