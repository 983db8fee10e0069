/*
 * Finds the bytes behind a path and decides in what form the caller reads them. Open, OpenToMemory
 * and FileLength first run the path through DecodePath, which substitutes the entries of
 * shortcuts. Open and OpenToMemory then ask the preload cache before they take lock, and search
 * archives and disc only while they hold it. CopyToMemory reads its source once and leaves it
 * open, so Open closes it afterwards.
 */
#include "Library/File/FileSystem.h"

#include "Library/Debug/Debug.h"
#include "Library/File/BufferedFile.h"
#include "Library/File/DataFile.h"
#include "Library/File/DataFileSystem.h"
#include "Library/File/FileBuffer.h"
#include "Library/File/MemFile.h"
#include "Library/File/PathDatabase.h"
#include "Library/File/wii/StdFile.h"
#include "Library/Platform/Platform.h"

#include <cstring>

const char* const FileSystem::PATH_DELIMITER = "/";
const char* const FileSystem::WRONG_PATH_DELIMITER = "\\";

namespace {

char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool HasAny(const char* mode, const char* letters) { return std::strpbrk(mode, letters) != nullptr; }

// Pushes the allocation group and heap hint of memory copies for a scope.
class MemoryCopyScope
{
public:
    MemoryCopyScope()
    {
        BeginAllocGroup(ALLOCGROUP_MEMORY_MAPPED_FILES);
        PushHint(HEAPHINT_MEM1_TEMP);
    }
    ~MemoryCopyScope()
    {
        PopHint();
        EndAllocGroup();
    }
    MemoryCopyScope(const MemoryCopyScope&) = delete;
    MemoryCopyScope& operator=(const MemoryCopyScope&) = delete;
};

} // namespace

FileSystem::FileSystem()
{
    shortcuts.reserve(10);
    PushHint(HEAPHINT_MEM1);
    BeginAllocGroup(ALLOCGROUP_SYSTEM);
    pathDB = new PathDatabase(2048, 2048);
    EndAllocGroup();
    PopHint();
}

FileSystem::~FileSystem() { delete pathDB; }

void FileSystem::Init() { DataFileSystem::Instance().Init(); }

void FileSystem::Exit()
{
    FreeVector(shortcuts);
    DataFileSystem::Instance().Exit();
}

// ---- Shortcuts -------------------------------------------------------------------------

void FileSystem::SetShortcut(const char* key, const char* value)
{
    Shortcut s;
    s.key = key;
    s.value = value;
    s.value.Replace("\\", "/");
    s.lowerCaseKey = key;
    s.lowerCaseKey.ToLower();
    s.keyLength = static_cast<unsigned>(s.key.Length());
    s.valueLength = static_cast<unsigned>(s.value.Length());
    // Duplicates are not looked for. DecodePath takes the first match, so an earlier entry with
    // the same key keeps winning until RemoveShortcut takes it out.
    shortcuts.push_back(s);
}

void FileSystem::RemoveShortcut(const char* key)
{
    for (auto it = shortcuts.begin(); it != shortcuts.end(); ++it)
    {
        if (it->key.Compare(key) == 0)
        {
            shortcuts.erase(it);
            return;
        }
    }
}

// Builds the result piece by piece. With "<CP>" set to "data/", the path "<cp>/a\b" becomes
// "data/a/b": the value goes in whole, the slash after it is dropped as a repeat, and the
// backslash turns into a slash. A null path succeeds with an empty result.
bool FileSystem::DecodePath(const char* path, char* out) const
{
    out[0] = 0;
    if (!path)
        return true;
    const size_t n = std::strlen(path);
    const size_t room = MAX_PATH_LENGTH - 1;
    size_t o = 0;
    bool overflow = false;
    // Adds a whole piece or nothing. The flag then ends the loop, so out never holds more than 511
    // characters before its terminator.
    auto put = [&](const char* text, size_t count) {
        if (o + count > room)
        {
            overflow = true;
            return;
        }
        std::memcpy(out + o, text, count);
        o += count;
    };
    for (size_t i = 0; i < n && !overflow; ++i)
    {
        const char c = path[i];
        if (c == '<')
        {
            // At least one character between the brackets.
            const char* close = i + 2 <= n ? std::strchr(path + i + 2, '>') : nullptr;
            // The search began two characters on, so "<>" alone is no token: its '<' is dropped
            // and its '>' copied like an ordinary character.
            if (!close)
                continue; // the '<' is dropped
            const size_t tokenLength = static_cast<size_t>(close - (path + i)) + 1;
            const Shortcut* match = nullptr;
            for (const Shortcut& s : shortcuts)
            {
                if (s.keyLength != tokenLength)
                    continue;
                const char* lower = s.lowerCaseKey.c_str();
                // Only the characters between the brackets are compared, and equal lengths keep k
                // inside both strings. For "<CP>" k covers 1 and 2, and reaching 3 means a match.
                size_t k = 1;
                while (k + 1 < tokenLength && ToLowerAscii(path[i + k]) == lower[k])
                    ++k;
                if (k + 1 == tokenLength)
                {
                    match = &s;
                    break;
                }
            }
            if (!match)
                continue; // the '<' is dropped, the rest copied as usual
            put(match->value.c_str(), match->valueLength);
            // Moves i onto the '>', and the loop's own step passes it. The value is not scanned
            // again, so a shortcut inside a value stays unexpanded.
            i += tokenLength - 1;
        }
        else if (c == '/' || c == '\\')
        {
            if (o == 0 || out[o - 1] != '/')
                put("/", 1);
        }
        else
        {
            put(&c, 1);
        }
    }
    if (overflow)
    {
        Error("FileSystem: path too long (more than %u characters expanded): %s\n", MAX_PATH_LENGTH - 1, path);
        out[0] = 0;
        return false;
    }
    out[o] = 0;
    return true;
}

String FileSystem::DecodePath(const char* path) const
{
    char buffer[MAX_PATH_LENGTH];
    DecodePath(path, buffer);
    return String(buffer);
}

void FileSystem::FixPathDelimiters(String& path)
{
    path.Replace("\\", "/");
    path.Replace("//", "/");
}

// ---- Opening ---------------------------------------------------------------------------

File* FileSystem::CopyToMemory(File* file, const char* name)
{
    const unsigned length = file->Length();
    // An alignment of 0 counts as 1, which keeps the division below defined. For 100 bytes and a
    // unit of 32, 128 bytes are requested; MemFile::CreateAligned makes room by the same rounding,
    // so the two must change together.
    const unsigned unit = file->GetAlignment() ? file->GetAlignment() : 1;
    MemFile* copy;
    {
        MemoryCopyScope scope;
        copy = MemFile::CreateAligned(file);
    }
    // One read of whole units, which on the disc takes the direct path.
    const unsigned rounded = (length + unit - 1) / unit * unit;
    const unsigned got = file->Read(copy->GetData(), rounded);
    // A source may report the whole rounded request, so only a count below the true length is
    // short. The copy is still returned at full length, with zeros in the missing tail instead of
    // leftover heap bytes.
    if (got < length)
    {
        Error("FileSystem: %s: short read while copying the file into memory (%u of %u bytes)\n", name, got,
              length);
        std::memset(copy->GetData() + got, 0, length - got);
    }
    return copy;
}

File* FileSystem::Open(const char* path, const char* mode, OPENMODE openMode)
{
    if (!path || !mode)
        return nullptr;
    // A 'w' or 'a' anywhere in the mode makes a disc file go out as it is: a memory copy would
    // take the writes and never pass them on to the disc.
    const bool writeFile = HasAny(mode, "wa");
    char expanded[MAX_PATH_LENGTH];
    if (!DecodePath(path, expanded))
        return nullptr;

    // The preload cache has its own locks.
    if (openMode != OPEN_NO_FILEBUFFER && !std::strchr(mode, 'c'))
    {
        if (FileBufferFile* cached = FileBuffer::Instance().GetFile(expanded))
        {
            if (openMode == OPEN_DIRECT)
                return cached;
            // Stored entries go out as they are, since their bytes already lie in memory. A small
            // compressed one is inflated once into a copy, and closing the view gives its cache
            // space back early.
            if (cached->Length() <= MEMORY_COPY_LIMIT && cached->IsCompressed())
            {
                File* copy = CopyToMemory(cached, expanded);
                Close(cached);
                return copy;
            }
            return cached;
        }
    }

    // The Close calls below take this lock again on the same thread, so CriticalSection has to let
    // its owner re-enter.
    ScopedLock<CriticalSection> guard(lock);
    if (openMode != OPEN_NO_DATAFILE)
    {
        if (DataFile* entry = DataFileSystem::Instance().OpenFromDataFile(expanded, mode))
        {
            if (openMode == OPEN_DIRECT)
                return entry;
            // An entry of an archive in memory read as stored is as cheap as a copy.
            if (entry->Length() <= MEMORY_COPY_LIMIT && (entry->IsInflated() || !entry->IsInMemory()))
            {
                File* copy = CopyToMemory(entry, expanded);
                Close(entry);
                return copy;
            }
            return entry;
        }
    }

    StdFile* disc = new StdFile;
    if (!disc->Open(expanded, mode))
    {
        delete disc;
        return nullptr;
    }
    if (writeFile || openMode == OPEN_DIRECT)
        return disc;
    // The limit is inclusive: a file of 262144 bytes is copied, one of 262145 gets the buffer.
    if (disc->Length() <= MEMORY_COPY_LIMIT)
    {
        File* copy = CopyToMemory(disc, expanded);
        Close(disc);
        return copy;
    }
    MemoryCopyScope scope;
    return new BufferedFile(disc, BUFFERED_FILE_SIZE, disc->GetAlignment());
}

// The file is deleted whatever its own Close returns, so the pointer is dead afterwards even when
// the result is false.
bool FileSystem::Close(File* file)
{
    if (!file)
        return false;
    ScopedLock<CriticalSection> guard(lock);
    const bool closed = file->Close();
    delete file;
    return closed;
}

unsigned FileSystem::OpenToMemory(const char* path, void* buffer, unsigned length)
{
    char expanded[MAX_PATH_LENGTH];
    if (!path || !DecodePath(path, expanded))
        return 0;
    if (FileBufferFile* cached = FileBuffer::Instance().GetFile(expanded))
    {
        const unsigned count = cached->Read(buffer, length);
        Close(cached); // frees its cache space
        // The interval just given back may be what the next queued file was waiting for.
        FileBuffer::Instance().Update();
        return count;
    }

    ScopedLock<CriticalSection> guard(lock);
    // A count of 0 is taken as not found and sends the search on to the disc.
    if (const unsigned count = DataFileSystem::Instance().OpenToMemory(expanded, buffer, length))
        return count;
    StdFile disc;
    if (!disc.Open(expanded, "rb"))
    {
        Error("FileSystem::OpenToMemory couldn't find file %s", path);
        return 0;
    }
    unsigned count = disc.Read(buffer, length);
    // The disc reports whole requests; the file's length says what is real.
    if (count > disc.Length())
        count = disc.Length();
    disc.Close();
    return count;
}

bool FileSystem::FileExists(const char* path, bool decodePath)
{
    if (!path)
        return false;
    char expanded[MAX_PATH_LENGTH];
    if (decodePath)
    {
        if (!DecodePath(path, expanded))
            return false;
        path = expanded;
    }
    ScopedLock<CriticalSection> guard(lock);
    return DataFileSystem::Instance().FileExists(path) || StdFile::Exists(path);
}

unsigned FileSystem::FileLength(const char* path, bool uncompressed)
{
    char expanded[MAX_PATH_LENGTH];
    if (!path || !DecodePath(path, expanded))
        return 0;
    ScopedLock<CriticalSection> guard(lock);
    if (const unsigned length = DataFileSystem::Instance().FileLength(expanded, uncompressed))
        return length;
    StdFile disc;
    if (!disc.Open(expanded, "rb"))
    {
        Warning("FileSystem::FileLength: File not found: %s\n", path);
        return 0;
    }
    const unsigned length = disc.Length();
    disc.Close();
    return length;
}
