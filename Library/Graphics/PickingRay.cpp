// The picking rays through the current camera and render target: they read
// the graphics state, so they are built here, above collision.
#include "Library/Collision/CollisionUtil.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Math/Matrix4.h"

Ray CollisionUtil::CreatePickingRay(const Vector2& screenPos, float length)
{
    const RenderTarget* target = GraphicsManager::Instance().GetRenderTarget();
    const Vector2 size(static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
    return CreatePickingRay(screenPos, length, size);
}

Ray CollisionUtil::CreatePickingRay(const Vector2& screenPos, float length, const Vector2& screenSize)
{
    const GraphicsManager& graphics = GraphicsManager::Instance();
    return CreatePickingRay(screenPos, length, screenSize, graphics.GetMatrix(MATRIXSTACK_PROJECTION),
                            graphics.GetMatrix(MATRIXSTACK_VIEW));
}
