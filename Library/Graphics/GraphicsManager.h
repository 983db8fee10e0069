#pragma once
// The rendering singleton. Least form: the matrix stacks' tops and the
// current render target, which picking reads; the rendering core completes
// it (and moves it onto the engine's Singleton).

#include "Library/Graphics/RenderTarget.h"
#include "Library/Math/Matrix4.h"

enum MatrixStack
{
    MATRIXSTACK_WORLD = 0,
    MATRIXSTACK_VIEW = 1,
    MATRIXSTACK_PROJECTION = 2,
    MATRIXSTACK_COUNT = 3,
};

class RenderDevice;

class GraphicsManager
{
public:
    // The active device, null until the rendering core creates one; the
    // resource manager's frame budget reads its video rate.
    RenderDevice* renderDevice = nullptr;

    static GraphicsManager& Instance();

    GraphicsManager();
    GraphicsManager(const GraphicsManager&) = delete;
    GraphicsManager& operator=(const GraphicsManager&) = delete;

    // The top of a stack (row-vector matrices).
    const Matrix4& GetMatrix(MatrixStack stack) const;
    void SetMatrix(const Matrix4& matrix, MatrixStack stack);

    RenderTarget* GetRenderTarget() const { return renderTarget; }

private:
    RenderTarget framebufferRenderTarget;
    RenderTarget* renderTarget;
    Matrix4 matrices[MATRIXSTACK_COUNT];
};
