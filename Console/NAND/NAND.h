#pragma once
// Stand-in for the console's internal-flash library. Flash is a folder of the
// host (the game's --flash option, or NANDSetRoot): flash path "/a/b" is the
// host file <folder>/a/b. Names are case-sensitive, '/' separates, a path
// without a leading '/' is taken from the current directory, and "." and
// ".." components, '\' and paths of NAND_MAX_PATH characters or more are
// refused (NAND_RESULT_INVALID); nothing outside the folder can be reached,
// also not through a symbolic link (NAND_RESULT_ACCESS).
//
// The game's home directory is NAND_HOME_DIR; it is created when the folder
// is chosen and is the current directory at start.
//
// A file opened for writing is written to a private copy of the old file, so
// bytes past a shorter new write stay; NANDClose makes the copy durable and
// replaces the old file with it in one rename, then syncs the folder. A handle
// that is never closed (a crash, or a NANDFileInfo destroyed while open)
// leaves the old file as it was. A write that fails (no space, I/O error)
// marks the handle failed: later writes return the same result, and its close
// discards the copy and returns that result, so the old file stays byte for
// byte. A close that cannot make the copy durable does the same.
//
// NANDCreate makes the file visible to the library at once but puts nothing
// in its place on the host: the first close of a handle written to it renames
// its private copy into place. A run cut short before that leaves the file
// absent, never empty. A limit the host puts on file size (SIGXFSZ, EFBIG)
// counts as a full flash.
//
// Permissions and attributes given to NANDCreate are accepted and not kept.

#include <cstdint>

// Results. Corrupt, exists, missing and unknown keep the numbers the game
// tests; the others are this stand-in's own.
constexpr int32_t NAND_RESULT_OK = 0;
constexpr int32_t NAND_RESULT_ACCESS = -1;    // access denied (mode, or outside the flash folder)
constexpr int32_t NAND_RESULT_INVALID = -2;   // bad argument or path
constexpr int32_t NAND_RESULT_NOSPACE = -3;   // no space left
constexpr int32_t NAND_RESULT_CORRUPT = -4;   // flash memory damaged
constexpr int32_t NAND_RESULT_EXISTS = -6;    // the file exists already
constexpr int32_t NAND_RESULT_NOEXISTS = -12; // no such file or directory
constexpr int32_t NAND_RESULT_UNKNOWN = -64;  // unknown flash error

constexpr uint8_t NAND_ACCESS_READ = 1;
constexpr uint8_t NAND_ACCESS_WRITE = 2;
constexpr uint8_t NAND_ACCESS_RW = 3;

constexpr int32_t NAND_SEEK_SET = 0;
constexpr int32_t NAND_SEEK_CUR = 1;
constexpr int32_t NAND_SEEK_END = 2;

constexpr uint8_t NAND_PERM_OTHER_READ = 0x01;
constexpr uint8_t NAND_PERM_OTHER_WRITE = 0x02;
constexpr uint8_t NAND_PERM_GROUP_READ = 0x04;
constexpr uint8_t NAND_PERM_GROUP_WRITE = 0x08;
constexpr uint8_t NAND_PERM_OWNER_READ = 0x10;
constexpr uint8_t NAND_PERM_OWNER_WRITE = 0x20;

constexpr int NAND_MAX_PATH = 64; // buffer size for paths, terminator included
constexpr uint32_t NAND_BLOCK_SIZE = 16384;
constexpr const char* NAND_HOME_DIR = "/title/00010000/5a415645/data";

// NANDCheck answer bits.
constexpr uint32_t NAND_CHECK_HOME_NO_SPACE = 0x1;
constexpr uint32_t NAND_CHECK_HOME_NO_INODES = 0x2;
constexpr uint32_t NAND_CHECK_SYS_NO_SPACE = 0x4;
constexpr uint32_t NAND_CHECK_SYS_NO_INODES = 0x8;

struct NANDFileImpl; // owned by the stand-in

struct NANDFileInfo
{
    NANDFileImpl* impl = nullptr; // null while closed

    NANDFileInfo() = default;
    NANDFileInfo(const NANDFileInfo&) = delete;
    NANDFileInfo& operator=(const NANDFileInfo&) = delete;
    // A handle destroyed while open is dropped without replacing the old file.
    ~NANDFileInfo();
};

struct NANDCommandBlock
{
    void* userData = nullptr;
};
using NANDAsyncCallback = void (*)(int32_t result, NANDCommandBlock* block);

void NANDSetUserData(NANDCommandBlock* block, void* data);
void* NANDGetUserData(const NANDCommandBlock* block);

// Takes the flash folder from the host options unless NANDSetRoot chose one,
// creates the home directory, makes it current and removes the private
// copies that an interrupted run left behind. A folder that cannot be created
// or written is named on stderr and its result returned.
int32_t NANDInit();

// The file must exist (NANDCreate makes it): NAND_RESULT_NOEXISTS otherwise.
int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access);
// The handle is closed whatever the result.
int32_t NANDClose(NANDFileInfo* info);
// Byte count or a negative result. Reading needs NAND_ACCESS_READ, writing
// NAND_ACCESS_WRITE (else NAND_RESULT_ACCESS). A write writes all its bytes or
// fails.
int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length);
int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length);
// Queues the write on the flash worker thread and returns NAND_RESULT_OK; the
// callback then runs on that thread with the byte count or a negative result.
// The buffer must stay valid until then. Later calls on the same handle wait
// for its queued writes.
int32_t NANDWriteAsync(NANDFileInfo* info, const void* buffer, uint32_t length, NANDAsyncCallback callback,
                       NANDCommandBlock* block);
// The new position, or NAND_RESULT_INVALID for a position outside 0..length.
int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence);
int32_t NANDTell(NANDFileInfo* info, uint32_t* position);
int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length);

int32_t NANDCreate(const char* path, uint8_t permissions, uint8_t attributes);
// Deletes a file, or a directory with its contents. The root, the home
// directory and the directories above it cannot be deleted (NAND_RESULT_ACCESS).
int32_t NANDDelete(const char* path);
int32_t NANDChangeDir(const char* path);
int32_t NANDGetCurrentDir(char path[NAND_MAX_PATH]);
int32_t NANDGetHomeDir(char path[NAND_MAX_PATH]);
// Whether `blocks` more blocks of NAND_BLOCK_SIZE and `inodes` more files
// fit: `answer` gets the NAND_CHECK_* bits of what does not (0: all fits).
int32_t NANDCheck(uint32_t blocks, uint32_t inodes, uint32_t* answer);

// ---- Save banner ----------------------------------------------------------------
// The banner file's record, 61600 bytes; a banner with n icons is written as
// its first NANDBannerSize(n) bytes. Stored big-endian as bytes: the record is
// the file image, so it is filled through the functions below, never cast.
constexpr uint32_t NAND_BANNER_SIGNATURE = 0x42414E52; // "BANR"
constexpr uint32_t NAND_BANNER_HEADER_SIZE = 0x20;
constexpr int NAND_BANNER_COMMENT_CHARS = 32;         // per line, 16-bit characters
constexpr uint32_t NAND_BANNER_TEXTURE_SIZE = 0x6000; // the banner picture
constexpr uint32_t NAND_BANNER_ICON_SIZE = 0x1200;    // one icon picture
constexpr int NAND_BANNER_ICON_MAX = 8;

struct NANDBanner
{
    uint8_t signature[4];
    uint8_t flag[4];
    uint8_t iconSpeed[2]; // 2 bits per icon, icon i in bits 2i and 2i + 1
    uint8_t reserved[22];
    uint8_t comment[2][NAND_BANNER_COMMENT_CHARS][2]; // title line, subtitle line
    uint8_t bannerTexture[NAND_BANNER_TEXTURE_SIZE];
    uint8_t iconTexture[NAND_BANNER_ICON_MAX][NAND_BANNER_ICON_SIZE];
};
static_assert(sizeof(NANDBanner) == 61600, "banner record size");

constexpr uint32_t NANDBannerSize(int icons)
{
    return NAND_BANNER_HEADER_SIZE + 2 * NAND_BANNER_COMMENT_CHARS * 2 + NAND_BANNER_TEXTURE_SIZE +
           NAND_BANNER_ICON_SIZE * static_cast<uint32_t>(icons);
}
static_assert(NANDBannerSize(0) == 24736 && NANDBannerSize(8) == 61600, "banner sizes");

// Clears the record, writes the signature and the flag and copies at most
// NAND_BANNER_COMMENT_CHARS characters of each text (up to a 0; null: empty).
void NANDInitBanner(NANDBanner* banner, uint32_t flag, const char16_t* title, const char16_t* comment);
void NANDBannerSetIconSpeed(NANDBanner* banner, int icon, uint32_t speed); // speed 0..3
uint32_t NANDBannerGetIconSpeed(const NANDBanner* banner, int icon);
uint32_t NANDBannerGetSignature(const NANDBanner* banner);
uint32_t NANDBannerGetFlag(const NANDBanner* banner);
char16_t NANDBannerGetCommentChar(const NANDBanner* banner, int line, int index);

// ---- Host additions: test hooks -------------------------------------------------
// Chooses the flash folder (tests; the game passes --flash) and starts afresh:
// home directory created and current, no injected results, no space limits.
void NANDSetRoot(const char* folder);

enum class NANDCall
{
    Open,
    Close,
    Read,
    Write,
    WriteAsync,     // the start of a background write
    WriteAsyncDone, // the result a background write delivers to its callback
    Seek,
    Tell,
    GetLength,
    Create,
    Delete,
    ChangeDir,
    GetCurrentDir,
    GetHomeDir,
    Check,
    Count,
};
// The next `count` calls of `call` return `result` and do nothing else (an
// injected WriteAsyncDone skips the write and hands `result` to the callback),
// except that a failed write still marks its handle failed and a close still
// closes, without replacing the old file.
void NANDInjectResult(NANDCall call, int32_t result, int count);

// Host calls beneath the library that a test can make fail.
enum class NANDHostCall
{
    Create, // making a file: NANDCreate, the private copy, the start-up probe
    Write,  // one write, also while copying the old file at open
    Sync,   // making a closed file durable before the rename
    Count,
};
// The next `count` host calls of `call` fail with the errno `error` (ENOSPC,
// EFBIG, EIO, EACCES, ...), which the library then maps as it would a real one.
void NANDInjectHostError(NANDHostCall call, int error, int count);
// Clears both kinds of injection and the space limits.
void NANDClearInjectedResults();
// Space left to the game for NANDCheck; the default has no limit beyond the
// host's free space.
void NANDSetFreeSpace(uint32_t blocks, uint32_t inodes);
