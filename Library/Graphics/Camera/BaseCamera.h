#pragma once
// What every camera is: a view and a projection matrix, and the position and
// axes derived from the view matrix. It does not move by itself: its owner
// (or, for a Camera, its controllers) writes the matrices.

#include "Library/Math/Frustum.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"

class BaseCamera
{
public:
    BaseCamera() = default;
    virtual ~BaseCamera() = default;

    virtual void Update(float) {}

    void SetViewMatrix(const Matrix4& matrix);
    // Derives position and axes from the view matrix.
    void OnViewMatrixChanged();
    // Rows right, up, direction, then the position: the camera in the world.
    Matrix4 GetTransformation() const;
    // The frustum of view x projection, planes normalised.
    Frustum CalcFrustum() const;
    // Loads both matrices into the graphics manager's stacks (test states;
    // the game loads them through the camera manager).
    void Apply();

    Matrix4 viewMatrix;
    Matrix4 projectionMatrix;
    Vector3 position = Vector3::ZERO;
    Vector3 direction = Vector3::ZERO;
    Vector3 up = Vector3::ZERO;
    Vector3 right = Vector3::ZERO;
};
