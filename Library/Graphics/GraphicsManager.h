#pragma once
// The rendering singleton. Least form: the matrix stacks' tops, the current
// render target, the frame bracket (begin, end, present, sync) and the two
// frame-buffer operations the screens use; the frame calls are counted so
// that tests can see frames being drawn. The rendering core completes it
// (and moves it onto the engine's Singleton).

#include "Library/Graphics/RenderTarget.h"
#include "Library/Math/Matrix4.h"

#include <atomic>

struct Color;
struct IRect;
class Vector2;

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
    RenderTarget* GetFramebufferRenderTarget() { return &framebufferRenderTarget; }
    int GetWindowWidth() const { return windowWidth; }
    int GetWindowHeight() const { return windowHeight; }

    // Opens a frame (false when the device cannot begin one); EndRender closes it.
    bool BeginRender();
    void EndRender();
    void Present();
    // Waits until the graphics pipe has finished the submitted work.
    void Sync();
    // Fills the rectangle of the current target with the colour.
    void ColorRegion(const IRect& rect, const Color& color);
    // Copies the frame-buffer rectangle into the target at the position.
    void CopyToRenderTarget(RenderTarget* target, const IRect& sourceRect, const Vector2& position,
                            bool clearFrameBuffer, bool clearZBuffer, const Color& clearColor);

    // A frame is open (the loading and logo screens open their own only when not).
    std::atomic<bool> inBeginRender{false};

    // Host additions for tests: what was done so far.
    std::atomic<int> beginRenderCount{0};
    std::atomic<int> presentCount{0};
    std::atomic<int> syncCount{0};
    std::atomic<int> colorRegionCount{0};
    std::atomic<int> copyToRenderTargetCount{0};

private:
    RenderTarget framebufferRenderTarget;
    RenderTarget* renderTarget;
    Matrix4 matrices[MATRIXSTACK_COUNT];
    int windowWidth;
    int windowHeight;
};
