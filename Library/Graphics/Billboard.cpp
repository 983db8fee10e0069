/*
 * Turns a position, size and angle into a quad facing the camera and hands it to Render3d. Render
 * finds the texture and camera and stops if either is missing. BuildQuad needs just a view
 * rotation, so the geometry does not depend on the camera manager.
 */
#include "Library/Graphics/Billboard.h"

#include "Library/Graphics/3d/Render3d.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"

#include <cmath>
#include <utility>

Billboard::Billboard(Texture* texture_) : texture(texture_) {}

void Billboard::Render()
{
    if (texture == nullptr)
        return;
    // During a camera switch this is the interpolation camera, so the quad faces the view being
    // drawn.
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    if (camera == nullptr)
        return;
    Vector3 corners[4];
    Vector2 coordinates[4];
    BuildQuad(camera->viewMatrix.GetRotation(), corners, coordinates);
    Render3d::RenderQuad(corners, coordinates, texture, color, zTest, false);
}

void Billboard::BuildQuad(const Matrix3& viewRotation, Vector3 corners[4], Vector2 coordinates[4]) const
{
    Matrix3 r = viewRotation;
    if (limitAxis)
    {
        // Keep only the turn about the vertical axis: the quad stays upright.
        float yAngle = 0.0f;
        float xAngle = 0.0f;
        float zAngle = 0.0f;
        r.ToEulerAnglesYXZ(yAngle, xAngle, zAngle);
        r.FromEulerAnglesYXZ(yAngle, 0.0f, 0.0f);
    }
    // The view's columns are the camera's axes in the world.
    const Vector3 right(r[0][0], r[1][0], r[2][0]);
    const Vector3 up(r[0][1], r[1][1], r[2][1]);
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    // Turns both axes by angle within the quad's plane: at 0, a is right and b is up; at a quarter
    // turn a is up and b is minus right.
    const Vector3 a = right * c + up * s;
    const Vector3 b = up * c - right * s;
    const Vector3 o = a * offset.x + b * offset.y;
    // With size 2, angle 0 and no offset, this corner lies 2 right and 2 up of position, so the
    // side is 4.
    corners[0] = position + (a + b) * size + o;
    corners[1] = position + (b - a) * size + o;
    corners[2] = position - (a + b) * size + o;
    corners[3] = position + (a - b) * size + o;

    float uLeft = uvs.x;
    float uRight = uvs.x + uvs.width;
    float vTop = uvs.y;
    float vBottom = uvs.y + uvs.height;
    // Swapping the edges mirrors the image and leaves the corners alone: u 0.25 to 0.75 becomes
    // 0.75 to 0.25.
    if (uvFlipX)
        std::swap(uLeft, uRight);
    if (uvFlipY)
        std::swap(vTop, vBottom);
    coordinates[0] = Vector2(uRight, vTop);
    coordinates[1] = Vector2(uLeft, vTop);
    coordinates[2] = Vector2(uLeft, vBottom);
    coordinates[3] = Vector2(uRight, vBottom);
}
