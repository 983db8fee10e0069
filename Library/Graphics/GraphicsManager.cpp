/*
 * Stands between the drawing code and the render device: it holds the matrix stacks, the bound
 * vertex unit and index stream and the dirty flags, and passes changes on. Matrix changes are only
 * recorded; RenderBatch sends them, flushes the cached render states and textures, and then draws.
 * Init must run before the first frame, and a frame goes through BeginRender, the draws, EndRender
 * and Present. Without a device the bookkeeping still works, while creating calls return null or
 * objects without buffers of their own.
 */
#include "Library/Graphics/GraphicsManager.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/OcclusionCulling.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/Batch.h"
#include "Library/Math/Math.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"
#include "Library/Util/FRect.h"

#include <cmath>

GraphicsManager& GraphicsManager::Instance()
{
    // Built on the first call, and by the language rules only once even if several threads arrive
    // together.
    static GraphicsManager instance;
    return instance;
}

namespace
{

// One row for each ScreenMode value. The table is indexed by the enum, so the order of the rows
// must follow it.
struct ModeEntry
{
    int renderWidth, renderHeight, visibleWidth, displayHeight;
};

// Render size, visible width (before the pixel ratio) and display height.
constexpr ModeEntry SCREEN_MODES[SCREEN_MODE_COUNT] = {
    {640, 480, 640, 480},     {800, 600, 800, 600}, {1024, 576, 1024, 576}, {1024, 768, 1024, 768},
    {1280, 1024, 1280, 1024}, {640, 456, 666, 542}, {640, 456, 682, 542},   {640, 480, 666, 480},
    {640, 480, 682, 480},     {640, 456, 670, 456}, {640, 456, 686, 456},   {640, 480, 670, 480},
    {640, 480, 686, 480},
};

} // namespace

GraphicsManager::GraphicsManager()
    : renderTarget(&framebufferRenderTarget), framebufferRenderTarget(1024, 576), renderDevice(&device)
{
    // All flags start set, so the first flush does not skip the textures.
    for (bool& d : dirty)
        d = true;
    // A second Init starts over too: the stacks never grow by re-initialising.
    for (std::vector<Matrix4>& stack : matrixStacks)
    {
        stack.reserve(64);
        // One entry is the least a stack may hold: back() is read without a check everywhere, and
        // PopMatrix refuses to go below it.
        stack.assign(1, Matrix4::IDENTITY);
    }
    for (int mode = 0; mode < SCREEN_MODE_COUNT; ++mode)
    {
        const ModeEntry& e = SCREEN_MODES[mode];
        const float ratio = GetPixelRatio(static_cast<ScreenMode>(mode));
        // x and y carry the render size, width and height the displayed size. The width is
        // rounded, not cut: 666 at a ratio of 1.09 is 725.94 and becomes 726.
        screenModeSettings[mode] =
            IRect(e.renderWidth, e.renderHeight,
                  static_cast<int>(std::lround(static_cast<float>(e.visibleWidth) * ratio)), e.displayHeight);
    }
}

GraphicsManager::~GraphicsManager() = default;

// ---- Lifecycle and frame ------------------------------------------------------------------

void GraphicsManager::Init(void*)
{
    RenderDevice* d = renderDevice ? renderDevice : &device;
    // The device comes first, since the framebuffer and viewport sizes below are read from it.
    d->Init();
    framebufferRenderTarget.SetSize(d->GetScreenWidth(), d->GetScreenHeight());
    viewPort = IRect(0, 0, d->GetScreenWidth(), d->GetScreenHeight());
    // A second Init starts over too: the stacks never grow by re-initialising.
    for (std::vector<Matrix4>& stack : matrixStacks)
    {
        stack.reserve(64);
        stack.assign(1, Matrix4::IDENTITY);
    }
    Matrix4 projection;
    projection.BuildPerspective(Math::PI / 4.0f, 1.33f, 5.0f, 10000.0f, true);
    SetMatrix(projection, MATRIXSTACK_PROJECTION);
    // The pipe starts from its own matrices, not from the engine's form of
    // the stacks' tops: every stack goes before the first draw.
    for (bool& stackDirty : matrixDirty)
        stackDirty = true;
    InitDefaultRenderStates();
    // 2D layout is given in units of a 1024 x 576 screen, whatever the size of the framebuffer.
    Align2d::SetReferenceScreen(1024.0f, 576.0f, static_cast<float>(framebufferRenderTarget.GetWidth()),
                                static_cast<float>(framebufferRenderTarget.GetHeight()));
    OcclusionCulling::Instance().Init();
    isInitialized = true;
}

void GraphicsManager::OneTimeInit()
{
    VertexUnit::OneTimeInit();
}

// On false no frame has begun: the observer is not called, the count stays and inBeginRender is
// not set.
bool GraphicsManager::BeginRender()
{
    if (failBeginRender || !renderDevice || !renderDevice->BeginRender())
        return false;
    // Lost during the previous frame (or since): the pipe was changed behind
    // the cache, so every state goes again before anything is drawn.
    if (wasLost || renderDevice->WasLost())
    {
        ForceStates();
        renderDevice->SetLost(false);
    }
    // Read again after the forced flush: a loss reported by now makes the next BeginRender force
    // the states once more.
    wasLost = renderDevice->WasLost();
    // The observer runs after the states are restored, so it may rely on them.
    if (beginRenderObserver)
        beginRenderObserver(beginRenderObserverUser);
    inBeginRender = true;
    OcclusionCulling::Instance().OnFrameBegin();
    ++beginRenderCount;
    return true;
}

void GraphicsManager::EndRender()
{
    OcclusionCulling::Instance().OnFrameEnd();
    if (renderDevice)
        renderDevice->EndRender();
    // Unbinding lets go of both pointers between frames, so a unit or stream deleted in the
    // meantime is not taken for the current one. The next frame has to bind its own.
    SetVertexUnit(nullptr, false);
    SetIndexStream(nullptr, false);
    inBeginRender = false;
}

void GraphicsManager::Present()
{
    if (renderDevice)
        renderDevice->Present();
    // Counted even without a device, as in Sync, so the counters follow the calls and not the work
    // done.
    ++presentCount;
}

void GraphicsManager::Sync()
{
    if (renderDevice)
        renderDevice->Sync();
    ++syncCount;
}

void GraphicsManager::Resize(int width, int height)
{
    // Sizes below 1 become 1: Resize(0, 600) stores 1 x 600, which keeps later divisions by the
    // window size defined.
    windowWidth = width > 1 ? width : 1;
    windowHeight = height > 1 ? height : 1;
    // The 2D scale follows the current render target, not the window.
    Align2d::SetReferenceScreen(1024.0f, 576.0f, static_cast<float>(renderTarget->GetWidth()),
                                static_cast<float>(renderTarget->GetHeight()));
}

// The constructor multiplies the visible width by this factor. A mode not listed here keeps its
// width.
float GraphicsManager::GetPixelRatio(ScreenMode mode) const
{
    switch (mode)
    {
    case SCREEN_MODE_PAL_4_3:
        return 1.09f;
    case SCREEN_MODE_PAL_16_9:
    case SCREEN_MODE_PAL_16_9_P:
        return 1.45f;
    case SCREEN_MODE_PAL_4_3_P:
    case SCREEN_MODE_NTSC_4_3:
    case SCREEN_MODE_NTSC_4_3_P:
        return 0.9f;
    case SCREEN_MODE_NTSC_16_9:
    case SCREEN_MODE_NTSC_16_9_P:
        return 1.2f;
    default:
        return 1.0f;
    }
}

void GraphicsManager::SetClearFlags(bool color, bool depth)
{
    // Own copies are kept so that ColorRegion has flags to go by when there is no device.
    clearColor = color;
    clearDepth = depth;
    if (renderDevice)
        renderDevice->SetClearFlags(color, depth);
}

// ---- Matrices -----------------------------------------------------------------------------

namespace
{

// Guards the methods that change a stack. The getters do not report a bad index but fall back to
// the world stack.
bool ValidStack(int stack)
{
    if (stack >= 0 && stack < MATRIXSTACK_COUNT)
        return true;
    Error("GraphicsManager: matrix stack %d does not exist", stack);
    return false;
}

} // namespace

void GraphicsManager::MarkMatrixDirty(MatrixStack stack)
{
    if (stack == MATRIXSTACK_PROJECTION)
    {
        matrixDirty[MATRIXSTACK_PROJECTION] = true;
        return;
    }
    // World and view travel together as the model-view matrix.
    matrixDirty[MATRIXSTACK_WORLD] = true;
    matrixDirty[MATRIXSTACK_VIEW] = true;
}

// The new top equals the old one, so nothing is marked dirty. The standard allows push_back of the
// vector's own element, even when the storage has to grow.
void GraphicsManager::PushMatrix(MatrixStack stack)
{
    if (!ValidStack(stack))
        return;
    std::vector<Matrix4>& s = matrixStacks[stack];
    s.push_back(s.back());
}

void GraphicsManager::PopMatrix(MatrixStack stack)
{
    if (!ValidStack(stack))
        return;
    std::vector<Matrix4>& s = matrixStacks[stack];
    if (s.size() <= 1)
    {
        Error("GraphicsManager: PopMatrix on stack %d without a matching push; the last entry stays", stack);
        return;
    }
    s.pop_back();
    // Marked without comparing the entries: a push and pop with no change between them also causes
    // a resend.
    MarkMatrixDirty(stack);
}

void GraphicsManager::SetMatrix(const Matrix4& matrix, MatrixStack stack)
{
    if (!ValidStack(stack))
        return;
    matrixStacks[stack].back() = matrix;
    MarkMatrixDirty(stack);
}

void GraphicsManager::MultMatrix(const Matrix4& matrix, MatrixStack stack)
{
    if (!ValidStack(stack))
        return;
    // The new matrix stands to the left of the old top, as world stands to the left of view in
    // Transform. The order matters, since matrix products do not commute.
    SetMatrix(matrix * matrixStacks[stack].back(), stack);
}

// The reference is to the live top entry: a later SetMatrix shows through it, and a push or pop
// can leave it stale or dangling. Copy the matrix to keep it.
const Matrix4& GraphicsManager::GetMatrix(MatrixStack stack) const
{
    return matrixStacks[stack >= 0 && stack < MATRIXSTACK_COUNT ? stack : MATRIXSTACK_WORLD].back();
}

const std::vector<Matrix4>& GraphicsManager::GetStack(MatrixStack stack) const
{
    return matrixStacks[stack >= 0 && stack < MATRIXSTACK_COUNT ? stack : MATRIXSTACK_WORLD];
}

// Sends what changed since the last draw, so many SetMatrix calls between two draws cost one
// transfer. Without a device the flags stay set and the matrices go out once there is one.
void GraphicsManager::ApplyMatrices()
{
    if (!renderDevice)
        return;
    // Either flag sends both tops, because the device takes them in one call.
    if (matrixDirty[MATRIXSTACK_WORLD] || matrixDirty[MATRIXSTACK_VIEW])
    {
        renderDevice->ApplyWorldViewMatrix(GetMatrix(MATRIXSTACK_WORLD), GetMatrix(MATRIXSTACK_VIEW));
        matrixDirty[MATRIXSTACK_WORLD] = matrixDirty[MATRIXSTACK_VIEW] = false;
    }
    if (matrixDirty[MATRIXSTACK_PROJECTION])
    {
        renderDevice->ApplyProjectionMatrix(GetMatrix(MATRIXSTACK_PROJECTION));
        matrixDirty[MATRIXSTACK_PROJECTION] = false;
    }
}

void GraphicsManager::SetTextureMatrix(const Matrix4& matrix, int stage)
{
    if (stage < 0 || stage >= 8)
    {
        Error("GraphicsManager: texture stage %d does not exist", stage);
        return;
    }
    // Unlike the stacks, a texture matrix goes to the device at once; the stored copy is kept with
    // or without a device.
    if (renderDevice)
        renderDevice->ApplyTextureMatrix(matrix, stage);
    textureMatrix[stage] = matrix;
}

// The stack names the space the point is given in: a world point takes the whole chain, a view
// point skips the world matrix, and a projection point takes the projection alone.
Vector3 GraphicsManager::Transform(const Vector3& point, MatrixStack stack) const
{
    Matrix4 m;
    const Matrix4& world = GetMatrix(MATRIXSTACK_WORLD);
    const Matrix4& view = GetMatrix(MATRIXSTACK_VIEW);
    const Matrix4& projection = GetMatrix(MATRIXSTACK_PROJECTION);
    if (stack == MATRIXSTACK_WORLD)
        m = world * view * projection;
    else if (stack == MATRIXSTACK_VIEW)
        m = view * projection;
    else if (stack == MATRIXSTACK_PROJECTION)
        m = projection;
    // w = 1 makes the translation part of the matrices count.
    return (m * Vector4(point.x, point.y, point.z, 1.0f)).ToVector3();
}

// ---- Viewport and targets -----------------------------------------------------------------

void GraphicsManager::Copy(RenderTarget* target, const IRect& sourceRect, const IRect& destination,
                           bool clear, bool depth, const Color& clearValue)
{
    ++copyToRenderTargetCount;
    Texture* texture = target ? target->GetTexture() : nullptr;
    // A null target, or one whose texture has no handle, copies nothing, though the call has been
    // counted.
    if (renderDevice && texture && texture->handle)
        renderDevice->CopyToRenderTarget(texture->handle, sourceRect, destination, clear, depth, clearValue);
}

void GraphicsManager::CopyToRenderTarget(RenderTarget* target, const IRect& sourceRect,
                                         const Vector2& position, bool clear, bool depth,
                                         const Color& clearValue)
{
    // The destination keeps the size of the source. The casts cut the position toward zero, so
    // 10.9 becomes 10.
    Copy(target, sourceRect,
         IRect(static_cast<int>(position.x), static_cast<int>(position.y), sourceRect.width,
               sourceRect.height),
         clear, depth, clearValue);
}

void GraphicsManager::CopyHalfToRenderTarget(RenderTarget* target, const IRect& sourceRect,
                                             const Vector2& position, bool clear, bool depth,
                                             const Color& clearValue)
{
    // Integer halves: a source 641 wide fills 320 pixels.
    Copy(target, sourceRect,
         IRect(static_cast<int>(position.x), static_cast<int>(position.y), sourceRect.width / 2,
               sourceRect.height / 2),
         clear, depth, clearValue);
}

void GraphicsManager::ColorRegion(const IRect& rect, const Color& color)
{
    ++colorRegionCount;
    lastColorRegion = rect;
    lastColorRegionColor = color;
    Render2d& render2d = Render2d::Instance();
    render2d.Begin(true);
    // The device's flags go before the manager's own copies, since they can be changed on the
    // device directly.
    const bool colorClear = renderDevice ? renderDevice->colorClearFlag : clearColor;
    const bool depthClear = renderDevice ? renderDevice->zClearFlag : clearDepth;
    const FRect area(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                     static_cast<float>(rect.height));
    {
        // The state objects need names: they live to the end of their block and so span the quad,
        // while an unnamed temporary would be gone before it is drawn. With the colour flag off,
        // the quad writes no colour.
        RenderState colorWrite(RenderStates::COLOR_WRITE, colorClear ? 1 : 0);
        RenderState blending(RenderStates::ALPHA_BLENDING, 0);
        if (depthClear)
        {
            // The test is on but passes for every pixel, so the quad's depth replaces whatever was
            // there.
            RenderState zTest(RenderStates::ZTEST, 1);
            RenderState zWrite(RenderStates::ZWRITE, 1);
            RenderState zCompare(RenderStates::ZCOMPARE, static_cast<int>(RenderStates::COMPARE_ALWAYS));
            // Just in front of the far plane: the region reads as cleared.
            render2d.RenderQuad(area, nullptr, color, static_cast<Vector2*>(nullptr), 0.99999988f, true);
        }
        else
        {
            // Depth is neither tested nor written here, so the colour covers the region and the
            // depth values stay.
            RenderState zTest(RenderStates::ZTEST, 0);
            RenderState zWrite(RenderStates::ZWRITE, 0);
            render2d.RenderQuad(area, color);
        }
    }
    render2d.End();
}

void GraphicsManager::SetViewPort(const IRect& rect)
{
    // Remembered even without a device; the scissor rectangle below is only passed on.
    viewPort = rect;
    if (renderDevice)
        renderDevice->SetViewport(rect);
}

void GraphicsManager::SetScissorRect(const IRect& rect)
{
    if (renderDevice)
        renderDevice->SetScissor(rect);
}

// ---- Geometry and textures ----------------------------------------------------------------

VertexUnit* GraphicsManager::CreateVertexUnit(const VertexDescriptor& descriptor, int vertexCount)
{
    std::vector<void*> handles;
    for (int b = 0; b < descriptor.GetBufferCount(); ++b)
    {
        const int stride = descriptor.GetVertexSize(b);
        // A buffer without a stride still gets a null entry, so that the handles keep the
        // descriptor's buffer numbers. 100 vertices of 32 bytes ask for 3200 bytes.
        handles.push_back(renderDevice && stride > 0 ? renderDevice->CreateVertexBuffer(vertexCount * stride)
                                                     : nullptr);
    }
    return new VertexUnit(handles, descriptor, vertexCount);
}

VertexUnit* GraphicsManager::CreateVertexUnit(const VertexDescriptor& descriptor, int vertexCount,
                                              const std::vector<unsigned char*>& buffers)
{
    std::vector<void*> handles(buffers.begin(), buffers.end());
    VertexUnit* unit = new VertexUnit(handles, descriptor, vertexCount);
    // The memory belongs to the caller, who must keep it alive as long as the unit uses it; the
    // unit is told not to free it.
    unit->freeBufferHandles = false;
    return unit;
}

AttributeStream* GraphicsManager::CreateIndexStream(AttributeType type, int count)
{
    AttributeDescription description(ATTRIBUTEUSAGE_INDEX, type, 1, 0);
    if (renderDevice && !renderDevice->SupportsIndexType(description))
    {
        Warning("IndexStreamType is not supported!\n");
        // The stream may thus hold 16-bit indices although wider ones were asked for. Callers must
        // fill it by the stream's own type, and an index above 65535 does not fit.
        description = AttributeDescription(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0);
    }
    void* buffer = renderDevice ? renderDevice->CreateIndexBuffer(count, description) : nullptr;
    return new AttributeStream(buffer, description, count, false);
}

void GraphicsManager::SetVertexUnit(VertexUnit* unit, bool force)
{
    // The device can ask for one forced update. The request is cleared as it is taken, so it does
    // not repeat on each later call.
    if (renderDevice && renderDevice->forceVertexUnitUpdate)
    {
        force = true;
        renderDevice->forceVertexUnitUpdate = false;
    }
    // Only the pointer is compared: a unit bound again after its content changed needs force to
    // reach the device.
    if (unit == currentVertexUnit && !force)
        return;
    if (renderDevice)
        renderDevice->SetActiveVertexUnit(unit, force);
    currentVertexUnit = unit;
    dirty[DIRTY_VERTEX_UNIT] = true;
}

void GraphicsManager::SetIndexStream(AttributeStream* stream, bool force)
{
    // The same shortcut as for vertex units, but without a request from the device.
    if (stream == currentIndexStream && !force)
        return;
    if (renderDevice)
        renderDevice->SetActiveIndexStream(stream);
    currentIndexStream = stream;
}

Batch* GraphicsManager::CreateBatch(const VertexDescriptor& descriptor, AttributeStream* indices,
                                    int baseVertex, int minIndex, int vertexCount, int startIndex,
                                    int primitiveCount, PrimitiveType type, bool syncFlush)
{
    return renderDevice ? renderDevice->CreateBatch(descriptor, indices, baseVertex, minIndex, vertexCount,
                                                    startIndex, primitiveCount, type, syncFlush)
                        : nullptr;
}

void GraphicsManager::DestroyBatch(Batch* batch)
{
    if (renderDevice)
        renderDevice->DestroyBatch(batch);
    else
        delete batch; // no pipe left to wait for, but its list and stream are still to be let go
}

void* GraphicsManager::CreateTexture(int width, int height, ImageFormat format, int mipLevels,
                                     bool renderTarget_, bool allocate)
{
    return renderDevice
               ? renderDevice->CreateTexture(width, height, format, mipLevels, renderTarget_, allocate)
               : nullptr;
}

void GraphicsManager::DestroyTexture(void* handle)
{
    if (!handle)
        return;
    // Several stages may hold the same handle, so all eight are searched. They are emptied before
    // the handle is destroyed, or a later flush would bind a dead texture.
    for (unsigned char stage = 0; stage < 8; ++stage)
    {
        Texture* bound = RenderStatesCache::GetTexture(stage);
        if (bound && bound->handle == handle)
            RenderStatesCache::Set(RenderStates::TEXTURE, static_cast<Texture*>(nullptr), stage);
    }
    if (renderDevice)
        renderDevice->DestroyTexture(handle, true);
}

void GraphicsManager::RenderBatch(Batch* batch)
{
    // One bound texture with alpha makes the whole batch count as alpha; a batch without textures
    // counts as opaque. A skipped batch returns before the flushes, so pending changes wait for
    // the next one that is drawn.
    if (renderMask != RENDERMASK_ALL)
    {
        bool anyAlpha = false;
        for (unsigned stage = 0; stage < 8; ++stage)
        {
            const Texture* texture = GetActiveTexture(stage);
            anyAlpha = anyAlpha || (texture && texture->useAlpha);
        }
        if (renderMask == RENDERMASK_ALPHA_ONLY && !anyAlpha)
            return;
        if (renderMask == RENDERMASK_OPAQUE_ONLY && anyAlpha)
            return;
    }
    // Matrices and states must reach the device before the batch, which is drawn with whatever is
    // set at that moment.
    ApplyMatrices();
    FlushRenderStates();
    if (renderDevice)
        renderDevice->RenderBatch(batch);
}

// Four triangles need 12 indices as a list but 6 as a strip or fan, where each one after the first
// adds a single index.
unsigned GraphicsManager::PrimitiveCountToIndexCount(unsigned count, PrimitiveType type)
{
    switch (type)
    {
    case PRIMITIVETYPE_TRIANGLELIST:
        return 3 * count;
    case PRIMITIVETYPE_LINELIST:
        return 2 * count;
    case PRIMITIVETYPE_TRIANGLESTRIP:
    case PRIMITIVETYPE_TRIANGLEFAN:
        // Zero is handled apart, or an empty strip would ask for 2 indices.
        return count == 0 ? 0 : count + 2;
    case PRIMITIVETYPE_POINTS:
        return count;
    default:
        return 0;
    }
}

Texture* GraphicsManager::GetActiveTexture(unsigned stage) const
{
    return stage < 8 ? RenderStatesCache::GetTexture(static_cast<unsigned char>(stage)) : nullptr;
}

// Hands the handle over at once and marks the textures, so that the next FlushTextures assigns the
// companion handles and empties the unused stages anew. The cache that GetActiveTexture reads is
// not written here.
void GraphicsManager::SetActiveTexture(unsigned stage, Texture* texture)
{
    if (renderDevice)
        renderDevice->SetActiveTexture(static_cast<int>(stage), texture ? texture->handle : nullptr);
    dirty[DIRTY_TEXTURES] = true;
}

void GraphicsManager::SetActiveLight(int slot, Light* light)
{
    if (renderDevice)
        renderDevice->SetActiveLight(slot, light);
}

bool GraphicsManager::Supports(Capability capability) const
{
    return renderDevice && renderDevice->Supports(capability);
}

// ---- Render states ------------------------------------------------------------------------

void GraphicsManager::InitDefaultRenderStates()
{
    RenderStatesCache::InitDefaults();
}

void GraphicsManager::FlushRenderStates()
{
    if (renderDevice)
        renderDevice->FlushTextureMatrices();
    RenderStatesCache::Flush();
    // Must come before the loop below, since FlushTextures does nothing once its flag is cleared.
    FlushTextures();
    for (bool& d : dirty)
        d = false;
}

// Sends everything again, changed or not, for a device whose state no longer matches the cache.
void GraphicsManager::ForceStates()
{
    if (renderDevice)
        renderDevice->SetTextureMatricesDirty();
    RenderStatesCache::ForceFlush();
    FlushRenderStates();
    VertexUnit* unit = currentVertexUnit;
    AttributeStream* stream = currentIndexStream;
    // Forced, because the unit is already the current one and would otherwise be skipped; the same
    // holds for the stream.
    SetVertexUnit(unit, true);
    SetIndexStream(stream, true);
}

void GraphicsManager::FlushTextures()
{
    if (!dirty[DIRTY_TEXTURES])
        return;
    int last = -1;
    // Each stage adds one companion at most, so eight entries are enough.
    void* additional[8];
    int additionalCount = 0;
    for (unsigned stage = 0; stage < 8; ++stage)
    {
        const Texture* texture = GetActiveTexture(stage);
        if (!texture)
            continue;
        last = static_cast<int>(stage);
        if (texture->additionalHandle)
            additional[additionalCount++] = texture->additionalHandle;
    }
    // Companion handles go to the stages after the last one used; stage 4
    // is skipped.
    int next = last + 1;
    // With textures on stages 0 to 2 and two companions, last is 2: the first companion goes to
    // stage 3, the second passes over 4 to stage 5, and stages 6 and 7 are emptied below.
    for (int i = 0; i < additionalCount && renderDevice; ++i)
    {
        if (next == 4)
            ++next;
        // Companions that find no stage left are dropped.
        if (next >= 8)
            break;
        renderDevice->SetActiveTexture(next++, additional[i]);
        // Moved along with each companion, so that the loop below does not empty the stages just
        // filled.
        last = next - 1;
    }
    for (int stage = last + 1; stage < 8 && renderDevice; ++stage)
        renderDevice->SetActiveTexture(stage, nullptr);
    dirty[DIRTY_TEXTURES] = false;
}
