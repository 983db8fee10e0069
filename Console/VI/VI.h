#pragma once
// Stand-in for the console's video interface: the calls are recorded as state
// that tests and the graphics stand-in read back. Retraces follow OSGetTime:
// on the host clock VIWaitForRetrace waits for the next retrace time, on the
// virtual clock it only counts.

#include "Console/GX/GXStruct.h"

#include <cstdint>
#include <string>
#include <vector>

enum VITvFormat : int
{
    VI_TV_NTSC = 0,    // 60 Hz
    VI_TV_PAL = 1,     // 50 Hz
    VI_TV_MPAL = 2,
    VI_TV_DEBUG = 3,
    VI_TV_DEBUG_PAL = 4,
    VI_TV_EURGB60 = 5, // 60 Hz on a European set
};

enum VIScanMode : int
{
    VI_INTERLACE = 0,
    VI_NON_INTERLACE = 1,
    VI_PROGRESSIVE = 2,
};

// A render mode's viTVmode: format x 4 + scan mode.
constexpr uint32_t VITvMode(VITvFormat format, VIScanMode scan)
{
    return static_cast<uint32_t>(format) * 4 + static_cast<uint32_t>(scan);
}
constexpr uint32_t VI_TVMODE_NTSC_INT = VITvMode(VI_TV_NTSC, VI_INTERLACE);        // 0
constexpr uint32_t VI_TVMODE_NTSC_PROG = VITvMode(VI_TV_NTSC, VI_PROGRESSIVE);     // 2
constexpr uint32_t VI_TVMODE_PAL_INT = VITvMode(VI_TV_PAL, VI_INTERLACE);          // 4
constexpr uint32_t VI_TVMODE_EURGB60_INT = VITvMode(VI_TV_EURGB60, VI_INTERLACE);  // 20
constexpr uint32_t VI_TVMODE_EURGB60_PROG = VITvMode(VI_TV_EURGB60, VI_PROGRESSIVE); // 22

enum VIXFBMode : uint32_t
{
    VI_XFBMODE_SF = 0, // single field
    VI_XFBMODE_DF = 1, // double field
};

enum VIField : int
{
    VI_FIELD_BELOW = 0,
    VI_FIELD_ABOVE = 1,
};

// The picture set-up a program asks for: the pipe's render-mode record.
using VIRenderMode = GXRenderModeObj;

void VIInit();
void VIConfigure(const GXRenderModeObj* mode);
void VISetBlack(bool black);
// The gamma code that leaves the picture as it is.
constexpr int VI_GAMMA_NEUTRAL = 10;
void VISetGamma(int gamma);
void VIFlush();
// Waits for the next retrace (the stand-in's retraces advance only here); a
// buffer queued and flushed before it is shown from then on.
void VIWaitForRetrace();
uint32_t VIGetRetraceCount();
VITvFormat VIGetTvFormat(); // the configured mode's format, else the console's
VIField VIGetNextField();
VIScanMode VIGetScanMode();  // the configured mode's scan, else the host's (interlaced)
uint32_t VIGetDTVStatus();   // 1: a component cable is connected
// Queues the display buffer shown from the retrace after the next VIFlush.
void VISetNextFrameBuffer(void* buffer);
void* VIGetNextFrameBuffer();
void* VIGetCurrentFrameBuffer();

// Host additions.
bool VIIsInitialized();
bool VIIsBlack();
int VIGetGamma();
uint32_t VIGetFlushCount();
bool VIIsConfigured();
VIRenderMode VIGetConfiguredMode();
int VIGetRefreshRate();                   // 50 or 60 retraces per second
void VIHostSetTvFormat(VITvFormat format); // the console's own format before VIConfigure
void VIHostSetScanMode(VIScanMode mode);   // what the interface scans before VIConfigure
void VIHostSetDTVStatus(uint32_t status);
void VIHostReset();                       // back to the state before VIInit (tests)

// Display buffers (what the pipe's display copy writes): 2 bytes a pixel,
// Y'CbCr 4:2:2 with the studio ranges of standard-definition television
// (Y' 16-235, Cb and Cr 16-240 around 128); each pair of pixels is
// Y'0 Cb Y'1 Cr. Rows are the mode's frame-buffer width raised to a multiple
// of 16, and there are as many rows as the mode's display-buffer height.
//
// Converts such a buffer (width x height, stride pixels a row) to RGBA rows.
void VIHostDisplayBufferToRGBA(const void* buffer, int width, int height, int stride, uint8_t* rgba);

// Pictures of frames (the host's --shots): once a folder is set, each
// request writes the next display buffer flushed with VIFlush as
// <folder>/<name>.png (width x display height of the configured mode). A name
// is 1-63 of A-Z a-z 0-9 _ - . and does not start with '.'; false for
// another. Requests are safe from any thread.
void VIHostSetShotsFolder(const char* folder);
bool VIHostRequestShot(const char* name);
// Paths of the pictures written so far, in order.
std::vector<std::string> VIHostShotsWritten();

// Writes an RGBA picture (w x h, rows top to bottom, 4 bytes a pixel) as PNG.
// False, with a message on stderr, if the file cannot be written.
bool VIWriteFrameToPNG(const char* path, const uint8_t* rgba, int w, int h);
