#pragma once
// The triangle visitor receivers run over their triangle trees and collision
// meshes while a shadow is projected: it keeps the triangles that face the
// light and overlap the caster's shadow box and sends them straight to the
// pipe as immediate triangles (positions only), the projection technique
// supplying their texture coordinates. The visit always goes on.

#include "Library/Math/AABB.h"
#include "Library/Math/Box.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Plane.h"
#include "Library/Math/TriangleTreeCallback.h"
#include "Library/Math/Vector3.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

class TriangleInShadowCallback : public btTriangleCallback, public TriangleTreeCallback
{
public:
    // Below this n . light (n not normalised) a triangle faces the light.
    static constexpr float FACING_LIMIT = -0.02f;

    // transform: for corners given in a moving object's space (may be null).
    TriangleInShadowCallback(const Box& box, const Vector3& lightDirection, Matrix4* transform);

    void SetAdditionalClipPlane(const Plane& plane);

    bool ProcessTriangle(Vector3* a, Vector3* b, Vector3* c) override;
    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override;

    // The tests of ProcessTriangle without the draw: true for a triangle it sends.
    bool Accepts(const Vector3& a, const Vector3& b, const Vector3& c) const;
    // Separating-axis overlap of a triangle and a box (box space).
    static bool TriangleBoxOverlap(const Vector3& boxCenter, const Vector3& boxHalfSize, const Vector3& a,
                                   const Vector3& b, const Vector3& c);

    Box shadowBox;
    Vector3 lightDir;
    Matrix4* transformMatrix;
    AABB aabb;
    Matrix4 toAabbMatrix;
    Vector3 aabbCenter;
    Vector3 aabbDim;
    bool clipPlaneActive = false;
    Plane clipPlane;
    // Host addition: triangles sent so far.
    unsigned trianglesSent = 0;

private:
    // One immediate triangle of three positions (wii/).
    static void SendTriangle(const Vector3& a, const Vector3& b, const Vector3& c);
};
