/*
 * Passes a file's reads, writes and seeks on to the flash library and turns negative results into
 * a count of 0. The foreground calls hand their results to CheckResult, which stops on a damaged
 * flash. A background write ends on another thread: WriteAsync marks it running, WriteDoneCallback
 * clears the mark under asyncMutex, and WaitAsyncWrite blocks until it is clear. Close, the
 * destructor and the next WriteAsync wait there first, since a running write still uses fp, block
 * and this object.
 */
#include "Library/File/wii/NandFile.h"

#include "Console/NAND/NAND.h"
#include "Console/OS/OS.h"
#include "Library/File/wii/FileErrorPresenter.h"

#include <cstring>

NandFile::NandFile() : block(new NANDCommandBlock), fp(new NANDFileInfo) {}

NandFile::~NandFile()
{
    if (isOpen)
        Close();
    // Needed even when the file is not open: the completion callback uses block and this object,
    // so neither may go while a write runs.
    WaitAsyncWrite();
    delete fp;
    delete block;
}

bool NandFile::Open(const char* name, const char* mode)
{
    if (!name || !*name || !mode)
        return false;
    const bool read = std::strchr(mode, 'r') != nullptr;
    const bool write = std::strchr(mode, 'w') != nullptr;
    uint8_t access;
    if (read && write)
        access = NAND_ACCESS_RW;
    else if (read)
        access = NAND_ACCESS_READ;
    else if (write)
        access = NAND_ACCESS_WRITE;
    else
        return false;
    lastResult = NANDOpen(name, fp, access);
    CheckResult(lastResult);
    isOpen = lastResult == NAND_RESULT_OK;
    return isOpen;
}

bool NandFile::Close()
{
    isOpen = false;
    WaitAsyncWrite();
    lastResult = NANDClose(fp);
    CheckResult(lastResult);
    return lastResult == NAND_RESULT_OK;
}

unsigned NandFile::Read(void* dst, unsigned n)
{
    const int32_t result = NANDRead(fp, dst, n);
    CheckResult(result);
    lastResult = 0;
    return result < 0 ? 0u : static_cast<unsigned>(result);
}

unsigned NandFile::Write(const void* src, unsigned n)
{
    const int32_t result = NANDWrite(fp, src, n);
    CheckResult(result);
    // A short write is no error here: 100 bytes written of 4096 returns 100 with lastResult 0, so
    // callers have to compare the count.
    lastResult = result < 0 ? result : 0;
    return result < 0 ? 0u : static_cast<unsigned>(result);
}

unsigned NandFile::WriteAsync(const void* src, unsigned n)
{
    WaitAsyncWrite();
    isAsyncWriteDone = false;
    asyncResult = 0;
    NANDSetUserData(block, this);
    {
        // Set before the call, because the completion may run on the flash thread before
        // NANDWriteAsync returns; set afterwards, the mark could stay up for good and block each
        // later wait.
        std::lock_guard<std::mutex> lock(asyncMutex);
        isAsyncWriteRunning = true;
    }
    const int32_t result = NANDWriteAsync(fp, src, n, &NandFile::WriteDoneCallback, block);
    lastResult = result;
    if (result != NAND_RESULT_OK)
    {
        // No completion will come: the write has ended with this result.
        {
            std::lock_guard<std::mutex> lock(asyncMutex);
            isAsyncWriteRunning = false;
        }
        // Forced negative, so that a failed start is not taken for a byte count; stored before the
        // done flag, so a poller that sees the flag reads the final result.
        asyncResult = result < 0 ? result : NAND_RESULT_INVALID;
        isAsyncWriteDone = true;
        CheckResult(result);
        return 0;
    }
    return n;
}

bool NandFile::IsMissing(long result)
{
    return result == NAND_RESULT_NOEXISTS;
}

const char* NandFile::DescribeResult(long result)
{
    switch (result)
    {
    case NAND_RESULT_OK:
        return "no flash error";
    case NAND_RESULT_ACCESS:
        return "the flash refused access";
    case NAND_RESULT_INVALID:
        return "the flash call was invalid";
    case NAND_RESULT_NOSPACE:
        return "the flash is full";
    case NAND_RESULT_CORRUPT:
        return "the flash memory is damaged";
    case NAND_RESULT_EXISTS:
        return "the file exists already";
    case NAND_RESULT_NOEXISTS:
        return "the file does not exist";
    default:
        // A positive value is taken as a byte count: 512 reads as a short transfer, while a
        // negative code not listed above is unknown.
        return result >= 0 ? "fewer bytes than asked for were transferred" : "an unknown flash error";
    }
}

void NandFile::WriteDoneCallback(int32_t result, NANDCommandBlock* commandBlock)
{
    auto* file = static_cast<NandFile*>(NANDGetUserData(commandBlock));
    if (file == nullptr)
        return;
    std::lock_guard<std::mutex> lock(file->asyncMutex);
    file->asyncResult = result;
    file->isAsyncWriteDone = true;
    file->isAsyncWriteRunning = false;
    // Notified under the lock, because the waiter may be the destructor: it cannot go on to
    // destroy asyncEnded until this function lets go of the mutex.
    file->asyncEnded.notify_all();
}

void NandFile::WaitAsyncWrite()
{
    std::unique_lock<std::mutex> lock(asyncMutex);
    asyncEnded.wait(lock, [this] { return !isAsyncWriteRunning; });
}

unsigned NandFile::Tell()
{
    uint32_t position = 0;
    lastResult = NANDTell(fp, &position);
    CheckResult(lastResult);
    return lastResult < 0 ? 0u : position;
}

unsigned NandFile::Length()
{
    uint32_t length = 0;
    lastResult = NANDGetLength(fp, &length);
    CheckResult(lastResult);
    return lastResult < 0 ? 0u : length;
}

void NandFile::Seek(unsigned offset, int mode)
{
    const int32_t whence = mode == SEEK_FROM_START ? NAND_SEEK_SET : mode == SEEK_FROM_END ? NAND_SEEK_END : NAND_SEEK_CUR;
    // The cast lets a caller go backwards: offset 0xFFFFFFF0 becomes -16, which with SEEK_FROM_END
    // means 16 bytes before the end.
    lastResult = NANDSeek(fp, static_cast<int32_t>(offset), whence);
    CheckResult(lastResult);
}

void NandFile::CheckResult(long result)
{
    FileErrorPresenter::ErrorType type;
    if (result == NAND_RESULT_CORRUPT)
        type = FileErrorPresenter::ERROR_NAND_CORRUPT;
    else if (result == NAND_RESULT_UNKNOWN)
        type = FileErrorPresenter::ERROR_NAND_UNKNOWN;
    else
        return;
    // The console shows the screen for ever. A host run cannot wait for the
    // flash to heal: after the screen it stops on the fatal path, whose default
    // ends the process; only a test's fatal hook returns here.
    if (FileErrorPresenter* screen = FileErrorPresenter::Get())
        screen->ShowError(type, false);
    OSYieldThread();
    OSFatal(GXColor{255, 255, 255, 0}, GXColor{0, 0, 0, 0},
            type == FileErrorPresenter::ERROR_NAND_CORRUPT ? "The system memory has been corrupted.\n"
                                                           : "An error occurred in the system memory.\n");
}
