#pragma once
// One file in internal flash, read and written synchronously or written in
// the background. Every flash call's result is kept and checked: the results
// that mean the flash memory is damaged stop the game on the error screen.

#include "Library/File/File.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

struct NANDFileInfo;
struct NANDCommandBlock;

class NandFile : public File
{
public:
    NandFile();
    ~NandFile() override;
    NandFile(const NandFile&) = delete;
    NandFile& operator=(const NandFile&) = delete;

    // "rw" reads and writes, "r" reads, "w" writes; the file must exist.
    bool Open(const char* name, const char* mode) override;
    bool Close() override;
    bool IsValid() override { return isOpen; }
    unsigned Read(void* dst, unsigned n) override;
    unsigned Write(const void* src, unsigned n) override;
    bool Eof() override { return Tell() >= Length(); }
    unsigned Tell() override;
    // Mode 0 from the start, 2 from the end, any other from the current position.
    void Seek(unsigned offset, int mode) override;
    unsigned Length() override;

    // Starts a background write: n when it runs, 0 when it could not start
    // (then it counts as ended at once with that result). IsAsyncWriteDone
    // tells when it has ended, GetAsyncWriteResult what it delivered: the
    // byte count or a negative flash result.
    unsigned WriteAsync(const void* src, unsigned n);
    bool IsAsyncWriteDone() const { return isAsyncWriteDone.load(); }
    int GetAsyncWriteResult() const { return asyncResult.load(); }
    // Blocks until a background write started here has ended (its completion
    // included); at once when none runs.
    void WaitAsyncWrite();
    int GetLastResult() const { return lastResult; }
    // What a flash result means, for reports ("the flash is full").
    static const char* DescribeResult(long result);
    // The result of opening a file that is not there.
    static bool IsMissing(long result);

    // -4 (flash corrupted) and -64 (unknown flash error) show the system-memory
    // error screen and never return (on the host the run then stops through the
    // console's fatal hook, which a test may make return); others return at once.
    static void CheckResult(long result);

private:
    static void WriteDoneCallback(int32_t result, NANDCommandBlock* block);

    NANDCommandBlock* block;
    std::atomic<bool> isAsyncWriteDone{false}; // set on the flash thread
    std::atomic<int> asyncResult{0};
    // The completion runs on the flash thread after the handle is idle: the
    // file waits for it before it may go.
    std::mutex asyncMutex;
    std::condition_variable asyncEnded;
    bool isAsyncWriteRunning = false;
    NANDFileInfo* fp;
    bool isOpen = false;
    int lastResult = 0;
};
