#pragma once
// The registry of open game data archives (".dat"): at most 16 at once. The
// file system asks it for every file before it goes to the disc; it answers
// with a DataFile that reads the entry from the archive's file or from the
// archive's data already in memory. Every header and table is checked when
// the archive is opened, so lookups and entry reads stay inside the file.

#include "Library/Base/Singleton.h"
#include "Library/Util/String.h"

class DataFile;
class DataFileMemory;
class File;
class IAsyncFile;

class DataFileSystem : public Singleton<DataFileSystem>
{
public:
    enum OpenMode
    {
        OM_LEAVE = 0, // the archive file stays open; entries are read from the disc
        OM_SYNC = 1,  // the data area is read into memory at once; the file is closed
        OM_ASYNC = 2, // the data area is read into memory in the background
    };
    enum MemoryHint
    {
        MH_DEFAULT = 0,   // current heap hint
        MH_MEM1 = 1,      // main memory
        MH_MEM2 = 2,      // second memory bank
        MH_STREAMING = 3, // movable memory of resource heap 0
    };

    static constexpr unsigned MAX_DATA_FILES = 16;

    // One entry record, read in place from the entry table (big-endian fields).
    class FileHeader
    {
    public:
        explicit FileHeader(const unsigned char* record) : record(record) {}
        unsigned Hash() const;
        unsigned PathDBOffset() const;
        unsigned DataOffset() const;
        unsigned DataLength() const;
        unsigned UncompressedLength() const;
        unsigned Flags() const;
        bool IsCompressed() const { return (Flags() & 1u) != 0; }
        const char* Name() const;

        // The entry's directory name and file name equal the path's, without
        // regard to case, '/' matching '\'.
        static bool FilenameEquals(const char* path, const FileHeader* entry, const char* pathTable);

    private:
        const unsigned char* record;
    };

    struct DataFileInfo
    {
        String filename;
        const unsigned char* header = nullptr;
        const char* pathDB = nullptr;
        const unsigned char* files = nullptr;
        unsigned char* headerMemoryBuffer = nullptr; // 32-byte aligned inside headerMemory
        OpenMode openMode = OM_LEAVE;
        MemoryHint memoryHint = MH_DEFAULT;
        File* dataFile = nullptr;
        unsigned char* dataFileBuffer = nullptr; // 32-byte aligned inside dataFileMemoryBlock
        DataFileMemory* dataFileMemory = nullptr;
        IAsyncFile* asyncDataFile = nullptr;

        // Checked at opening.
        unsigned entryCount = 0;
        unsigned entryStride = 0;
        unsigned pathTableSize = 0;
        unsigned dataStart = 0;
        unsigned dataLength = 0;
        unsigned char* headerMemory = nullptr;
        unsigned char* dataFileMemoryBlock = nullptr;

        bool AllocDataFileBuffer(unsigned size);
        void FreeDataFileBuffer();
        FileHeader Entry(unsigned index) const { return FileHeader(files + index * entryStride); }
    };

    DataFileSystem() = default;
    ~DataFileSystem() override;

    bool Init() { return true; }
    // Closes every open archive, the last slot first.
    bool Exit();

    bool Open(const char* name, OpenMode mode, MemoryHint hint);
    // The same over a file already open (an archive in memory, for tests and
    // fuzzing), registered under `name`. The registry takes the file: it is
    // closed on failure and with the archive. OM_ASYNC reads in the background
    // only from an IAsyncFile, else as OM_SYNC.
    bool Open(File* file, const char* name, OpenMode mode, MemoryHint hint);
    bool Close(const char* name);
    bool IsOpen(const char* name) const;

    // The entry index in archive number `archive`, or -1.
    int Find(const char* path, unsigned& archive) const;
    bool FileExists(const char* path) const;
    unsigned FileLength(const char* path, bool uncompressed) const;
    // Null when not found or for a writing mode; 'c' in the mode gives the stored form.
    DataFile* OpenFromDataFile(const char* path, const char* mode);
    unsigned OpenToMemory(const char* path, void* buffer, unsigned length);

    // The part after the last '\' or '/'; directoryLength is the count before it.
    static const char* GetFilenameOnly(const char* path, unsigned& directoryLength);
    int BinarySearch(const unsigned char* table, unsigned stride, unsigned count, unsigned hash) const;

    unsigned GetOpenCount() const { return numDataFiles; }
    const DataFileInfo& GetInfo(unsigned slot) const { return dataFiles[slot]; }

private:
    // Reads and checks header and tables into the slot; reports and returns false when damaged.
    bool ReadHeader(DataFileInfo& info, File* file, const char* name);
    // Reads the archive on the open file into the next slot (lock held, a slot free).
    bool Register(File* file, const char* name, OpenMode mode, MemoryHint hint);
    static void ReleaseSlot(DataFileInfo& info);
    bool WaitForEntry(DataFileInfo& info, unsigned end, const char* path);

    unsigned numDataFiles = 0;
    DataFileInfo dataFiles[MAX_DATA_FILES];
};
