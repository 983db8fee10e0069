#include "Library/Graphics/GraphicsManager.h"

GraphicsManager& GraphicsManager::Instance()
{
    static GraphicsManager instance;
    return instance;
}

GraphicsManager::GraphicsManager()
    : framebufferRenderTarget(1024, 576), renderTarget(&framebufferRenderTarget)
{
}

const Matrix4& GraphicsManager::GetMatrix(MatrixStack stack) const
{
    return matrices[stack >= 0 && stack < MATRIXSTACK_COUNT ? stack : MATRIXSTACK_WORLD];
}

void GraphicsManager::SetMatrix(const Matrix4& matrix, MatrixStack stack)
{
    if (stack >= 0 && stack < MATRIXSTACK_COUNT)
    {
        matrices[stack] = matrix;
    }
}
