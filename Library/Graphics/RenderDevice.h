#pragma once
// The only code that talks to the video interface and the graphics pipe for
// set-up, presentation and resource lifetime. It picks the video mode from
// the console settings, owns the command FIFO and the two display buffers,
// copies each finished frame to a display buffer and swaps, and keeps the
// draw-sync tokens: every draw stamps a token on what it used, and whoever
// frees, moves or overwrites such memory first waits until the pipe has
// passed that token. It also carries out the per-stage render-state groups
// (combiners, stage order, channels and lights, coordinates, samplers).
// Created and owned by the graphics manager; the console side lives in
// wii/RenderDeviceWii.cpp.

#include "Library/Graphics/3d/AttributeDescription.h"
#include "Library/Graphics/GraphicsTypes.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/Color.h"

#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "Console/OS/HostAllocator.h"

struct GXRenderModeObj;
struct IRect;
class AttributeStream;
class Batch;
class Light;
class TextureHandle;
class VertexDescriptor;
class VertexUnit;

class RenderDevice
{
public:
    static constexpr int STAGE_COUNT = 8;
    static constexpr int LIGHT_COUNT = 8;
    static constexpr int MAX_ACTIVE_BUFFERS = 16;
    static constexpr uint32_t FIFO_SIZE = 0x40000;

    // The device's ten video modes.
    static const GXRenderModeObj NtscModeObj;
    static const GXRenderModeObj NtscMode169Obj;
    static const GXRenderModeObj PalModeObj;
    static const GXRenderModeObj PalMode169Obj;
    static const GXRenderModeObj EurgbModeObj;
    static const GXRenderModeObj EurgbMode169Obj;
    static const GXRenderModeObj NtscProgressiveModeObj;
    static const GXRenderModeObj NtscProgressiveMode169Obj;
    static const GXRenderModeObj PalProgressiveModeObj;
    static const GXRenderModeObj PalProgressiveMode169Obj;

    RenderDevice();
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // ---- Start-up and frame ----
    bool Init();
    bool BeginRender();
    void EndRender() {}
    void Present();
    // Returns once everything queued so far has executed.
    void Sync();
    // Around texture copies: pixel operations done, texture caches invalid.
    void CopySync();
    bool WasLost() const { return isLost; }
    void SetLost(bool lost) { isLost = lost; }
    void SetClearFlags(bool color, bool depth)
    {
        colorClearFlag = color;
        zClearFlag = depth;
    }
    // Capability 7 (a device clear) is not supported: the manager draws instead.
    void Clear() {}
    int GetScreenWidth() const;
    int GetScreenHeight() const;
    bool IsWideScreen() const;
    // Width of a frame-buffer pixel on screen relative to its height.
    float GetPixelRatio() const;
    bool Supports(Capability capability) const;
    bool SupportsFormat(ImageFormat format) const;
    bool SupportsIndexType(const AttributeDescription& description) const
    {
        return description.type != ATTRIBUTETYPE_U32;
    }
    void BeginCountPixels();
    uint32_t EndCountPixels();

    // ---- Draw-sync tokens (GetToken, TokenReached and WaitForToken from any thread) ----
    uint32_t SetToken();
    uint32_t AddToken() { return SetToken(); }
    uint32_t GetToken();
    bool TokenReached(uint32_t token);
    // Blocks (never spins) until the pipe has passed the token; the name
    // says who waits.
    void WaitForToken(uint32_t token, const char* caller);

    // ---- Vertex and index data (a token word sits in front of the data) ----
    void* CreateVertexBuffer(int bytes);
    void* CreateIndexBuffer(int count, const AttributeDescription& description);
    void DestroyBuffer(void* buffer);
    void* LockBuffer(void* buffer, int offset, int size, LockFlag flag);
    void UnlockBuffer(void* buffer, int offset, int size, LockFlag flag);
    void SetDataPointerForStream(AttributeStream* stream, unsigned char* data, bool invalidate);
    // Indices live in the display lists.
    void SetActiveIndexStream(AttributeStream*) {}
    void SetActiveVertexUnit(VertexUnit* unit, bool force);
    // The token word in front of a device buffer (0: never drawn).
    static uint32_t GetBufferToken(const void* buffer);

    // ---- Display lists ----
    // (descriptor, index stream, base vertex, lowest vertex index, vertex
    // count, start index, primitive count, type, synchronous cache flush)
    Batch* CreateBatch(const VertexDescriptor& descriptor, AttributeStream* indices, int baseVertex,
                       int minIndex, int vertexCount, int startIndex, int primitiveCount, PrimitiveType type,
                       bool syncFlush);
    unsigned char* AllocDisplayList(int bytes);
    // (attribute count, index size, primitive count, type): bytes, a multiple of 32.
    static int CalcLength(int attributeCount, int indexSize, int primitiveCount, PrimitiveType type);
    // Writes the list; false (nothing written past length) when the indices
    // do not fit or the stream is too short.
    static bool FillDisplayList(unsigned char* list, int length, const VertexDescriptor& descriptor,
                                const unsigned char* indices, int indexSize, int indexCount, int baseVertex,
                                int startIndex, int primitiveCount, PrimitiveType type);
    void RenderBatch(Batch* batch);
    void DestroyBatch(Batch* batch);

    // ---- Textures (TextureHandle objects passed as opaque handles) ----
    void* CreateTexture(int width, int height, ImageFormat format, int mipLevels, bool renderTarget,
                        bool allocate);
    void DestroyTexture(void* handle, bool destroy);
    // A handle (one level, no storage of its own) over another handle's
    // texels from the byte offset on; null, reported, when it does not fit.
    void* CreateTextureView(void* parent, unsigned offset, int width, int height, ImageFormat format);
    // palette: the entries and their key, paletteBytes long (see PaletteManager::Add).
    void SetTextureDataPointer(void* handle, unsigned char* data, const void* palette, unsigned paletteBytes,
                               int paletteKind);
    void ResetTextureDataPointer(void* handle, unsigned char* data);
    void SetPalette(void* handle, const void* palette, unsigned paletteBytes, int paletteKind);
    void* LockTexture(void* handle, int level, IRect& rect, LockFlag flag, int& pitch);
    void UnlockTexture(void* handle, int level);
    void SetActiveTexture(int stage, void* handle);
    TextureHandle* GetActiveTextureHandle(int stage) const;

    // ---- Matrices ----
    void ApplyWorldViewMatrix(const Matrix4& world, const Matrix4& view);
    void ApplyProjectionMatrix(const Matrix4& projection);
    void SetProjection(const Matrix4& projection, bool perspective);
    void ApplyTextureMatrix(const Matrix4& matrix, int stage);
    void SetTextureMatricesDirty();
    void FlushTextureMatrices();
    void ApplyTextureMatrixHW(const Matrix4& matrix, int stage);

    // The pipe's viewport (depth 0 to 1) and scissor.
    void SetViewport(const IRect& rect);
    void SetScissor(const IRect& rect);

    // ---- Copies ----
    // (texture handle, frame-buffer source, destination (not used), clear
    // colour, clear depth, clear value)
    void CopyToRenderTarget(void* handle, const IRect& source, const IRect& destination, bool clearColor,
                            bool clearDepth, const Color& clearValue);

    // ---- Render-state groups (the setter calls these) ----
    void SetColorCombiner(unsigned stage);
    void SetAlphaCombiner(unsigned stage);
    void UpdateTevOrder();
    void UpdateTextureSource(unsigned stage);
    void UpdateSampler(unsigned stage);
    bool IsAnisotropicAllowed(RenderStates::SamplerFilter mipFilter, const TextureHandle* handle) const;
    // The pipe's channel, texture map and coordinate a stage uses (0xFF: none).
    int CalcChannelId(unsigned stage) const;
    int CalcMapId(unsigned stage) const;
    int CalcTexCoordId(unsigned stage) const;
    void UpdateLights(bool channelUsed);
    void SetActiveLight(int slot, Light* light);
    // After code that drew with the pipe directly: re-sends what it may
    // have changed of the first stageCount stages.
    void SyncTextureStates(unsigned stageCount, bool resetSwapTables, bool resetIndirect);

    // ---- Fields (several are read by other subsystems) ----
    bool forceVertexUnitUpdate = false;
    bool isNtscMode = false;
    bool is60HzMode = true;
    uint32_t lockToken = 1; // 0 is the word of a buffer never drawn
    uint32_t lastFrameFinished = 0;
    uint32_t frameFinished = 0;
    uint16_t lastReadToken = 0;
    uint32_t overflowCount = 0;
    uint32_t skipFrames = 1;
    uint64_t currentFrame = 0;
    uint32_t retraceCount = 0;
    bool manualCopySync = false;
    const GXRenderModeObj* renderMode = nullptr;
    unsigned char* fifoBuffer = nullptr;
    unsigned char* frameBuffer1 = nullptr;
    unsigned char* frameBuffer2 = nullptr;
    unsigned char* currentBuffer = nullptr;
    bool firstFrame = true;
    Matrix4 worldMatrix;
    Matrix4 viewMatrix;
    Matrix4 projectionMatrix;
    Color clearColor;
    uint32_t clearZ = 0xFFFFFF;
    bool isLost = false;
    bool zClearFlag = true;
    bool colorClearFlag = false;
    TextureHandle* nullTexture = nullptr;
    TextureHandle* textures[STAGE_COUNT] = {};
    unsigned char* activeBuffers[MAX_ACTIVE_BUFFERS] = {};
    int activeBufferCount = 0;
    Matrix4 textureMatrices[STAGE_COUNT];
    bool dirtyTextureMatrix[STAGE_COUNT] = {};
    Light* lights[LIGHT_COUNT] = {};
    int colorChannels = 0;
    // Bytes of each display buffer.
    uint32_t frameBufferSize = 0;

private:
    // Frees what Init allocated (a second Init starts over).
    void FreeBuffers();
    // Writes the token into the word in front of data drawn from. Every such
    // block has that word: the device's own buffers, and a streamed model's
    // arrays and display lists, whose importer leaves it free.
    void StampBuffer(const void* data, uint32_t token);
    void WaitForFrame(uint32_t token);

    std::mutex tokenLock; // GetToken is called from the loader thread too
    std::mutex bufferLock;
    // In host memory: the stand-in's bookkeeping, not the game's.
    using BufferSet =
        std::unordered_set<const void*, std::hash<const void*>, std::equal_to<const void*>, HostAllocator<const void*>>;
    BufferSet deviceBuffers;
    // Every block a draw has stamped, the device's own or not: these have the
    // token word, and a write lock waits for it.
    BufferSet stampedBuffers;
};
