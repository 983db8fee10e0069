/*
 * Turns elapsed time into a texture matrix. Update adds the frame's time to a running total and
 * rebuilds the matrix from that total and the settings, so small errors in the matrix don't build
 * up from frame to frame. Serialize exchanges the settings of the current mode and restarts the
 * clock. Apply only passes on the matrix made last, so it belongs after Update.
 */
#include "Library/Graphics/UvAnimator.h"

#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"

#include <cmath>

void UvAnimator::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("UvAnimator", name);
    serializer->Hint("combobox [none][scroll][rotate][scale][frames]", "");
    int mode = animationMode;
    serializer->Update("Animation Mode", &mode);
    if (mode != animationMode)
        serializer->Hint("changed", "");
    animationMode = static_cast<AnimationMode>(mode);
    switch (mode)
    {
    case ANIMATE_SCROLL:
        serializer->Update("Scroll Speed", &scrollSpeed);
        break;
    case ANIMATE_ROTATE:
        serializer->Update("Rotate Speed", &rotationSpeed);
        break;
    case ANIMATE_SCALE:
        serializer->Update("Initial Scale Factor", &initialScale);
        serializer->Update("Scale Speed", &scaleSpeed);
        break;
    case ANIMATE_FRAMES:
        serializer->Update("Frame Duration", &frameDuration);
        // The keys are spelt as the settings files have them.
        serializer->Update("Horizontal Frame Subdivisons", &subDivisionX);
        serializer->Update("Vertical Frame Subdivisons", &subDivisionY);
        serializer->Update("Loop Animation", &frameAnimationLoopCount);
        break;
    default:
        break;
    }
    serializer->SectionEnd();
    // Reset alone would leave the identity; rebuilding at time zero makes an initial scale of (2,
    // 2), say, show at once.
    Reset();
    UpdateMatrix();
}

void UvAnimator::Reset()
{
    textureMatrix = Matrix4::IDENTITY;
    animTimePassed = 0.0f;
}

void UvAnimator::Update(float deltaTime)
{
    animTimePassed += deltaTime;
    UpdateMatrix();
}

void UvAnimator::UpdateMatrix()
{
    const float t = animTimePassed;
    Matrix4 m = Matrix4::IDENTITY;
    switch (animationMode)
    {
    case ANIMATE_NONE:
        break;
    case ANIMATE_SCROLL:
        m[2][0] = t * scrollSpeed.x;
        m[2][1] = t * scrollSpeed.y;
        break;
    case ANIMATE_ROTATE:
    {
        // Degrees per second become radians: 90 at 2 seconds gives pi. The translation stays zero,
        // so the turn is about texture coordinate (0, 0), not the centre.
        const float a = rotationSpeed * Math::PI / 180.0f * t;
        m[0][0] = std::cos(a);
        m[0][1] = std::sin(a);
        m[1][0] = -std::sin(a);
        m[1][1] = std::cos(a);
        break;
    }
    case ANIMATE_SCALE:
        m[0][0] = initialScale.x + t * scaleSpeed.x;
        m[1][1] = initialScale.y + t * scaleSpeed.y;
        break;
    case ANIMATE_FRAMES:
    {
        // A grid or duration that divides by zero (or cannot count frames) shows the whole texture.
        const float frames = t / frameDuration;
        // Written as a negated test so that a NaN duration is refused too.
        if (!(frameDuration > 0.0f) || subDivisionX <= 0 || subDivisionY <= 0 || !std::isfinite(frames))
            break;
        const long long count = static_cast<long long>(subDivisionX) * subDivisionY;
        // The remainder is taken in floating point first, so a very long time can't overflow the
        // integer conversion.
        const long long n = static_cast<long long>(std::fmod(std::trunc(frames), static_cast<float>(count)));
        // Brings a negative time into range as well: n = -1 with 8 frames gives frame 7.
        const long long frame = ((n % count) + count) % count;
        // With a 4 x 2 grid, 0.25 s per frame and t = 1.5, frame 6 is column 2, row 1: scale
        // (0.25, 0.5), offset (0.5, 0.5).
        const long long column = frame % subDivisionX;
        const long long row = frame / subDivisionX;
        m[0][0] = 1.0f / static_cast<float>(subDivisionX);
        m[1][1] = 1.0f / static_cast<float>(subDivisionY);
        m[2][0] = static_cast<float>(column) / static_cast<float>(subDivisionX);
        m[2][1] = static_cast<float>(row) / static_cast<float>(subDivisionY);
        break;
    }
    default:
        // An unknown mode keeps the matrix it has.
        return;
    }
    textureMatrix = m;
}

void UvAnimator::Apply(int stage)
{
    GraphicsManager::Instance().SetTextureMatrix(textureMatrix, stage);
}

void UvAnimator::SetMode(AnimationMode mode)
{
    animationMode = mode;
    Reset();
}
