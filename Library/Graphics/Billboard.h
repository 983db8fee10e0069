#pragma once
// One textured quad that always faces the active camera, optionally turned
// only about the vertical axis. The texture is not owned; owners write the
// fields directly. World matrix, blending and the other states are the
// caller's; the quad never writes depth.

#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"

class Matrix3;
class Texture;

class Billboard
{
public:
    explicit Billboard(Texture* texture_);
    virtual ~Billboard() = default;

    // Nothing without a texture or an active camera.
    virtual void Render();
    virtual void Update(float) {}

    // The corners (c0 top right, c1 top left, c2 bottom left, c3 bottom
    // right) and their coordinates for a camera whose view matrix has this
    // rotation part.
    void BuildQuad(const Matrix3& viewRotation, Vector3 corners[4], Vector2 uvs[4]) const;

    // Kept for the owner; drawing does not consult it.
    bool useMipmapping = false;
    Texture* texture;
    FRect uvs = FRect(0.0f, 0.0f, 1.0f, 1.0f);
    bool uvFlipX = false;
    bool uvFlipY = false;
    bool zTest = true;
    // Half the side, in world units.
    float size = 1.0f;
    // In the view plane, radians.
    float angle = 0.0f;
    Color color = Color::WHITE;
    bool limitAxis = false;
    Vector3 position = Vector3::ZERO;
    // Along the quad's own right and up, in world units (not scaled by size).
    Vector2 offset = Vector2::ZERO;
};
