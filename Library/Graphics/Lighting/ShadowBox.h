#pragma once
// An authored volume of the level in which shadows take their own light
// direction, colour and blur. A border around it (a fraction of its size)
// fades from the box's settings to whatever lies outside.

#include "Library/Math/Box.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

class ByteStream;

class ShadowBox
{
public:
    // Bytes of one record besides its name: 29 floats.
    static constexpr int RECORD_FLOATS = 29;
    // Blur samples of a record are clamped to this.
    static constexpr unsigned MAX_SAMPLES = 64;

    explicit ShadowBox(const char* name_);

    // One record of the level shadow file; ends with UpdateBox. False when
    // the stream ran out (the box keeps what was read).
    bool LoadFromStream(ByteStream* stream, unsigned index);
    // Rebuilds the box and the border box from matrix, scale and border.
    void UpdateBox();
    // True when the position is inside the border box; then the box's
    // settings and the fade: 1 inside the box, falling to 0 at the border's
    // outer faces.
    bool GetInterpolationData(const Vector3& position, Color& colorOut, Vector3& directionOut,
                              unsigned& samplesOut, float& blurFactorOut, float& fadeOut) const;

    String name;
    // Half sizes along the matrix's axes.
    Vector3 scale = Vector3(1.0f, 1.0f, 1.0f);
    Matrix4 matrix = Matrix4::IDENTITY;
    Box box;
    Box borderBox;
    Color color = Color::BLACK;
    Vector3 direction = Vector3(0.0f, -1.0f, 0.0f);
    // Fraction of the scale.
    float border = 0.2f;
    unsigned samples = 3;
    float blurFactor = 1.0f;
};
