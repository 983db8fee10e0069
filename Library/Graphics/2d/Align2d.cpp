/*
 * Converts 2D layout coordinates from a reference screen to the current one and corrects them for
 * a window shaped differently from the frame buffer. All sizes and ratios are static and shared by
 * every conversion, so SetReferenceScreen has to run before results for a new screen are asked
 * for. ConvertRect maps a rectangle by its alignments, and CorrectRatio then fits points to the
 * frame buffer. ReferenceScreenScope swaps the whole state for the length of a block and puts it
 * back.
 */
#include "Library/Graphics/2d/Align2d.h"

#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/Serializer.h"

#include <algorithm>

// As if the reference 1024 x 576 were mapped to a 640 x 480 frame buffer.
Vector2 Align2d::referenceSize(1024.0f, 576.0f);
Vector2 Align2d::currentSize(640.0f, 480.0f);
Vector2 Align2d::referenceToCurrentScale(640.0f / 1024.0f, 480.0f / 576.0f);
// The smaller of 0.625 and 0.833, as SetScales would choose.
Vector2 Align2d::referenceToCurrentScaleUniform(640.0f / 1024.0f, 640.0f / 1024.0f);
Vector2 Align2d::framebufferSize(640.0f, 480.0f);
Vector2 Align2d::windowSize(640.0f, 480.0f);
Vector2 Align2d::correctionRatio(1.0f, 1.0f);
Vector2 Align2d::halfFramebuffer(320.0f, 240.0f);
FRect Align2d::fullscreenRect(0.0f, 0.0f, 640.0f, 480.0f);

namespace
{

// Any dimension other than DIM_LEFT_WIDTH takes the vertical component.
float Axis(const Vector2& v, Align2d::Dimension d)
{
    return d == Align2d::DIM_LEFT_WIDTH ? v.x : v.y;
}

// Derives everything that depends on the current size. The uniform scale is the smaller of the
// two, so a uniformly scaled picture fits on both axes. The reference size is a divisor and must
// not be zero.
void SetScales(float cw, float ch)
{
    Align2d::currentSize.Set(cw, ch);
    Align2d::referenceToCurrentScale.Set(cw / Align2d::referenceSize.x, ch / Align2d::referenceSize.y);
    const float m = std::min(Align2d::referenceToCurrentScale.x, Align2d::referenceToCurrentScale.y);
    Align2d::referenceToCurrentScaleUniform.Set(m, m);
    Align2d::fullscreenRect.Set(0.0f, 0.0f, cw, ch);
}

} // namespace

void Align2d::SetReferenceScreen(float rw, float rh, float cw, float ch)
{
    // Has to be set first, since SetScales divides by it.
    referenceSize.Set(rw, rh);
    SetScales(cw, ch);
    GraphicsManager& graphics = GraphicsManager::Instance();
    const RenderTarget* target = graphics.GetFramebufferRenderTarget();
    framebufferSize.Set(static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
    windowSize.Set(static_cast<float>(graphics.GetWindowWidth()),
                   static_cast<float>(graphics.GetWindowHeight()));
    // Frame-buffer pixels per window pixel: a 640 wide buffer in a 1280 wide window gives 0.5. The
    // window size must not be zero.
    correctionRatio.Set(framebufferSize.x / windowSize.x, framebufferSize.y / windowSize.y);
    halfFramebuffer.Set(0.5f * framebufferSize.x, 0.5f * framebufferSize.y);
}

// Changes the scales and the full-screen rectangle only; the frame buffer, window and correction
// ratio stay as they were.
void Align2d::SetCurrentSize(float width, float height)
{
    SetScales(width, height);
}

// Without a matching alignment the length is returned unscaled.
float Align2d::ConvertSize(float start, float end, Dimension d, SizeAlign align)
{
    const float length = end - start;
    switch (align)
    {
    case SIZE_FIXED:
        return length;
    case SIZE_SCALE_UNIFORM:
        return length * Axis(referenceToCurrentScaleUniform, d);
    case SIZE_SCALE:
        return length * Axis(referenceToCurrentScale, d);
    case SIZE_ALIGN_FULLSCREEN:
        // Ignores the length. It is the frame-buffer size divided by the ratio, so that
        // CorrectRatio brings it back to the full buffer: 640 at a ratio of 0.5 gives 1280 here
        // and 640 after the correction.
        return 2.0f * Axis(halfFramebuffer, d) / Axis(correctionRatio, d);
    case SIZE_FIXED_WITH_RATIO:
        // Uses the horizontal scale on both axes, which keeps the proportions.
        return length * referenceToCurrentScale.x;
    default:
        return length;
    }
}

// Places the near edge. The far edge and the size alignment are only read; without a far edge the
// size is that of an empty span, and without a size alignment the length is taken as fixed.
float Align2d::ConvertCoord(float c, Dimension d, CoordAlign align, float* farEdge, SizeAlign* sizeAlign)
{
    const float e = farEdge ? *farEdge : c;
    const SizeAlign sizing = sizeAlign ? *sizeAlign : SIZE_FIXED;
    const float size = ConvertSize(c, e, d, sizing);
    const float current = Axis(currentSize, d);
    const float reference = Axis(referenceSize, d);
    switch (align)
    {
    case COORD_ALIGN_TOPLEFT_FIXED:
        return c;
    case COORD_ALIGN_BOTTOMRIGHT_FIXED:
        // Keeps the distance to the far border. With a reference of 1024 and a current width of
        // 640, a span from 900 to 1000 has a margin of 24 and starts at 640 - 24 - 100 = 516.
        return current - (reference - e) - size;
    case COORD_ALIGN_TOPLEFT_SCALE:
        return c * Axis(referenceToCurrentScaleUniform, d);
    case COORD_ALIGN_BOTTOMRIGHT_SCALE:
        // The margin is scaled per axis, while the size follows its own alignment. The span above,
        // scaled uniformly by 0.625, starts at 640 - 15 - 62.5 = 562.5.
        return current - (reference - e) * Axis(referenceToCurrentScale, d) - size;
    case COORD_ALIGN_CENTER:
        // Only the size matters; the reference coordinate is ignored.
        return 0.5f * current - 0.5f * size;
    case COORD_ALIGN_FULLSCREEN:
        // Lies outside the buffer when the ratio is below 1: 320 - 320 / 0.5 = -320, which
        // CorrectRatio moves to 0.
        return Axis(halfFramebuffer, d) - Axis(halfFramebuffer, d) / Axis(correctionRatio, d);
    default:
        return c;
    }
}

FRect Align2d::ConvertRect(const FRect& rect, CoordAlign left, CoordAlign top, SizeAlign width,
                           SizeAlign height)
{
    float right = rect.x + rect.width;
    float bottom = rect.y + rect.height;
    const float h = ConvertSize(rect.y, bottom, DIM_TOP_HEIGHT, height);
    const float w = ConvertSize(rect.x, right, DIM_LEFT_WIDTH, width);
    // The size alignments go along because far-edge and centred placement depend on the converted
    // size, which must equal the width and height returned.
    const float y = ConvertCoord(rect.y, DIM_TOP_HEIGHT, top, &bottom, &height);
    const float x = ConvertCoord(rect.x, DIM_LEFT_WIDTH, left, &right, &width);
    return FRect(x, y, w, h);
}

FRect Align2d::ConvertRect(const FRect& rect, const Specifier& specifier)
{
    return ConvertRect(rect, specifier.leftAlign, specifier.topAlign, specifier.widthAlign,
                       specifier.heightAlign);
}

// By default everything is scaled uniformly from the top left: at 0.625 a rectangle at 100, 100 of
// 200 x 40 becomes 62.5, 62.5 and 125 x 25.
FRect Align2d::ConvertRect(const FRect& rect)
{
    return ConvertRect(rect, COORD_ALIGN_TOPLEFT_SCALE, COORD_ALIGN_TOPLEFT_SCALE, SIZE_SCALE_UNIFORM,
                       SIZE_SCALE_UNIFORM);
}

// Scales the points in place about the centre of the frame buffer, which itself does not move.
void Align2d::CorrectRatio(Vector2* points, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        points[i].x = halfFramebuffer.x + (points[i].x - halfFramebuffer.x) * correctionRatio.x;
        points[i].y = halfFramebuffer.y + (points[i].y - halfFramebuffer.y) * correctionRatio.y;
    }
}

FRect Align2d::CorrectRatio(const FRect& rect)
{
    // Both corners are corrected and the size taken from their difference, since position and size
    // change together.
    Vector2 corners[2] = {Vector2(rect.x, rect.y), Vector2(rect.x + rect.width, rect.y + rect.height)};
    CorrectRatio(corners, 2);
    return FRect(corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y);
}

// Undoes CorrectRatio for one point; neither component of the ratio may be zero.
Vector2 Align2d::InvCorrectRatio(const Vector2& p)
{
    return Vector2(halfFramebuffer.x + (p.x - halfFramebuffer.x) / correctionRatio.x,
                   halfFramebuffer.y + (p.y - halfFramebuffer.y) / correctionRatio.y);
}

Vector2 Align2d::ScreenToFramebuffer(const Vector2& p)
{
    // The reference screen, the window and the frame buffer all cover the whole picture: scale
    // to frame-buffer pixels, then undo the correction that drawing applies.
    return InvCorrectRatio(
        Vector2(p.x * framebufferSize.x / referenceSize.x, p.y * framebufferSize.y / referenceSize.y));
}

FRect Align2d::Specifier::Apply(const FRect& rect) const
{
    return ConvertRect(rect, *this);
}

void Align2d::Specifier::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Alignment", name);
    // A text file leaves out what a new owner starts with.
    const bool omitDefaults =
        serializer->IsSerializingToDisk() && serializer->IsWriting() && !serializer->IsBinary();
    // The hint is given even when the value is left out. The defaults passed below have to match a
    // new Specifier's members, or an omitted key would come back as another alignment.
    const auto exchange = [&](const char* key, int& member, int writtenDefault)
    {
        serializer->Hint(key, "");
        if (omitDefaults && member == writtenDefault)
            return;
        serializer->Update(key, &member);
    };
    int left = leftAlign, top = topAlign, width = widthAlign, height = heightAlign;
    exchange("Left", left, COORD_ALIGN_TOPLEFT_SCALE);
    exchange("Top", top, COORD_ALIGN_TOPLEFT_SCALE);
    exchange("Width", width, SIZE_SCALE_UNIFORM);
    exchange("Height", height, SIZE_SCALE_UNIFORM);
    // The numbers are not checked here. One outside the enumeration reaches the default branches
    // of the conversions and acts as a fixed size or a fixed top-left coordinate.
    leftAlign = static_cast<CoordAlign>(left);
    topAlign = static_cast<CoordAlign>(top);
    widthAlign = static_cast<SizeAlign>(width);
    heightAlign = static_cast<SizeAlign>(height);
    serializer->SectionEnd();
}

// The initialisers copy the state before the body replaces it. The destructor restores by index,
// so the order of this list and its assignments must stay the same.
Align2d::ReferenceScreenScope::ReferenceScreenScope(float rw, float rh, float cw, float ch)
    : saved{referenceSize,   currentSize, referenceToCurrentScale, referenceToCurrentScaleUniform,
            framebufferSize, windowSize,  correctionRatio,         halfFramebuffer},
      savedFullscreen(fullscreenRect)
{
    SetReferenceScreen(rw, rh, cw, ch);
}

// Restores the values without asking the graphics manager again. Nested scopes have to end in
// reverse order, as local objects do.
Align2d::ReferenceScreenScope::~ReferenceScreenScope()
{
    referenceSize = saved[0];
    currentSize = saved[1];
    referenceToCurrentScale = saved[2];
    referenceToCurrentScaleUniform = saved[3];
    framebufferSize = saved[4];
    windowSize = saved[5];
    correctionRatio = saved[6];
    halfFramebuffer = saved[7];
    fullscreenRect = savedFullscreen;
}
