#pragma once
// One entry of an open game data archive, read from the archive's disc file
// or from a MemFile over the archive's data in memory. An entry stored as a
// zlib stream is inflated while it is read unless it was opened raw.

#include "Library/File/File.h"
#include "Library/File/IAsyncFile.h"

class BufferedDecompressStream;

class DataFile : public File, public IAsyncFile
{
public:
    // compressed: the entry is stored as a zlib stream; inflate: it is read inflated.
    DataFile(File* file, bool ownsFile, bool isInMem, unsigned offset, unsigned compressedLength,
             unsigned uncompressedLength, bool compressed, bool inflate);
    ~DataFile() override;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    bool Open(const char* name, const char* mode) override;
    bool Close() override;
    bool IsValid() override { return true; }
    unsigned Read(void* dst, unsigned n) override;
    unsigned Write(const void*, unsigned) override { return 0; }
    bool Eof() override;
    unsigned Tell() override;
    void Seek(unsigned offset, int mode) override;
    unsigned Length() override { return uncompressedFileLength; }
    char* GetString(char* buffer, int size) override;
    unsigned GetAlignment() const override { return 32; }

    // Background reads of a stored entry on the disc.
    bool BeginRead(void* dst, unsigned n) override;
    unsigned EndRead() override;
    bool IsFinished() override;
    unsigned GetBytesRead() override;

    bool IsInflated() const { return decompStream != nullptr; }
    // What an inflate error names: the archive and the entry.
    void SetSourceName(const char* name);
    bool IsInMemory() const { return isInMem; }
    // Stored as a zlib stream, whether or not it is read inflated.
    bool IsCompressed() const { return isCompressed; }

private:
    unsigned InflatedPosition() const;
    // After a line end: drops the next byte when it is its CR/LF partner, else holds it.
    void FinishLineEnd(char lineEnd);

    File* file;
    IAsyncFile* asyncFile;
    bool ownsFile;
    bool isInMem;
    bool isCompressed;
    unsigned offset;
    unsigned compressedFileLength;
    unsigned uncompressedFileLength;
    unsigned currentPos = 0;
    BufferedDecompressStream* decompStream = nullptr;
    // A byte read after a line end that did not belong to it: an inflated
    // entry cannot seek back, so it is kept for the next read.
    bool hasHeldByte = false;
    unsigned char heldByte = 0;
};
