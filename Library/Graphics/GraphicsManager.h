#pragma once
// The rendering singleton through which everything draws. It owns the
// render device, brackets each frame (BeginRender, EndRender, Present),
// keeps the world, view and projection stacks and sends them only when they
// changed (world and view as one model-view load), keeps the viewport, the
// current render target, the bound vertex unit and index stream, and is the
// one place where cached render states reach the pipe before a draw. 2D
// layouts are authored on a 1024 x 576 reference screen (Align2d).
//
// Every operation assumes its caller holds the global render lock.

#include "Library/Graphics/3d/AttributeDescription.h"
#include "Library/Graphics/GraphicsTypes.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/Color.h"
#include "Library/Util/IRect.h"

#include <atomic>
#include <vector>

class AttributeStream;
class Batch;
class Light;
class Texture;
class Vector2;
class Vector3;
class VertexDescriptor;
class VertexUnit;

class GraphicsManager
{
public:
    static GraphicsManager& Instance();

    GraphicsManager();
    ~GraphicsManager();
    GraphicsManager(const GraphicsManager&) = delete;
    GraphicsManager& operator=(const GraphicsManager&) = delete;

    // ---- Lifecycle and frame ----
    // Brings up the device (the console passes no window handle).
    void Init(void* windowHandle);
    // The second set-up stage, after the texture manager.
    void OneTimeInit();
    // False: the frame is not to be drawn.
    bool BeginRender();
    void EndRender();
    void Present();
    // Waits until the pipe has executed everything queued so far.
    void Sync();
    // Window size max(w, 1) x max(h, 1); announces the reference screen again.
    void Resize(int width, int height);
    void SetFullScreen(bool fullScreen_) { fullScreen = fullScreen_; }
    int GetWindowWidth() const { return windowWidth; }
    int GetWindowHeight() const { return windowHeight; }
    // Host addition: the window size another video mode gives (no announcement).
    void SetWindowSize(int width, int height)
    {
        windowWidth = width;
        windowHeight = height;
    }
    float GetPixelRatio(ScreenMode mode) const;
    const IRect& GetScreenModeSettings(ScreenMode mode) const { return screenModeSettings[mode]; }
    // Whether the display copy clears colour and depth, and what ColorRegion writes.
    void SetClearFlags(bool color, bool depth);

    // ---- Matrices ----
    void PushMatrix(MatrixStack stack);
    // Keeps the last entry (reported) rather than emptying a stack.
    void PopMatrix(MatrixStack stack);
    void SetMatrix(const Matrix4& matrix, MatrixStack stack);
    // top = matrix x top (the given matrix applies first).
    void MultMatrix(const Matrix4& matrix, MatrixStack stack);
    const Matrix4& GetMatrix(MatrixStack stack) const;
    const std::vector<Matrix4>& GetStack(MatrixStack stack) const;
    void ApplyMatrices();
    void SetTextureMatrix(const Matrix4& matrix, int stage);
    // The point through world x view x projection (from the given stack down),
    // divided by w unless w is tiny.
    Vector3 Transform(const Vector3& point, MatrixStack stack) const;

    // ---- Viewport and targets ----
    void SetViewPort(const IRect& rect);
    const IRect& GetViewPort() const { return viewPort; }
    void SetScissorRect(const IRect& rect);
    RenderTarget* GetRenderTarget() const { return renderTarget; }
    RenderTarget* GetFramebufferRenderTarget() { return &framebufferRenderTarget; }
    void CopyToRenderTarget(RenderTarget* target, const IRect& sourceRect, const Vector2& position,
                            bool clearColor, bool clearDepth, const Color& clearValue);
    void CopyHalfToRenderTarget(RenderTarget* target, const IRect& sourceRect, const Vector2& position,
                                bool clearColor, bool clearDepth, const Color& clearValue);
    // Fills a rectangle of the frame buffer (drawn as a quad).
    void ColorRegion(const IRect& rect, const Color& color);

    // ---- Geometry and textures ----
    VertexUnit* CreateVertexUnit(const VertexDescriptor& descriptor, int vertexCount);
    VertexUnit* CreateVertexUnit(const VertexDescriptor& descriptor, int vertexCount,
                                 const std::vector<unsigned char*>& buffers);
    AttributeStream* CreateIndexStream(AttributeType type, int count);
    void SetVertexUnit(VertexUnit* unit, bool force);
    void SetIndexStream(AttributeStream* stream, bool force);
    Batch* CreateBatch(const VertexDescriptor& descriptor, AttributeStream* indices, int baseVertex,
                       int minIndex, int vertexCount, int startIndex, int primitiveCount, PrimitiveType type,
                       bool syncFlush);
    void DestroyBatch(Batch* batch);
    void* CreateTexture(int width, int height, ImageFormat format, int mipLevels, bool renderTarget,
                        bool allocate);
    // Unbinds the handle from every stage whose cached texture uses it, then destroys it.
    void DestroyTexture(void* handle);
    void RenderBatch(Batch* batch);
    static unsigned PrimitiveCountToIndexCount(unsigned count, PrimitiveType type);
    Texture* GetActiveTexture(unsigned stage) const;
    // Binds the texture's handle (or none) at the stage (the setter calls it).
    void SetActiveTexture(unsigned stage, Texture* texture);
    void SetActiveLight(int slot, Light* light);
    bool Supports(Capability capability) const;

    // ---- Render states ----
    void InitDefaultRenderStates();
    // Texture matrices, then the cache (single states, then groups), then textures.
    void FlushRenderStates();
    // Re-sends every state (after the pipe was changed behind the cache).
    void ForceStates();
    void FlushTextures();

    static constexpr int DIRTY_VERTEX_UNIT = 3;
    static constexpr int DIRTY_TEXTURES = 7;

    bool dirty[8];
    RenderTarget* renderTarget;
    RenderTarget framebufferRenderTarget;
    IRect viewPort;
    // A frame is open (the loading and logo screens open their own only when not).
    std::atomic<bool> inBeginRender{false};
    // The active device; the resource manager's frame budget reads its video rate.
    RenderDevice* renderDevice;
    int windowWidth = 1024;
    int windowHeight = 576;
    bool fullScreen = false;
    VertexUnit* currentVertexUnit = nullptr;
    AttributeStream* currentIndexStream = nullptr;
    std::vector<Matrix4> matrixStacks[MATRIXSTACK_COUNT];
    bool matrixDirty[MATRIXSTACK_COUNT] = {};
    Matrix4 textureMatrix[8];
    IRect screenModeSettings[SCREEN_MODE_COUNT];
    // Set by game code around passes that draw only alpha-tested or only opaque batches.
    RenderMask renderMask = RENDERMASK_ALL;

    // Host additions for tests: what was done so far.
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
    void MarkMatrixDirty(MatrixStack stack);
    void Copy(RenderTarget* target, const IRect& sourceRect, const IRect& destination, bool clearColor,
              bool clearDepth, const Color& clearValue);

    RenderDevice device;
    bool wasLost = false;
};
