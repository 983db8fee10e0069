#pragma once
// The file on the game disc. Large aligned requests are read straight into the
// caller's memory in the background; small or unaligned ones go through a 16 KB
// read buffer. While the drive reports no disc, a wrong disc, a read to retry
// or a fatal error, the error screen is shown until the condition ends.
// Read-only: Write returns 0 and a mode needs an 'r'.

#include "Library/File/File.h"
#include "Library/File/IAsyncFile.h"

struct DVDFileInfo;

class StdFile : public File, public IAsyncFile
{
public:
    StdFile();
    ~StdFile() override;
    StdFile(const StdFile&) = delete;
    StdFile& operator=(const StdFile&) = delete;

    bool Open(const char* name, const char* mode) override;
    bool Close() override;
    bool IsValid() override { return isOpen; }
    unsigned Read(void* dst, unsigned n) override;
    unsigned Write(const void*, unsigned) override { return 0; }
    bool Eof() override { return currentSeek >= fileLength; }
    unsigned Tell() override { return static_cast<unsigned>(currentSeek); }
    // Waits for a running read first.
    void Seek(unsigned offset, int mode) override;
    unsigned Length() override { return static_cast<unsigned>(fileLength); }
    unsigned GetAlignment() const override { return 32; }

    bool BeginRead(void* dst, unsigned n) override;
    // Returns the count asked, also past the end of the file (callers trim),
    // and 0 for a read that failed.
    unsigned EndRead() override;
    // A read that failed also counts as finished.
    bool IsFinished() override;
    unsigned GetBytesRead() override;

    // Whole 32-byte units into 32-byte aligned memory at a position that is a multiple of 4.
    bool CanReadAsync(const void* dst, unsigned n) const;
    unsigned ReadSync(void* dst, unsigned n);
    void WaitForAccess();
    // The last background read ended with a read error instead of its bytes.
    bool HasReadFailed() const { return readFailed; }

    static bool Exists(const char* path);
    static bool IsDvdError(int state);
    // Draws one frame of the error screen for the four error states; true then.
    static bool HandleDvdError(int state, bool drawAnywhere);
    // Waits (showing the error screen) while the drive reports an error; true if none was seen.
    static bool CheckDvdDrive(bool drawAnywhere);
    // Checks the disc with a read of `path` (see the frame loop and the loading
    // screens); true if no dummy read was needed.
    static bool CheckDvdDriveWithDummyIO(const char* path, bool drawAnywhere, bool withScreen);

    static const char* const DUMMY_IO_FILENAME;
    static constexpr int READ_BUFFER_SIZE = 16384;

private:
    // The command block's state, with a read that ended in failure reported as done.
    int PollStatus();
    void WaitWhileBusy(bool mainThread);

    int asyncStatus = 0;
    unsigned asyncBytesToRead = 0;
    DVDFileInfo* fp;
    int currentSeek = 0;
    int fileLength = 0;
    bool isOpen = false;
    int readBufferSizeMax = READ_BUFFER_SIZE;
    int readBufferSize = 0;
    unsigned char* readBuffer = nullptr;       // 32-byte aligned inside readBufferMemory
    unsigned char* readBufferMemory = nullptr; // the block to free
    int readBufferSeek = -1;
    bool advancePending = false; // the running read has not yet moved the position
    bool readFailed = false;
};
