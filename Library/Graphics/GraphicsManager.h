#pragma once
// The rendering singleton: the frame bracket (begin, end, present, sync), the
// clear flags, filled regions and copies of the frame buffer, the matrix
// stacks' tops and the current render target. Least form until the rendering
// core is built: it keeps the state callers set and read, and counts the
// frame calls so that tests can see frames being drawn; nothing is drawn.

#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/Color.h"
#include "Library/Util/IRect.h"

#include <atomic>

class Vector2;

enum MatrixStack
{
    MATRIXSTACK_WORLD = 0,
    MATRIXSTACK_VIEW = 1,
    MATRIXSTACK_PROJECTION = 2,
    MATRIXSTACK_COUNT = 3,
};

class GraphicsManager
{
public:
    static GraphicsManager& Instance();

    GraphicsManager();
    GraphicsManager(const GraphicsManager&) = delete;
    GraphicsManager& operator=(const GraphicsManager&) = delete;

    void SetFullScreen(bool fullScreen) { isFullScreen = fullScreen; }
    // Brings up the device; the console passes no window handle.
    void Init(void* windowHandle);
    // The second set-up stage, after the texture manager.
    void OneTimeInit();

    // The top of a stack (row-vector matrices).
    const Matrix4& GetMatrix(MatrixStack stack) const;
    void SetMatrix(const Matrix4& matrix, MatrixStack stack);

    RenderTarget* GetRenderTarget() const { return renderTarget; }
    RenderTarget* GetFramebufferRenderTarget() { return &framebufferRenderTarget; }
    int GetWindowWidth() const { return windowWidth; }
    int GetWindowHeight() const { return windowHeight; }
    // Host addition: the window size another video mode gives.
    void SetWindowSize(int width, int height)
    {
        windowWidth = width;
        windowHeight = height;
    }

    // Opens a frame (false when the device cannot begin one); EndRender closes it.
    bool BeginRender();
    void EndRender();
    void Present();
    // Waits until the graphics pipe has finished the submitted work.
    void Sync();
    // Which buffers (colour, depth) the start of a frame clears.
    void SetClearFlags(bool color, bool depth);
    // Fills the rectangle of the current target with the colour.
    void ColorRegion(const IRect& rect, const Color& color);
    // Copies the frame-buffer rectangle into the target at the position.
    void CopyToRenderTarget(RenderTarget* target, const IRect& sourceRect, const Vector2& position,
                            bool clearFrameBuffer, bool clearZBuffer, const Color& clearColor);
    void SetTextureMatrix(const Matrix4& matrix, int stage);
    void FlushRenderStates() {}

    RenderTarget framebufferRenderTarget;
    // The active device; the resource manager's frame budget reads its video rate.
    RenderDevice* renderDevice;
    // A frame is open (the loading and logo screens open their own only when not).
    std::atomic<bool> inBeginRender{false};

    // Host additions for tests: the state set and what was done so far.
    bool isFullScreen = false;
    bool isInitialized = false;
    bool clearColor = false;
    bool clearDepth = false;
    // Makes BeginRender fail (a device that cannot begin a frame).
    bool failBeginRender = false;
    // Called at every BeginRender (null for none).
    void (*beginRenderObserver)(void* user) = nullptr;
    void* beginRenderObserverUser = nullptr;
    std::atomic<int> beginRenderCount{0};
    std::atomic<int> presentCount{0};
    std::atomic<int> syncCount{0};
    std::atomic<int> colorRegionCount{0};
    std::atomic<int> copyToRenderTargetCount{0};
    IRect lastColorRegion;
    Color lastColorRegionColor;

private:
    RenderDevice device;
    RenderTarget* renderTarget;
    Matrix4 matrices[MATRIXSTACK_COUNT];
    int windowWidth;
    int windowHeight;
};
