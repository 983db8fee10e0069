/*
 * Plays a rectangle-based video file from the disc against the OSGetTime clock. BinkOpen reads the
 * file into memory, Parse turns it into frames and tracks, and the byte image is then dropped, so
 * playback touches the disc no further. The caller registers a buffer and then loops: BinkWait
 * until the frame is due, BinkDoFrame to paint it, BinkNextFrame to move on. Settings, injected
 * faults, counters and the decode log live in one Globals object shared by all videos, while
 * clock, buffer and volumes belong to each video. The VideoKitHost functions at the end read and
 * arm that same state.
 */
#include "Console/Kits/Video/VideoKit.h"

#include "Console/DVD/DVD.h"
#include "Console/GX/GX.h"
#include "Console/Kits/Video/VideoFileFormat.h"
#include "Console/Kits/Video/VideoKitHost.h"
#include "Console/OS/OS.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t GetU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
float GetF32(const uint8_t* p)
{
    // The bits are assembled as an integer first, so the result does not depend on the host's byte
    // order; memcpy then reinterprets them without breaking the aliasing rules.
    const uint32_t bits = GetU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct Rect
{
    uint16_t x, y, w, h;
    uint32_t rgba;
};

// One decoded frame record. It is complete in itself: painting needs nothing from earlier frames,
// so BinkGoto can land on any frame.
struct Frame
{
    uint32_t background = 0;
    std::vector<Rect> rects;
};

struct Track
{
    uint32_t id;
    float seconds;
    // -1 means no volume was ever set, and Volume() gives the same answer for an unknown track id.
    int32_t volume = -1;
};

// State that outlives a single video. Reset() restores only part of it: the memory callbacks,
// pending tracks, last error, observer and count of open videos stay.
struct Globals
{
    BINKMEMALLOC alloc = nullptr;
    BINKMEMFREE free = nullptr;
    std::vector<uint32_t> pendingTracks;
    std::string lastError;
    VideoKitSettings settings;
    int failOpens = 0;
    // Shared by all videos: the first one that steps onto readErrorFrame uses the fault up.
    bool readErrorArmed = false;
    uint32_t readErrorFrame = 0;
    int openCount = 0;
    int openVideos = 0;
    std::vector<uint32_t> decoded;
    VideoKitHost::Observer observer = nullptr;
};

Globals& G()
{
    // Built on first use, so a call made during another file's static initialisation still finds
    // it ready.
    static Globals globals;
    return globals;
}

void Tell(const std::string& line)
{
    if (G().observer)
        G().observer(line.c_str());
}

// The pipe's RGB565 texel from RGBA, big-endian.
uint16_t To565(uint32_t rgba)
{
    // Alpha is dropped and the low bits are cut, not rounded. For example 0xFF8040FF gives r 31, g
    // 32, b 8, which pack to 0xFC08.
    const uint32_t r = (rgba >> 24) & 0xFF, g = (rgba >> 16) & 0xFF, b = (rgba >> 8) & 0xFF;
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Paints a rectangle of one texel value into a tiled RGB565 plane (4 x 4
// texels a tile of 32 bytes, tiles row by row).
void PaintTiled(uint8_t* plane, uint32_t planeWidth, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h,
                uint16_t texel)
{
    // Rounded up, since a partly covered tile still takes its full 32 bytes.
    const uint32_t tilesWide = (planeWidth + 3) / 4;
    const uint8_t hi = static_cast<uint8_t>(texel >> 8), lo = static_cast<uint8_t>(texel & 0xFF);
    for (uint32_t y = y0; y < y0 + h; ++y)
    {
        // A tile holds four rows of 8 bytes. In a plane 640 wide (160 tiles), texel (5, 6) lies at
        // 1 x 160 x 32 + 2 x 8 for the row, plus 1 x 32 + 1 x 2 for the column, which is byte
        // 5170. Nothing is clipped here: callers must pass a rectangle that fits the plane.
        uint8_t* tileRow = plane + (y / 4) * tilesWide * 32 + (y % 4) * 8;
        for (uint32_t x = x0; x < x0 + w; ++x)
        {
            uint8_t* texelAt = tileRow + (x / 4) * 32 + (x % 4) * 2;
            texelAt[0] = hi;
            texelAt[1] = lo;
        }
    }
}

uint32_t PlaneBytes(uint32_t width, uint32_t height)
{
    // Both sides round up to whole tiles: 640 x 368 is 160 x 92 tiles, or 471040 bytes.
    return ((width + 3) / 4) * ((height + 3) / 4) * 32;
}

} // namespace

// The private half of a BINK. BinkOpen allocates the two together and BinkClose deletes both, so a
// handle from BinkOpen has a non-null state until it is closed.
struct BinkVideoState
{
    std::string path;
    std::vector<Frame> frames;
    std::vector<Track> tracks;
    int32_t track = -1; // index into tracks
    // A copy of the caller's description; the pixel memory it points to stays the caller's and
    // must outlive its use by BinkDoFrame.
    BINKFRAMEBUFFERS buffers;
    bool registered = false;
    OSTime start = 0;   // when frame 0 was due
    // Meaningful only while paused is set.
    OSTime pausedAt = 0;
    bool paused = false;
    int32_t shown = -1;
};

namespace
{

// Computed from the frame number each time, so rounding does not add up over a long video. At
// 30000/1001, frame 30 is due 1.001 seconds after start.
OSTime Due(const BINK* bink, uint32_t frame)
{
    const double seconds = double(frame) * bink->FrameRateDiv / bink->FrameRate;
    return bink->state->start + OSSecondsToTicks(seconds);
}

// The video's own time, which stands still at the moment of the pause.
OSTime Now(const BINK* bink)
{
    return bink->state->paused ? bink->state->pausedAt : OSGetTime();
}

// Checks the whole image; the reason on failure.
bool Parse(const uint8_t* data, uint32_t size, BINK& bink, BinkVideoState& state, std::string& why)
{
    // The size test comes first so that an empty image is never dereferenced. Each failing return
    // uses the comma operator: it stores the reason, then yields false.
    if (size < VID_HEADER_SIZE || std::memcmp(data, VID_FILE_MAGIC, 4) != 0)
        return why = "not a video file", false;
    if (GetU16(data + 4) != VID_FILE_VERSION)
        return why = "version " + std::to_string(GetU16(data + 4)) + " unknown", false;
    bink.Width = GetU32(data + 8);
    bink.Height = GetU32(data + 12);
    bink.Frames = GetU32(data + 16);
    bink.FrameRate = GetU32(data + 20);
    bink.FrameRateDiv = GetU32(data + 24);
    const uint32_t trackCount = GetU32(data + 28);
    if (bink.Width == 0 || bink.Width > VID_MAX_SIZE || bink.Height == 0 || bink.Height > VID_MAX_SIZE)
        return why = "size " + std::to_string(bink.Width) + " x " + std::to_string(bink.Height) + " out of range",
               false;
    if (bink.Frames == 0 || bink.Frames > VID_MAX_FRAMES)
        return why = "frame count " + std::to_string(bink.Frames) + " out of range", false;
    if (bink.FrameRate == 0 || bink.FrameRateDiv == 0)
        return why = "frame rate " + std::to_string(bink.FrameRate) + "/" + std::to_string(bink.FrameRateDiv), false;
    if (trackCount > VID_MAX_TRACKS)
        return why = "track count " + std::to_string(trackCount) + " out of range", false;
    // Trusting the tables needs this check before either loop. With both counts at their limits
    // the end is 32 + 64 + 800000 = 800096.
    const uint64_t tableEnd =
        uint64_t(VID_HEADER_SIZE) + uint64_t(trackCount) * VID_TRACK_SIZE + uint64_t(bink.Frames) * VID_FRAME_ENTRY_SIZE;
    if (tableEnd > size)
        return why = "tables past the end of the file", false;
    for (uint32_t t = 0; t < trackCount; ++t)
    {
        const uint8_t* p = data + VID_HEADER_SIZE + t * VID_TRACK_SIZE;
        Track track{GetU32(p), GetF32(p + 4)};
        // The finite test is needed besides the sign test, because NaN < 0 is false.
        if (!std::isfinite(track.seconds) || track.seconds < 0.0f)
            return why = "track " + std::to_string(t) + " has a bad length", false;
        // Unique ids let BinkOpen, BinkSetVolume and Volume search by id without caring about a
        // second match.
        for (const Track& other : state.tracks)
            if (other.id == track.id)
                return why = "track id " + std::to_string(track.id) + " twice", false;
        state.tracks.push_back(track);
    }
    const uint8_t* table = data + VID_HEADER_SIZE + trackCount * VID_TRACK_SIZE;
    state.frames.resize(bink.Frames);
    for (uint32_t f = 0; f < bink.Frames; ++f)
    {
        const uint32_t offset = GetU32(table + f * VID_FRAME_ENTRY_SIZE);
        const uint32_t bytes = GetU32(table + f * VID_FRAME_ENTRY_SIZE + 4);
        const std::string which = "frame " + std::to_string(f);
        // Comparing with size - offset avoids the wrap that offset + bytes could suffer; the first
        // test keeps that subtraction from going below zero. The minimum size makes the two header
        // words readable.
        if (offset > size || bytes > size - offset || bytes < VID_FRAME_HEADER_SIZE)
            return why = which + " lies outside the file", false;
        const uint8_t* record = data + offset;
        const uint32_t count = GetU32(record + 4);
        // The count limit is tested first, which keeps the product small: at most 8 + 4096 x 12 =
        // 49160.
        if (count > VID_MAX_RECTS || bytes != VID_FRAME_HEADER_SIZE + count * VID_RECT_SIZE)
            return why = which + " has " + std::to_string(count) + " rectangles in " + std::to_string(bytes) + " bytes",
                   false;
        Frame& frame = state.frames[f];
        frame.background = GetU32(record);
        frame.rects.reserve(count);
        for (uint32_t r = 0; r < count; ++r)
        {
            const uint8_t* p = record + VID_FRAME_HEADER_SIZE + r * VID_RECT_SIZE;
            const Rect rect{GetU16(p), GetU16(p + 2), GetU16(p + 4), GetU16(p + 6), GetU32(p + 8)};
            // This is what lets BinkDoFrame paint without clipping. An empty rectangle passes and
            // paints nothing.
            if (uint32_t(rect.x) + rect.w > bink.Width || uint32_t(rect.y) + rect.h > bink.Height)
                return why = which + " has a rectangle outside the picture", false;
            frame.rects.push_back(rect);
        }
    }
    return true;
}

bool ReadWhole(const char* path, std::vector<uint8_t>& out)
{
    DVDFileInfo file;
    if (!DVDOpen(path, &file))
        return false;
    out.resize(file.length);
    // An empty file skips the read and counts as read; Parse then refuses it for its size.
    const int32_t read = file.length ? DVDRead(&file, out.data(), file.length, 0) : 0;
    DVDClose(&file);
    // A short read fails, while a count above the file length is accepted.
    return read >= 0 && uint32_t(read) >= file.length;
}

} // namespace

void BinkSetMemory(BINKMEMALLOC alloc, BINKMEMFREE free)
{
    G().alloc = alloc;
    G().free = free;
    // True only when both callbacks are non-null.
    G().settings.memoryGiven = alloc && free;
}

void BinkSetIOSize(uint32_t bytes)
{
    G().settings.ioSize = bytes;
}

int32_t BinkOpenAX(uintptr_t)
{
    return 1;
}

int32_t BinkSetSoundSystem(BINKSNDSYSOPEN open, uintptr_t param)
{
    G().settings.soundSystemGiven = open != nullptr;
    return open ? open(param) : 0;
}

void BinkSetSoundTrack(uint32_t count, const uint32_t* trackIds)
{
    // A null list empties the selection whatever the count. The ids are copied, so the caller's
    // array may go afterwards.
    G().pendingTracks.assign(trackIds, trackIds + (trackIds ? count : 0));
}

HBINK BinkOpen(const char* path, uint32_t flags)
{
    Globals& g = G();
    const std::string name = path ? path : "";
    // Recorded before any check, so failed opens show up in the settings too.
    g.settings.lastOpenFlags = flags;
    g.settings.lastOpenIoSize = g.settings.ioSize;
    std::vector<uint8_t> image;
    // Checked before the injected fault, so a missing file does not use up one of the failing
    // opens.
    if (!path || DVDConvertPathToEntrynum(path) < 0)
    {
        g.lastError = name + ": file not found";
        return nullptr;
    }
    if (g.failOpens > 0 || DVDGetDriveStatus() != DVD_STATE_END || !ReadWhole(path, image))
    {
        if (g.failOpens > 0)
            --g.failOpens;
        g.lastError = name + ": read error";
        return nullptr;
    }
    BINK* bink = new BINK;
    bink->state = new BinkVideoState;
    std::string why;
    // Parse may leave both objects half filled, so a failure deletes them and no handle gets out.
    if (!Parse(image.data(), static_cast<uint32_t>(image.size()), *bink, *bink->state, why))
    {
        g.lastError = name + ": " + why;
        delete bink->state;
        delete bink;
        return nullptr;
    }
    BinkVideoState& state = *bink->state;
    state.path = name;
    // Only the first requested id counts. If the file lacks it, or the flag is absent, track stays
    // -1 and the video still opens.
    if ((flags & BINKSNDTRACK) && !g.pendingTracks.empty())
        for (size_t t = 0; t < state.tracks.size(); ++t)
            if (state.tracks[t].id == g.pendingTracks.front())
                state.track = static_cast<int32_t>(t);
    // Taken after reading and parsing, so load time does not make the first frames late.
    state.start = OSGetTime();
    ++g.openCount;
    ++g.openVideos;
    g.lastError.clear();
    Tell("video " + name + " opened: " + std::to_string(bink->Width) + " x " + std::to_string(bink->Height) + ", " +
         std::to_string(bink->Frames) + " frames at " + std::to_string(bink->FrameRate) + "/" +
         std::to_string(bink->FrameRateDiv));
    return bink;
}

void BinkClose(HBINK bink)
{
    if (!bink)
        return;
    // Must come before the deletes, since the line uses the path and frame number.
    Tell("video " + bink->state->path + " closed at frame " + std::to_string(bink->FrameNum));
    --G().openVideos;
    delete bink->state;
    delete bink;
}

const char* BinkGetError()
{
    // The pointer is into the shared string, so it holds only until the next BinkOpen changes it.
    return G().lastError.c_str();
}

void BinkGetFrameBuffersInfo(HBINK bink, BINKFRAMEBUFFERS* buffers)
{
    if (!bink || !buffers)
        return;
    *buffers = BINKFRAMEBUFFERS();
    // Buffer and BufferBytes stay empty for the caller to fill in before registering.
    buffers->TotalFrames = 1;
    buffers->Width = bink->Width;
    buffers->Height = bink->Height + 8;
    buffers->PlaneBytes = PlaneBytes(buffers->Width, buffers->Height);
    buffers->Frames[0].BufferFormat = GX_TF_RGB565;
}

void BinkRegisterFrameBuffers(HBINK bink, const BINKFRAMEBUFFERS* buffers)
{
    if (!bink || !buffers)
        return;
    BinkVideoState& state = *bink->state;
    state.buffers = *buffers;
    const BINKFRAMEPLANE& plane = buffers->Frames[0];
    // A description that fails any of these tests also ends an earlier registration, and
    // BinkDoFrame then paints nothing.
    state.registered = buffers->TotalFrames >= 1 && buffers->Width == bink->Width &&
                       buffers->Height == bink->Height + 8 && plane.Buffer &&
                       plane.BufferBytes >= PlaneBytes(buffers->Width, buffers->Height);
    // The 8 extra rows are blackened once here; BinkDoFrame paints only the picture above them.
    if (state.registered)
        PaintTiled(static_cast<uint8_t*>(plane.Buffer), buffers->Width, 0, bink->Height, buffers->Width, 8, 0);
}

int32_t BinkWait(HBINK bink)
{
    if (!bink)
        return 0;
    // A pause also answers 1, so a loop that waits on this holds until the video is resumed.
    return bink->state->paused || OSGetTime() < Due(bink, bink->FrameNum) ? 1 : 0;
}

int32_t BinkDoFrame(HBINK bink)
{
    if (!bink)
        return 0;
    BinkVideoState& state = *bink->state;
    // FrameNum is a public field, so it is limited to the last frame before it indexes the list.
    const uint32_t number = bink->FrameNum < bink->Frames ? bink->FrameNum : bink->Frames - 1;
    // Logged even without a usable buffer; shown changes only when something was really painted.
    G().decoded.push_back(number);
    if (!state.registered)
        return 1;
    const Frame& frame = state.frames[number];
    uint8_t* plane = static_cast<uint8_t*>(state.buffers.Frames[0].Buffer);
    const uint32_t width = state.buffers.Width;
    PaintTiled(plane, width, 0, 0, bink->Width, bink->Height, To565(frame.background));
    for (const Rect& r : frame.rects)
        PaintTiled(plane, width, r.x, r.y, r.w, r.h, To565(r.rgba));
    state.shown = static_cast<int32_t>(number);
    return 1;
}

int32_t BinkShouldSkip(HBINK bink)
{
    // The last frame has no successor to hurry towards, so it is never skipped.
    if (!bink || bink->state->paused || bink->FrameNum + 1 >= bink->Frames)
        return 0;
    return OSGetTime() >= Due(bink, bink->FrameNum + 1) ? 1 : 0;
}

void BinkNextFrame(HBINK bink)
{
    // The number stops at the last frame; there is no wrap to the start.
    if (!bink || bink->FrameNum + 1 >= bink->Frames)
        return;
    ++bink->FrameNum;
    Globals& g = G();
    // Tested after the step, so BinkGoto cannot trigger the fault, nor can frame 0.
    if (g.readErrorArmed && bink->FrameNum == g.readErrorFrame)
    {
        g.readErrorArmed = false;
        bink->ReadError = 1;
        Tell("video " + bink->state->path + " read error at frame " + std::to_string(bink->FrameNum));
    }
}

void BinkGoto(HBINK bink, uint32_t frame, int32_t)
{
    if (!bink)
        return;
    bink->FrameNum = frame < bink->Frames ? frame : bink->Frames - 1;
    const OSTime now = Now(bink);
    // Moves start back by the frame's offset. At 30/1 with the clock at 10 s, a jump to frame 60
    // sets start to 8 s, so frame 60 is due now and 61 a thirtieth later. While paused, now is the
    // pause time, and resuming shifts start as usual.
    bink->state->start = now - (Due(bink, bink->FrameNum) - bink->state->start);
}

int32_t BinkPause(HBINK bink, int32_t pause)
{
    if (!bink)
        return 0;
    BinkVideoState& state = *bink->state;
    const bool on = pause != 0;
    // A repeated pause must not overwrite pausedAt, or the time already spent paused would count
    // as playing.
    if (on == state.paused)
        return pause;
    if (on)
        state.pausedAt = OSGetTime();
    else
        state.start += OSGetTime() - state.pausedAt;
    state.paused = on;
    return pause;
}

void BinkSetVolume(HBINK bink, uint32_t trackId, int32_t volume)
{
    if (!bink)
        return;
    for (Track& track : bink->state->tracks)
        if (track.id == trackId)
            track.volume = volume;
}

namespace VideoKitHost
{

void Reset()
{
    Globals& g = G();
    g.settings = VideoKitSettings();
    // The callbacks survive a reset, so this flag is worked out again instead of falling back to
    // false.
    g.settings.memoryGiven = g.alloc && g.free;
    g.failOpens = 0;
    g.readErrorArmed = false;
    // openVideos is left alone, because videos still open will each lower it when closed.
    g.openCount = 0;
    g.decoded.clear();
}

const VideoKitSettings& Settings()
{
    return G().settings;
}

void FailNextOpens(int count)
{
    G().failOpens = count;
}

void SetReadErrorAtFrame(uint32_t frame)
{
    G().readErrorArmed = true;
    G().readErrorFrame = frame;
}

int OpenCount()
{
    return G().openCount;
}

int OpenVideos()
{
    return G().openVideos;
}

int32_t Track(const BINK* bink)
{
    if (!bink || bink->state->track < 0)
        return -1;
    // Turns the stored index into the id from the file, which is how callers name tracks.
    return static_cast<int32_t>(bink->state->tracks[size_t(bink->state->track)].id);
}

int32_t Volume(const BINK* bink, uint32_t trackId)
{
    if (!bink)
        return -1;
    // The leading :: is needed because the function Track in this namespace hides the struct of
    // that name.
    for (const ::Track& track : bink->state->tracks)
        if (track.id == trackId)
            return track.volume;
    return -1;
}

bool IsPaused(const BINK* bink)
{
    return bink && bink->state->paused;
}

int32_t FrameShown(const BINK* bink)
{
    return bink ? bink->state->shown : -1;
}

const std::vector<uint32_t>& DecodedFrames()
{
    // A reference to the live log: it grows with later BinkDoFrame calls and Reset empties it.
    return G().decoded;
}

void SetObserver(Observer observer)
{
    G().observer = observer;
}

} // namespace VideoKitHost
