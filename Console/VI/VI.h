#pragma once
// Stand-in for the console's video interface: the calls are recorded as state
// that tests and the graphics stand-in read back. Retraces follow OSGetTime:
// on the host clock VIWaitForRetrace waits for the next retrace time, on the
// virtual clock it only counts.

#include <cstdint>

enum VITvFormat : int
{
    VI_TV_NTSC = 0,    // 60 Hz
    VI_TV_PAL = 1,     // 50 Hz
    VI_TV_EURGB60 = 2, // 60 Hz on a European set
};

enum VIField : int
{
    VI_FIELD_BELOW = 0,
    VI_FIELD_ABOVE = 1,
};

// The picture set-up a program asks for.
struct VIRenderMode
{
    VITvFormat tvFormat = VI_TV_EURGB60;
    uint16_t fbWidth = 640;   // frame buffer width in pixels
    uint16_t efbHeight = 456; // embedded frame buffer height
    uint16_t xfbHeight = 456; // external (display) frame buffer height
    uint16_t viWidth = 670;   // picture size on the screen
    uint16_t viHeight = 456;
    bool progressive = false;
    bool antialias = false;
};

void VIInit();
void VIConfigure(const VIRenderMode& mode);
void VISetBlack(bool black);
// The gamma code that leaves the picture as it is.
constexpr int VI_GAMMA_NEUTRAL = 10;
void VISetGamma(int gamma);
void VIFlush();
void VIWaitForRetrace();
uint32_t VIGetRetraceCount();
VITvFormat VIGetTvFormat(); // the configured mode's format, else the console's
VIField VIGetNextField();

// Host additions.
bool VIIsInitialized();
bool VIIsBlack();
int VIGetGamma();
uint32_t VIGetFlushCount();
bool VIIsConfigured();
VIRenderMode VIGetConfiguredMode();
int VIGetRefreshRate();                    // 50 or 60 retraces per second
void VIHostSetTvFormat(VITvFormat format); // the console's own format before VIConfigure
void VIHostReset();                        // back to the state before VIInit (tests)

// Writes an RGBA picture (w x h, rows top to bottom, 4 bytes a pixel) as PNG.
// False, with a message on stderr, if the file cannot be written.
bool VIWriteFrameToPNG(const char* path, const uint8_t* rgba, int w, int h);
