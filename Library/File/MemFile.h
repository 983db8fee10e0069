#pragma once
// A file over a block of memory: read in place, written in place, never grows.

#include "Library/File/File.h"

class MemFile : public File
{
public:
    MemFile() = default;
    ~MemFile() override;
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    bool Open(const char* name, const char* mode) override; // false: use OpenMemory
    bool Close() override;
    bool IsValid() override { return dataBuffer != nullptr; }
    unsigned Read(void* dst, unsigned n) override;
    unsigned Write(const void* src, unsigned n) override;
    bool Eof() override { return pos >= dataLength; }
    unsigned Tell() override { return static_cast<unsigned>(pos); }
    // Mode 2 counts back from the end (dataLength - offset); the position stays
    // within 0 and the length, and modes 1 and 2 take the offset as signed.
    void Seek(unsigned offset, int mode) override;
    unsigned Length() override { return static_cast<unsigned>(dataLength); }

    // `ownedBlock`, when not null, is an array-new block freed on Close; `data`
    // may lie inside it (an aligned start).
    virtual bool OpenMemory(unsigned char* data, int length, unsigned char* ownedBlock);

    // A file with room for `source` rounded up to its alignment, its data
    // aligned to that unit; the caller reads the source into GetData().
    static MemFile* CreateAligned(File* source);

    unsigned char* GetData() const { return dataBuffer; }

private:
    unsigned char* dataBuffer = nullptr;
    unsigned char* ownedBuffer = nullptr;
    int dataLength = 0;
    int pos = 0;
};
