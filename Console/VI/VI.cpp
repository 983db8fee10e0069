/*
 * Models the video output: the configured mode, the buffer being shown, the flush and retrace
 * counts, and pictures saved as PNG files. A buffer set as next is taken up by VIFlush and becomes
 * current at the following VIWaitForRetrace. VIFlush also serves the oldest picture request from
 * the buffer it flushes. g_viModeLock guards the mode and buffers, g_shotLock the picture lists,
 * and the remaining state is atomic.
 */
#include "Console/VI/VI.h"

#include "Console/OS/HostAllocator.h"
#include "Console/OS/OS.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <png.h>

namespace {

std::atomic<bool> g_initialized{false};
std::atomic<bool> g_black{true}; // the console starts with the picture off
std::atomic<int> g_gamma{0};
std::atomic<uint32_t> g_flushes{0};
std::atomic<uint32_t> g_retraces{0};
std::atomic<int> g_consoleFormat{VI_TV_PAL};
std::atomic<int> g_hostScan{VI_INTERLACE};
std::atomic<uint32_t> g_dtvStatus{0};
std::mutex g_viModeLock;
// While false, g_mode is ignored and the format and scan mode come from the host's settings.
bool g_configured = false;
GXRenderModeObj g_mode{};
// Display buffers: queued, flushed (shown from the next retrace) and shown.
void* g_nextBuffer = nullptr;
void* g_flushedBuffer = nullptr;
bool g_bufferFlushed = false;
void* g_currentBuffer = nullptr;

// Pictures asked for, and written: host memory, not the game's heaps.
std::mutex g_shotLock;
HostString g_shotsFolder;
std::vector<HostString, HostAllocator<HostString>> g_shotRequests;
std::vector<HostString, HostAllocator<HostString>> g_shotsWritten;

void WriteShot(void* buffer);

int RefreshOf(int format) { return format == VI_TV_PAL ? 50 : 60; }

bool Progressive() { return VIGetScanMode() == VI_PROGRESSIVE; }

} // namespace

void VIInit() { g_initialized.store(true); }

void VIConfigure(const GXRenderModeObj* mode)
{
    if (!mode)
        return;
    // The mode is copied, so the caller's object need not outlive the call.
    std::lock_guard<std::mutex> lock(g_viModeLock);
    g_mode = *mode;
    g_configured = true;
}

void VISetBlack(bool black) { g_black.store(black); }
void VISetGamma(int gamma) { g_gamma.store(gamma); }

void VIFlush()
{
    void* flushed;
    {
        std::lock_guard<std::mutex> lock(g_viModeLock);
        g_flushedBuffer = g_nextBuffer;
        // Flushing null cancels a flush still waiting for its retrace; the shown buffer then
        // stays. Of several flushes before one retrace, the last wins.
        g_bufferFlushed = g_nextBuffer != nullptr;
        flushed = g_nextBuffer;
    }
    g_flushes.fetch_add(1);
    // Called after the lock is released, since WriteShot reads the mode through functions that
    // take the same non-recursive mutex.
    if (flushed)
        WriteShot(flushed);
}

void VISetNextFrameBuffer(void* buffer)
{
    std::lock_guard<std::mutex> lock(g_viModeLock);
    g_nextBuffer = buffer;
}

void* VIGetNextFrameBuffer()
{
    std::lock_guard<std::mutex> lock(g_viModeLock);
    return g_nextBuffer;
}

void* VIGetCurrentFrameBuffer()
{
    std::lock_guard<std::mutex> lock(g_viModeLock);
    return g_currentBuffer;
}

VIScanMode VIGetScanMode()
{
    std::lock_guard<std::mutex> lock(g_viModeLock);
    // viTVmode packs format * 4 + scan mode: 5 gives scan mode 1 here and format 1 in
    // VIGetTvFormat.
    if (g_configured)
        return static_cast<VIScanMode>(g_mode.viTVmode % 4);
    return static_cast<VIScanMode>(g_hostScan.load());
}

uint32_t VIGetDTVStatus() { return g_dtvStatus.load(); }

void VIWaitForRetrace()
{
    // On the virtual clock there is no wait: the call only swaps buffers and counts, and time must
    // be moved elsewhere.
    if (!OSIsVirtualClock())
    {
        const OSTime period = OS_TIMER_CLOCK / VIGetRefreshRate();
        const OSTime now = OSGetTime();
        // Sleeps to the next multiple of the period, so time spent on the frame does not add up as
        // drift. At 50 Hz a period is 1215000 ticks; at tick 3000000 the next multiple is 3645000,
        // a sleep of 645000. Exactly on a multiple, it sleeps a whole period.
        OSSleepTicks((now / period + 1) * period - now);
    }
    {
        std::lock_guard<std::mutex> lock(g_viModeLock);
        if (g_bufferFlushed)
        {
            g_currentBuffer = g_flushedBuffer;
            g_bufferFlushed = false;
        }
    }
    g_retraces.fetch_add(1);
}

uint32_t VIGetRetraceCount() { return g_retraces.load(); }

VITvFormat VIGetTvFormat()
{
    std::lock_guard<std::mutex> lock(g_viModeLock);
    return g_configured ? static_cast<VITvFormat>(g_mode.viTVmode / 4) : static_cast<VITvFormat>(g_consoleFormat.load());
}

VIField VIGetNextField()
{
    if (Progressive())
        return VI_FIELD_ABOVE;
    // Interlaced fields alternate with the retrace count: even gives above, odd gives below.
    return (g_retraces.load() & 1) ? VI_FIELD_BELOW : VI_FIELD_ABOVE;
}

bool VIIsInitialized() { return g_initialized.load(); }
bool VIIsBlack() { return g_black.load(); }
int VIGetGamma() { return g_gamma.load(); }
uint32_t VIGetFlushCount() { return g_flushes.load(); }

bool VIIsConfigured()
{
    std::lock_guard<std::mutex> lock(g_viModeLock);
    return g_configured;
}

GXRenderModeObj VIGetConfiguredMode()
{
    std::lock_guard<std::mutex> lock(g_viModeLock);
    return g_mode;
}

int VIGetRefreshRate() { return RefreshOf(VIGetTvFormat()); }

void VIHostSetTvFormat(VITvFormat format) { g_consoleFormat.store(format); }
void VIHostSetScanMode(VIScanMode mode) { g_hostScan.store(mode); }
void VIHostSetDTVStatus(uint32_t status) { g_dtvStatus.store(status); }

void VIHostReset()
{
    g_initialized.store(false);
    g_black.store(true);
    g_gamma.store(0);
    g_flushes.store(0);
    g_retraces.store(0);
    g_consoleFormat.store(VI_TV_PAL);
    g_hostScan.store(VI_INTERLACE);
    g_dtvStatus.store(0);
    std::lock_guard<std::mutex> lock(g_viModeLock);
    g_configured = false;
    g_mode = GXRenderModeObj{};
    g_nextBuffer = g_flushedBuffer = g_currentBuffer = nullptr;
    g_bufferFlushed = false;
    // The one place that holds both locks, mode lock first. Code that needs both must keep this
    // order or it can deadlock.
    std::lock_guard<std::mutex> shots(g_shotLock);
    g_shotsFolder.clear();
    g_shotRequests.clear();
    g_shotsWritten.clear();
}

void VIHostDisplayBufferToRGBA(const void* buffer, int width, int height, int stride, uint8_t* rgba)
{
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int y = 0; y < height; ++y)
    {
        // The stride counts pixels, at two bytes each.
        const uint8_t* row = in + static_cast<size_t>(y) * stride * 2;
        for (int x = 0; x < width; ++x)
        {
            // Two neighbouring pixels share four bytes: luma, blue difference, luma, red
            // difference. For x = 5 the pair starts at byte 8 of the row and the luma is byte 10.
            const uint8_t* pair = row + (x & ~1) * 2;
            const int luma = (x & 1) ? pair[2] : pair[0];
            // Fixed-point video-range YCbCr to RGB, scaled by 256; the 128 added below rounds.
            // With neutral chroma, luma 16 gives 0 and 235 gives 65390 >> 8 = 255. Luma 255 would
            // give 278, hence the clamp.
            const int c = 298 * (luma - 16), d = pair[1] - 128, e = pair[3] - 128;
            uint8_t* out = rgba + (static_cast<size_t>(y) * width + x) * 4;
            out[0] = clamp((c + 409 * e + 128) >> 8);
            out[1] = clamp((c - 100 * d - 208 * e + 128) >> 8);
            out[2] = clamp((c + 516 * d + 128) >> 8);
            out[3] = 255;
        }
    }
}

void VIHostSetShotsFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_shotLock);
    g_shotsFolder = folder ? folder : "";
}

bool VIHostRequestShot(const char* name)
{
    const size_t length = name ? std::strlen(name) : 0;
    if (length == 0 || length > 63 || name[0] == '.')
        return false;
    // No path separator is accepted, so the name stays a single file name inside the shots folder.
    for (size_t i = 0; i < length; ++i)
    {
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok)
            return false;
    }
    std::lock_guard<std::mutex> lock(g_shotLock);
    g_shotRequests.emplace_back(name, length);
    return true;
}

std::vector<std::string> VIHostShotsWritten()
{
    std::lock_guard<std::mutex> lock(g_shotLock);
    std::vector<std::string> written;
    for (const HostString& path : g_shotsWritten)
        written.emplace_back(path.data(), path.size());
    return written;
}

namespace {

void WriteShot(void* buffer)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_shotLock);
        if (g_shotRequests.empty())
            return;
        // Copied, because the erase below destroys the queued string.
        const HostString name = g_shotRequests.front();
        g_shotRequests.erase(g_shotRequests.begin());
        // The request is already off the queue, so without a folder it is dropped, not kept for a
        // later flush.
        if (g_shotsFolder.empty())
            return;
        path = std::string(g_shotsFolder.data(), g_shotsFolder.size()) + "/" + std::string(name.data(), name.size()) +
               ".png";
    }
    const GXRenderModeObj mode = VIGetConfiguredMode();
    const int width = mode.fbWidth, height = mode.xfbHeight;
    // Buffer rows are padded to a multiple of 16 pixels: width 604 gives stride 608. The picture
    // keeps the 604.
    const int stride = (width + 15) & ~15;
    if (!VIIsConfigured() || width <= 0 || height <= 0)
    {
        std::fprintf(stderr, "VI: no video mode for the picture '%s'\n", path.c_str());
        return;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    VIHostDisplayBufferToRGBA(buffer, width, height, stride, rgba.data());
    // The lock is not held during the slow file write, and a path is listed only once its file is
    // complete.
    if (VIWriteFrameToPNG(path.c_str(), rgba.data(), width, height))
    {
        std::lock_guard<std::mutex> lock(g_shotLock);
        g_shotsWritten.emplace_back(path.data(), path.size());
    }
}

} // namespace

namespace {

struct PngWrite
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Frees the libpng structures on each return from WritePng, including when only the first was
    // created.
    ~PngWrite()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

void PngError(png_structp png, png_const_charp message)
{
    std::fprintf(stderr, "VIWriteFrameToPNG: %s\n", message);
    // libpng requires that an error handler not return; this jumps back to the setjmp in
    // WriteRows.
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints warnings to stderr.
void PngWarning(png_structp, png_const_charp) {}

// Kept apart from the caller so that no object with a destructor lives in
// the frame that setjmp returns to.
bool WriteRows(png_structp png, png_infop info, const uint8_t* rgba, int w, int h)
{
    // Zero on the direct call; nonzero when PngError jumps here, which ends the write as failed.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        png_write_row(png, rgba + stride * static_cast<size_t>(y));
    png_write_end(png, info);
    return true;
}

} // namespace

namespace {

// Writes the picture into an open file; the caller closes it.
bool WritePng(FILE* file, const uint8_t* rgba, int w, int h)
{
    PngWrite out;
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (out.png)
        out.info = png_create_info_struct(out.png);
    if (!out.png || !out.info)
        return false;
    png_init_io(out.png, file);
    return WriteRows(out.png, out.info, rgba, w, h);
}

} // namespace

bool VIWriteFrameToPNG(const char* path, const uint8_t* rgba, int w, int h)
{
    if (!path || !rgba || w <= 0 || h <= 0 || w > 16384 || h > 16384)
    {
        std::fprintf(stderr, "VIWriteFrameToPNG: no picture to write to '%s' (%d x %d)\n", path ? path : "", w, h);
        return false;
    }
    FILE* file = std::fopen(path, "wb");
    if (!file)
    {
        std::fprintf(stderr, "VIWriteFrameToPNG: cannot open '%s': %s\n", path, std::strerror(errno));
        return false;
    }
    bool ok = WritePng(file, rgba, w, h);
    // fclose stands first so that the file is closed even after a failed write. Its own result
    // counts too, as buffered data may only reach the disk here.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok)
    {
        std::fprintf(stderr, "VIWriteFrameToPNG: writing '%s' failed\n", path);
        std::remove(path); // no half-written picture left behind
    }
    return ok;
}
