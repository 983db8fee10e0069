#pragma once
// Stand-in for the console's disc library. The disc is a folder of the host
// (the game's --disc option, or DVDSetRoot); paths are looked up without
// regard to case with '/' and '\' alike (see DiscPath.h), and nothing outside
// the folder can be named, neither by ".." nor through a symbolic link.
//
// Reads run on one worker thread, most urgent priority first and in order of
// arrival within a priority. A read past the end of a file is never cut
// short: the bytes beyond the end are zero and the whole request counts as
// transferred, as the disc file code expects. Listings and lookups are cached
// until the next DVDInit or DVDSetRoot: the disc does not change under a run.

#include <atomic>
#include <cstdint>

// Command-block and drive states. The error states and busy/waiting are the
// numbers the game tests; "canceled" is this stand-in's own.
constexpr int32_t DVD_STATE_FATAL_ERROR = -1;
constexpr int32_t DVD_STATE_END = 0; // done (or idle)
constexpr int32_t DVD_STATE_BUSY = 1;
constexpr int32_t DVD_STATE_WAITING = 2; // queued
constexpr int32_t DVD_STATE_NO_DISK = 4;
constexpr int32_t DVD_STATE_WRONG_DISK = 6;
constexpr int32_t DVD_STATE_RETRY = 11;
constexpr int32_t DVD_STATE_CANCELED = 12;

// Results passed to callbacks and returned by synchronous reads (negative),
// otherwise the byte count.
constexpr int32_t DVD_RESULT_FATAL_ERROR = -1;
constexpr int32_t DVD_RESULT_CANCELED = -2;

// Read priorities: 0 is the most urgent.
constexpr int32_t DVD_PRIO_HIGHEST = 0;
constexpr int32_t DVD_PRIO_DEFAULT = 2;
constexpr int32_t DVD_PRIO_LOWEST = 3;

struct DVDFileInfo;
struct DVDHostFile; // owned by the stand-in
using DVDCallback = void (*)(int32_t result, DVDFileInfo* fileInfo);

struct DVDCommandBlock
{
    // Atomic because the worker completes a read while its owner polls.
    std::atomic<int32_t> state{DVD_STATE_END};
    std::atomic<uint32_t> transferredSize{0};
    void* userData = nullptr;
};

struct DVDFileInfo
{
    DVDCommandBlock cb;
    uint32_t startAddr = 0; // position of the file on the disc (always 0 here)
    uint32_t length = 0;    // bytes, as found at open
    DVDCallback callback = nullptr;
    DVDHostFile* host = nullptr; // null while closed
};

// Takes the disc folder from the host options unless DVDSetRoot chose one,
// clears the drive state and the lookup caches.
void DVDInit();

// Entry number of a file or folder on the disc, -1 if there is none (or the
// path is refused). Numbers stay valid until the next DVDInit or DVDSetRoot.
int32_t DVDConvertPathToEntrynum(const char* path);
bool DVDEntrynumIsDirectory(int32_t entrynum);

// Opens a file (not a folder). A record that is still open is closed first.
bool DVDOpen(const char* path, DVDFileInfo* fileInfo);
bool DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo);
// Cancels the record's queued read (its callback gets DVD_RESULT_CANCELED),
// waits for one being served, and releases the file. False if not open.
bool DVDClose(DVDFileInfo* fileInfo);

// Queues a read of `length` bytes at `offset` into `addr`. False (nothing
// queued) for a closed record, a record whose previous read is not finished,
// a null address with a non-zero length, or a priority outside 0..3. The
// callback, if any, runs on the worker thread with the byte count or a
// negative result.
bool DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, uint32_t length, uint32_t offset,
                      DVDCallback callback, int32_t priority);
bool DVDReadAsync(DVDFileInfo* fileInfo, void* addr, uint32_t length, uint32_t offset, DVDCallback callback);
// Reads and waits: the byte count, or DVD_RESULT_FATAL_ERROR / _CANCELED.
// Like the console's, it waits as long as a drive error lasts.
int32_t DVDReadPrio(DVDFileInfo* fileInfo, void* addr, uint32_t length, uint32_t offset, int32_t priority);
int32_t DVDRead(DVDFileInfo* fileInfo, void* addr, uint32_t length, uint32_t offset);

// State of a command block: DVD_STATE_END once done, DVD_STATE_WAITING while
// queued, DVD_STATE_BUSY while served, DVD_STATE_CANCELED, or
// DVD_STATE_FATAL_ERROR after a host read error. While the drive is in an
// error state a read not yet done reports that error state instead.
int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block);
int32_t DVDGetFileInfoStatus(const DVDFileInfo* fileInfo);
uint32_t DVDGetTransferredSize(const DVDCommandBlock* block);

// The drive's state: a set error state (-1, 4, 6 or 11), else busy while
// reads are queued or served, else DVD_STATE_END.
int32_t DVDGetDriveStatus();

// Cancels every queued read (state DVD_STATE_CANCELED, callbacks get
// DVD_RESULT_CANCELED) and waits for the one being served. Returns 0.
int32_t DVDCancelAll();

// ---- Host additions -----------------------------------------------------------
// Chooses the disc folder (tests; the game passes --disc), clears the caches.
void DVDSetRoot(const char* folder);
// Puts the drive into an error state (DVD_STATE_FATAL_ERROR, _NO_DISK,
// _WRONG_DISK, _RETRY) or back to normal (DVD_STATE_END). While an error is
// set no read is served; queued reads wait. False for any other value.
bool DVDSetDriveStatus(int32_t state);
