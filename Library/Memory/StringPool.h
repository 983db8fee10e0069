#pragma once
// Text stored once and referred to by a 16-bit id, as the binary settings
// files keep it: N big-endian u16 offsets into M bytes of NUL-terminated
// strings. A pool read from a file uses those bytes in place (the offsets are
// decoded on every access); a pool the program adds to owns its buffers.

#include <cstdint>

class ByteStream;

class StringPool
{
public:
    // Ids are signed 16-bit values; offsets reach 65535 bytes of text.
    static constexpr int MAX_IDS = 32767;
    static constexpr unsigned MAX_TEXT_BYTES = 65536;

    StringPool() = default;
    ~StringPool();
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

    // Reads N, M, the offsets and the text from the stream (pointing into its
    // bytes) and moves past them. False, leaving the pool empty, when the
    // stream holds fewer bytes than the header promises or the text does not
    // end with a NUL.
    bool Read(ByteStream* stream);

    // The string of that id; null for a negative id, one at or above the
    // number of ids, or one whose offset lies outside the text.
    const char* Find(short id) const;
    // The id of the first string equal to text, -1 when absent or null.
    short Find(const char* text) const;
    // The id of an equal string, or the new id of the appended text (a null
    // text as ""). -1 (with a report) when the pool is full.
    short Add(const char* text);

    int GetCount() const { return idToOffsetSize; }
    unsigned GetTextSize() const { return stringBufferSize; }
    // The big-endian offsets and the text, as written to a file.
    const unsigned char* GetOffsetBytes() const { return idToOffset; }
    const char* GetText() const { return stringBuffer; }
    bool OwnsData() const { return ownsData; }

private:
    void FreeOwned();
    uint16_t OffsetOf(int id) const;

    bool ownsData = false;
    char* stringBuffer = nullptr;
    unsigned stringBufferCapacity = 0;
    unsigned stringBufferSize = 0;
    unsigned char* idToOffset = nullptr; // big-endian u16 per id
    int idToOffsetCapacity = 0;
    int idToOffsetSize = 0;
};
