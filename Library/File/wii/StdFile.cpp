/*
 * Reads files from the disc through the DVD library, with one request in flight per object. Read
 * sends a suitably aligned request through BeginRead and EndRead and passes the rest to ReadSync,
 * which copies out of a buffered window of the file. Three fields tie these paths together:
 * asyncStatus says that a read may be running, advancePending that its bytes are not yet added to
 * currentSeek, and readFailed that it ended badly. Seek, BeginRead and ReadSync first go through
 * WaitForAccess, so that a running read ends before they use the position. The static functions
 * poll the drive and hold the caller while it reports an error.
 */
#include "Library/File/wii/StdFile.h"

#include "Console/DVD/DVD.h"
#include "Console/OS/OS.h"
#include "Library/Debug/Debug.h"
#include "Library/File/AlignedBuffer.h"
#include "Library/File/wii/FileErrorPresenter.h"
#include "Library/Memory/MemoryUtil.h"
#include "Library/Platform/Platform.h"
#include "Library/Threads/Thread.h"

#include <cstring>

const char* const StdFile::DUMMY_IO_FILENAME = "/wii/Sfx/projects/ZAV_01.fev";

namespace
{

constexpr int32_t READ_PRIORITY = 2;
constexpr int32_t DUMMY_READ_PRIORITY = 1;
constexpr float POLL_MS = 0.1f;

void SleepMilliseconds(int ms)
{
    OSSleepTicks(OSMillisecondsToTicks(ms));
}

} // namespace

StdFile::StdFile() : fp(new DVDFileInfo) {}

StdFile::~StdFile()
{
    // The file is closed before any memory goes, since a read still queued would use the state in
    // fp and could write into readBuffer.
    if (isOpen)
        DVDClose(fp);
    delete[] readBufferMemory;
    delete fp;
}

bool StdFile::Open(const char* name, const char* mode)
{
    // A refused name or mode leaves the object as it was. "rb" passes because it contains an 'r',
    // "w" does not.
    if (!name || !*name || !mode || !std::strchr(mode, 'r'))
        return false;
    CheckDvdDrive(false);
    isOpen = DVDOpen(name, fp);
    currentSeek = 0;
    readBufferSeek = 0;
    // An empty window makes the first ReadSync fetch from the disc, so bytes buffered from an
    // earlier file are not handed out. The buffer memory itself is kept for reuse.
    readBufferSize = 0;
    asyncStatus = 0;
    advancePending = false;
    readFailed = false;
    if (isOpen)
        fileLength = static_cast<int>(fp->length);
    return isOpen;
}

bool StdFile::Close()
{
    isOpen = false;
    currentSeek = 0;
    readBufferSeek = 0;
    readBufferSize = 0;
    // Closing cancels a queued read and waits for one being served.
    const bool closed = DVDClose(fp);
    asyncStatus = 0;
    advancePending = false;
    return closed;
}

void StdFile::Seek(unsigned offset, int mode)
{
    // EndRead adds the size of the finished read to currentSeek. Were the position set first, a
    // seek to 0 during a 64-byte read would end up at 64.
    WaitForAccess();
    switch (mode)
    {
    case SEEK_FROM_START:
        currentSeek = static_cast<int>(offset);
        break;
    case SEEK_FROM_CURRENT:
        currentSeek += static_cast<int>(offset);
        break;
    case SEEK_FROM_END:
        // The cast turns a wrapped unsigned offset back into a negative step: in a file of 1000
        // bytes, -16 gives 984. The result is not clamped; ReadSync delivers nothing for a
        // position outside the file.
        currentSeek = fileLength + static_cast<int>(offset);
        break;
    default:
        break;
    }
}

bool StdFile::CanReadAsync(const void* dst, unsigned n) const
{
    // At position 100, 64 bytes into aligned memory qualify, but 48 do not, as 48 % 32 is 16. A
    // count of 0 passes too, and BeginRead then settles it without a request.
    return reinterpret_cast<uintptr_t>(dst) % 32 == 0 && n % 32 == 0 && currentSeek % 4 == 0;
}

unsigned StdFile::Read(void* dst, unsigned n)
{
    CheckDvdDrive(false);
    if (CanReadAsync(dst, n))
    {
        if (!BeginRead(dst, n))
            return 0;
        return EndRead();
    }
    Warning("Slow Path: %p %u %u\n", dst, n, static_cast<unsigned>(readBufferSeek));
    return ReadSync(dst, n);
}

int StdFile::PollStatus()
{
    // The block's own state says whether the read ended in failure; the status
    // call reports a drive error instead while the read is not done.
    const int32_t own = fp->cb.state.load();
    // WaitWhileBusy leaves its loop only on DVD_STATE_END, so a fatal or cancelled block has to be
    // reported as ended or the wait would not finish. readFailed then tells the two endings apart
    // until the next request clears it.
    if (own == DVD_STATE_FATAL_ERROR || own == DVD_STATE_CANCELED)
    {
        readFailed = true;
        return DVD_STATE_END;
    }
    return DVDGetCommandBlockStatus(&fp->cb);
}

void StdFile::WaitWhileBusy(bool mainThread)
{
    while (PollStatus() != DVD_STATE_END)
    {
        Thread::Sleep(POLL_MS);
        if (mainThread)
            CheckDvdDrive(false);
    }
}

bool StdFile::BeginRead(void* dst, unsigned n)
{
    // An earlier read is finished first, so that currentSeek already stands past its bytes when it
    // becomes the offset of this request. The memory at dst has to stay valid until the read is
    // over.
    WaitForAccess();
    readFailed = false;
    asyncBytesToRead = n;
    if (n == 0)
    {
        advancePending = false;
        return true;
    }
    asyncStatus = 1;
    if (!DVDReadAsyncPrio(fp, dst, n, static_cast<uint32_t>(currentSeek), nullptr, READ_PRIORITY))
    {
        asyncStatus = 0;
        return false;
    }
    advancePending = true;
    return true;
}

unsigned StdFile::EndRead()
{
    if (advancePending)
        WaitWhileBusy(IsMainThread());
    asyncStatus = 0;
    // A second EndRead (or one after GetBytesRead saw the end) moves nothing.
    if (advancePending)
    {
        // The position moves by the full count even if the read failed, which is why the message
        // subtracts it again: 96 bytes read at 64 leave the position at 160 and report 64.
        currentSeek += static_cast<int>(asyncBytesToRead);
        advancePending = false;
        if (readFailed)
            Error("Disc read failed: %u bytes at %d\n", asyncBytesToRead,
                  currentSeek - static_cast<int>(asyncBytesToRead));
    }
    return readFailed ? 0 : asyncBytesToRead;
}

bool StdFile::IsFinished()
{
    if (asyncStatus == 0)
        return true;
    int status = PollStatus();
    if (IsMainThread())
    {
        while (HandleDvdError(status, false))
        {
            // The console yields here; a host thread must not spin.
            Thread::Sleep(POLL_MS);
            status = PollStatus();
        }
    }
    // Only asyncStatus is cleared. advancePending stays set, so the caller still has to call
    // EndRead to move the position and learn the byte count.
    if (status == DVD_STATE_END)
        asyncStatus = 0;
    return status == DVD_STATE_END;
}

unsigned StdFile::GetBytesRead()
{
    int status = PollStatus();
    while (IsDvdError(status))
    {
        Thread::Sleep(POLL_MS);
        if (IsMainThread())
            CheckDvdDrive(false);
        status = PollStatus();
    }
    if (readFailed)
    {
        asyncStatus = 0;
        return 0;
    }
    const unsigned transferred = DVDGetTransferredSize(&fp->cb);
    // The read counts as over once all the bytes asked for have arrived. As in IsFinished, the
    // position waits for EndRead.
    if (transferred >= asyncBytesToRead)
        asyncStatus = 0;
    return transferred;
}

void StdFile::WaitForAccess()
{
    if (asyncStatus != 0)
        EndRead();
}

unsigned StdFile::ReadSync(void* dst, unsigned n)
{
    WaitForAccess();
    asyncStatus = 1;
    if (!readBuffer)
        readBufferMemory = AlignedBuffer::AllocateRaw(readBufferSizeMax, 32, true, readBuffer);
    const bool mainThread = IsMainThread();
    unsigned char* out = static_cast<unsigned char*>(dst);
    unsigned total = 0;
    // A position outside the file delivers nothing.
    while (total < n && currentSeek >= 0 && currentSeek < fileLength)
    {
        if (currentSeek < readBufferSeek || currentSeek >= readBufferSeek + readBufferSize)
        {
            // The window starts at the 32-byte boundary at or below the position. For position 100
            // in a file of 1000 bytes it starts at 96 and holds 904 bytes, requested as 928;
            // readBufferSize stays 904, so the padding is not handed out.
            readBufferSeek = currentSeek & ~31;
            readBufferSize = readBufferSizeMax;
            if (readBufferSeek + readBufferSizeMax > fileLength)
                readBufferSize = fileLength - readBufferSeek;
            readFailed = false;
            if (!DVDReadAsyncPrio(fp, readBuffer,
                                  MemoryUtil::RoundUp(static_cast<unsigned>(readBufferSize), 32u),
                                  static_cast<uint32_t>(readBufferSeek), nullptr, READ_PRIORITY))
            {
                readBufferSize = 0;
                break;
            }
            WaitWhileBusy(mainThread);
            if (readFailed)
            {
                Error("Disc read failed: %d bytes at %d\n", readBufferSize, readBufferSeek);
                // A size of 0 marks the window as empty, so the next call fetches again instead of
                // copying bytes that never arrived. The caller gets the count copied so far.
                readBufferSize = 0;
                break;
            }
        }
        const unsigned avail = static_cast<unsigned>(readBufferSeek + readBufferSize - currentSeek);
        // A request may cross windows: 30 bytes at 16470 with a window from 96 to 16480 take 10
        // bytes here, then 20 from the next window.
        const unsigned take = avail < n - total ? avail : n - total;
        std::memcpy(out + total, readBuffer + (currentSeek - readBufferSeek), take);
        currentSeek += static_cast<int>(take);
        total += take;
    }
    asyncStatus = 0;
    return total;
}

bool StdFile::Exists(const char* path)
{
    return path && DVDConvertPathToEntrynum(path) != -1;
}

bool StdFile::IsDvdError(int state)
{
    return state == DVD_STATE_NO_DISK || state == DVD_STATE_WRONG_DISK || state == DVD_STATE_RETRY ||
           state == DVD_STATE_FATAL_ERROR;
}

bool StdFile::HandleDvdError(int state, bool drawAnywhere)
{
    FileErrorPresenter::ErrorType type;
    switch (state)
    {
    case DVD_STATE_NO_DISK:
        type = FileErrorPresenter::ERROR_DVD_NO_DISC;
        break;
    case DVD_STATE_WRONG_DISK:
        type = FileErrorPresenter::ERROR_DVD_WRONG_DISC;
        break;
    case DVD_STATE_RETRY:
        type = FileErrorPresenter::ERROR_DVD_RETRY;
        break;
    case DVD_STATE_FATAL_ERROR:
        type = FileErrorPresenter::ERROR_DVD_FATAL;
        break;
    default:
        return false;
    }
    if (FileErrorPresenter* screen = FileErrorPresenter::Get())
        screen->ShowError(type, drawAnywhere);
    // True is returned even without a presenter, so that loops built on this function keep waiting
    // while the error lasts.
    return true;
}

bool StdFile::CheckDvdDrive(bool drawAnywhere)
{
    bool ok = true;
    while (HandleDvdError(DVDGetDriveStatus(), drawAnywhere))
    {
        ok = false;
        SleepMilliseconds(10);
    }
    return ok;
}

namespace
{

// One 32-byte read of `path`, polled until it is done; while a drive error
// lasts the error screen is shown, else the waiting picture after a second.
void DummyRead(const char* path, bool drawAnywhere, FileErrorPresenter* screen, bool screenshotMade,
               OSTime& start)
{
    DVDFileInfo info;
    if (!DVDOpen(path, &info))
    {
        // Nothing to read: wait a little so that the caller's drive check does not spin.
        Warning("Disc check: cannot open %s\n", path);
        SleepMilliseconds(10);
        return;
    }
    alignas(32) unsigned char buffer[32];
    if (DVDReadAsyncPrio(&info, buffer, sizeof(buffer), 0, nullptr, DUMMY_READ_PRIORITY))
    {
        for (;;)
        {
            const int32_t own = info.cb.state.load();
            const int32_t status = DVDGetCommandBlockStatus(&info.cb);
            if (status == DVD_STATE_END || own == DVD_STATE_FATAL_ERROR || own == DVD_STATE_CANCELED)
                break;
            if (screen)
                screen->Tick();
            const bool blockError = StdFile::HandleDvdError(status, drawAnywhere);
            // An error restarts the clock, so the second before the waiting picture is counted
            // from the end of the last error.
            if (blockError || StdFile::HandleDvdError(DVDGetDriveStatus(), drawAnywhere))
                start = OSGetTime();
            else
            {
                if (FileErrorPresenter* presenter = FileErrorPresenter::Get())
                    presenter->DoResetOrShutdown();
                if (screen && OSTicksToSeconds(OSGetTime() - start) > 1.0)
                    screen->ShowWaiting(screenshotMade);
            }
            SleepMilliseconds(10);
        }
    }
    // info and buffer live on this stack frame, so the request must be over and the file closed
    // before returning.
    DVDClose(&info);
}

} // namespace

bool StdFile::CheckDvdDriveWithDummyIO(const char* path, bool drawAnywhere, bool withScreen)
{
    FileErrorPresenter* presenter = FileErrorPresenter::Get();
    FileErrorPresenter* screen = withScreen && presenter && presenter->CanShowScreen() ? presenter : nullptr;
    const bool screenshotMade = screen && screen->TakeScreenshot();
    OSTime start = OSGetTime();
    // With a screen asked for, at least one read is made even if the drive reports no error, and
    // the result is then false. Otherwise a read is made only if the drive already reports an
    // error, and repeated until it no longer does.
    bool needed = withScreen || HandleDvdError(DVDGetDriveStatus(), drawAnywhere);
    const bool any = needed;
    while (needed)
    {
        DummyRead(path, drawAnywhere, screen, screenshotMade, start);
        needed = HandleDvdError(DVDGetDriveStatus(), drawAnywhere);
    }
    if (screen)
        screen->EndWait(screenshotMade);
    return !any;
}
