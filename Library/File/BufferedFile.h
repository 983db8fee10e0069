#pragma once
// A read-ahead wrapper around another file (a large disc file): reads whole
// aligned buffers from it so that parsers reading a few bytes at a time do not
// reach the disc for each read. Owns the wrapped file.

#include "Library/File/File.h"

class BufferedFile : public File
{
public:
    BufferedFile(File* file, unsigned bufferSize, unsigned alignment);
    ~BufferedFile() override;
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    bool Open(const char*, const char*) override { return false; }
    // Closes the wrapped file through the file system.
    bool Close() override;
    bool IsValid() override { return file && file->IsValid(); }
    unsigned Read(void* dst, unsigned n) override;
    unsigned Write(const void* src, unsigned n) override;
    bool Eof() override { return currentPos >= fileLength; }
    unsigned Tell() override { return currentPos; }
    // A position inside the buffer keeps it; any other empties it.
    void Seek(unsigned offset, int mode) override;
    unsigned Length() override { return fileLength; }

private:
    // At most `max` bytes at the position, filling the buffer first if it is used up.
    unsigned TakeRun(unsigned max, const unsigned char*& run);
    void Fill();

    File* file;
    unsigned fileLength;
    unsigned currentPos = 0;
    unsigned bufferSize;
    unsigned alignment;
    unsigned char* bufferMemory;
    unsigned char* buffer;
    unsigned bufferDataIndex = 0;
    unsigned bufferDataLength = 0;
    unsigned bufferFileStartPosition = 0;
};
