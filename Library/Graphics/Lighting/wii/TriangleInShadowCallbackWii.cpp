#include "Console/GX/GX.h"
#include "Library/Graphics/Lighting/TriangleInShadowCallback.h"
#include "Library/Graphics/RenderImmediate.h"

void TriangleInShadowCallback::SendTriangle(const Vector3& a, const Vector3& b, const Vector3& c)
{
    // The immediate slot: the display-list slot holds whatever the last vertex unit set.
    RenderImmediate::Begin(PRIMITIVETYPE_TRIANGLELIST, 0, 3);
    GXPosition3f32(a.x, a.y, a.z);
    GXPosition3f32(b.x, b.y, b.z);
    GXPosition3f32(c.x, c.y, c.z);
    RenderImmediate::End();
}
