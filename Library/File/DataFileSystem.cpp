/*
 * Keeps the open archives in a packed array of slots and opens single entries out of them. Both
 * Open overloads end in Register, which has ReadHeader load and check the tables and then, by
 * mode, leaves the data on the disc, reads it whole or starts a background read. Lookups go
 * through Find, which searches each archive's hash-sorted table and compares the path on a hash
 * match; OpenFromDataFile then wraps the entry in a DataFile over the disc file or over the loaded
 * data. Opening and closing change the slots under the file system's lock, and ReleaseSlot gives
 * back what a slot holds.
 */
#include "Library/File/DataFileSystem.h"

#include "Library/Debug/Debug.h"
#include "Library/File/AlignedBuffer.h"
#include "Library/File/ArchiveFormat.h"
#include "Library/File/DataFile.h"
#include "Library/File/FileSystem.h"
#include "Library/File/Filename.h"
#include "Library/File/IAsyncFile.h"
#include "Library/File/MemFile.h"
#include "Library/Memory/DefragHeap.h"
#include "Library/Memory/MemoryUtil.h"
#include "Library/Memory/MovableMemory.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Threads/Thread.h"

#include <cstring>
#include <utility>

using namespace ArchiveFormat;

// The data area of an archive in streaming memory: a block of resource heap
// 0 that the heap never moves.
class DataFileMemory : public MovableMemory
{
public:
    // The flag is set before the heap gets the block, since AllocDataFileBuffer keeps the plain
    // address after unlocking.
    explicit DataFileMemory(unsigned length) : MovableMemory(length) { isMovable = false; }
};

namespace {

// Folds A to Z only, whatever the locale; other bytes pass unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Stops at the first difference or at a shared terminator: "Ab" and "aB" give 0, "ab" against
// "abc" gives a negative value.
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const char ca = LowerAscii(*a);
        const char cb = LowerAscii(*b);
        if (ca != cb || !ca)
            return static_cast<unsigned char>(ca) - static_cast<unsigned char>(cb);
    }
}

} // namespace

// ---- FileHeader ----------------------------------------------------------------------------

unsigned DataFileSystem::FileHeader::Hash() const { return ReadU32(record + ENTRY_HASH); }
unsigned DataFileSystem::FileHeader::PathDBOffset() const { return ReadU32(record + ENTRY_PATH_OFFSET); }
// Counted from the start of the data area, not of the file: a disc read has to add dataStart, a
// memory read dataFileBuffer.
unsigned DataFileSystem::FileHeader::DataOffset() const { return ReadU32(record + ENTRY_DATA_OFFSET); }
unsigned DataFileSystem::FileHeader::DataLength() const { return ReadU32(record + ENTRY_DATA_LENGTH); }
unsigned DataFileSystem::FileHeader::UncompressedLength() const
{
    return ReadU32(record + ENTRY_UNCOMPRESSED_LENGTH);
}
unsigned DataFileSystem::FileHeader::Flags() const { return ReadU32(record + ENTRY_FLAGS); }
const char* DataFileSystem::FileHeader::Name() const { return reinterpret_cast<const char*>(record + ENTRY_NAME); }

// Settles whether an entry with the right hash really is the path asked for, since two paths can
// share a hash. The path is split after its last separator: "Data/UI/a.txt" has the name "a.txt"
// and a directory of 8 characters, so the path table must hold "Data/UI/" with its closing
// separator.
bool DataFileSystem::FileHeader::FilenameEquals(const char* path, const FileHeader* entry, const char* pathTable)
{
    unsigned directoryLength = 0;
    const char* name = GetFilenameOnly(path, directoryLength);
    if (CompareNoCase(entry->Name(), name) != 0)
        return false;
    const char* directory = pathTable + entry->PathDBOffset();
    // Equal lengths rule out a match on a mere prefix and keep the loop below inside both strings.
    if (std::strlen(directory) != directoryLength)
        return false;
    for (unsigned i = 0; i < directoryLength; ++i)
    {
        const char a = path[i];
        const char b = directory[i];
        if (IsSeparator(a) && IsSeparator(b))
            continue;
        if (LowerAscii(a) != LowerAscii(b))
            return false;
    }
    return true;
}

// ---- Slots ---------------------------------------------------------------------------------

bool DataFileSystem::DataFileInfo::AllocDataFileBuffer(unsigned size)
{
    // Whole 32-byte units: the disc transfers nothing smaller.
    const size_t rounded = MemoryUtil::RoundUp(size, 32u);
    // Two owners are possible: dataFileMemoryBlock for the ordinary heaps, dataFileMemory for the
    // streaming heap. dataFileBuffer is only the aligned address to read into, and
    // FreeDataFileBuffer releases whichever owner is set.
    switch (memoryHint)
    {
    case MH_DEFAULT: dataFileMemoryBlock = AlignedBuffer::AllocateRaw(rounded, 32, false, dataFileBuffer); break;
    case MH_MEM1:
    case MH_MEM2:
        // The hint must be popped right after this one allocation, or later allocations would be
        // steered by it too.
        PushHint(memoryHint == MH_MEM1 ? HEAPHINT_MEM1 : HEAPHINT_MEM2);
        dataFileMemoryBlock = AlignedBuffer::AllocateRaw(rounded, 32, false, dataFileBuffer);
        PopHint();
        break;
    case MH_STREAMING:
    {
        DefragHeap* heap = ResourceManager::Instance().GetHeap(0);
        dataFileMemory = new DataFileMemory(static_cast<unsigned>(rounded));
        if (!heap || !heap->Alloc(dataFileMemory))
        {
            Error("DataFileSystem: no room in resource heap 0 for %u bytes\n", static_cast<unsigned>(rounded));
            delete dataFileMemory;
            dataFileMemory = nullptr;
            dataFileBuffer = nullptr;
            return false;
        }
        // Never moved, so the address holds without keeping the block pinned
        // (a pin taken here could not be let go on another thread).
        dataFileBuffer = dataFileMemory->Lock();
        dataFileMemory->Unlock();
        break;
    }
    default:
        dataFileBuffer = nullptr;
        return false;
    }
    return dataFileBuffer != nullptr;
}

// At most one of the two owners is set, and deleting the null one does nothing. Clearing the
// pointers lets this be called again without a second release.
void DataFileSystem::DataFileInfo::FreeDataFileBuffer()
{
    delete[] dataFileMemoryBlock;
    dataFileMemoryBlock = nullptr;
    delete dataFileMemory; // back to its heap
    dataFileMemory = nullptr;
    dataFileBuffer = nullptr;
}

void DataFileSystem::ReleaseSlot(DataFileInfo& info)
{
    // The background read may still be writing into the data buffer, so it has to be ended before
    // the buffer is freed. Callers that never got a read started must clear asyncDataFile first.
    if (info.asyncDataFile)
        info.asyncDataFile->EndRead();
    delete[] info.headerMemory;
    info.FreeDataFileBuffer();
    if (info.dataFile)
        FileSystem::Instance().Close(info.dataFile);
    // Back to the defaults, so that no pointer to freed memory stays behind when the slot is used
    // again.
    info = DataFileInfo();
}

DataFileSystem::~DataFileSystem()
{
    // At program exit only memory is released: the disc may already be gone,
    // so files still open are left to the end of the process.
    for (unsigned i = 0; i < numDataFiles; ++i)
    {
        delete[] dataFiles[i].headerMemory;
        // The buffer of an archive with a background read is kept, because the read is not ended
        // here and could still write to it.
        if (!dataFiles[i].asyncDataFile)
            dataFiles[i].FreeDataFileBuffer();
    }
}

bool DataFileSystem::Exit()
{
    while (numDataFiles > 0)
    {
        // A copy, because closing resets the slot that holds the name. Close finds at least this
        // slot, so the count drops by one each round and the loop ends.
        const String name(dataFiles[numDataFiles - 1].filename);
        Close(name.c_str());
    }
    return true;
}

// ---- Opening and closing ---------------------------------------------------------------------

bool DataFileSystem::ReadHeader(DataFileInfo& info, File* file, const char* name)
{
    // The header is read on its own first, since the sizes of the tables are known only from it.
    // The file then stands at the path table, where the second read goes on.
    alignas(32) unsigned char header[HEADER_SIZE];
    const unsigned fileLength = file->Length();
    if (fileLength < HEADER_SIZE || file->Read(header, HEADER_SIZE) < HEADER_SIZE ||
        ReadU32(header + HEADER_MAGIC) != MAGIC)
        return false;
    const unsigned count = ReadU32(header + HEADER_ENTRY_COUNT);
    const unsigned tableSize = ReadU32(header + HEADER_ENTRY_TABLE_SIZE);
    const unsigned stride = ReadU32(header + HEADER_ENTRY_STRIDE);
    const unsigned pathSize = ReadU32(header + HEADER_PATH_TABLE_SIZE);
    // Summed in 64 bits: in 32 bits a path table of 0xFFFFFFF0 bytes and an entry table of 0x20
    // would wrap round to 0x10 and pass the check. Once it has passed, the 32-bit sums of the same
    // sizes further down cannot overflow.
    const unsigned long long tablesEnd = 0ull + HEADER_SIZE + pathSize + tableSize;
    if (tablesEnd > fileLength)
    {
        Error("DataFileSystem: %s: tables of %u and %u bytes pass the end of the file\n", name, pathSize, tableSize);
        return false;
    }
    // The stride comes from the file and may be larger than the minimum, so code must step by it
    // and not by a fixed record size. An empty archive may have any stride.
    if (count > 0 && (stride < ENTRY_MIN_STRIDE || 1ull * count * stride > tableSize))
    {
        Error("DataFileSystem: %s: %u entries of %u bytes do not fit the entry table\n", name, count, stride);
        return false;
    }

    // Header and tables in one block, the tables read with one read of whole units.
    const unsigned tables = pathSize + tableSize;
    info.headerMemory = AlignedBuffer::AllocateRaw(HEADER_SIZE + MemoryUtil::RoundUp(tables, 32u), 32, false, info.headerMemoryBuffer);
    std::memcpy(info.headerMemoryBuffer, header, HEADER_SIZE);
    // Only the table bytes themselves must arrive: tables of 100 bytes ask for 128, and 100 are
    // enough. On failure the block stays in the slot, and Register frees it through ReleaseSlot.
    if (tables > 0 && file->Read(info.headerMemoryBuffer + HEADER_SIZE, MemoryUtil::RoundUp(tables, 32u)) < tables)
        return false;
    info.header = info.headerMemoryBuffer;
    info.pathDB = reinterpret_cast<const char*>(info.headerMemoryBuffer + HEADER_SIZE);
    // The file's order is header, path table, entry table, data. These pointers all lead into the
    // one block, so they live exactly as long as headerMemory.
    info.files = info.headerMemoryBuffer + HEADER_SIZE + pathSize;
    info.entryCount = count;
    info.entryStride = stride;
    info.pathTableSize = pathSize;
    info.dataStart = static_cast<unsigned>(tablesEnd);
    info.dataLength = fileLength - info.dataStart;

    // Every entry is checked once here, so that lookups can use its strings, offsets and order
    // without testing them again. Equal hashes may stand side by side: 5, 5, 9 passes, while 5, 9,
    // 7 is refused at entry 2.
    unsigned previousHash = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        const FileHeader entry = info.Entry(i);
        const unsigned pathOffset = entry.PathDBOffset();
        const char* problem = nullptr;
        if (pathOffset >= pathSize || !std::memchr(info.pathDB + pathOffset, 0, pathSize - pathOffset))
            problem = "directory name outside the path table";
        else if (!std::memchr(entry.Name(), 0, stride - ENTRY_NAME))
            problem = "name without its terminator";
        else if (1ull * entry.DataOffset() + entry.DataLength() > info.dataLength)
            problem = "data outside the data area";
        else if (!entry.IsCompressed() && entry.DataLength() != entry.UncompressedLength())
            problem = "stored entry with two lengths";
        else if (i > 0 && entry.Hash() < previousHash)
            problem = "entry table not sorted by hash";
        if (problem)
        {
            Error("DataFileSystem: %s: entry %u: %s\n", name, i, problem);
            return false;
        }
        previousHash = entry.Hash();
    }
    return true;
}

bool DataFileSystem::Open(const char* name, OpenMode mode, MemoryHint hint)
{
    if (!name)
        return false;
    // Opening and closing change the slots that lookups on the loader thread read.
    ScopedLock<CriticalSection> guard(FileSystem::Instance().GetLock());
    // Tested before the file is opened, so there is nothing to close on this way out.
    if (numDataFiles >= MAX_DATA_FILES)
    {
        Error("DataFileSystem: cannot open %s: all %u archive slots are in use\n", name, MAX_DATA_FILES);
        return false;
    }
    File* file = FileSystem::Instance().OpenRead(name, FileSystem::OPEN_DIRECT);
    if (!file)
        return false;
    return Register(file, name, mode, hint);
}

// Takes over the file: whenever this fails, the file is closed here or in Register, and the caller
// must not use it again.
bool DataFileSystem::Open(File* file, const char* name, OpenMode mode, MemoryHint hint)
{
    if (!file || !name)
    {
        FileSystem::Instance().Close(file);
        return false;
    }
    ScopedLock<CriticalSection> guard(FileSystem::Instance().GetLock());
    if (numDataFiles >= MAX_DATA_FILES)
    {
        Error("DataFileSystem: cannot open %s: all %u archive slots are in use\n", name, MAX_DATA_FILES);
        FileSystem::Instance().Close(file);
        return false;
    }
    return Register(file, name, mode, hint);
}

bool DataFileSystem::Register(File* file, const char* name, OpenMode mode, MemoryHint hint)
{
    // The slot just past the used ones is filled, and numDataFiles is raised only on success.
    // Until then lookups do not see it, and each failure below empties it again with ReleaseSlot.
    DataFileInfo& info = dataFiles[numDataFiles];
    info.filename = name;
    info.openMode = mode;
    info.memoryHint = hint;
    if (!ReadHeader(info, file, name))
    {
        Error("Error while reading datafile header: %s\n", name);
        // The slot does not hold the file yet, so ReleaseSlot would not close it.
        FileSystem::Instance().Close(file);
        ReleaseSlot(info);
        return false;
    }

    // Only the tables are in memory in this mode; the file stays open in the slot and entries are
    // read from it on demand.
    if (mode == OM_LEAVE)
    {
        info.dataFile = file;
        ++numDataFiles;
        return true;
    }

    if (mode == OM_ASYNC)
    {
        info.asyncDataFile = dynamic_cast<IAsyncFile*>(file);
        if (!info.asyncDataFile)
        {
            Warning("File '%s' doesn't support async reading -> reading file sync\n", name);
            // The mode has to change along with the missing interface, because the code below and
            // OpenFromDataFile choose by openMode whether there is a background read to start or
            // wait for.
            info.openMode = OM_SYNC;
        }
    }
    if (!info.AllocDataFileBuffer(info.dataLength))
    {
        Error("DataFileSystem: no memory for the data of %s\n", name);
        FileSystem::Instance().Close(file);
        info.asyncDataFile = nullptr; // the file is gone and no read was started
        ReleaseSlot(info);
        return false;
    }
    // The tables were read in whole units and may have taken the file past dataStart: tables of
    // 100 bytes read as 128 leave it 28 bytes too far.
    file->Seek(info.dataStart, File::SEEK_FROM_START);
    // The buffer was rounded up in the same way, so the larger request fits.
    const unsigned request = MemoryUtil::RoundUp(info.dataLength, 32u);
    if (info.openMode == OM_SYNC)
    {
        const bool complete = file->Read(info.dataFileBuffer, request) >= info.dataLength;
        FileSystem::Instance().Close(file);
        if (!complete)
        {
            Error("Error while reading whole datafile: %s\n", name);
            ReleaseSlot(info);
            return false;
        }
    }
    else
    {
        // Stored before the read starts: from here on ReleaseSlot closes the file, also when
        // BeginRead fails.
        info.dataFile = file;
        if (!info.asyncDataFile->BeginRead(info.dataFileBuffer, request))
        {
            // No read is running, so ReleaseSlot must not try to end one.
            info.asyncDataFile = nullptr;
            Error("Error while starting async read of datafile: %s\n", name);
            ReleaseSlot(info);
            return false;
        }
    }
    ++numDataFiles;
    return true;
}

bool DataFileSystem::Close(const char* name)
{
    if (!name)
        return false;
    ScopedLock<CriticalSection> guard(FileSystem::Instance().GetLock());
    for (unsigned i = 0; i < numDataFiles; ++i)
    {
        if (dataFiles[i].filename.Compare(name) != 0)
            continue;
        ReleaseSlot(dataFiles[i]);
        // Keep the slots packed: the last archive moves into the freed slot.
        const unsigned last = numDataFiles - 1;
        // Closing A among A, B, C leaves C, B. The order in which Find searches changes with it,
        // and a slot number or reference kept from before may now mean another archive.
        if (i != last)
        {
            dataFiles[i] = std::move(dataFiles[last]);
            // The moved slot's blocks and file now belong to slot i; the old place must not keep
            // pointers to them.
            dataFiles[last] = DataFileInfo();
        }
        --numDataFiles;
        return true;
    }
    return false;
}

bool DataFileSystem::IsOpen(const char* name) const
{
    for (unsigned i = 0; i < numDataFiles; ++i)
        if (dataFiles[i].filename.Compare(name) == 0)
            return true;
    return false;
}

// ---- Lookup --------------------------------------------------------------------------------

const char* DataFileSystem::GetFilenameOnly(const char* path, unsigned& directoryLength)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p))
            name = p + 1;
    // The length includes the last separator: "a/b.c" gives 2 and "b.c". A path without a
    // separator gives 0 and is returned whole.
    directoryLength = static_cast<unsigned>(name - path);
    return name;
}

// Returns the first entry with the hash, not just one of them, because Find walks only forward
// from it. For 7 in 3, 7, 7, 9 the range shrinks from 0..4 to 0..2, 0..1 and 1..1, which gives
// index 1.
int DataFileSystem::BinarySearch(const unsigned char* table, unsigned stride, unsigned count, unsigned hash) const
{
    unsigned lo = 0;
    unsigned hi = count;
    while (lo < hi)
    {
        const unsigned mid = lo + (hi - lo) / 2;
        if (ReadU32(table + static_cast<size_t>(mid) * stride + ENTRY_HASH) < hash)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo equals count when every hash is smaller, so it is tested before the record is read.
    if (lo < count && ReadU32(table + static_cast<size_t>(lo) * stride + ENTRY_HASH) == hash)
        return static_cast<int>(lo);
    return -1;
}

int DataFileSystem::Find(const char* path, unsigned& archive) const
{
    if (numDataFiles == 0 || !path)
        return -1;
    const unsigned hash = Filename::CalcHash(path);
    // Archives in memory first, then those left on the disc.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (unsigned slot = 0; slot < numDataFiles; ++slot)
        {
            const DataFileInfo& info = dataFiles[slot];
            // Pass 0 skips archives left on the disc and pass 1 skips the others. An archive still
            // loading in the background counts as in memory. Within a pass the lower slot wins
            // when two archives hold the same path.
            if ((info.openMode == OM_LEAVE) != (pass == 1) || info.entryCount == 0)
                continue;
            const int first = BinarySearch(info.files, info.entryStride, info.entryCount, hash);
            if (first < 0)
                continue;
            // Different paths with the same hash stand next to each other, so the walk goes on
            // until the hash changes.
            for (unsigned i = static_cast<unsigned>(first); i < info.entryCount; ++i)
            {
                const FileHeader entry = info.Entry(i);
                if (entry.Hash() != hash)
                    break;
                if (FileHeader::FilenameEquals(path, &entry, info.pathDB))
                {
                    archive = slot;
                    return static_cast<int>(i);
                }
            }
        }
    }
    return -1;
}

bool DataFileSystem::FileExists(const char* path) const
{
    unsigned archive = 0;
    return Find(path, archive) != -1;
}

// Gives the inflated size or the size stored in the archive. A missing entry gives 0, just as an
// empty one does; FileExists tells them apart.
unsigned DataFileSystem::FileLength(const char* path, bool uncompressed) const
{
    unsigned archive = 0;
    const int index = Find(path, archive);
    if (index < 0)
        return 0;
    const FileHeader entry = dataFiles[archive].Entry(static_cast<unsigned>(index));
    return uncompressed ? entry.UncompressedLength() : entry.DataLength();
}

// Blocks the caller until the first `end` bytes of the data area are loaded. Register starts the
// read at dataStart, so the reader's byte count can be compared directly with offsets in that
// area.
bool DataFileSystem::WaitForEntry(DataFileInfo& info, unsigned end, const char* path)
{
    // The background read delivers the data area from its start; stop if it ends short.
    while (info.asyncDataFile->GetBytesRead() < end)
    {
        // The count is read again after IsFinished, since the last bytes may have arrived between
        // the loop's test and this one; that is success, not a short read.
        if (info.asyncDataFile->IsFinished() && info.asyncDataFile->GetBytesRead() < end)
        {
            Error("DataFileSystem: the background read of %s ended before %s arrived\n", info.filename.c_str(),
                  path);
            return false;
        }
        Thread::Sleep(0.1f);
    }
    return true;
}

DataFile* DataFileSystem::OpenFromDataFile(const char* path, const char* mode)
{
    // Entries can only be read: a mode that contains w or a is refused.
    if (!path || !mode || std::strpbrk(mode, "wa"))
        return nullptr;
    unsigned archive = 0;
    const int index = Find(path, archive);
    if (index < 0)
        return nullptr;
    DataFileInfo& info = dataFiles[archive];
    const FileHeader entry = info.Entry(static_cast<unsigned>(index));
    // A 'c' in the mode asks for the bytes as they are stored, without inflating.
    const bool raw = std::strchr(mode, 'c') != nullptr;
    const bool inflate = !raw && entry.IsCompressed();
    const unsigned stored = entry.DataLength();
    // The length the DataFile reports: an entry of 100 bytes stored in 40 shows 40 when opened raw
    // and 100 otherwise.
    const unsigned visible = raw ? stored : entry.UncompressedLength();

    DataFile* file = nullptr;
    if (info.openMode == OM_LEAVE)
    {
        // All entries opened from this archive share its one file and its position, so the
        // DataFile does not own it and seeks before reading. The archive has to stay open as long
        // as the entry is in use.
        file = new DataFile(info.dataFile, false, false, info.dataStart + entry.DataOffset(), stored, visible,
                            entry.IsCompressed(), inflate);
    }
    else
    {
        // Waits only for this entry's last byte, not for the whole archive. An entry at offset
        // 1000 with 200 stored bytes can be opened once 1200 have arrived. Nothing has been
        // allocated yet if the wait fails.
        if (info.openMode == OM_ASYNC && !WaitForEntry(info, entry.DataOffset() + stored, path))
            return nullptr;
        MemFile* memory = new MemFile;
        memory->OpenMemory(info.dataFileBuffer + entry.DataOffset(), static_cast<int>(stored), nullptr);
        // The memory begins at the entry itself, hence offset 0. The DataFile owns the MemFile and
        // deletes it when closed.
        file = new DataFile(memory, true, true, 0, stored, visible, entry.IsCompressed(), inflate);
    }
    if (inflate)
        file->SetSourceName(String::Create("%s, entry %s", info.filename.c_str(), path).c_str());
    file->Open(path, mode);
    return file;
}

// Returns the number of bytes delivered, inflated if the entry is compressed, and 0 if it is not
// found. The buffer must have room for the full length even when the entry is shorter: a stored
// entry is read with the whole count and trimmed afterwards, so bytes past the returned count may
// be overwritten.
unsigned DataFileSystem::OpenToMemory(const char* path, void* buffer, unsigned length)
{
    DataFile* file = OpenFromDataFile(path, "rb");
    if (!file)
        return 0;
    const unsigned count = file->Read(buffer, length);
    file->Close();
    delete file;
    return count;
}
