/*
 * Drives the GX pipe and the VI video output for the renderer: start-up, frame swaps, buffers,
 * display lists, textures, matrices and render states. Init must run first, because it picks the
 * video mode, hands GX its FIFO and creates the frame buffers and the white texture. The parts are
 * tied together by draw tokens: RenderBatch queues a growing number after each draw and stores it
 * in what that draw reads, and the methods that destroy or overwrite such data wait until the pipe
 * has passed that number. Texture stages, lights and matrices are kept as members, and the TEV,
 * sampler and light methods turn them, together with the cached render states, into GX calls.
 * Present copies the finished picture to one of two display buffers and swaps them.
 */
#include "Library/Graphics/RenderDevice.h"

#include "Console/GX/GX.h"
#include "Console/OS/OS.h"
#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Lighting/Light.h"
#include "Library/Graphics/PaletteManager.h"
#include "Library/Graphics/wii/Batch.h"
#include "Library/Graphics/wii/Convert.h"
#include "Library/Graphics/wii/GraphicsMemory.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Util/IRect.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

// ---- Video modes --------------------------------------------------------------------------

namespace
{

constexpr uint8_t SAMPLES[12][2] = {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6},
                                    {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}};

// Builds one mode table at compile time. The width is fixed at 640, and field rendering and
// antialiasing are both 0, so for these tables BeginRender takes its plain viewport and Init picks
// the RGB8 pixel format.
constexpr GXRenderModeObj Mode(uint32_t tvMode, uint16_t efbHeight, uint16_t xfbHeight, uint16_t x,
                               uint16_t y, uint16_t viWidth, uint16_t viHeight, uint32_t xfbMode)
{
    // The initialiser is positional, so the values must stay in the field order of
    // GXRenderModeObj. The last seven are the vertical filter weights; they add up to 64, the
    // filter's unit sum, which keeps the brightness unchanged.
    GXRenderModeObj mode{tvMode,
                         640,
                         efbHeight,
                         xfbHeight,
                         x,
                         y,
                         viWidth,
                         viHeight,
                         xfbMode,
                         0,
                         0,
                         {},
                         {8, 8, 10, 12, 10, 8, 8}};
    // An array member cannot be assigned as a whole, so the pattern is copied pair by pair.
    for (int i = 0; i < 12; ++i)
        mode.sample_pattern[i][0] = SAMPLES[i][0], mode.sample_pattern[i][1] = SAMPLES[i][1];
    return mode;
}

} // namespace

// The origin centres the picture in a 720-pixel line: 25 + 670 + 25 = 720, and 17 + 686 + 17 = 720
// for the 16:9 table below. If a width changes, its x must change too. Vertically it is 12 + 456 +
// 12 = 480.
const GXRenderModeObj RenderDevice::NtscModeObj =
    Mode(VI_TVMODE_NTSC_INT, 456, 456, 25, 12, 670, 456, VI_XFBMODE_DF);
const GXRenderModeObj RenderDevice::NtscMode169Obj =
    Mode(VI_TVMODE_NTSC_INT, 456, 456, 17, 12, 686, 456, VI_XFBMODE_DF);
// The picture is drawn with 456 lines but shown with 542, so the display copy in Init stretches it
// by about 1.19.
const GXRenderModeObj RenderDevice::PalModeObj =
    Mode(VI_TVMODE_PAL_INT, 456, 542, 27, 16, 666, 542, VI_XFBMODE_DF);
const GXRenderModeObj RenderDevice::PalMode169Obj =
    Mode(VI_TVMODE_PAL_INT, 456, 542, 19, 16, 682, 542, VI_XFBMODE_DF);
const GXRenderModeObj RenderDevice::EurgbModeObj =
    Mode(VI_TVMODE_EURGB60_INT, 456, 456, 25, 12, 670, 456, VI_XFBMODE_DF);
const GXRenderModeObj RenderDevice::EurgbMode169Obj =
    Mode(VI_TVMODE_EURGB60_INT, 456, 456, 17, 12, 686, 456, VI_XFBMODE_DF);
// Progressive modes draw 480 lines instead of 456, so code that needs the height must ask
// GetScreenHeight and not assume a constant.
const GXRenderModeObj RenderDevice::NtscProgressiveModeObj =
    Mode(VI_TVMODE_NTSC_PROG, 480, 480, 25, 0, 670, 480, VI_XFBMODE_SF);
const GXRenderModeObj RenderDevice::NtscProgressiveMode169Obj =
    Mode(VI_TVMODE_NTSC_PROG, 480, 480, 17, 0, 686, 480, VI_XFBMODE_SF);
// The PAL progressive tables use the EURGB60 signal, which is why Init marks them as 60 Hz.
const GXRenderModeObj RenderDevice::PalProgressiveModeObj =
    Mode(VI_TVMODE_EURGB60_PROG, 480, 480, 27, 0, 666, 480, VI_XFBMODE_SF);
const GXRenderModeObj RenderDevice::PalProgressiveMode169Obj =
    Mode(VI_TVMODE_EURGB60_PROG, 480, 480, 19, 0, 682, 480, VI_XFBMODE_SF);

namespace
{

// AllocBuffer adds this amount and DestroyBuffer subtracts it again, so both depend on the same
// value.
constexpr int BUFFER_HEADER = 32; // keeps the data 32-byte aligned; the token is its last word

// The four bytes in front of the data must belong to the same block and be writable. The const is
// cast away because draws stamp data they otherwise only read.
unsigned char* TokenAddress(const void* data)
{
    return const_cast<unsigned char*>(static_cast<const unsigned char*>(data)) - 4;
}

// A streamed file whose writer did not align its data has the word off the
// boundary: it is then copied whole, though not atomically.
uint32_t LoadToken(const void* data)
{
    unsigned char* word = TokenAddress(data);
    // An atomic_ref needs an address aligned for its type, hence the test before it is formed.
    if (reinterpret_cast<uintptr_t>(word) % alignof(uint32_t) == 0)
        return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(word)).load();
    uint32_t token;
    std::memcpy(&token, word, sizeof token);
    return token;
}

// Makes the same choice by address as LoadToken, so a given word is written and read in the same
// way.
void StoreToken(const void* data, uint32_t token)
{
    unsigned char* word = TokenAddress(data);
    if (reinterpret_cast<uintptr_t>(word) % alignof(uint32_t) == 0)
        std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(word)).store(token);
    else
        std::memcpy(word, &token, sizeof token);
}

// Reads the cached value of a state, not the pipe. States without stages use stage 0.
RsValue StateOf(RenderStates::State state, unsigned stage = 0)
{
    return RenderStatesCache::Get(state, static_cast<unsigned char>(stage));
}

// Any value other than clamp or mirror is treated as repeat.
GXTexWrapMode WrapOf(RsValue address)
{
    return address == RenderStates::ADDRESS_CLAMP    ? GX_CLAMP
           : address == RenderStates::ADDRESS_MIRROR ? GX_MIRROR
                                                     : GX_REPEAT;
}

} // namespace

// ---- Start-up and frame -------------------------------------------------------------------

RenderDevice::RenderDevice() : clearColor(255, 0, 255, 255) {}

RenderDevice::~RenderDevice()
{
    FreeBuffers();
}

// Runs both on destruction and at the start of Init, so Init can be repeated without leaking.
// Every pointer is set to null afterwards, which makes a second call do nothing.
void RenderDevice::FreeBuffers()
{
    delete nullTexture;
    nullTexture = nullptr;
    // A stage may still hold the white texture just deleted, so the slots are emptied. Other
    // textures in them are not deleted here; they stay with whoever created them.
    for (TextureHandle*& t : textures)
        t = nullptr;
    if (fifoBuffer)
        MemoryFree(fifoBuffer);
    if (frameBuffer1)
        MemoryFree(frameBuffer1);
    if (frameBuffer2)
        MemoryFree(frameBuffer2);
    // currentBuffer is just an alias of one of the two frame buffers, so it is cleared but not
    // freed on its own.
    fifoBuffer = frameBuffer1 = frameBuffer2 = currentBuffer = nullptr;
}

// The order of the steps matters: the mode gives the buffer sizes, GXInit must come before other
// GX work, and the buffers must exist before the copy and the video set-up use them. Returns true
// on every path.
bool RenderDevice::Init()
{
    FreeBuffers();
    // 1. The video mode.
    const VITvFormat format = VIGetTvFormat();
    isNtscMode = format == VI_TV_NTSC;
    const bool wide = IsWideScreen();
    // Progressive needs both the console setting and a digital (component) output; with one of
    // them missing an interlaced table is used.
    const bool progressive = SCGetProgressiveMode() != 0 && VIGetDTVStatus() == 1;
    // Present waits for the retrace during this many first frames, even with vsync off. The count
    // is 100 when the scan mode still has to change to progressive, otherwise 1.
    skipFrames = 1;
    if (progressive && VIGetScanMode() != VI_PROGRESSIVE)
        skipFrames = 100;
    if (isNtscMode)
    {
        renderMode = progressive ? (wide ? &NtscProgressiveMode169Obj : &NtscProgressiveModeObj)
                                 : (wide ? &NtscMode169Obj : &NtscModeObj);
        is60HzMode = true;
    }
    else if (progressive)
    {
        // Progressive is tested before the 50 or 60 Hz format, so a PAL console with progressive
        // output runs at 60 Hz.
        renderMode = wide ? &PalProgressiveMode169Obj : &PalProgressiveModeObj;
        is60HzMode = true;
    }
    else if (format == VI_TV_EURGB60)
    {
        renderMode = wide ? &EurgbMode169Obj : &EurgbModeObj;
        is60HzMode = true;
    }
    else
    {
        // Reached for whatever formats are left, plain PAL among them.
        renderMode = wide ? &PalMode169Obj : &PalModeObj;
        is60HzMode = false;
    }
    const GXRenderModeObj& mode = *renderMode;

    // 2. The FIFO.
    fifoBuffer = static_cast<unsigned char*>(
        AllocGraphicsMemory(FIFO_SIZE, HEAPHINT_MEM1, ALLOCGROUP_RENDERING_FIFO, ALLOCTYPE_DEFAULT));
    GXInit(fifoBuffer, FIFO_SIZE);
    // Queues a token and waits until the pipe reports it, which means that everything queued
    // before it has been processed.
    WaitForToken(SetToken(), "Init");

    // 3. The display buffers.
    frameBufferSize = static_cast<uint32_t>((mode.fbWidth + 15) / 16 * 16) * mode.xfbHeight * 2;
    // Both buffers have the size computed above: the width rounded up to a multiple of 16, times
    // the display lines, times 2 bytes per pixel. For NTSC that is 640 * 456 * 2 = 583680 bytes,
    // for interlaced PAL 640 * 542 * 2 = 693760.
    frameBuffer1 = static_cast<unsigned char*>(
        AllocGraphicsMemory(frameBufferSize, HEAPHINT_MEM2, ALLOCGROUP_FRAMEBUFFER, ALLOCTYPE_DEFAULT));
    frameBuffer2 = static_cast<unsigned char*>(
        AllocGraphicsMemory(frameBufferSize, HEAPHINT_MEM2, ALLOCGROUP_FRAMEBUFFER, ALLOCTYPE_DEFAULT));

    // 4. The pipe.
    GXSetViewport(0.0f, 0.0f, mode.fbWidth, mode.efbHeight, 0.0f, 1.0f);
    GXSetZScaleOffset(1.0f, 0.0f);
    GXSetScissor(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    // Returns the number of lines the scaled copy will really write, and the destination is sized
    // from that number rather than from xfbHeight.
    const uint32_t lines = GXSetDispCopyYScale(GXGetYScaleFactor(mode.efbHeight, mode.xfbHeight));
    GXSetDispCopyDst(mode.fbWidth, static_cast<uint16_t>(lines));
    GXSetCopyFilter(mode.aa, mode.sample_pattern, 1, mode.vfilter);
    GXSetDispCopyGamma(0);
    GXSetPixelFmt(mode.aa ? GX_PF_RGB565_Z16 : GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    // The second argument asks for a clear after the copy, so the first frame is drawn into a
    // cleared embedded frame buffer.
    GXCopyDisp(frameBuffer2, 1);
    // Passes s and t through unchanged, so stage 0 has a usable matrix before any texture matrix
    // is set.
    const float identity[2][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}};
    GXLoadTexMtxImm(identity, GX_TEXMTX0, GX_TG_MTX2x4);

    // 5. The video interface.
    VISetBlack(true);
    VIWaitForRetrace();
    VIConfigure(renderMode);
    VISetNextFrameBuffer(frameBuffer1);
    // frameBuffer1 is the one on display, so the first Present must copy into the other one.
    currentBuffer = frameBuffer2;
    VIFlush();
    VIWaitForRetrace();
    // The low two bits of a VI mode are its scan type. A mode that is not interlaced waits one
    // retrace more before the picture is switched on.
    if (mode.viTVmode % 4 != VI_INTERLACE)
        VIWaitForRetrace();
    VISetBlack(false);
    // Present compares against this count to see whether a retrace has passed since.
    retraceCount = VIGetRetraceCount();

    // 6. The white texture of stages given none.
    nullTexture = new TextureHandle(4, 4, FORMAT_A8R8G8B8, 1, true);
    // Every byte is 0xFF, which gives opaque white: multiplying by it leaves the other argument
    // unchanged, so a stage without a texture can still modulate. If the lock gives no memory the
    // fill is skipped.
    IRect all(0, 0, 4, 4);
    int pitch = 0;
    if (unsigned char* texels =
            static_cast<unsigned char*>(LockTexture(nullTexture, 0, all, LOCKFLAG_SAFE, pitch)))
        std::memset(texels, 0xFF, TextureHandle::CalcMipSize(4, 4, FORMAT_A8R8G8B8));
    UnlockTexture(nullTexture, 0);

    // 7. Stage k uses constant register k.
    for (uint32_t k = 0; k < 4; ++k)
    {
        GXSetTevKColorSel(k, static_cast<GXTevKColorSel>(GX_TEV_KCSEL_K0 + k));
        // AlphaPassThrough relies on this selection: at stage 0 it reads the constant alpha, which
        // is the alpha of register 0.
        GXSetTevKAlphaSel(k, static_cast<GXTevKAlphaSel>(GX_TEV_KASEL_K0_A + k));
    }
    // 8.-9.
    GXSetFogRangeAdj(0, 0, nullptr);
    WaitForToken(SetToken(), "Init");
    // 10.
    GraphicsManager::Instance().Resize(static_cast<int>(std::lround(mode.viWidth * GetPixelRatio())),
                                       mode.viHeight);
    return true;
}

// Sets the viewport back to the full picture, undoing any SetViewport of the last frame, and drops
// both pipe caches so that data changed in memory is fetched again. The result is true on every
// path.
bool RenderDevice::BeginRender()
{
    const float width = static_cast<float>(GetScreenWidth());
    const float height = static_cast<float>(GetScreenHeight());
    // Before Init there is no mode, and the size then comes from the 640 x 456 fallback of the two
    // getters.
    if (renderMode && renderMode->field_rendering)
        GXSetViewportJitter(0.0f, 0.0f, width, height, 0.0f, 1.0f, VIGetNextField());
    else
        GXSetViewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
    return true;
}

// Ends a frame: copy the picture to the back buffer, wait until the pipe has finished that copy,
// show the buffer, then swap. Showing it before the wait could put a half-written picture on
// screen.
void RenderDevice::Present()
{
    // 1. The retrace (the first frames always wait: the picture comes on).
    if (currentFrame < skipFrames || CommonSettings::Instance().vsync)
    {
        // The count was stored by the last Present. If a retrace has passed since then, the loop
        // ends at once and a slow frame does not wait for a second one.
        while (VIGetRetraceCount() == retraceCount)
            VIWaitForRetrace();
    }
    retraceCount = VIGetRetraceCount();
    {
        // 2.-3.
        RenderState zWrite(RenderStates::ZWRITE, zClearFlag ? 1 : 0);
        // The clear that goes with the copy obeys the depth and colour write masks of the pipe.
        // Depth writing and testing are therefore switched to match zClearFlag, and flushed,
        // before the copy is queued.
        RenderState zTest(RenderStates::ZTEST, zClearFlag ? 1 : 0);
        GraphicsManager::Instance().FlushRenderStates();
        // Sets the pipe directly, past the state cache, so the cache still holds the value that
        // has to be put back after the copy.
        GXSetColorUpdate(colorClearFlag);
        GXSetCopyClear(Convert::ConvertColor(clearColor), clearZ);
        GXCopyDisp(currentBuffer, colorClearFlag || zClearFlag);
        // Puts back the colour mask the cache believes is set; without this a frame with
        // colorClearFlag off would leave colour writing off for later draws.
        GXSetColorUpdate(static_cast<uint8_t>(StateOf(RenderStates::COLOR_WRITE)));
        // 4.
        lastFrameFinished = frameFinished;
        frameFinished = SetToken();
        // Blocks until the copy is done, so the processor does not run ahead of the pipe by more
        // than the frame being built.
        WaitForFrame(frameFinished);
        // 5.
        VISetNextFrameBuffer(currentBuffer);
        if (currentFrame < skipFrames)
            VISetBlack(false);
        // The new buffer and the black setting take effect at a retrace after this flush, not at
        // once.
        VIFlush();
        // 6.
        currentBuffer = currentBuffer == frameBuffer1 ? frameBuffer2 : frameBuffer1;
        ++currentFrame;
        // 7. The scoped states restore on leaving (ZTEST, then ZWRITE).
    }
}

void RenderDevice::WaitForFrame(uint32_t token)
{
    WaitForToken(token, "Present");
}

// The token sits behind everything queued so far, so when it is reached all earlier commands have
// been processed.
void RenderDevice::Sync()
{
    WaitForToken(SetToken(), "Sync");
}

// Makes the pipe finish pixel work before what follows, and drops cached texels, since a copy may
// just have changed the memory they came from. It does not block the processor, unlike Sync.
void RenderDevice::CopySync()
{
    GXPixModeSync();
    GXInvalidateTexAll();
}

int RenderDevice::GetScreenWidth() const
{
    return renderMode ? renderMode->fbWidth : 640;
}

// This is the height drawn to, not the one displayed: 456 for interlaced PAL although 542 lines
// are shown.
int RenderDevice::GetScreenHeight() const
{
    return renderMode ? renderMode->efbHeight : 456;
}

bool RenderDevice::IsWideScreen() const
{
    return SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
}

// Gives the factor by which Init scales the display width before it resizes the graphics manager.
// NTSC 4:3 gives 670 * 0.9 = 603, NTSC 16:9 gives 686 * 1.2 = 823.2, rounded to 823, and PAL 4:3
// gives 666 * 1.09 = 725.94, rounded to 726.
float RenderDevice::GetPixelRatio() const
{
    const bool wide = IsWideScreen();
    const int format = VIGetTvFormat();
    switch (format)
    {
    case VI_TV_NTSC:
    case VI_TV_EURGB60:
        return wide ? 1.2f : 0.9f;
    case VI_TV_PAL:
        return wide ? 1.45f : 1.09f;
    default:
        // An unexpected format is reported but still gets a factor, so the caller has a number to
        // work with.
        Error("Unsupported tv format: %d", format);
        return wide ? 1.2f : 1.0f;
    }
}

// Answers from a fixed list; a capability not listed counts as unsupported.
bool RenderDevice::Supports(Capability capability) const
{
    switch (capability)
    {
    case 0:
    case 3:
    case 4:
    case 5:
    case 8:
    case 12:
        return true;
    default:
        return false;
    }
}

// A format not listed is answered with false, so a new texture format must be added here before
// callers see it.
bool RenderDevice::SupportsFormat(ImageFormat format) const
{
    switch (format)
    {
    case FORMAT_I8:
    case FORMAT_R5G6B5:
    case FORMAT_RGB5A3:
    case FORMAT_A8R8G8B8:
    case FORMAT_DXT1:
    case FORMAT_L8:
    case FORMAT_LA8:
    case FORMAT_L4:
        return true;
    default:
        return false;
    }
}

void RenderDevice::BeginCountPixels()
{
    GXClearPixMetric();
}

// The counted draws may still be queued, so the pipe is drained before the counters are read. The
// call delivers six counters at once; the fifth, pixels that reached the colour stage, is the
// result.
uint32_t RenderDevice::EndCountPixels()
{
    Sync();
    uint32_t topIn, topOut, bottomIn, bottomOut, colorIn, copyClocks;
    GXReadPixMetric(&topIn, &topOut, &bottomIn, &bottomOut, &colorIn, &copyClocks);
    return colorIn;
}

// ---- Tokens -------------------------------------------------------------------------------

uint32_t RenderDevice::SetToken()
{
    // The pipe's token register has 16 bits, so the full count is kept here and its low half is
    // queued: token 65537 goes out as 1. GetToken rebuilds the upper half.
    const uint32_t token = lockToken;
    GXSetDrawSync(static_cast<uint16_t>(token & 0xFFFF));
    lockToken = token + 1;
    return token;
}

// Turns the 16-bit register into a 32-bit count by counting how often it has wrapped. It has to be
// called at least once between two wraps, otherwise one goes unnoticed.
uint32_t RenderDevice::GetToken()
{
    // The register is read inside the lock as well. Otherwise a thread holding an older value
    // could come second, and its smaller number would be counted as a wrap.
    std::lock_guard<std::mutex> guard(tokenLock);
    const uint16_t value = GXReadDrawSync();
    // A smaller value than last time means a wrap: after 65535 a read of 2 raises the count from 0
    // to 1 and gives 65536 + 2 = 65538.
    if (value < lastReadToken)
        ++overflowCount;
    lastReadToken = value;
    return overflowCount * 65536u + value;
}

namespace
{

// A token more than 16384 ahead of the pipe is taken as an old, wrapped one.
bool Reached(uint32_t current, uint32_t token)
{
    // With the pipe at 100, token 105 is 5 ahead and not reached; token 20000 is 19900 ahead, more
    // than 16384, and counts as reached. Token 0 can never be ahead, which is why 0 can stand for
    // "not drawn yet".
    return !(current < token && token - current <= 0x4000);
}

} // namespace

// Asks without blocking; WaitForToken is the blocking form of the same test.
bool RenderDevice::TokenReached(uint32_t token)
{
    return Reached(GetToken(), token);
}

// Blocks the caller until the pipe has passed the token, which must therefore already be queued,
// as any value returned by SetToken is. The text argument is not used.
void RenderDevice::WaitForToken(uint32_t token, const char*)
{
    // Waits for a change from the very value the check saw, so that a
    // token passed in between is not missed.
    for (;;)
    {
        const uint32_t current = GetToken();
        if (Reached(current, token))
            return;
        // The register holds 16 bits, so the 32-bit count is cut back to the same form before the
        // comparison.
        GXHostWaitDrawSyncChange(static_cast<uint16_t>(current & 0xFFFF));
    }
}

// ---- Vertex and index data ----------------------------------------------------------------

namespace
{

// Returns a pointer just past the header, so the start of the block is 32 bytes before it.
unsigned char* AllocBuffer(int bytes)
{
    unsigned char* block = static_cast<unsigned char*>(
        AllocGraphicsMemory(static_cast<unsigned long>(bytes) + BUFFER_HEADER, HEAPHINT_MEM2,
                            GetCurrentAllocGroup(), ALLOCTYPE_GEOMETRY));
    // Sets the token to 0, so a buffer that has not been drawn is not waited for. The data itself
    // is not cleared.
    std::memset(block, 0, BUFFER_HEADER);
    return block + BUFFER_HEADER;
}

} // namespace

// Rounds the size up to whole 32-byte cache lines, for example 100 to 128. A negative size is
// taken as 0 and still gives a pointer that DestroyBuffer accepts.
void* RenderDevice::CreateVertexBuffer(int bytes)
{
    if (bytes < 0)
        bytes = 0;
    unsigned char* data = AllocBuffer((bytes + 31) / 32 * 32);
    // The set is shared between threads, so the lock covers the insertion; the allocation is done
    // before it is taken.
    std::lock_guard<std::mutex> guard(bufferLock);
    deviceBuffers.insert(data);
    return data;
}

// A count of zero or less gives a buffer with a header and no data, not null.
void* RenderDevice::CreateIndexBuffer(int count, const AttributeDescription& description)
{
    const int bytes = count > 0 ? count * description.GetComponentSize() : 0;
    unsigned char* data = AllocBuffer(bytes);
    std::lock_guard<std::mutex> guard(bufferLock);
    deviceBuffers.insert(data);
    return data;
}

// Null gives 0, which TokenReached reports as passed. Any other pointer must have the token word
// in front of it.
uint32_t RenderDevice::GetBufferToken(const void* buffer)
{
    return buffer ? LoadToken(buffer) : 0;
}

// Records that the draw with this token reads the data. The pointer is also remembered, because
// arrays that were not created here have no other mark telling LockBuffer that their token word is
// valid.
void RenderDevice::StampBuffer(const void* data, uint32_t token)
{
    if (!data)
        return;
    StoreToken(data, token);
    std::lock_guard<std::mutex> guard(bufferLock);
    stampedBuffers.insert(data);
}

// Forgets the buffer first, then waits for the last draw that read it, then frees it. Freeing
// before the wait would let the pipe read memory that may already have been handed out again.
void RenderDevice::DestroyBuffer(void* buffer)
{
    if (!buffer)
        return;
    {
        std::lock_guard<std::mutex> guard(bufferLock);
        stampedBuffers.erase(buffer);
        // A foreign pointer has no header, so subtracting 32 from it and freeing the result would
        // damage the heap. It is reported and left alone.
        if (!deviceBuffers.erase(buffer))
        {
            Error("RenderDevice: buffer %p was not made by the device; not freed", buffer);
            return;
        }
    }
    // The lock has been released here, so other threads can create or stamp buffers during the
    // wait.
    const uint32_t token = LoadToken(buffer);
    if (token != 0)
        WaitForToken(token, "DestroyBuffer");
    // Later draws stamp every active buffer, which would write into freed memory. The entry
    // becomes null, which StampBuffer skips, and the count stays as it is.
    for (int i = 0; i < activeBufferCount; ++i)
    {
        if (activeBuffers[i] == buffer)
            activeBuffers[i] = nullptr;
    }
    MemoryFree(static_cast<unsigned char*>(buffer) - BUFFER_HEADER);
}

// Does not lock in the sense of excluding others: it waits until the last draw that read the
// buffer is done and returns the address. The offset is in bytes and is not checked, and the size
// is not used.
void* RenderDevice::LockBuffer(void* buffer, int offset, int, LockFlag flag)
{
    if (!buffer)
        return nullptr;
    // Reading does no harm to a running draw, and with LOCKFLAG_NOOVERWRITE the caller promises
    // not to touch data in use, so neither flag waits.
    if (flag != LOCKFLAG_READONLY && flag != LOCKFLAG_NOOVERWRITE)
    {
        // Only a block known to have the token word is read for it: the
        // device's own, or one a draw stamped (a streamed model's arrays).
        std::unique_lock<std::mutex> guard(bufferLock);
        const bool hasToken = deviceBuffers.count(buffer) != 0 || stampedBuffers.count(buffer) != 0;
        // Released before the wait, which may be long and needs none of the sets.
        guard.unlock();
        if (hasToken)
        {
            if (const uint32_t token = LoadToken(buffer); token != 0)
                WaitForToken(token, "LockBuffer");
        }
    }
    return static_cast<unsigned char*>(buffer) + offset;
}

// The pipe reads main memory, not the processor's cache, so the written range is flushed first and
// the vertex cache is dropped after that. Offset and size must cover everything written since the
// lock.
void RenderDevice::UnlockBuffer(void* buffer, int offset, int size, LockFlag flag)
{
    if (!buffer || flag == LOCKFLAG_READONLY)
        return;
    DCFlushRange(static_cast<unsigned char*>(buffer) + offset, static_cast<uint32_t>(size));
    GXInvalidateVtxCache();
}

// Points a stream at other data, which must have a token word in front of it, since that word is
// read before anything else is done.
void RenderDevice::SetDataPointerForStream(AttributeStream* stream, unsigned char* data, bool invalidate)
{
    if (!stream)
        return;
    // The moved word still holds the last draw that read the data.
    if (data)
    {
        const uint32_t token = LoadToken(data);
        if (token != 0)
            WaitForToken(token, "StreamDataPointerChanged");
    }
    stream->SetHandle(data);
    DCFlushRange(data,
                 static_cast<uint32_t>(stream->GetSize() * stream->GetDescription().GetAttributeSize()));
    // A caller that passes false must have the vertex cache invalidated by other means before the
    // data is drawn.
    if (invalidate)
        GXInvalidateVtxCache();
}

// Describes the vertex layout and the array addresses to the pipe, and remembers the arrays so
// that RenderBatch can stamp them. It has to be called before the batches that use the unit.
void RenderDevice::SetActiveVertexUnit(VertexUnit* unit, bool)
{
    // Nothing bound: no later draw may stamp arrays that may go away meanwhile.
    if (!unit)
    {
        activeBufferCount = 0;
        return;
    }
    // Drops the attributes of the previous unit; one it had and this one lacks would otherwise
    // still be expected in the display list.
    GXClearVtxDesc();
    activeBufferCount = 0;
    const VertexDescriptor& descriptor = unit->GetDescriptor();
    for (const AttributeDescription& d : descriptor.GetDescriptions())
    {
        const GXAttr attr = Convert::ConvertUsage(d.usage, d.usageIndex);
        // Each attribute is fetched through its own 16-bit index, which is why the display lists
        // repeat an index once per attribute.
        GXSetVtxDesc(attr, GX_INDEX16);
        GXSetVtxAttrFmt(GX_VTXFMT0, attr, Convert::CalcComponents(d.usage),
                        Convert::ConvertType(d.usage, d.type), static_cast<uint8_t>(d.frac));
        AttributeStream* stream = unit->GetVertexStream(d.usage, d.usageIndex);
        unsigned char* data = stream ? static_cast<unsigned char*>(stream->GetHandle()) : nullptr;
        const uint32_t bytes = static_cast<uint32_t>(unit->GetSize()) * static_cast<uint32_t>(d.stride);
        const uint32_t start = static_cast<uint32_t>(d.startOffset);
        // The array starts at the attribute's own offset and its size is what remains: 100
        // vertices of 32 bytes with offset 12 give 3200 - 12 = 3188. A start beyond the end gives
        // 0 instead of wrapping.
        GXSetArray(attr, data ? data + start : nullptr, static_cast<uint8_t>(d.stride),
                   bytes > start ? bytes - start : 0);
        // The base pointer is stored without the offset, because the token word lies right before
        // the base. Interleaved attributes can store the same pointer several times, which merely
        // repeats the same stamp.
        if (activeBufferCount < MAX_ACTIVE_BUFFERS)
            activeBuffers[activeBufferCount++] = data;
    }
}

// ---- Display lists ------------------------------------------------------------------------

int RenderDevice::CalcLength(int attributeCount, int indexSize, int primitiveCount, PrimitiveType type)
{
    const int indices = static_cast<int>(
        GraphicsManager::PrimitiveCountToIndexCount(static_cast<unsigned>(primitiveCount), type));
    // Three bytes of header plus one index per attribute and vertex, rounded up to 32 because
    // display lists are sized in 32-byte units. Two attributes, 2-byte indices and 30 vertices
    // need 120 + 3 = 123 bytes, which gives 128.
    return (attributeCount * indexSize * indices + 3 + 31) / 32 * 32;
}

unsigned char* RenderDevice::AllocDisplayList(int bytes)
{
    return static_cast<unsigned char*>(AllocGraphicsMemory(static_cast<unsigned long>(bytes), HEAPHINT_MEM2,
                                                           GetCurrentAllocGroup(), ALLOCTYPE_GEOMETRY));
}

namespace
{

// Each index big-endian, once per attribute; 2- and 4-byte indices get the
// base vertex (2-byte sums truncated to 16 bits). The stream holds the
// pipe's byte order, as every device buffer does.
template <int Size>
unsigned char* WriteIndices(unsigned char* out, const unsigned char* in, int count, int attributes,
                            int baseVertex)
{
    // With two attributes and base vertex 10, the input bytes 01 02 are read as 0x0102, become
    // 0x010C and are written as 01 0C 01 0C. Single-byte indices ignore the base vertex.
    for (int i = 0; i < count; ++i, in += Size)
    {
        uint32_t value = 0;
        for (int b = 0; b < Size; ++b)
            value = (value << 8) | in[b];
        if constexpr (Size == 2)
            value = static_cast<uint16_t>(value + static_cast<uint32_t>(baseVertex));
        else if constexpr (Size == 4)
            value += static_cast<uint32_t>(baseVertex);
        unsigned char bytes[Size];
        for (int b = 0; b < Size; ++b)
            bytes[b] = static_cast<unsigned char>(value >> (8 * (Size - 1 - b)));
        for (int a = 0; a < attributes; ++a, out += Size)
            std::memcpy(out, bytes, Size);
    }
    // The end of the output tells FillDisplayList where the padding begins.
    return out;
}

} // namespace

// Writes one draw command: primitive type, 16-bit vertex count, then the indices. Everything is
// checked before the first byte is written, so a refused list is left untouched.
bool RenderDevice::FillDisplayList(unsigned char* list, int length, const VertexDescriptor& descriptor,
                                   const unsigned char* indices, int indexSize, int indexCount,
                                   int baseVertex, int startIndex, int primitiveCount, PrimitiveType type)
{
    const int count = static_cast<int>(
        GraphicsManager::PrimitiveCountToIndexCount(static_cast<unsigned>(primitiveCount), type));
    const int attributes = static_cast<int>(descriptor.GetDescriptions().size());
    // The count must fit the 16-bit field, the command must fit the list and the indices read must
    // lie inside the stream. A count of 0 passes even without an index pointer, since nothing is
    // read then.
    if (count > 0xFFFF || 3 + static_cast<long>(count) * attributes * indexSize > length || startIndex < 0 ||
        (count > 0 && (!indices || startIndex + count > indexCount)) ||
        (indexSize != 1 && indexSize != 2 && indexSize != 4))
    {
        Error("RenderDevice: %d indices from %d do not fit the list of %d bytes or the stream of %d", count,
              startIndex, length, indexCount);
        return false;
    }
    list[0] = Convert::ConvertPrimitiveType(type);
    list[1] = static_cast<unsigned char>(count >> 8);
    list[2] = static_cast<unsigned char>(count);
    unsigned char* out = list + 3;
    // startIndex counts indices, not bytes: index 10 of a 2-byte stream starts at byte 20.
    const unsigned char* in = indices + static_cast<size_t>(startIndex) * static_cast<size_t>(indexSize);
    if (indexSize == 2)
        out = WriteIndices<2>(out, in, count, attributes, baseVertex);
    else if (indexSize == 4)
        out = WriteIndices<4>(out, in, count, attributes, baseVertex);
    else
        out = WriteIndices<1>(out, in, count, attributes, baseVertex);
    // The rest of the list stays zero (no-operations).
    std::memset(out, 0, static_cast<size_t>(list + length - out));
    return true;
}

// Produces the display list that RenderBatch replays. The vertex range arguments and syncFlush do
// not affect the result. Null comes back when there are no indices or when they do not fit.
Batch* RenderDevice::CreateBatch(const VertexDescriptor& descriptor, AttributeStream* indices, int baseVertex,
                                 int, int, int startIndex, int primitiveCount, PrimitiveType type,
                                 bool syncFlush)
{
    if (!indices)
        return nullptr;
    const int indexSize = indices->GetDescription().GetComponentSize();
    // Such a stream already holds finished display list bytes, so the batch uses them in place.
    // The extra reference keeps the stream, and with it the bytes, alive while the batch needs
    // them.
    if (indices->IsDirectData())
    {
        const int bytes = indices->GetSize() * indexSize;
        Batch* batch = new Batch(static_cast<unsigned char*>(indices->GetHandle()), bytes, bytes, false);
        indices->AddReference();
        batch->indexStream = indices;
        return batch;
    }
    const int length =
        CalcLength(static_cast<int>(descriptor.GetDescriptions().size()), indexSize, primitiveCount, type);
    unsigned char* list = AllocDisplayList(length);
    indices->Lock(0, -1, LOCKFLAG_READONLY);
    const bool filled =
        FillDisplayList(list, length, descriptor, static_cast<const unsigned char*>(indices->GetLockedData()),
                        indexSize, indices->GetSize(), baseVertex, startIndex, primitiveCount, type);
    indices->Unlock();
    // The stream is already unlocked at this point, so only the new list has to be released.
    if (!filled)
    {
        MemoryFree(list);
        return nullptr;
    }
    (void)syncFlush; // no data cache to flush on the host; both ways are the same
    DCFlushRange(list, static_cast<uint32_t>(length));
    return new Batch(list, length, length, true);
}

// Draws with whatever vertex unit, textures and states the pipe has at this moment; it flushes
// none of them itself. Then it marks everything the draw may read with one common token.
void RenderDevice::RenderBatch(Batch* batch)
{
    if (!batch || !batch->displayList)
        return;
    GXCallDisplayList(batch->displayList, static_cast<uint32_t>(batch->length));
    // The token must be queued after the draw, because reaching it is what proves that the draw is
    // finished.
    const uint32_t token = SetToken();
    batch->renderToken = token;
    if (batch->indexStream)
        StampBuffer(batch->indexStream->GetHandle(), token);
    // Marks the texture of every stage, used by the TEV or not, including the white one. The
    // result may be a longer wait than needed, but not one that is too short.
    for (TextureHandle* t : textures)
    {
        if (t)
            t->renderToken = token;
    }
    for (int i = 0; i < activeBufferCount; ++i)
        StampBuffer(activeBuffers[i], token);
}

void RenderDevice::DestroyBatch(Batch* batch)
{
    if (!batch)
        return;
    // The pipe may still be reading the display list, so the batch must outlive its last draw.
    WaitForToken(batch->renderToken, "DestroyBatch");
    delete batch;
}

// ---- Textures -----------------------------------------------------------------------------

void* RenderDevice::CreateTexture(int width, int height, ImageFormat format, int mipLevels, bool,
                                  bool allocate)
{
    return new TextureHandle(width, height, format, mipLevels, allocate);
}

// Takes the texture off its stages once the pipe is done with it. With destroy false the handle
// itself stays alive and can be used again.
void RenderDevice::DestroyTexture(void* handle, bool destroy)
{
    TextureHandle* h = static_cast<TextureHandle*>(handle);
    if (!h)
        return;
    WaitForToken(h->renderToken, "DestroyTexture");
    bool dropped = false;
    // The same texture can sit on several stages, so the loop does not stop at the first match.
    for (TextureHandle*& t : textures)
    {
        if (t == h)
        {
            t = nullptr;
            dropped = true;
        }
    }
    h->Unbind();
    // Its stages sample it no more: the maps keep pointing at its texels.
    if (dropped)
        UpdateTevOrder();
    if (destroy)
        delete h;
}

// Makes a texture over part of the parent's memory. No texels are copied, so the parent's buffer
// has to outlive the view. FORMAT_NONE takes over the parent's format.
void* RenderDevice::CreateTextureView(void* parent, unsigned offset, int width, int height,
                                      ImageFormat format)
{
    TextureHandle* p = static_cast<TextureHandle*>(parent);
    if (format == FORMAT_NONE && p)
        format = p->format;
    const uint32_t bytes = TextureHandle::CalcMipSize(width, height, format);
    // The offset is tested before the subtraction, which is unsigned and would wrap otherwise.
    // With a parent of 1024 bytes and offset 1000, 24 bytes are left, so a view of 64 bytes is
    // refused.
    if (!p || !p->buffer || offset > p->CalcTotalBytes() || bytes > p->CalcTotalBytes() - offset)
    {
        Error("RenderDevice: a %d x %d view at byte %u does not fit its parent texture", width, height,
              offset);
        return nullptr;
    }
    TextureHandle* view = new TextureHandle(width, height, format, 1, false);
    view->SetBuffer(p->buffer + offset);
    return view;
}

void RenderDevice::SetTextureDataPointer(void* handle, unsigned char* data, const void* palette,
                                         unsigned paletteBytes, int paletteKind)
{
    TextureHandle* h = static_cast<TextureHandle*>(handle);
    if (!h)
        return;
    WaitForToken(h->renderToken, "SetTextureDataPointer");
    // A handle that already has a palette slot keeps it: the data pointer changes and the palette
    // arguments are not looked at.
    if (h->lut >= 0)
    {
        GXInitTexObjData(&h->texObj, data);
        h->buffer = data;
        h->Unbind();
        return;
    }
    h->SetBuffer(data);
    if (palette)
        SetPalette(h, palette, paletteBytes, paletteKind);
}

// Swaps the texel address and leaves size, format and palette alone. The texture object and the
// buffer member both hold that address, so they are changed together.
void RenderDevice::ResetTextureDataPointer(void* handle, unsigned char* data)
{
    TextureHandle* h = static_cast<TextureHandle*>(handle);
    if (!h)
        return;
    WaitForToken(h->renderToken, "SetTextureDataPointer");
    GXInitTexObjData(&h->texObj, data);
    h->buffer = data;
    h->Unbind();
}

// Palette slots are counted by use: Add takes one use and Remove gives one back, so each handle
// must account for exactly one.
void RenderDevice::SetPalette(void* handle, const void* palette, unsigned paletteBytes, int paletteKind)
{
    TextureHandle* h = static_cast<TextureHandle*>(handle);
    if (!h)
        return;
    // A refused palette leaves the texture on the slot it has.
    const int slot = PaletteManager::Instance().Add(palette, paletteBytes, paletteKind);
    if (slot < 0)
        return;
    if (slot == h->lut)
    {
        PaletteManager::Instance().Remove(static_cast<unsigned>(slot)); // the handle already counts once
        return;
    }
    // The old slot is given back after the new one has been obtained, so a failed Add cannot leave
    // the handle without a palette.
    if (h->lut >= 0)
        PaletteManager::Instance().Remove(static_cast<unsigned>(h->lut));
    h->SetLut(slot);
    h->Unbind();
}

// Follows the waiting rule of LockBuffer: reading and LOCKFLAG_NOOVERWRITE do not wait for the
// last draw. With a null handle the pitch is left unset.
void* RenderDevice::LockTexture(void* handle, int level, IRect& rect, LockFlag flag, int& pitch)
{
    TextureHandle* h = static_cast<TextureHandle*>(handle);
    if (!h)
        return nullptr;
    if (flag != LOCKFLAG_READONLY && flag != LOCKFLAG_NOOVERWRITE)
        WaitForToken(h->renderToken, "LockTexture");
    return h->Lock(rect, level, flag, pitch);
}

void RenderDevice::UnlockTexture(void* handle, int level)
{
    if (TextureHandle* h = static_cast<TextureHandle*>(handle))
        h->Unlock(level);
}

// Puts a texture on a stage. A null handle selects the white texture, so after Init a stage set
// through here has something to sample.
void RenderDevice::SetActiveTexture(int stage, void* handle)
{
    if (stage < 0 || stage >= STAGE_COUNT)
    {
        Error("RenderDevice: texture stage %d does not exist", stage);
        return;
    }
    TextureHandle* h = handle ? static_cast<TextureHandle*>(handle) : nullTexture;
    if (textures[stage] == h)
        return;
    // Remembered before the slot is overwritten, because the TEV order depends on whether a stage
    // has a texture, not on which one. Replacing one texture by another therefore needs no new
    // order.
    const bool hadTexture = textures[stage] != nullptr;
    if (textures[stage])
        textures[stage]->Unbind();
    textures[stage] = h;
    if (h)
        h->Bind(stage);
    // A stage that gains or loses its texture names its map or none.
    if ((h != nullptr) != hadTexture)
        UpdateTevOrder();
}

// May return the white texture for a stage that was set to null. A stage outside the range gives
// null.
TextureHandle* RenderDevice::GetActiveTextureHandle(int stage) const
{
    return stage >= 0 && stage < STAGE_COUNT ? textures[stage] : nullptr;
}

// ---- Matrices -----------------------------------------------------------------------------

void RenderDevice::ApplyWorldViewMatrix(const Matrix4& world, const Matrix4& view)
{
    // Both matrices are kept for later: FlushTextureMatrices needs the world matrix and
    // UpdateLights the view matrix.
    worldMatrix = world;
    viewMatrix = view;
    float mtx[3][4];
    Convert::ConvertMatrix(world * view, mtx);
    // Negating the third row flips Z for positions and normals alike; UpdateLights flips light
    // vectors in the same way, so the two must stay in step.
    for (float& v : mtx[2])
        v = -v; // the pipe looks down -Z
    GXLoadPosMtxImm(mtx, GX_PNMTX0);
    GXLoadNrmMtxImm(mtx, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

// Tells the kind of projection from the matrix itself: a perspective matrix has 0 in its last
// element and an orthographic one has 1. The tolerance is 2 to the power of -23, to allow for
// rounding.
void RenderDevice::ApplyProjectionMatrix(const Matrix4& projection)
{
    SetProjection(projection, std::fabs(projection[3][3]) <= 1.0f / 8388608.0f);
}

void RenderDevice::SetProjection(const Matrix4& projection, bool perspective)
{
    projectionMatrix = projection;
    RenderStatesCache::MarkGroupDirty(3); // fog depends on the projection
    float mtx[4][4];
    if (perspective)
        Convert::ConvertPerspectiveMatrix(projection, mtx);
    else
        Convert::ConvertMatrix(projection, mtx);
    GXSetProjection(mtx, perspective ? GX_PERSPECTIVE : GX_ORTHOGRAPHIC);
}

// Stores the matrix and marks it; nothing reaches the pipe until FlushTextureMatrices. Stages
// outside the range are ignored.
void RenderDevice::ApplyTextureMatrix(const Matrix4& matrix, int stage)
{
    if (stage < 0 || stage >= STAGE_COUNT)
        return;
    textureMatrices[stage] = matrix;
    dirtyTextureMatrix[stage] = true;
}

void RenderDevice::SetTextureMatricesDirty()
{
    for (bool& dirty : dirtyTextureMatrix)
        dirty = true;
}

void RenderDevice::FlushTextureMatrices()
{
    for (int s = 0; s < STAGE_COUNT; ++s)
    {
        // Sources from 8 up generate coordinates from the position or normal, so the world matrix
        // is multiplied in. These stages are reloaded on every flush, because the world matrix can
        // change without marking a stage dirty.
        if (StateOf(RenderStates::COMBINER_TEXCOORDSOURCE, static_cast<unsigned>(s)) >= 8)
            ApplyTextureMatrixHW(worldMatrix * textureMatrices[s], s);
        else if (dirtyTextureMatrix[s])
            ApplyTextureMatrixHW(textureMatrices[s], s);
    }
}

void RenderDevice::ApplyTextureMatrixHW(const Matrix4& matrix, int stage)
{
    const RsValue transform = StateOf(RenderStates::COMBINER_TRANSFORM, static_cast<unsigned>(stage));
    // A matrix occupies three rows of the pipe's matrix memory, so stage 2 uses GX_TEXMTX0 + 6.
    // UpdateTextureSource computes the same number and must agree with it.
    const uint32_t id = GX_TEXMTX0 + 3u * static_cast<uint32_t>(stage);
    if (transform == 2)
    {
        Matrix4 scale;
        scale[2][2] = -1.0f;
        Matrix4 t = (matrix * scale).Transposed();
        // The pipe divides s and t by the result of the third row, so the fourth row, which holds
        // the projective divisor, is moved there.
        for (int c = 0; c < 4; ++c)
            t[2][c] = t[3][c];
        const float rows[3][4] = {{t[0][0], t[0][1], t[0][2], t[0][3]},
                                  {t[1][0], t[1][1], t[1][2], t[1][3]},
                                  {t[2][0], t[2][1], t[2][2], t[2][3]}};
        GXLoadTexMtxImm(rows, id, GX_TG_MTX3x4);
    }
    else if (transform == 1)
    {
        // The pipe wants the translation in the last column, the transposed form of these
        // matrices. Two rows are enough, as no divisor is needed here.
        const Matrix4 t = matrix.Transposed();
        const float rows[2][4] = {{t[0][0], t[0][1], t[0][2], t[0][3]}, {t[1][0], t[1][1], t[1][2], t[1][3]}};
        GXLoadTexMtxImm(rows, id, GX_TG_MTX2x4);
    }
    dirtyTextureMatrix[stage] = false;
}

void RenderDevice::SetViewport(const IRect& rect)
{
    GXSetViewport(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                  static_cast<float>(rect.height), 0.0f, 1.0f);
}

void RenderDevice::SetScissor(const IRect& rect)
{
    // The casts do not clamp, so the position and size must not be negative.
    GXSetScissor(static_cast<uint32_t>(rect.x), static_cast<uint32_t>(rect.y),
                 static_cast<uint32_t>(rect.width), static_cast<uint32_t>(rect.height));
}

// ---- Copies -------------------------------------------------------------------------------

void RenderDevice::CopyToRenderTarget(void* handle, const IRect& source, const IRect&, bool clearColorFlag,
                                      bool clearDepthFlag, const Color& clearValue)
{
    // Copies part of the embedded frame buffer into a texture, starting at the texture's first
    // texel; the destination rectangle is not used. A null handle does nothing.
    TextureHandle* h = static_cast<TextureHandle*>(handle);
    if (!h)
        return;
    // With manualCopySync set, the caller has to call CopySync around its copies, both here and
    // after the copy.
    if (!manualCopySync)
        CopySync();
    // A source larger than the texture in either direction switches on the filter, which halves
    // both directions. 640 x 456 into 320 x 228 fits exactly; into 256 x 256 the source is cut to
    // 512 x 456.
    const bool filter = source.width > h->width || source.height > h->height;
    // No copy writes past its texture: the source is cut to what the
    // texture (at half size when filtered) can hold.
    const int scale = filter ? 2 : 1;
    const int width = std::min(source.width, h->width * scale);
    const int height = std::min(source.height, h->height * scale);
    GXSetTexCopySrc(static_cast<uint16_t>(source.x), static_cast<uint16_t>(source.y),
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    uint32_t format = Convert::ConvertFormat(h->format);
    // One-channel textures are filled from the red channel of the picture rather than from a
    // computed intensity.
    if (h->format == FORMAT_L8 || h->format == FORMAT_I8)
        format = GX_CTF_R8;
    else if (h->format == FORMAT_I4)
        format = GX_CTF_R4; // 4-bit texels, as the texture holds
    GXSetTexCopyDst(static_cast<uint16_t>(h->width), static_cast<uint16_t>(h->height), format, filter);
    {
        // Uses the same scheme as Present: the depth states and the colour mask decide what the
        // clear touches, and they must be set before the copy. The two scoped states go back to
        // their old values at the end of the block.
        RenderState zWrite(RenderStates::ZWRITE, clearDepthFlag ? 1 : 0);
        RenderState zTest(RenderStates::ZTEST, clearDepthFlag ? 1 : 0);
        GraphicsManager::Instance().FlushRenderStates();
        GXSetCopyClear(Convert::ConvertColor(clearValue), clearZ);
        GXSetColorUpdate(clearColorFlag);
        GXCopyTex(h->buffer, clearColorFlag || clearDepthFlag);
        GXSetColorUpdate(static_cast<uint8_t>(StateOf(RenderStates::COLOR_WRITE)));
        if (!manualCopySync)
            CopySync();
    }
}

// ---- Render-state groups ------------------------------------------------------------------

namespace
{

// The operation and two arguments of one stage, for either colour or alpha.
struct Combiner
{
    RsValue op, arg1, arg2;
};

Combiner ColorCombinerOf(unsigned s)
{
    return {StateOf(RenderStates::COMBINER_COLOROP, s), StateOf(RenderStates::COMBINER_COLORARG1, s),
            StateOf(RenderStates::COMBINER_COLORARG2, s)};
}

Combiner AlphaCombinerOf(unsigned s)
{
    return {StateOf(RenderStates::COMBINER_ALPHAOP, s), StateOf(RenderStates::COMBINER_ALPHAARG1, s),
            StateOf(RenderStates::COMBINER_ALPHAARG2, s)};
}

// A TEV stage computes d plus or minus the blend a * (1 - c) + b * c, then applies bias and scale.
// The result is clamped and goes to GX_TEVPREV, where the next stage finds it as the previous
// value. The operand choices in SetColorCombiner follow from this formula.
void ColorStage(unsigned s, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d, GXTevOp op,
                GXTevBias bias, GXTevScale scale)
{
    GXSetTevColorIn(s, a, b, c, d);
    GXSetTevColorOp(s, op, bias, scale, 1, GX_TEVPREV);
}

void AlphaStage(unsigned s, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d, GXTevOp op,
                GXTevBias bias, GXTevScale scale)
{
    GXSetTevAlphaIn(s, a, b, c, d);
    GXSetTevAlphaOp(s, op, bias, scale, 1, GX_TEVPREV);
}

// Hands on the previous colour through d. Stage 0 has no previous stage, so it starts from one,
// which is white.
void ColorPassThrough(unsigned s)
{
    ColorStage(s, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, s == 0 ? GX_CC_ONE : GX_CC_CPREV, GX_TEV_ADD,
               GX_TB_ZERO, GX_CS_SCALE_1);
}

void AlphaPassThrough(unsigned s)
{
    AlphaStage(s, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, s == 0 ? GX_CA_KONST : GX_CA_APREV, GX_TEV_ADD,
               GX_TB_ZERO, GX_CS_SCALE_1);
}

} // namespace

// Translates one stage's colour operation into TEV operands. An operation not listed leaves the
// stage as it was programmed before.
void RenderDevice::SetColorCombiner(unsigned s)
{
    const Combiner c = ColorCombinerOf(s);
    const GXTevColorArg a1 = Convert::ConvertColorArgument(static_cast<int>(c.arg1));
    const GXTevColorArg a2 = Convert::ConvertColorArgument(static_cast<int>(c.arg2));
    const GXTevColorArg Z = GX_CC_ZERO;
    switch (c.op)
    {
    case RenderStates::COMBINEROP_DISABLE:
        ColorPassThrough(s);
        break;
    case RenderStates::COMBINEROP_SELECTARG1:
        ColorStage(s, a1, Z, Z, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_SELECTARG2:
        ColorStage(s, a2, Z, Z, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_MODULATE:
        // With a and d zero the formula leaves b * c, the product of the arguments. The 2x and 4x
        // variants scale it afterwards, so 0.5 * 0.5 gives 0.25, 0.5 and 1.0.
        ColorStage(s, Z, a1, a2, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_MODULATE_2X:
        ColorStage(s, Z, a1, a2, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2);
        break;
    case RenderStates::COMBINEROP_MODULATE_4X:
        ColorStage(s, Z, a1, a2, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4);
        break;
    case RenderStates::COMBINEROP_ADD:
        ColorStage(s, a2, Z, Z, a1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_ADD_SIGNED:
        // The bias takes away one half, so an argument of 0.5 is neutral: 0.3 + 0.5 - 0.5 = 0.3.
        ColorStage(s, a2, Z, Z, a1, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_SUBTRACT:
        // The blend part is taken from d, so the first argument must be in d: the result is arg1 -
        // arg2.
        ColorStage(s, a2, Z, Z, a1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_BLENDCOLORALPHA:
        // The alpha is the weight of arg1: at 0.25 the result is a quarter of arg1 and three
        // quarters of arg2. The next two cases differ in where the alpha comes from.
        ColorStage(s, a2, a1, GX_CC_RASA, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_BLENDTEXTUREALPHA:
        ColorStage(s, a2, a1, GX_CC_TEXA, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_BLENDCURRENTALPHA:
        ColorStage(s, a2, a1, GX_CC_APREV, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    default:
        break;
    }
}

// Uses the same operand layout as SetColorCombiner, with fewer operations.
void RenderDevice::SetAlphaCombiner(unsigned s)
{
    const Combiner c = AlphaCombinerOf(s);
    const GXTevAlphaArg a1 = Convert::ConvertAlphaArgument(static_cast<int>(c.arg1));
    const GXTevAlphaArg a2 = Convert::ConvertAlphaArgument(static_cast<int>(c.arg2));
    const GXTevAlphaArg Z = GX_CA_ZERO;
    switch (c.op)
    {
    case RenderStates::COMBINEROP_DISABLE:
        AlphaPassThrough(s);
        break;
    case RenderStates::COMBINEROP_SELECTARG1:
        AlphaStage(s, a1, Z, Z, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_SELECTARG2:
        AlphaStage(s, a2, Z, Z, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_MODULATE:
        AlphaStage(s, Z, a1, a2, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_MODULATE_4X:
        AlphaStage(s, Z, a1, a2, Z, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4);
        break;
    case RenderStates::COMBINEROP_ADD:
        AlphaStage(s, a2, Z, Z, a1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_ADD_SIGNED:
        AlphaStage(s, a2, Z, Z, a1, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_1);
        break;
    case RenderStates::COMBINEROP_SUBTRACT:
        AlphaStage(s, a2, Z, Z, a1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1);
        break;
    default:
        break; // modulate 2x and the blends leave the stage's alpha unchanged
    }
}

// A stage can read one rasterised colour channel, so one has to be chosen. The outer loop asks
// both combiners for the first colour before either is asked for the second, so the first wins if
// both are named.
int RenderDevice::CalcChannelId(unsigned s) const
{
    const Combiner combiners[2] = {ColorCombinerOf(s), AlphaCombinerOf(s)};
    for (const RsValue wanted :
         {RsValue(RenderStates::COMBINERARG_COLOR), RsValue(RenderStates::COMBINERARG_COLOR2)})
    {
        for (const Combiner& c : combiners)
        {
            if (c.op == RenderStates::COMBINEROP_DISABLE)
                continue;
            // A select operation reads one argument, so a colour named in the other one must not
            // claim the channel.
            if (c.op == RenderStates::COMBINEROP_SELECTARG1 && c.arg1 != wanted)
                continue;
            if (c.op == RenderStates::COMBINEROP_SELECTARG2 && c.arg2 != wanted)
                continue;
            if (c.arg1 == wanted || c.arg2 == wanted)
                return wanted == RenderStates::COMBINERARG_COLOR ? GX_COLOR0A0 : GX_COLOR1A1;
            // This blend reads the vertex alpha even when neither argument names a colour.
            if (c.op == RenderStates::COMBINEROP_BLENDCOLORALPHA)
                return GX_COLOR0A0;
        }
    }
    return GX_COLOR_NULL;
}

int RenderDevice::CalcMapId(unsigned s) const
{
    const Combiner color = ColorCombinerOf(s);
    const Combiner alpha = AlphaCombinerOf(s);
    const RsValue T = RenderStates::COMBINERARG_TEXTURE;
    // A stage given no texture (not even the white one of a started device)
    // samples none: the map may still hold a texture long freed.
    if (textures[s] == nullptr)
        return GX_TEXMAP_NULL;
    if (color.op == RenderStates::COMBINEROP_DISABLE && alpha.op == RenderStates::COMBINEROP_DISABLE)
        return GX_TEXMAP_NULL;
    // The unread argument is ignored only when both combiners select the same side. With mixed
    // operations the last test looks at all four arguments, so a stage can name its map although
    // the texture does not affect the result.
    if (color.op == RenderStates::COMBINEROP_SELECTARG1 && alpha.op == RenderStates::COMBINEROP_SELECTARG1 &&
        color.arg1 != T && alpha.arg1 != T)
        return GX_TEXMAP_NULL;
    if (color.op == RenderStates::COMBINEROP_SELECTARG2 && alpha.op == RenderStates::COMBINEROP_SELECTARG2 &&
        color.arg2 != T && alpha.arg2 != T)
        return GX_TEXMAP_NULL;
    if (color.arg1 == T || color.arg2 == T || alpha.arg1 == T || alpha.arg2 == T)
        return static_cast<int>(GX_TEXMAP0 + s);
    return GX_TEXMAP_NULL;
}

// A coordinate is needed exactly when the stage has a map, and it carries the stage's own number.
int RenderDevice::CalcTexCoordId(unsigned s) const
{
    return CalcMapId(s) != GX_TEXMAP_NULL ? static_cast<int>(GX_TEXCOORD0 + s) : GX_TEXCOORD_NULL;
}

// Walks the stages to find how many are active and connects each to its coordinate, map and colour
// channel. A channel that is disabled at one stage counts as finished for all later ones, and the
// walk ends when colour and alpha are both finished.
void RenderDevice::UpdateTevOrder()
{
    colorChannels = 0;
    int coordinates = 0;
    int stages = 0;
    bool colorFinished = false, alphaFinished = false;
    for (unsigned s = 0; s < STAGE_COUNT; ++s)
    {
        const RsValue colorOp = StateOf(RenderStates::COMBINER_COLOROP, s);
        const RsValue alphaOp = StateOf(RenderStates::COMBINER_ALPHAOP, s);
        colorFinished = colorFinished || colorOp == RenderStates::COMBINEROP_DISABLE;
        alphaFinished = alphaFinished || alphaOp == RenderStates::COMBINEROP_DISABLE;
        if (colorFinished && alphaFinished)
        {
            // The pipe cannot run with zero stages, so one is set up that reads neither texture
            // nor vertex colour.
            if (s == 0)
            {
                // Colour 0 with the constant alpha, reading nothing.
                ColorStage(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO,
                           GX_CS_SCALE_1);
                AlphaPassThrough(0);
                GXSetTevOrder(0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
                stages = 1;
            }
            break;
        }
        // Colour ended at an earlier stage while alpha still goes on, but this stage has a colour
        // operation of its own. It is overridden so that the earlier colour comes through. A
        // disabled operation needs nothing here, since SetColorCombiner already makes it pass
        // through.
        if (colorFinished && colorOp != RenderStates::COMBINEROP_DISABLE)
            ColorPassThrough(s);
        if (alphaFinished && alphaOp != RenderStates::COMBINEROP_DISABLE)
            AlphaPassThrough(s);
        stages = static_cast<int>(s) + 1;
        const int channel = CalcChannelId(s);
        const int map = CalcMapId(s);
        const int coord = CalcTexCoordId(s);
        if (channel != GX_COLOR_NULL)
            colorChannels = 1;
        // The pipe takes a number of coordinates counted from 0, so the highest stage in use
        // decides: if only stage 2 samples a texture, 3 are generated.
        if (coord != GX_TEXCOORD_NULL)
            coordinates = static_cast<int>(s) + 1;
        GXSetTevOrder(s, static_cast<GXTexCoordID>(coord), static_cast<GXTexMapID>(map),
                      static_cast<GXChannelID>(channel));
    }
    // The pipe needs at least one colour or coordinate per vertex, so one coordinate stays on when
    // nothing else is used.
    if (colorChannels == 0 && coordinates == 0)
        coordinates = 1;
    UpdateLights(colorChannels != 0);
    GXSetNumChans(static_cast<uint8_t>(colorChannels));
    GXSetNumTexGens(static_cast<uint8_t>(coordinates));
    GXSetNumTevStages(static_cast<uint8_t>(stages));
}

void RenderDevice::UpdateTextureSource(unsigned s)
{
    const RsValue source = StateOf(RenderStates::COMBINER_TEXCOORDSOURCE, s);
    const RsValue transform = StateOf(RenderStates::COMBINER_TRANSFORM, s);
    // Sources 0 to 7 are the vertex's texture coordinates, 8 is the position and anything above is
    // the normal. FlushTextureMatrices splits at the same value of 8.
    const GXTexGenSrc src = source <= 7   ? static_cast<GXTexGenSrc>(GX_TG_TEX0 + source)
                            : source == 8 ? GX_TG_POS
                                          : GX_TG_NRM;
    const uint32_t matrix = transform == 0 ? GX_IDENTITY : GX_TEXMTX0 + 3 * s;
    GXSetTexCoordGen2(static_cast<GXTexCoordID>(s), transform == 2 ? GX_TG_MTX3x4 : GX_TG_MTX2x4, src, matrix,
                      0, GX_PTIDENTITY);
}

// Asks for the same conditions under which UpdateSampler can choose a mip filter: sides that are
// powers of two and a format other than I8 or I4. Linear filtering between mip levels is required
// as well.
bool RenderDevice::IsAnisotropicAllowed(RenderStates::SamplerFilter mipFilter,
                                        const TextureHandle* handle) const
{
    return handle && mipFilter == RenderStates::FILTER_LINEAR && handle->widthIsPow2 &&
           handle->heightIsPow2 && handle->format != FORMAT_I8 && handle->format != FORMAT_I4;
}

void RenderDevice::UpdateSampler(unsigned s)
{
    TextureHandle* h = textures[s];
    if (!h)
        return;
    const RsValue minState = StateOf(RenderStates::SAMPLER_MINFILTER, s);
    const RsValue mipState = StateOf(RenderStates::SAMPLER_MIPFILTER, s);
    const bool linear = minState == RenderStates::FILTER_LINEAR;
    GXTexFilter min = linear ? GX_LINEAR : GX_NEAR;
    const bool plain = h->format == FORMAT_I8 || h->format == FORMAT_I4;
    // Other textures keep the filter without mip levels, whatever the state asks for. For the
    // rest, linear minification with point mip filtering gives GX_LIN_MIP_NEAR.
    if (h->widthIsPow2 && h->heightIsPow2 && !plain)
    {
        if (mipState == RenderStates::FILTER_POINT)
            min = linear ? GX_LIN_MIP_NEAR : GX_NEAR_MIP_NEAR;
        else if (mipState == RenderStates::FILTER_LINEAR)
            min = linear ? GX_LIN_MIP_LIN : GX_NEAR_MIP_LIN;
    }
    const GXTexFilter mag =
        StateOf(RenderStates::SAMPLER_MAGFILTER, s) == RenderStates::FILTER_LINEAR ? GX_LINEAR : GX_NEAR;
    h->SetFilter(min, mag);
    const RsValue anisotropy = StateOf(RenderStates::SAMPLER_MAXANISOTROPY, s);
    if (anisotropy > 1 && IsAnisotropicAllowed(static_cast<RenderStates::SamplerFilter>(mipState), h))
        h->SetAnIso(Convert::ConvertAnisotropy(static_cast<int>(anisotropy)));
    else
        h->SetAnIso(GX_ANISO_1);
    h->SetWrapMode(WrapOf(StateOf(RenderStates::SAMPLER_ADDRESSU, s)),
                   WrapOf(StateOf(RenderStates::SAMPLER_ADDRESSV, s)));
    // Binding comes last so that the pipe receives the filter, anisotropy and wrap settings made
    // above.
    h->Bind(static_cast<int>(s));
}

// Loads the enabled lights in view space and sets up the colour channel. UpdateTevOrder passes in
// whether any stage reads a vertex colour.
void RenderDevice::UpdateLights(bool channelUsed)
{
    const bool lit = StateOf(RenderStates::LIGHTING) == 1;
    uint32_t mask = 0;
    if (lit)
    {
        // The pipe has one ambient colour per channel, so the ambient parts of the enabled lights
        // are added to the global one.
        Color ambient = RenderStates::UnpackColor(StateOf(RenderStates::AMBIENT));
        const Matrix3 rotation = viewMatrix.GetRotation();
        for (int slot = 0; slot < LIGHT_COUNT; ++slot)
        {
            const Light* light = lights[slot];
            if (!light || !light->enabled)
                continue;
            // View space as the pipe sees it: row vectors through the view
            // matrix, then Z negated (the pipe looks down -Z).
            Vector3 position = viewMatrix * light->position;
            position.z = -position.z;
            Vector3 direction = rotation * light->direction;
            direction.z = -direction.z;
            // The pipe's lights have a position, so a directional light is placed very far away
            // against its direction, which makes its rays nearly parallel. Direction (0, 0, -1)
            // gives position (0, 0, 1000000).
            if (light->type == Light::LIGHTTYPE_DIRECTIONAL)
                position = direction * -1000000.0f;
            // Each slot has its own bit, so slots 0 and 2 give GX_LIGHT0 | GX_LIGHT0 << 2. Skipped
            // slots stay out of the mask and their light objects are not touched.
            mask |= GX_LIGHT0 << slot;
            ambient += light->ambient;
            GXLightObj object{};
            GXInitLightColor(&object, Convert::ConvertColor(light->diffuse));
            GXInitLightPos(&object, position.x, position.y, position.z);
            GXInitLightDir(&object, direction.x, direction.y, direction.z);
            GXLoadLightObjImm(&object, GX_LIGHT0 << slot);
        }
        const GXColor white{255, 255, 255, 255};
        const GXColor sum = Convert::ConvertColor(ambient);
        GXSetChanMatColor(GX_COLOR0A0, white);
        GXSetChanMatColor(GX_COLOR1A1, white);
        GXSetChanAmbColor(GX_COLOR0A0, sum);
        GXSetChanAmbColor(GX_COLOR1A1, sum);
    }
    // When lit, ambient and material come from registers and the vertex colour is not read. Unlit
    // but used, the channel runs with no lights and takes the vertex colour as its ambient part,
    // so that colour passes through, multiplied by the material register.
    GXSetChanCtrl(GX_COLOR0A0, lit || channelUsed, lit ? GX_SRC_REG : GX_SRC_VTX, GX_SRC_REG, lit ? mask : 0,
                  GX_DF_CLAMP, GX_AF_NONE);
}

// Stores the pointer, not a copy, so the light must live until its slot is changed. Null empties
// the slot. Nothing is sent here; the group is marked for a later flush.
void RenderDevice::SetActiveLight(int slot, Light* light)
{
    if (slot < 0 || slot >= LIGHT_COUNT)
    {
        Error("RenderDevice: light slot %d does not exist", slot);
        return;
    }
    lights[slot] = light;
    RenderStatesCache::MarkGroupDirty(4);
}

// Brings the TEV and texture state of the first stages back to the values this class assumes, for
// use after other code has programmed GX directly.
void RenderDevice::SyncTextureStates(unsigned stageCount, bool resetSwapTables, bool resetIndirect)
{
    if (stageCount > STAGE_COUNT)
        stageCount = STAGE_COUNT;
    const GXColor white{255, 255, 255, 255};
    for (unsigned s = 0; s < stageCount; ++s)
    {
        dirtyTextureMatrix[s] = true;
        // There are four constant registers but only three colour registers besides GX_TEVPREV,
        // hence the two different limits.
        if (s < 4)
        {
            GXSetTevKColorSel(s, static_cast<GXTevKColorSel>(GX_TEV_KCSEL_K0 + s));
            GXSetTevKAlphaSel(s, static_cast<GXTevKAlphaSel>(GX_TEV_KASEL_K0_A + s));
        }
        if (s < 3)
            GXSetTevColor(static_cast<GXTevRegID>(GX_TEVREG0 + s), white);
    }
    if (resetSwapTables)
    {
        // Every TEV stage goes back to table 0, which leaves the channels in place. Tables 1 to 3
        // spread red, green or blue over all three colours and keep alpha.
        for (uint32_t s = 0; s < GX_MAX_TEVSTAGE; ++s)
            GXSetTevSwapMode(s, 0, 0);
        GXSetTevSwapModeTable(0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
        GXSetTevSwapModeTable(1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
        GXSetTevSwapModeTable(2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
        GXSetTevSwapModeTable(3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
    }
    if (resetIndirect)
    {
        // Switches each stage back to plain texture lookups before the number of indirect stages
        // is set to 0.
        for (uint32_t s = 0; s < GX_MAX_TEVSTAGE; ++s)
            GXSetTevDirect(s);
        GXSetNumIndStages(0);
        for (uint32_t i = 0; i < GX_MAX_INDTEXSTAGE; ++i)
            GXSetIndTexCoordScale(i, 0, 0);
    }
    // The cache may still believe its values are in the pipe, so the states of these stages are
    // forced out again. The count passed on is the one limited above.
    RenderStatesCache::ForceFlushTextureStages(stageCount);
}
