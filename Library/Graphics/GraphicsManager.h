#pragma once
// The rendering singleton: frames (begin, end, present, sync), the clear flags,
// filled regions and copies of the frame buffer, the matrix stacks' tops and
// the current render target. Least form until the rendering core is built: it
// keeps the state callers set and read and counts frames; nothing is drawn.

#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/Color.h"
#include "Library/Util/IRect.h"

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

    // Opens a frame; false when the device cannot begin one.
    bool BeginRender();
    void EndRender();
    void Present();
    // Waits until the graphics pipe has finished everything submitted.
    void Sync();

    void SetClearFlags(bool color, bool depth);
    void ColorRegion(const IRect& rect, Color color);
    void CopyToRenderTarget(RenderTarget* target, const IRect& srcRect, const Vector2& position,
                            bool clearFrameBuffer, bool clearZBuffer, const Color& color);
    void SetTextureMatrix(const Matrix4& matrix, int stage);
    void FlushRenderStates() {}

    int GetWindowWidth() const { return windowWidth; }
    int GetWindowHeight() const { return windowHeight; }

    // The top of a stack (row-vector matrices).
    const Matrix4& GetMatrix(MatrixStack stack) const;
    void SetMatrix(const Matrix4& matrix, MatrixStack stack);

    RenderTarget* GetRenderTarget() const { return renderTarget; }

    RenderTarget framebufferRenderTarget;
    RenderDevice* renderDevice;
    // A frame is open (between BeginRender and EndRender).
    bool inBeginRender = false;

    // Host additions, read by tests.
    bool isFullScreen = false;
    bool isInitialized = false;
    bool clearColor = false;
    bool clearDepth = false;
    // Makes BeginRender fail (a device that cannot begin a frame).
    bool failBeginRender = false;
    unsigned beginRenderCount = 0;
    unsigned presentCount = 0;
    unsigned syncCount = 0;
    unsigned colorRegionCount = 0;
    unsigned copyToRenderTargetCount = 0;
    IRect lastColorRegion;
    Color lastColorRegionColor;

private:
    RenderDevice device;
    RenderTarget* renderTarget;
    Matrix4 matrices[MATRIXSTACK_COUNT];
    int windowWidth = 640;
    int windowHeight = 480;
};
