#include "Library/Graphics/GraphicsManager.h"

#include "Library/Debug/CallTrace.h"

GraphicsManager& GraphicsManager::Instance()
{
    static GraphicsManager instance;
    return instance;
}

GraphicsManager::GraphicsManager()
    : framebufferRenderTarget(1024, 576), renderDevice(&device), renderTarget(&framebufferRenderTarget),
      windowWidth(1024), windowHeight(576)
{
}

void GraphicsManager::Init(void*)
{
    CallTrace::Record("GraphicsManager::Init");
    device.Init();
    isInitialized = true;
}

void GraphicsManager::OneTimeInit()
{
    CallTrace::Record("GraphicsManager::OneTimeInit");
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
    CallTrace::Record("GraphicsManager::BeginRender");
    if (failBeginRender)
        return false;
    if (beginRenderObserver)
        beginRenderObserver(beginRenderObserverUser);
    inBeginRender = true;
    ++beginRenderCount;
    return true;
}

void GraphicsManager::EndRender()
{
    CallTrace::Record("GraphicsManager::EndRender");
    inBeginRender = false;
}

void GraphicsManager::Present()
{
    CallTrace::Record("GraphicsManager::Present");
    ++presentCount;
}

void GraphicsManager::Sync()
{
    ++syncCount;
}

void GraphicsManager::SetClearFlags(bool color, bool depth)
{
    CallTrace::Record("GraphicsManager::SetClearFlags");
    clearColor = color;
    clearDepth = depth;
}

void GraphicsManager::ColorRegion(const IRect& rect, const Color& color)
{
    CallTrace::Record("GraphicsManager::ColorRegion");
    ++colorRegionCount;
    lastColorRegion = rect;
    lastColorRegionColor = color;
}

void GraphicsManager::CopyToRenderTarget(RenderTarget*, const IRect&, const Vector2&, bool, bool,
                                         const Color&)
{
    CallTrace::Record("GraphicsManager::CopyToRenderTarget");
    ++copyToRenderTargetCount;
}

void GraphicsManager::SetTextureMatrix(const Matrix4&, int) {}
