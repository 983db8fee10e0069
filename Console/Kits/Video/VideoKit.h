#pragma once
// Stand-in for the video kit: plays videos of our own format
// (Console/Kits/Video/VideoFileFormat.h) from the disc (Console/DVD). Main
// thread only; deterministic; silent (it keeps the volume of every track).
//
// A video is read whole and checked at BinkOpen; a bad or missing file gives
// null and BinkGetError says why ("<path>: ..."). Frames are numbered from 0;
// `FrameNum` is the frame that BinkDoFrame decodes next.
//
// Time: the kit's clock is OSGetTime (virtual under --fixed-dt and in tests).
// Frame f is due (f x FrameRateDiv / FrameRate) seconds after the open (or
// after a BinkGoto, from which the goal frame is due at once); time paused
// with BinkPause does not count. BinkWait answers true while the current frame
// is not due (and while paused), BinkShouldSkip while the frame after it is
// already due (decoding lags).
//
// Frame buffers: one buffer of the colour plane, `Width` x `Height` texels in
// the graphics pipe's tiled RGB565 layout; Height is the video's height + 8
// (the rows below the picture are black). BinkDoFrame paints into the buffer
// registered with BinkRegisterFrameBuffers (nothing when it is missing or too
// small).

#include <cstdint>

constexpr int32_t BINKMAXFRAMEBUFFERS = 2;
// Open flags the kit knows; other bits are accepted and ignored.
constexpr uint32_t BINKSNDTRACK = 0x4000;      // take the track list of BinkSetSoundTrack
constexpr uint32_t BINKNOFRAMEBUFFERS = 0x400; // the caller provides the frame buffers
constexpr uint32_t BINKIOSIZE = 0x1000000;     // the I/O size of BinkSetIOSize applies
constexpr uint32_t BINKALPHA = 0x200000;       // open the alpha plane as well (none here)

struct BinkVideoState; // the kit's own

struct BINK
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Frames = 0;
    uint32_t FrameNum = 0;
    uint32_t FrameRate = 0;
    uint32_t FrameRateDiv = 1;
    int32_t ReadError = 0; // set when a read of the disc failed during playback
    BinkVideoState* state = nullptr;
};
using HBINK = BINK*;

struct BINKFRAMEPLANE
{
    void* Buffer = nullptr;     // given by the caller
    uint32_t BufferBytes = 0;   // what the caller gave
    uint32_t BufferFormat = 0;  // the pipe's texture format of the plane
};

struct BINKFRAMEBUFFERS
{
    int32_t TotalFrames = 0;  // buffers used
    uint32_t Width = 0;       // texels of a plane
    uint32_t Height = 0;
    uint32_t PlaneBytes = 0;  // bytes one plane takes
    int32_t FrameNum = 0;     // the buffer decoded into
    BINKFRAMEPLANE Frames[BINKMAXFRAMEBUFFERS];
};

using BINKMEMALLOC = void* (*)(uint32_t bytes);
using BINKMEMFREE = void (*)(void* block);
using BINKSNDSYSOPEN = int32_t (*)(uintptr_t param);

void BinkSetMemory(BINKMEMALLOC alloc, BINKMEMFREE free);
void BinkSetIOSize(uint32_t bytes);
// The console's audio as the kit's sound output.
int32_t BinkOpenAX(uintptr_t param);
int32_t BinkSetSoundSystem(BINKSNDSYSOPEN open, uintptr_t param);
// The tracks the next BinkOpen plays (the kit keeps the first).
void BinkSetSoundTrack(uint32_t count, const uint32_t* trackIds);
HBINK BinkOpen(const char* path, uint32_t flags);
void BinkClose(HBINK bink);
const char* BinkGetError();

void BinkGetFrameBuffersInfo(HBINK bink, BINKFRAMEBUFFERS* buffers);
void BinkRegisterFrameBuffers(HBINK bink, const BINKFRAMEBUFFERS* buffers);
int32_t BinkWait(HBINK bink);
int32_t BinkDoFrame(HBINK bink);
int32_t BinkShouldSkip(HBINK bink);
void BinkNextFrame(HBINK bink);
// Frame numbers from 0; flags are accepted and ignored.
void BinkGoto(HBINK bink, uint32_t frame, int32_t flags);
int32_t BinkPause(HBINK bink, int32_t pause);
// Volume 0..32768 (and above, as given) of one track.
void BinkSetVolume(HBINK bink, uint32_t trackId, int32_t volume);
