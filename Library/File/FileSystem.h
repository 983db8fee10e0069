#pragma once
// The one front through which the game opens files for reading: expands the
// path shortcuts, then looks in the preload cache, the open game data archives
// and the disc, in that order, and hands back a file chosen so that reads are
// cheap (small files copied into memory, large disc files behind a 64 KB
// buffer). Files it returns go back through Close, which also deletes them.

#include "Library/Base/Singleton.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/String.h"

#include <vector>

class File;
class PathDatabase;

class FileSystem : public Singleton<FileSystem>
{
public:
    enum OPENMODE
    {
        OPEN_STANDARD = 0,      // cache, archives, disc; small files copied, large disc files buffered
        OPEN_DIRECT = 1,        // as found, never copied or wrapped
        OPEN_NO_DATAFILE = 2,   // the archives are not searched
        OPEN_NO_FILEBUFFER = 3, // the preload cache is not searched
    };

    struct Shortcut
    {
        String key;          // as registered, brackets included, e.g. "<CP>"
        String value;        // with every backslash turned into a slash
        String lowerCaseKey;
        unsigned keyLength = 0;
        unsigned valueLength = 0;
    };

    static const char* const PATH_DELIMITER;
    static const char* const WRONG_PATH_DELIMITER;
    // Files of at most this length are copied into memory.
    static constexpr unsigned MEMORY_COPY_LIMIT = 0x40000;
    static constexpr unsigned BUFFERED_FILE_SIZE = 65536;
    // Room for an expanded path, terminator included; longer paths are refused.
    static constexpr unsigned MAX_PATH_LENGTH = 512;

    FileSystem();
    ~FileSystem() override;

    void Init();
    void Exit();

    // Null if not found (or the path is too long once expanded).
    File* Open(const char* path, const char* mode, OPENMODE openMode = OPEN_STANDARD);
    File* OpenRead(const char* path, OPENMODE openMode = OPEN_STANDARD) { return Open(path, "rb", openMode); }
    File* OpenReadAscii(const char* path, OPENMODE openMode = OPEN_STANDARD) { return Open(path, "r", openMode); }
    // Closes and deletes a file this file system returned.
    bool Close(File* file);
    // Reads up to `length` bytes of the file into `buffer`; 0 if not found.
    unsigned OpenToMemory(const char* path, void* buffer, unsigned length);
    bool FileExists(const char* path, bool decodePath);
    unsigned FileLength(const char* path, bool uncompressed);

    void SetShortcut(const char* key, const char* value);
    void RemoveShortcut(const char* key);
    // Expands the shortcuts into `out` (MAX_PATH_LENGTH bytes). False, with a
    // report and an empty `out`, when the result would not fit.
    bool DecodePath(const char* path, char* out) const;
    String DecodePath(const char* path) const;
    static void FixPathDelimiters(String& path);

    PathDatabase* pathDB = nullptr;

    const std::vector<Shortcut>& GetShortcuts() const { return shortcuts; }
    CriticalSection& GetLock() { return lock; }

private:
    // A copy of `file` in memory (the caller closes the original).
    static File* CopyToMemory(File* file, const char* name);

    std::vector<Shortcut> shortcuts;
    CriticalSection lock;
};
