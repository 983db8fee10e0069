/*
 * Holds one oriented light volume and answers how strongly it governs a position. Reading a record
 * fills the fields and then rebuilds two boxes: the inner one, where the fade is 1, and a larger
 * one that takes in the border. Queries use only these two, so a change to matrix, scale or border
 * has no effect on them until UpdateBox runs again.
 */
#include "Library/Graphics/Lighting/ShadowBox.h"

#include "Library/Util/ByteStream.h"

#include <algorithm>
#include <cmath>

ShadowBox::ShadowBox(const char* name_) : name(name_ != nullptr ? name_ : "")
{
    UpdateBox();
}

bool ShadowBox::LoadFromStream(ByteStream* stream, unsigned)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            matrix[row][column] = stream->ReadFloat();
    scale.x = stream->ReadFloat();
    scale.y = stream->ReadFloat();
    scale.z = stream->ReadFloat();
    color.red = stream->ReadFloat();
    color.green = stream->ReadFloat();
    color.blue = stream->ReadFloat();
    color.alpha = stream->ReadFloat();
    direction.x = stream->ReadFloat();
    direction.y = stream->ReadFloat();
    direction.z = stream->ReadFloat();
    border = stream->ReadFloat();
    // A float outside the unsigned range does not convert; NaN counts as 0.
    const float rawSamples = stream->ReadFloat();
    samples = rawSamples >= 0.0f ? static_cast<unsigned>(std::min(rawSamples, static_cast<float>(MAX_SAMPLES)))
                                 : 0u;
    blurFactor = stream->ReadFloat();
    UpdateBox();
    return !stream->HasOverrun();
}

void ShadowBox::UpdateBox()
{
    box.Set(matrix, scale);
    // Scale 5 with border 0.2 gives a half size of 6, a border 1 wide on each side.
    borderBox.Set(matrix, scale * (1.0f + border));
}

bool ShadowBox::GetInterpolationData(const Vector3& position, Color& colorOut, Vector3& directionOut,
                                     unsigned& samplesOut, float& blurFactorOut, float& fadeOut) const
{
    if (!borderBox.IsInside(position))
        return false;
    colorOut = color;
    directionOut = direction;
    samplesOut = samples;
    blurFactorOut = blurFactor;
    if (box.IsInside(position))
    {
        fadeOut = 1.0f;
        return true;
    }
    Vector3 d;
    borderBox.GetMinDistancesInside(position, d);
    // The axis nearest its outer face decides: with e = 1 on every axis, a smallest d of 0.25
    // gives fade 0.25. An axis without a border is skipped, which also avoids dividing by zero.
    const Vector3 e = scale * border;
    fadeOut = 1.0f;
    for (int i = 0; i < 3; ++i)
        if (e[i] > 0.0f)
            fadeOut = std::min(fadeOut, d[i] / e[i]);
    return true;
}
