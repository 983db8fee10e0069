#include "Library/Graphics/GraphicsManager.h"

GraphicsManager& GraphicsManager::Instance()
{
    static GraphicsManager instance;
    return instance;
}

GraphicsManager::GraphicsManager()
    : framebufferRenderTarget(1024, 576), renderTarget(&framebufferRenderTarget), windowWidth(1024),
      windowHeight(576)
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

bool GraphicsManager::BeginRender()
{
    inBeginRender = true;
    ++beginRenderCount;
    return true;
}

void GraphicsManager::EndRender()
{
    inBeginRender = false;
}

void GraphicsManager::Present()
{
    ++presentCount;
}

void GraphicsManager::Sync()
{
    ++syncCount;
}

void GraphicsManager::ColorRegion(const IRect&, const Color&)
{
    ++colorRegionCount;
}

void GraphicsManager::CopyToRenderTarget(RenderTarget*, const IRect&, const Vector2&, bool, bool,
                                         const Color&)
{
    ++copyToRenderTargetCount;
}
