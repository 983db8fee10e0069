/*
 * Keeps a camera's axes and position in step with its view matrix. SetViewMatrix refreshes these
 * fields itself; code that writes viewMatrix directly must call OnViewMatrixChanged before they or
 * GetTransformation are read. CalcFrustum and Apply use the matrices alone.
 */
#include "Library/Graphics/Camera/BaseCamera.h"

#include "Library/Graphics/GraphicsManager.h"

void BaseCamera::SetViewMatrix(const Matrix4& matrix)
{
    viewMatrix = matrix;
    OnViewMatrixChanged();
}

void BaseCamera::OnViewMatrixChanged()
{
    const Matrix4& v = viewMatrix;
    right = Vector3(v[0][0], v[1][0], v[2][0]);
    up = Vector3(v[0][1], v[1][1], v[2][1]);
    direction = Vector3(v[0][2], v[1][2], v[2][2]);
    // The view's translation row holds -(axis . eye) per axis; the rotation
    // is orthonormal, so turning it back gives the eye.
    position.x = -(v[3][0] * v[0][0] + v[3][1] * v[0][1] + v[3][2] * v[0][2]);
    // With unturned axes and the eye at (0, 5, 0) the row is (0, -5, 0), and negating it gives 5
    // back.
    position.y = -(v[3][0] * v[1][0] + v[3][1] * v[1][1] + v[3][2] * v[1][2]);
    position.z = -(v[3][0] * v[2][0] + v[3][1] * v[2][1] + v[3][2] * v[2][2]);
}

Matrix4 BaseCamera::GetTransformation() const
{
    // For an orthonormal rotation this is the inverse of the view matrix, built without a general
    // inversion.
    return Matrix4(right.x, right.y, right.z, 0.0f, up.x, up.y, up.z, 0.0f, direction.x, direction.y,
                   direction.z, 0.0f, position.x, position.y, position.z, 1.0f);
}

Frustum BaseCamera::CalcFrustum() const
{
    Frustum frustum;
    // Translation sits in the last row, so vectors multiply from the left and the view comes
    // first.
    frustum.FromMatrix4(viewMatrix * projectionMatrix);
    frustum.Normalize();
    return frustum;
}

void BaseCamera::Apply()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.SetMatrix(viewMatrix, MATRIXSTACK_VIEW);
    graphics.SetMatrix(projectionMatrix, MATRIXSTACK_PROJECTION);
}
