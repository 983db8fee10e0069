#pragma once
// Screen layouts are authored on a reference screen (1024 x 576 units).
// Align2d maps their rectangles to the current screen: each edge and size
// stays fixed, scales (per axis or uniformly), sticks to the far border,
// centres or fills the screen. CorrectRatio then adapts coordinates from the
// window's proportions to the frame buffer's. Static state only; whoever
// sets another reference restores the previous one (ReferenceScreenScope).

#include "Library/Math/Vector2.h"
#include "Library/Util/FRect.h"

class Serializer;

class Align2d
{
public:
    enum Dimension
    {
        DIM_LEFT_WIDTH = 0,
        DIM_TOP_HEIGHT = 1,
        DIM_COUNT = 2,
    };

    enum CoordAlign : int
    {
        COORD_ALIGN_TOPLEFT_FIXED = 0,
        COORD_ALIGN_BOTTOMRIGHT_FIXED = 1,
        COORD_ALIGN_TOPLEFT_SCALE = 2,
        COORD_ALIGN_BOTTOMRIGHT_SCALE = 3,
        COORD_ALIGN_CENTER = 4,
        COORD_ALIGN_FULLSCREEN = 5,
        COORD_ALIGN_COUNT = 6,
    };

    enum SizeAlign : int
    {
        SIZE_FIXED = 0,
        SIZE_SCALE_UNIFORM = 1,
        SIZE_SCALE = 2,
        SIZE_ALIGN_FULLSCREEN = 3,
        SIZE_FIXED_WITH_RATIO = 4,
        SIZE_ALIGN_COUNT = 5,
    };

    // One choice of alignments for a rectangle, serialized with its owner.
    class Specifier
    {
    public:
        Specifier() = default;
        Specifier(CoordAlign left, CoordAlign top, SizeAlign width, SizeAlign height)
            : leftAlign(left), topAlign(top), widthAlign(width), heightAlign(height)
        {
        }
        FRect Apply(const FRect& rect) const;
        // Section "Alignment" named by the owner with "Left", "Top", "Width"
        // and "Height"; a text file leaves out the keys at 2, 2, 1, 1.
        void Serialize(Serializer* serializer, const char* name);

        CoordAlign leftAlign = COORD_ALIGN_TOPLEFT_FIXED;
        CoordAlign topAlign = COORD_ALIGN_TOPLEFT_FIXED;
        SizeAlign widthAlign = SIZE_SCALE_UNIFORM;
        SizeAlign heightAlign = SIZE_SCALE_UNIFORM;
    };

    // Sets another reference and current screen for its lifetime; the whole
    // previous state comes back at its end.
    class ReferenceScreenScope
    {
    public:
        ReferenceScreenScope(float referenceWidth, float referenceHeight, float currentWidth,
                             float currentHeight);
        ~ReferenceScreenScope();
        ReferenceScreenScope(const ReferenceScreenScope&) = delete;
        ReferenceScreenScope& operator=(const ReferenceScreenScope&) = delete;

    private:
        Vector2 saved[8];
        FRect savedFullscreen;
    };

    static Vector2 referenceSize;
    static Vector2 currentSize;
    static Vector2 referenceToCurrentScale;
    static Vector2 referenceToCurrentScaleUniform;
    static Vector2 framebufferSize;
    static Vector2 windowSize;
    static Vector2 correctionRatio;
    static Vector2 halfFramebuffer;
    static FRect fullscreenRect;

    // (reference width, height, current width, height); the frame-buffer and
    // window sizes come from the graphics manager.
    static void SetReferenceScreen(float referenceWidth, float referenceHeight, float currentWidth,
                                   float currentHeight);
    // Host addition for tests: another current screen with the same reference.
    static void SetCurrentSize(float width, float height);

    static float ConvertCoord(float c, Dimension dimension, CoordAlign align, float* farEdge,
                              SizeAlign* sizeAlign);
    static float ConvertSize(float start, float end, Dimension dimension, SizeAlign align);
    static FRect ConvertRect(const FRect& rect, CoordAlign left, CoordAlign top, SizeAlign width,
                             SizeAlign height);
    static FRect ConvertRect(const FRect& rect, const Specifier& specifier);
    // Top-left scaled, uniformly sized.
    static FRect ConvertRect(const FRect& rect);
    static void CorrectRatio(Vector2* points, unsigned count);
    static FRect CorrectRatio(const FRect& rect);
    static Vector2 InvCorrectRatio(const Vector2& point);
    // A pointer position on the reference screen to the drawing space under it (before CorrectRatio).
    static Vector2 ScreenToFramebuffer(const Vector2& point);
};
