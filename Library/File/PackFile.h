#pragma once
// A pack file: a 16-byte header (magic word, compression method, uncompressed
// length, compressed length; big-endian) followed by one zlib stream. The
// animation kit's files are packed this way.

class File;

class PackFile
{
public:
    struct Header
    {
        unsigned magicWord = 0;
        unsigned compressionMethod = 0;
        unsigned uncompressedLength = 0;
        unsigned compressedLength = 0;
    };
    static constexpr unsigned HEADER_SIZE = 16;

    PackFile() = default;
    ~PackFile();
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    // Reads the whole pack (in place when the file system holds it in memory).
    bool OpenFromFile(const char* path);
    // A pack already in memory of `size` bytes, not owned.
    bool OpenFromMemory(const void* data, unsigned size);
    // The header, decoded; all zero when nothing is open.
    Header GetHeader() const;
    // Inflates into dst, which holds GetHeader().uncompressedLength bytes.
    // False (with a report) when the stream is damaged or shorter than stated.
    bool Decompress(unsigned char* dst);
    void Close();

    const unsigned char* GetData() const { return dataBuffer; }
    unsigned GetSize() const { return dataSize; }

private:
    File* file = nullptr; // kept open while dataBuffer lies inside it
    const unsigned char* dataBuffer = nullptr;
    unsigned char* ownedBuffer = nullptr;
    unsigned dataSize = 0;
    bool ownsDataBuffer = false;
};
