#pragma once
// The one interface every byte the game reads goes through. Positions,
// lengths and counts are unsigned 32-bit byte counts. Files come from the
// file system and go back to it (FileSystem::Close closes and deletes them).

class File
{
public:
    virtual ~File() = default;
    virtual bool Open(const char* name, const char* mode) = 0;
    virtual bool Close() = 0;
    virtual bool IsValid() = 0;
    // Bytes delivered; a short count at the end of the file.
    virtual unsigned Read(void* dst, unsigned n) = 0;
    // Bytes taken; 0 for read-only files.
    virtual unsigned Write(const void* src, unsigned n) = 0;
    virtual bool Eof() = 0;
    virtual unsigned Tell() = 0;
    // mode 0 from the start, 1 from the current position, 2 from the end.
    virtual void Seek(unsigned offset, int mode) = 0;
    virtual unsigned Length() = 0;
    // Reads one text line into `buffer` (at most size - 1 characters and always
    // a terminator) and leaves the position after its line end. CR LF and LF CR
    // count as one line end, two equal line-end characters as two.
    virtual char* GetString(char* buffer, int size);
    // The index of the first '\n' or '\r' in text[0, size), or size.
    static unsigned FindLineEnd(const char* text, unsigned size);
    // Our text files end every line, the last one too: a last line without
    // its end is where the file was cut. The report every text reader gives
    // for it, naming the reader, the file and the line (from 1).
    static void ReportCutLine(const char* reader, const char* fileName, unsigned line);
    // The unit in which reads are cheapest (32 on the disc).
    virtual unsigned GetAlignment() const { return 1; }

    // Formats into one shared buffer of 1024 bytes and writes the text; for one
    // thread at a time. Returns Write's result.
    unsigned Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    static constexpr int SEEK_FROM_START = 0;
    static constexpr int SEEK_FROM_CURRENT = 1;
    static constexpr int SEEK_FROM_END = 2;
};
