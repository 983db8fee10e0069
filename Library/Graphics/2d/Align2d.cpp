#include "Library/Graphics/2d/Align2d.h"

#include <algorithm>

Vector2 Align2d::layoutSize(1280.0f, 720.0f);
Vector2 Align2d::referenceSize(1280.0f, 720.0f);
Vector2 Align2d::currentSize(640.0f, 480.0f);
FRect Align2d::fullscreenRect(0.0f, 0.0f, 640.0f, 480.0f);

namespace
{

float Scale(Align2d::SizeAlign size, float axisScale, float uniformScale)
{
    return size == Align2d::SIZE_SCALE_UNIFORM ? uniformScale : axisScale;
}

float Place(Align2d::CoordAlign align, float position, float layoutExtent, float screenExtent, float scale)
{
    switch (align)
    {
    case Align2d::COORD_ALIGN_CENTER:
        return screenExtent * 0.5f + (position - layoutExtent * 0.5f) * scale;
    case Align2d::COORD_ALIGN_BOTTOMRIGHT_FIXED:
        return screenExtent - (layoutExtent - position) * scale;
    case Align2d::COORD_ALIGN_TOPLEFT_SCALE:
    default:
        return position * scale;
    }
}

} // namespace

void Align2d::SetCurrentSize(float width, float height)
{
    currentSize.Set(width, height);
    fullscreenRect.Set(0.0f, 0.0f, width, height);
}

void Align2d::SetReferenceScreen(float, float, float width, float height)
{
    referenceSize.Set(width, height);
}

FRect Align2d::ConvertRect(const FRect& rect, CoordAlign alignX, CoordAlign alignY, SizeAlign sizeX,
                           SizeAlign sizeY)
{
    const float scaleX = currentSize.x / layoutSize.x;
    const float scaleY = currentSize.y / layoutSize.y;
    const float uniform = std::min(scaleX, scaleY);
    const float sx = Scale(sizeX, scaleX, uniform);
    const float sy = Scale(sizeY, scaleY, uniform);
    return FRect(Place(alignX, rect.x, layoutSize.x, currentSize.x, sx),
                 Place(alignY, rect.y, layoutSize.y, currentSize.y, sy), rect.width * sx, rect.height * sy);
}

FRect Align2d::CorrectRatio(const FRect& rect)
{
    return rect;
}

void Align2d::CorrectRatio(Vector2*, unsigned) {}
