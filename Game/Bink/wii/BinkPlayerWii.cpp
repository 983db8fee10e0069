/*
 * Opens videos through the Bink kit, decodes them in Update and draws them in Render. Init has to
 * run before the first open, because it installs the memory and sound hooks. A video's frame
 * buffers are the memory of its texture set, so a decoded frame can be drawn without a copy; the
 * handle's ready flag tells Render that one exists. After a read error the video is closed,
 * reopened on the same buffers and moved back to its old place. Volume, pause, drawing and release
 * all work from the shared list of active handles.
 */
#include "Game/Bink/BinkPlayer.h"

#include "Console/AX/AX.h"
#include "Console/Kits/Video/VideoKit.h"
#include "Game/Bink/wii/BinkTextures.h"
#include "Game/GameSettings.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/File/wii/StdFile.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/wii/FatalErrorScreen.h"
#include "Library/Platform/Platform.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Bits 10, 14, 21 and 24: caller's frame buffers, the sound track list,
// alpha plane, the I/O size.
constexpr uint32_t BINK_OPEN_FLAGS = 18891776u;
constexpr uint32_t BINK_IO_SIZE = 0x100000u;
// Set again before each open attempt, so this size, not the one from Init, is in force when
// BinkOpen runs.
constexpr uint32_t BINK_OPEN_IO_SIZE = 409648u;
constexpr unsigned BINK_SEEK_BUFFER_BYTES = 32;
// Failed opens in a row, each after the disc read through the file system,
// before the file counts as broken.
constexpr int BINK_OPEN_ATTEMPTS = 16;

} // namespace

BinkHandle::BinkHandle(BINK* video, BINKTEXTURESET* textures, const char* path)
    : binkHandle(video), texture_set(textures), filePath(path)
{
}

int BinkHandle::GetCurrentFrameNumber() const
{
    return binkHandle ? int(binkHandle->FrameNum) : 0;
}

float BinkHandle::GetFrameRate() const
{
    // The rate is a fraction, for example 30000 / 1001 = 29.97 frames a second; a zero divisor
    // gives 0 instead of a division by zero.
    if (!binkHandle || binkHandle->FrameRateDiv == 0)
        return 0.0f;
    return float(binkHandle->FrameRate) / float(binkHandle->FrameRateDiv);
}

bool BinkHandle::HasEnded() const
{
    // With 100 frames this turns true at frame number 99, the same limit at which DecompressFrame
    // stops advancing. A handle without a video counts as ended, so code that waits for the end
    // does not wait for ever.
    return !binkHandle || binkHandle->FrameNum + 1 >= binkHandle->Frames;
}

int BinkHandle::GetFrameCount() const
{
    return binkHandle ? int(binkHandle->Frames) : 0;
}

int BinkHandle::GetWidth() const
{
    return binkHandle ? int(binkHandle->Width) : 0;
}

int BinkHandle::GetHeight() const
{
    return binkHandle ? int(binkHandle->Height) : 0;
}

BinkPlayer::BinkPlayer()
{
    // The hint steers the allocation to MEM2 and must be popped again, or later allocations would
    // follow it too. The alignment and size of 32 bytes suit direct disc reads.
    PushHint(HEAPHINT_MEM2);
    asyncSeekBuffer = static_cast<uint8_t*>(MemoryAllocAligned(BINK_SEEK_BUFFER_BYTES, 32));
    PopHint();
}

BinkPlayer::~BinkPlayer()
{
    while (!activeHandles.empty())
    {
        // A copy of the pointer is needed: the release takes it by reference and erases the list
        // entry before it uses the handle. Each pass shortens the list, which ends the loop.
        BinkHandle* handle = activeHandles.front();
        ReleaseBinkFile(handle);
    }
    MemoryFree(asyncSeekBuffer);
}

void BinkPlayer::Init()
{
    // The memory hooks go in before the other kit calls, so that what the kit allocates comes from
    // MemAlloc and goes back through MemFree.
    BinkSetMemory(reinterpret_cast<BINKMEMALLOC>(&BinkPlayer::MemAlloc), &BinkPlayer::MemFree);
    BinkSetIOSize(BINK_IO_SIZE);
    BinkSetSoundSystem(&BinkOpenAX, 0);
    AXSetCompressor(0);
    isInitialised = true;
    hasRendered = false;
    isPlaying = false;
}

void BinkPlayer::Exit()
{
    isInitialised = false;
    hasRendered = false;
    isPlaying = false;
}

void* BinkPlayer::MemAlloc(unsigned int bytes)
{
    unsigned blocks = 0, freeBytes = 0, largest = 0;
    GetMemoryStatistics(HEAPHINT_MEM2, blocks, freeBytes, largest);
    // MEM2 is chosen only when its free total exceeds the request by more than 1024 bytes,
    // otherwise MEM1. A request for 100000 bytes thus needs more than 101024 free in MEM2.
    PushHint(freeBytes > bytes + 1024 ? HEAPHINT_MEM2 : HEAPHINT_MEM1);
    void* block = MemoryAllocAligned(bytes, 32);
    PopHint();
    return block;
}

void BinkPlayer::MemFree(void* block)
{
    MemoryFree(block);
}

int BinkPlayer::GetTrackIdForLanguage()
{
    switch (CommonSettings::Instance().language)
    {
    case CommonSettings::LANGUAGE_GERMAN:
        return 1;
    case CommonSettings::LANGUAGE_FRENCH:
        return 2;
    case CommonSettings::LANGUAGE_SPANISH:
        return 3;
    case CommonSettings::LANGUAGE_CANADIAN:
        return 4;
    case CommonSettings::LANGUAGE_MEXICAN:
        return 5;
    // Any other language plays track 0.
    default:
        return 0;
    }
}

void BinkPlayer::SetVolume()
{
    for (BinkHandle* handle : activeHandles)
        DoSetVolume(handle->binkHandle);
}

void BinkPlayer::DoSetVolume(BINK* video)
{
    // A handle whose video could not be reopened stays in the list with a null video, so SetVolume
    // can pass null here.
    if (!video)
        return;
    // Full music volume is 32768 for the kit, so a setting of 0.5 gives 16384. Muting sends 0 and
    // leaves the setting alone, which lets unmuting bring the old level back.
    const int volume = isMuted ? 0 : int(32768.0f * GameSettings::Instance().volumeMusic);
    BinkSetVolume(video, uint32_t(GetTrackIdForLanguage()), volume);
}

// Tries to open until it succeeds, the file proves absent, or the sixteenth attempt fails. Used
// for a first open and for reopening after a read error; the caller registers the frame buffers
// and keeps the list.
BINK* BinkPlayer::OpenBinkFileInternal(const char* decodedPath)
{
    FileSystem& files = FileSystem::Instance();
    for (int attempt = 0;; ++attempt)
    {
        const uint32_t track = uint32_t(GetTrackIdForLanguage());
        // The track has to be chosen before BinkOpen, since the kit applies the selection to
        // videos opened afterwards.
        BinkSetSoundTrack(1, &track);
        SetVolume();
        BinkSetIOSize(BINK_OPEN_IO_SIZE);
        BINK* video = BinkOpen(decodedPath, BINK_OPEN_FLAGS);
        if (video)
        {
            SetVolume();
            // The new video is not in the active list yet, so SetVolume does not reach it and it
            // needs its own call.
            DoSetVolume(video);
            return video;
        }
        // Only a disc that did not read is worth another try: an absent file
        // (or one that fails while the disc reads) would be retried for ever.
        if (!files.FileExists(decodedPath, false) || attempt + 1 >= BINK_OPEN_ATTEMPTS)
        {
            // The kit's reason tells a damaged video from an absent one.
            const char* why = BinkGetError();
            // The kit's text is passed as an argument, so a percent sign in it is not taken as a
            // format. Text longer than 127 characters is cut, and a null reason becomes an empty
            // string.
            std::snprintf(openError, sizeof openError, "%s", why != nullptr ? why : "");
            Error("Opening bink file %s failed (%s)\n", decodedPath, openError[0] != 0 ? openError : "no reason given");
            return nullptr;
        }
        // The file system's disc handling waits until the disc reads again.
        if (File* file = files.OpenRead(decodedPath))
        {
            // The bytes read are not used; the read only makes the file system touch the disc
            // before the next attempt.
            file->Read(asyncSeekBuffer, BINK_SEEK_BUFFER_BYTES);
            files.Close(file);
        }
    }
}

BinkHandle* BinkPlayer::OpenBinkFile(const char* path)
{
    const String decoded = FileSystem::Instance().DecodePath(path);
    BINK* video = OpenBinkFileInternal(decoded.c_str());
    if (!video)
        return nullptr;
    BINKTEXTURESET* set = new BINKTEXTURESET;
    // The order matters: this call fills in the sizes and the number of buffers,
    // Create_Bink_textures uses them to place the memory, and the register call then hands the
    // addresses to the kit before any frame is decoded.
    BinkGetFrameBuffersInfo(video, &set->bink_buffers);
    if (!Create_Bink_textures(set))
        Error("creating textures failed\n");
    BinkRegisterFrameBuffers(video, &set->bink_buffers);
    // The handle keeps the decoded path, so a reopen after a read error can use it directly.
    BinkHandle* handle = new BinkHandle(video, set, decoded.c_str());
    activeHandles.push_back(handle);
    isPlaying = true;
    SetVolume();
    return handle;
}

bool BinkPlayer::ReleaseBinkFile(BinkHandle*& handle)
{
    // A handle that is not in the list is refused before anything is freed, so a second release
    // through another copy of the pointer returns false. On success the caller's pointer becomes
    // null.
    const auto it = std::find(activeHandles.begin(), activeHandles.end(), handle);
    if (!handle || it == activeHandles.end())
        return false;
    activeHandles.erase(it);
    Free_Bink_textures(handle->texture_set);
    BinkClose(handle->binkHandle);
    delete handle->texture_set;
    delete handle;
    handle = nullptr;
    isPlaying = !activeHandles.empty();
    return true;
}

void BinkPlayer::Update(float)
{
    // A copy: the disc-error check takes a handle out and puts it back.
    const std::vector<BinkHandle*> handles = activeHandles;
    for (BinkHandle* handle : handles)
        DecompressFrame(handle);
}

void BinkPlayer::DecompressFrame(BinkHandle* handle)
{
    BINK* video = handle->binkHandle;
    // BinkWait is non-zero while the next frame is not due yet, so most calls at a high display
    // rate can end here.
    if (!video || BinkWait(video))
        return;
    // The decoder writes into memory that textures show, so the graphics side has to finish with
    // it first.
    GraphicsManager::Instance().Sync();
    BinkDoFrame(video);
    // Catches up when decoding has fallen behind: frames are decoded without being shown until the
    // kit is content or the last frame is reached. The video is read from the handle each time,
    // because the error check may have replaced it.
    while (BinkShouldSkip(handle->binkHandle))
    {
        if (handle->binkHandle->FrameNum + 1 >= handle->binkHandle->Frames)
            break;
        BinkNextFrame(handle->binkHandle);
        HandleBinkDvdErrors(handle);
        BinkDoFrame(handle->binkHandle);
    }
    // The last frame is not advanced past; with 100 frames the final step is the one taken at
    // frame number 98.
    if (handle->binkHandle->FrameNum + 1 < handle->binkHandle->Frames)
    {
        BinkNextFrame(handle->binkHandle);
        HandleBinkDvdErrors(handle);
        handle->ready = true;
    }
}

// Runs after each advance. Without an error it lifts the mute again, unless a fatal error was
// raised. With one it mutes, has the drive checked, then reopens the video and seeks back, so the
// handle pointer held by callers stays valid.
void BinkPlayer::HandleBinkDvdErrors(BinkHandle* handle)
{
    BINK* video = handle->binkHandle;
    if (!video->ReadError)
    {
        if (!FatalErrorScreen::Instance().wasError)
            MuteAllAudio(false);
        return;
    }
    MuteAllAudio(true);
    StdFile::CheckDvdDriveWithDummyIO(StdFile::DUMMY_IO_FILENAME, false, false);
    // Must be read before BinkClose, which frees the structure it comes from.
    const uint32_t frame = video->FrameNum;
    BinkClose(video);
    handle->binkHandle = nullptr;
    activeHandles.erase(std::find(activeHandles.begin(), activeHandles.end(), handle));
    BINK* reopened = OpenBinkFileInternal(handle->filePath.c_str());
    handle->binkHandle = reopened;
    // The handle returns at the end of the list: with A and B open, an error on A leaves B, A.
    // Render takes the first handle that can be shown, so this order counts.
    activeHandles.push_back(handle);
    if (!reopened)
        return; // the file went away: the handle counts as ended
    // The reopened video knows nothing of the texture set, so the old buffers are registered again
    // before the seek decodes into them.
    BinkRegisterFrameBuffers(reopened, &handle->texture_set->bink_buffers);
    // Goes one frame back, from 120 to 119 for example; the test keeps an unsigned 0 from wrapping
    // round.
    BinkGoto(reopened, frame > 0 ? frame - 1 : 0, 1);
}

// Draws at most one video: the first in the list that has a frame to show.
void BinkPlayer::Render()
{
    hasRendered = false;
    for (BinkHandle* handle : activeHandles)
        if (ShowNextFrame(handle))
        {
            hasRendered = true;
            break;
        }
}

bool BinkPlayer::ShowNextFrame(BinkHandle* handle)
{
    BINK* video = handle->binkHandle;
    if (!video || !handle->ready || !LoadingScreen::Instance().allowVideos)
        return false;
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.Sync();
    RenderDevice* device = graphics.renderDevice;
    const uint32_t token = device ? device->AddToken() : 0;
    const RenderTarget* frame = graphics.GetFramebufferRenderTarget();
    const float sw = float(frame->GetWidth()), sh = float(frame->GetHeight());
    const float w = float(video->Width), h = float(video->Height);
    // Centres the video: 640 x 368 on a 640 x 480 target gives x = 0 and y = 56.
    const float x = 0.5f * (sw - w), y = 0.5f * (sh - h);
    if (device && device->IsWideScreen())
    {
        // A wide screen gets no bars; the height is stretched to fill the target, by 480 / 368 =
        // 1.30 for that video. The quad is 8 rows taller than the video, while the stored area
        // leaves those rows out.
        Draw_Bink_textures(handle->texture_set, video->Width, video->Height + 8, 0, x, 0.0f, 1.0f, sh / h,
                           handle->alpha);
        handle->area = FRect(x, 0.0f, w, sh);
    }
    else
    {
        handle->area = FRect(x, y, w, h);
        Draw_Bink_textures(handle->texture_set, video->Width, video->Height + 8, 0, x, y, 1.0f, 1.0f,
                           handle->alpha);
        // The bars take the video's alpha so that they fade together. They come after the video,
        // so with y = 56 the lower bar also covers the 8 extra rows of the quad.
        const Color bar(0.0f, 0.0f, 0.0f, handle->alpha);
        const FRect& screen = Align2d::fullscreenRect;
        ::Render2d& render2d = ::Render2d::Instance();
        render2d.RenderQuad(FRect(screen.x, screen.y, screen.width, y), bar);
        render2d.RenderQuad(FRect(screen.x, screen.y + screen.height - y, screen.width, y), bar);
    }
    if (device)
        device->WaitForToken(token, "BinkPlayer::ShowNextFrame");
    graphics.ForceStates();
    return true;
}

void BinkPlayer::Pause(bool pause)
{
    for (BinkHandle* handle : activeHandles)
        BinkPause(handle->binkHandle, pause ? 1 : 0);
}

void BinkPlayer::MuteAllAudio(bool mute)
{
    // HandleBinkDvdErrors calls this after every advance, so an unchanged state returns without
    // touching the volumes. Before Init it has no effect.
    if (!isInitialised || mute == isMuted)
        return;
    isMuted = mute;
    SetVolume();
}
